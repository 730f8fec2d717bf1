#pragma once

#include <cmath>

// A four-component double vector. w is 1 for a point and 0 for a direction; only a matrix
// transform reads it. Operations work on x, y, z and take w from their first operand.
// Defined here so that every mesh loop inlines them.
class QorVector {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;

    QorVector() = default;
    QorVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_), w(0.0) {}
    QorVector(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}

    static QorVector Add(const QorVector& a, const QorVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
    static QorVector Subtract(const QorVector& a, const QorVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }
    static QorVector Negate(const QorVector& a) { return {-a.x, -a.y, -a.z, a.w}; }
    static QorVector Scale(const QorVector& a, double s) { return {a.x * s, a.y * s, a.z * s, a.w}; }
    static QorVector MultiplyComponents(const QorVector& a, const QorVector& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w};
    }
    // Division by zero follows floating-point rules; callers that can meet it check first.
    static QorVector DivideComponents(const QorVector& a, const QorVector& b) {
        return {a.x / b.x, a.y / b.y, a.z / b.z, a.w};
    }
    static QorVector Divide(const QorVector& a, double s) { return {a.x / s, a.y / s, a.z / s, a.w}; }
    // a × b, w = 0.
    static QorVector Cross(const QorVector& a, const QorVector& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
    }
    // x, y, z only.
    static double Dot(const QorVector& a, const QorVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    void AddTo(const QorVector& b) {
        x += b.x;
        y += b.y;
        z += b.z;
    }
    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    // w kept; a vector of length exactly 0 gives all four components 0.
    QorVector Normalized() const {
        const double length = Length();
        if (length == 0.0)
            return {0.0, 0.0, 0.0, 0.0};
        return {x / length, y / length, z / length, w};
    }
};
