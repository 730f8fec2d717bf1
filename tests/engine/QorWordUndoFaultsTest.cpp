// Faults once found by the seeded undo walks over the words, each reduced to the smallest sequence
// that showed it.

#include "engine/DeleteTestSupport.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "core/EngineTestSupport.h"
#include "core/QorHistoryManager.h"
#include "scene/QorSelectionManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class WordUndoFaults : public delete_test::EngineWords {
protected:
    // A lathe of a Curves node, both under the root.
    QorWorldNode* AddLathe(QorWorldNode*& profile) {
        profile = AddCurves("Profile", {delete_test::P(1, 0), delete_test::P(2, 1), delete_test::P(1, 2)});
        QorWorldNode* lathe = AddNode("Lathe", QorWorldNode::kKindObject, QorNodeProperties::kTagObject);
        Append<QorModifierCtrLathePoly>(*lathe)->SetSourceNode(0, profile->GetId());
        lathe->GetStack().Evaluate();
        return lathe;
    }
};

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

// Fault: a collapse left the folded constructor's own resource (a Curves node's curves, the
// editable Object of a node collapsed before) listed among the scene's resources beside the copy
// the new constructor holds, so the saved scene kept a stale resource. It leaves with its
// constructor, comes back with the undo and leaves again with the redo.
TEST_F(WordUndoFaults, CollapseTakesTheFoldedConstructorsResourceOut) {
    struct Case {
        const char* name;
        const char* word;
    };
    static constexpr Case kCases[] = {
        {"Curves node", "trCollapseAll"},
        {"Curves node", "trCollapse"},
        {"collapsed box", "trCollapseAll"},
        {"collapsed box", "trCollapse"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.word);
        global.GetHistory().Clear();
        QorWorldNode* node = nullptr;
        if (std::string(c.name) == "Curves node") {
            node = AddCurves("Profile", {delete_test::P(0, 0), delete_test::P(1, 1), delete_test::P(2, 0)});
            Run("select Profile");
        } else {
            node = AddCube("Box", 0.0);
            Run("select Box");
            Run("trAdd Bend");
            Run("trCollapseAll");
            Run("trAdd Twist");
        }
        Run("trSelectIndex 0");
        auto* ctr = node->GetStack().GetEntry(0)->modifier;
        int32_t folded = -1;
        if (auto* curves = dynamic_cast<QorModifierCtrCurves*>(ctr))
            folded = curves->GetResourceId();
        else if (auto* collapsed = dynamic_cast<QorModifierCtrCollapsed*>(ctr))
            folded = collapsed->GetResourceId();
        const QorResource* resource = global.GetResourceManager().Find(folded, false);
        ASSERT_NE(resource, nullptr);
        ASSERT_FALSE(resource->IsHidden());

        Run(c.word);
        ASSERT_NE(node->GetStack().GetEntry(0)->modifier, ctr);
        EXPECT_TRUE(resource->IsHidden()) << "the folded constructor's resource is still listed";
        Run("undo");
        EXPECT_EQ(node->GetStack().GetEntry(0)->modifier, ctr);
        EXPECT_FALSE(resource->IsHidden());
        Run("redo");
        EXPECT_TRUE(resource->IsHidden());
        Run("undo");
        EXPECT_FALSE(resource->IsHidden());

        Run("delete");
    }
}

// Fault: undoing a copy of a lathe (or deleting the lathe) left the curve node's link record of
// the node out of the scene in the saved scene, so the file named a node it did not hold. The
// record stays for the redo; only the file leaves it out.
TEST_F(WordUndoFaults, SavedLinksNameNoNodeOutOfTheScene) {
    QorWorldNode* profile = nullptr;
    AddLathe(profile);
    const int32_t linked = profile->GetDependencies().GetSaveSize(0);
    Run("select Lathe");
    Run("copy");
    EXPECT_GT(profile->GetDependencies().GetSaveSize(0), linked);
    Run("undo");
    EXPECT_EQ(profile->GetDependencies().GetIncomingCount(), 2) << "the record stays for the redo";
    EXPECT_EQ(profile->GetDependencies().GetSaveSize(0), linked);
    Run("redo");
    EXPECT_GT(profile->GetDependencies().GetSaveSize(0), linked);
    Run("undo");

    Run("select Lathe");
    Run("delete");
    EXPECT_LT(profile->GetDependencies().GetSaveSize(0), linked);
    ASSERT_FALSE(engine_test::SaveScene(global).empty());
    Run("undo");
    EXPECT_EQ(profile->GetDependencies().GetSaveSize(0), linked);
}

// Fault: a copy of a lathe made while its curve node was deleted dropped the link record but kept
// its id in the constructor (saved, and free for a later link to take); collapsing the copy and
// undoing the collapse then gave it up.
TEST_F(WordUndoFaults, CopyMadeWithoutItsSourceKeepsNoLinkId) {
    QorWorldNode* profile = nullptr;
    AddLathe(profile);
    Run("select Profile");
    Run("delete");
    Run("select Lathe");
    Run("copy \"Lathe Copy\"");
    QorWorldNode* copy = Find("Lathe Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDependencies().GetOutgoingCount(), 0);
    auto* lathe = dynamic_cast<QorModifierCtrLathePoly*>(copy->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(lathe, nullptr);
    EXPECT_EQ(lathe->GetSource(0)->GetLinkId(), -1);
    EXPECT_EQ(lathe->GetSource(0)->GetStoredNodeId(), profile->GetId());

    Run("trSelectIndex 0");
    Run("trCollapseAll");
    Run("undo");
    ASSERT_EQ(copy->GetStack().GetEntry(0)->modifier, lathe);
    EXPECT_EQ(lathe->GetSource(0)->GetLinkId(), -1);
    EXPECT_EQ(lathe->GetSource(0)->GetStoredNodeId(), profile->GetId());
}

// Fault: collapsing a lathe while its curve node was deleted, then undoing the collapse, linked the
// constructor again to a node out of the scene, which the link refuses: once the delete was undone
// too, the lathe no longer depended on its curve and did not follow it.
TEST_F(WordUndoFaults, CollapseUndoneWhileTheSourceIsDeletedKeepsTheLink) {
    QorWorldNode* profile = nullptr;
    QorWorldNode* lathe = AddLathe(profile);
    const int32_t linked = profile->GetDependencies().GetSaveSize(0);
    Run("select Profile");
    Run("delete");
    Run("select Lathe");
    Run("trSelectIndex 0");
    Run("trCollapseAll");
    Run("undo");
    Run("undo");
    ASSERT_EQ(Find("Profile"), profile);
    auto* constructor = dynamic_cast<QorModifierCtrLathePoly*>(lathe->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->GetSourceNodeId(0), profile->GetId());
    EXPECT_EQ(lathe->GetDependencies().GetOutgoingCount(), 1);
    EXPECT_EQ(profile->GetDependencies().GetIncomingCount(), 1);
    EXPECT_EQ(profile->GetDependencies().GetSaveSize(0), linked);
}

// Fault: a node destroyed while the node it links to was deleted (its undo record dropped past
// the history's depth) left its mirror record in that node, since only nodes in the scene were
// looked for; undoing the delete then saved a link to a node that no longer exists.
TEST_F(WordUndoFaults, ANodeDestroyedWhileItsSourceIsDeletedTakesItsLinkAlong) {
    QorWorldNode* profile = nullptr;
    AddLathe(profile);
    const int32_t linked = profile->GetDependencies().GetSaveSize(0);
    ASSERT_EQ(profile->GetDependencies().GetIncomingCount(), 1);
    Run("select Lathe");
    Run("copy \"Lathe Copy\"");
    Run("select \"Lathe Copy\"");
    Run("delete");
    Run("select Profile");
    Run("delete");
    ASSERT_EQ(profile->GetDependencies().GetIncomingCount(), 2);

    // Only the profile's delete stays: the copy goes for good while the profile is out of the scene.
    global.GetHistory().SetDepth(1);
    ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(Find("Lathe Copy"), nullptr);
    EXPECT_EQ(profile->GetDependencies().GetIncomingCount(), 1);

    Run("undo");
    EXPECT_EQ(profile->GetDependencies().GetIncomingCount(), 1);
    EXPECT_EQ(profile->GetDependencies().GetSaveSize(0), linked);
}

// Fault: undoing freezexform copied the whole node back from the clone taken before it, so the
// stack's entries and links came back as new objects under new ids. And each undo and redo cloned
// the node anew, under a new id that the scene saves.
bool Near(const QorMatrix& a, const QorMatrix& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(a.m[r][c] - b.m[r][c]) > 1e-12)
                return false;
        }
    }
    return true;
}

TEST_F(WordUndoFaults, UndoneFreezeKeepsTheStackAndItsLink) {
    QorWorldNode* profile = nullptr;
    QorWorldNode* lathe = AddLathe(profile);
    Run("select Lathe");
    Run("move <1, 2, 3>");
    const size_t savedSize = engine_test::SaveScene(global).size();
    auto* constructor = dynamic_cast<QorModifierCtrLathePoly*>(lathe->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(constructor, nullptr);
    const int32_t linkId = constructor->GetSource(0)->GetLinkId();
    const QorMatrix world = lathe->GetWorldMatrix();
    // Frozen and not: undo and redo hand one clone back and forth, so neither takes a new node id.
    std::vector<uint8_t> saved[2];
    for (const std::string word : {"freezexform", "undo", "redo", "undo"}) {
        SCOPED_TRACE(word);
        Run(word);
        ASSERT_EQ(lathe->GetStack().GetEntry(0)->modifier, constructor);
        EXPECT_EQ(constructor->GetSource(0)->GetLinkId(), linkId);
        ASSERT_NE(lathe->GetDependencies().FindOutgoing(linkId), nullptr);
        EXPECT_TRUE(Near(lathe->GetWorldMatrix(), world)) << "freezing never moves the node";
        std::vector<uint8_t>& same = saved[word == "undo" ? 0 : 1];
        const std::vector<uint8_t> bytes = engine_test::SaveScene(global);
        if (same.empty())
            same = bytes;
        EXPECT_TRUE(bytes == same) << "first difference at " << engine_test::FirstDifference(same, bytes);
    }
    EXPECT_TRUE(Near(lathe->GetTransform().GetMatrix(), world)) << "the undo gives the move back";
    EXPECT_EQ(engine_test::SaveScene(global).size(), savedSize);
}

} // namespace
