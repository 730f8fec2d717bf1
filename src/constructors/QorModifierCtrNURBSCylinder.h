#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// The side of a cylinder around the node's Y axis as one NURBS patch ("NURBS Cylinder"),
// interpolated through samples on the exact shape; optionally swept through part of a turn. No
// caps. The side runs from y = -0.5 to H - 0.5, centred only for the default height 1.
//
// Chunk 0x6143: header | modifier chunk 0x6000 | radius, height f64 | radius, height control
// points i32 | radius, height degree i32 | sweep u8 | start, end sweep angle f64 | record id i32.
class QorModifierCtrNURBSCylinder : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x143;
    static constexpr const char* kDisplayName = "NURBS Cylinder Constructor";
    static constexpr const char* kClassName = "QorModifierCtrNURBSCylinder";

    // With the flag 0 the node's record is made.
    QorModifierCtrNURBSCylinder(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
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
    double height = 1.0;
    int32_t radiusControlPoints = 12;
    int32_t heightControlPoints = 2;
    // Not animated; the panel's buttons hold them within 1 .. 16.
    int32_t radiusDegree = 3;
    int32_t heightDegree = 1;
    uint8_t enableSweep = 0;
    double startSweepAngle = 0.0;
    double endSweepAngle = 360.0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
