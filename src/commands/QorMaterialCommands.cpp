/*
 * Carries out the script words that load, create, select, edit, preview and save materials.
 * ScriptCommand reads the word and handles those that need no current material; the rest go
 * through Edit to Save, SetValue, Preview or Parameter. Handlers read and check their arguments
 * before test mode cuts them short, so a test run reports bad arguments without changing anything.
 * Edits to an existing material register a take-back before they write, which lets a refused line
 * be reversed. The handlers share the current material and mode_, the shader slot that shader and
 * value words act on.
 */
#include "commands/QorMaterialCommands.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptKeywords.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "commands/QorResourcePutBack.h"
#include "core/QorMessageIds.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "platform/QorFile.h"
#include "shading/QorMaterial.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShaderVM.h"
#include "shading/QorShadingFiles.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A word's position is the value stored in mode_ and used as the slot index, so "media" selects
// slot 2; reordering the words would redirect shader and value edits.
constexpr std::array<const char*, 4> kModeWords = {"disp", "surface", "media", "gi"};
// The display settings store the position in this table, not the pixel size: 64 is kept as 2.
constexpr std::array<int32_t, 5> kPreviewSizes = {16, 32, 64, 128, 256};
constexpr const char* kTextureConflict = "Texture resource is not a texture resource - possible name conflict.";

// Sets one of the fixed shading parameters; a line refused later puts back the value it had.
template <class V>
void SetField(QorScriptManager& scripts, QorMaterial& material, V QorMaterialData::*field, V value) {
    QorMaterialData* data = material.GetData();
    // The old value is copied into the closure now, before the write below. The counted hold keeps
    // the material alive for as long as the closure may still run, and the data block is fetched
    // again at that moment.
    scripts.AddTakeBack(
        [held = QorHoldCounted(&material), field, was = data->*field] { held->GetData()->*field = was; });
    data->*field = value;
}

// The slot's shader and values, their keys included, kept for the line that binds it anew.
void KeepSlotWhenRefused(QorScriptManager& scripts, QorMaterial& material, int32_t slot) {
    // Must run before the slot is rebound, or it would keep the new shader. The shared pointer
    // lets the closure be copied without copying the slot's contents.
    auto kept = std::make_shared<QorMaterialData::KeptSlot>(material.GetData()->KeepSlot(slot));
    scripts.AddLineTakeBack(
        [held = QorHoldCounted(&material), slot, kept] { held->GetData()->PutBackSlot(slot, *kept); });
}

// Every table whose tracks the material's keys are set on: its own, its block's and each value's.
std::vector<QorAnimatable*> KeyTables(QorMaterial& material) {
    QorMaterialData* data = material.GetData();
    // Two tables are there from the start and each input adds one: a material with three inputs in
    // one slot and one in another yields six.
    std::vector<QorAnimatable*> tables = {&material.GetParameterTable(), &data->GetParameterTable()};
    for (int32_t slot = 0; slot < QorMaterialData::kSlotCount; ++slot)
        for (int32_t i = 0; i < data->GetInputCount(slot); ++i)
            tables.push_back(data->GetInput(slot, i));
    return tables;
}

// The preview image is saved with the material: the one it had comes back should the line be
// refused.
void KeepPreviewWhenRefused(QorScriptManager& scripts, QorMaterial& material) {
    const QorMaterialData* data = material.GetData();
    // The image is copied here and moved out again on the way back, so the closure has its pixels
    // for one run only. The size travels with it because SetDisplayImage needs both.
    auto kept = std::make_shared<std::vector<uint32_t>>(data->GetDisplayImage());
    scripts.AddLineTakeBack([held = QorHoldCounted(&material), kept, size = data->GetDisplayImageSize()] {
        held->GetData()->SetDisplayImage(std::move(*kept), size);
    });
}

} // namespace

QorMaterialCommands::~QorMaterialCommands() = default;

// Resolved through the resource manager on each call; callers must expect null, which
// ScriptCommand turns into the "no material" error.
QorMaterial* QorMaterialCommands::GetCurrent() const {
    return current_.Get(global_.GetResourceManager());
}

void QorMaterialCommands::SetCurrent(QorMaterial* material) {
    current_.Set(material);
}

// The shared last step of create, copy and load. Each calls it only outside test mode and once the
// material is complete, so a failure before it leaves the scene's list and the selection alone.
void QorMaterialCommands::AddAndSelect(QorMaterial* material) {
    current_.AddAndSelect(global_.GetScriptManager(), global_.GetResourceManager(), material);
}

// Reads a name and returns the resource it belongs to, provided that is of the wanted kind. Each
// null return comes after an error has been set or the argument read has failed, so callers just
// return -1. It runs in test mode too, which is how a missing shader or texture is noticed early.
QorResource* QorMaterialCommands::FindNamed(QorScriptContext& context, const char* missing, const char* notFound,
                                            int32_t kind, const char* conflict) {
    QorString name;
    if (!context.GetString(name, QorString(missing)))
        return nullptr;
    QorResource* found = global_.GetResourceManager().FindByName(name, false);
    if (found == nullptr) {
        context.SetError(QorString(notFound));
        return nullptr;
    }
    // The lookup is by name alone, across kinds: a texture called "Wood" asked for as a shader is
    // found here and gives the conflict text, not "not found".
    if (found->GetKind() != kind) {
        context.SetError(QorString(conflict));
        return nullptr;
    }
    return found;
}

// Returns 1 when the word was carried out or passed its test, 0 when it is not one of these words,
// and otherwise -1 or what SetError returns.
int QorMaterialCommands::ScriptCommand(QorScriptContext& context) {
    QorString word;
    if (!context.GetString(word, QorString("Symbol or String parameter missing")))
        return -1;
    const int32_t id = QorScriptKeywords::LookupMaterialCommand(word);
    // The range test relies on the command ids running unbroken from kLoad to kSubMaxError; a word
    // added outside those two ends would be ignored without an error.
    if (id < kLoad || id > kSubMaxError)
        return 0;
    switch (id) {
    case kLoad:
        return Load(context);
    case kCreate: {
        QorString name;
        if (!context.GetString(name, QorString("Material name missing.")))
            return -1;
        if (context.IsTestMode())
            return 1;
        // The hold releases the new material if naming or adding it throws.
        const std::shared_ptr<QorMaterial> material = QorHoldCounted(new QorMaterial());
        material->SetName(name);
        AddAndSelect(material.get());
        return 1;
    }
    case kSelect: {
        QorResource* found =
            FindNamed(context, "Material name missing.", "Material was not found.", QorResource::kMaterial,
                      "Material resource is not a material resource - possible name conflict.");
        auto* material = dynamic_cast<QorMaterial*>(found);
        // A null result already carries its error from FindNamed. The test after this one covers a
        // resource whose kind matches but whose class does not.
        if (found == nullptr)
            return -1;
        if (material == nullptr)
            return context.SetError(
                QorString("Material resource is not a material resource - possible name conflict."));
        // The name has been checked by now, so a test run still reports an unknown material but
        // leaves the selection as it was.
        if (!context.IsTestMode())
            SetCurrent(material);
        return 1;
    }
    case kSetMode:
        return SetMode(context);
    case kPreviewUpdateAll: {
        if (context.IsTestMode())
            return 1;
        QorResourceManager& resources = global_.GetResourceManager();
        for (int32_t i = 0; i < resources.GetCount(QorResource::kMaterial, false); ++i)
            if (auto* material =
                    dynamic_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false))) {
                // Each material gets a take-back with a full copy of its old image, so the memory
                // held for the line grows with the number of materials.
                KeepPreviewWhenRefused(global_.GetScriptManager(), *material);
                material->BuildPreviewImage();
            }
        return 1;
    }
    default:
        break;
    }
    // Every word from here on acts on the selected material, so without one even a test run is
    // refused.
    QorMaterial* material = GetCurrent();
    if (material == nullptr)
        return context.SetError(QorString(kNoMaterial));
    // A line refused after the notice went out tells the windows again, once the material is back.
    if (!context.IsTestMode() && id != kSave && id != kCopy)
        global_.GetScriptManager().AddLineTakeBack([this, held = QorHoldCounted(material)] {
            // The interpreter is looked up when the take-back runs, not when it is registered, and
            // may be absent then.
            if (QorScriptProcessor* interpreter = global_.GetInterpreter())
                interpreter->Send(QOR_MESSAGE_MATERIAL_CHANGED, QorGlobal::kBroadcastParam, held->GetId());
        });
    // Only a result of 1 leads to the notice below; a refused or unknown word leaves the windows
    // alone.
    const int result = Edit(context, *material, id);
    // The windows that show the material show it again once the burst of words is over; no undo
    // step is recorded. A copy is announced as the resource it adds.
    if (result == 1 && !context.IsTestMode() && id != kSave && id != kCopy)
        if (QorScriptProcessor* interpreter = global_.GetInterpreter())
            interpreter->Send(QOR_MESSAGE_MATERIAL_CHANGED, QorGlobal::kBroadcastParam, material->GetId());
    return result;
}

// Runs one word on the current material. The caller has already made sure there is one and sends
// the change notice afterwards, so the cases here do not announce anything themselves. Words not
// listed fall through to Parameter, which returns 0 for those it does not know.
int QorMaterialCommands::Edit(QorScriptContext& context, QorMaterial& current, int32_t id) {
    QorMaterial* material = &current;
    switch (id) {
    case kSave:
        return Save(context, *material);
    case kKey:
        if (!context.IsTestMode()) {
            // The tables are collected and handed over before the keys are set, so that the
            // take-back sees the tracks as they were.
            QorPutBackKeysWhenRefused(global_.GetScriptManager(), *material, KeyTables(*material));
            material->SetKeysAtCurrentTime();
        }
        return 1;
    case kCopy: {
        QorString name;
        if (!context.GetString(name, QorString("New material name missing.")))
            return -1;
        if (context.IsTestMode())
            return 1;
        // The copy is held until it has been added, so an exception in between frees it.
        // AddAndSelect then makes it the current material, and later words on the line edit the
        // copy, not its source.
        const std::shared_ptr<QorMaterial> copy = QorHoldCounted(static_cast<QorMaterial*>(material->Clone(-1)));
        copy->SetName(name);
        AddAndSelect(copy.get());
        return 1;
    }
    case kRename: {
        QorString name;
        if (!context.GetString(name, QorString("New name missing.")))
            return -1;
        if (!context.IsTestMode()) {
            // Registered before SetName, while the material still has its old name.
            QorPutBackNameWhenRefused(global_.GetScriptManager(), *material, nullptr);
            material->SetName(name);
        }
        return 1;
    }
    case kSetShader: {
        QorResource* shader = FindNamed(context, "Shader name missing.", "Shader not found.", QorResource::kShader,
                                        "Shader resource is not a shader resource - possible name conflict.");
        if (shader == nullptr)
            return -1;
        if (!context.IsTestMode()) {
            // The order matters: the slot is kept while it still has its old shader and values,
            // then the new id is bound, and UpdateInputs comes last because the inputs have to
            // match the shader just bound.
            KeepSlotWhenRefused(global_.GetScriptManager(), *material, mode_);
            material->GetData()->SetShaderId(mode_, shader->GetId());
            material->UpdateInputs(mode_);
        }
        return 1;
    }
    case kSetValue:
        return SetValue(context, *material);
    case kPreviewType:
    case kPreviewColor:
    case kPreviewTexture:
    case kPreviewRes:
    case kPreviewUpdate:
        return Preview(context, *material, id);
    default:
        return Parameter(context, *material, id);
    }
}

// Reads a material file into a new material and selects it. A test run checks only that a path was
// given; whether the file opens and parses shows in the real run.
int QorMaterialCommands::Load(QorScriptContext& context) {
    QorString path;
    if (!context.GetString(path, QorString("Filename missing.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    std::vector<uint8_t> bytes;
    // The read is limited to kMaxFileSize, and a failed read gets the same text as a file that
    // cannot be opened.
    if (!QorReadWholeFile(path.ToStdString(), bytes, QorShadingFiles::kMaxFileSize))
        return context.SetError(QorString("The material file couldn't not be open."));
    // Held so that memory running out part-way lets it go.
    const std::shared_ptr<QorMaterial> material = QorHoldCounted(new QorMaterial());
    // The material has not been added yet, so on a parse failure the hold simply frees it and the
    // selection stays.
    if (!QorShadingFiles::Load(*material, bytes.data(), bytes.size(), QorShadingFiles::kMaterialMagic,
                               QOR_CHUNK_MATERIAL_RESOURCE))
        return context.SetError(QorString("Incorrect file type."));
    // Texture ids of the scene the file was saved from mean nothing here.
    QorMaterialData* data = material->GetData();
    for (int32_t slot = 0; slot < QorMaterialData::kSlotCount; ++slot)
        for (int32_t i = 0; i < data->GetInputCount(slot); ++i)
            if (data->GetInput(slot, i)->type == QOR_SHADER_TYPE_TEXTURE)
                data->GetInput(slot, i)->textureId = -1;
    // Follows the reset of the texture ids, so the refreshed values do not carry the old ones.
    data->RefreshValues();
    AddAndSelect(material.get());
    return 1;
}

int QorMaterialCommands::Save(QorScriptContext& context, QorMaterial& material) {
    QorString path;
    if (!context.GetString(path, QorString("Filename missing.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    // The whole image is built in memory first, so a failure while building it leaves the file on
    // disk untouched.
    const std::vector<uint8_t> bytes = QorShadingFiles::Image(material, QorShadingFiles::kMaterialMagic);
    if (!QorWriteFileTakenBackWhenRefused(global_.GetScriptManager(), path.ToStdString(), bytes))
        return context.SetError(QorString("The material file couldn't not be open."));
    return 1;
}

int QorMaterialCommands::SetMode(QorScriptContext& context) {
    QorString word;
    if (!context.GetString(word, QorString("Mode name missing.")))
        return -1;
    // Mode words are matched in lower case: "Surface" becomes "surface", matches the second entry
    // and sets mode_ to 1.
    word.MakeLower();
    for (size_t i = 0; i < kModeWords.size(); ++i)
        if (word == QorString(kModeWords[i])) {
            if (!context.IsTestMode()) {
                // The mode belongs to this object and not to a material, so the closure restores
                // it through this and holds no resource.
                global_.GetScriptManager().AddTakeBack([this, mode = mode_] { mode_ = mode; });
                mode_ = static_cast<int32_t>(i);
            }
            return 1;
        }
    return context.SetError(QorString("Invalid mode name."));
}

// Sets one shader input of the slot chosen by mode_. The argument is parsed into a copy by the
// input's own type, and the input is written only after parsing succeeds, so a bad argument or a
// test run leaves the material as it was.
int QorMaterialCommands::SetValue(QorScriptContext& context, QorMaterial& material) {
    QorString name;
    if (!context.GetString(name, QorString("Value name missing.")))
        return -1;
    QorMaterialData* data = material.GetData();
    QorShaderInput* target = nullptr;
    int32_t index = 0;
    // The index outlives the loop because the take-back uses it to find the input again. The name
    // is compared as written, without the lowering that mode words get.
    for (; index < data->GetInputCount(mode_); ++index)
        if (data->GetInput(mode_, index)->GetVariableName() == name) {
            target = data->GetInput(mode_, index);
            break;
        }
    if (target == nullptr)
        return context.SetError(QorString("No input with that name has been found."));
    QorShaderInput value;
    // Starting from the present values keeps the fields this word does not set.
    value.CopyValuesFrom(*target);
    switch (target->type) {
    case QOR_SHADER_TYPE_BOOL: {
        bool flag = false;
        if (!context.GetBool(flag, QorString(QorScriptContext::kBoolExpected)))
            return -1;
        value.boolValue = flag ? 1 : 0;
        break;
    }
    case QOR_SHADER_TYPE_INT:
        if (!context.GetInt(value.intValue, QorString(QorScriptContext::kIntExpected)))
            return -1;
        // Integer and float inputs keep both number fields in step: setting 3 also stores 3.0.
        value.floatValue = value.intValue;
        break;
    case QOR_SHADER_TYPE_FLOAT:
        if (!context.GetFloat(value.floatValue, QorString(QorScriptContext::kFloatExpected)))
            return -1;
        // The other direction uses the shader's own conversion, not a plain cast.
        value.intValue = QorShaderMath::FloatToInt(value.floatValue);
        break;
    case QOR_SHADER_TYPE_COLOR:
        if (!context.GetColor(value.color, QorString(QorScriptContext::kColorExpected)))
            return -1;
        break;
    case QOR_SHADER_TYPE_VECTOR:
        if (!context.GetVector(value.vector, QorString("Vector value expected.")))
            return -1;
        break;
    case QOR_SHADER_TYPE_TEXTURE: {
        QorResource* texture =
            FindNamed(context, "Texture name expected.", "Texture not found.", QorResource::kTexture, kTextureConflict);
        if (texture == nullptr)
            return -1;
        // The input stores the id, not the name, so renaming the texture later does not break the
        // link.
        value.textureId = texture->GetId();
        break;
    }
    // An input of a type that cannot be typed in a script is refused with the same text as an
    // unknown name.
    default:
        return context.SetError(QorString("No input with that name has been found."));
    }
    if (context.IsTestMode())
        return 1;
    // A line refused later puts back the value it had.
    auto was = std::make_shared<QorShaderInput>();
    was->CopyValuesFrom(*target);
    // Slot and index are stored in place of the pointer, since the inputs may have been rebuilt by
    // the time this runs; a position that no longer exists is skipped. The slot is copied because
    // mode_ may change later on.
    global_.GetScriptManager().AddLineTakeBack([held = QorHoldCounted(&material), slot = mode_, index, was] {
        QorMaterialData* now = held->GetData();
        if (QorShaderInput* input = now->GetInput(slot, index)) {
            input->CopyValuesFrom(*was);
            input->BindTrackValues();
            now->RefreshValues();
        }
    });
    // The same three steps as in the take-back, in the same order: copy the values, bind them to
    // the tracks, then refresh the data that depends on them.
    target->CopyValuesFrom(value);
    target->BindTrackValues();
    data->RefreshValues();
    return 1;
}

int QorMaterialCommands::Preview(QorScriptContext& context, QorMaterial& material, int32_t word) {
    QorMaterialData* data = material.GetData();
    const bool test = context.IsTestMode();
    // The cases change this copy, and it is stored in one go at the end, so a failed argument or a
    // test run leaves the display settings alone.
    QorMaterialDisplay display = data->GetDisplay();
    switch (word) {
    case kPreviewType: {
        QorString type;
        if (!context.GetString(type, QorString("Preview type missing.")))
            return -1;
        type.MakeLower();
        if (type != QorString("texture") && type != QorString("color"))
            return context.SetError(QorString("Invalid preview type."));
        // Stored as 1 for "texture" and 0 for "color"; anything else was refused above.
        display.type = type == QorString("texture") ? 1 : 0;
        break;
    }
    case kPreviewColor: {
        QorColor color;
        if (!context.GetColor(color, QorString(QorScriptContext::kColorExpected)))
            return -1;
        display.color = color;
        break;
    }
    case kPreviewTexture: {
        QorResource* texture =
            FindNamed(context, "Texture name missing.", "Texture not found.", QorResource::kTexture, kTextureConflict);
        if (texture == nullptr)
            return -1;
        display.textureId = texture->GetId();
        break;
    }
    case kPreviewRes: {
        int32_t size = 0;
        if (!context.GetInt(size, QorString("Preview resolution integer value expected.")))
            return -1;
        const auto found = std::find(kPreviewSizes.begin(), kPreviewSizes.end(), size);
        // Only the listed sizes pass: 100 is refused, while 128 is found at position 3 and stored
        // as that.
        if (found == kPreviewSizes.end())
            return context.SetError(QorString("Preview resolution is invalid."));
        display.resolution = static_cast<int32_t>(found - kPreviewSizes.begin());
        break;
    }
    // The update word changes no display setting; it rebuilds the image and returns before the
    // shared store below.
    default:
        if (!test) {
            KeepPreviewWhenRefused(global_.GetScriptManager(), material);
            material.BuildPreviewImage();
        }
        return 1;
    }
    if (!test) {
        // The settings in force are captured before SetDisplay replaces them.
        global_.GetScriptManager().AddTakeBack(
            [held = QorHoldCounted(&material), was = data->GetDisplay()] { held->GetData()->SetDisplay(was); });
        data->SetDisplay(display);
    }
    return 1;
}

// Sets one fixed shading parameter. Words for a floating-point field only choose the member and
// break to the shared read and store at the end; boolean, color and integer words read their own
// argument and return from their case.
int QorMaterialCommands::Parameter(QorScriptContext& context, QorMaterial& material, int32_t word) {
    QorScriptManager& scripts = global_.GetScriptManager();
    double number = 0.0;
    bool flag = false;
    int32_t integer = 0;
    QorColor color;
    // Stays null until a case picks a field. A new case that breaks must set it, because the store
    // at the end uses it without a check.
    double QorMaterialData::*target = nullptr;
    switch (word) {
    case kIor:
        target = &QorMaterialData::ior;
        break;
    case kGlowIntensity:
        target = &QorMaterialData::glowIntensity;
        break;
    case kMediaDistance:
        target = &QorMaterialData::mediaDistance;
        break;
    case kMediaRange:
        target = &QorMaterialData::mediaRange;
        break;
    case kMediaJitter:
        target = &QorMaterialData::mediaJitter;
        break;
    case kMediaAaThreshold:
        target = &QorMaterialData::mediaAntialiasingThreshold;
        break;
    case kMediaDensity:
        target = &QorMaterialData::mediaDensity;
        break;
    case kSubTranslucency:
        target = &QorMaterialData::subsurfaceTranslucency;
        break;
    case kSubAnisotropy:
        target = &QorMaterialData::subsurfaceAnisotropy;
        break;
    case kSubMaxError:
        target = &QorMaterialData::subsurfaceMaxError;
        break;
    case kAmbient:
    case kSubEnable:
        // One read serves both switches, and the word then decides which field receives it, stored
        // as 0 or 1.
        if (!context.GetBool(flag, QorString(QorScriptContext::kBoolExpected)))
            return -1;
        if (!context.IsTestMode())
            SetField(scripts, material,
                     word == kAmbient ? &QorMaterialData::computeAmbient : &QorMaterialData::subsurfaceEnabled,
                     static_cast<uint8_t>(flag ? 1 : 0));
        return 1;
    case kGlowColor:
    case kSubReflectance:
        if (!context.GetColor(color, QorString(QorScriptContext::kColorExpected)))
            return -1;
        if (!context.IsTestMode())
            SetField(scripts, material,
                     word == kGlowColor ? &QorMaterialData::glowColor : &QorMaterialData::subsurfaceReflectance, color);
        return 1;
    case kMediaMaxAa:
        if (!context.GetInt(integer, QorString(QorScriptContext::kIntExpected)))
            return -1;
        if (!context.IsTestMode())
            SetField(scripts, material, &QorMaterialData::mediaMaxAntialiasing, integer);
        return 1;
    // Words without a parameter here return 0 before any argument is read.
    default:
        return 0;
    }
    if (!context.GetFloat(number, QorString(QorScriptContext::kFloatExpected)))
        return -1;
    // SetField registers the old value itself, so this single call covers both the take-back and
    // the write.
    if (!context.IsTestMode())
        SetField(scripts, material, target, number);
    return 1;
}
