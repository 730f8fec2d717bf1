#pragma once

#include "constructors/QorModifierCtrResource.h"

#include <cstdint>

class QorCamera;

// The constructor of a camera node: it owns the node's camera resource, keeps every camera
// parameter there (script words, keys) and hands out a copy of it on every evaluation.
//
// Chunk 0x61B0: header | modifier chunk 0x6000 | camera resource id i32. The camera itself is
// saved with the scene's resources.
class QorModifierCtrCamera : public QorModifierCtrResource {
public:
    static constexpr int32_t kClassId = 0x1B0;
    static constexpr const char* kDisplayName = "Camera Constructor";
    static constexpr const char* kClassName = "QorModifierCtrCamera";
    static constexpr int32_t kResourceKind = 1;

    // Always makes its camera (up (0, 1, 0)); filed with the resource manager unless the flag is 1
    // (an undo copy or a stack being read, whose Load adopts the stored camera).
    QorModifierCtrCamera(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    // The default scene's step: a camera constructor at entry 0 of the node's stack, evaluated.
    static void InstallOnNode(QorWorldNode* camera);

    QorCamera* GetCamera() const;

    // The name the interface finds this constructor's dialog by.
    QorString GetBaseName() const override { return kClassName; }

    using QorModifier::CopyFrom;
    // The base, then the other's camera copied into this one's own.
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    int SetParameterFromScript(QorScriptContext& context) override;
};
