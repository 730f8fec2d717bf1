#pragma once

#include "modifiers/QorModifierAxial.h"

#include <cstdint>

class QorDrawSink;

// Bulges along the axis and tapers across it at once: the axis coordinate is scaled about a pivot
// by a factor that depends on the distance from the axis (the bulge), the other two by a factor
// that depends on the position along the axis (the taper). With Modify Lower Part on the pivot is
// the lower bound and the band between the bounds is the working range; off, the pivot is the
// origin and only points above it change.
//
// Chunk 0x6207: header | modifier chunk | weight, bulge ratio, bulge curvature, bulge radius scale,
// taper ratio, taper curvature (f64) | axis i32 | bounding, modify lower part (u8) | upper bound,
// lower bound (f64).
class QorModifierSqueeze : public QorModifierAxial {
public:
    static constexpr int32_t kClassId = 0x207;
    static constexpr uint16_t kClassChunkTag = 0x6207;

    QorModifierSqueeze(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierSqueeze"; }

    using QorModifierAxial::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // bulgeratio, bulgecurvature, bulgeradius, taperratio, tapercurvature, modifylower, then the
    // frame's words.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    bool DrawGizmo(CQorEditView* view) override;
    // Cross-section squares at 0, at the lower bound and three at the upper bound (sizes 1, 0.6 and
    // 0.2, so the top shows the bulge profile), as deformed.
    bool DrawGizmoTo(QorDrawSink& sink) const;

    double GetBulgeRatio() const { return bulgeRatio_; }
    void SetBulgeRatio(double ratio) { bulgeRatio_ = ratio; }
    double GetBulgeCurvature() const { return bulgeCurvature_; }
    void SetBulgeCurvature(double curvature) { bulgeCurvature_ = curvature; }
    double GetBulgeRadiusScale() const { return bulgeRadiusScale_; }
    void SetBulgeRadiusScale(double scale) { bulgeRadiusScale_ = scale; }
    double GetTaperRatio() const { return taperRatio_; }
    void SetTaperRatio(double ratio) { taperRatio_ = ratio; }
    double GetTaperCurvature() const { return taperCurvature_; }
    void SetTaperCurvature(double curvature) { taperCurvature_ = curvature; }
    bool IsModifyingLowerPart() const { return modifyLower_ != 0; }
    void SetModifyingLowerPart(bool modify) { modifyLower_ = modify ? 1 : 0; }

protected:
    QorVector DeformAlongAxis(const QorVector& point, double axial, double overshoot) const override;
    bool LeavesPointsUnchanged() const override;
    void BindParameters() override;
    StoredFields GetStoredFields() override;

private:
    double bulgeRatio_ = 0.0;
    double bulgeCurvature_ = 0.0;
    double bulgeRadiusScale_ = 1.0;
    double taperRatio_ = 0.0;
    double taperCurvature_ = 2.0;
    uint8_t modifyLower_ = 1;
};
