// An undo step of the shading editors gives back only what its edit changed: a value set after the
// edit (by a word, an import's material lines, another window) stays through Undo and Redo.

#include "ShaderTestSupport.h"

#include "core/BusRecorder.h"
#include "core/QorController.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "shading/QorChangedParts.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureFilter.h"
#include "textures/QorTextureRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace shader_test;

namespace changed_parts_test {

// A shader of two inputs bound in slot 1 of a material, another shader, a texture.
struct Scene {
    // The rows below address inputs by the order set here: in slot 1 of the material, index 0 is
    // Rough and index 1 is Offset.
    Scene() {
        agent.SetServices(&history, &resources);
        agent.JoinBus(recorder.Bus());
        shader = new QorShader();
        resources.Add(shader);
        shader->GetData()->AddInput(new QorShaderInput(F, "Rough"));
        shader->GetData()->AddInput(new QorShaderInput(V, "Offset"));
        shader->GetData()->AddSourceLine("#surfaceAmbient");
        other = new QorShader();
        resources.Add(other);
        // One input against the two of the first shader, so swapping shaders in a slot shows in
        // the input count.
        other->GetData()->AddInput(new QorShaderInput(C, "Tint"));
        material = new QorMaterial();
        resources.Add(material);
        material->GetData()->SetShaderId(1, shader->GetId());
        // Gives the slot a value for each input of its shader. Setting the shader id alone is not
        // enough, so whoever changes the id calls this next.
        material->UpdateInputs(1);
        texture = new QorTexture();
        resources.Add(texture);
    }
    // The agent leaves the bus while the recorder that owns it is still alive.
    ~Scene() { agent.JoinBus(nullptr); }

    // An edit as the pages file it: the copy before, the change, the state it left, the step.
    void Edit(int32_t kind, QorResource* resource, const std::function<void()>& change) {
        // The order matters: the copy has to be taken before the change and the state noted after
        // it, or the step could not tell which parts the edit touched.
        auto* record = new QorHistoryRecord(kind, "edit");
        record->SetResource(0, resource);
        // A texture has two separate parts to copy. The kind decides: a properties edit keeps the
        // filter, a definition edit keeps the definition, and another kind, such as kTextureKey,
        // keeps both.
        if (auto* edited = dynamic_cast<QorTexture*>(resource)) {
            if (kind != QorHistoryKind::kTextureChangeDefinition)
                record->SetResourceCopy(0, edited->GetFilter()->Clone());
            if (kind != QorHistoryKind::kTextureChangeProperties)
                record->SetDefinitionCopy(0, edited->GetDefinition()->Clone(edited));
        } else {
            record->SetResourceCopy(0, QorChangedParts::Copy(*resource->GetParameters()));
        }
        change();
        // Without this call the record holds only the earlier state, and its undo restores
        // everything; ARecordWithoutTheStateAfterItsEditIsRestoredWhole covers that case.
        QorShaderUndoRedoAgent::NoteEditDone(*record);
        history.PushUndo(record);
    }

    // A texture type with at least two tracks that drive values, installed in the texture.
    bool InstallTypeWithTracks() {
        // Takes the first built-in type that qualifies. Types that don't are deleted by their
        // unique_ptr, and false means none was found and the texture is unchanged.
        for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i) {
            std::unique_ptr<QorTextureDefinition> definition(QorTextureRegistry::GetBuiltInType(i)->Create(texture));
            int driven = 0;
            // A track whose variable is null drives no value, so it counts as 0.
            for (int32_t t = 0; t < definition->GetAnimatable().GetCount(); ++t)
                driven += definition->GetAnimatable().GetAt(t)->GetVariable().IsNull() ? 0 : 1;
            if (driven >= 2) {
                // Release hands the definition over to the texture, so the unique_ptr no longer
                // deletes it.
                texture->SetDefinition(definition.release());
                return true;
            }
        }
        return false;
    }

    // Declared before the history, whose initializer needs the recorder's bus; members are built
    // in this order and destroyed in reverse.
    vantor_test::BusRecorder recorder;
    QorHistoryManager history{recorder.Bus()};
    QorResourceManager resources{nullptr};
    QorShaderUndoRedoAgent agent;
    QorShader* shader = nullptr;
    QorShader* other = nullptr;
    QorMaterial* material = nullptr;
    QorTexture* texture = nullptr;
};

// The index counts tracks of the definition, including those that drive nothing; callers pass one
// with a variable. The definition is fetched from the texture at each call, so no pointer is kept
// across an edit or undo.
double Track(QorTexture& texture, int32_t index) {
    double value = 0.0;
    texture.GetDefinition()->GetAnimatable().GetAt(index)->ReadVariable(value);
    return value;
}

// Changes the value through EditDefinition instead of writing to the installed definition
// directly. It files no undo step itself: wrapped in Edit it is the edit, called alone it is a
// later change.
void SetTrack(QorTexture& texture, int32_t index, double value) {
    texture.EditDefinition([&](QorTextureDefinition& copy) {
        copy.GetAnimatable().GetAt(index)->WriteVariable(value);
        return true;
    });
}

// Each row: the edit, a value set afterwards, what Undo must give back and keep, and what Redo must
// give again.
struct Row {
    const char* name;
    // Passed to the history record, and for textures it also selects which parts Edit copies.
    int32_t kind;
    // A function and not a pointer, because the table exists before the scene of a test does.
    std::function<QorResource*(Scene&)> resource;
    std::function<void(Scene&)> edit;
    // Runs after the step is filed, so nothing in the record knows of these values.
    std::function<void(Scene&)> later;
    // Run after the first undo and again after the undo that follows the redo, so its checks must
    // hold both times.
    std::function<void(Scene&)> undone;
    std::function<void(Scene&)> redone;
};

// This and the two helpers below fetch the live object at each call, so the checks after an undo
// do not depend on a reference taken before it.
QorMaterialData& Data(Scene& t) {
    return *t.material->GetData();
}

QorShaderData& Code(Scene& t) {
    return *t.shader->GetData();
}

QorTextureFilter& Filter(Scene& t) {
    return *t.texture->GetFilter();
}

// The lambdas capture nothing and work only on the scene passed in, so rows cannot affect one
// another.
const Row kRows[] = {
    {"a material field; another set by its word stays", QorHistoryKind::kMaterialChangeProperties,
     [](Scene& t) -> QorResource* { return t.material; }, [](Scene& t) { Data(t).ior = 2.5; },
     [](Scene& t) {
         // Two whole fields and a single colour component, none of them touched by the edit of
         // ior.
         Data(t).mediaDistance = 7.0;
         Data(t).glowColor.g = 0.25f;
         Data(t).subsurfaceAnisotropy = 0.1;
     },
     [](Scene& t) {
         // 1.0 is the value a new material starts with, as the edit to 2.5 is the first change
         // made to it.
         EXPECT_EQ(Data(t).ior, 1.0);
         EXPECT_EQ(Data(t).mediaDistance, 7.0);
         EXPECT_EQ(Data(t).glowColor.g, 0.25f);
         EXPECT_EQ(Data(t).subsurfaceAnisotropy, 0.1);
     },
     [](Scene& t) {
         EXPECT_EQ(Data(t).ior, 2.5);
         EXPECT_EQ(Data(t).mediaDistance, 7.0);
     }},
    {"one component of a colour; the others set later stay", QorHistoryKind::kMaterialChangeProperties,
     [](Scene& t) -> QorResource* { return t.material; }, [](Scene& t) { Data(t).subsurfaceReflectance.r = 0.2f; },
     [](Scene& t) { Data(t).subsurfaceReflectance.b = 0.9f; },
     [](Scene& t) {
         // Red returns to its starting 0.7 while blue, in the same colour, keeps 0.9: colours are
         // restored by component, not as a whole.
         EXPECT_EQ(Data(t).subsurfaceReflectance.r, 0.7f);
         EXPECT_EQ(Data(t).subsurfaceReflectance.b, 0.9f);
     },
     [](Scene& t) { EXPECT_EQ(Data(t).subsurfaceReflectance.r, 0.2f); }},
    {"the viewport display; the media sampling set later stays", QorHistoryKind::kMaterialChangeProperties,
     [](Scene& t) -> QorResource* { return t.material; },
     [](Scene& t) {
         QorMaterialDisplay display = Data(t).GetDisplay();
         display.resolution = 4;
         Data(t).SetDisplay(display);
     },
     [](Scene& t) {
         Data(t).mediaMaxAntialiasing = 9;
         // The display is read, changed and set back as a whole, so this writes resolution 4
         // again; only the blue component differs from what the edit left.
         QorMaterialDisplay display = Data(t).GetDisplay();
         display.color.b = 0.125f;
         Data(t).SetDisplay(display);
     },
     [](Scene& t) {
         // Resolution goes from 4 back to its starting 2 even though the display was set again
         // after the edit, because its fields are treated one by one.
         EXPECT_EQ(Data(t).GetDisplay().resolution, 2);
         EXPECT_EQ(Data(t).GetDisplay().color.b, 0.125f);
         EXPECT_EQ(Data(t).mediaMaxAntialiasing, 9);
     },
     [](Scene& t) { EXPECT_EQ(Data(t).GetDisplay().resolution, 4); }},
    {"one axis of a material value; another axis and value set later stay", QorHistoryKind::kMaterialChangeProperties,
     [](Scene& t) -> QorResource* { return t.material; }, [](Scene& t) { Data(t).GetInput(1, 1)->vector.x = 3.0; },
     [](Scene& t) {
         // Index 1 is Offset, whose x the edit set to 3; index 0 is Rough, a different value in
         // the same slot.
         Data(t).GetInput(1, 1)->vector.y = 4.0;
         Data(t).GetInput(1, 0)->floatValue = 0.5;
     },
     [](Scene& t) {
         // x returns to 0 while y, in the same vector, stays at 4.
         EXPECT_EQ(Data(t).GetInput(1, 1)->vector.x, 0.0);
         EXPECT_EQ(Data(t).GetInput(1, 1)->vector.y, 4.0);
         EXPECT_EQ(Data(t).GetInput(1, 0)->floatValue, 0.5);
     },
     [](Scene& t) {
         EXPECT_EQ(Data(t).GetInput(1, 1)->vector.x, 3.0);
         EXPECT_EQ(Data(t).GetInput(1, 1)->vector.y, 4.0);
     }},
    {"another shader in a slot goes back whole; a field set later stays", QorHistoryKind::kMaterialChangeProperties,
     [](Scene& t) -> QorResource* { return t.material; },
     [](Scene& t) {
         Data(t).SetShaderId(1, t.other->GetId());
         // Rebuilds the slot's values for the other shader: the two for Rough and Offset give way
         // to one for Tint.
         t.material->UpdateInputs(1);
     },
     [](Scene& t) {
         // This is now the value of Tint, so it leaves with the slot on undo, whereas ior lies
         // outside the slot and stays.
         Data(t).GetInput(1, 0)->color.r = 0.5f;
         Data(t).ior = 3.0;
     },
     [](Scene& t) {
         EXPECT_EQ(Data(t).GetShaderId(1), t.shader->GetId());
         // ASSERT, not EXPECT: the next line indexes into the slot and must not run with the wrong
         // count.
         ASSERT_EQ(Data(t).GetInputCount(1), 2);
         EXPECT_EQ(Data(t).GetInput(1, 0)->name, QorString("Rough"));
         EXPECT_EQ(Data(t).ior, 3.0);
     },
     [](Scene& t) {
         EXPECT_EQ(Data(t).GetShaderId(1), t.other->GetId());
         ASSERT_EQ(Data(t).GetInputCount(1), 1);
         // Redo gives the slot as the undo found it, the value set after the edit included.
         EXPECT_EQ(Data(t).GetInput(1, 0)->color.r, 0.5f);
         EXPECT_EQ(Data(t).ior, 3.0);
     }},
    {"keys set on every track go; a value set later stays", QorHistoryKind::kMaterialKey,
     [](Scene& t) -> QorResource* { return t.material; }, [](Scene& t) { Data(t).SetKeysAtCurrentTime(); },
     [](Scene& t) { Data(t).mediaDensity = 4.0; },
     [](Scene& t) {
         // The keys must go in both places that SetKeysAtCurrentTime reached: the material's own
         // parameters and the values of its slot.
         EXPECT_EQ(Data(t).GetParameterTable().Find("IOR")->GetKeyCount(), 0);
         EXPECT_EQ(Data(t).GetInput(1, 0)->GetAt(0)->GetKeyCount(), 0);
         EXPECT_EQ(Data(t).mediaDensity, 4.0);
     },
     [](Scene& t) {
         EXPECT_EQ(Data(t).GetParameterTable().Find("IOR")->GetKeyCount(), 1);
         EXPECT_EQ(Data(t).GetInput(1, 0)->GetAt(0)->GetKeyCount(), 1);
         EXPECT_EQ(Data(t).mediaDensity, 4.0);
     }},
    {"an input's type; an input and a source line added later stay", QorHistoryKind::kShaderChangeInputs,
     [](Scene& t) -> QorResource* { return t.shader; }, [](Scene& t) { Code(t).GetInput(0)->type = N; },
     [](Scene& t) {
         // Adds a third input at index 2 and a second source line, next to the one the scene
         // starts with.
         Code(t).AddInput(new QorShaderInput(B, "Shiny"));
         Code(t).AddSourceLine("return 1;");
     },
     [](Scene& t) {
         // Two inputs from the scene and the later one make 3: only the type of input 0 goes back,
         // the list itself is not replaced.
         ASSERT_EQ(Code(t).GetInputCount(), 3);
         EXPECT_EQ(Code(t).GetInput(0)->type, F);
         EXPECT_EQ(Code(t).GetInput(2)->name, QorString("Shiny"));
         EXPECT_EQ(Code(t).GetSourceLineCount(), 2);
         // The inputs must still be marked as changed after the undo has written to them.
         EXPECT_TRUE(Code(t).IsInputsChanged());
     },
     [](Scene& t) {
         EXPECT_EQ(Code(t).GetInput(0)->type, N);
         EXPECT_EQ(Code(t).GetInputCount(), 3);
         EXPECT_EQ(Code(t).GetSourceLineCount(), 2);
     }},
    {"an added input goes; one added later stays", QorHistoryKind::kShaderChangeInputs,
     [](Scene& t) -> QorResource* { return t.shader; },
     [](Scene& t) { Code(t).AddInput(new QorShaderInput(C, "Edge")); },
     [](Scene& t) { Code(t).AddInput(new QorShaderInput(B, "Shiny")); },
     [](Scene& t) {
         // Two inputs at the start, then Edge and Shiny make 4; undo takes out Edge alone, so
         // Shiny moves from index 3 to 2.
         ASSERT_EQ(Code(t).GetInputCount(), 3);
         EXPECT_EQ(Code(t).GetInput(2)->name, QorString("Shiny"));
     },
     [](Scene& t) {
         // Back at the place the edit gave it.
         ASSERT_EQ(Code(t).GetInputCount(), 4);
         EXPECT_EQ(Code(t).GetInput(2)->name, QorString("Edge"));
         EXPECT_EQ(Code(t).GetInput(3)->name, QorString("Shiny"));
     }},
    {"a removed input comes back at its place; a source line added later stays", QorHistoryKind::kShaderChangeInputs,
     [](Scene& t) -> QorResource* { return t.shader; }, [](Scene& t) { Code(t).RemoveInputAt(0); },
     [](Scene& t) { Code(t).AddSourceLine("return 2;"); },
     [](Scene& t) {
         ASSERT_EQ(Code(t).GetInputCount(), 2);
         // Rough returns in front of Offset instead of being appended, which keeps the order of
         // the inputs.
         EXPECT_EQ(Code(t).GetInput(0)->name, QorString("Rough"));
         EXPECT_EQ(Code(t).GetInput(1)->name, QorString("Offset"));
         EXPECT_EQ(Code(t).GetSourceLineCount(), 2);
     },
     [](Scene& t) {
         // Redo removes Rough again, and the source line added after the edit is still there.
         ASSERT_EQ(Code(t).GetInputCount(), 1);
         EXPECT_EQ(Code(t).GetInput(0)->name, QorString("Offset"));
         EXPECT_EQ(Code(t).GetSourceLineCount(), 2);
     }},
    {"a filter field; another set later stays", QorHistoryKind::kTextureChangeProperties,
     [](Scene& t) -> QorResource* { return t.texture; }, [](Scene& t) { Filter(t).SetSize(0.5); },
     [](Scene& t) {
         Filter(t).SetSamples(25);
         Filter(t).SetFilterType(QorTextureFilter::kGaussian);
     },
     [](Scene& t) {
         // The size returns to its default, while the samples and the type, set directly on the
         // filter after the edit, are kept.
         EXPECT_EQ(Filter(t).GetSize(), QorTextureFilter::kDefaultSize);
         EXPECT_EQ(Filter(t).GetSamples(), 25);
         EXPECT_EQ(Filter(t).GetFilterType(), QorTextureFilter::kGaussian);
         // What evaluations read follows.
         EXPECT_EQ(t.texture->GetFilterSettings().size, QorTextureFilter::kDefaultSize);
     },
     [](Scene& t) {
         EXPECT_EQ(Filter(t).GetSize(), 0.5);
         EXPECT_EQ(Filter(t).GetSamples(), 25);
     }},
};

class ChangedParts : public ::testing::TestWithParam<size_t> {
protected:
    // A test gets a new scene, so a row starts from the initial values whatever ran before it.
    Scene scene;
};

TEST_P(ChangedParts, UndoGivesBackTheEditAloneAndRedoGivesItAgain) {
    const Row& row = kRows[GetParam()];
    SCOPED_TRACE(row.name);
    QorResource* resource = row.resource(scene);
    scene.Edit(row.kind, resource, [&] { row.edit(scene); });
    row.later(scene);
    scene.history.Undo();
    row.undone(scene);
    // Undo has to file exactly one opposite step; without it the Redo below would have nothing to
    // give again.
    ASSERT_EQ(scene.history.GetRedoCount(), 1);
    scene.history.Redo();
    row.redone(scene);
    // And once more: the step filed by the redo gives back the same.
    scene.history.Undo();
    row.undone(scene);
}

// The range is half-open, from 0 to the last index, so a new row in the table is run without a
// change here.
INSTANTIATE_TEST_SUITE_P(Rows, ChangedParts, ::testing::Range<size_t>(0, std::size(kRows)));

// Inherits the scene itself, so the test bodies reach history, material and Edit by plain names.
class ChangedPartsScene : public ::testing::Test, public Scene {};

TEST_F(ChangedPartsScene, ATextureTypesTrackGoesBackAloneAndItsSettingsWhole) {
    // The two indexes taken below need at least two driven tracks, so the test stops here if no
    // type has them.
    ASSERT_TRUE(InstallTypeWithTracks());
    std::vector<int32_t> driven;
    for (int32_t t = 0; t < texture->GetDefinition()->GetAnimatable().GetCount(); ++t)
        if (!texture->GetDefinition()->GetAnimatable().GetAt(t)->GetVariable().IsNull())
            driven.push_back(t);
    const int32_t first = driven[0];
    const int32_t second = driven[1];
    const double firstBefore = Track(*texture, first);
    const double secondBefore = Track(*texture, second);
    // The edit moves the first track by 0.25 and the line after moves the second by 0.5 outside
    // the step. Undo should take back only the 0.25.
    Edit(QorHistoryKind::kTextureChangeDefinition, texture, [&] { SetTrack(*texture, first, firstBefore + 0.25); });
    SetTrack(*texture, second, secondBefore + 0.5);
    history.Undo();
    EXPECT_EQ(Track(*texture, first), firstBefore);
    EXPECT_EQ(Track(*texture, second), secondBefore + 0.5);
    history.Redo();
    EXPECT_EQ(Track(*texture, first), firstBefore + 0.25);
    EXPECT_EQ(Track(*texture, second), secondBefore + 0.5);

    // A key set on one track goes with the Key step; a track keyed later keeps its key.
    Edit(QorHistoryKind::kTextureKey, texture,
         [&] { texture->GetDefinition()->GetAnimatable().GetAt(first)->SetKeyAtCurrentTime(); });
    // Set outside Edit, so the Key step knows nothing of it: after the undo the first track has 0
    // keys and the second still has 1.
    texture->GetDefinition()->GetAnimatable().GetAt(second)->SetKeyAtCurrentTime();
    history.Undo();
    EXPECT_EQ(texture->GetDefinition()->GetAnimatable().GetAt(first)->GetKeyCount(), 0);
    EXPECT_EQ(texture->GetDefinition()->GetAnimatable().GetAt(second)->GetKeyCount(), 1);
}

TEST_F(ChangedPartsScene, ARecordWithoutTheStateAfterItsEditIsRestoredWhole) {
    // Built by hand instead of through Edit, to leave out NoteEditDone. The record then holds only
    // the copy from before the change.
    auto* record = new QorHistoryRecord(QorHistoryKind::kMaterialChangeProperties, "edit");
    record->SetResource(0, material);
    record->SetResourceCopy(0, material->GetData()->Clone());
    history.PushUndo(record);
    // Changed after the push: with no noted state to compare with, the undo takes both values back
    // to the copy.
    material->GetData()->ior = 2.0;
    material->GetData()->mediaRange = 5.0;
    history.Undo();
    EXPECT_EQ(material->GetData()->ior, 1.0);
    EXPECT_EQ(material->GetData()->mediaRange, 100.0);
    // Its opposite keeps both states: Redo gives back what the whole restore changed.
    material->GetData()->glowIntensity = 6.0;
    // The glow intensity was set between undo and redo. Redo restores 2.0 and 5.0, the values the
    // undo changed, and leaves 6.0 alone.
    history.Redo();
    EXPECT_EQ(material->GetData()->ior, 2.0);
    EXPECT_EQ(material->GetData()->mediaRange, 5.0);
    EXPECT_EQ(material->GetData()->glowIntensity, 6.0);
}

TEST_F(ChangedPartsScene, ARecordsCopyOfAMaterialKeepsTheKeysOfItsValues) {
    material->GetData()->GetInput(1, 0)->GetAt(0)->SetKeyAtCurrentTime();
    std::unique_ptr<QorResourceParameters> copy(QorChangedParts::Copy(*material->GetData()));
    // A cast to a reference throws if the copy is of another class, so the test fails here instead
    // of reading through null.
    const auto& data = dynamic_cast<const QorMaterialData&>(*copy);
    EXPECT_EQ(data.GetInput(1, 0)->GetAt(0)->GetKeyCount(), 1);
    // The copy's tracks drive the copy's values.
    data.GetInput(1, 0)->GetAt(0)->WriteVariable(0.75);
    // 0.75 reaches the copy while the original stays at 0.0: a copied track must be bound to the
    // copied value, or writing through it would alter the material.
    EXPECT_EQ(data.GetInput(1, 0)->floatValue, 0.75);
    EXPECT_EQ(material->GetData()->GetInput(1, 0)->floatValue, 0.0);
    // A material edit undone keeps the keys of its values.
    Edit(QorHistoryKind::kMaterialChangeProperties, material, [&] { material->GetData()->ior = 4.0; });
    // The edit touched ior alone, so the key set on Rough at the start must survive the undo.
    history.Undo();
    EXPECT_EQ(material->GetData()->GetInput(1, 0)->GetAt(0)->GetKeyCount(), 1);
}

TEST_F(ChangedPartsScene, BlocksOfOtherClassesWriteNothing) {
    QorShaderData shaderData;
    QorTextureFilter filter;
    // Makes the two filter blocks differ in size, so the false result below cannot come from
    // having no difference to write.
    filter.SetSize(0.3);
    // The target is of another class than the two blocks it is given; the call must report false
    // instead of writing.
    EXPECT_FALSE(QorChangedParts::WriteBlock(shaderData, filter, QorTextureFilter()));
    // The same the other way round, with material blocks offered to a filter.
    EXPECT_FALSE(QorChangedParts::WriteBlock(filter, *material->GetData(), *material->GetData()));
}

} // namespace changed_parts_test
