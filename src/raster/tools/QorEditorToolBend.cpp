#include "raster/tools/QorEditorToolBend.h"

#include "raster/tools/QorEditorToolAxis.h"

#include <cmath>
#include <numbers>

using namespace QorEditorToolAxis;

void QorEditorToolBend::DragStep(QorEditorView* view, double, bool) {
    SetRotation(view, axisCode, direction);
}

QorVector QorEditorToolBend::TransformPoint(QorEditorView* view, const QorVector& p, const QorVector&, double amount,
                                            int32_t) {
    return InFrame(p, amount, true, [&](const QorVector& l) -> std::optional<QorVector> {
        double c = Dot3(l, GetAxis(view, axisCode));
        double e = 0.0;
        if (bounding) {
            if (c > upperBound) {
                e = c - upperBound;
                c = upperBound;
            }
            if (c < lowerBound) {
                e = c - lowerBound;
                c = lowerBound;
            }
        }
        const double k = 20.0 * amount * rate;
        QorVector r = QorMatrix::Transform(GetInverseRotation(), l);
        // No curvature: the bend radius is infinite and the point stays.
        if (std::abs(k) < 1e-12)
            return r;
        const double theta = c * k * std::numbers::pi / 180.0;
        if (!(k == lastK_)) {
            lastK_ = k;
            lastRadius_ = 180.0 / (k * std::numbers::pi);
        }
        // Compared with its sign, so that -0 keeps the sine it has.
        if (!(theta == lastTheta_ && std::signbit(theta) == std::signbit(lastTheta_))) {
            lastTheta_ = theta;
            lastCos_ = std::cos(theta);
            lastSin_ = std::sin(theta);
        }
        const double r0 = lastRadius_;
        const double cs = lastCos_, sn = lastSin_;
        if (axisCode == 0) {
            const double u = r.y - r0;
            r.y = cs * u + sn * e + r0;
            r.x = cs * e - sn * u;
        } else if (axisCode == 1) {
            const double u = r.x - r0;
            r.x = cs * u + sn * e + r0;
            r.y = cs * e - sn * u;
        } else {
            const double u = r.x - r0;
            r.x = cs * u + sn * e + r0;
            r.z = cs * e - sn * u;
        }
        return r;
    });
}

void QorEditorToolBend::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    SetRotation(view, axisCode, direction);
    DrawCentre(view, frame);
    DrawAxisRange(view, frame, axisCode, lowerBound, upperBound);
    DrawDirectionHandle(view, frame, axisCode, direction);
}
