/*
 * Exercises a QorWorld and its node tree: how nodes get ids and are registered, looked up, listed,
 * moved between worlds and destroyed. The fixture joins a world to a recorder and recording
 * services, so a test can compare the exact messages sent and ids deselected after a step. AddNode
 * grows the trees, and ids follow the order of creation from 2, since the root takes 1; many
 * expected values rest on that. Tests that need their own lifetimes, or no bus, build the world
 * themselves.
 */
#include "scene/QorWorld.h"

#include "scene/QorDependenciesManager.h"
#include "core/QorEventManager.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorldNode.h"

#include "core/BusRecorder.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using scene_test::AddNode;
using scene_test::RecordingServices;
using vantor_test::BusRecorder;
using vantor_test::SentMessage;

std::vector<int32_t> NodeIds(const std::vector<QorWorldNode*>& nodes) {
    std::vector<int32_t> ids;
    for (const QorWorldNode* node : nodes)
        ids.push_back(node->GetId());
    return ids;
}

std::vector<std::string> Names(const std::vector<QorWorldNode*>& nodes) {
    std::vector<std::string> names;
    for (const QorWorldNode* node : nodes)
        names.push_back(node->GetName().ToStdString());
    return names;
}

// A world on a recording bus, with recording services.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() : world(recorder.Bus()) { world.SetServices(&services); }
    // Members are destroyed in reverse order, the world first. Detaching the services here means
    // the nodes' teardown does not report to them.
    ~WorldTest() override { world.SetServices(nullptr); }

    // Must come before the world, which takes its bus and already announces the root while being
    // constructed.
    BusRecorder recorder;
    RecordingServices services;
    QorWorld world;
};

TEST_F(WorldTest, NewWorldHoldsTheRootAloneAndAnnouncedIt) {
    QorWorldNode* root = world.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName().ToStdString(), "World");
    EXPECT_EQ(root->GetId(), 1);
    EXPECT_EQ(root->GetKind(), QorWorldNode::kKindGroup);
    EXPECT_EQ(root->GetRole(), QorWorldNode::kRoleRoot);
    EXPECT_EQ(root->GetTypeCode(), 0);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetProperties()->GetKindCode(), QorNodeProperties::kKindGeneric);
    // The world's own hold is the only reference to the root.
    EXPECT_EQ(root->GetRefCount(), 1);
    EXPECT_EQ(world.GetNextId(), 2);
    EXPECT_EQ(world.GetNodeCount(false), 1);
    EXPECT_EQ(world.FindNode(1, false), root);
    // The last field is the node's id. The message was sent from the constructor, before the
    // fixture set the services.
    EXPECT_EQ(recorder.messages, (std::vector<SentMessage>{{"QorWorld", QOR_MESSAGE_WORLD_NODE_ADDED, 255, 1}}));
}

// Bucket order is not id order: id 2 falls in bucket 14413, ahead of id 1 in 15964, so an unsorted
// listing gives node 2 before the root. The negative ids tried here land in bucket 0, while id 0
// has a bucket of its own, 1131. Changing the hash changes the order of unsorted listings and
// which of two equal names a look-up returns.
TEST(QorWorldBuckets, FollowTheIdHashInThirtyTwoBitsLikeTheResources) {
    const struct {
        int32_t id;
        int32_t bucket;
    } cases[] = {{1, 15964}, {2, 14413}, {18981, 3648}, {18982, 2097}, {0, 1131}, {-1, 0}, {INT32_MIN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(QorWorld::GetBucket(c.id), c.bucket) << "id " << c.id;
    // INT32_MAX and the large ids would show a hash computed in a wider type, or one whose result
    // can turn negative, as an index outside the table.
    for (int32_t id : {3, 100, 16384, 65536, 1000000, INT32_MAX}) {
        EXPECT_EQ(QorWorld::GetBucket(id), QorResourceManager::GetBucket(id)) << "id " << id;
        EXPECT_GE(QorWorld::GetBucket(id), 0);
        EXPECT_LT(QorWorld::GetBucket(id), QorWorld::kBucketCount);
    }
}

TEST_F(WorldTest, IdsRunUpFromOneAndAreNeverGivenTwice) {
    QorWorldNode* a = AddNode(world, world.GetRoot(), "A");
    QorWorldNode* b = AddNode(world, world.GetRoot(), "B");
    EXPECT_EQ(a->GetId(), 2);
    EXPECT_EQ(b->GetId(), 3);
    world.GetRoot()->RemoveChildById(3, false);
    QorWorldNode* c = AddNode(world, world.GetRoot(), "C");
    // Id 3 was freed by the removal but is not handed out again, so an id kept elsewhere cannot
    // come to mean another node.
    EXPECT_EQ(c->GetId(), 4);
    EXPECT_EQ(world.FindNode(3, false), nullptr);
    EXPECT_EQ(world.GetNextId(), 5);
    // Root, A, B and C: one announcement for each node added, and the removal of B adds none of
    // this kind.
    EXPECT_EQ(recorder.Of(QOR_MESSAGE_WORLD_NODE_ADDED).size(), 4u);
}

// What an import built in a world of its own, whose ids follow this one's, moves here: the staging
// root's children after this root's own, every node under its id and name, announced in the order
// of the ids, and the staging world holds its root alone.
TEST_F(WorldTest, TakeNodesMovesTheStagingTreeUnderItsIdsAndAnnouncesIt) {
    QorWorldNode* kept = AddNode(world, world.GetRoot(), "Kept");
    QorWorld staging(nullptr);
    // Kept has id 2, so the staging ids must start at 3. Left alone, the staging world would also
    // start at 2, and its first node would clash with Kept after the move.
    staging.StartIdsAt(world.GetNextId());
    QorWorldNode* group = AddNode(staging, staging.GetRoot(), "Group");
    QorWorldNode* child = AddNode(staging, group, "Child");
    QorWorldNode* gone = AddNode(staging, staging.GetRoot(), "Gone");
    QorWorldNode* single = AddNode(staging, staging.GetRoot(), "Single");
    // Leaves a gap at id 5, so the move has to keep the ids as they are and cannot renumber or
    // count nodes.
    staging.GetRoot()->RemoveChildById(gone->GetId(), true);
    EXPECT_EQ(NodeIds({group, child, single}), (std::vector<int32_t>{3, 4, 6}));
    // Drops the messages for the root and Kept, so that only the ones from the move are compared
    // below.
    recorder.messages.clear();

    const std::vector<QorWorldNode*> moved = world.TakeNodes(staging);
    // Only the nodes that hung directly under the staging root are returned; Child comes along
    // inside Group.
    EXPECT_EQ(moved, (std::vector<QorWorldNode*>{group, single}));
    EXPECT_EQ(world.GetRoot()->GetChildCount(), 3);
    EXPECT_EQ(world.GetRoot()->GetChild(0), kept);
    EXPECT_EQ(world.GetRoot()->GetChild(1), group);
    EXPECT_EQ(group->GetParent(), world.GetRoot());
    EXPECT_EQ(child->GetParent(), group);
    EXPECT_EQ(group->GetWorld(), &world);
    EXPECT_EQ(child->GetWorld(), &world);
    EXPECT_EQ(world.FindNode(4, false), child);
    EXPECT_EQ(world.FindNodeByName("Single", false), single);
    // The move hands over the staging world's reference and leaves no extra one, so a later
    // removal really destroys the node.
    EXPECT_EQ(group->GetRefCount(), 1);
    // One past Single's 6. Counting on from the number of moved nodes would give 6 and repeat an
    // id.
    EXPECT_EQ(world.GetNextId(), 7);
    EXPECT_EQ(Names(world.GetNodes(2, false)), (std::vector<std::string>{"World", "Kept", "Group", "Child", "Single"}));
    EXPECT_EQ(recorder.messages, (std::vector<SentMessage>{{"QorWorld", QOR_MESSAGE_WORLD_NODE_ADDED, 255, 3},
                                                           {"QorWorld", QOR_MESSAGE_WORLD_NODE_ADDED, 255, 4},
                                                           {"QorWorld", QOR_MESSAGE_WORLD_NODE_ADDED, 255, 6}}));
    EXPECT_EQ(staging.GetNodeCount(true), 1);
    EXPECT_EQ(staging.FindNodeByName("Child", false), nullptr);
    EXPECT_EQ(staging.GetRoot()->GetChildCount(), 0);

    // The moved nodes are this world's: taken out here, they go.
    world.GetRoot()->RemoveChildById(group->GetId(), false);
    EXPECT_EQ(world.FindNode(4, false), nullptr);
    // Root, Kept and Single remain; Child went with Group.
    EXPECT_EQ(world.GetNodeCount(true), 3);
}

TEST_F(WorldTest, LookupsByIdSkipHiddenNodesAndCanAddAReference) {
    QorWorldNode* a = AddNode(world, world.GetRoot(), "A");
    EXPECT_EQ(world.FindNode(-1, false), nullptr);
    EXPECT_EQ(world.FindNode(99, false), nullptr);
    EXPECT_EQ(world.FindNode(a->GetId()), a);

    // With true the caller owns a reference and must release it. The count goes from 1 to 2 here,
    // which also shows that the one-argument look-up above added none.
    QorWorldNode* found = world.FindNode(a->GetId(), true);
    ASSERT_EQ(found, a);
    EXPECT_EQ(a->GetRefCount(), 2);
    found->Release();
    EXPECT_EQ(a->GetRefCount(), 1);

    a->SetHidden(true);
    // Hiding takes a node out of the look-ups by id and name, but it stays registered: the count
    // is 1 without hidden nodes and 2 with them.
    EXPECT_EQ(world.FindNode(a->GetId(), false), nullptr);
    EXPECT_EQ(world.FindNodeByName("A", false), nullptr);
    EXPECT_EQ(world.GetNodeCount(false), 1);
    EXPECT_EQ(world.GetNodeCount(true), 2);
    EXPECT_EQ(world.GetNodes(0, false).size(), 1u);
    EXPECT_EQ(world.GetNodes(0, true).size(), 2u);
}

TEST_F(WorldTest, FindByNameIsExactAndTheLastInBucketOrderWins) {
    // The ids are Box 2, box 3, Box 4 and Boxes 5. Case and length both count, so "BOX" and "Bo"
    // match nothing and "box" has one match.
    AddNode(world, world.GetRoot(), "Box");
    AddNode(world, world.GetRoot(), "box");
    AddNode(world, world.GetRoot(), "Box");
    AddNode(world, world.GetRoot(), "Boxes");
    EXPECT_EQ(world.FindNodeByName("BOX", false), nullptr);
    EXPECT_EQ(world.FindNodeByName("Bo", false), nullptr);
    EXPECT_EQ(world.FindNodeByName("box", false)->GetId(), 3);

    // Ids 2 and 4 both carry "Box"; whichever comes later in bucket order is the answer.
    std::vector<QorWorldNode*> inBucketOrder = world.GetNodes(0, false);
    // Each match overwrites the one before, so the last "Box" of the bucket order is left. The
    // expected node is worked out from the listing so that the test does not depend on how ids 2
    // and 4 hash.
    QorWorldNode* lastBox = nullptr;
    for (QorWorldNode* node : inBucketOrder) {
        if (node->GetName().ToStdString() == "Box")
            lastBox = node;
    }
    EXPECT_EQ(world.FindNodeByName("Box", false), lastBox);
    EXPECT_FALSE(world.IsNameFree("Box"));
    EXPECT_TRUE(world.IsNameFree("Cone"));
}

// The first argument of GetNodes picks the order: 1 by name, 2 by id, and 0 or a value such as 7
// leaves bucket order. The second lets hidden nodes in.
TEST_F(WorldTest, ListingIsInBucketOrderAndSortsStablyByNameBytesOrById) {
    for (const char* name : {"a", "B", "b", "A", "B", "a"})
        AddNode(world, world.GetRoot(), name);

    std::vector<QorWorldNode*> unsorted = world.GetNodes(0, false);
    ASSERT_EQ(unsorted.size(), 7u);
    // Less or equal, because two ids may share a bucket.
    for (size_t i = 1; i < unsorted.size(); ++i)
        EXPECT_LE(QorWorld::GetBucket(unsorted[i - 1]->GetId()), QorWorld::GetBucket(unsorted[i]->GetId()));

    std::vector<QorWorldNode*> byName = world.GetNodes(1, false);
    // Bytes are compared, so capitals come before small letters: World stands ahead of both nodes
    // named a.
    EXPECT_EQ(Names(byName), (std::vector<std::string>{"A", "B", "B", "World", "a", "a", "b"}));
    // Equal names keep their bucket order.
    std::vector<int32_t> bs;
    for (QorWorldNode* node : unsorted) {
        if (node->GetName().ToStdString() == "B")
            bs.push_back(node->GetId());
    }
    // The two B nodes have ids 3 and 6; whichever the unsorted list gives first must stay first,
    // which an unstable sort would not ensure.
    EXPECT_EQ(byName[1]->GetId(), bs[0]);
    EXPECT_EQ(byName[2]->GetId(), bs[1]);

    EXPECT_EQ(NodeIds(world.GetNodes(2, false)), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(NodeIds(world.GetNodes(7, false)), NodeIds(unsorted));
}

// A scene left sparse by deletions is ordered by id as a dense one is.
TEST_F(WorldTest, NodesByIdStayInOrderWhenFewIdsAreSpreadFar) {
    std::vector<QorWorldNode*> nodes;
    for (int i = 0; i < 3000; ++i)
        nodes.push_back(AddNode(world, world.GetRoot(), "N"));
    // Id 1 is the root, which is never among the nodes added here.
    std::vector<int32_t> kept{1};
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Nodes start at id 2, so index i has id i + 2: the kept ids are 2, 1402 and 3000. With
        // the root, four nodes are spread over ids up to 3000, and the highest id given, 3001, is
        // gone.
        if (i == 2998 || i == 1400 || i == 0)
            kept.push_back(nodes[i]->GetId());
        else
            world.GetRoot()->RemoveChildById(nodes[i]->GetId(), true);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(NodeIds(world.GetNodes(2, false)), kept);
    ASSERT_EQ(world.GetVisibleNodesById().size(), kept.size());
    EXPECT_EQ(world.GetVisibleNodesById().back().id, kept.back());
}

TEST_F(WorldTest, VisibleNodesByIdCarryKindAndRole) {
    AddNode(world, world.GetRoot(), "Cam", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1);
    QorWorldNode* hidden = AddNode(world, world.GetRoot(), "Hidden");
    AddNode(world, world.GetRoot(), "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    // The hidden node has id 3, so the expected ids step from 2 to 4.
    hidden->SetHidden(true);
    EXPECT_EQ(world.GetVisibleNodesById(),
              (std::vector<QorNodeSummary>{{1, QorWorldNode::kKindGroup, QorWorldNode::kRoleRoot},
                                           {2, QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf},
                                           {4, QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup}}));
}

// The walk by id gives what the sorted list gives, in its order, and stops when told: on a seeded
// tree with hidden subtrees and removed nodes.
TEST_F(WorldTest, TheWalkByIdMatchesTheSortedListAndStopsWhenTold) {
    std::vector<QorWorldNode*> nodes{world.GetRoot()};
    uint32_t state = 102;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps by definition, so the seed gives the same tree on each run and
        // platform.
        state = state * 1664525u + 1013904223u;
        // The parent is any node made so far, whatever its role or hidden state. That gives
        // subtrees of varied depth, some of them below hidden nodes.
        QorWorldNode* parent = nodes[(state >> 8) % nodes.size()];
        const bool group = (state >> 4) % 3 == 0;
        QorWorldNode* node = AddNode(world, parent, "N", group ? QorWorldNode::kKindGroup : QorWorldNode::kKindObject,
                                     group ? QorWorldNode::kRoleGroup : QorWorldNode::kRoleLeaf, group ? 4 : 3);
        if ((state >> 20) % 17 == 0)
            node->SetHidden(true);
        nodes.push_back(node);
    }
    // By id: a removal takes its subtree with it.
    std::vector<int32_t> removed;
    // Every 37th node from index 1, 55 ids in all. They are copied before the first removal,
    // because a removal may destroy nodes that stand later in the list and leave their pointers
    // dangling.
    for (size_t i = 1; i < nodes.size(); i += 37)
        removed.push_back(nodes[i]->GetId());
    for (const int32_t id : removed) {
        // FindNode skips hidden nodes, so the look-up goes through FindRegistered. Null means that
        // an earlier removal of an ancestor already took this node.
        QorWorldNode* node = world.FindRegistered(id);
        if (node != nullptr && node->GetParent() != nullptr)
            node->GetParent()->RemoveChildById(id, true);
    }
    const std::vector<QorNodeSummary> sorted = world.GetVisibleNodesById();
    // The bounds keep the comparison meaningful: enough nodes must survive to walk, also for the
    // ten taken below, and some must be missing.
    ASSERT_GT(sorted.size(), 100u);
    ASSERT_LT(sorted.size(), 2000u);
    std::vector<QorNodeSummary> walked;
    world.VisitVisibleNodesById([&walked](const QorNodeSummary& node) {
        walked.push_back(node);
        return true;
    });
    EXPECT_EQ(walked, sorted);
    walked.clear();
    world.VisitVisibleNodesById([&walked](const QorNodeSummary& node) {
        walked.push_back(node);
        // Returning false stops the walk. The tenth node is stored first and then 10 < 10 is
        // false, so exactly ten are seen.
        return walked.size() < 10;
    });
    EXPECT_EQ(walked, std::vector<QorNodeSummary>(sorted.begin(), sorted.begin() + 10));
}

TEST_F(WorldTest, UniqueNamesAppendTheFirstFreeNumberFromTwo) {
    EXPECT_EQ(world.MakeUniqueName("Camera").ToStdString(), "Camera");
    AddNode(world, world.GetRoot(), "Camera");
    EXPECT_EQ(world.MakeUniqueName("Camera").ToStdString(), "Camera2");
    AddNode(world, world.GetRoot(), "Camera2");
    EXPECT_EQ(world.MakeUniqueName("Camera").ToStdString(), "Camera3");
    // A hidden node does not hold its name: with Camera, Camera2 and Camera3 visible, Camera4 is
    // still offered although this node carries it.
    AddNode(world, world.GetRoot(), "Camera4")->SetHidden(true);
    AddNode(world, world.GetRoot(), "Camera3");
    EXPECT_EQ(world.MakeUniqueName("Camera").ToStdString(), "Camera4");
}

TEST_F(WorldTest, RemovingANodeAnnouncesAndDeselectsItsWholeSubtree) {
    QorWorldNode* group = AddNode(world, world.GetRoot(), "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup);
    // Created in pre-order, so Group, A, A1 and B have the ids 2, 3, 4 and 5, and the expected
    // lists simply count up.
    QorWorldNode* a = AddNode(world, group, "A");
    AddNode(world, a, "A1");
    AddNode(world, group, "B");
    recorder.messages.clear();

    world.GetRoot()->RemoveChildById(group->GetId(), false);

    // The group first, then its children by its destructor, each subtree before the next child.
    EXPECT_EQ(services.deselected, (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(recorder.messages, (std::vector<SentMessage>{{"QorWorldNode", QOR_MESSAGE_WORLD_NODE_DELETED, 255, 2},
                                                           {"QorWorldNode", QOR_MESSAGE_WORLD_NODE_DELETED, 255, 3},
                                                           {"QorWorldNode", QOR_MESSAGE_WORLD_NODE_DELETED, 255, 4},
                                                           {"QorWorldNode", QOR_MESSAGE_WORLD_NODE_DELETED, 255, 5}}));
    // Only the root is left, even when hidden nodes are counted.
    EXPECT_EQ(world.GetNodeCount(true), 1);
    EXPECT_EQ(world.GetRoot()->GetChildCount(), 0);
}

// The world marks a node Deleted as it unregisters it, before its destructor lets its children go.
TEST(QorWorldUnregistering, ADyingNodeIsMarkedDeletedAndOutOfTheTable) {
    struct Watcher : QorSceneServices {
        // Called while the group is being destroyed. It records the group's role and whether the
        // world can still find it at that moment.
        void Deselect(int32_t nodeId) override {
            roles.push_back(dying->GetRole());
            foundDying.push_back(world->FindNode(dying->GetId(), false) != nullptr);
        }
        QorWorld* world = nullptr;
        QorWorldNode* dying = nullptr;
        std::vector<int32_t> roles;
        std::vector<bool> foundDying;
    } watcher;
    QorWorld world(nullptr);
    world.SetServices(&watcher);
    QorWorldNode* group = AddNode(world, world.GetRoot(), "Group");
    AddNode(world, group, "Child");
    // Set once the tree stands, because Deselect reads both pointers; they must be in place before
    // the first removal.
    watcher.world = &world;
    watcher.dying = group;
    // This extra reference keeps the group alive through its removal, so its destructor runs at
    // the Release below and not inside RemoveChildById.
    group->AddRef();
    world.GetRoot()->RemoveChildById(group->GetId(), true);
    EXPECT_TRUE(watcher.roles.empty());
    group->Release();
    // One call is recorded, for Child: the group itself left the tree by a quiet removal, and its
    // destructor then lets its child go in the ordinary way.
    EXPECT_EQ(watcher.roles, (std::vector<int32_t>{QorWorldNode::kRoleDeleted}));
    EXPECT_EQ(watcher.foundDying, (std::vector<bool>{false}));
    // The watcher still points to the destroyed group, so it is detached before the world is torn
    // down.
    world.SetServices(nullptr);
}

TEST_F(WorldTest, AQuietWorldNeitherAnnouncesNorDeselects) {
    world.SetQuiet(true);
    recorder.messages.clear();
    QorWorldNode* group = AddNode(world, world.GetRoot(), "Group");
    AddNode(world, group, "Child");
    // The removal itself is not asked to be quiet; the world's own setting is enough to silence
    // it.
    world.GetRoot()->RemoveChildById(group->GetId(), false);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(services.deselected.empty());
    EXPECT_EQ(world.GetNodeCount(true), 1);
}

TEST_F(WorldTest, QuietRemovalKeepsTheSelectionAndSendsNothing) {
    QorWorldNode* a = AddNode(world, world.GetRoot(), "A");
    recorder.messages.clear();
    // Here the second argument silences this one removal while the world stays audible.
    world.GetRoot()->RemoveChildById(a->GetId(), true);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(services.deselected.empty());
}

// The engine's worst case for the node lifetimes: a subtree removed while its nodes are selected,
// depended upon from outside and depending on outside nodes, one of them held by an undo record.
TEST_F(WorldTest, SubtreeDeletedWhileSelectedAndLinkedLeavesNoTrace) {
    QorWorldNode* group = AddNode(world, world.GetRoot(), "Group");
    QorWorldNode* a = AddNode(world, group, "A");
    QorWorldNode* b = AddNode(world, group, "B");
    QorWorldNode* b1 = AddNode(world, b, "B1");
    QorWorldNode* outside = AddNode(world, world.GetRoot(), "Outside");
    QorWorldNode* other = AddNode(world, world.GetRoot(), "Other");
    const int32_t aId = a->GetId();
    const int32_t bId = b->GetId();
    const int32_t b1Id = b1->GetId();

    // Outside gets two outgoing links, to A and to B1, and A gets one to Other. The links thus
    // cross the edge of the subtree in both directions, and one ends at a node that will outlive
    // the removal.
    ASSERT_GE(outside->GetDependencies().Link(std::make_unique<QorDependency>(aId, "Nodes Midpoint", 1)), 1);
    ASSERT_GE(outside->GetDependencies().Link(std::make_unique<QorDependency>(b1Id, "Nodes Midpoint", 1)), 1);
    ASSERT_GE(a->GetDependencies().Link(std::make_unique<QorDependency>(other->GetId(), "Node Offset Constrain", 1)),
              1);
    b->AddRef(); // an undo record's hold

    world.GetRoot()->RemoveChildById(group->GetId(), false);

    // A and the group are gone; B lives on outside the tree, held by the record, with its child:
    // registered still, but out of the scene's look-ups.
    EXPECT_EQ(world.FindNode(aId, false), nullptr);
    EXPECT_EQ(b->GetParent(), nullptr);
    // Hidden nodes are included because B, cut off from the tree, no longer turns up in the
    // look-ups.
    const std::vector<QorWorldNode*> registered = world.GetNodes(0, true);
    EXPECT_NE(std::find(registered.begin(), registered.end(), b), registered.end());
    EXPECT_EQ(world.FindNode(bId, false), nullptr);
    const QorDependenciesManager& links = outside->GetDependencies();
    EXPECT_EQ(links.GetIncomingCount(), 0);
    // The link to A went with A. The one to B1 stays, since B1 is alive under the held B.
    ASSERT_EQ(links.GetOutgoingCount(), 1);
    EXPECT_EQ(links.GetOutgoing(0)->GetOtherNodeId(), b1Id);
    EXPECT_EQ(other->GetDependencies().GetIncomingCount(), 0);

    // The last reference goes, so B and B1 are destroyed, and with B1 the remaining link of
    // Outside.
    b->Release();
    EXPECT_EQ(world.FindNode(b1Id, false), nullptr);
    EXPECT_EQ(links.GetOutgoingCount(), 0);
    // Root, Outside and Other.
    EXPECT_EQ(world.GetNodeCount(true), 3);
    EXPECT_NE(std::find(services.deselected.begin(), services.deselected.end(), aId), services.deselected.end());
}

TEST_F(WorldTest, TimeAndTheRootMatrixReachTheWholeTree) {
    QorWorldNode* a = AddNode(world, world.GetRoot(), "A");
    // Keys at times 0 and 10 take the X translation from 0 to 4, so applying time 10 must give 4.
    QorController* track = a->GetTransform().Find("Translate X");
    ASSERT_NE(track, nullptr);
    track->InsertKey(QorControllerKey(0.0f, 0.0));
    track->InsertKey(QorControllerKey(10.0f, 4.0));
    EXPECT_TRUE(world.HasKeyAt(10.0));
    EXPECT_FALSE(world.HasKeyAt(5.0));

    world.ApplyAtTime(10.0);
    EXPECT_DOUBLE_EQ(a->GetTransform().GetTranslate().x, 4.0);
    // Applying a time leaves the matrices to SetRootMatrix.
    EXPECT_DOUBLE_EQ(a->GetWorldPosition().x, 0.0);
    // Moves the root up by 1, which recomputes the tree: A ends at x 4 from its own track and y 1
    // from the root.
    world.SetRootMatrix(MatrixTranslation(QorVector(0.0, 1.0, 0.0)));
    EXPECT_DOUBLE_EQ(a->GetWorldPosition().x, 4.0);
    EXPECT_DOUBLE_EQ(a->GetWorldPosition().y, 1.0);
}

TEST(QorWorldShutdown, AWorldOutlivingTheGlobalBusSendsNothing) {
    auto log = std::make_unique<QorEventManager>();
    auto bus = std::make_unique<QorMessageManager>(log.get());
    QorMessageManager::SetGlobal(bus.get());
    // Built without a bus argument, so it uses the global one.
    auto world = std::make_unique<QorWorld>();
    EXPECT_EQ(world->GetBus(), bus.get());
    QorWorldNode* group = AddNode(*world, world->GetRoot(), "Group");
    AddNode(*world, group, "Child");
    const int before = log->GetCount();
    // One entry each for the root, Group and Child, which shows the bus was in use before it is
    // taken away.
    EXPECT_EQ(before, 3);

    // The bus and its log go first, as they may at the end of the run.
    bus.reset();
    log.reset();
    // The world sees that the global bus is gone and holds no dangling pointer to it, so
    // destroying the nodes next has nothing to send to.
    EXPECT_EQ(world->GetBus(), nullptr);
    world.reset();
}

TEST(QorWorldShutdown, AMutedWorldSendsNothingOnItsWayOut) {
    BusRecorder recorder;
    auto world = std::make_unique<QorWorld>(recorder.Bus());
    QorWorldNode* a = AddNode(*world, world->GetRoot(), "A");
    AddNode(*world, world->GetRoot(), "B");
    // Id 3 is B. The link makes the teardown drop a dependency as well as nodes, and that must be
    // silent too.
    ASSERT_GE(a->GetDependencies().Link(std::make_unique<QorDependency>(3, "Nodes Midpoint", 1)), 1);
    recorder.messages.clear();
    // Muted before the destruction, since the recorder is still listening and would catch anything
    // sent.
    world->SetBus(nullptr);
    world.reset();
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(QorWorldShutdown, ANodeHeldBeyondItsWorldIsCutLooseAndDiesSafely) {
    auto world = std::make_unique<QorWorld>(nullptr);
    QorWorldNode* a = AddNode(*world, world->GetRoot(), "A");
    AddNode(*world, a, "A1");
    // With this reference A survives the world's destruction, and A1 survives with it as its
    // child.
    a->AddRef();
    world.reset();
    // The back pointer is cleared in the whole surviving subtree, not just in the held node;
    // otherwise the destructors would reach into a freed world.
    EXPECT_EQ(a->GetWorld(), nullptr);
    EXPECT_EQ(a->GetChild(0)->GetWorld(), nullptr);
    // Destroys A and then A1, with no world left to unregister from.
    a->Release();
}

TEST_F(WorldTest, DeepChainsAreUpdatedSavedAndDestroyedWithoutRecursion) {
    // Deep enough that one nested call for each level could exhaust the stack. Updating, sizing
    // and destroying must therefore keep their pending nodes in a list or loop.
    constexpr int kDepth = 12000;
    QorWorldNode* top = AddNode(world, world.GetRoot(), "Top");
    QorWorldNode* node = top;
    // Starts at 1 because Top is the first link, so the chain holds 12000 nodes in all.
    for (int i = 1; i < kDepth; ++i)
        node = AddNode(world, node, "Link");
    QorWorldNode* bottom = node;
    top->GetTransform().SetTranslate(1.0, 0.0, 0.0, 0.0);
    top->UpdateTransform();
    // Only Top is moved, so the bottom node has x 1 only if the change passed through every level.
    EXPECT_DOUBLE_EQ(bottom->GetWorldPosition().x, 1.0);
    // The size covers the whole tree, not just the root: it must exceed 12000 * 369 = 4428000.
    EXPECT_GT(world.GetRoot()->GetSaveSize(0), kDepth * 369);

    recorder.messages.clear();
    world.GetRoot()->RemoveChildById(top->GetId(), false);
    EXPECT_EQ(world.GetNodeCount(true), 1);
    // One message for each node of the chain, Top included; the root is not removed.
    EXPECT_EQ(static_cast<int>(recorder.Of(QOR_MESSAGE_WORLD_NODE_DELETED).size()), kDepth);
}

} // namespace
