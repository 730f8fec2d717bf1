#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// A sphere around the origin as one NURBS patch ("NURBS Sphere") interpolated through samples on
// the exact sphere: U around the Y axis from +X toward +Z, V from the south pole to the north pole.
// Optionally swept around the axis.
//
// Chunk 0x6144: header | modifier chunk 0x6000 | radius f64 | vertical, horizontal control points
// i32 | vertical, horizontal degree i32 | sweep u8 | start, end sweep angle f64 | record id i32.
class QorModifierCtrNURBSSphere : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x144;
    static constexpr const char* kDisplayName = "NURBS Sphere Constructor";
    static constexpr const char* kClassName = "QorModifierCtrNURBSSphere";

    // With the flag 0 the node's record is made.
    QorModifierCtrNURBSSphere(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    QorString GetBaseName() const override { return kClassName; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    // No words: only the panel and key frames change the parameters.
    int SetParameterFromScript(QorScriptContext& context) override { return 0; }
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    double radius = 1.0;
    int32_t verticalControlPoints = 6;
    int32_t horizontalControlPoints = 8;
    // Not animated; the panel's buttons hold them within 1 .. 16.
    int32_t verticalDegree = 3;
    int32_t horizontalDegree = 3;
    uint8_t enableSweep = 0;
    double startSweepAngle = 0.0;
    double endSweepAngle = 360.0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
