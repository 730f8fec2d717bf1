/*
 * Shears points sideways in a rotated frame, in proportion to their position along the axis.
 * DragStep has to set the rotation before a step's points are transformed, because TransformPoint
 * only reads its inverse.
 */
#include "raster/tools/QorEditorToolSkew.h"

#include "raster/tools/QorEditorToolAxis.h"

void QorEditorToolSkew::DragStep(QorEditorView* view, double, bool) {
    SetRotation(view, axisCode, direction);
}

QorVector QorEditorToolSkew::TransformPoint(QorEditorView* view, const QorVector& p, const QorVector&, double amount,
                                            int32_t) {
    return InFrame(p, amount, true, [&](const QorVector& l) -> std::optional<QorVector> {
        const double c = QorEditorToolAxis::Clamped(QorEditorToolAxis::Dot3(l, GetAxis(view, axisCode)), bounding,
                                                    upperBound, lowerBound);
        QorVector r = QorMatrix::Transform(GetInverseRotation(), l);
        // Axis code 0 shifts y and the other codes shift x: c = 0.5 with amount * rate = 2 adds 1.
        if (axisCode == 0)
            r.y += c * amount * rate;
        else
            r.x += c * amount * rate;
        return r;
    });
}

void QorEditorToolSkew::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    // Sets the rotation from the current fields, so that drawing doesn't depend on an earlier
    // DragStep.
    SetRotation(view, axisCode, direction);
    DrawCentre(view, frame);
    DrawAxisRange(view, frame, axisCode, lowerBound, upperBound);
    DrawDirectionHandle(view, frame, axisCode, direction);
}
