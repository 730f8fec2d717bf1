/*
 * Checks how a world and its node tree are saved as nested chunks and read back. The fixture
 * builds a scene of six live nodes, most tests save it to bytes, and snapshots taken in tree order
 * compare the loaded tree with the source. Helpers derive offsets from save sizes, so that single
 * ids, counts and matrices can be damaged in place. A load must either replace the open scene as a
 * whole or leave its nodes and next id alone and send no message. Further tests cover nesting
 * depth, random damage and node properties created by chunk tag.
 */
#include "scene/QorWorld.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "scene/QorDependenciesManager.h"
#include "core/QorMessageIds.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorldNode.h"

#include "core/BusRecorder.h"
#include "core/ChunkTestSupport.h"
#include "scene/SceneTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::I32At;
using chunk_test::PutF64;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using scene_test::AddNode;
using scene_test::ChildIds;
using vantor_test::BusRecorder;
using vantor_test::SentMessage;

// Root chunk position inside a world chunk.
constexpr size_t kRootAt = 20;

// The node's chunk without its children's ids and chunks.
int32_t OwnSize(const QorWorldNode* node) {
    // GetSaveSize covers the whole subtree, and each direct child costs 4 bytes for its id plus
    // its chunk; taking those away leaves the node's own part. That part ends with the child
    // count, so the count is its last 4 bytes.
    int32_t size = node->GetSaveSize(0);
    for (int i = 0; i < node->GetChildCount(); ++i)
        size -= 4 + node->GetChild(i)->GetSaveSize(0);
    return size;
}

// Where a node's chunk begins inside its parent's chunk beginning at parentAt.
size_t ChildAt(const QorWorldNode* parent, size_t parentAt, int index) {
    // Children follow right after the parent's own part, each as a 4-byte id and then its chunk.
    // The result points past the id, so the id field itself is at the result minus 4.
    size_t at = parentAt + static_cast<size_t>(OwnSize(parent));
    for (int i = 0; i < index; ++i)
        at += 4 + static_cast<size_t>(parent->GetChild(i)->GetSaveSize(0));
    return at + 4;
}

// The id field of a node chunk's base chunk.
size_t InnerIdAt(const QorWorldNode* node, size_t nodeAt) {
    // Node header 8, base chunk header 8, name length 4, then the name: for "Light" the id lies at
    // nodeAt + 25.
    return nodeAt + 8 + 8 + 4 + static_cast<size_t>(node->GetName().GetLength());
}

struct Snapshot {
    int32_t id;
    std::string name;
    int32_t parentId;
    std::vector<int32_t> children;
    int32_t kind, role, csg, target, typeCode;
    bool expanded, hidden;
    QorColor color;
    QorMatrix parent, world;
    QorVector position, pivot;
};

// Walks the tree depth first with an explicit stack, parent before children. Children are pushed
// last to first so that the first is popped next; the fixture's scene comes out as ids 1, 2, 3, 4,
// 5, 6. The world must have a root, as the first pointer is used without a test.
std::vector<Snapshot> TakeSnapshot(const QorWorld& world) {
    std::vector<Snapshot> all;
    std::vector<const QorWorldNode*> pending{world.GetRoot()};
    while (!pending.empty()) {
        const QorWorldNode* n = pending.back();
        pending.pop_back();
        all.push_back({n->GetId(), n->GetName().ToStdString(), n->GetParent() ? n->GetParent()->GetId() : -1,
                       ChildIds(n), n->GetKind(), n->GetRole(), n->GetCSGOperation(), n->GetTargetMode(),
                       n->GetTypeCode(), n->IsExpanded(), n->IsHidden(), n->GetColor(), n->GetParentMatrix(),
                       n->GetWorldMatrix(), n->GetWorldPosition(), n->GetWorldPivot()});
        for (int i = n->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(n->GetChild(i));
    }
    return all;
}

void ExpectSameMatrix(const QorMatrix& a, const QorMatrix& b, const std::string& what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-12) << what;
}

void ExpectSameNodeTree(const std::vector<Snapshot>& expected, const std::vector<Snapshot>& actual) {
    // The loop indexes both lists by the same i, so unequal sizes must stop here. ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Snapshot& e = expected[i];
        const Snapshot& a = actual[i];
        const std::string what = "node " + e.name;
        EXPECT_EQ(a.id, e.id) << what;
        EXPECT_EQ(a.name, e.name) << what;
        EXPECT_EQ(a.parentId, e.parentId) << what;
        EXPECT_EQ(a.children, e.children) << what;
        EXPECT_EQ(a.kind, e.kind) << what;
        EXPECT_EQ(a.role, e.role) << what;
        EXPECT_EQ(a.csg, e.csg) << what;
        EXPECT_EQ(a.target, e.target) << what;
        EXPECT_EQ(a.typeCode, e.typeCode) << what;
        EXPECT_EQ(a.expanded, e.expanded) << what;
        EXPECT_EQ(a.hidden, e.hidden) << what;
        EXPECT_FLOAT_EQ(a.color.r, e.color.r) << what;
        EXPECT_FLOAT_EQ(a.color.b, e.color.b) << what;
        ExpectSameMatrix(a.parent, e.parent, what + " parent matrix");
        ExpectSameMatrix(a.world, e.world, what + " world matrix");
        EXPECT_NEAR(a.position.x, e.position.x, 1e-12) << what;
        EXPECT_NEAR(a.pivot.y, e.pivot.y, 1e-12) << what;
    }
}

// A scene of every kind of node, with links, keys and a freed top id.
class SceneChunkTest : public ::testing::Test {
protected:
    // Ids follow the order of creation: root 1, group 2, camera 3, target 4, light 5, helper 6 and
    // the freed node 7. For the live nodes this is also tree order, which the test of the added
    // messages relies on.
    SceneChunkTest() : source(nullptr) {
        QorWorldNode* root = source.GetRoot();
        group = AddNode(source, root, "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleCSG, 6);
        group->SetCSGOperation(QorWorldNode::kCSGSub);
        group->SetExpanded(true);
        group->GetTransform().SetTranslate(1.0, 2.0, 3.0, 0.0);
        group->GetTransform().SetRotate(10.0, 20.0, 30.0, 0.0);
        camera = AddNode(source, group, "Camera", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1);
        camera->SetTargetMode(QorWorldNode::kTargetComplex);
        camera->GetTransform().SetTranslate(0.0, 5.0, 0.0, 0.0);
        target = AddNode(source, camera, "Camera Target", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 9);
        target->SetTargetMode(QorWorldNode::kTargetTarget);
        target->GetTransform().SetTranslate(0.0, 0.0, -4.0, 0.0);
        light = AddNode(source, root, "Light", QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2);
        light->SetColor(QorColor(0.25f, 0.5f, 0.75f, 1.0f));
        light->SetNotListed(true);
        // The key gives red 0.125 at time 3 while the stored colour has 0.25, so a test can tell a
        // value driven by the track from one that was just loaded.
        light->GetColorTracks().Find("Color.Red")->InsertKey(QorControllerKey(3.0f, 0.125));
        light->GetTransform().SetPivot(1.0, 1.0, 1.0, 1.0);
        helper = AddNode(source, root, "Helper", QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf, 17);
        helper->SetHidden(true);
        QorWorldNode* freed = AddNode(source, root, "Freed");
        // Removing the node with the top id leaves a gap: the highest live id is 6 but the next id
        // stays 8, and the saved chunk must carry that over.
        root->RemoveChildById(freed->GetId(), true);
        camera->GetDependencies().Link(std::make_unique<QorDependency>(light->GetId(), "Node Distance Constrain", 1));
        // World matrices, positions and pivots are stored as computed values, so they must be
        // brought up to date after the last transform change and before a save.
        root->UpdateTransform();
    }

    std::vector<uint8_t> Saved() const { return SaveBytes(source); }

    QorWorld source;
    QorWorldNode* group;
    QorWorldNode* camera;
    QorWorldNode* target;
    QorWorldNode* light;
    QorWorldNode* helper;
};

TEST_F(SceneChunkTest, NodeChunkHoldsItsFieldsInTheTabledOrder) {
    const std::vector<uint8_t> bytes = SaveBytes(*light);
    EXPECT_EQ(U32At(bytes, 0), QOR_CHUNK_WORLD_NODE);
    EXPECT_EQ(I32At(bytes, 4), static_cast<int32_t>(bytes.size()));

    size_t at = 8;
    EXPECT_EQ(U32At(bytes, at), QOR_CHUNK_BASE_CLASS);
    at += U32At(bytes, at + 4);
    float red = 0;
    // After the node header and a base chunk of 18 + 5 bytes the colour starts at offset 31, which
    // is not aligned for a float, so it is copied out.
    std::memcpy(&red, bytes.data() + at, 4);
    EXPECT_FLOAT_EQ(red, 0.25f);
    EXPECT_EQ(I32At(bytes, at + 16), QorWorldNode::kKindLight);
    EXPECT_EQ(I32At(bytes, at + 20), QorWorldNode::kRoleLeaf);
    at += 32;
    int32_t embedded = 0;
    // The embedded chunks come in a fixed order of tags but vary in size, so the walk steps over
    // each by the length in its header and adds it up for the size check below.
    for (uint32_t tag : {0x1220u, 0x8300u, 0x4110u, 0x6010u, 0x2110u, 0x4010u, 0x9000u}) {
        EXPECT_EQ(U32At(bytes, at), tag);
        embedded += I32At(bytes, at + 4);
        at += U32At(bytes, at + 4);
    }
    // World position and pivot, parent and world matrices, type code, expanded, child count.
    EXPECT_DOUBLE_EQ(chunk_test::F64At(bytes, at + 32 + 24), 1.0);
    EXPECT_EQ(I32At(bytes, at + 64 + 256), 2);
    EXPECT_EQ(bytes[at + 64 + 256 + 4], 0);
    EXPECT_EQ(I32At(bytes, at + 64 + 256 + 5), 0);
    EXPECT_EQ(at + 64 + 256 + 9, bytes.size());
    // 369 is the fixed part: header 8, colour and int fields 32, position and pivot 64, two
    // matrices 256, and 9 for type code, expanded flag and child count. 18 is the size of a base
    // chunk with an empty name.
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), 369 + 18 + static_cast<int32_t>(strlen("Light")) + embedded);

    // A parent adds 4 and the child's chunk per child.
    EXPECT_EQ(group->GetSaveSize(0), OwnSize(group) + 4 + camera->GetSaveSize(0));
}

TEST_F(SceneChunkTest, WorldChunkCarriesTheNextIdAndTheRoot) {
    const std::vector<uint8_t> bytes = Saved();
    EXPECT_EQ(U32At(bytes, 0), QOR_CHUNK_WORLD);
    // 20 is the 8-byte header plus three int32: a root marker, the next id and the root's id. The
    // marker is 1 here and 0 in the rootless record below, which ends after the next id.
    EXPECT_EQ(I32At(bytes, 4), source.GetRoot()->GetSaveSize(0) + 20);
    EXPECT_EQ(I32At(bytes, 8), 1);
    EXPECT_EQ(I32At(bytes, 12), 8);
    EXPECT_EQ(I32At(bytes, 16), 1);
    EXPECT_EQ(U32At(bytes, kRootAt), QOR_CHUNK_WORLD_NODE);

    // Without a root: 16 bytes, and loading it leaves the world without one.
    QorWorld empty(nullptr);
    const std::vector<uint8_t> rootless = vantor_test::Hex("00 12 00 00 10 00 00 00 00 00 00 00 09 00 00 00");
    EXPECT_EQ(empty.Load(View(rootless), 0), 16);
    EXPECT_EQ(empty.GetRoot(), nullptr);
    EXPECT_EQ(empty.GetNodeCount(true), 0);
    EXPECT_EQ(empty.GetNextId(), 9);
    EXPECT_EQ(SaveBytes(empty), rootless);
}

TEST_F(SceneChunkTest, AFreshWorldGetsBackEveryNodeIdAndLink) {
    const std::vector<uint8_t> bytes = Saved();
    QorWorld loaded(nullptr);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ExpectSameNodeTree(TakeSnapshot(source), TakeSnapshot(loaded));
    EXPECT_EQ(loaded.GetNextId(), 8);
    EXPECT_EQ(loaded.GetNodeCount(true), 6);
    // Saved again, it gives the same bytes.
    EXPECT_EQ(SaveBytes(loaded), bytes);

    QorWorldNode* loadedLight = loaded.FindNode(light->GetId(), false);
    ASSERT_NE(loadedLight, nullptr);
    // The source light was set as not listed, but that flag is not stored, so the loaded node
    // comes back listed.
    EXPECT_FALSE(loadedLight->IsNotListed());
    EXPECT_EQ(loadedLight->GetWorld(), &loaded);
    // The colour tracks drive the loaded colour.
    loadedLight->ApplyAtTime(3.0);
    EXPECT_FLOAT_EQ(loadedLight->GetColor().r, 0.125f);
    // The hidden helper is there under its id.
    EXPECT_EQ(loaded.FindNode(helper->GetId(), false), nullptr);
    EXPECT_EQ(loaded.GetNodes(2, true).back()->GetId(), helper->GetId());

    const QorDependenciesManager& cameraLinks = loaded.FindNode(camera->GetId(), false)->GetDependencies();
    ASSERT_EQ(cameraLinks.GetOutgoingCount(), 1);
    EXPECT_EQ(cameraLinks.GetOutgoing(0)->GetOtherNodeId(), light->GetId());
    EXPECT_EQ(cameraLinks.GetOutgoing(0)->GetName().ToStdString(), "Node Distance Constrain");
    // Both ends of a link must be rebuilt: the light's incoming end carries the id of the camera's
    // outgoing link.
    EXPECT_EQ(loadedLight->GetDependencies().GetIncoming(0)->GetLinkId(), cameraLinks.GetOutgoing(0)->GetId());

    // New nodes continue above the saved next id.
    EXPECT_EQ(AddNode(loaded, loaded.GetRoot(), "New")->GetId(), 8);
}

TEST_F(SceneChunkTest, TheNextIdNeverFallsToALoadedId) {
    std::vector<uint8_t> bytes = Saved();
    // Offset 12 holds the next id. With 3 a new node would get the camera's id, so Load must raise
    // it to one above the highest loaded id, 6 + 1 = 7.
    PutU32(bytes, 12, 3);
    QorWorld loaded(nullptr);
    ASSERT_GT(loaded.Load(View(bytes), 0), 0);
    EXPECT_EQ(loaded.GetNextId(), helper->GetId() + 1);
}

TEST_F(SceneChunkTest, LoadingReplacesTheOpenSceneOnlyOnceItHasReadWhole) {
    BusRecorder recorder;
    QorWorld open(recorder.Bus());
    // Declared after open and so destroyed before it; the SetServices(nullptr) at the end keeps
    // open from holding a pointer to a dead object.
    scene_test::RecordingServices services;
    open.SetServices(&services);
    QorWorldNode* oldNode = AddNode(open, open.GetRoot(), "Old");
    AddNode(open, oldNode, "Old Child");
    QorWorldNode* held = AddNode(open, open.GetRoot(), "Held");
    held->AddRef(); // as an undo record would
    recorder.messages.clear();

    const std::vector<uint8_t> bytes = Saved();
    ASSERT_EQ(open.Load(View(bytes), 0), static_cast<int>(bytes.size()));

    std::vector<int32_t> deleted;
    for (const SentMessage& m : recorder.Of(QOR_MESSAGE_WORLD_NODE_DELETED))
        deleted.push_back(static_cast<int32_t>(m.data));
    // Old is 2, Old Child 3 and Held 4. The old root goes without a message of its own, although
    // the new root 1 is announced as added.
    EXPECT_EQ(deleted, (std::vector<int32_t>{2, 3, 4}));
    std::vector<int32_t> added;
    for (const SentMessage& m : recorder.Of(QOR_MESSAGE_WORLD_NODE_ADDED)) {
        EXPECT_EQ(m.sender, "QorWorld");
        added.push_back(static_cast<int32_t>(m.data));
    }
    // Tree order, after the old scene went.
    EXPECT_EQ(added, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(recorder.messages.front().id, QOR_MESSAGE_WORLD_NODE_DELETED);
    ExpectSameNodeTree(TakeSnapshot(source), TakeSnapshot(open));

    // The held node of the old scene no longer answers for id 4, which is the loaded target's.
    EXPECT_EQ(held->GetWorld(), nullptr);
    EXPECT_EQ(open.FindNode(4, false)->GetName().ToStdString(), "Camera Target");
    // Dropping this last use of the old node must not disturb id 4, which now belongs to a loaded
    // node; the count stays 6.
    held->Release();
    EXPECT_EQ(open.GetNodeCount(true), 6);
    open.SetServices(nullptr);
}

TEST_F(SceneChunkTest, AChunkOfAnotherVersionIsSkippedAndTheWorldKept) {
    std::vector<uint8_t> bytes = Saved();
    // Byte 2 of the header belongs to the version. A foreign chunk is not an error: Load returns
    // its end, so a caller can go on reading behind it.
    bytes[2] = 1;
    BusRecorder recorder;
    QorWorld open(recorder.Bus());
    AddNode(open, open.GetRoot(), "Kept");
    recorder.messages.clear();
    EXPECT_EQ(open.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(open.GetNodeCount(true), 2);
    EXPECT_EQ(open.FindNode(2, false)->GetName().ToStdString(), "Kept");
    EXPECT_TRUE(recorder.messages.empty());

    // A node asked to read a chunk of another tag keeps what it has.
    QorWorldNode* kept = open.FindNode(2, false);
    std::vector<uint8_t> foreign = vantor_test::Hex("11 12 00 00 0C 00 00 00 00 00 00 00");
    EXPECT_EQ(kept->Load(View(foreign), 0), 12);
    EXPECT_EQ(kept->GetName().ToStdString(), "Kept");
}

// Each damage must be refused, with the open scene left as it was and nothing announced.
TEST_F(SceneChunkTest, DamagedScenesAreRefusedAndTheOpenSceneStays) {
    const std::vector<uint8_t> good = Saved();
    const QorWorldNode* root = source.GetRoot();
    // The root's children are group, light and helper, as the freed node is gone, so the light has
    // index 1.
    const size_t groupAt = ChildAt(root, kRootAt, 0);
    const size_t lightAt = ChildAt(root, kRootAt, 1);
    const size_t rootCountAt = kRootAt + static_cast<size_t>(OwnSize(root)) - 4;

    // The root has 3 children, so a count of 4 asks for one that is not there. The world matrix
    // starts 9 + 128 bytes before the end of the light's own part, the 9 being type code, expanded
    // flag and child count.
    const struct {
        const char* fault;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"child id disagreeing with its chunk", [&](auto& b) { PutU32(b, groupAt - 4, 77); }},
        {"duplicated id",
         [&](auto& b) {
             // An id is stored twice, before the node's chunk and in its base chunk. Both get the
             // same value, as otherwise a mismatch between them could be the reason for the
             // refusal and the duplicate would go untested.
             PutU32(b, lightAt - 4, static_cast<uint32_t>(group->GetId()));
             PutU32(b, InnerIdAt(light, lightAt), static_cast<uint32_t>(group->GetId()));
         }},
        {"child id below 1",
         [&](auto& b) {
             PutU32(b, lightAt - 4, 0);
             PutU32(b, InnerIdAt(light, lightAt), 0);
         }},
        {"child count beyond the chunk", [&](auto& b) { PutU32(b, rootCountAt, 1000); }},
        {"one child too many", [&](auto& b) { PutU32(b, rootCountAt, 4); }},
        {"negative child count", [&](auto& b) { PutU32(b, rootCountAt, 0xFFFFFFFFu); }},
        {"root id below 1", [&](auto& b) { PutU32(b, 16, 0); }},
        {"root id disagreeing with the root's chunk", [&](auto& b) { PutU32(b, 16, 9); }},
        {"world matrix not a number",
         [&](auto& b) { PutF64(b, lightAt + static_cast<size_t>(OwnSize(light)) - 9 - 128, std::nan("")); }},
        {"child chunk longer than its parent's",
         [&](auto& b) { PutU32(b, lightAt + 4, static_cast<uint32_t>(light->GetSaveSize(0) + 1000)); }},
        {"cut short", [&](auto& b) { b.resize(b.size() - 1); }},
        {"cut in the middle", [&](auto& b) { b.resize(b.size() / 2); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        // Each row gets a new world, so one failure cannot affect the next. The recorder is
        // declared first because the world uses its bus and must be destroyed before it.
        BusRecorder recorder;
        scene_test::RecordingServices services;
        QorWorld open(recorder.Bus());
        open.SetServices(&services);
        QorWorldNode* kept = AddNode(open, open.GetRoot(), "Kept");
        AddNode(open, kept, "Kept Child");
        const QorWorldNode* openRoot = open.GetRoot();
        recorder.messages.clear();

        EXPECT_EQ(open.Load(View(bytes), 0), QOR_LOAD_FAILED) << c.fault;
        EXPECT_EQ(open.GetRoot(), openRoot) << c.fault;
        EXPECT_EQ(open.GetNodeCount(true), 3) << c.fault;
        EXPECT_EQ(open.FindNode(2, false), kept) << c.fault;
        // Root, Kept and Kept Child have ids 1 to 3; the refused data, mostly with next id 8, must
        // not push the counter up.
        EXPECT_EQ(open.GetNextId(), 4) << c.fault;
        EXPECT_TRUE(recorder.messages.empty()) << c.fault;
        EXPECT_TRUE(services.deselected.empty()) << c.fault;
        open.SetServices(nullptr);
    }
}

// A chain of minimal node chunks, one below the other: every embedded chunk is an empty one of a
// foreign tag, which its reader passes over.
std::vector<uint8_t> ChainScene(int32_t levelsBelowRoot) {
    // 443 bytes: header 8, base chunk 18 with an empty name, colour 16, four int32 16, seven bare
    // headers 56, position and pivot 64, two matrices 256, type code 4, expanded flag 1 and child
    // count 4. It has to change along with the node format.
    constexpr int32_t kOwn = 8 + 18 + 16 + 16 + 7 * 8 + 64 + 256 + 4 + 1 + 4;
    const int32_t nodes = levelsBelowRoot + 1;
    // Each node below the root adds 4 bytes for the id in front of it. One level gives 2 nodes,
    // 443 * 2 + 4 = 890 bytes, and a world chunk of 910.
    const int64_t rootLength = static_cast<int64_t>(kOwn) * nodes + 4 * (nodes - 1);
    std::vector<uint8_t> b(static_cast<size_t>(20 + rootLength));
    int at = QorChunk::WriteHeader(b.data(), 0, QOR_CHUNK_WORLD, static_cast<int32_t>(20 + rootLength));
    at = QorChunk::WriteInt32(b.data(), at, 1);
    at = QorChunk::WriteInt32(b.data(), at, nodes + 1);
    at = QorChunk::WriteInt32(b.data(), at, 1);
    for (int32_t k = 0; k < nodes; ++k) {
        const int32_t id = k + 1;
        if (k > 0)
            at = QorChunk::WriteInt32(b.data(), at, id);
        // A node's length includes the nodes under it: in a chain of 2 the root gets 890 and its
        // child 443.
        at = QorChunk::WriteHeader(b.data(), at, QOR_CHUNK_WORLD_NODE, kOwn * (nodes - k) + 4 * (nodes - k - 1));
        at = QorChunk::WriteHeader(b.data(), at, QOR_CHUNK_BASE_CLASS, 18);
        at = QorChunk::WriteInt32(b.data(), at, 0);
        at = QorChunk::WriteInt32(b.data(), at, id);
        at = QorChunk::WriteUInt8(b.data(), at, 0);
        at = QorChunk::WriteUInt8(b.data(), at, 1);
        // Colour and the four int32 fields keep the zeros the vector was filled with, as do the
        // larger fields stepped over below.
        at += 16 + 16;
        for (int e = 0; e < 7; ++e)
            at = QorChunk::WriteHeader(b.data(), at, 0xFFFF, 8);
        at += 64 + 256 + 4 + 1;
        at = QorChunk::WriteInt32(b.data(), at, k + 1 < nodes ? 1 : 0);
    }
    // The lengths in the headers were computed ahead of the writing, so ending exactly at the
    // buffer's end confirms that both agree.
    EXPECT_EQ(at, static_cast<int>(b.size()));
    return b;
}

TEST(QorWorldDepth, NestingUpToTheBoundLoadsAndOneLevelMoreIsRefused) {
    QorWorld world(nullptr);
    const std::vector<uint8_t> deepest = ChainScene(QorWorld::kMaxDepth);
    ASSERT_EQ(world.Load(View(deepest), 0), static_cast<int>(deepest.size()));
    // kMaxDepth counts levels below the root, so the deepest chain has kMaxDepth + 1 nodes, and
    // its last node has that number as its id.
    EXPECT_EQ(world.GetNodeCount(true), QorWorld::kMaxDepth + 1);
    EXPECT_EQ(world.FindNode(QorWorld::kMaxDepth + 1, false)->GetChildCount(), 0);

    const std::vector<uint8_t> tooDeep = ChainScene(QorWorld::kMaxDepth + 1);
    EXPECT_EQ(world.Load(View(tooDeep), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(world.GetNodeCount(true), QorWorld::kMaxDepth + 1);
}

// Seeded damage of a whole scene: every load fails cleanly with the open scene kept, or gives a
// consistent tree.
TEST_F(SceneChunkTest, FuzzedScenesFailCleanlyOrLoadAConsistentTree) {
    const std::vector<uint8_t> good = Saved();
    std::mt19937 random(20240611u);
    QorWorld open(nullptr);
    AddNode(open, open.GetRoot(), "Kept");
    int loadedCount = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        Damage(bytes, random);
        // One world serves all rounds, and a load that succeeds becomes the open scene of the next
        // round, so root and count are taken anew before each load.
        const QorWorldNode* rootBefore = open.GetRoot();
        const int32_t countBefore = open.GetNodeCount(true);
        const int result = open.Load(View(bytes), 0);
        if (result < 0) {
            ASSERT_EQ(open.GetRoot(), rootBefore) << "round " << round;
            ASSERT_EQ(open.GetNodeCount(true), countBefore) << "round " << round;
            continue;
        }
        ASSERT_LE(result, static_cast<int>(bytes.size()));
        ++loadedCount;
        // A world chunk without a root is valid, as the 16-byte record above shows, so there may
        // be no tree to walk.
        if (open.GetRoot() == nullptr)
            continue;
        // Every node of the tree is filed under its id, and only they are.
        int32_t treeCount = 0;
        std::vector<const QorWorldNode*> pending{open.GetRoot()};
        while (!pending.empty()) {
            const QorWorldNode* n = pending.back();
            pending.pop_back();
            ++treeCount;
            // FindNode with false passes over hidden nodes, so those are covered only by the count
            // below.
            if (!n->IsHidden()) {
                ASSERT_EQ(open.FindNode(n->GetId(), false), n) << "round " << round;
            }
            // An id at or above the next id could later be given to a second node.
            ASSERT_LT(n->GetId(), open.GetNextId());
            for (int i = 0; i < n->GetChildCount(); ++i)
                pending.push_back(n->GetChild(i));
        }
        // Equal numbers rule out entries left over from a scene that was replaced.
        ASSERT_EQ(treeCount, open.GetNodeCount(true)) << "round " << round;
    }
    EXPECT_GT(loadedCount, 0);
}

// A kind of node properties registered by its chunk tag, as the property kinds will be.
class CameraProperties : public QorNodeProperties {
public:
    CameraProperties() : QorNodeProperties(kKindCamera) {}
    QorNodeProperties* Clone() const override { return new CameraProperties(); }
    // 8 bytes for this chunk's header and 12 for what the base class writes inside it. It must
    // agree with the length Save puts in the header.
    int32_t GetSaveSize(int flags) const override { return 20; }
    int Save(uint8_t* buffer, int offset) const override {
        offset = QorChunk::WriteHeader(buffer, offset, kTagCamera, 20);
        return QorNodeProperties::Save(buffer, offset);
    }
    int Load(const QorLoadBuffer& buffer, int offset) override {
        QorChunkHeader header;
        const int next = QorChunk::ReadHeader(buffer, offset, header);
        if (next < 0)
            return QOR_LOAD_FAILED;
        if (!header.Is(kTagCamera))
            return header.end;
        // The base reader gets a buffer limited to this chunk's end, so it does not take in the
        // data that follows. On success the result is this chunk's end, wherever the base reader
        // stopped.
        return QorNodeProperties::Load(buffer.Limit(header.end), next) < 0 ? QOR_LOAD_FAILED : header.end;
    }
};

TEST_F(SceneChunkTest, PropertiesAreMadeByTheTagOfTheirChunk) {
    camera->SetProperties(new CameraProperties());
    const std::vector<uint8_t> bytes = Saved();

    // The built-in kinds are in place; the camera kind is taken out to see a tag nobody knows.
    delete QorNodeProperties::CreateForTag(QorNodeProperties::kTagCamera);
    // Registering nullptr takes the kind out. An unknown tag must not make the scene fail to load;
    // the camera gets generic properties instead.
    QorNodeProperties::RegisterKind(QorNodeProperties::kTagCamera, nullptr);
    QorWorld withoutKind(nullptr);
    ASSERT_GT(withoutKind.Load(View(bytes), 0), 0);
    const QorNodeProperties* base = withoutKind.FindNode(camera->GetId(), false)->GetProperties();
    EXPECT_EQ(dynamic_cast<const CameraProperties*>(base), nullptr);
    EXPECT_EQ(base->GetKindCode(), QorNodeProperties::kKindGeneric);

    // With the kind registered again, the same bytes must give a CameraProperties object, so the
    // difference between the two loads comes from the registry alone.
    ASSERT_TRUE(QorNodeProperties::RegisterKind(
        QorNodeProperties::kTagCamera, [] { return static_cast<QorNodeProperties*>(new CameraProperties()); }));
    QorWorld withKind(nullptr);
    ASSERT_GT(withKind.Load(View(bytes), 0), 0);
    const QorNodeProperties* loaded = withKind.FindNode(camera->GetId(), false)->GetProperties();
    EXPECT_NE(dynamic_cast<const CameraProperties*>(loaded), nullptr);
    EXPECT_EQ(loaded->GetKindCode(), QorNodeProperties::kKindCamera);
    EXPECT_EQ(withKind.FindNode(group->GetId(), false)->GetProperties()->GetKindCode(), 0);
    // The registry is shared by the whole process, so the built-in kinds are put back for tests
    // that run later.
    QorNodeProperties::RegisterBuiltInKinds();
}

} // namespace
