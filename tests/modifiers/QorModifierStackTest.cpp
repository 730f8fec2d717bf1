/*
 * Tests the modifier stack on its own: its saved form, loading of sound and damaged chunks, and
 * the evaluation of dependent nodes. Most tests work on bytes, loading a hand-written chunk and
 * comparing what is saved again, while the dependency test links two nodes in a world and counts
 * evaluations. The standalone stacks create no modifiers from stored entries, so loading keeps
 * only the state that follows them.
 */
#include "modifiers/QorModifierStack.h"

#include "core/QorDependenciesManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::SaveBytes;
using chunk_test::View;
using vantor_test::Hex;

TEST(QorModifierStack, AnEmptyStackSavesItsStateAndShowsNothing) {
    QorModifierStack stack;
    // The size 0x16 = 22 includes the eight-byte header. Then come the count 0, the current id -1,
    // the next id 1 and the two flags, both on.
    EXPECT_EQ(SaveBytes(stack), Hex("10 60 00 00 16 00 00 00 00 00 00 00 FF FF FF FF 01 00 00 00 01 01"));
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.GetDisplayedResultId(), -1);
    EXPECT_EQ(stack.GetFinalResultId(), -1);
    EXPECT_EQ(stack.GetConstructorClassId(), -1);
    EXPECT_EQ(stack.GetConstructorResource(), nullptr);
    EXPECT_FALSE(stack.HasKeyAtTime(1.0));
    // Setting the time of a stack without keys does not evaluate it; Update does.
    stack.SetTime(1.0);
    EXPECT_EQ(stack.GetEvaluationCount(), 0);
    stack.Update();
    EXPECT_EQ(stack.GetEvaluationCount(), 1);
}

TEST(QorModifierStack, StoredEntriesArePassedOverKeepingIdAndFlags) {
    QorModifierStack stack;
    // Two entries (ids 1 and 4, class ids 432 and 513) with their chunks, current 4, next 5,
    // caching off, end result shown.
    const std::vector<uint8_t> stored = Hex("10 60 00 00 3A 00 00 00 02 00 00 00"
                                            "01 00 00 00 B0 01 00 00 B0 61 00 00 0C 00 00 00 01 02 03 04"
                                            "04 00 00 00 01 02 00 00 01 62 00 00 08 00 00 00"
                                            "04 00 00 00 05 00 00 00 00 01");
    EXPECT_EQ(stack.Load(View(stored), 0), static_cast<int>(stored.size()));
    EXPECT_EQ(stack.GetCount(), 0);
    // The current id falls back to -1 because entry 4 was not created, but the next id stays 5 and
    // caching stays off.
    EXPECT_EQ(SaveBytes(stack), Hex("10 60 00 00 16 00 00 00 00 00 00 00 FF FF FF FF 05 00 00 00 00 01"));

    const struct {
        const char* fault;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"count beyond the chunk", Hex("10 60 00 00 16 00 00 00 01 00 00 00 FF FF FF FF 01 00 00 00 01 01")},
        {"negative count", Hex("10 60 00 00 16 00 00 00 FF FF FF FF FF FF FF FF 01 00 00 00 01 01")},
        {"state cut short", Hex("10 60 00 00 15 00 00 00 00 00 00 00 FF FF FF FF 01 00 00 00 01")},
    };
    for (const auto& d : damaged)
        EXPECT_EQ(stack.Load(View(d.bytes), 0), QOR_LOAD_FAILED) << d.fault;
    // Repeats the earlier comparison: none of the three failed loads may have changed the stack.
    EXPECT_EQ(SaveBytes(stack), Hex("10 60 00 00 16 00 00 00 00 00 00 00 FF FF FF FF 05 00 00 00 00 01"));
    // A header with version 1 is not a failure; the load reports its 8 bytes as consumed.
    EXPECT_EQ(stack.Load(View(Hex("10 60 01 00 08 00 00 00")), 0), 8);
}

TEST(QorModifierStack, EvaluatingPassesOnToTheDependentNodes) {
    QorWorld world(nullptr);
    auto* source = new QorWorldNode(&world, world.GetRoot(), 3, 3, 18, nullptr);
    auto* user = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, nullptr);
    world.GetRoot()->AddChild(source);
    world.GetRoot()->AddChild(user);
    ASSERT_GE(user->GetDependencies().Link(
                  std::make_unique<QorDependency>(source->GetId(), QorDependency::kTransformationCurveSource, 2)),
              1);
    // Counted after linking, so the differences below come only from evaluating the source. The
    // link concerns the curve source, hence the user's stack runs once and its constraints do not.
    const int64_t before = user->GetStack().GetEvaluationCount();
    const int64_t constraintsBefore = user->GetConstraints().GetEvaluationCount();
    source->GetStack().Evaluate(nullptr);
    EXPECT_EQ(user->GetStack().GetEvaluationCount() - before, 1);
    EXPECT_EQ(user->GetConstraints().GetEvaluationCount(), constraintsBefore);

    // A copy takes the state and evaluates once.
    QorModifierStack copy;
    copy.CopyFrom(user, source->GetStack());
    EXPECT_EQ(copy.GetOwner(), user);
    EXPECT_EQ(copy.GetEvaluationCount(), 1);
}

TEST(QorModifierStack, FuzzedStacksFailCleanlyOrLoad) {
    const std::vector<uint8_t> stored = Hex("10 60 00 00 3A 00 00 00 02 00 00 00"
                                            "01 00 00 00 B0 01 00 00 B0 61 00 00 0C 00 00 00 01 02 03 04"
                                            "04 00 00 00 01 02 00 00 01 62 00 00 08 00 00 00"
                                            "04 00 00 00 05 00 00 00 00 01");
    // A fixed seed makes every run damage the bytes in the same way, so a failing round can be
    // repeated.
    std::mt19937 random(6010u);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = stored;
        Damage(bytes, random);
        QorModifierStack stack;
        // Loading or failing are both accepted; the check is that the load never claims more bytes
        // than it was given.
        EXPECT_LE(stack.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    }
}

} // namespace
