// Undo and redo of a light's effect settings ("LightFX Change") through the engine's history:
// the settings and tracks come back, each step pushes its opposite record, and a record whose
// light is gone does nothing.

#include "core/EngineTestSupport.h"

#include "core/ChunkTestSupport.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorHistoryRecord.h"
#include "engine/QorHistoryAgent.h"
#include "scene/QorLight.h"
#include "scene/QorLightFXHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using chunk_test::SaveBytes;
using engine_test::AddNode;
using engine_test::BusListener;
using engine_test::Heard;
namespace FX = QorLightFXHistory;

class LightFXUndo : public ::testing::Test {
protected:
    LightFXUndo() {
        // The node comes first because the light is built with its id. The light is then added to
        // the resource manager of the same engine.
        node =
            AddNode(global, global.GetWorld()->GetRoot(), "Lamp", QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2);
        light = new QorLight(global.GetWorld(), node->GetId());
        global.GetResourceManager().Add(light);
    }
    std::vector<int32_t> AgentMessages() {
        std::vector<int32_t> ids;
        for (const Heard& h : listener.heard)
            if (h.sender == "QorHistoryAgent")
                ids.push_back(h.id);
        listener.heard.clear();
        return ids;
    }
    // An edit as the effect window makes it: the record first, then the change.
    void Edit() {
        global.GetHistory().PushUndo(FX::MakeRecord(node, 7, *light));
        QorLightFX::Fields f = light->GetEffects().GetFields();
        f.glowType = QorLightFX::kEffectBall;
        f.glowIntensity = 4.0;
        // The fields are read out as a copy, so the changes reach the light only when the whole
        // set is written back.
        light->GetEffects().SetFields(f);
        // Adds a key besides the settings, so that a record which restored only the fields would
        // fail the byte comparison.
        light->GetEffects().Find("Halo Size")->InsertKey(QorControllerKey(5.0f, 0.75));
    }

    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    BusListener listener{global};
    QorWorldNode* node = nullptr;
    QorLight* light = nullptr;
};

TEST_F(LightFXUndo, UndoAndRedoSwapTheEffectsAndTheirTracks) {
    EXPECT_TRUE(QorHistoryAgent::Performs(FX::kLightFXChange));
    const std::vector<uint8_t> before = SaveBytes(light->GetEffects());
    Edit();
    const std::vector<uint8_t> after = SaveBytes(light->GetEffects());
    // Makes sure the edit shows in the saved bytes; otherwise the comparisons after Undo and Redo
    // would prove nothing.
    ASSERT_NE(before, after);
    ASSERT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription(), QorString("LightFX Change"));
    AgentMessages();

    global.GetHistory().Undo();
    EXPECT_EQ(SaveBytes(light->GetEffects()), before);
    ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);
    // Read before Redo is called, since that takes the record off the list.
    const QorHistoryRecord* redo = global.GetHistory().GetRedoAt(0);
    EXPECT_EQ(redo->GetKind(), FX::kLightFXChange);
    EXPECT_EQ(redo->GetDescription(), QorString("LightFX Change"));
    // The 7 given to MakeRecord has to be carried over to the record that the undo pushes.
    EXPECT_EQ(redo->GetId(0), 7);
    EXPECT_EQ(AgentMessages(), (std::vector<int32_t>{QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE,
                                                     QOR_MESSAGE_ANIMATION_UPDATE}));

    global.GetHistory().Redo();
    EXPECT_EQ(SaveBytes(light->GetEffects()), after);
    EXPECT_EQ(light->GetEffects().Find("Halo Size")->GetKeyCount(), 1);
    ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
    // A second undo runs on the record pushed by the redo, so both pushed records are tried out.
    global.GetHistory().Undo();
    EXPECT_EQ(SaveBytes(light->GetEffects()), before);
}

// The window's edit of one setting, then a track set from outside as a word sets it (the command
// line first closes the step): Undo and Redo move the window's setting alone.
TEST_F(LightFXUndo, AnEditsUndoKeepsAValueSetSince) {
    global.GetHistory().PushUndo(FX::MakeRecord(node, 7, *light));
    QorLightFX::Fields f = light->GetEffects().GetFields();
    const QorLightFX::Fields before = f;
    f.glowType = QorLightFX::kEffectBall;
    light->GetEffects().SetFields(f);
    // Closes the step before the track is written, so that the 3.5 counts as a later change and
    // not as part of this edit.
    global.GetHistory().SealNewest();
    QorController* size = light->GetEffects().Find("LightFX Size");
    ASSERT_NE(size, nullptr);
    size->WriteVariable(3.5);
    global.GetHistory().Undo();
    EXPECT_EQ(light->GetEffects().GetFields().glowType, before.glowType);
    double value = 0.0;
    // The track is looked up again instead of read through size, so the check does not depend on
    // the old pointer outlasting the undo.
    ASSERT_TRUE(light->GetEffects().Find("LightFX Size")->ReadVariable(value));
    EXPECT_EQ(value, 3.5);
    global.GetHistory().Redo();
    EXPECT_EQ(light->GetEffects().GetFields().glowType, QorLightFX::kEffectBall);
    ASSERT_TRUE(light->GetEffects().Find("LightFX Size")->ReadVariable(value));
    // The redo must be as narrow as the undo: the glow type moves forward again and the 3.5 is
    // still there.
    EXPECT_EQ(value, 3.5);
}

TEST_F(LightFXUndo, RecordWithoutItsLightOrCopyDoesNothing) {
    auto* record = new QorHistoryRecord(FX::kLightFXChange, FX::kDescription);
    record->SetTarget(node);
    // The record has its node but neither light nor copy. The light is added next, which leaves
    // just the copy lacking, and the answer must again be null.
    EXPECT_EQ(FX::Perform(*record), nullptr);
    record->SetResource(0, light);
    EXPECT_EQ(FX::Perform(*record), nullptr);
    // This record never went to the history, so the test deletes it itself.
    delete record;
    // A kind one above the right one is turned down on its number, before its empty slots could
    // matter.
    QorHistoryRecord other(FX::kLightFXChange + 1, "x");
    EXPECT_EQ(FX::Perform(other), nullptr);
}

} // namespace
