/*
 * Draws random vectors and matrices from the one engine each Inputs object owns, and compares
 * results element by element. Every draw advances that engine, so adding or reordering calls
 * changes all later values of the same object. The conversions compile only when VANTOR_HAVE_EIGEN
 * is defined.
 */
#pragma once

// Helpers shared by the maths tests: seeded random inputs, comparisons and the bridge to the
// Eigen oracle.

#include "core/QorMatrix.h"
#include "core/QorQuaternion.h"
#include "core/QorVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#ifdef VANTOR_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace maths_test {

// Fixed seeds only: every property test sees the same inputs on every run.
class Inputs {
public:
    explicit Inputs(uint32_t seed) : engine_(seed) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }

    // Redraws until the point lies inside the unit ball, so directions do not crowd toward the
    // cube's corners: (0.9, 0.9, 0.9) has length 1.56 and is rejected. The lower bound of 0.1
    // avoids dividing by a tiny length.
    QorVector UnitVector() {
        for (;;) {
            QorVector v(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
            const double length = v.Length();
            if (length > 0.1 && length <= 1.0)
                return QorVector::Divide(v, length);
        }
    }

    QorMatrix Rotation() { return MatrixRotationAxis(UnitVector(), Uniform(-180, 180)); }

    // A rotation, a non-uniform scale of either sign and a translation: an affine matrix that
    // stays well conditioned.
    QorMatrix Affine() {
        QorMatrix scale = MatrixScaling(Scale(), Scale(), Scale());
        QorMatrix m = QorMatrix::Multiply(Rotation(), scale);
        m = QorMatrix::Multiply(MatrixTranslation(QorVector(Uniform(-50, 50), Uniform(-50, 50), Uniform(-50, 50))), m);
        return m;
    }

    // The last row is random too, so the result is generally not affine, and nothing here ensures
    // it can be inverted.
    QorMatrix Full() {
        QorMatrix m;
        for (auto& row : m.m)
            for (double& v : row)
                v = Uniform(-10, 10);
        return m;
    }

private:
    // The magnitude stays at 0.2 or more, so no axis collapses; about three in ten factors are
    // negative and mirror their axis.
    double Scale() {
        const double s = Uniform(0.2, 5.0);
        return Uniform(0, 1) < 0.3 ? -s : s;
    }

    std::mt19937 engine_;
};

inline void ExpectMatrixNear(const QorMatrix& expected, const QorMatrix& actual, double tolerance) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected.m[i][j], actual.m[i][j], tolerance) << "element [" << i << "][" << j << "]";
}

// Compares w as well; a tolerance of 0 demands equal components.
inline void ExpectVectorNear(const QorVector& expected, const QorVector& actual, double tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

#ifdef VANTOR_HAVE_EIGEN
// Copies by index because Eigen stores columns first by default, so a raw memory copy would
// transpose the matrix.
inline Eigen::Matrix4d ToEigen(const QorMatrix& m) {
    Eigen::Matrix4d out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out(i, j) = m.m[i][j];
    return out;
}

inline QorMatrix FromEigen(const Eigen::Matrix4d& e) {
    QorMatrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = e(i, j);
    return out;
}

inline QorMatrix FromEigen3(const Eigen::Matrix3d& e) {
    QorMatrix out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = e(i, j);
    out.m[3][3] = 1.0;
    return out;
}
#endif

} // namespace maths_test
