/*
 * Checks that history records take a modifier stack back and forward again. Each command changes
 * the stack and fills a record with what is needed to reverse it; UndoAndRedo then performs that
 * record and the one returned by it, comparing the stack's bytes with snapshots from before and
 * after the command. The last test covers records that cannot be applied, which must give null and
 * leave the stack as it was.
 */
#include "scene/QorModifierStackHistory.h"

#include "core/QorHistoryRecord.h"
#include "modifiers/ModifierTestSupport.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using modifier_test::RecordingDeformer;
using modifier_test::StackFixture;

// The current entry and the next entry id are not part of what undo restores: setting the current
// entry is not undoable, and entry ids are never handed out twice.
std::vector<uint8_t> Restorable(const QorModifierStack& stack) {
    std::vector<uint8_t> bytes = SaveBytes(stack);
    // Blanks eight bytes and leaves the last two in the comparison: of 50 bytes, those at 40 to 47
    // become zero. The saved stack must be at least ten bytes long.
    std::fill(bytes.end() - 10, bytes.end() - 2, uint8_t{0});
    return bytes;
}

class StackHistory : public StackFixture {
protected:
    // Gives every test the constructor at entry 0, a at 1 and b at 2, already evaluated so that
    // the first snapshot is of a settled stack.
    StackHistory() {
        AddConstructor();
        a = AddDeformer(1.0);
        b = AddDeformer(2.0);
        Stack().Evaluate();
    }

    // Runs the command that fills the record, then undoes and redoes it through its records,
    // comparing the stack with its state before and after the command each time.
    // The opposite records are named as the history agent names them: the redo record and the undo
    // record made by performing it.
    void UndoAndRedo(QorHistoryRecord* record, const std::function<void()>& command, const std::string& redoText,
                     const std::string& undoText) {
        // Has to be taken before the command runs, as it is what the undo is measured against.
        const std::vector<uint8_t> before = Restorable(Stack());
        command();
        // Evaluated before the second snapshot, so that the bytes and the final X both belong to
        // the changed stack.
        Stack().Evaluate();
        const std::vector<uint8_t> after = Restorable(Stack());
        const int32_t finalX = static_cast<int32_t>(FirstX(Stack().GetFinalResultId()));
        // Ownership passes here, after the command, which fills the record through its raw
        // pointer. The record stays alive to the end, so its description can still be read below.
        std::unique_ptr<QorHistoryRecord> undo(record);
        undo->SetTarget(node);
        std::unique_ptr<QorHistoryRecord> redo(QorModifierStackHistory::Perform(*undo));
        ASSERT_NE(redo, nullptr);
        EXPECT_EQ(Restorable(Stack()), before) << record->GetDescription().ToStdString();
        EXPECT_EQ(redo->GetDescription().ToStdString(), redoText);
        EXPECT_EQ(redo->GetRedoFlag(), 1);
        // Performing the redo record yields an undo record again, so the redo flag goes from 1
        // back to 0.
        std::unique_ptr<QorHistoryRecord> again(QorModifierStackHistory::Perform(*redo));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Restorable(Stack()), after) << redoText;
        EXPECT_EQ(again->GetDescription().ToStdString(), undoText);
        EXPECT_EQ(again->GetRedoFlag(), 0);
        // Nothing here evaluates the stack after the undo, so this reads the final result as
        // Perform left it.
        EXPECT_EQ(static_cast<int32_t>(FirstX(Stack().GetFinalResultId())), finalX);
    }

    RecordingDeformer* a;
    RecordingDeformer* b;
};

TEST_F(StackHistory, AddAndRemove) {
    RecordingDeformer* added = nullptr;
    auto* record = new QorHistoryRecord(20, "Transformation Add - Recording Deformer");
    UndoAndRedo(
        record,
        [&] {
            // The id exists only once the deformer has been added, so the record is completed
            // inside the command.
            added = AddDeformer(4.0);
            record->SetId(0, added->GetId());
        },
        "Transformation Remove - Recording Deformer", "Transformation Remove - Recording Deformer");

    auto* removal = new QorHistoryRecord(21, "Transformation Remove - Recording Deformer");
    UndoAndRedo(
        removal,
        [&] {
            // Slot 0 takes the entry's index here, not the modifier's id: a is at 1. Both values
            // are read before Remove, after which the stack no longer holds a.
            removal->SetModifier(0, a);
            removal->SetId(0, Stack().IndexOf(a));
            Stack().Remove(a);
        },
        "Transformation Add - Recording Deformer", "Transformation Add - Recording Deformer");
}

// The three commands share one stack, and each starts where the redo of the one before left it: a
// is still named Wave when b is changed and moved.
TEST_F(StackHistory, RenameChangeAndMoves) {
    auto* rename = new QorHistoryRecord(22, "Transformation Change Name to Wave");
    UndoAndRedo(
        rename,
        [&] {
            rename->SetId(0, a->GetId());
            // The old name is saved before SetName replaces it, as the undo has to bring it back.
            rename->SetString(0, a->GetName());
            a->SetName("Wave");
        },
        "Transformation Change Name to Recording Deformer", "Transformation Change Name to Recording Deformer");

    // As the modifier records its own parameter change.
    auto* change = new QorHistoryRecord(23, "Transformation Change - Recording Deformer");
    UndoAndRedo(
        change,
        [&] {
            change->SetId(0, b->GetId());
            // The copy carries the old parameters, so it must be made before shift is set to 9.
            QorModifier* copy = b->Clone(&Stack(), 1);
            copy->SetHidden(true);
            change->SetModifier(0, copy);
            b->shift = 9.0;
        },
        "Transformation Change - Recording Deformer", "Transformation Change - Recording Deformer");

    auto* up = new QorHistoryRecord(24, "Transformation Move Up - Recording Deformer");
    UndoAndRedo(
        up,
        [&] {
            // The order goes from constructor, a, b to constructor, b, a. This is the one command
            // whose two opposite records have different texts.
            up->SetId(0, b->GetId());
            Stack().MoveUp(b);
        },
        "Transformation Move Up - Recording Deformer", "Transformation Move Down - Recording Deformer");
}

TEST_F(StackHistory, EnableAndDisable) {
    auto* disable = new QorHistoryRecord(29, "Transformation Disable - Recording Deformer");
    UndoAndRedo(
        disable,
        [&] {
            // The id is all this record needs; no earlier state is stored with it.
            disable->SetId(0, a->GetId());
            a->SetEnabled(false);
        },
        "Transformation Enable - Recording Deformer", "Transformation Enable - Recording Deformer");
}

TEST_F(StackHistory, CollapseAndUncollapse) {
    auto* collapse = new QorHistoryRecord(26, "Transformation Collapse to Recording Deformer");
    UndoAndRedo(
        collapse,
        [&] {
            // The slots hold both ends of the collapsed range, entry 0 and a. Entry 0 is read
            // first because collapsing puts another constructor in its place.
            collapse->SetModifier(0, Stack().GetEntry(0)->modifier);
            collapse->SetModifier(1, a);
            collapse->SetFlag(0, 0);
            ASSERT_TRUE(Stack().Collapse(a));
        },
        "Transformation Collapse to Recording Deformer", "Transformation Collapse to Recording Deformer");
    // UndoAndRedo ends with the redo, so the stack is collapsed here: the new constructor stands
    // for the old one and a, and b follows it.
    EXPECT_EQ(Stack().GetCount(), 2);
    EXPECT_NE(dynamic_cast<QorModifierCtrCollapsed*>(Stack().GetEntry(0)->modifier), nullptr);
}

TEST_F(StackHistory, RecordsWhoseObjectsAreGoneChangeNothing) {
    const std::vector<uint8_t> before = Restorable(Stack());
    QorHistoryRecord gone(24, "Transformation Move Up - X");
    gone.SetTarget(node);
    // Three ways to fail follow: an id that none of the entries should have, a record that is not
    // about the stack, and a valid id without a target node.
    gone.SetId(0, 99);
    EXPECT_EQ(QorModifierStackHistory::Perform(gone), nullptr);
    QorHistoryRecord other(18, "Properties Change of Node");
    other.SetTarget(node);
    EXPECT_EQ(QorModifierStackHistory::Perform(other), nullptr);
    QorHistoryRecord noTarget(24, "Transformation Move Up - X");
    noTarget.SetId(0, a->GetId());
    EXPECT_EQ(QorModifierStackHistory::Perform(noTarget), nullptr);
    EXPECT_EQ(Restorable(Stack()), before);
}

} // namespace
