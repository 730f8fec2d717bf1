#pragma once

#include "core/QorMatrix.h"
#include "modifiers/QorModifierAxial.h"

#include <cstdint>

class QorDrawSink;

// Shears along the axis: every point moves across it by Ratio × its axis coordinate, in a
// direction turned about the axis by Direction degrees. With bounding on, points beyond a bound
// move as the bound does.
//
// Chunk 0x6204: header | modifier chunk | weight, ratio, direction (f64) | axis i32 | bounding u8 |
// upper bound, lower bound (f64). The rotation matrices are working data.
class QorModifierSkew : public QorModifierAxial {
public:
    static constexpr int32_t kClassId = 0x204;
    static constexpr uint16_t kClassChunkTag = 0x6204;
    // A ratio below this shears nothing.
    static constexpr double kFlat = 1e-7;

    QorModifierSkew(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierSkew"; }

    using QorModifierAxial::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // ratio, direction, then the frame's words.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    bool DrawGizmo(CQorEditView* view) override;
    // Cross-section squares at both bounds as sheared (whatever the bounding flag), their rings
    // and the edges between them.
    bool DrawGizmoTo(QorDrawSink& sink) const;

    double GetRatio() const { return ratio_; }
    void SetRatio(double ratio) { ratio_ = ratio; }
    double GetDirection() const { return direction_; }
    void SetDirection(double direction) { direction_ = direction; }

protected:
    QorVector DeformAlongAxis(const QorVector& point, double axial, double overshoot) const override;
    bool LeavesPointsUnchanged() const override;
    void BindParameters() override;
    StoredFields GetStoredFields() override;

private:
    // Rebuilds the rotation about the axis by the direction, and its inverse, when either changed
    // since they were made; so a point deformed straight after a change already uses them.
    void Prepare() const;

    double ratio_ = 0.0;
    double direction_ = 0.0;

    mutable QorMatrix rotation_ = MatrixIdentity();
    mutable QorMatrix inverseRotation_ = MatrixIdentity();
    mutable double preparedDirection_ = 0.0;
    mutable int32_t preparedAxis_ = kAxisY;
};
