/*
 * Turns the drag into an axial scale and a bulge, then applies both to the points. DragStep has to
 * run before the points of its step, since TransformPoint reads the two fields.
 */
#include "raster/tools/QorEditorToolStretch.h"

#include "raster/tools/QorEditorToolAxis.h"

void QorEditorToolStretch::DragStep(QorEditorView*, double amount, bool) {
    const double m = amount * rate;
    const double b = multiplier;
    if (m >= 0.0) {
        // t stays below 1, which keeps the middle side factor 1 - t positive. m = 1 and b = 1 give
        // t = 2/3 and an axial scale of 2.
        const double t = b >= 0.0 ? 1.0 - 1.0 / (m * (b + 1.0) + 1.0) : (1.0 - 1.0 / (1.0 + m)) / (1.0 - 0.5 * b);
        bulge = -4.0 * t;
        axialScale = m + 1.0;
    } else {
        const double q = b >= 0.0 ? b + 1.0 : 1.0 / (1.0 - b);
        axialScale = 1.0 / (1.0 - m);
        bulge = -4.0 * m * q;
    }
}

QorVector QorEditorToolStretch::TransformPoint(QorEditorView* view, const QorVector& p, const QorVector&, double amount,
                                               int32_t) {
    return InFrame(p, amount, false, [&](const QorVector& l) -> std::optional<QorVector> {
        const QorVector a = GetAxis(view, axisCode);
        const double c = QorEditorToolAxis::Clamped(QorEditorToolAxis::Dot3(l, a), bounding, upperBound, lowerBound);
        const double u = QorEditorToolAxis::Fraction(c, upperBound, lowerBound);
        // The side factor is 1 at both bounds and 1 + bulge / 4 half way: a bulge of -2 gives 0.5.
        const double side = 1.0 - (bulge * u * u - bulge * u);
        return QorEditorToolAxis::ScaleAlongAxis(l, a, QorEditorToolAxis::Dot3(l, a) * axialScale, side, 1.0);
    });
}

void QorEditorToolStretch::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    DrawCentre(view, frame);
    DrawAxisRange(view, frame, axisCode, lowerBound, upperBound);
}
