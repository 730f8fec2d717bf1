// The order of the scene tree: a rename in a sorted tree leaves it as the whole-tree sort would,
// the world's mark of a sorted tree goes with every other change, and the child list keeps each
// child's place through every kind of edit. The references are kept here in their plain form: the
// sort as bubble passes, a place as a walk of the list.

#include "scene/QorNodeChildList.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "scene/SceneTestSupport.h"
#include "scene/TreeOrderReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using scene_test::AddNode;
using scene_test::ChildNames;
using scene_test::RecordingServices;

using tree_order::BubbleSorted;
using tree_order::Order;
using tree_order::Seeded;
using tree_order::TreeOrder;

class TreeOrderTest : public ::testing::Test {
protected:
    TreeOrderTest() { world.SetServices(&services); }
    ~TreeOrderTest() override { world.SetServices(nullptr); }

    QorWorldNode* Root() { return world.GetRoot(); }

    RecordingServices services;
    QorWorld world;
};

// --- A rename in a sorted tree ---

struct SortedRenameCase {
    const char* name;
    bool byClass;
    bool alphabetical;
    bool reverse;
};

class SortedRenameTest : public TreeOrderTest, public ::testing::WithParamInterface<SortedRenameCase> {};

// Names drawn from a small pool tie often; type codes of every rank, groups, a CSG group with its
// own unsorted list and a group under it.
constexpr const char* kNames[] = {"a", "b", "B", "ab", "c", "a1", "Z", "b"};
constexpr int32_t kLeafCodes[] = {3, 18, 1, 2, 8, 9, 17, 0, 3, 3};

TEST_P(SortedRenameTest, EachRenameLeavesTheOrderOfTheWholeSort) {
    const SortedRenameCase& c = GetParam();
    services.sortFlags = QorWorldNode::GetSortTreeFlags(c.byClass, c.alphabetical, c.reverse);
    Seeded random(91);
    std::vector<QorWorldNode*> parents{Root()};
    for (int g = 0; g < 3; ++g)
        parents.push_back(AddNode(world, parents[random.Next(static_cast<uint32_t>(parents.size()))],
                                  kNames[random.Next(8)], QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4));
    QorWorldNode* csg = AddNode(world, parents[1], "csg", QorWorldNode::kKindGroup, QorWorldNode::kRoleCSG, 5);
    parents.push_back(csg);
    parents.push_back(AddNode(world, csg, "inner", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4));
    std::vector<QorWorldNode*> nodes(parents.begin() + 1, parents.end());
    for (int i = 0; i < 60; ++i)
        nodes.push_back(AddNode(world, parents[random.Next(static_cast<uint32_t>(parents.size()))],
                                kNames[random.Next(8)], QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                kLeafCodes[random.Next(10)]));

    Root()->SortTree();
    EXPECT_EQ(TreeOrder(Root()), BubbleSorted(Root(), TreeOrder(Root()), services.sortFlags));
    ASSERT_TRUE(world.IsSortedUnder(services.sortFlags));
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        QorWorldNode* node = nodes[random.Next(static_cast<uint32_t>(nodes.size()))];
        const Order before = TreeOrder(Root());
        node->SetNameSorted(kNames[random.Next(8)]);
        // What the whole sort makes of the lists as they stood, with the new name.
        ASSERT_EQ(TreeOrder(Root()), BubbleSorted(Root(), before, services.sortFlags));
        ASSERT_TRUE(world.IsSortedUnder(services.sortFlags));
    }
    for (const QorWorldNode* parent : parents)
        for (int i = 0; i < parent->GetChildCount(); ++i) {
            ASSERT_EQ(parent->IndexOfChild(parent->GetChild(i)), i);
            ASSERT_EQ(parent->GetChild(i)->GetNextSibling(), parent->GetChild(i + 1));
            ASSERT_EQ(parent->GetChild(i)->GetPreviousSibling(), parent->GetChild(i - 1));
        }
}

INSTANTIATE_TEST_SUITE_P(Flags, SortedRenameTest,
                         ::testing::Values(SortedRenameCase{"Alphabetical", false, true, false},
                                           SortedRenameCase{"ClassAndAlphabetical", true, true, false},
                                           SortedRenameCase{"ClassAlphabeticalReverse", true, true, true},
                                           SortedRenameCase{"AlphabeticalReverse", false, true, true},
                                           SortedRenameCase{"ClassOnly", true, false, false},
                                           SortedRenameCase{"NoKey", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the mark set, only the renamed node moves: a list left out of order behind the world's back
// stays so, which the whole sort would have put right.
TEST_F(TreeOrderTest, ARenameInATreeKnownSortedMovesItsNodeAlone) {
    services.sortFlags = QorWorldNode::GetSortTreeFlags(false, true, false);
    QorWorldNode* left = AddNode(world, Root(), "L", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    QorWorldNode* right = AddNode(world, Root(), "R", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    for (const char* name : {"b", "d", "f", "h"})
        AddNode(world, left, name);
    for (const char* name : {"y", "x"})
        AddNode(world, right, name);
    world.MarkSorted(services.sortFlags);

    left->GetChild(0)->SetNameSorted("g");
    EXPECT_EQ(ChildNames(left), (std::vector<std::string>{"d", "f", "g", "h"}));
    EXPECT_EQ(ChildNames(right), (std::vector<std::string>{"y", "x"}));
    // Ties: moving towards the end it goes before its equals, towards the front after them.
    left->GetChild(3)->SetNameSorted("d");
    EXPECT_EQ(ChildNames(left), (std::vector<std::string>{"d", "d", "f", "g"}));
    const QorWorldNode* moved = left->GetChild(1);
    left->GetChild(0)->SetNameSorted("f");
    EXPECT_EQ(ChildNames(left), (std::vector<std::string>{"d", "f", "f", "g"}));
    EXPECT_EQ(left->GetChild(0), moved);

    // Once the mark is gone a rename sorts the whole tree.
    QorNodeHierarchy::SwapSiblings(*left->GetChild(0), *left->GetChild(3));
    EXPECT_FALSE(world.IsSortedUnder(services.sortFlags));
    right->GetChild(0)->SetNameSorted("z");
    EXPECT_EQ(ChildNames(left), (std::vector<std::string>{"d", "f", "f", "g"}));
    EXPECT_EQ(ChildNames(right), (std::vector<std::string>{"x", "z"}));
    EXPECT_TRUE(world.IsSortedUnder(services.sortFlags));
}

// Every change to a child list, a name, a type code or a role takes the mark away; so do other
// flags and a load.
TEST_F(TreeOrderTest, EveryOtherChangeForgetsTheSortedTree) {
    services.sortFlags = QorWorldNode::GetSortTreeFlags(true, true, false);
    QorWorldNode* group = AddNode(world, Root(), "G", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    for (const char* name : {"c", "a", "b"})
        AddNode(world, group, name);
    std::vector<QorWorldNode*> loose;
    for (int i = 0; i < 3; ++i) {
        loose.push_back(new QorWorldNode(&world, nullptr, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                         new QorNodeProperties()));
        loose.back()->AddRef();
    }
    std::vector<uint8_t> saved(static_cast<size_t>(world.GetSaveSize(0)));
    ASSERT_EQ(world.Save(saved.data(), 0), static_cast<int>(saved.size()));

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"add", [&] { group->AddChild(loose[0]); }},
        {"insert", [&] { group->InsertChild(0, loose[1]); }},
        {"remove", [&] { group->RemoveChildById(group->GetChild(1)->GetId(), true); }},
        {"replace", [&] { group->ReplaceChild(0, loose[2]); }},
        {"name", [&] { group->GetChild(1)->SetName("q"); }},
        {"type code", [&] { group->GetChild(1)->SetTypeCode(18); }},
        {"role", [&] { group->SetRole(QorWorldNode::kRoleCSG); }},
        {"copy", [&] { group->GetChild(0)->CopyFrom(*group->GetChild(2)); }},
        {"sort of a subtree", [&] { group->SortChildren(QorWorldNode::kSortByName); }},
        {"load", [&] { ASSERT_GT(world.Load(QorLoadBuffer(saved.data(), static_cast<int32_t>(saved.size())), 0), 0); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        group = world.GetRoot()->GetChild(0);
        world.GetRoot()->SortTree();
        ASSERT_TRUE(world.IsSortedUnder(services.sortFlags));
        EXPECT_FALSE(world.IsSortedUnder(QorWorldNode::GetSortTreeFlags(false, true, false)));
        change();
        EXPECT_FALSE(world.IsSortedUnder(services.sortFlags));
    }
    for (QorWorldNode* node : loose)
        node->Release();
}

// --- The child list ---

// Random edits of two lists against plain arrays: every node's place, each step; a node in both
// lists at once is found by each.
TEST_F(TreeOrderTest, TheChildListKeepsEveryPlaceThroughRandomEdits) {
    std::vector<QorWorldNode*> pool;
    for (int i = 0; i < 80; ++i) {
        pool.push_back(new QorWorldNode(&world, nullptr, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                        new QorNodeProperties()));
        pool.back()->AddRef();
    }
    QorNodeChildList lists[2];
    std::vector<QorWorldNode*> plain[2];
    const auto where = [&](int l, const QorWorldNode* node) {
        for (size_t i = plain[l].size(); i-- > 0;)
            if (plain[l][i] == node)
                return static_cast<std::ptrdiff_t>(i);
        return std::ptrdiff_t{-1};
    };
    Seeded random(5);
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const int l = static_cast<int>(random.Next(2));
        QorNodeChildList& list = lists[l];
        std::vector<QorWorldNode*>& model = plain[l];
        // A node not in this list yet (it may be in the other).
        QorWorldNode* free = pool[random.Next(static_cast<uint32_t>(pool.size()))];
        const bool freeHere = where(l, free) < 0;
        const auto at = [&](size_t extra) {
            return static_cast<size_t>(random.Next(static_cast<uint32_t>(model.size() + extra)));
        };
        switch (random.Next(6)) {
        case 0:
            if (freeHere) {
                list.PushBack(free);
                model.push_back(free);
            }
            break;
        case 1:
            if (freeHere) {
                const size_t i = at(1);
                list.Insert(i, free);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(i), free);
            }
            break;
        case 2:
            if (!model.empty()) {
                const size_t i = at(0);
                list.Erase(i);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        case 3:
            if (!model.empty() && freeHere) {
                const size_t i = at(0);
                list.Set(i, free);
                model[i] = free;
            }
            break;
        case 4:
            if (!model.empty()) {
                const size_t from = at(0);
                const size_t to = at(0);
                list.Move(from, to);
                QorWorldNode* moved = model[from];
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(from));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(to), moved);
            }
            break;
        default:
            if (random.Next(20) == 0) {
                std::vector<QorWorldNode*> reordered = model;
                std::reverse(reordered.begin(), reordered.end());
                list.Reorder(reordered);
                model = reordered;
            }
            break;
        }
        ASSERT_EQ(list.ToVector(), model);
        // Looked up in a seeded order, so that the marks are met at every height.
        for (size_t k = 0; k < pool.size(); ++k) {
            const QorWorldNode* node = pool[(k * 37 + static_cast<size_t>(step)) % pool.size()];
            for (int m = 0; m < 2; ++m)
                ASSERT_EQ(lists[m].IndexOf(node), where(m, node)) << "list " << m;
        }
    }
    for (QorNodeChildList& list : lists)
        list.TakeAll();
    for (QorWorldNode* node : pool)
        node->Release();
}

// A child's name found through the world's index answers as the walk of the list from its end:
// the last child of the name, duplicates and children kept by no list included.
TEST_F(TreeOrderTest, AChildByNameIsTheLastOfTheNameAsTheWalkFindsIt) {
    QorWorldNode* group = AddNode(world, Root(), "G", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    QorWorldNode* other = AddNode(world, Root(), "H", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    Seeded random(17);
    std::vector<QorWorldNode*> nodes;
    for (int i = 0; i < 120; ++i)
        nodes.push_back(AddNode(world, random.Next(3) == 0 ? other : group, kNames[random.Next(8)]));
    const auto walk = [](const QorWorldNode* parent, const QorString& name) -> QorWorldNode* {
        for (int i = parent->GetChildCount() - 1; i >= 0; --i)
            if (parent->GetChild(i)->GetName() == name)
                return parent->GetChild(i);
        return nullptr;
    };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        QorWorldNode* node = nodes[random.Next(static_cast<uint32_t>(nodes.size()))];
        switch (random.Next(4)) {
        case 0:
            node->SetName(kNames[random.Next(8)]);
            break;
        case 1:
            if (node->GetParent() != nullptr && node->GetParent()->IndexOfChild(node) >= 0)
                QorNodeHierarchy::MoveTo(*node, random.Next(2) == 0 ? *group : *other);
            break;
        case 2:
            if (node->GetParent() != nullptr && node->GetParent()->IndexOfChild(node) >= 0 &&
                node->GetNextSibling() != nullptr)
                QorNodeHierarchy::SwapSiblings(*node, *node->GetNextSibling());
            break;
        default:
            // Taken out and kept, as a delete leaves it for its undo; or put back.
            if (node->GetParent() != nullptr && node->GetParent()->IndexOfChild(node) >= 0) {
                node->AddRef();
                node->GetParent()->RemoveChildById(node->GetId(), true);
            } else if (node->GetParent() != nullptr) {
                node->GetParent()->InsertChild(static_cast<int>(random.Next(40)), node);
                node->Release();
            }
            break;
        }
        for (const QorWorldNode* parent : {group, other})
            for (const char* name : {"a", "b", "B", "ab", "c", "a1", "Z", "none"})
                ASSERT_EQ(QorNodeHierarchy::FindChildByName(*parent, name), walk(parent, name)) << name;
    }
    for (QorWorldNode* node : nodes)
        if (node->GetParent() != nullptr && node->GetParent()->IndexOfChild(node) < 0)
            node->Release();
}

} // namespace
