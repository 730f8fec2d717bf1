#include "scene/SceneTestSupport.h"

#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

QorWorldNode* LastVisibleNamed(const QorWorld& world, const QorString& name) {
    QorWorldNode* found = nullptr;
    for (QorWorldNode* node : world.GetNodes(0, true)) {
        if (!QorWorld::IsOutOfScene(node) && node->GetName() == name)
            found = node;
    }
    return found;
}

// Many nodes of one name leaving in random order, renamed away and back: each one that leaves
// takes another's place in the name's list, and the look-up must still answer as a walk does.
TEST(QorWorldNamesakes, ManyNodesOfOneNameLeaveInAnyOrder) {
    QorWorld world(nullptr);
    std::mt19937 random(148u);
    std::vector<QorWorldNode*> nodes;
    for (int i = 0; i < 600; ++i)
        nodes.push_back(scene_test::AddNode(world, world.GetRoot(), i % 50 == 0 ? "G" : "F"));
    std::shuffle(nodes.begin(), nodes.end(), random);
    for (size_t step = 0; !nodes.empty(); ++step) {
        const size_t index = random() % nodes.size();
        if (step % 7 == 3) {
            QorWorldNode* node = nodes[index];
            node->SetName("Elsewhere");
            node->SetName(random() % 2 == 0 ? "F" : "G");
        } else {
            world.GetRoot()->RemoveChildById(nodes[index]->GetId(), true);
            nodes.erase(nodes.begin() + static_cast<long>(index));
        }
        for (const char* name : {"F", "G", "Elsewhere"})
            ASSERT_EQ(world.FindNodeByName(name, false), LastVisibleNamed(world, name)) << "step " << step;
    }
    EXPECT_TRUE(world.IsNameFree("F"));
    EXPECT_TRUE(world.IsNameFree("G"));
}

} // namespace
