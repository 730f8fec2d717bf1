/*
 * Runs the script words that load, create, select, copy, edit, compile and save shaders.
 * ScriptCommand reads a word, handles the ones that need no shader, then fetches the current one
 * for the rest. Arguments are read before the test mode check, so a test run reports a missing
 * argument yet changes no shader. Where a word edits a shader in place, its take-back is handed to
 * the script manager before the edit, because it captures the state the edit is about to
 * overwrite. Handlers return 1 when done, -1 for an argument that cannot be read, or what SetError
 * gives.
 */
#include "commands/QorShaderCommands.h"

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
#include "platform/QorPaths.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShaderVM.h"
#include "shading/QorShadingFiles.h"

#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The position is the type code less one: Input turns "color", at index 3, into type 4. The order
// must therefore follow the QOR_SHADER_TYPE_ values, and 0 stays free to mean that no word
// matched.
constexpr std::array<const char*, 6> kTypeWords = {"bool", "int", "float", "color", "vector", "texture"};

// Code lines and inputs are only appended: a line refused later takes away those appended since.
void PutBackAppendedWhenRefused(QorScriptManager& scripts, QorShader& shader) {
    const QorShaderData* data = shader.GetData();
    // Only counts are captured, so this must run before the append. The lambda reaches the shader
    // through its own hold, not through the reference passed in.
    scripts.AddLineTakeBack([held = QorHoldCounted(&shader), lines = data->GetSourceLineCount(),
                             inputs = data->GetInputCount(), inputsChanged = data->IsInputsChanged()] {
        QorShaderData* now = held->GetData();
        while (now->GetSourceLineCount() > lines)
            now->RemoveSourceLine(now->GetSourceLineCount() - 1);
        // The changed flag is put back only when an input is really removed; a line that appended
        // code alone leaves it untouched.
        if (now->GetInputCount() > inputs) {
            while (now->GetInputCount() > inputs)
                now->RemoveInputAt(now->GetInputCount() - 1);
            now->SetInputsChanged(inputsChanged);
        }
    });
}

// A compile rewrites the shader's code, the registers of its inputs and its changed flags, and
// brings the slots of the materials that use it up to date: all of it comes back should the line
// be refused.
void PutBackCompiledWhenRefused(QorScriptManager& scripts, QorResourceManager& resources, QorShader& shader) {
    // The state before the compile. The lambda shares it through a pointer, so copying the lambda
    // does not copy the code and slots.
    struct Kept {
        QorShader::KeptCode code;
        std::vector<int32_t> registers;
        bool inputsChanged = false;
        bool sourceChanged = false;
        std::vector<std::tuple<std::shared_ptr<QorMaterial>, int32_t, QorMaterialData::KeptSlot>> slots;
    };
    auto kept = std::make_shared<Kept>();
    kept->code = shader.KeepCode();
    const QorShaderData* data = shader.GetData();
    // Registers are kept by input position, the same index the take-back uses to write them back.
    for (int32_t i = 0; i < data->GetInputCount(); ++i)
        kept->registers.push_back(data->GetInput(i)->registerIndex);
    kept->inputsChanged = data->IsInputsChanged();
    kept->sourceChanged = data->IsSourceChanged();
    for (int32_t i = 0; i < resources.GetCount(QorResource::kMaterial, false); ++i) {
        auto* material = dynamic_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false));
        if (material == nullptr)
            continue;
        // A material may use the shader in several slots; each gets its own entry, and slots with
        // another shader are left out.
        for (int32_t slot = 0; slot < QorMaterialData::kSlotCount; ++slot)
            if (material->GetData()->GetShaderId(slot) == shader.GetId())
                kept->slots.emplace_back(QorHoldCounted(material), slot, material->GetData()->KeepSlot(slot));
    }
    scripts.AddLineTakeBack([held = QorHoldCounted(&shader), kept] {
        held->PutBackCode(kept->code);
        QorShaderData* now = held->GetData();
        // Bounded by both counts, so neither list is read past its end if the number of inputs
        // differs when the line is taken back.
        for (int32_t i = 0; i < now->GetInputCount() && i < static_cast<int32_t>(kept->registers.size()); ++i)
            now->GetInput(i)->registerIndex = kept->registers[static_cast<size_t>(i)];
        // The flags are set after PutBackCode, so the kept values stand whatever that call does to
        // them.
        now->SetInputsChanged(kept->inputsChanged);
        now->SetSourceChanged(kept->sourceChanged);
        for (auto& [material, slot, keptSlot] : kept->slots)
            material->GetData()->PutBackSlot(slot, keptSlot);
    });
}

} // namespace

QorShaderCommands::~QorShaderCommands() = default;

// Looked up through the resource manager at each call instead of keeping a pointer here; the
// result can be null, which ScriptCommand turns into the kNoShader error.
QorShader* QorShaderCommands::GetCurrent() const {
    return current_.Get(global_.GetResourceManager());
}

void QorShaderCommands::SetCurrent(QorShader* shader) {
    current_.Set(shader);
}

void QorShaderCommands::AddAndSelect(QorShader* shader) {
    current_.AddAndSelect(global_.GetScriptManager(), global_.GetResourceManager(), shader);
}

// Returns 0 for a word that is not handled here, which is neither success nor an error.
int QorShaderCommands::ScriptCommand(QorScriptContext& context) {
    QorString word;
    if (!context.GetString(word, QorString("Symbol or String parameter missing")))
        return -1;
    const int32_t id = QorScriptKeywords::LookupShaderCommand(word);
    switch (id) {
    case kLoad:
        return Load(context);
    case kSelect:
        return Select(context);
    case kCreate: {
        QorString name;
        if (!context.GetString(name, QorString("Shader name missing.")))
            return -1;
        if (context.IsTestMode())
            return 1;
        const std::shared_ptr<QorShader> shader = QorHoldCounted(new QorShader());
        shader->SetName(name);
        AddAndSelect(shader.get());
        return 1;
    }
    // These words need a current shader. They leave the switch here, while an unknown word returns
    // 0 below without being answered with kNoShader.
    case kSave:
    case kCompile:
    case kCopy:
    case kRename:
    case kAddCode:
    case kLoadCode:
    case kInput:
        break;
    default:
        return 0;
    }
    QorShader* shader = GetCurrent();
    if (shader == nullptr)
        return context.SetError(QorString(kNoShader));
    switch (id) {
    case kSave:
        return Save(context, *shader);
    case kCompile:
        if (context.IsTestMode())
            return 1;
        // Must come before Compile, which overwrites what is kept. A compile that reports errors
        // has its take-back registered as well.
        PutBackCompiledWhenRefused(global_.GetScriptManager(), global_.GetResourceManager(), *shader);
        if (shader->Compile() == 0)
            return context.SetError(QorString("Shader produced errors during compilation."));
        return 1;
    case kCopy: {
        QorString name;
        if (!context.GetString(name, QorString("New shader name missing.")))
            return -1;
        if (context.IsTestMode())
            return 1;
        const std::shared_ptr<QorShader> copy = QorHoldCounted(static_cast<QorShader*>(shader->Clone(-1)));
        copy->SetName(name);
        AddAndSelect(copy.get());
        return 1;
    }
    case kRename: {
        QorString name;
        if (!context.GetString(name, QorString("New shader name missing.")))
            return -1;
        if (context.IsTestMode())
            return 1;
        // The notice captures the id, not the shader, and asks for the interpreter when it runs,
        // since there may be none. It sends the same message as the rename itself, so listeners
        // hear of the old name's return.
        QorPutBackNameWhenRefused(global_.GetScriptManager(), *shader, [this, id = shader->GetId()] {
            if (QorScriptProcessor* interpreter = global_.GetInterpreter())
                interpreter->Send(QOR_MESSAGE_SHADER_CHANGED, QorGlobal::kBroadcastParam, id);
        });
        shader->SetName(name);
        // The windows that list it name it anew once the burst of words is over.
        if (QorScriptProcessor* interpreter = global_.GetInterpreter())
            interpreter->Send(QOR_MESSAGE_SHADER_CHANGED, QorGlobal::kBroadcastParam, shader->GetId());
        return 1;
    }
    case kAddCode: {
        QorString line;
        if (!context.GetString(line, QorString("Code segment missing.")))
            return -1;
        if (!context.IsTestMode()) {
            PutBackAppendedWhenRefused(global_.GetScriptManager(), *shader);
            shader->GetData()->AddSourceLine(line);
        }
        return 1;
    }
    case kLoadCode:
        return LoadCode(context, *shader);
    // Only kInput gets here: the first switch has returned for words outside its list.
    default:
        return Input(context, *shader);
    }
}

int QorShaderCommands::Load(QorScriptContext& context) {
    QorString path;
    if (!context.GetString(path, QorString("Filename missing.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    // A relative name is found in the data folder, the engine's working folder.
    std::string file = path.ToStdString();
    // With a data folder of /data, "a/b" becomes "/data/a/b"; an absolute path is used as given.
    // Save and LoadCode do not do this: they pass their path on unchanged.
    if (!file.empty() && file[0] != '/')
        file = QorPaths::DataFolder() + "/" + file;
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(file, bytes, QorShadingFiles::kMaxFileSize))
        return context.SetError(QorString("The shader file couln't not be open."));
    // Held so that memory running out part-way lets it go.
    const std::shared_ptr<QorShader> shader = QorHoldCounted(new QorShader());
    // The file is read into a new shader, so a wrong type drops that one and leaves the current
    // shader as it was.
    if (!QorShadingFiles::Load(*shader, bytes.data(), bytes.size(), QorShadingFiles::kShaderMagic, QOR_CHUNK_SHADER))
        return context.SetError(QorString("Incorrect file type."));
    AddAndSelect(shader.get());
    return 1;
}

int QorShaderCommands::Save(QorScriptContext& context, QorShader& shader) {
    QorString path;
    if (!context.GetString(path, QorString("Filename missing.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    // The whole image is built in memory before the file is touched.
    const std::vector<uint8_t> bytes = QorShadingFiles::Image(shader, QorShadingFiles::kShaderMagic);
    if (!QorWriteFileTakenBackWhenRefused(global_.GetScriptManager(), path.ToStdString(), bytes))
        return context.SetError(QorString("The shader file couln't not be open."));
    return 1;
}

int QorShaderCommands::Select(QorScriptContext& context) {
    QorString name;
    if (!context.GetString(name, QorString("Shader name missing.")))
        return -1;
    QorResource* found = global_.GetResourceManager().FindByName(name, false);
    if (found == nullptr)
        return context.SetError(QorString("Shader was not found."));
    auto* shader = dynamic_cast<QorShader*>(found);
    // A resource of another kind found under this name ends the search with an error; no further
    // match is looked for.
    if (found->GetKind() != QorResource::kShader || shader == nullptr)
        return context.SetError(QorString("Shader resource is not a shader resource - possible name conflict."));
    // A test run still does the lookup and can fail on it; only the selection is skipped.
    if (!context.IsTestMode())
        SetCurrent(shader);
    return 1;
}

int QorShaderCommands::LoadCode(QorScriptContext& context, QorShader& shader) {
    QorString path;
    if (!context.GetString(path, QorString("Shader code filename missing.")))
        return -1;
    std::vector<uint8_t> bytes;
    // Read before the test mode check, unlike in Load, so a test run also reports a code file that
    // cannot be read.
    if (!QorReadWholeFile(path.ToStdString(), bytes, QorShadingFiles::kMaxFileSize))
        return context.SetError(QorString("Shader Code file not found."));
    if (context.IsTestMode())
        return 1;
    // A line is appended at each line feed; a last line without one is appended too, so no code
    // is silently lost.
    PutBackAppendedWhenRefused(global_.GetScriptManager(), shader);
    std::string line;
    for (uint8_t c : bytes) {
        // Carriage returns are dropped wherever they stand, so "a\r\nb" gives the lines "a" and
        // "b".
        if (c == '\r')
            continue;
        if (c == '\n') {
            shader.GetData()->AddSourceLine(QorString(line));
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // Text that ends in a line feed leaves this empty, so "a\n" gives one line, not two; blank
    // lines inside the text are kept.
    if (!line.empty())
        shader.GetData()->AddSourceLine(QorString(line));
    return 1;
}

int QorShaderCommands::Input(QorScriptContext& context, QorShader& shader) {
    QorString word;
    if (!context.GetString(word, QorString("Type missing.")))
        return -1;
    word.MakeLower();
    int32_t type = 0;
    // The word was lowered first, so "Float" matches "float" at index 2 and gives type 3.
    for (size_t i = 0; i < kTypeWords.size(); ++i)
        if (word == QorString(kTypeWords[i]))
            type = static_cast<int32_t>(i) + 1;
    if (type == 0)
        return context.SetError(QorString("Invalid type."));
    QorString name;
    if (!context.GetString(name, QorString("Input name missing.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    auto input = std::make_unique<QorShaderInput>(type, name);
    // The value is optional, and an input without one keeps what its constructor set. For a
    // texture, any further text is left unread.
    if (!context.IsAtEnd() && type != QOR_SHADER_TYPE_TEXTURE) {
        const QorString noValue("No Value");
        bool ok = true;
        switch (type) {
        case QOR_SHADER_TYPE_BOOL: {
            bool value = false;
            ok = context.GetBool(value, noValue);
            input->boolValue = value ? 1 : 0;
            break;
        }
        case QOR_SHADER_TYPE_INT:
            ok = context.GetInt(input->intValue, noValue);
            // The int and float fields are kept in step: an int input of 3 also holds 3 as its
            // float, and a float input fills its int through FloatToInt.
            input->floatValue = input->intValue;
            break;
        case QOR_SHADER_TYPE_FLOAT:
            ok = context.GetFloat(input->floatValue, noValue);
            input->intValue = QorShaderMath::FloatToInt(input->floatValue);
            break;
        case QOR_SHADER_TYPE_COLOR:
            ok = context.GetColor(input->color, noValue);
            break;
        // Only the vector type is left here, as textures were excluded above.
        default:
            ok = context.GetVector(input->vector, noValue);
            break;
        }
        if (!ok)
            return -1;
    }
    // Reached only once the value has been read, so a bad value adds no input and registers no
    // take-back; until release the unique_ptr frees the input on an early return.
    PutBackAppendedWhenRefused(global_.GetScriptManager(), shader);
    shader.GetData()->AddInput(input.release());
    return 1;
}
