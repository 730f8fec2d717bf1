/*
 * Rotates points about the axis by a falloff share of the drag.
 */
#include "raster/tools/QorEditorToolVortex.h"

#include "raster/tools/QorEditorToolAxis.h"

#include <numbers>

QorVector QorEditorToolVortex::TransformPoint(QorEditorView* view, const QorVector& p, const QorVector&, double amount,
                                              int32_t) {
    return InFrame(p, amount, false, [&](const QorVector& l) -> std::optional<QorVector> {
        const double d = QorEditorToolAxis::Length3(l);
        // Negated so that a NaN distance or a zero range also leaves the point unchanged.
        if (!(d < range))
            return std::nullopt;
        // A falloff factor of 0.5 with amount * rate = 60 gives -30 degrees, in radians.
        const double theta = FalloffFactor(falloff, d / range) * amount * rate * (-std::numbers::pi / 180.0);
        return RotateAboutAxis(axisCode, l, theta, GetAxis(view, axisCode));
    });
}

void QorEditorToolVortex::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    // The tool has no axial bounds, so the gizmo scale stands in for both.
    const double g = GetGizmoScale(view);
    DrawCentre(view, frame);
    DrawAxisRange(view, frame, axisCode, g, g);
}
