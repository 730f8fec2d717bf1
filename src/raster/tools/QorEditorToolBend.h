#pragma once

#include "raster/tools/QorEditorTool.h"

#include <limits>

// Bends the selection about a centre line along the reference direction: the section at axial
// position c turns by 20·m·c degrees; with bounding the parts beyond the bounds go on straight.
class QorEditorToolBend : public QorEditorTool {
public:
    QorString GetName() const override { return "Bend"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolBend"; }
    void DragStep(QorEditorView* view, double amount, bool flag) override;
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    // The base's vertex step with the bend inline: the axis once per vertex, no call per point.
    void ApplyToVertex(QorEditorView* view, QorSurfacePolygonal* output, int32_t index, double amount,
                       int32_t flag) override;
    void DrawGizmo(QorEditorView* view, const QorMatrix& frame) override;

    double direction = 0.0;
    int32_t axisCode = 1;
    bool bounding = false;
    double upperBound = 1.0;
    double lowerBound = -1.0;

private:
    QorVector Bent(const QorVector& axis, const QorVector& p, double amount);

    // Neighbouring points mostly turn by the same angle (a point and its normal's offset point do
    // whenever the normal lies across the axis, and every point beyond a bound does): the last
    // angle's cosine and sine, and the last radius, are kept.
    double lastK_ = std::numeric_limits<double>::quiet_NaN();
    double lastRadius_ = 0.0;
    double lastTheta_ = std::numeric_limits<double>::quiet_NaN();
    double lastCos_ = 1.0;
    double lastSin_ = 0.0;
};
