#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// A cone standing on the centre of the XZ plane, apex up, as a side surface ("Cone Body") and an
// optional bottom cap of its own ("Cone Cap"). The cap is not welded to the side.
//
// Chunk 0x6102: header | modifier chunk 0x6000 | radius, height f64 | bottom cap, weld seams u8 |
// radius, height, cap segments i32 | "Cone Body", "Cone Cap" record ids i32.
class QorModifierCtrCone : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x102;
    static constexpr const char* kDisplayName = "Cone Constructor";
    static constexpr const char* kClassName = "QorModifierCtrCone";
    static constexpr int32_t kVolumeType = 0;

    // With the flag 0 the node's two records are made.
    QorModifierCtrCone(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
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
    uint8_t bottomCap = 1;
    uint8_t weldSeams = 1;
    int32_t radiusSegments = 24;
    int32_t heightSegments = 1;
    int32_t capSegments = 1;
    int32_t bodyRecordId = -1;
    int32_t capRecordId = -1;

protected:
    void BindParameters() override;
};
