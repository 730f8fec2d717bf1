/*
 * Checks the agent behind undo and redo by feeding it one history record at a time. Nearly every
 * case runs through Cycle, which saves the scene, applies an edit, pushes the edit's record, then
 * undoes and redoes it. At each step it compares the saved bytes, the kind of record pushed on the
 * opposite list and the messages sent on the bus. The cases share one fixture, whose small tree,
 * history and listener carry state from one Cycle to the next, so the history has to be cleared
 * between two Cycles in the same test. The last cases leave Cycle aside to cover records that
 * cannot be performed, a key edit and the names of the kinds.
 */
#include "core/EngineTestSupport.h"

#include "core/ChunkTestSupport.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorStructAnimation.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorEnviormentHistory.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scenetools/QorSurfaceMoveRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine_test::AddNode;
using engine_test::BusListener;
using engine_test::FirstDifference;
using engine_test::Heard;
using engine_test::SaveScene;

using engine_test::AU;
using engine_test::SB;
using engine_test::VU;
using engine_test::WT;
// These five join the four shared short names so that an expected list fits on one line. The lists
// are compared element by element, so the order of the messages counts as well as their presence.
constexpr int32_t XU = QOR_MESSAGE_UI_XFORM_UPDATE;
constexpr int32_t SL = QOR_MESSAGE_UI_SURFACES_LIST;
constexpr int32_t SR = QOR_MESSAGE_UI_SURFACES_TOOLS_REBUILD;
constexpr int32_t SC = QOR_MESSAGE_SURFACE_CHANGED;
constexpr int32_t ST = QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE;

// A scene of a group holding two leaves and a light beside it; each case changes it as a command
// would, pushes the record that command pushes, and then undoes and redoes.
class HistoryAgentTest : public ::testing::Test {
protected:
    // First and Second sit at indices 0 and 1 of the group, which the swap case relies on. Cycle
    // updates the transforms before it saves the scene after an edit, so the tree is updated here
    // too and both snapshots start from the same footing.
    HistoryAgentTest() {
        root = global.GetWorld()->GetRoot();
        group = AddNode(global, root, "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
        first = AddNode(global, group, "First", QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3);
        second = AddNode(global, group, "Second", QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3);
        light = AddNode(global, root, "Light", QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2);
        root->UpdateTransform();
    }

    // The messages the agent sent since the last call.
    std::vector<int32_t> AgentMessages() {
        // Filters the listener's log by sender and keeps the order of arrival. Calling it and
        // ignoring the result is how the cases throw away messages that came before the step under
        // test.
        std::vector<int32_t> ids;
        for (const Heard& h : listener.heard) {
            if (h.sender == "QorHistoryAgent") {
                ids.push_back(h.id);
                // The payload is checked here for each agent message, so the cases need to compare
                // only the ids.
                EXPECT_EQ(h.param, 255);
                EXPECT_EQ(h.data, 0);
            }
        }
        // The whole log goes, messages of other senders included, so the next call starts from
        // nothing.
        listener.heard.clear();
        return ids;
    }

    struct Expectation {
        int32_t undoPushes; // the kind pushed on the redo list by the undo
        int32_t redoPushes; // the kind pushed on the undo list by the redo
        std::vector<int32_t> undoMessages;
        std::vector<int32_t> redoMessages;
    };

    // change applies the edit and returns its record; the scene saved before it must come back
    // on undo and the one after it on redo.
    // Records that hold a clone of a node give it an id of the world's: the world's next id is then
    // the only difference, and Cycle compares the scenes without it.
    std::vector<uint8_t> Scene() const {
        std::vector<uint8_t> bytes = SaveScene(global);
        if (ignoreNextNodeId && bytes.size() > 40) {
            // The position is worked out from the file itself: if the value at byte 12 is 100,
            // world is 108 and the four bytes from 120 on are set to zero.
            const size_t world = 8 + static_cast<size_t>(chunk_test::I32At(bytes, 12));
            // Zeroing the counter in both snapshots makes it equal on either side while all other
            // bytes are still compared.
            chunk_test::PutU32(bytes, world + 12, 0);
        }
        return bytes;
    }

    // Needs an empty history on entry, because it expects exactly one record on each list. It ends
    // in the redone state with one record on the undo list, and the cases go on from there with a
    // further Undo or with checks on the edited nodes.
    void Cycle(const std::function<QorHistoryRecord*()>& change, const Expectation& expected) {
        // Anything the case builds before calling Cycle is already part of this snapshot; only
        // what change does may differ afterwards.
        const std::vector<uint8_t> before = Scene();
        QorHistoryRecord* record = change();
        root->UpdateTransform();
        const std::vector<uint8_t> after = Scene();
        global.GetHistory().PushUndo(record);
        // Drops whatever was sent during the edit and the push, so that the next call returns the
        // messages of Undo alone.
        AgentMessages();

        global.GetHistory().Undo();
        if (compareScenes) {
            EXPECT_EQ(FirstDifference(Scene(), before), -1) << "after undo";
        }
        // Guards the GetRedoAt(0) below. A failed assertion leaves Cycle only, so the calling test
        // still runs its remaining checks.
        ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);
        EXPECT_EQ(global.GetHistory().GetRedoAt(0)->GetKind(), expected.undoPushes);
        EXPECT_EQ(AgentMessages(), expected.undoMessages);

        global.GetHistory().Redo();
        if (compareScenes) {
            EXPECT_EQ(FirstDifference(Scene(), after), -1) << "after redo";
        }
        // Still one after the redo: Undo took the pushed record off the list and Redo put a new
        // one in its place.
        ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
        EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), expected.redoPushes);
        EXPECT_EQ(AgentMessages(), expected.redoMessages);
    }

    // Members are built in the order declared: the engine first, then the reference into it, then
    // the listener that needs that reference. They are destroyed in reverse, so the listener goes
    // while the engine still exists.
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    BusListener listener{global};
    // Has to be set before Cycle is called, since Scene reads it for each snapshot.
    bool ignoreNextNodeId = false;
    // Restoring a node from a clone copies its surface records anew, and the record list hands
    // out fresh ids for that: the scenes then differ in their id counters and are checked by
    // their content instead.
    bool compareScenes = true;
    QorWorldNode* root;
    QorWorldNode* group;
    QorWorldNode* first;
    QorWorldNode* second;
    QorWorldNode* light;
};

TEST_F(HistoryAgentTest, NodeCreateHidesAndBringsBackTheSameNode) {
    // Built outside the edit, so an id drawn from the world for it is spent before the first
    // snapshot and the counter does not differ between the scenes.
    auto* box = new QorWorldNode(global.GetWorld(), root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                 new QorNodeProperties());
    box->SetName("Box");
    Cycle(
        [&] {
            root->AddChild(box);
            auto* record = new QorHistoryRecord(5, "Create Box");
            record->SetNode(0, box);
            return record;
        },
        {5, 5, {WT, SB, VU}, {WT, SB, VU}});
    // Cycle ended with a redo, so the box is back in the tree, shown and selected.
    EXPECT_FALSE(box->IsHidden());
    EXPECT_EQ(box->GetParent(), root);
    EXPECT_EQ(global.GetSelection().GetAt(0), box->GetId());
    // Undoes the record that the redo pushed, not the one the case made, which shows that the
    // pushed record is complete enough to work from.
    global.GetHistory().Undo();
    EXPECT_TRUE(box->IsHidden());
    // The box is gone from the root's children but is still read through the pointer, so the node
    // has to outlive its removal from the tree.
    EXPECT_EQ(root->FindChildById(box->GetId()), nullptr);
}

TEST_F(HistoryAgentTest, NodeDeleteAndUndeletePushEachOther) {
    // The kinds alternate: undoing 6 pushes 7, and redoing that 7 pushes 6 again. The lists differ
    // too, as AU is expected from the undo and not from the redo.
    Cycle(
        [&] {
            // The record holds the node before the tree lets go of it.
            auto* record = new QorHistoryRecord(6, "Delete Light");
            record->SetNode(0, light);
            light->GetParent()->RemoveChildById(light->GetId(), false);
            // Set after the removal, so the light names root as its parent while it is out of the
            // tree.
            light->SetParent(root);
            light->SetHidden(true);
            return record;
        },
        {7, 6, {WT, SB, VU, AU}, {WT, SB, VU}});
    // The text has to pass through both pushed records, although the kind changed twice on the
    // way.
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Delete Light");
}

TEST_F(HistoryAgentTest, RenameKeepsTheSameActionInTheEditMenu) {
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(8, "Change Name to Crate");
            record->SetTarget(first);
            // The old name must be stored before SetName runs. Undo puts it back and pushes a
            // record of the same kind for the way forward.
            record->SetString(0, first->GetName());
            first->SetName("Crate");
            return record;
        },
        {8, 8, {WT, SB, VU}, {WT, SB, VU}});
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Change Name to Crate");
    global.GetHistory().Undo();
    // The redo entry keeps the wording of the edit, although the node is called First again at
    // this point.
    EXPECT_EQ(global.GetHistory().GetRedoAt(0)->GetDescription().ToStdString(), "Change Name to Crate");
    EXPECT_EQ(first->GetName().ToStdString(), "First");
}

TEST_F(HistoryAgentTest, ColourAndTransformChanges) {
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(9, "Change Color of First");
            record->SetTarget(first);
            // The old colour travels in a dependency link slot, read before SetColor replaces it.
            record->SetDependencyLink(0, first->GetColor());
            first->SetColor(QorColor(0.1f, 0.2f, 0.3f, 1.0f));
            return record;
        },
        {9, 9, {SB, VU, AU}, {SB, VU, AU}});
    // Without this the first record would still be on the undo list and the next Cycle would count
    // two.
    global.GetHistory().Clear();
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(10, "XForm Second");
            record->SetTarget(second);
            // Both clones are taken before the edit. The step changes the transform, and it also
            // adds a key to a colour track, so the record needs the transform and the tracks to
            // give everything back.
            record->SetTransform(0, second->GetTransform().Clone());
            record->SetAnimatable(0, second->GetColorTracks().Clone());
            record->SetDependencyLink(0, second->GetColor());
            second->GetTransform().SetTranslate(3.0, -2.0, 1.0, 0.0);
            second->GetTransform().UpdateMatrices();
            second->GetColorTracks().Find("Color.Green")->InsertKey(QorControllerKey(5.0f, 0.5));
            // The matrices of the transform are refreshed first and the node's own update follows,
            // so the node works from the new translation.
            second->UpdateTransform();
            return record;
        },
        {10, 10, {SB, VU, AU}, {SB, VU, AU}});
    global.GetHistory().Clear();
    // Second still stands at the translation 3, -2, 1 that the previous redo left, so the reset
    // has something to change and the undo something to bring back.
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(16, "Reset XForm Second");
            record->SetTarget(second);
            record->SetTransform(0, second->GetTransform().Clone());
            QorNodeXForm& t = second->GetTransform();
            t.SetTranslate(0, 0, 0, 0);
            t.SetRotate(0, 0, 0, 0);
            t.SetPivot(0, 0, 0, 0);
            // Scale rests at 1 where the other parts rest at 0; a scale of 0 would flatten the
            // object.
            t.SetScale(1, 1, 1, 0);
            t.UpdateMatrices();
            second->UpdateTransform();
            return record;
        },
        {16, 16, {SB, VU, AU}, {SB, VU, AU}});
}

TEST_F(HistoryAgentTest, MoveSwapAndCollapseOfTheTree) {
    Cycle(
        [&] {
            // The record holds the parent to go back to.
            auto* record = new QorHistoryRecord(11, "Move Light to World");
            record->SetNode(0, light);
            record->SetNode(1, group);
            record->SetNode(2, root);
            // The light joins the group before it leaves the root, so at no moment is it without a
            // place in the tree.
            group->AddChild(light);
            light->SetParent(group);
            // Passes true with the new parent already set, and no SetParent follows. The removals
            // in these cases that pass false set the parent again afterwards.
            root->RemoveChildById(light->GetId(), true);
            return record;
        },
        {11, 11, {WT, SB, VU}, {WT, SB, VU}});
    global.GetHistory().Clear();
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(12, "Swap First <-> Second");
            record->SetNode(0, first);
            record->SetNode(1, second);
            // After the first ReplaceChild the group holds Second in both slots and First in
            // neither. The extra references keep the nodes alive until First is put in slot 1, and
            // the two Release calls then balance them.
            first->AddRef();
            second->AddRef();
            group->ReplaceChild(0, second);
            group->ReplaceChild(1, first);
            first->Release();
            second->Release();
            return record;
        },
        {12, 12, {WT, SB, VU}, {WT, SB, VU}});
}

TEST_F(HistoryAgentTest, CollapseOfANodeWithOneChild) {
    // Builds the chain light, middle, leaf ahead of Cycle, so the first snapshot contains it. The
    // edit shortens it to light, leaf.
    QorWorldNode* middle = AddNode(global, light, "Middle", QorWorldNode::kKindHelper, QorWorldNode::kRoleGroup, 17);
    QorWorldNode* leaf = AddNode(global, middle, "Leaf", QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3);
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(13, "Collapse Middle");
            // Slot 0 is the node that goes, slot 1 the parent it is taken from and slot 2 the
            // child that moves up.
            record->SetNode(0, middle);
            record->SetNode(1, light);
            record->SetNode(2, leaf);
            light->AddChild(leaf);
            leaf->SetParent(light);
            // The leaf is already a child of the light here, so taking it out of the middle node
            // does not leave it homeless. Middle is then removed empty.
            middle->RemoveChildById(leaf->GetId(), true);
            light->RemoveChildById(middle->GetId(), false);
            middle->SetParent(light);
            middle->SetHidden(true);
            return record;
        },
        {13, 13, {WT, SB, VU}, {WT, SB, VU}});
}

TEST_F(HistoryAgentTest, GroupMadeFromALeafComesApartAndBackTogether) {
    auto* made = new QorWorldNode(global.GetWorld(), root, QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4,
                                  new QorNodeProperties());
    made->SetName("Group 2");
    Cycle(
        [&] {
            root->AddChild(made);
            light->SetParent(made);
            made->AddChild(light);
            root->RemoveChildById(light->GetId(), false);
            // Set a second time after the removal from root, so that the new group stands as the
            // parent whatever the removal did to that link.
            light->SetParent(made);
            // The record can be made after the edit because it holds only the three nodes and no
            // value that the edit overwrites.
            auto* record = new QorHistoryRecord(17, "Group Light");
            record->SetNode(0, made);
            record->SetNode(1, light);
            record->SetNode(2, root);
            return record;
        },
        {17, 17, {WT, SB, VU}, {WT, SB, VU}});
    EXPECT_EQ(light->GetParent(), made);
    EXPECT_EQ(global.GetSelection().GetAt(0), made->GetId());
    global.GetHistory().Undo();
    EXPECT_TRUE(made->IsHidden());
    // The light is a direct child of the root again, while the hidden group can still be used by a
    // redo.
    EXPECT_EQ(root->FindChildById(light->GetId()), light);
}

TEST_F(HistoryAgentTest, FreezeAndPropertiesRestoreWholeObjects) {
    // The edit clones a node, which draws an id from the world between the two snapshots.
    ignoreNextNodeId = true;
    Cycle(
        [&] {
            // Cloned before the scale changes, so slot 1 of the record keeps the old state next to
            // the live node in slot 0.
            QorWorldNode* clone = first->Clone();
            clone->SetHidden(true);
            auto* record = new QorHistoryRecord(15, "Freeze XForm First");
            record->SetNode(0, first);
            record->SetNode(1, clone);
            first->GetTransform().SetScale(2.0, 2.0, 2.0, 0.0);
            first->GetTransform().UpdateMatrices();
            first->UpdateTransform();
            return record;
        },
        {15, 15, {SB, VU, AU}, {SB, VU, AU}});
    // The clone was hidden when it was stored; restoring from it must not pass that flag on to the
    // live node.
    EXPECT_FALSE(first->IsHidden());
    global.GetHistory().Clear();
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(18, "Properties Change of Second");
            record->SetTarget(second);
            // The clone has to come before SetProperties, which puts a new object in place of the
            // one being copied.
            record->SetModifierCopy(0, second->GetProperties()->Clone());
            second->SetProperties(new QorNodeProperties(QorNodeProperties::kKindObject));
            return record;
        },
        {18, 18, {VU}, {VU}});
}

TEST_F(HistoryAgentTest, SurfaceRecordsCopyBackWithTheirIds) {
    QorSurfaceInfoList& infos = first->GetSurfaceInfos();
    // Added before Cycle, so both surfaces belong to the scene that undo must reproduce.
    infos.Add(new QorSurfaceInfo(nullptr, 1, "Top"));
    infos.Add(new QorSurfaceInfo(nullptr, 1, "Side"));
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(31, "Surface(s) Properties Change");
            record->SetTarget(first);
            for (int i = 0; i < infos.GetCount(); ++i) {
                QorSurfaceInfo* copy = infos.GetAt(i)->Clone(&infos);
                // The copy takes over the id of the surface it came from, so that the values can
                // go back under the ids the scene had before.
                copy->SetId(infos.GetAt(i)->GetId());
                copy->SetOwnedByRecord(true);
                record->SetSurfaceInfo(i, copy);
            }
            // Only Side changes, yet the record copies both surfaces; the byte comparison shows
            // that Top comes through unaltered as well.
            infos.GetAt(1)->SetName("Renamed");
            return record;
        },
        {31, 31, {SL, SR, VU, SC}, {SL, SR, VU, SC}});
}

// The records of the surface tools hold what the step took out; undo puts it back.
TEST_F(HistoryAgentTest, SurfaceToolsPutBackWhatTheirRecordsHold) {
    compareScenes = false;
    QorSurfaceInfoList& infos = first->GetSurfaceInfos();
    infos.Add(new QorSurfaceInfo(nullptr, 1, "Top"));
    infos.Add(new QorSurfaceInfo(nullptr, 1, "Side"));
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(35, "Delete Surfaces");
            record->SetTarget(first);
            // The edit itself happens inside this call: TakeByIds takes Side out of the list, and
            // what it returns goes into the record to be put back.
            QorSurfaceMoveRecord::SetPutBack(*record, {}, infos.TakeByIds({infos.GetAt(1)->GetId()}));
            return record;
        },
        {35, 35, {SL, ST, SB, VU, SC}, {SL, ST, SB, VU, SC}});
    ASSERT_EQ(infos.GetCount(), 1);
    EXPECT_EQ(infos.GetAt(0)->GetName().ToStdString(), "Top");
    global.GetHistory().Undo();
    ASSERT_EQ(infos.GetCount(), 2);
    // Side returns to index 1, after Top, and not merely to the list.
    EXPECT_EQ(infos.GetAt(1)->GetName().ToStdString(), "Side");
    EXPECT_FALSE(first->IsHidden());
    EXPECT_EQ(first->GetParent(), group);
    // Leaves Top alone in the list, so that it is at index 0 when the detach step below takes it.
    global.GetHistory().Redo();
    EXPECT_EQ(infos.GetCount(), 1);
    global.GetHistory().Clear();

    auto* detached = new QorWorldNode(global.GetWorld(), root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                      new QorNodeProperties());
    detached->SetName("Detached");
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(36, "Detach Surfaces");
            record->SetTarget(first);
            // The new node goes in slot 1, while the node that loses its surface is the target.
            record->SetNode(1, detached);
            // The detached node gets a surface of its own; the one taken from First goes to the
            // record instead.
            detached->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, 1, "Top"));
            QorSurfaceMoveRecord::SetPutBack(*record, {}, infos.TakeByIds({infos.GetAt(0)->GetId()}));
            root->AddChild(detached);
            return record;
        },
        {36, 36, {SL, ST, WT, SB, VU, SC}, {SL, ST, WT, SB, VU, SC}});
    EXPECT_EQ(global.GetSelection().GetAt(0), detached->GetId());
    EXPECT_FALSE(detached->IsHidden());
    EXPECT_EQ(infos.GetCount(), 0);
    global.GetHistory().Undo();
    EXPECT_TRUE(detached->IsHidden());
    EXPECT_EQ(root->FindChildById(detached->GetId()), nullptr);
    EXPECT_EQ(infos.GetCount(), 1);
    // The selection follows the step: the detached node after a redo, the node it came from after
    // an undo.
    EXPECT_EQ(global.GetSelection().GetAt(0), first->GetId());
}

TEST_F(HistoryAgentTest, ToolsMoveAndCreateNodes) {
    Cycle(
        [&] {
            auto* record = new QorHistoryRecord(69, "Align");
            record->SetNode(0, first);
            record->SetNode(1, light);
            // Transform slots run parallel to node slots: transform 0 belongs to First and
            // transform 1 to the light.
            record->SetTransform(0, first->GetTransform().Clone());
            record->SetTransform(1, light->GetTransform().Clone());
            first->GetTransform().SetTranslate(1, 1, 1, 0);
            light->GetTransform().SetTranslate(1, 1, 1, 0);
            // Only the local matrices are refreshed here; Cycle updates the whole tree from the
            // root right after the edit.
            first->GetTransform().UpdateMatrices();
            light->GetTransform().UpdateMatrices();
            return record;
        },
        {69, 69, {XU, VU}, {XU, VU}});
    global.GetHistory().Clear();
    auto* a = new QorWorldNode(global.GetWorld(), root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                               new QorNodeProperties());
    auto* b = new QorWorldNode(global.GetWorld(), root, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                               new QorNodeProperties());
    Cycle(
        [&] {
            root->AddChild(a);
            root->AddChild(b);
            auto* record = new QorHistoryRecord(73, "Array Circular");
            record->SetNode(0, a);
            record->SetNode(1, b);
            return record;
        },
        {73, 73, {WT, SB, VU}, {WT, SB, VU}});
    // The redo selects all the nodes the record holds, not just the one in slot 0.
    EXPECT_EQ(global.GetSelection().GetCount(), 2);
}

TEST_F(HistoryAgentTest, RecordsItCannotPerformChangeNothingAndPushNothing) {
    // A second world beside the engine's, so that the stranger is a valid node which the agent's
    // own world does not contain.
    QorWorld elsewhere(nullptr);
    auto* stranger = new QorWorldNode(&elsewhere, elsewhere.GetRoot(), QorWorldNode::kKindObject,
                                      QorWorldNode::kRoleLeaf, 3, new QorNodeProperties());
    elsewhere.GetRoot()->AddChild(stranger);
    const std::vector<uint8_t> scene = SaveScene(global);
    // Functions rather than finished records, so that each one is built only when its turn comes
    // and the history has been cleared.
    const std::vector<std::function<QorHistoryRecord*()>> records = {
        [] { return new QorHistoryRecord(2, "Resource Delete"); },
        [] { return new QorHistoryRecord(3, "Resource Delete"); },
        [] { return new QorHistoryRecord(4, "Resource Change"); },
        [] { return new QorHistoryRecord(19, "Laser"); },
        // A transformation whose modifier is not in the node's stack.
        [&] {
            auto* r = new QorHistoryRecord(20, "Transformation Add - Bend");
            r->SetTarget(first);
            r->SetId(0, 1);
            return r;
        },
        // No target.
        [&] {
            auto* r = new QorHistoryRecord(18, "Properties Change of First");
            r->SetModifierCopy(0, first->GetProperties()->Clone());
            return r;
        },
        // A surface record id that names nothing any more.
        [&] {
            auto* r = new QorHistoryRecord(32, "Surface Mapping Change");
            r->SetTarget(first);
            // First has no surfaces in this case, so no id can match.
            r->SetId(0, 77);
            auto* copy = new QorSurfaceInfo(nullptr, 1, "Gone");
            copy->SetOwnedByRecord(true);
            r->SetSurfaceInfo(0, copy);
            return r;
        },
        // A node of another world, and a record without its node.
        [&] {
            auto* r = new QorHistoryRecord(5, "Create Stranger");
            r->SetNode(0, stranger);
            return r;
        },
        [] { return new QorHistoryRecord(7, "Delete"); },
        [&] {
            // Only the moved node is given; slots 1 and 2, which hold the parents in a complete
            // record, stay empty.
            auto* r = new QorHistoryRecord(11, "Move");
            r->SetNode(0, first);
            return r;
        },
    };
    for (size_t i = 0; i < records.size(); ++i) {
        global.GetHistory().Clear();
        global.GetHistory().PushUndo(records[i]());
        // Empties the log after the push, so that the check below sees only what Undo sent.
        AgentMessages();
        global.GetHistory().Undo();
        // The index printed on failure counts from 0 in the list above: 4 is the transformation
        // and 6 the surface mapping.
        EXPECT_EQ(global.GetHistory().GetRedoCount(), 0) << i;
        EXPECT_TRUE(AgentMessages().empty()) << i;
        // The same first snapshot serves every round, so a change that one record slips in would
        // show in the later rounds too.
        EXPECT_EQ(FirstDifference(SaveScene(global), scene), -1) << i;
    }
    EXPECT_EQ(stranger->GetParent(), elsewhere.GetRoot());
}

TEST_F(HistoryAgentTest, EnviormentChangeGivesBackTheValuesAndKeys) {
    QorStructEnviorment& environment = *global.GetEnvironment();
    Cycle(
        [&] {
            // Made before the setters run, because the record must carry the old values.
            QorHistoryRecord* record = QorEnviormentHistory::MakeRecord(environment);
            environment.SetFogHalfDistance(2.5);
            environment.SetFogColor(0.1f, 0.2f, 0.3f, 1.0f);
            environment.SetBackgroundTextureId(-1);
            // Adds a key after the value is set, so the step changes a track as well as plain
            // values, and undo has to remove the key too.
            environment.Find(QorString("Fog Half Distance"))->SetKeyAtCurrentTime();
            return record;
        },
        {76, 76, {AU, VU}, {AU, VU}});
    EXPECT_DOUBLE_EQ(environment.GetFogHalfDistance(), 2.5);
    EXPECT_EQ(environment.Find(QorString("Fog Half Distance"))->GetKeyCount(), 1);
}

// Fault: the agent answered the controllers' notice by writing every curve of the scene at the
// current time, so an undone key edit put back every value the user had set and not keyed.
TEST_F(HistoryAgentTest, AnUndoneKeyEditWritesItsTrackAndLeavesAnotherValueAsSet) {
    const auto x = [](QorWorldNode* node) { return node->GetTransform().Find(QorString("Translate X")); };
    const auto read = [](const QorController* track) {
        // Starts from a value that no track has in this test, so a read that writes nothing fails
        // the comparison.
        double value = -1.0;
        track->ReadVariable(value);
        return value;
    };
    global.GetAnimation()->SetCurrentTime(0.0);
    x(first)->InsertKey(QorControllerKey(0.0f, 1.0));
    x(second)->InsertKey(QorControllerKey(0.0f, 3.0));
    // Applies the keys, which gives 1 on First and 3 on Second, before Second is moved away from
    // its key.
    global.GetWorld()->ApplyAtTime(0.0);
    // Set on Second and not keyed.
    x(second)->WriteVariable(9.0);
    // The key of First edited as the animation editor does.
    x(first)->RecordChangeForUndo();
    x(first)->GetKey(0)->SetValue(5.0);
    x(first)->ApplyAtTime(0.0);
    ASSERT_EQ(read(x(first)), 5.0);

    global.GetHistory().Undo();
    EXPECT_EQ(x(first)->GetKey(0)->GetValue(), 1.0);
    EXPECT_EQ(read(x(first)), 1.0);
    // Had undo applied all the tracks at time 0, Second would read 3 here, the value of its key.
    EXPECT_EQ(read(x(second)), 9.0);
    global.GetHistory().Redo();
    EXPECT_EQ(read(x(first)), 5.0);
    EXPECT_EQ(read(x(second)), 9.0);
}

TEST(QorHistoryKindNamesTest, NamesOfTheKinds) {
    // A sample of the table: kinds 2 and 3 share one name, and numbers on either side of the
    // range, 77 and -3, give the same text as 0.
    const std::pair<int32_t, const char*> names[] = {{0, "Undefined"},
                                                     {1, "Controller Change"},
                                                     {2, "Resource Delete"},
                                                     {3, "Resource Delete"},
                                                     {5, "Node Create"},
                                                     {19, "Node Change Laser Settings"},
                                                     {31, "Surface(s) Properties Change"},
                                                     {45, "Constrain Disable"},
                                                     {65, "Selector Change Material"},
                                                     {75, "Tool Merge"},
                                                     {76, "Enviorment Change"},
                                                     {77, "Undefined"},
                                                     {-3, "Undefined"}};
    for (const auto& [kind, name] : names)
        EXPECT_EQ(QorHistoryManager::GetKindName(kind).ToStdString(), name) << kind;
}

} // namespace
