/*
 * Checks how dependency links between world nodes are made, refused, removed, restored, evaluated,
 * copied and stored. A link is two records, an outgoing one on the node that depends and a mirror
 * among the incoming ones of the node depended upon, and each record carries the other's id as its
 * link id. Most tests build links through the manager of one node, then read the managers of both
 * ends, the messages on the recording bus and the evaluation counters. The chunk tests compare
 * saved bytes with hand-written ones and feed damaged ones back to the loader.
 */
#include "scene/QorDependenciesManager.h"

#include "core/QorChunkTags.h"
#include "core/QorDependency.h"
#include "core/QorMessageIds.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "core/BusRecorder.h"
#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::I32At;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::View;
using vantor_test::BusRecorder;
using vantor_test::SentMessage;

// Makes a fresh record on each call, because the manager that files a record takes it over. The id
// and link id are left unset; filing the record supplies them.
std::unique_ptr<QorDependency> To(int32_t nodeId, const char* name = QorDependency::kNodesMidpoint) {
    return std::make_unique<QorDependency>(nodeId, name, QorDependency::kTypeConstraint);
}

// A world on a recording bus with nodes 2 to 9 under the root.
class LinkTest : public ::testing::Test {
protected:
    // The tests address nodes by number, so they rely on the world numbering these nodes 2 to 9 in
    // the order they are created.
    LinkTest() : world(recorder.Bus()) {
        for (int i = 2; i <= 9; ++i) {
            auto* node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                          3, new QorNodeProperties());
            node->SetName(("Node " + std::to_string(i)).c_str());
            world.GetRoot()->AddChild(node);
        }
        // Building the nodes may already have sent messages; dropping them lets a test compare the
        // whole list with only what its own links sent.
        recorder.messages.clear();
    }

    QorWorldNode* Node(int32_t id) { return world.FindNode(id, false); }
    // Dereferences the lookup without a check, as do the two counters below, so the id must belong
    // to a node that the lookup finds.
    QorDependenciesManager& Links(int32_t id) { return Node(id)->GetDependencies(); }
    // Tests read the counters before and after a step and compare the difference, so evaluations
    // caused by the setup do not matter.
    int64_t Stack(int32_t id) { return Node(id)->GetStack().GetEvaluationCount(); }
    int64_t Constraints(int32_t id) { return Node(id)->GetConstraints().GetEvaluationCount(); }

    // Must stay declared before the world: the world's constructor takes this recorder's bus, and
    // members are destroyed in reverse order, so the bus also outlives the world.
    BusRecorder recorder;
    QorWorld world;
};

TEST(QorDependency, RecordsStartEmptyOrAsGivenAndMirrorsCopyAllButTheId) {
    const QorDependency empty;
    EXPECT_EQ(empty.GetId(), -1);
    EXPECT_EQ(empty.GetLinkId(), -1);
    EXPECT_EQ(empty.GetOtherNodeId(), -1);
    EXPECT_EQ(empty.GetState(), 0);
    EXPECT_EQ(empty.GetType(), 0);
    EXPECT_EQ(empty.GetName().ToStdString(), "Undefined");

    QorDependency record(7, QorDependency::kTransformationCurveSource, QorDependency::kTypeCurveSource);
    record.SetId(3);
    record.SetLinkId(4);
    record.SetState(1);
    const std::unique_ptr<QorDependency> copy = record.MakeCopy();
    // The id is left at -1, as in an unfiled record, because ids belong to the manager that files
    // the record. Everything else, including link id 4 and state 1, is carried over.
    EXPECT_EQ(copy->GetId(), -1);
    EXPECT_EQ(copy->GetLinkId(), 4);
    EXPECT_EQ(copy->GetOtherNodeId(), 7);
    EXPECT_EQ(copy->GetState(), 1);
    EXPECT_EQ(copy->GetType(), 2);
    EXPECT_EQ(copy->GetName().ToStdString(), "Transformation Curve Source");
}

// The name is also written into the record chunk, so changing one of these strings changes what is
// saved as well as what is shown.
TEST(QorDependency, LinkNamesAreTheOnesTheUserSees) {
    EXPECT_STREQ(QorDependency::kCurveFollowConstrain, "Curve Follow Constrain");
    EXPECT_STREQ(QorDependency::kNodesMidpoint, "Nodes Midpoint");
    EXPECT_STREQ(QorDependency::kNodeDistanceConstrain, "Node Distance Constrain");
    EXPECT_STREQ(QorDependency::kNodeOffsetConstrain, "Node Offset Constrain");
    EXPECT_STREQ(QorDependency::kTransformationCurveSource, "Transformation Curve Source");
}

TEST(QorDependency, RecordChunkGoldenBytesWithoutStateOrType) {
    QorDependency record(9, "Nodes Midpoint", 1);
    record.SetLinkId(3);
    record.SetState(1);
    const std::vector<uint8_t> bytes = SaveBytes(record);
    // In order: the tag, the chunk size 0x22, the link id 3, the other node 9, the name length 14
    // and the name without a terminator. The size counts the whole chunk, 20 fixed bytes plus 14
    // of name, which makes 34. The record's own id is absent; the manager writes it in front of
    // the record.
    EXPECT_EQ(bytes, vantor_test::Hex("00 41 00 00 22 00 00 00 03 00 00 00 09 00 00 00 0E 00 00 00"
                                      "4E 6F 64 65 73 20 4D 69 64 70 6F 69 6E 74"));
    QorDependency loaded;
    EXPECT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetLinkId(), 3);
    EXPECT_EQ(loaded.GetOtherNodeId(), 9);
    EXPECT_EQ(loaded.GetName().ToStdString(), "Nodes Midpoint");
    // State and type were both 1 when saved but are not stored, so a loaded record keeps the
    // defaults it was constructed with.
    EXPECT_EQ(loaded.GetState(), 0);
    EXPECT_EQ(loaded.GetType(), 0);
}

TEST_F(LinkTest, ALinkToItselfOrToNoVisibleNodeIsRefusedSilently) {
    Node(8)->SetHidden(true);
    // One value for each reason to refuse: the node itself, an id no node has, the unset id, and
    // the node just hidden.
    for (int32_t other : {5, 42, -1, 8}) {
        EXPECT_EQ(Links(5).Link(To(other)), -1) << "other " << other;
    }
    EXPECT_EQ(Links(5).Link(nullptr), -1);
    EXPECT_EQ(Links(5).GetOutgoingCount(), 0);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(LinkTest, ALinkIsFiledTwiceAndEachHalfAnnounced) {
    const int32_t id = Links(5).Link(To(9));
    EXPECT_EQ(id, 1);
    // The side that asked for the link is announced first, then the other node. The last value in
    // each message is the id of the node whose manager filed the half.
    EXPECT_EQ(recorder.messages,
              (std::vector<SentMessage>{{"QorDependenciesManager", QOR_MESSAGE_DEPENDENCY_ADDED, 255, 5},
                                        {"QorDependenciesManager", QOR_MESSAGE_DEPENDENCY_ADDED, 255, 9}}));
    const QorDependency* outgoing = Links(5).FindOutgoing(id);
    ASSERT_NE(outgoing, nullptr);
    ASSERT_EQ(Links(9).GetIncomingCount(), 1);
    const QorDependency* mirror = Links(9).GetIncoming(0);
    EXPECT_EQ(outgoing->GetOtherNodeId(), 9);
    EXPECT_EQ(mirror->GetOtherNodeId(), 5);
    // Both ids are 1 here, since each manager numbers its own records from 1. The cross-check is
    // what lets either half find the other when ids differ.
    EXPECT_EQ(outgoing->GetLinkId(), mirror->GetId());
    EXPECT_EQ(mirror->GetLinkId(), outgoing->GetId());
    EXPECT_EQ(mirror->GetName().ToStdString(), "Nodes Midpoint");
    EXPECT_EQ(mirror->GetType(), QorDependency::kTypeConstraint);
    // Each manager has used one number, although one filed an outgoing record and the other an
    // incoming one: both lists draw on a single counter.
    EXPECT_EQ(Links(5).GetNextId(), 2);
    EXPECT_EQ(Links(9).GetNextId(), 2);
    EXPECT_EQ(Links(5).GetOutgoing(1), nullptr);
    // Lookups are kept apart by direction: id 1 exists on node 5, but only as an outgoing record.
    EXPECT_EQ(Links(5).FindIncoming(id), nullptr);
}

TEST_F(LinkTest, ALinkThatWouldCloseALoopIsRefusedWithAnError) {
    std::vector<std::string> texts;
    std::vector<int32_t> kinds;
    // The data value is a pointer whose target depends on the message id, a string for one and a
    // number for the other. The contents are copied during the call, so nothing relies on the
    // pointer afterwards.
    recorder.onMessage = [&](int32_t id, int32_t, intptr_t data) {
        if (id == QOR_MESSAGE_STATUS_INFO)
            texts.push_back(reinterpret_cast<const QorString*>(data)->ToStdString());
        if (id == QOR_MESSAGE_STATUS_STATUS)
            kinds.push_back(*reinterpret_cast<const int32_t*>(data));
    };
    ASSERT_GE(Links(2).Link(To(3)), 1);
    ASSERT_GE(Links(3).Link(To(4)), 1);
    recorder.messages.clear();

    // Node 2 depends on 3 and 3 on 4. A link from 3 to 2 closes a loop directly and one from 4 to
    // 2 closes it through 3, so the search must follow the chain. From 2 to 4 is harmless, as 4
    // depends on nothing.
    EXPECT_TRUE(Links(3).WouldCloseCycle(2));
    EXPECT_TRUE(Links(4).WouldCloseCycle(2));
    EXPECT_FALSE(Links(2).WouldCloseCycle(4));
    EXPECT_EQ(Links(3).Link(To(2)), -1);
    EXPECT_EQ(Links(4).Link(To(2)), -1);
    EXPECT_EQ(recorder.Of(QOR_MESSAGE_DEPENDENCY_ADDED).size(), 0u);
    // Each of the two refused links reports one text and one status value, unlike the refusals for
    // a missing or hidden node, which send nothing.
    EXPECT_EQ(texts, (std::vector<std::string>(2, QorDependenciesManager::kLinkCycleText)));
    EXPECT_EQ(kinds, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(Links(4).GetOutgoingCount(), 0);
    EXPECT_EQ(Links(2).GetIncomingCount(), 0);
    // A second link along the same direction closes nothing.
    EXPECT_GE(Links(2).Link(To(4)), 1);
}

TEST_F(LinkTest, UnlinkingRemovesBothHalvesAndAnnouncesEach) {
    // The links from 5 get ids 1 to 4 and go to 9, 6, 9 and 7, so removing everything to 9 later
    // has to pass over a record for another node.
    const int32_t first = Links(5).Link(To(9));
    Links(5).Link(To(6));
    Links(5).Link(To(9, QorDependency::kNodeOffsetConstrain));
    Links(5).Link(To(7));
    recorder.messages.clear();

    Links(5).Unlink(first);
    // Removal announces the other node's half first and the asking node's half last, the reverse
    // of linking.
    EXPECT_EQ(recorder.messages,
              (std::vector<SentMessage>{{"QorDependenciesManager", QOR_MESSAGE_DEPENDENCY_DELETED, 255, 9},
                                        {"QorDependenciesManager", QOR_MESSAGE_DEPENDENCY_DELETED, 255, 5}}));
    // An id already removed and one never given out are both ignored, so the message count stays
    // at two.
    Links(5).Unlink(first);
    Links(5).Unlink(77);
    EXPECT_EQ(recorder.messages.size(), 2u);

    Links(5).UnlinkAllTo(9);
    EXPECT_EQ(Links(9).GetIncomingCount(), 0);
    ASSERT_EQ(Links(5).GetOutgoingCount(), 2);
    EXPECT_EQ(Links(5).GetOutgoing(0)->GetOtherNodeId(), 6);
    EXPECT_EQ(Links(5).GetOutgoing(1)->GetOtherNodeId(), 7);
}

// What the undo of an edit that changed a constructor's source does to the links: the link the
// edit made goes with its numbers given back, the one it took down comes back under its numbers,
// in its place in both lists; numbers still held are refused.
TEST_F(LinkTest, ALinkTakenDownComesBackUnderItsNumbersInItsPlace) {
    // The three links from 5 take ids 1, 2 and 3, so its next id is 4. On node 9 the mirrors from
    // 5 and 8 take 1 and 2; on node 6 the mirror takes 1.
    const int32_t first = Links(5).Link(To(9));
    const int32_t second = Links(5).Link(To(6));
    const int32_t third = Links(5).Link(To(7));
    Links(8).Link(To(9)); // a later incoming record of 9
    const int32_t mirror = Links(5).FindOutgoing(second)->GetLinkId();
    const int32_t nextFive = Links(5).GetNextId();
    const int32_t nextSix = Links(6).GetNextId();
    // A plain removal does not hand the number back: the link made next gets id 4 on node 5 and
    // mirror id 3 on node 9, not the freed 2.
    Links(5).Unlink(second);
    const int32_t made = Links(5).Link(To(9));
    const int32_t madeMirror = Links(5).FindOutgoing(made)->GetLinkId();
    const int32_t nextNine = Links(9).GetNextId();

    // Giving back lowers each next id to just above the highest one still held: 4 on node 5, where
    // 3 remains, and 3 on node 9, where 2 remains.
    Links(5).UnlinkGivingBack(made);
    EXPECT_EQ(Links(5).GetNextId(), made) << "given back";
    EXPECT_EQ(Links(9).GetNextId(), madeMirror) << "given back";
    EXPECT_LT(madeMirror, nextNine);
    recorder.messages.clear();
    EXPECT_EQ(Links(5).Restore(To(6), second, mirror), second);
    EXPECT_EQ(recorder.messages.size(), 2u) << "each half announced";
    ASSERT_EQ(Links(5).GetOutgoingCount(), 3);
    // The restored record 2 returns between 1 and 3 rather than at the end, so the order from
    // before the edit is kept.
    EXPECT_EQ(Links(5).GetOutgoing(0)->GetId(), first);
    EXPECT_EQ(Links(5).GetOutgoing(1)->GetId(), second);
    EXPECT_EQ(Links(5).GetOutgoing(2)->GetId(), third);
    EXPECT_EQ(Links(5).GetOutgoing(1)->GetLinkId(), mirror);
    EXPECT_EQ(Links(6).FindIncoming(mirror)->GetLinkId(), second);
    EXPECT_EQ(Links(5).GetNextId(), nextFive);
    EXPECT_EQ(Links(6).GetNextId(), nextSix);

    // Held numbers, on either side, are refused with nothing filed.
    EXPECT_EQ(Links(5).Restore(To(6), third, mirror + 1), -1);
    EXPECT_EQ(Links(5).Restore(To(6), Links(5).GetNextId(), mirror), -1);
    EXPECT_EQ(Links(5).GetOutgoingCount(), 3);
    // Numbers beyond the next: each next number rises above them.
    EXPECT_EQ(Links(5).Restore(To(6), 40, 30), 40);
    EXPECT_EQ(Links(5).GetNextId(), 41);
    EXPECT_EQ(Links(6).GetNextId(), 31);
    // A number still held above keeps the next number where it is.
    Links(5).UnlinkGivingBack(second);
    // Record 2 is gone, but 40 is still filed, so lowering the counter to 2 or 3 would lead it
    // back into a used number.
    EXPECT_EQ(Links(5).GetNextId(), 41);
}

// Two matching records stand side by side because a loop that removes one and then steps on would
// skip the second.
TEST_F(LinkTest, AdjacentRecordsToOneNodeAllGo) {
    Links(5).Link(To(9));
    Links(5).Link(To(9));
    Links(5).Link(To(8));
    Links(5).UnlinkAllTo(9);
    ASSERT_EQ(Links(5).GetOutgoingCount(), 1);
    EXPECT_EQ(Links(5).GetOutgoing(0)->GetOtherNodeId(), 8);
    EXPECT_EQ(Links(9).GetIncomingCount(), 0);
}

// Fault: a link dropped while its other node was deleted left that node's mirror behind, so undoing
// the delete brought back an incoming record that no outgoing one matched.
TEST_F(LinkTest, AnUnlinkFromADeletedNodeTakesItsMirrorToo) {
    const int32_t id = Links(5).Link(To(9));
    // The pointer is taken before hiding, so the later check does not depend on the lookup
    // returning a hidden node.
    QorWorldNode* nine = Node(9);
    nine->SetHidden(true);
    Links(5).Unlink(id);
    EXPECT_EQ(Links(5).GetOutgoingCount(), 0);
    EXPECT_EQ(nine->GetDependencies().GetIncomingCount(), 0);
}

TEST_F(LinkTest, DestroyedNodesLeaveNoRecordNamingThem) {
    // Node 5 is given links in both directions, so its destruction must clear outgoing records on
    // 2 and 3 and mirrors on 6 and 7.
    Links(2).Link(To(5));
    Links(3).Link(To(5));
    Links(5).Link(To(6));
    Links(5).Link(To(7));
    world.GetRoot()->RemoveChildById(5, false);
    for (int32_t id : {2, 3, 6, 7}) {
        EXPECT_EQ(Links(id).GetOutgoingCount(), 0) << id;
        EXPECT_EQ(Links(id).GetIncomingCount(), 0) << id;
    }
}

TEST_F(LinkTest, AMovedNodeHasItsDependentsEvaluatedOncePerUpdate) {
    QorWorldNode* group = Node(2);
    for (int32_t id : {3, 4}) {
        QorWorldNode* node = Node(id);
        // The extra reference keeps the node alive between leaving the root and joining the group;
        // it is given up once the group holds the node.
        node->AddRef();
        world.GetRoot()->RemoveChildById(id, true);
        node->SetParent(group);
        group->AddChild(node);
        node->Release();
    }
    // 6 depends on 3 and on 4; 7 depends on 6.
    Links(6).Link(To(3));
    Links(6).Link(To(4));
    Links(7).Link(To(6));

    const int64_t constraintsBefore = Constraints(6);
    const int64_t stackBefore = Stack(6);
    const int64_t sevenBefore = Stack(7);
    const int64_t sevenConstraintsBefore = Constraints(7);
    Node(3)->UpdateTransform();
    // Node 6 depends on 3 directly, so both its constraints and its stack run. Node 7 depends on
    // it only through 6, so its stack runs and its constraints do not.
    EXPECT_EQ(Constraints(6) - constraintsBefore, 1);
    EXPECT_EQ(Stack(6) - stackBefore, 1);
    EXPECT_EQ(Stack(7) - sevenBefore, 1);
    EXPECT_EQ(Constraints(7), sevenConstraintsBefore);

    // The group moves both: one evaluation per update of each node depended upon.
    group->UpdateTransform();
    // The difference counts from before the first update: one from moving 3 alone, then one each
    // for 3 and 4 moving with the group, which makes 3.
    EXPECT_EQ(Stack(6) - stackBefore, 3);
    EXPECT_EQ(Stack(7) - sevenBefore, 3);
}

TEST_F(LinkTest, EachNodeIsEvaluatedOnceThroughADiamond) {
    // Nodes 3 and 4 depend on 2, and 5 depends on both. A change of 2 reaches 5 along two paths
    // but must count once.
    Links(3).Link(To(2));
    Links(4).Link(To(2));
    Links(5).Link(To(3));
    Links(5).Link(To(4));
    const int64_t before = Stack(5);
    const int64_t constraintsBefore = Constraints(5);
    Node(2)->UpdateTransform();
    EXPECT_EQ(Stack(5) - before, 1);
    // Only the direct dependents evaluate their constraints.
    EXPECT_EQ(Constraints(5) - constraintsBefore, 0);
}

// A file may hold links that loop; evaluating them must end.
TEST_F(LinkTest, LoopsReadFromAFileEndAfterOneRound) {
    auto outgoing = To(3);
    auto mirror = To(2);
    // Filing the halves directly bypasses the loop check that a normal link goes through, which is
    // the only way here to make 2 and 3 depend on each other.
    Links(2).AddOutgoing(std::move(outgoing));
    Links(3).AddIncoming(std::move(mirror));
    Links(3).AddOutgoing(To(2));
    Links(2).AddIncoming(To(3));
    const int64_t twoBefore = Stack(2);
    const int64_t threeBefore = Stack(3);
    Node(2)->UpdateTransform();
    EXPECT_EQ(Stack(3) - threeBefore, 1);
    // The update goes from 2 to its dependent 3 and stops on returning to 2, so the starting node
    // gets no stack evaluation.
    EXPECT_EQ(Stack(2) - twoBefore, 0);
    // Starting from the stack of 3 counts 3 itself once and its dependent 2 once, then ends on
    // coming back to 3.
    Node(3)->GetStack().Evaluate(nullptr);
    EXPECT_EQ(Stack(3) - threeBefore, 2);
    EXPECT_EQ(Stack(2) - twoBefore, 1);
}

TEST_F(LinkTest, StatesFollowActivationOnBothSides) {
    Links(5).Link(To(9));
    Links(4).Link(To(5));
    const int64_t nineBefore = Stack(9);
    // Node 5 has one outgoing and one incoming link, so activation must reach four records: its
    // own two and their counterparts on 9 and 4.
    Links(5).ActivateLinks();
    EXPECT_EQ(Links(5).GetOutgoing(0)->GetState(), 1);
    EXPECT_EQ(Links(5).GetIncoming(0)->GetState(), 1);
    EXPECT_EQ(Links(9).GetIncoming(0)->GetState(), 1);
    EXPECT_EQ(Links(4).GetOutgoing(0)->GetState(), 1);
    // The other side re-evaluates after taking the state.
    EXPECT_EQ(Stack(9) - nineBefore, 1);
    Links(5).DeactivateLinks();
    EXPECT_EQ(Links(9).GetIncoming(0)->GetState(), 0);
    EXPECT_EQ(Links(4).GetOutgoing(0)->GetState(), 0);
}

TEST_F(LinkTest, CopiesTakeTheOutgoingLinksWithTheirIdsButNotTheIncoming) {
    // Ids on node 5 end up with a gap: 1 to node 9 and 3 to node 7 remain, 2 is removed, and the
    // mirror from 6 takes 4. The next id is then 5.
    Links(5).Link(To(9));
    Links(5).Link(To(8));
    Links(5).Link(To(7));
    Links(5).Unlink(2);
    Links(6).Link(To(5));
    Node(7)->SetHidden(true);
    recorder.messages.clear();

    // The target starts with a link of its own, which the copy must replace together with its
    // mirror on 3, and an incoming link from 2, which must survive.
    Links(4).Link(To(3));
    Links(2).Link(To(4));
    Links(4).CopyFrom(Node(4), Links(5));
    // The old record went; 9 is linked under id 1; 7 cannot be linked and is dropped.
    ASSERT_EQ(Links(4).GetOutgoingCount(), 1);
    const QorDependency* copy = Links(4).GetOutgoing(0);
    EXPECT_EQ(copy->GetId(), 1);
    EXPECT_EQ(copy->GetOtherNodeId(), 9);
    EXPECT_EQ(Links(3).GetIncomingCount(), 0);
    EXPECT_EQ(Links(4).GetIncomingCount(), 1);
    // The mirror names the id the copy kept.
    const QorDependency* mirror = Links(9).FindIncoming(copy->GetLinkId());
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->GetOtherNodeId(), 4);
    EXPECT_EQ(mirror->GetLinkId(), copy->GetId());
    // Node 5's next id is 5, so the copy's must come out as 6, even though only one link was
    // copied.
    EXPECT_EQ(Links(4).GetNextId(), Links(5).GetNextId() + 1);
}

TEST_F(LinkTest, ChunkSizesAndARoundTripKeepIdsLinksAndNames) {
    Links(5).Link(To(9, QorDependency::kCurveFollowConstrain));
    Links(5).Link(To(8));
    Links(5).Unlink(1);
    Links(4).Link(To(5, QorDependency::kNodeDistanceConstrain));
    Links(5).ActivateLinks();
    const QorDependenciesManager& source = Links(5);
    // The first 20 bytes are the tag, size, two counts and next id. Each record adds 4 for its id,
    // its name length, and 20 fixed bytes: 38 for the outgoing one and 47 for the incoming one, so
    // the total is 105.
    const int32_t expected = 20 + (4 + 14 + 20) + (4 + 23 + 20);
    EXPECT_EQ(source.GetSaveSize(0), expected);
    const std::vector<uint8_t> bytes = SaveBytes(source);
    EXPECT_EQ(I32At(bytes, 0), QOR_CHUNK_DEPENDENCIES_FIRST + 0x10);
    // One outgoing record follows, with id 2 because 1 was removed. The mirror from node 4 took 3,
    // which leaves 4 as the stored next id at the end.
    EXPECT_EQ(I32At(bytes, 8), 1);
    EXPECT_EQ(I32At(bytes, 12), 2);
    EXPECT_EQ(I32At(bytes, static_cast<size_t>(expected) - 4), 4);

    recorder.messages.clear();
    QorDependenciesManager& loaded = Links(6);
    ASSERT_EQ(loaded.Load(View(bytes), 0), expected);
    // Loading announces each record once, for the loading node only; the nodes at the other ends
    // get no message.
    EXPECT_EQ(recorder.messages,
              (std::vector<SentMessage>{{"QorDependenciesManager", QOR_MESSAGE_DEPENDENCY_ADDED, 255, 6},
                                        {"QorDependenciesManager", QOR_MESSAGE_DEPENDENCY_ADDED, 255, 6}}));
    ASSERT_EQ(loaded.GetOutgoingCount(), 1);
    ASSERT_EQ(loaded.GetIncomingCount(), 1);
    for (const auto& [a, b] : {std::pair{source.GetOutgoing(0), loaded.GetOutgoing(0)},
                               std::pair{source.GetIncoming(0), loaded.GetIncoming(0)}}) {
        EXPECT_EQ(b->GetId(), a->GetId());
        EXPECT_EQ(b->GetLinkId(), a->GetLinkId());
        EXPECT_EQ(b->GetOtherNodeId(), a->GetOtherNodeId());
        EXPECT_EQ(b->GetName().ToStdString(), a->GetName().ToStdString());
        // The source was activated, so its state of 1 shows that the loaded 0 comes from the state
        // not being stored.
        EXPECT_EQ(a->GetState(), 1);
        EXPECT_EQ(b->GetState(), 0);
        EXPECT_EQ(b->GetType(), 0);
    }
    EXPECT_EQ(loaded.GetNextId(), 4);
}

TEST(QorDependenciesManagerChunk, DamageIsRefusedAndForeignChunksSkipped) {
    QorWorld world(nullptr);
    auto* owner = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, nullptr);
    world.GetRoot()->AddChild(owner);
    QorDependenciesManager& links = owner->GetDependencies();
    // One outgoing record (id 4) and no incoming, next id 2.
    const std::vector<uint8_t> good = vantor_test::Hex("10 41 00 00 2C 00 00 00 01 00 00 00 04 00 00 00"
                                                       "00 41 00 00 14 00 00 00 07 00 00 00 09 00 00 00"
                                                       "00 00 00 00 00 00 00 00 02 00 00 00");
    const struct {
        const char* fault;
        size_t at;
        uint32_t value;
        size_t cut;
    } cases[] = {
        {"outgoing count beyond the chunk", 8, 3, 0},
        {"negative count", 8, 0xFFFFFFFFu, 0},
        {"incoming count beyond the chunk", 36, 1, 0},
        {"record longer than the chunk", 20, 0x40, 0},
        {"next id cut off", 0, 0, 4},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.cut != 0) {
            bytes.resize(bytes.size() - c.cut);
            // The size field is rewritten to the shortened 40 bytes, so the loader meets a missing
            // next id and not a size that disagrees with the data.
            PutU32(bytes, 4, static_cast<uint32_t>(bytes.size()));
        } else {
            PutU32(bytes, c.at, c.value);
        }
        EXPECT_EQ(links.Load(View(bytes), 0), QOR_LOAD_FAILED) << c.fault;
        // All cases share one manager, so a failed load must leave it empty for the following ones
        // to start clean.
        EXPECT_EQ(links.GetOutgoingCount(), 0) << c.fault;
    }

    // An id stored twice across the two lists.
    std::vector<uint8_t> twice = vantor_test::Hex("10 41 00 00 44 00 00 00 01 00 00 00 04 00 00 00"
                                                  "00 41 00 00 14 00 00 00 07 00 00 00 09 00 00 00"
                                                  "00 00 00 00 01 00 00 00 04 00 00 00"
                                                  "00 41 00 00 14 00 00 00 07 00 00 00 09 00 00 00"
                                                  "00 00 00 00 02 00 00 00");
    EXPECT_EQ(links.Load(View(twice), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(links.GetIncomingCount(), 0);

    std::vector<uint8_t> foreign = good;
    // Changing this byte alters the tag and leaves the size intact, so the loader can report the
    // chunk's 44 bytes as consumed without filing anything.
    foreign[2] = 1;
    EXPECT_EQ(links.Load(View(foreign), 0), static_cast<int>(good.size()));
    EXPECT_EQ(links.GetOutgoingCount(), 0);

    // A stored next id at or below a loaded id moves above it.
    ASSERT_EQ(links.Load(View(good), 0), static_cast<int>(good.size()));
    EXPECT_EQ(links.GetOutgoing(0)->GetId(), 4);
    EXPECT_EQ(links.GetOutgoing(0)->GetName().ToStdString(), "");
    EXPECT_EQ(links.GetNextId(), 5);
}

TEST(QorDependenciesManagerChunk, FuzzedChunksFailCleanlyOrLoad) {
    QorWorld world(nullptr);
    auto* a = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, nullptr);
    auto* b = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, nullptr);
    world.GetRoot()->AddChild(a);
    world.GetRoot()->AddChild(b);
    // Node b receives two mirrors from a and then asks for a link of its own to node 1; its chunk
    // is the one damaged below.
    a->GetDependencies().Link(To(b->GetId(), QorDependency::kCurveFollowConstrain));
    a->GetDependencies().Link(To(b->GetId()));
    b->GetDependencies().Link(To(1));
    const std::vector<uint8_t> good = SaveBytes(b->GetDependencies());

    // The fixed seed makes each run repeat the same damage. A failing round depends on the draws
    // before it, so reproduce it by running from round 0.
    std::mt19937 random(4100u);
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> bytes = good;
        Damage(bytes, random);
        // A new manager each round keeps records from an earlier successful load out of the empty
        // check. It is loaded without belonging to a node.
        QorDependenciesManager fresh;
        const int result = fresh.Load(View(bytes), 0);
        if (result < 0) {
            ASSERT_EQ(fresh.GetOutgoingCount() + fresh.GetIncomingCount(), 0) << "round " << round;
        } else {
            // Damaged bytes may still form a valid chunk, so success is allowed, but the loader
            // must not claim more bytes than it was given.
            ASSERT_LE(result, static_cast<int>(bytes.size())) << "round " << round;
        }
    }
}

} // namespace
