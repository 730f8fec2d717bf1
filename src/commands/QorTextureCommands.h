#pragma once

#include "command/QorScriptDispatch.h"
#include "commands/QorCurrentResource.h"
#include "core/QorString.h"

#include <cstdint>

class QorGlobal;
class QorScriptContext;
class QorTexture;

// The "textures." class words: load and save texture files, create, select, rename and retype a
// texture, set its filter and key it, and hand setting words to its definition. None opens an
// undo record.
//
// The current texture is held by a counted reference and looked up in the scene on every use: once
// the scene no longer holds it (a new or opened scene, its deletion), the words that need it answer
// "No texture is selected.". A script run starts without one.
class QorTextureCommands : public QorScriptClassObject {
public:
    enum Word : int32_t {
        kLoad = 1,
        kSave,
        kKey,
        kCreate,
        kCopy,
        kSelect,
        kRename,
        kType,
        kFilter,
        kFilterSize,
        kSetValue,
    };
    static constexpr const char* kNoTexture = "No texture is selected.";
    static constexpr const char* kUnknownType = "Unknown texure type.";
    // Texture files beyond this size are refused before they are read.
    static constexpr int64_t kMaxFileSize = int64_t{256} * 1024 * 1024;

    explicit QorTextureCommands(QorGlobal& global) : global_(global) {}
    QorTextureCommands(const QorTextureCommands&) = delete;
    QorTextureCommands& operator=(const QorTextureCommands&) = delete;
    ~QorTextureCommands() override;

    int ScriptCommand(QorScriptContext& context) override;
    void ResetState() override { SetCurrent(nullptr); }

    // The current texture while the scene holds it, else null.
    QorTexture* GetCurrent() const;

private:
    void SetCurrent(QorTexture* texture);
    void Send(int32_t id, intptr_t data = 0) const;
    // The word keeps no undo step: what it changes of the definition, the filter or the preview
    // state is put back when its line is refused, and the notice (when not 0) sent again.
    void KeepWhenRefused(QorTexture& texture, int32_t notice);

    int Load(QorScriptContext& context);
    int Save(QorScriptContext& context, QorTexture& texture);
    int Create(QorScriptContext& context);
    int Select(QorScriptContext& context);
    int Type(QorScriptContext& context, QorTexture& texture);
    int Filter(QorScriptContext& context, QorTexture& texture);

    QorGlobal& global_;
    QorCurrentResource<QorTexture> current_;
};
