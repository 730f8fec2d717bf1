/*
 * Draws a point towards the centre by a falloff share of the drag, one switched coordinate at a
 * time.
 */
#include "raster/tools/QorEditorToolPole.h"

#include "raster/tools/QorEditorToolAxis.h"

QorVector QorEditorToolPole::TransformPoint(QorEditorView*, const QorVector& p, const QorVector&, double amount,
                                            int32_t) {
    return InFrame(p, amount, false, [&](const QorVector& l) -> std::optional<QorVector> {
        const double d = QorEditorToolAxis::Length3(l);
        // Negated so that a NaN distance or a range of zero also leaves the point alone, before d
        // / range is formed.
        if (!(d < range))
            return std::nullopt;
        double s = FalloffFactor(falloff, d / range) * amount * rate;
        // At s = 1 a coordinate lands on 0, and more would carry it past the centre. A negative s
        // has no limit: -0.5 turns 2 into 3.
        if (s > 1.0)
            s = 1.0;
        QorVector out = l;
        if (xAxis)
            out.x = l.x - l.x * s;
        if (yAxis)
            out.y = l.y - l.y * s;
        if (zAxis)
            out.z = l.z - l.z * s;
        return out;
    });
}

void QorEditorToolPole::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    DrawCentre(view, frame);
    DrawCross(view, frame);
}
