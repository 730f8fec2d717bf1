/*
 * Bends points round a circular arc: each is carried into tool space, turned by an angle
 * proportional to its axial position and blended back into surface space. TransformPoint and
 * ApplyToVertex both go through Bent, which uses the rotation last stored by SetRotation, so
 * DragStep has to run before a step's points and again once direction or axisCode changes. Bent
 * also keeps its last angle and radius, so transforming a point writes to the tool.
 */
#include "raster/tools/QorEditorToolBend.h"

#include "raster/tools/QorEditorToolAxis.h"
#include "raster/tools/QorEditorToolVertex.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>
#include <numbers>

void QorEditorToolBend::DragStep(QorEditorView* view, double, bool) {
    SetRotation(view, axisCode, direction);
}

// The base's frame path written out (no lambda between), so that the vertex step inlines it whole.
[[gnu::always_inline]] inline QorVector QorEditorToolBend::Bent(const QorVector& axis, const QorVector& p,
                                                                double amount) {
    if (std::abs(amount) < kMinAmount || frameSingular_)
        return p;
    const QorVector l = QorMatrix::Transform(inverseFrame_, p);
    double c = QorEditorToolAxis::Dot3(l, axis);
    double e = 0.0;
    // e keeps the overshoot while c stops at the bound: with upperBound 1, a point at 1.5 gets c =
    // 1 and e = 0.5, so it turns as the bound does and runs on straight for 0.5.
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
        return Blend(p, r, true);
    const double theta = c * k * std::numbers::pi / 180.0;
    // lastK_ starts as NaN, which equals nothing, so the first call computes the radius.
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
    // r0 times theta equals c, so the centre line keeps its length. With amount 0.5 and rate 1, k
    // is 10 and r0 about 5.73: the axis point at c = 1 lands about 0.087 across and 0.995 along.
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
    return Blend(p, r, true);
}

QorVector QorEditorToolBend::TransformPoint(QorEditorView* view, const QorVector& p, const QorVector&, double amount,
                                            int32_t) {
    return Bent(GetAxis(view, axisCode), p, amount);
}

void QorEditorToolBend::ApplyToVertex(QorEditorView* view, QorSurfacePolygonal* output, int32_t index, double amount,
                                      int32_t) {
    if (polygonalCopy_ == nullptr || output == nullptr || index < 0 || index >= polygonalCopy_->GetVertexCount() ||
        index >= output->GetVertexCount())
        return;
    const QorVector axis = GetAxis(view, axisCode);
    QorEditorToolVertex::Move(polygonalCopy_->GetVertices()[static_cast<size_t>(index)],
                              output->GetVertices()[static_cast<size_t>(index)],
                              [&](const QorVector& q, const QorVector&) { return Bent(axis, q, amount); });
}

void QorEditorToolBend::DrawGizmo(QorEditorView* view, const QorMatrix& frame) {
    SetRotation(view, axisCode, direction);
    DrawCentre(view, frame);
    DrawAxisRange(view, frame, axisCode, lowerBound, upperBound);
    DrawDirectionHandle(view, frame, axisCode, direction);
}
