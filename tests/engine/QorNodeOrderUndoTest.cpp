// Undoing a new group or a collapsed group puts the nodes back at their places among their
// siblings, not at the end of the list.

#include "engine/DeleteTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test snapshots the names of the root's children before and after a command, then walks
// undo, redo, undo and compares the whole ordered list each time, so a node that returns to the
// wrong index fails as surely as a missing one.
class NodeOrderUndo : public delete_test::EngineWords {
protected:
    std::vector<std::string> RootNames() {
        std::vector<std::string> names;
        QorWorldNode* root = World().GetRoot();
        for (int i = 0; i < root->GetChildCount(); ++i)
            names.push_back(root->GetChild(i)->GetName().ToStdString());
        return names;
    }
};

TEST_F(NodeOrderUndo, AGroupsUndoPutsItsNodeBackInPlace) {
    AddCube("A", 0.0);
    AddCube("B", 1.0);
    AddCube("C", 2.0);
    const std::vector<std::string> before = RootNames();
    // B is the middle cube: an undo that appended it would give A, C, B instead of A, B, C.
    Run("select B");
    Run("group G");
    const std::vector<std::string> after = RootNames();
    // Without a visible change the undo checks below would pass even if undo did nothing.
    ASSERT_NE(after, before);

    Run("undo");
    EXPECT_EQ(RootNames(), before);
    Run("redo");
    EXPECT_EQ(RootNames(), after);
    // The second undo shows that the redo left the place recoverable.
    Run("undo");
    EXPECT_EQ(RootNames(), before);
}

TEST_F(NodeOrderUndo, ACollapsesUndoPutsTheGroupBackInPlace) {
    AddCube("A", 0.0);
    QorWorldNode* group = AddNode("G", QorWorldNode::kKindGroup, QorNodeProperties::kTagObject);
    // Inner hangs under G, so RootNames, which reads direct children only, does not list it here.
    AddCube("Inner", 1.0, group);
    AddCube("C", 2.0);
    const std::vector<std::string> before = RootNames();
    Run("select G");
    Run("collapse");
    const std::vector<std::string> after = RootNames();
    ASSERT_NE(after, before);

    Run("undo");
    EXPECT_EQ(RootNames(), before);
    Run("redo");
    EXPECT_EQ(RootNames(), after);
    Run("undo");
    EXPECT_EQ(RootNames(), before);
}

} // namespace
