/*
 * Builds, combines, inverts and takes apart 4 × 4 transforms. Matrices act on column vectors:
 * translation sits in the fourth column, and in a product the right-hand factor applies first. The
 * builders fill in only the entries they need and rely on a new QorMatrix being all zeros. Angles
 * enter and leave in degrees. Euler angles mean the product X·Y·Z, an order that building and
 * extraction must share, and quaternions carry the rotation wherever it is interpolated or cleaned
 * of scale.
 */
#include "core/QorMatrix.h"

#include "core/QorMath.h"
#include "core/QorPolySolver.h"
#include "core/QorQuaternion.h"

#include <algorithm>
#include <cmath>

namespace {

QorVector Column(const QorMatrix& matrix, int column) {
    return {matrix.m[0][column], matrix.m[1][column], matrix.m[2][column], 0.0};
}

void SetColumn(QorMatrix& matrix, int column, const QorVector& v) {
    matrix.m[0][column] = v.x;
    matrix.m[1][column] = v.y;
    matrix.m[2][column] = v.z;
}

// Arguments run row by row; the translation stays zero.
QorMatrix Rotation3(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
                    double m22) {
    QorMatrix r;
    r.m[0][0] = m00;
    r.m[0][1] = m01;
    r.m[0][2] = m02;
    r.m[1][0] = m10;
    r.m[1][1] = m11;
    r.m[1][2] = m12;
    r.m[2][0] = m20;
    r.m[2][1] = m21;
    r.m[2][2] = m22;
    r.m[3][3] = 1.0;
    return r;
}

} // namespace

QorMatrix QorMatrix::Multiply(const QorMatrix& a, const QorMatrix& b) {
    QorMatrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            out.m[i][j] = sum;
        }
    return out;
}

// The product is this · other, so other takes effect before the transform already held here.
QorMatrix& QorMatrix::MultiplyInPlace(const QorMatrix& other) {
    *this = Multiply(QorMatrix(*this), other);
    return *this;
}

// Treats the matrix as affine: the bottom row is not read and ends as 0 0 0 1. On failure the
// matrix is unchanged, since nothing is written before the determinant test.
bool QorMatrix::Invert() {
    double adj[3][3];
    // The adjugate, that is the cofactors already transposed, so dividing by the determinant gives
    // the inverse directly. It is complete before m is overwritten.
    adj[0][0] = m[1][1] * m[2][2] - m[2][1] * m[1][2];
    adj[0][1] = m[2][1] * m[0][2] - m[0][1] * m[2][2];
    adj[0][2] = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    adj[1][0] = m[2][0] * m[1][2] - m[1][0] * m[2][2];
    adj[1][1] = m[0][0] * m[2][2] - m[2][0] * m[0][2];
    adj[1][2] = m[1][0] * m[0][2] - m[0][0] * m[1][2];
    adj[2][0] = m[1][0] * m[2][1] - m[2][0] * m[1][1];
    adj[2][1] = m[2][0] * m[0][1] - m[0][0] * m[2][1];
    adj[2][2] = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    // The limit is absolute, so scale counts: a uniform scale of 0.0005 has determinant 1.25e-10
    // and is refused.
    const double det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
    // Written so that a determinant that is not a number fails as well.
    if (!(std::fabs(det) > 1e-9))
        return false;

    // Saved first because the loop overwrites the fourth column row by row while later rows still
    // need the old values. The new translation is minus the inverted 3 × 3 part times the old one.
    const double tx = m[0][3], ty = m[1][3], tz = m[2][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = adj[i][j] / det;
        m[i][3] = -(m[i][0] * tx + m[i][1] * ty + m[i][2] * tz);
    }
    m[3][0] = m[3][1] = m[3][2] = 0.0;
    m[3][3] = 1.0;
    return true;
}

// Gram-Schmidt in column order: the first column keeps its direction, the second loses its part
// along the first, the third its parts along both. The third is not rebuilt by a cross product, so
// a mirrored matrix stays mirrored. Translation is untouched.
void QorMatrix::Orthonormalize() {
    const QorVector x = Column(*this, 0).Normalized();
    QorVector y = Column(*this, 1);
    y = QorVector::Subtract(y, QorVector::Scale(x, QorVector::Dot(y, x))).Normalized();
    QorVector z = Column(*this, 2);
    z = QorVector::Subtract(z, QorVector::Scale(y, QorVector::Dot(z, y)));
    z = QorVector::Subtract(z, QorVector::Scale(x, QorVector::Dot(z, x))).Normalized();
    SetColumn(*this, 0, x);
    SetColumn(*this, 1, y);
    SetColumn(*this, 2, z);
}

QorMatrix QorMatrix::GetRotation() const {
    QorQuaternion q = QorQuaternion::FromMatrix(*this);
    q.Normalize();
    return q.ToMatrix();
}

QorVector QorMatrix::GetTranslation() const {
    return {m[0][3], m[1][3], m[2][3], 0.0};
}

// Column lengths carry no sign: a scaling of (-2, 3, 1) reads back as (2, 3, 1).
QorVector QorMatrix::GetScale() const {
    return {Column(*this, 0).Length(), Column(*this, 1).Length(), Column(*this, 2).Length(), 0.0};
}

QorVector QorMatrix::GetEulerAngles() const {
    QorMatrix copy = *this;
    // Extraction reads sines and cosines straight from the entries, so scale has to be removed
    // first, on a copy.
    copy.Orthonormalize();
    return MatrixToEulerAngles(copy);
}

QorMatrix MatrixIdentity() {
    return MatrixScaling(1.0, 1.0, 1.0);
}

QorMatrix MatrixTranslation(const QorVector& v) {
    QorMatrix out = MatrixIdentity();
    out.m[0][3] = v.x;
    out.m[1][3] = v.y;
    out.m[2][3] = v.z;
    return out;
}

QorMatrix MatrixScaling(double sx, double sy, double sz) {
    QorMatrix out;
    out.m[0][0] = sx;
    out.m[1][1] = sy;
    out.m[2][2] = sz;
    out.m[3][3] = 1.0;
    return out;
}

QorMatrix MatrixScalingVector(const QorVector& v) {
    return MatrixScaling(v.x, v.y, v.z);
}

QorMatrix MatrixRotationX(double degrees) {
    const double a = QorMath::DegToRad(degrees);
    const double c = std::cos(a), s = std::sin(a);
    return Rotation3(1, 0, 0, 0, c, -s, 0, s, c);
}

QorMatrix MatrixRotationY(double degrees) {
    const double a = QorMath::DegToRad(degrees);
    const double c = std::cos(a), s = std::sin(a);
    return Rotation3(c, 0, s, 0, 1, 0, -s, 0, c);
}

QorMatrix MatrixRotationZ(double degrees) {
    const double a = QorMath::DegToRad(degrees);
    const double c = std::cos(a), s = std::sin(a);
    return Rotation3(c, -s, 0, s, c, 0, 0, 0, 1);
}

// The axis must have unit length. Each diagonal term equals t·x² + c in another form, and for the
// z axis the result matches MatrixRotationZ.
QorMatrix MatrixRotationAxis(const QorVector& axis, double degrees) {
    const double a = QorMath::DegToRad(degrees);
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    return Rotation3(x * x + c * (1.0 - x * x), t * x * y - s * z, t * x * z + s * y, //
                     t * x * y + s * z, y * y + c * (1.0 - y * y), t * y * z - s * x, //
                     t * x * z - s * y, t * y * z + s * x, z * z + c * (1.0 - z * z));
}

// On a vector the z rotation acts first and the x rotation last; MatrixToEulerAngles undoes
// exactly this order.
QorMatrix MatrixRotationEuler(const QorVector& degrees) {
    return QorMatrix::Multiply(QorMatrix::Multiply(MatrixRotationX(degrees.x), MatrixRotationY(degrees.y)),
                               MatrixRotationZ(degrees.z));
}

// Each scale is the cotangent of half the field of view, so 90° gives 1.
QorMatrix MatrixPerspective(double nearPlane, double farPlane, double horizontalFov, double verticalFov) {
    return MatrixProjection(nearPlane, farPlane, 1.0 / std::tan(QorMath::DegToRad(horizontalFov) / 2.0),
                            1.0 / std::tan(QorMath::DegToRad(verticalFov) / 2.0));
}

QorMatrix MatrixProjection(double nearPlane, double farPlane, double sx, double sy) {
    QorMatrix out;
    out.m[0][0] = sx;
    out.m[1][1] = sy;
    // After division by w, which is the view depth, the near plane lands on 0 and the far plane on
    // 1. With planes 1 and 101 the terms are 1.01 and -1.01: depth 1 gives 0, depth 101 gives 101
    // / 101. The planes must differ.
    out.m[2][2] = farPlane / (farPlane - nearPlane);
    out.m[2][3] = -nearPlane * farPlane / (farPlane - nearPlane);
    out.m[3][2] = 1.0;
    return out;
}

QorMatrix MatrixLookAt(const QorVector& eye, const QorVector& target, const QorVector& up, double rollDegrees) {
    const QorVector f = QorVector::Subtract(target, eye).Normalized();
    const QorMatrix roll = MatrixRotationAxis(f, rollDegrees);

    QorVector upward = up;
    // For a unit up vector, 0.99 means within about 8° of the view line, too close to fix a stable
    // upward direction.
    if (std::fabs(QorVector::Dot(upward, f)) > 0.99) {
        upward = QorVector(0.0, 0.0, 1.0, 0.0);
        // Looking along z, the usual replacement is itself parallel to the view: take y instead,
        // or the view would collapse to a singular matrix.
        if (std::fabs(QorVector::Dot(upward, f)) > 0.99)
            upward = QorVector(0.0, 1.0, 0.0, 0.0);
    }

    QorVector u = QorMatrix::Transform(roll, upward);
    // Removing the part along f makes u square to the view, so the cross product s already has
    // unit length.
    u = QorVector::Subtract(u, QorVector::Scale(f, QorVector::Dot(u, f))).Normalized();
    const QorVector s = QorVector::Cross(u, f);

    QorMatrix view = Rotation3(s.x, s.y, s.z, u.x, u.y, u.z, f.x, f.y, f.z);
    // The eye moves to the origin first, then the rows s, u and f turn the world into view axes,
    // with depth growing along f.
    return QorMatrix::Multiply(view, MatrixTranslation(QorVector::Negate(eye)));
}

// The three keys sit at t = -1, 0 and 1. Rotation runs in two separate slerps that meet at b,
// while translation follows one parabola through all three.
QorMatrix MatrixInterpolateQuadratic(const QorMatrix& a, const QorMatrix& b, const QorMatrix& c, double t) {
    const QorQuaternion qa = QorQuaternion::FromMatrix(a);
    const QorQuaternion qb = QorQuaternion::FromMatrix(b);
    const QorQuaternion qc = QorQuaternion::FromMatrix(c);
    // The first slerp needs a parameter from 0 to 1, hence the shift: t = -0.25 is 0.75 of the way
    // from a to b.
    const QorQuaternion q = t < 0.0 ? QuaternionSlerpShortest(t + 1.0, qa, qb) : QuaternionSlerpShortest(t, qb, qc);

    QorMatrix out = q.ToMatrix();
    for (int row = 0; row < 3; ++row) {
        double c2 = 0.0, c1 = 0.0, c0 = 0.0;
        QorPolySolver::FitQuadratic(-1.0, 0.0, 1.0, a.m[row][3], b.m[row][3], c.m[row][3], c2, c1, c0);
        // The parabola's constant term is its value at t = 0, so b's own entry is used and the
        // middle key is met exactly. Positions 0, 1, 4 give c2 = 1 and c1 = 2, so t = 0.5 yields
        // 2.25.
        out.m[row][3] = c2 * t * t + c1 * t + b.m[row][3];
    }
    return out;
}

QorVector MatrixToEulerAngles(const QorMatrix& matrix) {
    const auto& m = matrix.m;
    constexpr double kHalfPi = QorMath::kPi / 2.0;
    constexpr double kDegrees = 57.29577951308232;
    // Rounding can push m02 of a rotation just past ±1, where asin has no value.
    const double y = std::asin(std::clamp(m[0][2], -1.0, 1.0));
    double x = 0.0, z = 0.0;
    // At ±90° about y the x and z turns share one axis and only their sum or difference is
    // defined. It all goes to x and z stays 0: angles 30, 90, 20 come back as 50, 90, 0.
    if (y >= kHalfPi) {
        x = std::atan2(m[1][0], m[1][1]);
    } else if (y > -kHalfPi) {
        x = std::atan2(-m[1][2], m[2][2]);
        z = std::atan2(-m[0][1], m[0][0]);
    } else {
        // At -90° the difference remains: 30, -90, 20 come back as 10, -90, 0, which is the same
        // rotation.
        x = std::atan2(-m[1][0], m[1][1]);
    }
    return {x * kDegrees, y * kDegrees, z * kDegrees, 0.0};
}
