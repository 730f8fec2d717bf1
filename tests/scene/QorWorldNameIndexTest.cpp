#include "scene/SceneTestSupport.h"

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
