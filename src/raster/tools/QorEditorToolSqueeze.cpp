/*
 * Stretches points away from the lower bound by the drag, and more or less so depending on their
 * distance from the axis.
 */
#include "raster/tools/QorEditorToolSqueeze.h"

#include "raster/tools/QorEditorToolAxis.h"

#include <cmath>

QorVector QorEditorToolSqueeze::TransformPoint(QorEditorView* view, const QorVector& p, const QorVector&, double amount,
                                               int32_t) {
    return InFrame(p, amount, false, [&](const QorVector& l) -> std::optional<QorVector> {
        const QorVector a = GetAxis(view, axisCode);
        // With an axis of unit length, the length of this cross product is the distance from the
        // axis.
        const QorVector cross(a.y * l.z - a.z * l.y, a.z * l.x - a.x * l.z, a.x * l.y - a.y * l.x, 0.0);
        const double rho = QorEditorToolAxis::Length3(cross) * radiusScale;
        const double m = amount * rate;
        double t;
        // The branches meet at curvature 0.5 and -0.5, and at rho = 1 each gives t = 1. Curvature
        // 1, rho 0.5 and m = 1 give t = 1.5 and f = 3.
        if (curvature >= 0.5)
            t = 1.0 + (1.0 - std::pow(rho, curvature)) * m;
        else if (curvature > -0.5)
            t = 1.0 + 2.0 * curvature * m * (1.0 - std::sqrt(rho));
        else
            t = 1.0 - (1.0 - std::pow(rho, -curvature)) * m;
        const double f = t * (m + 1.0);
        const double c = QorEditorToolAxis::Dot3(l, a);
        return QorEditorToolAxis::ScaleAlongAxis(l, a, (c - lowerBound) * f + lowerBound, 1.0, l.w);
    });
}

void QorEditorToolSqueeze::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    DrawCentre(view, frame);
    DrawAxisRange(view, frame, axisCode, lowerBound, upperBound);
}
