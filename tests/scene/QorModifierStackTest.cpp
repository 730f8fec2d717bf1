/*
 * Exercises a modifier stack, in which a constructor and the deformers after it are evaluated from
 * entry 0 upwards and each stage stores its result in a resource manager under an id its entry
 * remembers. The first tests use bare stacks and hand-written chunk bytes. The later ones share
 * StackFixture, where CachedId gives an entry's result id and FirstX reads the x of that result's
 * first vertex. The test deformers add their shift to x, so that single number tells which stages
 * ran. Tests that install a global bus or state take it out again before the local object behind
 * it goes.
 */
#include "scene/QorModifierStack.h"

#include "scene/QorDependenciesManager.h"
#include "core/QorMessageManager.h"
#include "scene/QorStructGlobal.h"
#include "modifiers/ModifierTestSupport.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "core/BusRecorder.h"
#include "core/ChunkTestSupport.h"
#include "core/QorMemoryGuard.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::SaveBytes;
using chunk_test::View;
using vantor_test::Hex;

// The 22 bytes (0x16) are an 8 byte header, the count 0, the current id -1, the next entry id 1,
// then one byte each for caching and for showing the end result. Both flags start on. The
// evaluation count shows that SetTime on a stack without animation does not evaluate, while Update
// does even with no entries.
TEST(QorModifierStack, AnEmptyStackSavesItsStateAndShowsNothing) {
    QorModifierStack stack;
    EXPECT_EQ(SaveBytes(stack), Hex("10 60 00 00 16 00 00 00 00 00 00 00 FF FF FF FF 01 00 00 00 01 01"));
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.GetDisplayedResultId(), -1);
    EXPECT_EQ(stack.GetFinalResultId(), -1);
    EXPECT_EQ(stack.GetConstructorClassId(), -1);
    EXPECT_EQ(stack.GetConstructorResource(), nullptr);
    EXPECT_FALSE(stack.HasKeyAtTime(1.0));
    stack.SetTime(1.0);
    EXPECT_EQ(stack.GetEvaluationCount(), 0);
    stack.Update();
    EXPECT_EQ(stack.GetEvaluationCount(), 1);
}

// An entry whose class is unknown is dropped, but its chunk is stepped over by its own size, so
// the state behind it is still read. The sizes add up to 0x3A: 12 bytes up to the first entry, 8 +
// 12 and 8 + 8 for the two entries, and 10 for the state, which is 58.
TEST(QorModifierStack, StoredEntriesArePassedOverKeepingIdAndFlags) {
    QorModifierStack stack;
    // Two entries (ids 1 and 4, class ids 499 and 500, classes no table holds) with their chunks,
    // current 4, next 5, caching off, end result shown.
    const std::vector<uint8_t> stored = Hex("10 60 00 00 3A 00 00 00 02 00 00 00"
                                            "01 00 00 00 F3 01 00 00 F3 61 00 00 0C 00 00 00 01 02 03 04"
                                            "04 00 00 00 F4 01 00 00 F4 61 00 00 08 00 00 00"
                                            "04 00 00 00 05 00 00 00 00 01");
    EXPECT_EQ(stack.Load(View(stored), 0), static_cast<int>(stored.size()));
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.GetSkippedClassIds(), (std::vector<int32_t>{499, 500}));
    // Current was stored as 4, but no entry with that id was built, so it falls back to -1. The
    // next id stays 5, which keeps the ids of the dropped entries from being handed out again.
    EXPECT_EQ(SaveBytes(stack), Hex("10 60 00 00 16 00 00 00 00 00 00 00 FF FF FF FF 05 00 00 00 00 01"));

    const struct {
        const char* fault;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"count beyond the chunk", Hex("10 60 00 00 16 00 00 00 01 00 00 00 FF FF FF FF 01 00 00 00 01 01")},
        {"negative count", Hex("10 60 00 00 16 00 00 00 FF FF FF FF FF FF FF FF 01 00 00 00 01 01")},
        {"state cut short", Hex("10 60 00 00 15 00 00 00 00 00 00 00 FF FF FF FF 01 00 00 00 01")},
    };
    // The third case has size 0x15, one byte less than an empty stack needs. The same stack takes
    // each damaged chunk in turn, and the save after the loop must still show next id 5 and
    // caching off from the good load, so a failed load may not write part of the state.
    for (const auto& d : damaged)
        EXPECT_EQ(stack.Load(View(d.bytes), 0), QOR_LOAD_FAILED) << d.fault;
    EXPECT_EQ(SaveBytes(stack), Hex("10 60 00 00 16 00 00 00 00 00 00 00 FF FF FF FF 05 00 00 00 00 01"));
    // The third byte makes this version 1 of the chunk. Another version is no failure: Load steps
    // over it and returns its end, here 8 for a bare header.
    EXPECT_EQ(stack.Load(View(Hex("10 60 01 00 08 00 00 00")), 0), 8);
}

// Evaluating a stack also evaluates the stacks of nodes that depend on its node, without touching
// their constraints. The counts are taken after the link is made and compared as differences, so
// evaluations caused by building the scene do not disturb the check.
TEST(QorModifierStack, EvaluatingPassesOnToTheDependentNodes) {
    QorWorld world(nullptr);
    auto* source = new QorWorldNode(&world, world.GetRoot(), 3, 3, 18, nullptr);
    auto* user = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, nullptr);
    world.GetRoot()->AddChild(source);
    world.GetRoot()->AddChild(user);
    ASSERT_GE(user->GetDependencies().Link(
                  std::make_unique<QorDependency>(source->GetId(), QorDependency::kTransformationCurveSource, 2)),
              1);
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

// The generator gets a fixed seed, so a failing round can be run again. A failure code and a
// successful load both pass; what must not happen is an end beyond the data. The bound is taken
// from the bytes after Damage, so it also holds if their number has changed.
TEST(QorModifierStack, FuzzedStacksFailCleanlyOrLoad) {
    const std::vector<uint8_t> stored = Hex("10 60 00 00 3A 00 00 00 02 00 00 00"
                                            "01 00 00 00 F3 01 00 00 F3 61 00 00 0C 00 00 00 01 02 03 04"
                                            "04 00 00 00 F4 01 00 00 F4 61 00 00 08 00 00 00"
                                            "04 00 00 00 05 00 00 00 00 01");
    std::mt19937 random(6010u);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = stored;
        Damage(bytes, random);
        QorModifierStack stack;
        EXPECT_LE(stack.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    }
}

// --- Evaluation, caching and the entries ---

using modifier_test::RecordingDeformer;
using modifier_test::StackFixture;
using modifier_test::TestConstructor;

using StackEvaluation = StackFixture;

// Ids are given in order of insertion, so the constructor has 1 and the deformers 2 and 3, and the
// newest entry becomes current. Each stage works on the result before it: x is 0 from the
// constructor, 0 + 1 after the first deformer and 1 + 2 = 3 after the second.
TEST_F(StackEvaluation, EachEnabledStageRunsOncePerEvaluationAndKeepsItsResultId) {
    TestConstructor* constructor = AddConstructor();
    RecordingDeformer* first = AddDeformer(1.0);
    RecordingDeformer* second = AddDeformer(2.0);
    EXPECT_EQ(constructor->runs, 0) << "inserting evaluates nothing";
    EXPECT_EQ(first->GetId(), 2);
    EXPECT_EQ(second->GetId(), 3);
    EXPECT_EQ(Stack().GetCurrent(), second);

    Stack().Evaluate();
    const std::vector<int32_t> ids = {CachedId(0), CachedId(1), CachedId(2)};
    for (int32_t id : ids)
        EXPECT_GE(id, 1);
    EXPECT_EQ(Stack().GetFinalResultId(), ids[2]);
    EXPECT_EQ(Stack().GetDisplayedResultId(), ids[2]);
    EXPECT_DOUBLE_EQ(FirstX(ids[0]), 0.0);
    EXPECT_DOUBLE_EQ(FirstX(ids[1]), 1.0);
    EXPECT_DOUBLE_EQ(FirstX(ids[2]), 3.0);
    EXPECT_FALSE(Result(ids[2])->IsPersistent());
    EXPECT_EQ(Result(ids[2])->GetSurface(0)->GetSurfaceInfoList(), &node->GetSurfaceInfos());

    Stack().Update();
    EXPECT_EQ(constructor->runs, 2);
    EXPECT_EQ(first->runs, 2);
    EXPECT_EQ(second->runs, 2);
    // A second evaluation replaces each result under the id it already had. Were new ids taken
    // instead, holders of the old ones would lose their object and the manager would hold six
    // objects rather than three.
    EXPECT_EQ((std::vector<int32_t>{CachedId(0), CachedId(1), CachedId(2)}), ids);
    EXPECT_EQ(resources.GetCount(QorResource::kObject, true), 3);
}

// A disabled entry is left out of the chain, so the final result becomes the constructor's, yet it
// keeps its cached id. Enabling it again writes to the same id, and x is 0 + 5 once more.
TEST_F(StackEvaluation, DisabledEntriesAreSkippedAndKeepTheirIdWhenEnabledAgain) {
    AddConstructor();
    RecordingDeformer* deformer = AddDeformer(5.0);
    Stack().Evaluate();
    const int32_t deformerId = CachedId(1);
    deformer->SetEnabled(false);
    Stack().Evaluate();
    EXPECT_EQ(deformer->runs, 1);
    EXPECT_EQ(CachedId(1), deformerId);
    EXPECT_EQ(Stack().GetFinalResultId(), CachedId(0));
    deformer->SetEnabled(true);
    Stack().Evaluate();
    EXPECT_EQ(CachedId(1), deformerId);
    EXPECT_EQ(Stack().GetFinalResultId(), deformerId);
    EXPECT_DOUBLE_EQ(FirstX(deformerId), 5.0);
}

// What matters is whether a stage has a result to pass on, not whether it has just made one. In
// the first run the failing constructor has none, so the loop ends before the deformer. In the
// third it fails again but still has the result of the second run, so the deformer runs on that,
// for the second time in all.
TEST_F(StackEvaluation, AStageWithoutAResultStopsTheLoop) {
    TestConstructor* constructor = AddConstructor();
    RecordingDeformer* deformer = AddDeformer();
    constructor->fail = true;
    Stack().Evaluate();
    EXPECT_EQ(deformer->runs, 0);
    EXPECT_EQ(Stack().GetFinalResultId(), -1);
    EXPECT_EQ(Stack().GetDisplayedResultId(), -1);

    // A stage that stores nothing keeps its previous result, and evaluation goes on with it.
    constructor->fail = false;
    Stack().Evaluate();
    const int32_t kept = CachedId(0);
    constructor->fail = true;
    Stack().Evaluate();
    EXPECT_EQ(CachedId(0), kept);
    EXPECT_EQ(deformer->runs, 2);
    EXPECT_EQ(Stack().GetFinalResultId(), CachedId(1));
}

TEST_F(StackEvaluation, AnEmptyStackShowsNothing) {
    Stack().Evaluate();
    EXPECT_EQ(Stack().GetFinalResultId(), -1);
    EXPECT_EQ(Stack().GetDisplayedResultId(), -1);
}

// With the end result switched off, the displayed result is that of the current entry, here the
// constructor, while the final result stays that of the last entry. Switching it on makes the two
// the same again.
TEST_F(StackEvaluation, TheDisplayedResultFollowsShowEndResult) {
    TestConstructor* constructor = AddConstructor();
    AddDeformer();
    Stack().SetCurrent(constructor);
    Stack().SetShowEndResult(false);
    EXPECT_EQ(Stack().GetDisplayedResultId(), CachedId(0));
    EXPECT_EQ(Stack().GetFinalResultId(), CachedId(1));
    Stack().SetShowEndResult(true);
    EXPECT_EQ(Stack().GetDisplayedResultId(), CachedId(1));
}

// Entry 0 is current and displayed and entry 3 is final, so these two keep their results. The ones
// between are taken out of the manager and their ids go back to -1, which leaves two objects of
// four. The switch takes effect without a further call to Evaluate.
TEST_F(StackEvaluation, WithoutCachingOnlyTheDisplayedAndFinalResultsStay) {
    TestConstructor* constructor = AddConstructor();
    AddDeformer();
    AddDeformer();
    AddDeformer();
    Stack().Evaluate();
    const int32_t middle = CachedId(1);
    Stack().SetCurrent(constructor);
    Stack().SetShowEndResult(false);
    Stack().SetCacheResults(false);
    EXPECT_NE(CachedId(0), -1);
    EXPECT_EQ(CachedId(1), -1);
    EXPECT_EQ(CachedId(2), -1);
    EXPECT_NE(CachedId(3), -1);
    EXPECT_EQ(resources.Find(middle, false), nullptr);
    EXPECT_EQ(resources.GetCount(QorResource::kObject, true), 2);
}

using StackEntries = StackFixture;

// The stack holds a counted reference to each of its modifiers, and Remove gives that reference
// up. The stranger has one reference, held by the test, and keeps it because Remove ignores a
// modifier that is not among the entries.
TEST_F(StackEntries, RemoveTakesOnlyItsOwnModifiersAndClearsCurrent) {
    AddConstructor();
    RecordingDeformer* deformer = AddDeformer();
    Stack().Evaluate();
    const int32_t result = CachedId(1);

    QorModifierStack other;
    auto* stranger = new RecordingDeformer(&other, &registries.deformer, 0);
    stranger->AddRef();
    Stack().Remove(stranger);
    EXPECT_EQ(stranger->GetRefCount(), 1);
    EXPECT_EQ(Stack().GetCount(), 2);
    Stack().SetCurrent(stranger);
    EXPECT_EQ(Stack().GetCurrent(), deformer) << "a stranger never becomes current";
    stranger->Release();

    // The extra reference keeps the deformer alive past Remove, so its count can still be read
    // afterwards. The count of 1 is then the test's own, which shows that the stack has let go.
    // The entry's result leaves the manager too, and current becomes null instead of moving to a
    // neighbour.
    deformer->AddRef();
    Stack().Remove(deformer);
    EXPECT_EQ(Stack().GetCount(), 1);
    EXPECT_EQ(Stack().GetCurrent(), nullptr);
    EXPECT_EQ(resources.Find(result, false), nullptr);
    EXPECT_EQ(deformer->GetRefCount(), 1);
    deformer->Release();
    Stack().SetCurrent(nullptr);
    EXPECT_EQ(Stack().GetCurrent(), nullptr);
}

// Up means towards index 0. Moving the first entry up or the last one down changes nothing, as
// does asking for an index outside 0 to 2, which gives null. Ids stay with the modifier and do not
// follow its position: b has id 3 from being added third, wherever it stands.
TEST_F(StackEntries, MovingAndFindingEntries) {
    TestConstructor* constructor = AddConstructor();
    RecordingDeformer* a = AddDeformer();
    RecordingDeformer* b = AddDeformer();
    Stack().MoveUp(constructor);
    Stack().MoveDown(b);
    EXPECT_EQ(Stack().GetEntry(0)->modifier, constructor);
    EXPECT_EQ(Stack().GetEntry(2)->modifier, b);
    Stack().MoveUp(b);
    EXPECT_EQ(Stack().GetEntry(1)->modifier, b);
    Stack().MoveDown(b);
    EXPECT_EQ(Stack().GetEntry(1)->modifier, a);
    EXPECT_EQ(Stack().FindEntryById(3)->modifier, b);
    EXPECT_EQ(Stack().FindEntryById(9), nullptr);
    EXPECT_EQ(Stack().GetEntry(3), nullptr);
    EXPECT_EQ(Stack().GetEntry(-1), nullptr);
    EXPECT_EQ(Stack().GetConstructorClassId(), modifier_test::kConstructorClass);
}

// Without keys a time change costs no evaluation, so the run count stays 1. With keys at 0 and 10
// the second SetTime evaluates although the time is again 10, and the disabled deformer's shift
// takes the value 4 of the key there.
TEST_F(StackEntries, TimeEvaluatesOnlyWhenAModifierIsAnimated) {
    AddConstructor();
    RecordingDeformer* deformer = AddDeformer(1.0);
    Stack().Evaluate();
    Stack().SetTime(10.0);
    EXPECT_EQ(deformer->runs, 1);
    EXPECT_FALSE(Stack().HasKeyAtTime(10.0));
    deformer->GetAnimatable().Find("Shift")->InsertKey(QorControllerKey(0.0f, 1.0));
    deformer->GetAnimatable().Find("Shift")->InsertKey(QorControllerKey(10.0f, 4.0));
    deformer->SetEnabled(false);
    Stack().SetTime(10.0);
    EXPECT_DOUBLE_EQ(deformer->shift, 4.0) << "disabled modifiers follow the time too";
    EXPECT_EQ(Stack().GetEvaluationCount(), 2);
    // A time close to a key counts as on it: 10.2 finds the key at 10. The deformer is still
    // disabled here, so keys of disabled modifiers count as well.
    EXPECT_TRUE(Stack().HasKeyAtTime(10.2));
}

// A time change (a frame of playback, the time bar) whose stage runs out of memory keeps the stages
// it built: the final result is the last stage that produced one, the displayed one too unless the
// current entry's stage was built; the text stands once per playback, again after a new gesture;
// with the memory back the whole stack evaluates.
TEST_F(StackEntries, ATimeChangeThatRunsOutKeepsTheStagesBuilt) {
#if defined(__SANITIZE_ADDRESS__)
    // The test needs the huge allocation below to end in an exception that the stack can handle.
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    vantor_test::BusRecorder recorder;
    QorMessageManager::SetGlobal(recorder.Bus());
    AddConstructor();
    RecordingDeformer* first = AddDeformer(1.0);
    RecordingDeformer* greedy = AddDeformer(2.0);
    greedy->GetAnimatable().Find("Shift")->InsertKey(QorControllerKey(0.0f, 2.0));
    greedy->GetAnimatable().Find("Shift")->InsertKey(QorControllerKey(10.0f, 4.0));
    Stack().Evaluate();
    EXPECT_DOUBLE_EQ(FirstX(Stack().GetFinalResultId()), 3.0);
    QorMemoryGuard::BeginGesture();
    // Asks for 2^46 bytes, 64 TiB, which is meant to be more than the heap will give. The shift
    // needs a 64 bit size_t.
    greedy->demand = size_t{1} << 46;
    for (const bool currentBuilt : {false, true}) {
        SCOPED_TRACE(currentBuilt ? "the current entry built" : "the current entry not reached");
        // The first round makes the greedy stage current, which is not built, so the display falls
        // back to the last stage that was. The second makes the first deformer current, which is
        // built. Both rounds end on the same result, with x at 0 + 1.
        Stack().SetCurrent(currentBuilt ? static_cast<QorModifier*>(first) : greedy);
        Stack().SetTime(currentBuilt ? 5.0 : 10.0);
        const int32_t firstResult = Stack().GetEntry(1)->cachedResultId;
        EXPECT_EQ(Stack().GetFinalResultId(), firstResult);
        EXPECT_EQ(Stack().GetDisplayedResultId(), firstResult);
        EXPECT_DOUBLE_EQ(FirstX(Stack().GetFinalResultId()), 1.0);
    }
    EXPECT_EQ(recorder.Of(QOR_MESSAGE_STATUS_INFO).size(), 1u) << "once per playback, not per frame";
    QorMemoryGuard::BeginGesture();
    // BeginGesture has opened a new round of reporting, so the same failure is told a second time.
    // Without it the count would stay at 1, as it did over the two time changes above.
    Stack().SetTime(7.0);
    EXPECT_EQ(recorder.Of(QOR_MESSAGE_STATUS_INFO).size(), 2u);
    greedy->demand = 0;
    Stack().SetTime(10.0);
    EXPECT_EQ(Stack().GetFinalResultId(), Stack().GetEntry(2)->cachedResultId);
    // At time 10 the greedy deformer's shift is 4, and with its allocation gone it runs on the
    // first deformer's 1, which gives 5.
    EXPECT_DOUBLE_EQ(FirstX(Stack().GetFinalResultId()), 5.0);
    QorMessageManager::SetGlobal(nullptr);
}

// The first two calls recorded come from Evaluate; drawing adds the gizmo, the input and the
// output, in that order. The return value tells whether something was drawn: false while the
// deformer draws nothing, true once its output does.
TEST_F(StackEntries, DrawingAModifierShowsItsGizmoInputAndOutput) {
    AddConstructor();
    RecordingDeformer* deformer = AddDeformer();
    Stack().Evaluate();
    EXPECT_FALSE(Stack().DrawModifier(nullptr, deformer));
    EXPECT_EQ(deformer->calls, (std::vector<std::string>{"object", "polygonal", "gizmo", "input", "output"}));
    deformer->calls.clear();
    deformer->drawsOutput = true;
    EXPECT_TRUE(Stack().DrawModifier(nullptr, deformer));

    // A modifier of no stack draws its gizmo only.
    QorModifierStack other;
    auto* stranger = new RecordingDeformer(&other, &registries.deformer, 0);
    stranger->AddRef();
    EXPECT_FALSE(Stack().DrawModifier(nullptr, stranger));
    EXPECT_EQ(stranger->calls, (std::vector<std::string>{"gizmo"}));
    stranger->Release();
}

// The global state holds a plain pointer to the modifier being edited. Removing the modifier has
// to clear it, or the state would go on pointing at an object that may already be freed.
TEST_F(StackEntries, AModifierBeingEditedIsForgottenWhenItGoes) {
    QorStructGlobal state;
    QorStructGlobal::SetGlobal(&state);
    RecordingDeformer* deformer = AddDeformer();
    state.SetEditingModifier(deformer);
    Stack().Remove(deformer);
    EXPECT_EQ(state.GetEditingModifier(), nullptr);
    QorStructGlobal::SetGlobal(nullptr);
}

// Copying clones the modifiers with their ids 1, 2 and 3, then finds the current entry by its id,
// so that current is the copy's own modifier and not the source's. CopyFrom also evaluates, which
// is why the final x of 2 + 3 can be read without a call to Evaluate.
TEST_F(StackEntries, ACopyKeepsTheEntryIdsAndCurrent) {
    AddConstructor();
    RecordingDeformer* a = AddDeformer(2.0);
    AddDeformer(3.0);
    Stack().SetCurrent(a);
    auto* copyNode =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(copyNode);
    copyNode->GetStack().CopyFrom(copyNode, Stack());
    QorModifierStack& copy = copyNode->GetStack();
    ASSERT_EQ(copy.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copy.GetEntry(i)->modifier->GetId(), Stack().GetEntry(i)->modifier->GetId());
    EXPECT_EQ(copy.GetCurrent()->GetId(), a->GetId());
    EXPECT_EQ(copy.GetCurrent()->GetStack(), &copy);
    EXPECT_DOUBLE_EQ(FirstX(copy.GetFinalResultId()), 5.0);
    std::vector<uint8_t> bytes = SaveBytes(copy);
    // The next entry id is the last number in the chunk, followed by two flag bytes, hence 6 from
    // the end. Three insertions left the source at 4, and the copy's own three insertions raise it
    // to 7.
    EXPECT_EQ(chunk_test::U32At(bytes, bytes.size() - 6), 4u + 3u) << "next entry id ends n above the source's";
    world.GetRoot()->RemoveChildById(copyNode->GetId(), true);
}

// Passing an evaluation on relies on the dependencies holding no loop. Link keeps that rule by
// answering -1 for the link that would close one. One evaluation of node therefore reaches other
// and, through it, third, each of them once.
TEST_F(StackEntries, NotifyingDependantsEndsOnACycle) {
    auto* other =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(other);
    auto* third =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(third);
    // other depends on node, third on other; the link that would make node depend on third is refused.
    ASSERT_GE(other->GetDependencies().Link(
                  std::make_unique<QorDependency>(node->GetId(), QorDependency::kTransformationCurveSource, 2)),
              1);
    ASSERT_GE(third->GetDependencies().Link(
                  std::make_unique<QorDependency>(other->GetId(), QorDependency::kTransformationCurveSource, 2)),
              1);
    EXPECT_EQ(node->GetDependencies().Link(
                  std::make_unique<QorDependency>(third->GetId(), QorDependency::kTransformationCurveSource, 2)),
              -1);
    const int64_t otherBefore = other->GetStack().GetEvaluationCount();
    const int64_t thirdBefore = third->GetStack().GetEvaluationCount();
    Stack().Evaluate();
    EXPECT_EQ(other->GetStack().GetEvaluationCount() - otherBefore, 1);
    EXPECT_EQ(third->GetStack().GetEvaluationCount() - thirdBefore, 1) << "the chain goes on through the dependants";
    world.GetRoot()->RemoveChildById(third->GetId(), true);
    world.GetRoot()->RemoveChildById(other->GetId(), true);
}

// --- Chunk ---

using StackChunk = StackFixture;

// The ids run 1, 2, 3, and the third entry is removed before the next is added, which gets 4 and
// not the free 3. The gap has to survive the save, so ids are stored with the entries and not
// worked out from their positions.
TEST_F(StackChunk, EntriesIdsAndCurrentSurviveARoundTrip) {
    AddConstructor(6);
    RecordingDeformer* a = AddDeformer(2.5);
    AddDeformer(3.0);
    Stack().Remove(Stack().GetEntry(2)->modifier);
    AddDeformer(7.0);
    Stack().SetCurrent(a);
    a->SetEnabled(false);
    Stack().Evaluate();
    const std::vector<uint8_t> bytes = SaveBytes(Stack());
    // The 22 bytes are what an empty stack takes, and each entry adds 8 for its id and class id in
    // front of its chunk. Both deformers have chunks of the same size, so a's size counts twice.
    EXPECT_EQ(static_cast<int32_t>(bytes.size()),
              22 + 3 * 8 + Stack().GetEntry(0)->modifier->GetSaveSize(0) + 2 * a->GetSaveSize(0));

    QorModifierStack loaded(node);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded.GetEntry(2)->modifier->GetId(), 4) << "ids are never reused";
    EXPECT_EQ(loaded.GetCurrent(), loaded.GetEntry(1)->modifier);
    EXPECT_FALSE(loaded.GetEntry(1)->modifier->IsEnabled());
    EXPECT_EQ(loaded.GetEntry(1)->cachedResultId, -1) << "results are not saved";
    EXPECT_EQ(loaded.GetEntry(1)->descriptor, &registries.deformer);
    EXPECT_EQ(SaveBytes(loaded), bytes);
    loaded.Update();
    // The entry with shift 2.5 was saved disabled and stays out, so x is 0 + 7.
    EXPECT_DOUBLE_EQ(FirstX(loaded.GetFinalResultId()), 7.0);
    EXPECT_EQ(loaded.GetEntry(2)->modifier->GetStack(), &loaded);
    loaded.Clear();
}

// Results are not part of the file, so a loaded scene has to build them itself. No Evaluate or
// Update is called here: the two objects in the second manager come from the load. That manager is
// therefore set on the world beforehand, and it is declared first so that it outlives the world.
TEST_F(StackChunk, AStackReadWithItsSceneIsEvaluatedAgain) {
    AddConstructor(8);
    AddDeformer(4.0);
    Stack().Evaluate();
    const std::vector<uint8_t> scene = SaveBytes(world);

    QorResourceManager otherResources(nullptr);
    QorWorld other(nullptr);
    other.SetResourceManager(&otherResources);
    ASSERT_EQ(other.Load(View(scene), 0), static_cast<int>(scene.size()));
    QorWorldNode* loaded = other.FindNode(node->GetId(), false);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetStack().GetCount(), 2);
    const int32_t final = loaded->GetStack().GetFinalResultId();
    auto* object = dynamic_cast<QorObject*>(otherResources.Find(final, false));
    ASSERT_NE(object, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<QorSurfacePolygonal*>(object->GetSurface(0))->GetVertices()[0].position.x, 4.0);
    EXPECT_EQ(otherResources.GetCount(QorResource::kObject, true), 2);
}

TEST_F(StackChunk, UnknownClassesAreSkippedAndReported) {
    AddConstructor();
    AddDeformer(2.0);
    std::vector<uint8_t> bytes = SaveBytes(Stack());
    // The deformer's class id in front of its chunk becomes one no class has.
    const size_t at = 12 + 8 + Stack().GetEntry(0)->modifier->GetSaveSize(0) + 4;
    bytes[at] = 0x99;
    QorModifierStack loaded(node);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetSkippedClassIds(), (std::vector<int32_t>{0x299}));
}

// Load is called on a stack that already has entries, and each failure must leave them as they
// were, so nothing may be replaced before the new chunk has been read whole. Byte 11 is the high
// byte of the count: 0x7F makes it huge and 0x80 makes it negative.
TEST_F(StackChunk, DamageLeavesTheStackAsItWas) {
    AddConstructor();
    AddDeformer(2.0);
    const std::vector<uint8_t> good = SaveBytes(Stack());
    struct Case {
        const char* fault;
        size_t at;
        uint8_t value;
    };
    // Start of the deformer's chunk, whose size field begins 4 bytes in. Writing 0x10 to that
    // field's second byte claims at least 4096 bytes.
    const size_t deformerChunk = 12 + 8 + Stack().GetEntry(0)->modifier->GetSaveSize(0) + 8;
    const Case cases[] = {
        {"huge count", 11, 0x7F},
        {"negative count", 11, 0x80},
        {"entry chunk longer than the stack", deformerChunk + 5, 0x10},
        {"entry chunk shorter than a header", deformerChunk + 4, 0x02},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        // The low byte alone would not do: with a second byte of 1 the size would read 0x102 =
        // 258. Clearing it gives 2, less than the 8 bytes of a header.
        if (c.at == deformerChunk + 4)
            bytes[deformerChunk + 5] = 0;
        EXPECT_EQ(Stack().Load(View(bytes), 0), QOR_LOAD_FAILED) << c.fault;
        EXPECT_EQ(SaveBytes(Stack()), good) << c.fault;
    }
}

TEST_F(StackChunk, FuzzedStacksWithModifiersFailCleanlyOrLoad) {
    AddConstructor();
    AddDeformer(2.0);
    AddDeformer(3.0);
    const std::vector<uint8_t> good = SaveBytes(Stack());
    std::mt19937 random(6011u);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        Damage(bytes, random);
        QorModifierStack stack(node);
        const int end = stack.Load(View(bytes), 0);
        EXPECT_LE(end, static_cast<int>(bytes.size()));
        // A damaged chunk may still load. The stack it gives must then not save to much more than
        // was read, with 64 bytes of leeway, which catches a load that builds entries the data
        // does not hold.
        if (end > 0) {
            EXPECT_LE(stack.GetSaveSize(0), static_cast<int32_t>(bytes.size()) + 64);
        }
    }
}

// --- Collapse ---

using StackCollapse = StackFixture;

// Collapsing folds the given entry and those below it into one new constructor, which takes their
// place at index 0, becomes current and gets the next free id, 4. The entries above stay and run
// on its resource: x is 2 from the folded part and 2 + 3 = 5 at the end.
TEST_F(StackCollapse, FoldsTheLowerEntriesIntoAnEditableResource) {
    AddConstructor();
    RecordingDeformer* a = AddDeformer(2.0);
    a->SetEnabled(false);
    RecordingDeformer* b = AddDeformer(3.0);
    Stack().Evaluate();
    ASSERT_TRUE(Stack().Collapse(a));
    ASSERT_EQ(Stack().GetCount(), 2);
    auto* collapsed = dynamic_cast<QorModifierCtrCollapsed*>(Stack().GetEntry(0)->modifier);
    ASSERT_NE(collapsed, nullptr);
    EXPECT_EQ(Stack().GetCurrent(), collapsed);
    EXPECT_EQ(Stack().GetEntry(1)->modifier, b);
    EXPECT_EQ(collapsed->GetCollapsedCount(), 2);
    EXPECT_EQ(collapsed->GetCollapsedName(0), QorString("Test Constructor"));
    EXPECT_EQ(collapsed->GetCollapsedName(1), QorString("Recording Deformer"));
    EXPECT_EQ(Stack().GetConstructorClassId(), QorModifierCtrCollapsed::kClassId);
    // Evaluation results are not persistent because the stages can make them again. The stages
    // behind this one are gone, so its resource has to be kept and saved.
    EXPECT_TRUE(collapsed->GetResource()->IsPersistent());
    EXPECT_EQ(collapsed->GetId(), 4);
    Stack().Evaluate();
    // The disabled deformer was folded too.
    EXPECT_DOUBLE_EQ(FirstX(CachedId(0)), 2.0);
    EXPECT_DOUBLE_EQ(FirstX(Stack().GetFinalResultId()), 5.0);

    // The stack with the editable resource saves and loads.
    const std::vector<uint8_t> bytes = SaveBytes(Stack());
    QorModifierStack loaded(node);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    auto* reloaded = dynamic_cast<QorModifierCtrCollapsed*>(loaded.GetEntry(0)->modifier);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetCollapsedCount(), 2);
    EXPECT_EQ(reloaded->GetResourceId(), collapsed->GetResourceId());
    // Both stacks now name the same resource id. The loaded constructor gives its claim up before
    // its stack is cleared, which leaves the original as the holder.
    reloaded->ForgetResource();
    loaded.Clear();
}

// The constructor has never run and now fails, so there is no result to fold. Collapse then
// returns false, reports the failure on the global bus and leaves both entries in place. An empty
// stack also gives false.
TEST_F(StackCollapse, AnEmptyStackStaysAndAFailureLosesNothing) {
    EXPECT_FALSE(Stack().Collapse(nullptr));
    EXPECT_EQ(Stack().GetCount(), 0);

    struct Catcher : QorMessageClient {
        QorString text;
        int32_t kind = -1;
        // The data argument carries a pointer to the value, of a type that depends on the message
        // id. The values are copied here because the pointer belongs to the sender and need not
        // outlast the call.
        int OnMessage(int32_t id, int32_t param, intptr_t data) override {
            if (id == QOR_MESSAGE_STATUS_INFO)
                text = *reinterpret_cast<const QorString*>(data);
            if (id == QOR_MESSAGE_STATUS_STATUS)
                kind = *reinterpret_cast<const int32_t*>(data);
            return 0;
        }
        QorString GetClientName() const override { return "Catcher"; }
    } catcher;
    QorMessageManager bus;
    bus.AddClient(&catcher);
    QorMessageManager::SetGlobal(&bus);
    TestConstructor* constructor = AddConstructor();
    AddDeformer();
    constructor->fail = true;
    const bool collapsed = Stack().Collapse(nullptr);
    QorMessageManager::SetGlobal(nullptr);
    bus.RemoveClient(&catcher);
    EXPECT_FALSE(collapsed);
    EXPECT_EQ(Stack().GetCount(), 2);
    EXPECT_EQ(Stack().GetEntry(0)->modifier, constructor);
    EXPECT_EQ(catcher.text, QorString("Failed to collapse transformations!"));
    EXPECT_EQ(catcher.kind, 4);
}

} // namespace

namespace {

// A page that runs out of memory as it hears of a result's removal.
class RunsOutOnRemoval : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t, intptr_t) override {
        if (id == QOR_MESSAGE_RESOURCE_DELETED)
            throw std::bad_alloc();
        return 0;
    }
    QorString GetClientName() const override { return QorString("RunsOutOnRemoval"); }
};

using StackGoingDeathTest = modifier_test::StackFixture;

// A node that goes cannot refuse: its stack goes whole, every result with it, and the program goes on.
TEST_F(StackGoingDeathTest, ANodeGoesWholeWhenAListenerOfItsResultsRemovalRunsOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddConstructor();
    AddDeformer();
    Stack().Evaluate();
    const std::vector<int32_t> results = {CachedId(0), CachedId(1)};
    // Checks that a result is there to begin with; otherwise its absence after the removal would
    // prove nothing.
    ASSERT_NE(resources.Find(results[0], false), nullptr);
    QorMessageManager bus;
    RunsOutOnRemoval listener;
    bus.AddClient(&listener);
    resources.SetBus(&bus);
    // The removal runs in a child process, so a program that ends there shows up as a failed test
    // and the parent keeps its node. _Exit leaves without running destructors, so the exit code
    // speaks for the removal alone: 0 when both results are gone.
    EXPECT_EXIT(
        {
            world.GetRoot()->RemoveChildById(node->GetId(), true);
            const bool gone =
                resources.Find(results[0], false) == nullptr && resources.Find(results[1], false) == nullptr;
            std::_Exit(gone ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    resources.SetBus(nullptr);
    bus.RemoveClient(&listener);
}

#ifndef NDEBUG
using StackThreadDeathTest = modifier_test::StackFixture;

// The check is for debug builds, hence the surrounding condition. The threadsafe style runs the
// test program anew for the child process, which suits a statement that starts a thread. Remove
// takes place in that child, so the parent's stack still has its deformer.
TEST_F(StackThreadDeathTest, ChangingAStackOffTheMainThreadIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    modifier_test::RecordingDeformer* deformer = AddDeformer();
    EXPECT_DEATH(
        {
            std::thread other([&] { Stack().Remove(deformer); });
            other.join();
        },
        "main thread");
    // Evaluating is what the render thread does, and it may.
    std::thread render([&] { Stack().Evaluate(); });
    // Joining first makes the other thread's work visible here before the count is read.
    render.join();
    EXPECT_EQ(Stack().GetEvaluationCount(), 1);
}
#endif

} // namespace
