/*
 * Drives the undo agent through a history manager and a resource manager and checks what each step
 * does to shaders, materials, textures and surfaces. Most tests push a record describing a change
 * and call Undo and Redo, which reach the agent over the recorder's bus. The agent applies the
 * record and leaves a counterpart for the opposite direction, so the tests check the state, the
 * redo record and the messages sent.
 */
#include "ShaderTestSupport.h"

#include "core/BusRecorder.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "scene/QorSurfaceInfo.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "textures/QorTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace shader_test;

namespace {

// Takes the resource's saved form as one value, so two states can be compared without listing
// fields. The size must come from the same argument Save gets, or Save could write past the
// buffer.
std::vector<uint8_t> Bytes(const QorResource& resource) {
    std::vector<uint8_t> bytes(static_cast<size_t>(resource.GetSaveSize(0)));
    resource.Save(bytes.data(), 0);
    return bytes;
}

class ShaderUndoAgentTest : public ::testing::Test {
protected:
    ShaderUndoAgentTest() {
        agent.SetServices(&history, &resources);
        agent.JoinBus(recorder.Bus());
    }
    // Leaves the bus while it still exists: the members are destroyed after this body, the agent
    // first and the recorder last.
    ~ShaderUndoAgentTest() override { agent.JoinBus(nullptr); }

    // The agent's messages as (id, data) pairs.
    std::vector<std::pair<int32_t, intptr_t>> Sent() {
        std::vector<std::pair<int32_t, intptr_t>> out;
        for (const auto& m : recorder.messages)
            if (m.sender == "QorShaderUndoRedoAgent") {
                EXPECT_EQ(m.param, 255);
                out.emplace_back(m.id, m.data);
            }
        // Emptied after each read, so the next call reports only what was sent since then.
        recorder.messages.clear();
        return out;
    }
    // fill runs before the push because the record must be complete when the history takes it;
    // clearing the recording lets the next Sent start with the undo's own messages.
    void Push(int32_t kind, QorResource* resource, const std::function<void(QorHistoryRecord&)>& fill = {}) {
        auto* record = new QorHistoryRecord(kind, "step");
        record->SetResource(0, resource);
        if (fill)
            fill(*record);
        history.PushUndo(record);
        recorder.messages.clear();
    }

    vantor_test::BusRecorder recorder;
    QorHistoryManager history{recorder.Bus()};
    QorResourceManager resources{nullptr};
    QorShaderUndoRedoAgent agent;
};

TEST_F(ShaderUndoAgentTest, AddedShaderIsTakenOutAndPutBackUnderItsId) {
    auto* shader = new QorShader();
    // This extra reference keeps the shader alive for the checks after undo has taken it out of
    // the manager.
    shader->AddRef();
    const int32_t id = resources.Add(shader);
    Push(QorHistoryKind::kShaderAdd, shader);

    history.Undo();
    EXPECT_EQ(resources.Find(id, false), nullptr);
    EXPECT_TRUE(shader->IsHidden());
    ASSERT_EQ(history.GetRedoCount(), 1);
    EXPECT_EQ(history.GetRedoAt(0)->GetKind(), QorHistoryKind::kShaderAdd);
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{{QOR_MESSAGE_SHADER_DELETED, id},
                                                                 {QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_ALL, 0}}));
    history.Redo();
    EXPECT_EQ(resources.Find(id, false), shader);
    EXPECT_FALSE(shader->IsHidden());
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{{QOR_MESSAGE_SHADER_ADDED, id},
                                                                 {QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_ALL, 0}}));
    // A removal undone puts the material back.
    auto* material = new QorMaterial();
    material->AddRef();
    const int32_t materialId = resources.Add(material);
    Push(QorHistoryKind::kMaterialRemove, material);
    // Pushing a record performs no change, so the removal is made by hand before it is undone.
    material->SetHidden(true);
    resources.Remove(materialId);
    history.Undo();
    EXPECT_EQ(resources.Find(materialId, false), material);
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{{QOR_MESSAGE_MATERIAL_ADDED, materialId},
                                                                 {QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_ALL, 0}}));
    material->Release();
    shader->Release();
}

TEST_F(ShaderUndoAgentTest, NameChangesSwapBackAndForth) {
    auto* texture = new QorTexture();
    texture->SetName("New");
    const int32_t id = resources.Add(texture);
    // The record holds the name to restore. Undo swaps it with the current one: Old goes to the
    // texture, New into the redo record, and redo repeats the swap.
    Push(QorHistoryKind::kTextureChangeName, texture, [](QorHistoryRecord& r) { r.SetString(0, "Old"); });
    history.Undo();
    EXPECT_EQ(texture->GetName(), QorString("Old"));
    EXPECT_EQ(history.GetRedoAt(0)->GetString(0), QorString("New"));
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{{QOR_MESSAGE_TEXTURE_CHANGED, id},
                                                                 {QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_NAME, 0}}));
    history.Redo();
    EXPECT_EQ(texture->GetName(), QorString("New"));
}

TEST_F(ShaderUndoAgentTest, BlockEditsGiveTheSameSavedBytes) {
    auto* shader = new QorShader();
    resources.Add(shader);
    shader->GetData()->AddInput(new QorShaderInput(F, "Rough"));
    shader->GetData()->AddSourceLine("#surfaceAmbient");
    auto* material = new QorMaterial();
    resources.Add(material);
    // The shader id comes first, as UpdateInputs needs it to give slot 1 the Rough input that
    // GetInput(1, 0) edits below.
    material->GetData()->SetShaderId(1, shader->GetId());
    material->UpdateInputs(1);

    struct Edit {
        QorResource* resource;
        int32_t kind;
        std::function<void()> change;
        int32_t update;
    };
    const Edit edits[] = {
        {shader, QorHistoryKind::kShaderChangeInputs,
         [&] {
             shader->GetData()->AddInput(new QorShaderInput(C, "Tint"));
             shader->GetData()->AddSourceLine("return cTint;");
         },
         QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_INPUTS},
        {material, QorHistoryKind::kMaterialChangeProperties,
         [&] {
             material->GetData()->ior = 2.5;
             material->GetData()->GetInput(1, 0)->floatValue = 0.75;
         },
         QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_PROPERTIES},
        {material, QorHistoryKind::kMaterialKey, [&] { material->GetData()->glowIntensity = 3.0; },
         QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_KEY},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.kind);
        const std::vector<uint8_t> before = Bytes(*edit.resource);
        // The parameters are cloned before the change, so the record holds the state undo must
        // bring back.
        Push(edit.kind, edit.resource,
             [&](QorHistoryRecord& r) { r.SetResourceCopy(0, edit.resource->GetParameters()->Clone()); });
        edit.change();
        const std::vector<uint8_t> after = Bytes(*edit.resource);
        // If the edit did not alter the saved bytes, the comparisons below would prove nothing.
        ASSERT_NE(before, after);
        history.Undo();
        EXPECT_EQ(Bytes(*edit.resource), before);
        EXPECT_EQ(Sent().back().first, edit.update);
        history.Redo();
        EXPECT_EQ(Bytes(*edit.resource), after);
        // This undo uses the record redo left behind, and returns the resource to its first state
        // for the next edit.
        history.Undo();
        EXPECT_EQ(Bytes(*edit.resource), before);
    }
}

TEST_F(ShaderUndoAgentTest, SurfaceMaterialChangeNeedsAnExistingMaterial) {
    QorSurfaceInfo first(nullptr, 1, "A");
    QorSurfaceInfo second(nullptr, 1, "B");
    first.SetMaterialId(7);
    second.SetMaterialId(8);
    auto* material = new QorMaterial();
    const int32_t id = resources.Add(material);
    auto* record = new QorHistoryRecord(QorHistoryKind::kSelectorChangeMaterial, "Surface(s) Material Change");
    record->SetSurfaceInfo(0, &first);
    record->SetSurfaceInfo(1, &second);
    // Only slot 0 is filled, yet both surfaces must take this material: one id serves the whole
    // record.
    record->SetInt(0, id);
    history.PushUndo(record);
    history.Undo();
    EXPECT_EQ(first.GetMaterialId(), id);
    EXPECT_EQ(second.GetMaterialId(), id);
    // Each surface's previous material is kept in its own slot.
    EXPECT_EQ(history.GetRedoAt(0)->GetInt(0), 7);
    EXPECT_EQ(history.GetRedoAt(0)->GetInt(1), 8);
    history.Redo(); // materials 7 and 8 do not exist
    // An id that finds no material becomes -1 instead of staying on the surface.
    EXPECT_EQ(first.GetMaterialId(), -1);
    EXPECT_EQ(second.GetMaterialId(), -1);
    // The records hold the addresses of the local surfaces, which die before the fixture's
    // history.
    history.Clear();
}

TEST_F(ShaderUndoAgentTest, SurfaceMaterialChangeGivesEachSurfaceItsOwnMaterial) {
    QorSurfaceInfo first(nullptr, 1, "A");
    QorSurfaceInfo second(nullptr, 1, "B");
    const int32_t red = resources.Add(new QorMaterial());
    const int32_t green = resources.Add(new QorMaterial());
    const int32_t blue = resources.Add(new QorMaterial());
    first.SetMaterialId(blue);
    second.SetMaterialId(blue);
    auto* record = new QorHistoryRecord(QorHistoryKind::kSelectorChangeMaterial, "Surface(s) Material Change");
    record->SetSurfaceInfo(0, &first);
    record->SetSurfaceInfo(1, &second);
    // With one id per slot the surfaces are served separately. Undo gives red and green, redo
    // gives blue twice, and the second undo finds red and green again only if redo stored an id
    // for each surface.
    record->SetInt(0, red);
    record->SetInt(1, green);
    history.PushUndo(record);
    history.Undo();
    EXPECT_EQ(first.GetMaterialId(), red);
    EXPECT_EQ(second.GetMaterialId(), green);
    history.Redo();
    EXPECT_EQ(first.GetMaterialId(), blue);
    EXPECT_EQ(second.GetMaterialId(), blue);
    history.Undo();
    EXPECT_EQ(first.GetMaterialId(), red);
    EXPECT_EQ(second.GetMaterialId(), green);
    history.Clear();
}

TEST_F(ShaderUndoAgentTest, OtherKindsAreAnsweredAndLeftAlone) {
    // Neither kind is handled here: the undo message is still answered with 1, but no redo record
    // and no message may follow.
    for (int32_t kind : {45, 66}) {
        QorHistoryRecord record(kind, "other");
        EXPECT_EQ(agent.OnMessage(QOR_MESSAGE_UNDOREDO, 0, reinterpret_cast<intptr_t>(&record)), 1);
    }
    EXPECT_EQ(history.GetRedoCount(), 0);
    EXPECT_EQ(agent.OnMessage(QOR_MESSAGE_SHADER_ADDED, 0, 0), 0);
    EXPECT_TRUE(Sent().empty());
}

} // namespace
