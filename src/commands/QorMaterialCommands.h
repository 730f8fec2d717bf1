#pragma once

#include "command/QorScriptDispatch.h"
#include "commands/QorCurrentResource.h"
#include "core/QorString.h"

#include <cstdint>

class QorGlobal;
class QorMaterial;
class QorResource;
class QorScriptContext;

// The "materials." class words: load and save material files, create, copy, select and rename a
// material, pick the shader slot the words address (the mode), bind a shader and set its values,
// the preview settings and the fixed shading parameters. None opens an undo record; setvalue
// announces the material's change, so that an open inputs panel shows the value.
//
// The current material is held by a counted reference and looked up in the scene on every use
// (as the textures' and shaders' words do). The mode needs no material; a script run starts with
// mode 1 and no material.
class QorMaterialCommands : public QorScriptClassObject {
public:
    enum Word : int32_t {
        kLoad = 1,
        kSave,
        kKey,
        kCreate,
        kCopy,
        kSelect,
        kRename,
        kSetMode,
        kSetShader,
        kSetValue,
        kPreviewType,
        kPreviewColor,
        kPreviewTexture,
        kPreviewRes,
        kPreviewUpdate,
        kPreviewUpdateAll,
        kIor,
        kAmbient,
        kGlowColor,
        kGlowIntensity,
        kMediaDistance,
        kMediaRange,
        kMediaJitter,
        kMediaMaxAa,
        kMediaAaThreshold,
        kMediaDensity,
        kSubEnable,
        kSubReflectance,
        kSubTranslucency,
        kSubAnisotropy,
        kSubMaxError,
    };
    static constexpr const char* kNoMaterial = "No material is selected.";

    explicit QorMaterialCommands(QorGlobal& global) : global_(global) {}
    QorMaterialCommands(const QorMaterialCommands&) = delete;
    QorMaterialCommands& operator=(const QorMaterialCommands&) = delete;
    ~QorMaterialCommands() override;

    int ScriptCommand(QorScriptContext& context) override;
    void ResetState() override {
        SetCurrent(nullptr);
        mode_ = 1;
    }

    QorMaterial* GetCurrent() const;
    int32_t GetMode() const { return mode_; }

private:
    void SetCurrent(QorMaterial* material);
    void AddAndSelect(QorMaterial* material);
    // The resource of the name and kind, or null with the error text set.
    QorResource* FindNamed(QorScriptContext& context, const char* missing, const char* notFound, int32_t kind,
                           const char* conflict);

    int Load(QorScriptContext& context);
    // The words that act on the current material; 1 when they did.
    int Edit(QorScriptContext& context, QorMaterial& current, int32_t id);
    int Save(QorScriptContext& context, QorMaterial& material);
    int SetMode(QorScriptContext& context);
    int SetValue(QorScriptContext& context, QorMaterial& material);
    int Preview(QorScriptContext& context, QorMaterial& material, int32_t word);
    int Parameter(QorScriptContext& context, QorMaterial& material, int32_t word);

    QorGlobal& global_;
    QorCurrentResource<QorMaterial> current_;
    int32_t mode_ = 1;
};
