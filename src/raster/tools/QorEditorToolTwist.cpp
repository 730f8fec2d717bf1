/*
 * Rotates points about the axis by an angle that grows linearly between the bounds.
 */
#include "raster/tools/QorEditorToolTwist.h"

#include "raster/tools/QorEditorToolAxis.h"

#include <numbers>

QorVector QorEditorToolTwist::TransformPoint(QorEditorView* view, const QorVector& p, const QorVector&, double amount,
                                             int32_t) {
    return InFrame(p, amount, false, [&](const QorVector& l) -> std::optional<QorVector> {
        const QorVector a = GetAxis(view, axisCode);
        const double c = QorEditorToolAxis::Clamped(QorEditorToolAxis::Dot3(l, a), bounding, upperBound, lowerBound);
        // Half way between the bounds, amount * rate = 3 gives 0.5 * 20 * 3 = 30, so -30 degrees
        // in radians. The clamped c holds the angle constant beyond the bounds when bounding is
        // set.
        const double theta =
            QorEditorToolAxis::Fraction(c, upperBound, lowerBound) * 20.0 * amount * rate * (-std::numbers::pi / 180.0);
        return RotateAboutAxis(axisCode, l, theta, a);
    });
}

void QorEditorToolTwist::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    DrawCentre(view, frame);
    DrawAxisRange(view, frame, axisCode, lowerBound, upperBound);
}
