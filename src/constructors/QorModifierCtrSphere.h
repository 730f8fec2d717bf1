#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

class QorSurfacePolygonal;

// A UV sphere centred on the origin with its poles on the Y axis ("Sphere Body"), optionally swept
// between two angles around Y, the open sector then closed by two half discs in the cut planes
// ("Sphere Start Cap", "Sphere End Cap"), not welded to the body.
//
// Chunk 0x6104: header | modifier chunk 0x6000 | radius f64 | vertical, horizontal segments i32 |
// sweep, create sweep surface, weld seams u8 | start, end sweep angle f64 | sweep caps segments i32 |
// body, start cap, end cap record ids i32.
class QorModifierCtrSphere : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x104;
    static constexpr const char* kDisplayName = "Sphere Constructor";
    static constexpr const char* kClassName = "QorModifierCtrSphere";
    static constexpr int32_t kVolumeType = 0;

    // With the flag 0 the node's three records are made.
    QorModifierCtrSphere(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    // The body of m rows (i = 0 the north pole) and n + 1 columns (the last closing the seam) from
    // azimuth a0 in steps of step, unwelded.
    static void BuildBody(QorSurfacePolygonal& surface, double radius, int32_t m, int32_t n, double a0, double step);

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
    int32_t verticalSegments = 18;
    int32_t horizontalSegments = 18;
    uint8_t enableSweep = 0;
    uint8_t createSweepSurface = 1;
    uint8_t weldSeams = 1;
    double startSweepAngle = 0.0;
    double endSweepAngle = 360.0;
    int32_t sweepCapsSegments = 1;
    int32_t bodyRecordId = -1;
    int32_t startCapRecordId = -1;
    int32_t endCapRecordId = -1;

protected:
    void BindParameters() override;
};
