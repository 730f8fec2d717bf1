#pragma once

#include "core/QorVector.h"

#include <cmath>

// A point's coordinate along an axis by index, as the split and grid walks address them: 0 x, 1 y,
// anything else z.
inline double QorVectorAxis(const QorVector& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Whether x, y and z are all finite (w is not looked at).
inline bool QorVectorFinite(const QorVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
