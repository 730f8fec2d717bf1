#pragma once

#include "modifiers/QorModifierAxial.h"

#include <cstdint>

class QorDrawSink;

// Stretches along the axis (or squashes, for a negative Ratio) while pinching across it (or
// letting it swell): the axis coordinate is scaled about the origin by one factor, the other two
// by a parabola over the position in the band, 1 at both bounds and furthest from 1 midway.
// Multiplier strengthens or weakens the cross-axis part.
//
// Chunk 0x6206: header | modifier chunk | weight, ratio, multiplier (f64) | axis i32 | bounding u8 |
// upper bound, lower bound (f64). The axial scale and curvature are working data.
class QorModifierStretch : public QorModifierAxial {
public:
    static constexpr int32_t kClassId = 0x206;
    static constexpr uint16_t kClassChunkTag = 0x6206;
    // A ratio below this stretches nothing.
    static constexpr double kFlat = 1e-7;

    QorModifierStretch(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierStretch"; }

    using QorModifierAxial::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // ratio, multiplier, then the frame's words.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    bool DrawGizmo(CQorEditView* view) override;
    // Cross-section squares at 0 and at both bounds as stretched, their rings and the edges from the
    // bound squares to the one at 0.
    bool DrawGizmoTo(QorDrawSink& sink) const;

    double GetRatio() const { return ratio_; }
    void SetRatio(double ratio) { ratio_ = ratio; }
    double GetMultiplier() const { return multiplier_; }
    void SetMultiplier(double multiplier) { multiplier_ = multiplier; }
    // The working values for the current ratio and multiplier.
    double GetAxialScale() const;
    double GetCurvature() const;

protected:
    QorVector DeformAlongAxis(const QorVector& point, double axial, double overshoot) const override;
    bool LeavesPointsUnchanged() const override;
    void BindParameters() override;
    StoredFields GetStoredFields() override;

private:
    // Recomputes the axial scale and the curvature when the ratio or the multiplier changed since
    // they were computed; so a point deformed straight after a change already uses them.
    void Refresh() const;

    double ratio_ = 0.0;
    double multiplier_ = 0.0;

    mutable double axialScale_ = 1.0;
    mutable double curvature_ = 1.0;
    mutable double refreshedRatio_ = 0.0;
    mutable double refreshedMultiplier_ = 0.0;
    mutable bool refreshed_ = false;
};
