/*
 * Samples source curves into points. IsUsable is the gate that Points and MaxSampleCount apply
 * themselves; CurvePoint and EndPoint evaluate without it, so their callers must check the curve
 * first.
 */
#include "constructors/QorSourceSamples.h"

#include "modifiers/QorCurveSource.h"
#include "scene/QorCurve.h"

#include <algorithm>

namespace QorSourceSamples {

bool IsUsable(const QorCurveSource& source, const QorCurve& curve) {
    const int32_t samples = source.GetSampleCount(curve);
    // The upper bound is inclusive and also limits what Points reserves.
    return curve.GetControlPointCount() >= 2 && samples >= 2 && samples <= kMaxSamples;
}

QorVector CurvePoint(const QorCurveSource& source, const QorCurve& curve, int32_t index) {
    QorVector p = curve.EvaluatePoint(source.GetSampleParameter(curve, index));
    // With w at 1 a matrix moves the point by its translation too, which w = 0 would suppress.
    p.w = 1.0;
    return p;
}

std::vector<QorVector> Points(const QorCurveSource& source, const QorCurve& curve, const QorMatrix& matrix) {
    std::vector<QorVector> points;
    if (!IsUsable(source, curve))
        return points;
    const int32_t count = source.GetSampleCount(curve);
    points.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        points.push_back(QorMatrix::Transform(matrix, CurvePoint(source, curve, i)));
    return points;
}

QorVector EndPoint(const QorCurve& curve, double position) {
    QorVector p = curve.EvaluatePointNormalized(position, true);
    p.w = 1.0;
    return p;
}

int32_t MaxSampleCount(const QorCurveSource& source, const std::vector<const QorCurve*>& curves) {
    int32_t most = 0;
    // Null and unusable curves are passed over, so one bad curve doesn't spoil the maximum of the
    // others.
    for (const QorCurve* curve : curves)
        if (curve != nullptr && IsUsable(source, *curve))
            most = std::max(most, source.GetSampleCount(*curve));
    return most;
}

} // namespace QorSourceSamples
