/*
 * Runs changes to a node's modifier stack through undo and redo and compares the stack's bytes and
 * its resulting geometry at every stage. The fixture sets up a leaf node with a constructor and a
 * recording deformer; Cycle then applies a change, undoes it, redoes it and clears the history.
 * The tests supply the change and the history record, and name the record kind that undoing must
 * leave on the redo side. Cycle relies on an empty history at its start and on exactly one record
 * being pushed.
 */
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "modifiers/ModifierTestSupport.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using modifier_test::RecordingDeformer;
using modifier_test::TestConstructor;

// The stack of a node of the engine's scene, undone and redone through the engine's history and
// its agent, as the transformation commands and the parameter panels will push their records.
class StackThroughTheAgent : public ::testing::Test {
protected:
    // The member initializers have already run, so the scene and the registries can be used here.
    // The constructor goes in before the deformer, and the closing evaluation gives FinalX a
    // result to read before the first change.
    StackThroughTheAgent() {
        node = new QorWorldNode(global.GetWorld(), global.GetWorld()->GetRoot(), QorWorldNode::kKindObject,
                                QorWorldNode::kRoleLeaf, 3, nullptr);
        node->SetName("Box");
        global.GetWorld()->GetRoot()->AddChild(node);
        constructor = static_cast<TestConstructor*>(registries.constructor.Create(&Stack(), 0));
        Stack().Append(constructor, &registries.constructor, -1);
        deformer = static_cast<RecordingDeformer*>(registries.deformer.Create(&Stack(), 0));
        Stack().Append(deformer, &registries.deformer, -1);
        Stack().Evaluate();
    }

    QorModifierStack& Stack() { return node->GetStack(); }
    // Without the current entry and the next entry id, which undo does not restore.
    std::vector<uint8_t> Restorable() {
        // A saved stack ends with two four-byte ids and two one-byte flags. Zeroing from 10 to 2
        // bytes before the end blanks both ids and keeps the flags in the comparison.
        std::vector<uint8_t> bytes = SaveBytes(Stack());
        std::fill(bytes.end() - 10, bytes.end() - 2, uint8_t{0});
        return bytes;
    }
    // Reads the x of the first vertex of the final result, enough to show whether the deformer's
    // shift took part. Without an object it returns -1e9, so a lost result does not pass for a
    // coordinate of 0.
    double FinalX() {
        auto* object = dynamic_cast<QorObject*>(global.GetResourceManager().Find(Stack().GetFinalResultId(), false));
        return object != nullptr ? static_cast<QorSurfacePolygonal*>(object->GetSurface(0))->GetVertices()[0].position.x
                                 : -1e9;
    }
    void Cycle(const std::function<void()>& change, int32_t undoPushes) {
        SCOPED_TRACE(undoPushes);
        const std::vector<uint8_t> before = Restorable();
        const double beforeX = FinalX();
        change();
        // Evaluation follows the change so that the bytes and the geometry taken as "after" belong
        // to the same state.
        Stack().Evaluate();
        const std::vector<uint8_t> after = Restorable();
        const double afterX = FinalX();
        ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
        global.GetHistory().Undo();
        EXPECT_EQ(Restorable(), before);
        EXPECT_DOUBLE_EQ(FinalX(), beforeX);
        ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);
        EXPECT_EQ(global.GetHistory().GetRedoAt(0)->GetKind(), undoPushes);
        global.GetHistory().Redo();
        EXPECT_EQ(Restorable(), after);
        EXPECT_DOUBLE_EQ(FinalX(), afterX);
        // Leaves the history empty, so that a test can call Cycle again and still find one record.
        global.GetHistory().Clear();
    }

    QorEngine engine;
    // Bound to the engine above it, so the engine has to be declared first.
    QorGlobal& global = engine.GetGlobal();
    modifier_test::TestRegistry registries;
    QorWorldNode* node;
    TestConstructor* constructor;
    RecordingDeformer* deformer;
};

TEST_F(StackThroughTheAgent, AParameterChangeRecordedByTheModifier) {
    Cycle(
        [&] {
            // Recorded before the assignment, while the deformer still holds the old shift. The
            // kind is 23 on both sides, unlike the paired kinds of the other tests.
            deformer->RecordUndo();
            deformer->shift = 7.0;
        },
        23);
    EXPECT_DOUBLE_EQ(deformer->shift, 7.0);
}

TEST_F(StackThroughTheAgent, DisableAndRemove) {
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(29, "Transformation Disable - Recording Deformer");
            record->SetTarget(node);
            record->SetId(0, deformer->GetId());
            deformer->SetEnabled(false);
            global.GetHistory().PushUndo(record);
        },
        28);
    EXPECT_FALSE(deformer->IsEnabled());
    Cycle(
        [&] {
            // The first cycle ended with a redo, so the deformer is disabled when it is removed.
            // The record takes the pointer before the stack lets go of it.
            auto* record = new QorHistoryRecord(21, "Transformation Remove - Recording Deformer");
            record->SetTarget(node);
            record->SetModifier(0, deformer);
            record->SetId(0, 1);
            Stack().Remove(deformer);
            global.GetHistory().PushUndo(record);
        },
        20);
    EXPECT_EQ(Stack().GetCount(), 1);
}

TEST_F(StackThroughTheAgent, CollapseAll) {
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(26, "Transformation Collapse All");
            record->SetTarget(node);
            record->SetModifier(0, constructor);
            record->SetModifier(1, deformer);
            record->SetFlag(0, 1);
            // A failed assertion leaves only this lambda. No record is pushed then, and the count
            // check in Cycle fails as well.
            ASSERT_TRUE(Stack().Collapse(nullptr));
            global.GetHistory().PushUndo(record);
        },
        27);
    EXPECT_EQ(Stack().GetCount(), 1);
    EXPECT_EQ(Stack().GetConstructorClassId(), QorModifierCtrCollapsed::kClassId);
}

} // namespace
