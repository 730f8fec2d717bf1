#pragma once

#include "core/QorVector.h"

#include <algorithm>
#include <cmath>

// The few vector sums the shading kernel writes out, on (x, y, z) with the w of a direction.
namespace QorRenderVectorOps {

inline QorVector Add(const QorVector& a, const QorVector& b) {
    return QorVector(a.x + b.x, a.y + b.y, a.z + b.z, a.w);
}
inline QorVector Sub(const QorVector& a, const QorVector& b) {
    return QorVector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0);
}
inline QorVector Scale(const QorVector& a, double k) {
    return QorVector(a.x * k, a.y * k, a.z * k, a.w);
}
inline QorVector Negate(const QorVector& a) {
    return QorVector(-a.x, -a.y, -a.z, a.w);
}
// The unit direction, w 0; a zero vector stays zero.
inline QorVector Unit(const QorVector& a) {
    const double length = a.Length();
    if (!(length > 0.0))
        return QorVector(0.0, 0.0, 0.0, 0.0);
    return QorVector(a.x / length, a.y / length, a.z / length, 0.0);
}
// The angle in radians between two unit directions.
inline double Angle(const QorVector& a, const QorVector& b) {
    return std::acos(std::clamp(QorVector::Dot(a, b), -1.0, 1.0));
}

} // namespace QorRenderVectorOps
