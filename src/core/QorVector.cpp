/*
 * Arithmetic on the x, y and z components, returning new vectors except in AddTo, which changes
 * its own object and leaves w alone. Normalized builds on Length.
 */
#include "core/QorVector.h"

#include <cmath>

QorVector QorVector::Add(const QorVector& a, const QorVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}

QorVector QorVector::Subtract(const QorVector& a, const QorVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w};
}

QorVector QorVector::Negate(const QorVector& a) {
    return {-a.x, -a.y, -a.z, a.w};
}

QorVector QorVector::Scale(const QorVector& a, double s) {
    return {a.x * s, a.y * s, a.z * s, a.w};
}

QorVector QorVector::MultiplyComponents(const QorVector& a, const QorVector& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w};
}

QorVector QorVector::DivideComponents(const QorVector& a, const QorVector& b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z, a.w};
}

QorVector QorVector::Divide(const QorVector& a, double s) {
    return {a.x / s, a.y / s, a.z / s, a.w};
}

// The order of the operands matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
// flips the sign.
QorVector QorVector::Cross(const QorVector& a, const QorVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}

double QorVector::Dot(const QorVector& a, const QorVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void QorVector::AddTo(const QorVector& b) {
    x += b.x;
    y += b.y;
    z += b.z;
}

double QorVector::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

QorVector QorVector::Normalized() const {
    const double length = Length();
    // Keeps the division below from producing NaN. Otherwise (3, 0, 4) has length 5 and becomes
    // (0.6, 0, 0.8).
    if (length == 0.0)
        return {0.0, 0.0, 0.0, 0.0};
    return {x / length, y / length, z / length, w};
}
