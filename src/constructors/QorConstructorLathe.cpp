/*
 * Prepares a curve for turning about an axis. Profile yields the sampled points, with optional cap
 * points at both ends, and Revolve places one point at a given angle. Both read the axis number
 * the same way.
 */
#include "constructors/QorConstructorLathe.h"

#include "constructors/QorSourceSamples.h"
#include "modifiers/QorCurveSource.h"
#include "scene/QorCurve.h"

#include <cmath>

namespace QorConstructorLathe {

namespace {

QorVector OntoAxis(const QorVector& p, int32_t axis) {
    switch (axis) {
    case 0:
        return QorVector(p.x, 0.0, 0.0, 1.0);
    case 2:
        return QorVector(0.0, 0.0, p.z, 1.0);
    default:
        return QorVector(0.0, p.y, 0.0, 1.0);
    }
}

} // namespace

// An unusable curve gives an empty profile, even with caps wanted. Cap points are projected before
// the matrix is applied, so they lie on the curve's own axis as the matrix carries it.
std::vector<QorVector> Profile(const QorCurveSource& source, const QorCurve& curve, const QorMatrix& matrix,
                               int32_t axis, bool capTop, bool capBottom) {
    std::vector<QorVector> profile;
    if (!QorSourceSamples::IsUsable(source, curve))
        return profile;
    const int32_t n = source.GetSampleCount(curve);
    profile.reserve(static_cast<size_t>(n) + 2);
    if (capTop)
        profile.push_back(QorMatrix::Transform(matrix, OntoAxis(QorSourceSamples::EndPoint(curve, 0.0), axis)));
    for (int32_t i = 0; i < n; ++i)
        profile.push_back(QorMatrix::Transform(matrix, QorSourceSamples::CurvePoint(source, curve, i)));
    if (capBottom)
        profile.push_back(QorMatrix::Transform(matrix, OntoAxis(QorSourceSamples::EndPoint(curve, 1.0), axis)));
    return profile;
}

// The radius is never negative, so a point on the far side of the axis starts on the near side at
// angle 0. About Y, (3, 5, 4) has radius 5 and goes to (5, 5, 0) at angle 0.
QorVector Revolve(const QorVector& p, int32_t axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    switch (axis) {
    case 0: {
        const double r = std::sqrt(p.y * p.y + p.z * p.z);
        return QorVector(p.x, r * c, r * s, 1.0);
    }
    case 2: {
        const double r = std::sqrt(p.x * p.x + p.y * p.y);
        return QorVector(r * c, r * s, p.z, 1.0);
    }
    default: {
        const double r = std::sqrt(p.x * p.x + p.z * p.z);
        return QorVector(r * c, p.y, r * s, 1.0);
    }
    }
}

} // namespace QorConstructorLathe
