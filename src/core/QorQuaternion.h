#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

// A rotation quaternion; w is the scalar part. Axis-angle values are in radians.
class QorQuaternion {
public:
    double w = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    QorQuaternion() = default;
    QorQuaternion(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}

    // From the upper 3 × 3 part of a rotation matrix.
    static QorQuaternion FromMatrix(const QorMatrix& matrix);
    // Translation 0, row 3 (0, 0, 0, 1).
    QorMatrix ToMatrix() const;
    // All four components divided by the four-component length; a zero quaternion stays zero.
    void Normalize();
    // angle = 2·acos(w), the axis (x, y, z) divided by its length; angle 0 and axis (1, 0, 0)
    // when x, y and z are all 0. w is clamped to -1 … 1 first, so a slightly denormalised
    // quaternion still gives an angle.
    void ToAxisAngle(double& angle, QorVector& axis) const;
};

// Interpolation along the shorter arc from p (t = 0) to q (t = 1); nearly equal quaternions
// are blended linearly, without renormalisation.
QorQuaternion QuaternionSlerpShortest(double t, const QorQuaternion& p, const QorQuaternion& q);
