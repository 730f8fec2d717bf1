#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// A torus around the node's Y axis as one NURBS patch ("NURBS Torus") interpolated through
// samples on the exact torus: U along the ring from +X toward -Z, V around the tube from its outer
// equator downward. Each direction can be swept on its own.
//
// Chunk 0x6145: header | modifier chunk 0x6000 | major, minor radius f64 | major, minor control
// points i32 | major, minor radius degree i32 | major sweep u8, start, end f64 | minor sweep u8,
// start, end f64 | record id i32.
class QorModifierCtrNURBSTorus : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x145;
    static constexpr const char* kDisplayName = "NURBS Torus Constructor";
    static constexpr const char* kClassName = "QorModifierCtrNURBSTorus";

    // With the flag 0 the node's record is made.
    QorModifierCtrNURBSTorus(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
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

    double majorRadius = 1.0;
    double minorRadius = 0.2;
    int32_t majorControlPoints = 8;
    int32_t minorControlPoints = 8;
    // Not animated; the panel's buttons hold them within 1 .. 16.
    int32_t majorDegree = 3;
    int32_t minorDegree = 3;
    uint8_t majorSweep = 0;
    double majorStartAngle = 0.0;
    double majorEndAngle = 360.0;
    uint8_t minorSweep = 0;
    double minorStartAngle = 0.0;
    double minorEndAngle = 360.0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
