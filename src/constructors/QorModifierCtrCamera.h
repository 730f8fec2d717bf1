#pragma once

#include "constructors/QorConstructorResource.h"
#include "modifiers/QorModifier.h"

#include <cstdint>

class QorCamera;

// The constructor of a camera node: it owns the node's camera resource, keeps every camera
// parameter there (script words, keys) and hands out a copy of it on every evaluation.
//
// Chunk 0x61B0: header | modifier chunk 0x6000 | camera resource id i32. The camera itself is
// saved with the scene's resources.
class QorModifierCtrCamera : public QorModifier {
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
    int32_t GetResourceId() const { return resource_.GetId(); }

    using QorModifier::CopyFrom;
    // The base, then the other's camera copied into this one's own.
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void MarkDeleted() override { resource_.SetHidden(true); }
    void MarkRestored() override { resource_.SetHidden(false); }
    int SetParameterFromScript(QorScriptContext& context) override;
    // Outputs a clone of the camera for its owner node.
    void Modify(QorModifierContext& context) override;

    bool IsAnimated() const override { return true; }
    bool IsKeyAtTime(double time) const override;
    void SetTime(double time) override;
    // A key on every camera parameter at the current time.
    void SetKey() override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // The id must name a camera filed with the manager; otherwise this constructor's own camera
    // stays and is filed.
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    QorConstructorResource resource_;
};
