#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// A flat rectangular grid in the node's XZ plane, centred on the origin, as one polygonal surface
// of the "Plane" record.
//
// Chunk 0x6100: header | modifier chunk 0x6000 | width f64 | depth f64 | width segments i32 |
// depth segments i32 | "Plane" record id i32.
class QorModifierCtrPlane : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x100;
    static constexpr const char* kDisplayName = "Plane Constructor";
    static constexpr const char* kClassName = "QorModifierCtrPlane";
    static constexpr int32_t kVolumeType = 2;

    // With the flag 0 the node's "Plane" record is made.
    QorModifierCtrPlane(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    int SetParameterFromScript(QorScriptContext& context) override;
    // One grid surface; a grid beyond QorConstructorGrid::kMaxVertices is not built and an error
    // is posted, the Object then having no surface.
    void Modify(QorModifierContext& context) override;

    QorString GetBaseName() const override { return kClassName; }
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    double width = 2.0;
    double depth = 2.0;
    int32_t widthSegments = 1;
    int32_t depthSegments = 1;
    int32_t planeRecordId = -1;

protected:
    void BindParameters() override;
};
