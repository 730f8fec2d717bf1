#pragma once

#include "constructors/QorModifierCtrResource.h"

#include <cstdint>

class QorLight;

// The constructor of a light node: it owns the node's light resource, keeps every light parameter
// there (script words, keys) and hands out a copy of it on every evaluation.
//
// Chunk 0x61A0: header | modifier chunk 0x6000 | light resource id i32. The light itself is saved
// with the scene's resources.
class QorModifierCtrLight : public QorModifierCtrResource {
public:
    static constexpr int32_t kClassId = 0x1A0;
    static constexpr const char* kDisplayName = "Light Constructor";
    static constexpr const char* kClassName = "QorModifierCtrLight";
    static constexpr int32_t kResourceKind = 2;
    static constexpr int32_t kTextureKind = 4;

    enum LightType : int32_t { kAmbient = 0, kDirectional = 1, kPoint = 2, kSpot = 3, kObject = 4, kSky = 5 };

    // Always makes its light of the type; filed with the resource manager unless the flag is 1 (an
    // undo copy or a stack being read, whose Load adopts the stored light).
    QorModifierCtrLight(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t lightType,
                        int32_t creationFlag);
    // The descriptor's: an ambient light.
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    QorLight* GetLight() const;

    // The name the interface finds this constructor's dialog by.
    QorString GetBaseName() const override { return kClassName; }

    using QorModifier::CopyFrom;
    // A copy that changes the light's type (an undone or redone type change) lists the target
    // again as the type wants it.
    void CopyFrom(const QorModifier& other) override;
    // The node's target (its first child) shows in the scene tree only for the types that aim:
    // directional, spot and sky lights.
    void ListTargetForType();
    // Every way of changing the type ends here: the light takes it, the target is listed for it and
    // the scene tree is told under `sender`. A null sender leaves the telling to a caller that
    // sends its own notices (the history agent's undo and redo).
    void ChangeType(int32_t type, const char* sender);
    // Made with the light's current type, then CopyFrom.
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    int SetParameterFromScript(QorScriptContext& context) override;

    // Closes the light-effect window when one is open.
    ~QorModifierCtrLight() override;

    // The light-effect window belongs to the interface (QorEditPanelFactory); headless there is
    // none. At most one per constructor: opening it again brings the open one to the front.
    void OpenLightFXWindow();
    void CloseLightFXWindow();
    // The window went by itself (its close box): it is forgotten, not deleted.
    void LightFXWindowClosed() { lightFXWindow_ = nullptr; }
    void* GetLightFXWindow() const { return lightFXWindow_; }

private:
    void* lightFXWindow_ = nullptr;
};
