// Each record kind of the node and transformation words, done, undone and redone through the
// history: undo brings back the scene saved before the word and redo the one saved after it.
// Where performing a record hands out new ids (a new node, a transformation put back into its
// stack) the saved counters differ, and the tree and stacks are compared instead.

#include "commands/NodeCommandsTestSupport.h"
#include "core/QorController.h"
#include "core/QorHistoryKinds.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"

#include <gtest/gtest.h>

namespace {

using commands_test::NodeSceneFixture;

// The tree with every node's colour and stack entries (name, enabled, keys). The current entry is
// left out: the records do not keep it, and a transformation put back becomes current.
std::string Shape(const QorWorldNode& node) {
    std::string text = node.GetName().ToStdString() + "(" + std::to_string(node.GetColor().r) + ";";
    const QorModifierStack& stack = node.GetStack();
    for (int i = 0; QorModifierStackEntry* entry = stack.GetEntry(i); ++i) {
        int keys = 0;
        for (int k = 0; const QorController* track = entry->modifier->GetAnimatable().GetAt(k); ++k)
            keys += track->GetKeyCount();
        text += entry->modifier->GetName().ToStdString() + (entry->modifier->IsEnabled() ? "+" : "-") +
                std::to_string(keys) + ",";
    }
    text += ";";
    for (int i = 0; i < node.GetChildCount(); ++i)
        text += Shape(*node.GetChild(i)) + " ";
    return text + ")";
}

struct Case {
    std::vector<std::string> setup;
    std::string line;
    int32_t kind;
    // Performing the record hands out ids: compare the tree and stacks, not the bytes.
    bool newIds;
};

class NodeUndoTest : public NodeSceneFixture, public ::testing::WithParamInterface<Case> {
protected:
    // A rename sorts the tree when automatic sorting is on, and its record keeps the name only:
    // the order the sort made is not undone, so the scenes are compared with sorting off.
    NodeUndoTest() { global.GetEditingState()->treeSortFlags[QorStructGlobal::kSortAutomatic] = 0; }
};

TEST_P(NodeUndoTest, UndoAndRedoBringBackTheScenes) {
    const Case& c = GetParam();
    RunAll(c.setup);
    const std::vector<uint8_t> before = Scene();
    const std::string shapeBefore = Shape(*Root());
    RunAll({c.line});
    ASSERT_GT(global.GetHistory().GetUndoCount(), 0);
    EXPECT_EQ(NewestRecord()->GetKind(), c.kind);
    const std::vector<uint8_t> after = Scene();
    const std::string shapeAfter = Shape(*Root());
    EXPECT_NE(shapeAfter, shapeBefore);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        global.GetHistory().Undo();
        EXPECT_EQ(Shape(*Root()), shapeBefore) << "after undo";
        if (!c.newIds) {
            EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1) << "after undo";
        }
        global.GetHistory().Redo();
        EXPECT_EQ(Shape(*Root()), shapeAfter) << "after redo";
        if (!c.newIds) {
            EXPECT_EQ(engine_test::FirstDifference(Scene(), after), -1) << "after redo";
        }
    }
}

const std::vector<std::string> kTwoDeformers = {"select Box", "tradd bend", "tradd twist"};

INSTANTIATE_TEST_SUITE_P(
    NodeKinds, NodeUndoTest,
    ::testing::Values(Case{{"select Pair"}, "delete", QorHistoryKind::kNodeDelete, false},
                      Case{{"select \"Default Camera\""}, "rename Eye", QorHistoryKind::kNodeChangeName, false},
                      Case{{"select Ball"}, "color (0.5, 0.25, 0)", QorHistoryKind::kNodeChangeColor, false},
                      Case{{"select B"}, "parent G", QorHistoryKind::kNodeMove, false},
                      Case{{"select A"}, "swap", QorHistoryKind::kNodeSwap, false},
                      Case{{"select B", "delete", "select Pair"}, "collapse", QorHistoryKind::kNodeCollapse, false},
                      Case{{"select G"}, "copy", QorHistoryKind::kNodeCopy, true},
                      Case{{"select B"}, "csgsub Cut", QorHistoryKind::kNodeCreateGroup, true},
                      Case{{"select -none"}, "group", QorHistoryKind::kNodeCreateGroup, true}));

INSTANTIATE_TEST_SUITE_P(
    TransformationKinds, NodeUndoTest,
    ::testing::Values(
        Case{{"select Ball"}, "tradd bend", QorHistoryKind::kTransformationAdd, true},
        Case{kTwoDeformers, "trremove", QorHistoryKind::kTransformationRemove, false},
        Case{kTwoDeformers, "trrename Spin", QorHistoryKind::kTransformationChangeName, false},
        Case{
            {"select Box", "tradd bend", "trsetvalue angle 30"}, "trkey", QorHistoryKind::kTransformationChange, false},
        Case{kTwoDeformers, "trmoveup", QorHistoryKind::kTransformationMoveUp, false},
        Case{{"select Box", "tradd bend", "tradd twist", "trselectname Bend"},
             "trmovedown",
             QorHistoryKind::kTransformationMoveDown,
             false},
        Case{kTwoDeformers, "trcollapseall", QorHistoryKind::kTransformationCollapse, true},
        Case{{"select Box", "tradd bend", "tradd twist", "trselectname Bend"},
             "trcollapse",
             QorHistoryKind::kTransformationCollapse,
             true},
        Case{{"select Box", "tradd bend", "trenable"}, "trenable", QorHistoryKind::kTransformationEnable, false},
        Case{kTwoDeformers, "trenable", QorHistoryKind::kTransformationDisable, false}));

// The fault: undoing the collapse of a raised group put its child back in the group without its
// place in the world, so the child and a node following it stayed where the collapse had left them.
TEST_F(NodeUndoTest, CollapseOfARaisedGroupMovesItsChildAndFollowerBothWays) {
    RunAll({"select B", "delete"});
    QorWorldNode* pair = Node("Pair");
    QorWorldNode* a = Node("A");
    pair->GetTransform().Translate(0.0, 3.0, 0.0);
    auto* offset = static_cast<QorConstrainNodeOffset*>(QorConstrainNodeOffset::Create(&Node("Box")->GetConstraints()));
    Node("Box")->GetConstraints().Append(offset);
    offset->SetTarget(a->GetId());
    offset->SetOffset(1.0, 0.0, 0.0);
    Root()->UpdateTransform();
    global.GetHistory().Clear();
    const auto heights = [&] { return std::pair{a->GetWorldPosition().y, Node("Box")->GetWorldPosition().y}; };
    ASSERT_EQ(heights(), (std::pair{3.0, 3.0}));

    RunAll({"select Pair", "collapse"});
    EXPECT_EQ(heights(), (std::pair{0.0, 0.0}));
    global.GetHistory().Undo();
    EXPECT_EQ(heights(), (std::pair{3.0, 3.0}));
    global.GetHistory().Redo();
    EXPECT_EQ(heights(), (std::pair{0.0, 0.0}));
}

} // namespace
