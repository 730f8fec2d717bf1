// The node words in a seeded random order (parent, group, swap, delete, copy, rename, undo and redo),
// with names that tie: after each, every child's place and every child found by name agree with a
// plain walk of the lists, an undo or redo brings back the tree's saved bytes of that state, and
// with automatic sorting on, each rename leaves the order the whole-tree sort gives.

#include "commands/NodeCommandsTestSupport.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorStructGlobal.h"
#include "scene/TreeOrderReference.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using commands_test::NodeSceneFixture;
using tree_order::BubbleSorted;
using tree_order::Order;
using tree_order::Seeded;
using tree_order::TreeOrder;

// The last place holding the child, read from the list.
int WalkIndex(const QorWorldNode& parent, const QorWorldNode* child) {
    for (int i = parent.GetChildCount() - 1; i >= 0; --i)
        if (parent.GetChild(i) == child)
            return i;
    return -1;
}

QorWorldNode* WalkByName(const QorWorldNode& parent, const std::string& name) {
    for (int i = parent.GetChildCount() - 1; i >= 0; --i)
        if (parent.GetChild(i)->GetName().ToStdString() == name)
            return parent.GetChild(i);
    return nullptr;
}

// Names, ids and hidden marks of the tree, to show where two states part.
std::string Shape(const QorWorldNode& node) {
    std::string text =
        node.GetName().ToStdString() + "#" + std::to_string(node.GetId()) + (node.IsHidden() ? "h" : "") + "(";
    for (int i = 0; i < node.GetChildCount(); ++i)
        text += Shape(*node.GetChild(i)) + " ";
    return text + ")";
}

std::vector<uint8_t> TreeBytes(const QorWorldNode& root) {
    std::vector<uint8_t> bytes(static_cast<size_t>(root.GetSaveSize(0)));
    root.Save(bytes.data(), 0);
    return bytes;
}

class ChildPlacesTest : public NodeSceneFixture, public ::testing::WithParamInterface<bool> {
protected:
    ChildPlacesTest() {
        // Leaves in two groups, a group in a group, and copies whose names tie.
        RunAll({"select -none", "group Left", "select -none", "group Right"});
        for (int i = 0; i < 14; ++i)
            RunAll({"create polyCube C" + std::to_string(i), i % 2 == 0 ? "parent Left" : "parent Right"});
        RunAll({"select C0", "copy", "select C0", "copy", "select C3", "group", "select C5", "group"});
        global.GetEditingState()->treeSortFlags[QorStructGlobal::kSortAutomatic] = GetParam() ? 1 : 0;
        global.GetHistory().Clear();
        // Every step stays undoable.
        global.GetHistory().SetDepth(1000);
    }

    // Every node of the scene tree, the root first.
    std::vector<QorWorldNode*> TreeNodes() const {
        std::vector<QorWorldNode*> nodes{Root()};
        for (size_t i = 0; i < nodes.size(); ++i)
            for (int c = 0; c < nodes[i]->GetChildCount(); ++c)
                nodes.push_back(nodes[i]->GetChild(c));
        return nodes;
    }

    void ExpectPlacesAndNames(const std::set<std::pair<int32_t, QorWorldNode*>>& seen) {
        for (const QorWorldNode* parent : TreeNodes()) {
            std::set<std::string> names{"none"};
            for (int i = 0; i < parent->GetChildCount(); ++i) {
                const QorWorldNode* child = parent->GetChild(i);
                ASSERT_EQ(parent->IndexOfChild(child), WalkIndex(*parent, child));
                ASSERT_EQ(child->GetPreviousSibling(), parent->GetChild(i - 1));
                ASSERT_EQ(child->GetNextSibling(), parent->GetChild(i + 1));
                names.insert(child->GetName().ToStdString());
            }
            for (const std::string& name : names)
                ASSERT_EQ(QorNodeHierarchy::FindChildByName(*parent, QorString(name.c_str())),
                          WalkByName(*parent, name))
                    << name;
        }
        // Nodes the tree let go and records keep are in no list of their parents.
        for (const auto& [id, node] : seen) {
            if (global.GetWorld()->FindRegistered(id) == node && node->GetParent() != nullptr) {
                ASSERT_EQ(node->GetParent()->IndexOfChild(node), WalkIndex(*node->GetParent(), node));
            }
        }
    }
};

TEST_P(ChildPlacesTest, RandomWordsAgreeWithThePlainWalks) {
    const bool sorted = GetParam();
    const int flags = global.GetWorld()->GetServices().GetTreeSortFlags();
    Seeded random(sorted ? 29 : 31);
    // The tree's bytes each time the undo list held as many records; a new step cuts the rest.
    std::vector<std::vector<uint8_t>> states{TreeBytes(*Root())};
    std::vector<std::string> shapes{Shape(*Root())};
    std::set<std::pair<int32_t, QorWorldNode*>> seen;
    int renamed = 0;
    int checkedRenames = 0;
    int checkedSteps = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        std::vector<QorWorldNode*> nodes = TreeNodes();
        for (QorWorldNode* node : nodes)
            seen.insert({node->GetId(), node});
        // Any node but the root; the root when nothing else is left.
        const std::string pick = nodes[nodes.size() > 1 ? 1 + random.Next(static_cast<uint32_t>(nodes.size() - 1)) : 0]
                                     ->GetName()
                                     .ToStdString();
        const std::string select = "select \"" + pick + "\"";
        const uint32_t what = random.Next(20);
        bool history = false;
        if (what < 3) {
            history = true;
            Run(what == 0 || global.GetHistory().GetRedoCount() == 0 ? "undo" : "redo");
        } else if (what < 6) {
            Run(select);
            const Order before = TreeOrder(Root());
            const Outcome outcome = Run("rename R" + std::to_string(renamed++));
            if (sorted && outcome.done) {
                ASSERT_EQ(TreeOrder(Root()), BubbleSorted(Root(), before, flags));
                ++checkedRenames;
            }
        } else if (what < 8) {
            const char* targets[] = {"Left", "Right", "Group", "G", "World"};
            Run(select);
            Run(std::string("parent ") + targets[random.Next(5)]);
        } else if (what < 10) {
            Run(select);
            Run(random.Next(2) == 0 ? "group" : "group Group");
        } else if (what < 13) {
            Run(select);
            Run("swap");
        } else if (what < 15) {
            Run(select);
            Run("delete");
        } else if (what < 16) {
            Run(select);
            Run("copy");
        } else {
            // The last child of the name, as the walk finds it.
            QorWorldNode* parent = nodes[random.Next(static_cast<uint32_t>(nodes.size()))];
            if (parent->GetChildCount() > 0) {
                const std::string name =
                    parent->GetChild(static_cast<int>(random.Next(static_cast<uint32_t>(parent->GetChildCount()))))
                        ->GetName()
                        .ToStdString();
                global.GetSelection().SelectOnly(parent->GetId());
                ASSERT_TRUE(Run("selectchildname \"" + name + "\"").done);
                ASSERT_EQ(global.GetSelection().GetAt(0), WalkByName(*parent, name)->GetId());
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectPlacesAndNames(seen));
        if (sorted)
            continue;
        const size_t depth = static_cast<size_t>(global.GetHistory().GetUndoCount());
        if (history && depth < states.size()) {
            ++checkedSteps;
            ASSERT_EQ(engine_test::FirstDifference(TreeBytes(*Root()), states[depth]), -1) << "depth " << depth << "\n"
                                                                                           << Shape(*Root()) << "\n"
                                                                                           << shapes[depth];
        } else {
            states.resize(depth + 1);
            states[depth] = TreeBytes(*Root());
            shapes.resize(depth + 1);
            shapes[depth] = Shape(*Root());
        }
    }
    EXPECT_GT(sorted ? checkedRenames : checkedSteps, 20);
}

INSTANTIATE_TEST_SUITE_P(AutoSort, ChildPlacesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("On") : std::string("Off"); });

} // namespace
