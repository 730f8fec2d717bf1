#include "scene/SceneTestSupport.h"

#include "core/ChunkTestSupport.h"

#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The answer of a walk of the whole table: the last visible node of the name met.
QorWorldNode* FindByWalk(const QorWorld& world, const QorString& name) {
    QorWorldNode* found = nullptr;
    for (QorWorldNode* node : world.GetNodes(0, true)) {
        if (!QorWorld::IsOutOfScene(node) && node->GetName() == name)
            found = node;
    }
    return found;
}

// The name index must follow every way a name changes (creation, renaming, copying, removal,
// hiding) and keep the walk's rules: hidden nodes skipped, the last match wins among duplicates.
TEST(QorWorldNameIndex, LookupsAgreeWithAWalkOfTheTableThroughRandomEdits) {
    QorWorld world(nullptr);
    std::mt19937 random(424242u);
    const char* names[] = {"Box", "Sphere", "Light", "Camera", "Poly Plane 1", "Poly Plane 2"};
    std::vector<QorWorldNode*> nodes;
    for (int step = 0; step < 3000; ++step) {
        const unsigned action = random() % 6;
        if (action <= 1 || nodes.empty()) {
            nodes.push_back(scene_test::AddNode(world, world.GetRoot(), names[random() % 6]));
        } else if (action == 2) {
            nodes[random() % nodes.size()]->SetName(names[random() % 6]);
        } else if (action == 3) {
            QorWorldNode* node = nodes[random() % nodes.size()];
            node->SetHidden(!node->IsHidden());
        } else if (action == 4) {
            const size_t index = random() % nodes.size();
            world.GetRoot()->RemoveChildById(nodes[index]->GetId(), true);
            nodes.erase(nodes.begin() + static_cast<long>(index));
        } else {
            nodes[random() % nodes.size()]->QorBaseClass::CopyFrom(*nodes[random() % nodes.size()]);
        }
        for (const char* name : names) {
            ASSERT_EQ(world.FindNodeByName(name, false), FindByWalk(world, name)) << "step " << step << " " << name;
        }
        ASSERT_EQ(world.FindNodeByName("Nothing", false), nullptr);
    }
}

// The same through reloads of the whole tree from its chunk, with nodes nested in groups and ids
// 16,384 apart sharing a bucket: a read files every node again, under its stored id, in tree order.
TEST(QorWorldNameIndex, LookupsAgreeWithAWalkOfTheTableThroughReloads) {
    QorWorld world(nullptr);
    std::mt19937 random(157157u);
    const char* names[] = {"Box", "Sphere", "Light", "Poly Plane 1", ""};
    std::vector<QorWorldNode*> nodes;
    for (int step = 0; step < 1500; ++step) {
        const unsigned action = random() % 8;
        if (action <= 2 || nodes.empty()) {
            QorWorldNode* parent =
                nodes.empty() || random() % 2 == 0 ? world.GetRoot() : nodes[random() % nodes.size()];
            if (random() % 4 == 0)
                world.StartIdsAt(world.GetNextId() + 16383);
            nodes.push_back(scene_test::AddNode(world, parent, names[random() % 5]));
        } else if (action == 3) {
            nodes[random() % nodes.size()]->SetName(names[random() % 5]);
        } else if (action == 4) {
            QorWorldNode* node = nodes[random() % nodes.size()];
            node->SetHidden(!node->IsHidden());
        } else if (action == 5 && world.GetRoot()->GetChildCount() > 0) {
            // A whole subtree goes.
            world.GetRoot()->RemoveChildById(
                world.GetRoot()->GetChild(static_cast<int>(random() % world.GetRoot()->GetChildCount()))->GetId(),
                true);
            nodes.clear();
            for (QorWorldNode* node : world.GetNodes(0, true))
                if (node != world.GetRoot())
                    nodes.push_back(node);
        } else if (action == 6 && random() % 10 == 0) {
            const std::vector<uint8_t> bytes = chunk_test::SaveBytes(world);
            ASSERT_EQ(world.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
            nodes.clear();
            for (QorWorldNode* node : world.GetNodes(0, true))
                if (node != world.GetRoot())
                    nodes.push_back(node);
        }
        for (const char* name : names)
            ASSERT_EQ(world.FindNodeByName(name, false), FindByWalk(world, name))
                << "step " << step << " '" << name << "'";
        ASSERT_EQ(world.FindNodeByName("Nothing", false), nullptr);
    }
}

// A node's hidden byte hides the subtree below it from every look-up, and only while it is set.
TEST(QorWorldNameIndex, AHiddenNodeHidesItsSubtree) {
    QorWorld world(nullptr);
    QorWorldNode* parent = scene_test::AddNode(world, world.GetRoot(), "Parent");
    QorWorldNode* child = scene_test::AddNode(world, parent, "Child");
    QorWorldNode* grandchild = scene_test::AddNode(world, child, "Grandchild");
    const int32_t all = world.GetNodeCount(false);

    parent->SetHidden(true);
    for (const QorWorldNode* node : {parent, child, grandchild}) {
        EXPECT_TRUE(QorWorld::IsOutOfScene(node));
        EXPECT_EQ(world.FindNodeByName(node->GetName(), false), nullptr);
        EXPECT_EQ(world.FindNode(node->GetId(), false), nullptr);
        EXPECT_TRUE(world.IsNameFree(node->GetName()));
    }
    EXPECT_EQ(world.MakeUniqueName("Grandchild"), QorString("Grandchild"));
    EXPECT_EQ(world.GetNodeCount(false), all - 3);
    EXPECT_EQ(world.GetNodeCount(true), all);
    EXPECT_EQ(world.GetNodes(0, false).size(), static_cast<size_t>(all - 3));

    parent->SetHidden(false);
    EXPECT_EQ(world.FindNodeByName("Grandchild", false), grandchild);
    EXPECT_EQ(world.GetNodeCount(false), all);
}

// A node that a reference keeps while its deleted group is destroyed has no way back to the root:
// a constraint that named it used to find it and follow it again.
TEST(QorWorldNameIndex, AKeptChildOfADestroyedGroupIsOutOfTheScene) {
    QorWorld world(nullptr);
    QorWorldNode* group =
        scene_test::AddNode(world, world.GetRoot(), "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    QorWorldNode* child = scene_test::AddNode(world, group, "Profile");
    QorWorldNode* grandchild = scene_test::AddNode(world, child, "Below");
    const int32_t childId = child->GetId();
    const int32_t grandchildId = grandchild->GetId();
    child->AddRef();

    world.GetRoot()->RemoveChildById(group->GetId(), true);
    ASSERT_EQ(child->GetParent(), nullptr);
    for (const QorWorldNode* node : {child, grandchild})
        EXPECT_TRUE(QorWorld::IsOutOfScene(node));
    EXPECT_FALSE(QorWorld::IsOutOfScene(world.GetRoot()));
    EXPECT_EQ(world.FindNode(childId, false), nullptr);
    EXPECT_EQ(world.FindNode(grandchildId, false), nullptr);
    EXPECT_EQ(world.FindNodeByName("Profile", false), nullptr);
    EXPECT_TRUE(world.IsNameFree("Below"));
    child->Release();
}

} // namespace
