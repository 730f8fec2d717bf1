#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// A polygonal torus around the node's Y axis ("Torus Body"): a tube of the minor radius whose
// centre line is a circle of the major radius. The ring can be swept through part of a turn and
// then closed by flat disc caps ("Torus Start Cap", "Torus End Cap"), not welded to the body.
//
// Chunk 0x6105: header | modifier chunk 0x6000 | major, minor radius, twist f64 | major, minor
// segments i32 | weld seams, sweep, create sweep surface u8 | start, end sweep angle f64 | sweep
// caps segments i32 | body, start cap, end cap record ids i32.
class QorModifierCtrTorus : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x105;
    static constexpr const char* kDisplayName = "Torus Constructor";
    static constexpr const char* kClassName = "QorModifierCtrTorus";
    static constexpr int32_t kVolumeType = 0;

    // With the flag 0 the node's three records are made.
    QorModifierCtrTorus(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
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

    double majorRadius = 1.0;
    double minorRadius = 0.25;
    // Degrees: turns the tube's section polygon about its centre line.
    double twist = 0.0;
    int32_t majorSegments = 24;
    int32_t minorSegments = 12;
    uint8_t weldSeams = 1;
    uint8_t enableSweep = 0;
    uint8_t createSweepSurface = 1;
    double startSweepAngle = 0.0;
    double endSweepAngle = 360.0;
    int32_t sweepCapsSegments = 1;
    int32_t bodyRecordId = -1;
    int32_t startCapRecordId = -1;
    int32_t endCapRecordId = -1;

protected:
    void BindParameters() override;
};
