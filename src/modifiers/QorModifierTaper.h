#pragma once

#include "modifiers/QorModifierAxial.h"

#include <cstdint>

class QorDrawSink;

// Scales the coordinates across the axis by 1 + Ratio × f, where f is the axis coordinate raised
// to 1 + Curvature with its sign kept (its magnitude with Symmetry on). The Apply flags choose
// which coordinates are scaled; the axis coordinate never is.
//
// Chunk 0x6203: header | modifier chunk | weight, ratio, curvature (f64) | axis i32 | apply x,
// apply y, apply z, symmetry, bounding (u8) | upper bound, lower bound (f64).
class QorModifierTaper : public QorModifierAxial {
public:
    static constexpr int32_t kClassId = 0x203;
    static constexpr uint16_t kClassChunkTag = 0x6203;
    // A ratio below this tapers nothing.
    static constexpr double kFlat = 1e-7;

    QorModifierTaper(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierTaper"; }

    using QorModifierAxial::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // ratio, curvature, applyx, applyy, applyz, symmetry, then the frame's words.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    bool DrawGizmo(CQorEditView* view) override;
    // Cross-section squares at 0 and at both bounds as tapered, with their rings and the edges
    // from the bound squares to the centre one.
    bool DrawGizmoTo(QorDrawSink& sink) const;

    double GetRatio() const { return ratio_; }
    void SetRatio(double ratio) { ratio_ = ratio; }
    double GetCurvature() const { return curvature_; }
    void SetCurvature(double curvature) { curvature_ = curvature; }
    // 0 x, 1 y, 2 z.
    bool IsApplied(int coordinate) const;
    void SetApplied(int coordinate, bool applied);
    bool IsSymmetric() const { return symmetry_ != 0; }
    void SetSymmetric(bool symmetric) { symmetry_ = symmetric ? 1 : 0; }

protected:
    QorVector DeformAlongAxis(const QorVector& point, double axial, double overshoot) const override;
    bool LeavesPointsUnchanged() const override;
    void BindParameters() override;
    StoredFields GetStoredFields() override;

private:
    double ratio_ = 0.0;
    double curvature_ = 0.0;
    uint8_t apply_[3] = {1, 1, 1};
    uint8_t symmetry_ = 0;
};
