/*
 * Checks that a selection and a world stay in step when they share one message bus.
 * SelectionServices is the link: the world calls Deselect for a node being removed, and that call
 * takes the id out of the selection. The tests fill a world, select nodes by kind or by id, then
 * compare the selection's ids and the recorded messages with what the tree should leave.
 */
#include "scene/QorDependenciesManager.h"
#include "core/QorMessageIds.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSceneServices.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "core/GlobalBusGuard.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using scene_test::AddNode;
using vantor_test::GlobalBusGuard;
using vantor_test::SentMessage;

// The engine's wiring of the selection to the world.
class SelectionServices : public QorSceneServices {
public:
    explicit SelectionServices(QorSelectionManager& selection) : selection_(selection) {}
    void Deselect(int32_t nodeId) override { selection_.Remove(nodeId); }

private:
    QorSelectionManager& selection_;
};

std::vector<int32_t> Selected(const QorSelectionManager& selection) {
    std::vector<int32_t> ids;
    for (int i = 0; i < selection.GetCount(); ++i)
        ids.push_back(selection.GetAt(i));
    return ids;
}

// Both on the global bus, in the order the engine builds and tears them down.
class WorldSelectionTest : public ::testing::Test {
protected:
    WorldSelectionTest() : services(selection) { world.SetServices(&services); }
    // Detached in the body, before any member is destroyed, so tearing down the world's nodes no
    // longer reaches the selection.
    ~WorldSelectionTest() override { world.SetServices(nullptr); }

    // Declared first so that the bus exists before the selection and the world are built, and
    // outlives both.
    GlobalBusGuard bus;
    QorSelectionManager selection;
    SelectionServices services;
    QorWorld world;
};

TEST_F(WorldSelectionTest, SelectAllReadsTheWorldInIdOrderWithoutTheRootOrHiddenNodes) {
    AddNode(world, world.GetRoot(), "A");
    AddNode(world, world.GetRoot(), "B")->SetHidden(true);
    AddNode(world, world.GetRoot(), "C", QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2);
    selection.SelectAll(-1, world);
    // Ids are root 1, A 2, hidden B 3 and C 4; kind -1 takes every kind, and GetAt gives C before
    // A.
    EXPECT_EQ(Selected(selection), (std::vector<int32_t>{4, 2}));
    selection.Clear();
    selection.SelectAll(QorWorldNode::kKindLight, world);
    EXPECT_EQ(Selected(selection), (std::vector<int32_t>{4}));
}

// A subtree removed while its nodes are selected and linked both ways; the sanitizer build
// watches for leaks and freed memory.
TEST_F(WorldSelectionTest, DeletedNodesLeaveTheSelectionAndTheirLinks) {
    QorWorldNode* group = AddNode(world, world.GetRoot(), "Group");
    QorWorldNode* a = AddNode(world, group, "A");
    QorWorldNode* a1 = AddNode(world, a, "A1");
    QorWorldNode* outside = AddNode(world, world.GetRoot(), "Outside");
    // The ids are copied now because the removal destroys these three nodes, and the expectations
    // still need them.
    const int32_t groupId = group->GetId();
    const int32_t aId = a->GetId();
    const int32_t a1Id = a1->GetId();
    ASSERT_GE(outside->GetDependencies().Link(std::make_unique<QorDependency>(a1Id, "Nodes Midpoint", 1)), 1);
    ASSERT_GE(a->GetDependencies().Link(std::make_unique<QorDependency>(outside->GetId(), "Nodes Midpoint", 1)), 1);
    for (int32_t id : {outside->GetId(), a1Id, groupId, aId})
        selection.Add(id);
    bus.Forget();

    world.GetRoot()->RemoveChildById(groupId, false);

    EXPECT_EQ(Selected(selection), (std::vector<int32_t>{outside->GetId()}));
    std::vector<int32_t> removed;
    for (const SentMessage& m : bus.recorder.Of(QOR_MESSAGE_SELECT_REMOVE))
        removed.push_back(static_cast<int32_t>(m.data));
    // The order is that of the removal, parent before child, not the order 5, 4, 2, 3 in which the
    // ids were selected.
    EXPECT_EQ(removed, (std::vector<int32_t>{groupId, aId, a1Id}));
    EXPECT_EQ(outside->GetDependencies().GetOutgoingCount(), 0);
    EXPECT_EQ(outside->GetDependencies().GetIncomingCount(), 0);
    // The root and Outside remain.
    EXPECT_EQ(world.GetNodeCount(true), 2);
}

} // namespace
