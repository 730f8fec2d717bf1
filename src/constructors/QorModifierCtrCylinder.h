#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// An upright cylinder centred on the origin: a side surface ("Cylinder Body") and optional top and
// bottom caps, each a surface of its own record, not welded to the side.
//
// Chunk 0x6103: header | modifier chunk 0x6000 | radius, height f64 | top cap, bottom cap, weld
// seams u8 | radius, height, caps segments i32 | body, top cap, bottom cap record ids i32.
class QorModifierCtrCylinder : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x103;
    static constexpr const char* kDisplayName = "Cylinder Constructor";
    static constexpr const char* kClassName = "QorModifierCtrCylinder";
    static constexpr int32_t kVolumeType = 0;

    // With the flag 0 the node's three records are made.
    QorModifierCtrCylinder(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    int SetParameterFromScript(QorScriptContext& context) override;
    // A part beyond QorConstructorGrid::kMaxVertices is left out and an error is posted.
    void Modify(QorModifierContext& context) override;

    QorString GetBaseName() const override { return kClassName; }
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    double radius = 1.0;
    double height = 2.0;
    uint8_t topCap = 1;
    uint8_t bottomCap = 1;
    uint8_t weldSeams = 1;
    int32_t radiusSegments = 18;
    int32_t heightSegments = 1;
    int32_t capsSegments = 1;
    int32_t bodyRecordId = -1;
    int32_t topCapRecordId = -1;
    int32_t bottomCapRecordId = -1;

protected:
    void BindParameters() override;
};
