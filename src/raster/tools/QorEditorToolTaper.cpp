/*
 * Widens or narrows points about the axis by a power of their axial position, which itself stays.
 */
#include "raster/tools/QorEditorToolTaper.h"

#include "raster/tools/QorEditorToolAxis.h"

#include <cmath>

QorVector QorEditorToolTaper::TransformPoint(QorEditorView* view, const QorVector& p, const QorVector&, double amount,
                                             int32_t) {
    return InFrame(p, amount, false, [&](const QorVector& l) -> std::optional<QorVector> {
        const QorVector a = GetAxis(view, axisCode);
        const double c = QorEditorToolAxis::Clamped(QorEditorToolAxis::Dot3(l, a), bounding, upperBound, lowerBound);
        // The power is taken of the magnitude, since a negative base with a fractional exponent
        // gives NaN, and the sign is put back. Curvature 1 and c = -0.5 give -0.25.
        double v = c >= 0.0 ? std::pow(c, curvature + 1.0) : -std::pow(-c, curvature + 1.0);
        if (symmetric && v < 0.0)
            v = -v;
        return QorEditorToolAxis::ScaleAlongAxis(l, a, QorEditorToolAxis::Dot3(l, a), 1.0 + v * amount * rate, l.w);
    });
}

void QorEditorToolTaper::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    DrawCentre(view, frame);
    DrawAxisRange(view, frame, axisCode, lowerBound, upperBound);
}
