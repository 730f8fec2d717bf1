/*
 * Checks quaternions against rotation matrices: conversion both ways, normalising, axis and angle
 * extraction, and interpolation along the shorter arc. Because q and -q turn space the same way,
 * quaternions are compared either up to sign or through their matrices. A shared list of rotations
 * feeds both the round trip and the Eigen comparison, so a new difficult case added there reaches
 * both. Matrix angles are given in degrees, while the axis-angle result is in radians.
 */
#include "core/QorMath.h"
#include "core/QorMatrix.h"
#include "core/QorQuaternion.h"

#include "QorMathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using maths_test::ExpectMatrixNear;
using maths_test::ExpectVectorNear;
using maths_test::Inputs;

namespace {

// For unit quaternions this is the cosine of half the angle between the two rotations, up to sign.
// Dot(q, q) is the squared length.
double Dot(const QorQuaternion& p, const QorQuaternion& q) {
    return p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
}

// q and -q are the same rotation.
void ExpectSameRotation(const QorQuaternion& expected, const QorQuaternion& actual, double tolerance) {
    // Moves actual to the same side as expected. For (1, 0, 0, 0) against (-1, 0, 0, 0) the
    // product is -1, so the sign is flipped and the two match.
    const double sign = Dot(expected, actual) < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(expected.w, sign * actual.w, tolerance);
    EXPECT_NEAR(expected.x, sign * actual.x, tolerance);
    EXPECT_NEAR(expected.y, sign * actual.y, tolerance);
    EXPECT_NEAR(expected.z, sign * actual.z, tolerance);
}

QorQuaternion UnitQuaternion(Inputs& in) {
    QorQuaternion q(in.Uniform(-1, 1), in.Uniform(-1, 1), in.Uniform(-1, 1), in.Uniform(-1, 1));
    q.Normalize();
    return q;
}

// Rotations of every kind FromMatrix branches on: small angles (positive trace) and turns near
// a half turn about each axis (non-positive trace, each diagonal element the largest in turn).
std::vector<QorMatrix> TestRotations() {
    std::vector<QorMatrix> out;
    Inputs in(2024);
    for (int i = 0; i < 300; ++i)
        out.push_back(in.Rotation());
    // The trace is 1 + 2 cos(angle): -1 for a half turn and about 0 at 120 degrees, right where
    // the choice of branch changes.
    for (const QorVector& axis : {QorVector(1, 0, 0), QorVector(0, 1, 0), QorVector(0, 0, 1)})
        for (double angle : {180.0, 179.0, -175.0, 120.0}) {
            // The slight tilt fills the matrix entries that are zero for an exact axis, so
            // mistakes in the smaller components show as well.
            const QorVector tilted = QorVector::Add(axis, QorVector(0.01, -0.02, 0.015)).Normalized();
            out.push_back(MatrixRotationAxis(axis, angle));
            out.push_back(MatrixRotationAxis(tilted, angle));
        }
    out.push_back(MatrixIdentity());
    return out;
}

} // namespace

TEST(QorQuaternion, NewQuaternionHoldsItsComponentsInOrder) {
    const QorQuaternion q(1, 2, 3, 4);
    EXPECT_EQ(q.w, 1.0);
    EXPECT_EQ(q.x, 2.0);
    EXPECT_EQ(q.y, 3.0);
    EXPECT_EQ(q.z, 4.0);
}

TEST(QorQuaternion, FromMatrixAndToMatrixRoundTrip) {
    for (const QorMatrix& r : TestRotations()) {
        const QorQuaternion q = QorQuaternion::FromMatrix(r);
        EXPECT_NEAR(Dot(q, q), 1.0, 1e-12);
        // Comparing matrices avoids the sign question, since q and -q give the same matrix.
        ExpectMatrixNear(r, q.ToMatrix(), 1e-12);
    }
}

TEST(QorQuaternion, NormalizeDividesByTheFourComponentLength) {
    // The squares add up to 1 + 4 + 4 + 16 = 25, so each component is divided by 5.
    QorQuaternion q(1, 2, 2, 4);
    q.Normalize();
    ExpectSameRotation(QorQuaternion(0.2, 0.4, 0.4, 0.8), q, 1e-15);
    // A zero quaternion has no direction; it must stay zero instead of turning into NaN through 0
    // / 0.
    QorQuaternion zero(0, 0, 0, 0);
    zero.Normalize();
    EXPECT_EQ(zero.w, 0.0);
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST(QorQuaternion, ToAxisAngle) {
    double angle = -1;
    QorVector axis;
    // No turn has no axis of its own, so the x axis is expected as a fixed answer.
    QorQuaternion(1, 0, 0, 0).ToAxisAngle(angle, axis);
    EXPECT_EQ(angle, 0.0);
    ExpectVectorNear({1, 0, 0, 0}, axis, 0);

    const double half = 0.6;
    // The vector part is twice as long as a unit quaternion's would be. The axis must still have
    // length 1, so it has to be divided by its own length and not by sin(half). The angle is 2 ·
    // 0.6 = 1.2 radians.
    QorQuaternion(std::cos(half), 0, 0, std::sin(half) * 2).ToAxisAngle(angle, axis);
    EXPECT_NEAR(angle, 1.2, 1e-15);
    ExpectVectorNear({0, 0, 1, 0}, axis, 0);

    // A quaternion a rounding above unit length still has an angle.
    QorQuaternion(std::nextafter(1.0, 2.0), 1e-9, 0, 0).ToAxisAngle(angle, axis);
    // An unlimited acos of a value above 1 would give NaN here.
    EXPECT_EQ(angle, 0.0);
    ExpectVectorNear({1, 0, 0, 0}, axis, 0);
}

TEST(QorQuaternion, SlerpEndsAndOppositeSigns) {
    Inputs in(17);
    for (int i = 0; i < 100; ++i) {
        const QorQuaternion p = UnitQuaternion(in);
        const QorQuaternion q = UnitQuaternion(in);
        ExpectSameRotation(p, QuaternionSlerpShortest(0, p, q), 1e-12);
        ExpectSameRotation(q, QuaternionSlerpShortest(1, p, q), 1e-12);
        // q and -q: the shorter arc is no arc at all.
        const QorQuaternion minus(-q.w, -q.x, -q.y, -q.z);
        // Without flipping one sign, the blend at t = 0.5 would cancel to zero.
        for (double t : {0.0, 0.3, 0.5, 1.0})
            ExpectSameRotation(q, QuaternionSlerpShortest(t, q, minus), 1e-12);
    }
}

TEST(QorQuaternion, SlerpOfNearlyEqualQuaternionsBlendsLinearly) {
    const QorQuaternion p(1, 0, 0, 0);
    const QorQuaternion q(0.9999, 0.01, 0, 0); // d = 0.9999 > 0.999, not normalised
    const QorQuaternion r = QuaternionSlerpShortest(0.25, p, q);
    // The expected values are the plain weighted sums, so the result is not brought back to unit
    // length on this path.
    EXPECT_DOUBLE_EQ(r.w, 0.75 + 0.25 * 0.9999);
    EXPECT_DOUBLE_EQ(r.x, 0.25 * 0.01);
}

TEST(QorQuaternion, SlerpTurnsAtConstantSpeed) {
    const QorQuaternion p = QorQuaternion::FromMatrix(MatrixRotationZ(10));
    const QorQuaternion q = QorQuaternion::FromMatrix(MatrixRotationZ(110));
    // At t = 0.25 the turn must be 10 + 25 = 35 degrees. The quaternions are only 50 degrees
    // apart, half the rotation angle, and cos 50° is about 0.64, so this takes the spherical path
    // and not the linear one.
    for (double t : {0.1, 0.25, 0.5, 0.9})
        ExpectMatrixNear(MatrixRotationZ(10 + 100 * t), QuaternionSlerpShortest(t, p, q).ToMatrix(), 1e-12);
}

#ifdef VANTOR_HAVE_EIGEN

TEST(QorQuaternionOracle, FromMatrixAgreesWithEigen) {
    for (const QorMatrix& r : TestRotations()) {
        Eigen::Matrix3d e;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                e(i, j) = r.m[i][j];
        const Eigen::Quaterniond oracle(e);
        // Eigen may pick the opposite sign, so only the rotation is compared.
        ExpectSameRotation(QorQuaternion(oracle.w(), oracle.x(), oracle.y(), oracle.z()), QorQuaternion::FromMatrix(r),
                           1e-12);
    }
}

TEST(QorQuaternionOracle, ToMatrixAndSlerpAgreeWithEigen) {
    Inputs in(31);
    for (int i = 0; i < 300; ++i) {
        const QorQuaternion p = UnitQuaternion(in);
        const QorQuaternion q = UnitQuaternion(in);
        // Eigen's constructor takes w first, like QorQuaternion, although it stores the components
        // as x, y, z, w.
        const Eigen::Quaterniond ep(p.w, p.x, p.y, p.z);
        const Eigen::Quaterniond eq(q.w, q.x, q.y, q.z);
        ExpectMatrixNear(maths_test::FromEigen3(ep.toRotationMatrix()), p.ToMatrix(), 1e-14);
        // Skips pairs whose product is at least 0.999 in size, of either sign.
        if (1.0 - std::fabs(Dot(p, q)) <= 0.001)
            continue; // there the blend is linear by design
        const double t = in.Uniform(0, 1);
        const Eigen::Quaterniond es = ep.slerp(t, eq);
        ExpectSameRotation(QorQuaternion(es.w(), es.x(), es.y(), es.z()), QuaternionSlerpShortest(t, p, q), 1e-12);
    }
}

#endif // VANTOR_HAVE_EIGEN
