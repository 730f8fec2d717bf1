#pragma once

#include "core/QorVector.h"

#include <cmath>

// The small vector steps the axis tools share.
namespace QorEditorToolAxis {

inline double Dot3(const QorVector& a, const QorVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline double Length3(const QorVector& v) {
    return std::sqrt(Dot3(v, v));
}

// c clamped to the bounds when bounding is on (the upper bound first).
inline double Clamped(double c, bool bounding, double upper, double lower) {
    if (bounding) {
        if (c > upper)
            c = upper;
        if (c < lower)
            c = lower;
    }
    return c;
}

// Where c lies between the bounds, 0 at the lower; 0 when they do not span a range.
inline double Fraction(double c, double upper, double lower) {
    const double span = upper - lower;
    return span <= 1e-12 ? 0.0 : (c - lower) / span;
}

// l with its component along the unit axis a scaled by axial (taken from c·a) and the rest by side.
inline QorVector ScaleAlongAxis(const QorVector& l, const QorVector& a, double axialValue, double side, double w) {
    const double c = Dot3(l, a);
    return QorVector((l.x - c * a.x) * side + axialValue * a.x, (l.y - c * a.y) * side + axialValue * a.y,
                     (l.z - c * a.z) * side + axialValue * a.z, w);
}

} // namespace QorEditorToolAxis
