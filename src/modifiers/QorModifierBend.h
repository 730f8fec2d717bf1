#pragma once

#include "core/QorMatrix.h"
#include "modifiers/QorModifierAxial.h"

#include <cstdint>

class QorDrawSink;

// Wraps the part of the geometry between the bounds onto a circular arc about one axis: the arc
// turns by Angle degrees over every Radius units along the axis, in a plane turned by Direction
// about the axis. Beyond the bounds (with bounding on) the geometry runs on along the arc's end
// tangents.
//
// Chunk 0x6201: header | modifier chunk | weight, angle, direction, radius (f64) | axis i32 |
// bounding u8 | upper bound, lower bound (f64). The direction matrices are working data.
class QorModifierBend : public QorModifierAxial {
public:
    static constexpr int32_t kClassId = 0x201;
    static constexpr uint16_t kClassChunkTag = 0x6201;
    // The two arcs of the cage have this many points each.
    static constexpr int kArcPoints = 32;
    // Below this an angle or a radius bends nothing (a zero radius would divide by zero).
    static constexpr double kFlat = 1e-7;

    QorModifierBend(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierBend"; }

    using QorModifierAxial::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // angle, direction, radius, then the frame's words.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    bool DrawGizmo(CQorEditView* view) override;
    // The cage into a sink: the axis segments to the bounds and the two arcs.
    bool DrawGizmoTo(QorDrawSink& sink) const;

    double GetAngle() const { return angle_; }
    void SetAngle(double angle) { angle_ = angle; }
    double GetDirection() const { return direction_; }
    void SetDirection(double direction) { direction_ = direction; }
    double GetRadius() const { return radius_; }
    void SetRadius(double radius) { radius_ = radius; }

protected:
    QorVector DeformAlongAxis(const QorVector& point, double axial, double overshoot) const override;
    bool LeavesPointsUnchanged() const override;
    AxisMessages GetAxisMessages() const override { return {"Symbol value expected.", "[x,y,z] value expected."}; }
    void BindParameters() override;
    StoredFields GetStoredFields() override;

private:
    // Rebuilds the direction matrices when the axis or the direction changed since they were made.
    void Prepare() const;

    double angle_ = 0.0;
    double direction_ = 0.0;
    double radius_ = 1.0;

    mutable QorMatrix directionMatrix_ = MatrixIdentity();
    mutable QorMatrix inverseDirectionMatrix_ = MatrixIdentity();
    mutable double preparedDirection_ = 0.0;
    mutable int32_t preparedAxis_ = kAxisY;
};
