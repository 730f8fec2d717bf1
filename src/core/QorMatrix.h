#pragma once

#include "core/QorVector.h"

// A 4 × 4 double matrix, stored row by row as m[row][column]. Vectors are columns, so a
// transform is M·v and the product A·B applies B first; the translation is the last column
// (m[0][3], m[1][3], m[2][3]) and the columns of the upper 3 × 3 part are the images of the axes.
// A newly constructed matrix is all zeros, not the identity.
class QorMatrix {
public:
    double m[4][4] = {};

    // out[i][j] = Σk A[i][k]·B[k][j].
    static QorMatrix Multiply(const QorMatrix& a, const QorMatrix& b);
    // Rows 0 to 2 times (x, y, z, w); w is kept, so a translation moves points (w 1) only.
    static QorVector Transform(const QorMatrix& matrix, const QorVector& v) {
        const auto& m = matrix.m;
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w, v.w};
    }
    // this = this · other, from a copy of this, so other may be this matrix itself.
    QorMatrix& MultiplyInPlace(const QorMatrix& other);

    // Affine inverse in place. A 3 × 3 part whose determinant is at most 1e-9 in magnitude
    // (or not a number) returns false and leaves the matrix as it was. Row 3 becomes (0, 0, 0, 1).
    bool Invert();
    // Gram-Schmidt on the axis columns in the order X, Y, Z; translation and row 3 untouched.
    // A column that collapses to length 0 stays 0.
    void Orthonormalize();
    // The pure rotation of the matrix (through a normalised quaternion): no translation,
    // row 3 (0, 0, 0, 1).
    QorMatrix GetRotation() const;
    QorVector GetTranslation() const;
    // Lengths of the three axis columns, w = 0.
    QorVector GetScale() const;
    // MatrixToEulerAngles of an orthonormalised copy.
    QorVector GetEulerAngles() const;
};

QorMatrix MatrixIdentity();
QorMatrix MatrixTranslation(const QorVector& v);
QorMatrix MatrixScaling(double sx, double sy, double sz);
QorMatrix MatrixScalingVector(const QorVector& v);
// Rotation builders take degrees; positive angles turn counter-clockwise looking down the axis
// toward the origin.
QorMatrix MatrixRotationX(double degrees);
QorMatrix MatrixRotationY(double degrees);
QorMatrix MatrixRotationZ(double degrees);
// The axis is used as given, not normalised.
QorMatrix MatrixRotationAxis(const QorVector& axis, double degrees);
// RotationX(v.x) · RotationY(v.y) · RotationZ(v.z): applied to a vector, Z acts first.
QorMatrix MatrixRotationEuler(const QorVector& degrees);
// Left-handed: looking along +z, depth 0 at near and 1 at far. Angles in degrees.
QorMatrix MatrixPerspective(double nearPlane, double farPlane, double horizontalFov, double verticalFov);
QorMatrix MatrixProjection(double nearPlane, double farPlane, double sx, double sy);
// View matrix: x to the right, y up, z along the view direction; roll in degrees about the
// view direction. An up vector within 0.99 of the view direction is replaced by z, or by y
// when the view itself runs along z.
QorMatrix MatrixLookAt(const QorVector& eye, const QorVector& target, const QorVector& up, double rollDegrees);
// Keys a, b, c at t = -1, 0 and 1; rotation by shortest-arc slerp between the neighbouring keys,
// translation along the parabola through the three keys' translations.
QorMatrix MatrixInterpolateQuadratic(const QorMatrix& a, const QorMatrix& b, const QorMatrix& c, double t);
// Angles (x, y, z) in degrees, w = 0, such that MatrixRotationEuler of them gives back the
// rotation of matrix. At y = ±90 the rotation fixes only x ± z, and z is returned as 0.
QorVector MatrixToEulerAngles(const QorMatrix& matrix);
