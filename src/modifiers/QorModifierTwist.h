#pragma once

#include "modifiers/QorModifierAxial.h"

#include <cstdint>

class QorDrawSink;

// Turns every point about the axis by an angle that runs linearly along it: End Angle at the lower
// bound, Start Angle at the upper bound, and on beyond them unless bounding holds it there.
//
// Chunk 0x6202: header | modifier chunk | weight, start angle, end angle (f64) | axis i32 |
// bounding u8 | upper bound, lower bound (f64).
class QorModifierTwist : public QorModifierAxial {
public:
    static constexpr int32_t kClassId = 0x202;
    static constexpr uint16_t kClassChunkTag = 0x6202;
    // The two rings of the cage have this many points each, 11.25 degrees apart.
    static constexpr int kRingPoints = 32;
    // Bounds closer than this leave no span to spread the twist over: the points stay.
    static constexpr double kFlatSpan = 1e-7;

    QorModifierTwist(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierTwist"; }

    using QorModifierAxial::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // startangle, endangle, then the frame's words.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    bool DrawGizmo(CQorEditView* view) override;
    // The axis to the bounds, an arm at each bound unturned and turned by that bound's angle, and
    // a ring about each bound.
    bool DrawGizmoTo(QorDrawSink& sink) const;

    // The point turned about the axis by degrees, the sense the twist uses (the angle negated).
    static QorVector Rotate(const QorVector& point, int32_t axis, double degrees);

    double GetStartAngle() const { return startAngle_; }
    void SetStartAngle(double angle) { startAngle_ = angle; }
    double GetEndAngle() const { return endAngle_; }
    void SetEndAngle(double angle) { endAngle_ = angle; }

protected:
    QorVector DeformAlongAxis(const QorVector& point, double axial, double overshoot) const override;
    bool LeavesPointsUnchanged() const override;
    void BindParameters() override;
    StoredFields GetStoredFields() override;

private:
    double startAngle_ = 0.0;
    double endAngle_ = 0.0;
};
