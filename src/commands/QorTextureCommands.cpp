/*
 * Runs the texture script words against a current texture that is kept from one call to the next.
 * ScriptCommand reads the word and looks up its id; some words are answered directly, the others
 * first need a current texture and then work on it. Load, Create and Select make a texture current
 * for the words that follow. Words that change an existing texture register how to put it back
 * before they write, so the order of those two steps matters throughout.
 */
#include "commands/QorTextureCommands.h"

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
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureFilter.h"
#include "textures/QorTextureRegistry.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The type whose definition Create gives to a new texture.
constexpr int32_t kBitmapTypeId = 0x100;

// The position is the number handed to SetFilterType: "off" is 0, "gaussian" is 4, so the order
// must not change. Filter lowers the typed word before comparing, so entries must be lower case.
constexpr std::array<const char*, 5> kTextureFilterWords = {"off", "box", "quadratic", "quartic", "gaussian"};

// The texture command's word for a type, compared exactly; 0 for none.
int32_t TypeIdOfWord(const QorString& word) {
    for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i) {
        const QorTextureTypeDescriptor* type = QorTextureRegistry::GetBuiltInType(i);
        // Types with an empty script word are passed over; otherwise an empty string typed in a
        // script would match them.
        if (type != nullptr && type->GetScriptWord()[0] != '\0' && word == QorString(type->GetScriptWord()))
            return type->GetTypeId();
    }
    return 0;
}

} // namespace

// Defined here because the header only declares QorTexture, while this file includes the full
// class when current_ is destroyed.
QorTextureCommands::~QorTextureCommands() = default;

// Must be called before the change, since Keep captures the texture as it is at that moment. The
// closure has its own counted hold, so the texture is still there when the line is refused later.
void QorTextureCommands::KeepWhenRefused(QorTexture& texture, int32_t notice) {
    // The notice, when the word sends one, goes out again once the texture is back.
    global_.GetScriptManager().AddLineTakeBack([this, held = QorHoldCounted(&texture),
                                                kept = std::make_shared<const QorTexture::Kept>(texture.Keep()),
                                                notice] {
        held->PutBack(*kept);
        if (notice != 0)
            Send(notice);
    });
}

QorTexture* QorTextureCommands::GetCurrent() const {
    return current_.Get(global_.GetResourceManager());
}

void QorTextureCommands::SetCurrent(QorTexture* texture) {
    current_.Set(texture);
}

void QorTextureCommands::Send(int32_t id, intptr_t data) const {
    // Without an interpreter the message is dropped and the word still succeeds.
    if (QorScriptProcessor* interpreter = global_.GetInterpreter())
        interpreter->Send(id, QorGlobal::kBroadcastParam, data);
}

int QorTextureCommands::ScriptCommand(QorScriptContext& context) {
    QorString word;
    if (!context.GetString(word, QorString("Symbol or String parameter missing")))
        return -1;
    const int32_t id = QorScriptKeywords::LookupTextureCommand(word);
    switch (id) {
    case kLoad:
        return Load(context);
    case kCreate:
        return Create(context);
    case kCopy:
        return context.SetError(QorString("To be implemented."));
    case kSelect:
        return Select(context);
    // These words need a current texture, so they leave the switch for the check below. They are
    // listed one by one so that an unknown word gives 0 instead of the error about a missing
    // texture.
    case kSave:
    case kKey:
    case kRename:
    case kType:
    case kFilter:
    case kFilterSize:
    case kSetValue:
        break;
    default:
        return 0;
    }
    QorTexture* texture = GetCurrent();
    if (texture == nullptr)
        return context.SetError(QorString(kNoTexture));
    switch (id) {
    case kSave:
        return Save(context, *texture);
    case kKey: {
        if (context.IsTestMode())
            return 1;
        // Gathers the texture's own parameters, those of its filter if it has one, and the tables
        // of its definition. A table that gets keys but is left out here would keep them after a
        // refused line.
        std::vector<QorAnimatable*> tables = {&texture->GetParameterTable()};
        if (QorTextureFilter* filter = texture->GetFilter())
            tables.push_back(&filter->GetParameterTable());
        if (const std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition())
            for (QorAnimatable* table : definition->GetTables())
                tables.push_back(table);
        QorPutBackKeysWhenRefused(global_.GetScriptManager(), *texture, tables);
        texture->SetKeysAtCurrentTime();
        return 1;
    }
    case kRename: {
        QorString name;
        if (!context.GetString(name, QorString("New texture name missing.")))
            return -1;
        if (context.IsTestMode())
            return 1;
        // Once the old name is back the change message goes out again, so that windows which took
        // up the new name can drop it.
        QorPutBackNameWhenRefused(global_.GetScriptManager(), *texture,
                                  [this, id = texture->GetId()] { Send(QOR_MESSAGE_TEXTURE_CHANGED, id); });
        texture->SetName(name);
        // The windows that list it name it anew once the burst of words is over.
        Send(QOR_MESSAGE_TEXTURE_CHANGED, texture->GetId());
        return 1;
    }
    case kType:
        return Type(context, *texture);
    case kFilter:
        return Filter(context, *texture);
    case kFilterSize: {
        double size = 0.0;
        if (!context.GetFloat(size, QorString(QorScriptContext::kFloatExpected)))
            return -1;
        if (context.IsTestMode())
            return 1;
        // The notice is 0 because this word sends no message that would have to be repeated.
        KeepWhenRefused(*texture, 0);
        texture->EditFilter([size](QorTextureFilter& filter) { filter.SetSize(size); });
        texture->MarkPreviewChanged();
        return 1;
    }
    default: {
        // Only kSetValue gets here. ScriptSetDefinition reads and applies the setting in one call,
        // so the state is kept beforehand, and only when the line really runs.
        if (context.ShouldExecute())
            KeepWhenRefused(*texture, 0);
        const int result = texture->ScriptSetDefinition(context);
        if (result == 1 && context.ShouldExecute())
            texture->MarkPreviewChanged();
        return result;
    }
    }
}

int QorTextureCommands::Load(QorScriptContext& context) {
    QorString path;
    if (!context.GetString(path, QorString("Filename missing.")))
        return -1;
    // Test mode stops before the disk is touched, so a missing or damaged file is reported only
    // when the line runs.
    if (context.IsTestMode())
        return 1;
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(path.ToStdString(), bytes, kMaxFileSize))
        return context.SetError(QorString("The texture file couln't not be open."));
    // The size is tested first so that memcmp does not read past the end of a short file; an empty
    // file is refused here too.
    if (bytes.size() < sizeof(QorTexture::kFileMagic) ||
        std::memcmp(bytes.data(), QorTexture::kFileMagic, sizeof(QorTexture::kFileMagic)) != 0)
        return context.SetError(QorString("Incorrect file type."));
    // Held so that memory running out part-way lets it go.
    const std::shared_ptr<QorTexture> texture = QorHoldCounted(new QorTexture());
    // A length beyond the file's bytes or a damaged chunk adds nothing to the scene.
    if (!texture->LoadFileImage(bytes.data(), bytes.size()))
        return context.SetError(QorString("Incorrect file type."));
    // Reached only after the whole image has loaded, so a failed load leaves both the scene and
    // the current texture as they were.
    current_.AddAndSelect(global_.GetScriptManager(), global_.GetResourceManager(), texture.get());
    Send(QOR_MESSAGE_ANIMATION_UPDATE);
    return 1;
}

int QorTextureCommands::Save(QorScriptContext& context, QorTexture& texture) {
    QorString path;
    if (!context.GetString(path, QorString("Filename missing.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    const std::vector<uint8_t> bytes = texture.SaveFileImage();
    // The image is complete in memory before the file is written.
    if (!QorWriteFileTakenBackWhenRefused(global_.GetScriptManager(), path.ToStdString(), bytes))
        return context.SetError(QorString("The texture file couldn't not be open."));
    return 1;
}

int QorTextureCommands::Create(QorScriptContext& context) {
    QorString name;
    if (!context.GetString(name, QorString("Texture name missing.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    const std::shared_ptr<QorTexture> texture = QorHoldCounted(new QorTexture());
    texture->SetName(name);
    current_.AddAndSelect(global_.GetScriptManager(), global_.GetResourceManager(), texture.get());
    // If the registry does not know the type, the word still succeeds and the texture simply gets
    // no definition here.
    if (const QorTextureDescriptor* bitmap = global_.GetTextureRegistry().FindByTypeId(kBitmapTypeId))
        texture->SetDefinition(bitmap->Create(texture.get()));
    return 1;
}

int QorTextureCommands::Select(QorScriptContext& context) {
    QorString name;
    if (!context.GetString(name, QorString("Texture name missing.")))
        return -1;
    QorResource* found = global_.GetResourceManager().FindByName(name, false);
    if (found == nullptr)
        return context.SetError(QorString("Texture was not found."));
    // The search goes by name over resources of other kinds as well, so both the kind and the
    // class are checked before the texture becomes current.
    auto* texture = dynamic_cast<QorTexture*>(found);
    if (found->GetKind() != QorResource::kTexture || texture == nullptr)
        return context.SetError(QorString("Texture resource is not a texture resource - possible name conflict."));
    if (context.IsTestMode())
        return 1;
    SetCurrent(texture);
    return 1;
}

int QorTextureCommands::Type(QorScriptContext& context, QorTexture& texture) {
    QorString word;
    if (!context.GetString(word, QorString("Texture type expected.")))
        return -1;
    const int32_t typeId = TypeIdOfWord(word);
    // 0 means that no built-in type has this word, so the registry is not asked.
    const QorTextureDescriptor* type = typeId != 0 ? global_.GetTextureRegistry().FindByTypeId(typeId) : nullptr;
    // A type whose class is not part of the program yet creates nothing: the old definition stays.
    QorTextureDefinition* definition = type != nullptr ? type->Create(&texture) : nullptr;
    if (definition == nullptr)
        return context.SetError(QorString(kUnknownType));
    // The definition is created even in test mode, because that shows whether the type can be
    // made. Nothing owns it yet, so it is deleted here.
    if (context.IsTestMode()) {
        delete definition;
        return 1;
    }
    // Owns the definition while the old state is being kept, a step that allocates and may throw;
    // release then hands it to the texture.
    std::unique_ptr<QorTextureDefinition> made(definition);
    KeepWhenRefused(texture, QOR_MESSAGE_ANIMATION_UPDATE);
    texture.SetDefinition(made.release());
    texture.MarkPreviewChanged();
    Send(QOR_MESSAGE_ANIMATION_UPDATE);
    return 1;
}

int QorTextureCommands::Filter(QorScriptContext& context, QorTexture& texture) {
    QorString word;
    if (!context.GetString(word, QorString("Filter type expected.")))
        return -1;
    word.MakeLower();
    // Starts at -1 because 0 is a valid type: "Off" is lowered to "off" and gives 0, while an
    // unknown word stays at -1 and is refused.
    int32_t type = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(kTextureFilterWords.size()); ++i) {
        if (word == QorString(kTextureFilterWords[static_cast<size_t>(i)]))
            type = i;
    }
    if (type < 0)
        return context.SetError(QorString("Filter type expected."));
    if (context.IsTestMode())
        return 1;
    KeepWhenRefused(texture, 0);
    texture.EditFilter([type](QorTextureFilter& filter) { filter.SetFilterType(type); });
    texture.MarkPreviewChanged();
    return 1;
}
