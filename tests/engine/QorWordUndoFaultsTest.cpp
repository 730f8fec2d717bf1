// Faults once found by the seeded undo walks over the words, each reduced to the smallest sequence
// that showed it.

#include "engine/DeleteTestSupport.h"

#include "core/QorHistoryManager.h"
#include "scene/QorSelectionManager.h"

#include <gtest/gtest.h>

namespace {

class WordUndoFaults : public delete_test::EngineWords {};

// Fault: undoing a new group put its node back under the old parent but left it in the hidden
// group's list too. When the group's record went (a new edit clears the redo list), the group's end
// deselected the node and announced it deleted, though it lived on: the next word on the selection
// answered "Selected node expected.".
TEST_F(WordUndoFaults, UndoneGroupKeepsNoChildAndItsEndLeavesTheSelection) {
    AddCube("A", 0.0);
    QorWorldNode* b = AddCube("B", 1.0);
    Run("select B");
    Run("group G");
    QorWorldNode* group = Find("G");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(b->GetParent(), group);

    Run("undo");
    EXPECT_EQ(b->GetParent(), World().GetRoot());
    EXPECT_EQ(group->GetChildCount(), 0) << "the hidden group still lists the node";

    // The redo again, to see that the group takes its node back, then the undo once more.
    Run("redo");
    ASSERT_EQ(group->GetChildCount(), 1);
    EXPECT_EQ(group->GetChild(0), b);
    EXPECT_EQ(b->GetParent(), group);
    EXPECT_EQ(World().GetRoot()->FindChildById(b->GetId()), nullptr);
    Run("undo");
    EXPECT_EQ(group->GetChildCount(), 0);

    // A new record clears the redo list and the group with it.
    Run("select B");
    Run("resetxform");
    EXPECT_EQ(global.GetHistory().GetRedoCount(), 0);
    ASSERT_EQ(global.GetSelection().GetCount(), 1);
    EXPECT_EQ(global.GetSelection().GetAt(0), b->GetId());
    Run("move <1, 0, 0>");
}

} // namespace
