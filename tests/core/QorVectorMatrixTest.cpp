/*
 * Checks the vector and matrix types against values worked by hand, against identities such as a
 * matrix times its inverse, and, where VANTOR_HAVE_EIGEN is defined, against Eigen as an
 * independent reference. Matrices act on column vectors, so in Multiply(A, B) the right-hand B is
 * applied first; angles are in degrees. Random cases come from an Inputs object that each such
 * test builds for itself with a fixed number. The last argument of the Near helpers is the
 * tolerance, and 0 asks for the exact value.
 */
#include "core/QorMath.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include "QorMathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using maths_test::ExpectMatrixNear;
using maths_test::ExpectVectorNear;
using maths_test::Inputs;

namespace {

// Compares the bits and not the values. A NaN is unequal to itself under ==, so the test of a
// failed inversion with a NaN inside could not pass otherwise. It also tells 0.0 from -0.0.
bool Identical(const QorMatrix& a, const QorMatrix& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::memcmp(&a.m[i][j], &b.m[i][j], sizeof(double)) != 0)
                return false;
    return true;
}

} // namespace

// ---- QorVector ----

TEST(QorVector, ThreeComponentConstructorMakesADirection) {
    // Without a fourth argument w is 0, so a translation leaves the vector alone. A point needs an
    // explicit 1.
    const QorVector v(1, 2, 3);
    EXPECT_EQ(v.w, 0.0);
    const QorVector zero;
    ExpectVectorNear({0, 0, 0, 0}, zero, 0);
}

TEST(QorVector, ComponentOperationsTakeWFromTheFirstOperand) {
    // The operands differ in w, 1 against 0, so each result shows whose w it carries. Dividing w
    // like the other components would give 1/0 here.
    const QorVector a(1, 2, 3, 1);
    const QorVector b(4, -5, 6, 0);
    ExpectVectorNear({5, -3, 9, 1}, QorVector::Add(a, b), 0);
    ExpectVectorNear({-3, 7, -3, 1}, QorVector::Subtract(a, b), 0);
    ExpectVectorNear({-1, -2, -3, 1}, QorVector::Negate(a), 0);
    ExpectVectorNear({2, 4, 6, 1}, QorVector::Scale(a, 2), 0);
    ExpectVectorNear({4, -10, 18, 1}, QorVector::MultiplyComponents(a, b), 0);
    // 2 / -5 has no exact binary form, hence the small tolerance where the neighbouring lines ask
    // for exact results.
    ExpectVectorNear({0.25, -0.4, 0.5, 1}, QorVector::DivideComponents(a, b), 1e-15);
    ExpectVectorNear({0.5, 1, 1.5, 1}, QorVector::Divide(a, 2), 0);
    ExpectVectorNear({4, -5, 6, 0}, QorVector::Add(b, QorVector(0, 0, 0, 7)), 0);
    EXPECT_EQ(QorVector::Dot(a, b), 4 - 10 + 18);

    QorVector c = a;
    // The in-place form follows the same rule: w stays 1 and does not become 6.
    c.AddTo(QorVector(1, 1, 1, 5));
    ExpectVectorNear({2, 3, 4, 1}, c, 0);
}

TEST(QorVector, DivisionByZeroFollowsFloatingPointRules) {
    // Divide has no guard for zero: 1/0 gives infinity, -1/0 minus infinity and 0/0 NaN. A caller
    // that can meet a zero divisor must check for it first.
    const QorVector v = QorVector::Divide(QorVector(1, -1, 0), 0.0);
    EXPECT_EQ(v.x, std::numeric_limits<double>::infinity());
    EXPECT_EQ(v.y, -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(v.z));
}

TEST(QorVector, CrossIsRightHandedWithWZero) {
    // Two operands with w 1 still give w 0, since a cross product is a direction.
    ExpectVectorNear({0, 0, 1, 0}, QorVector::Cross(QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1)), 0);
    // By components: 2·6 - 3·5 = -3, 3·4 - 1·6 = 6 and 1·5 - 2·4 = -3.
    ExpectVectorNear({-3, 6, -3, 0}, QorVector::Cross(QorVector(1, 2, 3), QorVector(4, 5, 6)), 0);
}

TEST(QorVector, LengthAndNormalized) {
    // w takes no part: 9 + 16 + 144 = 169, whose root is 13. Counting the 9 in w would give the
    // root of 250.
    EXPECT_EQ(QorVector(3, 4, 12, 9).Length(), 13.0);
    ExpectVectorNear({0.6, 0.8, 0, 1}, QorVector(3, 4, 0, 1).Normalized(), 1e-15);
    // A zero-length point loses its w as well: all four components are 0.
    ExpectVectorNear({0, 0, 0, 0}, QorVector(0, 0, 0, 1).Normalized(), 0);
    EXPECT_EQ(QorVector(0, 0, 0, 1).Normalized().w, 0.0);
}

// ---- QorMatrix builders ----

TEST(QorMatrix, NewMatrixIsAllZerosAndIdentityHasOnesOnTheDiagonal) {
    // A matrix made without a builder is all zeros, not the identity, so it maps everything to
    // zero until it is filled.
    const QorMatrix zero;
    const QorMatrix identity = MatrixIdentity();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(zero.m[i][j], 0.0);
            EXPECT_EQ(identity.m[i][j], i == j ? 1.0 : 0.0);
        }
}

TEST(QorMatrix, StorageIsRowByRowWithTranslationInTheLastColumn) {
    const QorMatrix t = MatrixTranslation(QorVector(7, 8, 9));
    // Entry (row, column) sits at row·4 + column, which puts the translation at 3, 7 and 11. Code
    // that reads the matrix as a flat array depends on this order.
    const double* flat = &t.m[0][0];
    EXPECT_EQ(flat[3], 7.0);
    EXPECT_EQ(flat[7], 8.0);
    EXPECT_EQ(flat[11], 9.0);
    EXPECT_EQ(flat[15], 1.0);
    // The translation comes back with w 0, as a direction and not as a point.
    ExpectVectorNear({7, 8, 9, 0}, t.GetTranslation(), 0);
}

// A quarter turn by the builder must take the unit vector from to the unit vector to.
struct AxisRotationCase {
    const char* name;
    QorMatrix (*builder)(double);
    QorVector from;
    QorVector to;
};

TEST(QorMatrix, QuarterTurnsAreCounterClockwiseLookingTowardTheOrigin) {
    const AxisRotationCase cases[] = {
        {"Z", MatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
        {"X", MatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {"Y", MatrixRotationY, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cosine of 90 degrees comes out near 6e-17 in doubles and not as 0, so the match
        // can't be exact.
        ExpectVectorNear(c.to, QorMatrix::Transform(c.builder(90), c.from), 1e-15);
        // The axis matrix agrees with the single-axis builders.
        const QorVector axis = QorVector::Cross(c.from, c.to);
        // The axis is from × to; for Z that is (1, 0, 0) × (0, 1, 0) = (0, 0, 1). At 37 degrees
        // sine and cosine differ, so a swap of the two would show.
        ExpectMatrixNear(c.builder(37), MatrixRotationAxis(axis, 37), 1e-15);
    }
}

TEST(QorMatrix, TransformTranslatesPointsOnly) {
    const QorMatrix t = MatrixTranslation(QorVector(10, 0, 0));
    // The last column is multiplied by w: the point with w 1 moves by 10 in x, the direction with
    // w 0 stays.
    ExpectVectorNear({11, 2, 3, 1}, QorMatrix::Transform(t, QorVector(1, 2, 3, 1)), 0);
    ExpectVectorNear({1, 2, 3, 0}, QorMatrix::Transform(t, QorVector(1, 2, 3, 0)), 0);
}

TEST(QorMatrix, ScalingBuilders) {
    const QorMatrix s = MatrixScaling(2, 3, 4);
    // The 9 in w is ignored, and m33 stays 1 either way.
    ExpectMatrixNear(s, MatrixScalingVector(QorVector(2, 3, 4, 9)), 0);
    ExpectVectorNear({2, 6, 12, 1}, QorMatrix::Transform(s, QorVector(1, 2, 3, 1)), 0);
    EXPECT_EQ(s.m[3][3], 1.0);
}

TEST(QorMatrix, EulerRotationAppliesZFirstAndXLast) {
    // Three different angles with mixed signs, so that a wrong order or a wrong sign gives a
    // different matrix.
    const QorVector angles(30, -50, 70);
    const QorMatrix expected = QorMatrix::Multiply(
        MatrixRotationX(angles.x), QorMatrix::Multiply(MatrixRotationY(angles.y), MatrixRotationZ(angles.z)));
    ExpectMatrixNear(expected, MatrixRotationEuler(angles), 1e-15);
    // Z then X on a concrete vector: Z(90) takes x to y, X(90) then takes y to z.
    ExpectVectorNear({0, 0, 1, 0}, QorMatrix::Transform(MatrixRotationEuler({90, 0, 90}), QorVector(1, 0, 0)), 1e-15);
}

TEST(QorMatrix, PerspectiveIsLeftHandedWithDepthZeroAtNearAndOneAtFar) {
    const double n = 0.5, f = 100;
    // The two angles are full openings, halved before the tangent: m00 = 1/tan(45°) = 1 and m11 =
    // 1/tan(30°), about 1.732.
    const QorMatrix p = MatrixPerspective(n, f, 90, 60);
    EXPECT_NEAR(p.m[0][0], 1.0, 1e-15);
    EXPECT_NEAR(p.m[1][1], 1.0 / std::tan(QorMath::DegToRad(30)), 1e-15);
    // A 1 here, and not -1, makes w' equal to +z, so what lies in front of the eye has positive z.
    EXPECT_EQ(p.m[3][2], 1.0);
    EXPECT_EQ(p.m[3][3], 0.0);
    int nonZero = 0;
    for (auto& row : p.m)
        for (double v : row)
            nonZero += v != 0.0;
    // The five are m00, m11, m22, m23 and m32. Counting them catches a stray entry anywhere else.
    EXPECT_EQ(nonZero, 5);
    // Homogeneous depth: (m22·z + m23) / z with w' = z.
    auto depth = [&](double z) { return (p.m[2][2] * z + p.m[2][3]) / z; };
    // The two end conditions fix both terms: m22 = f/(f - n), about 1.005, and m23 = -n·f/(f - n),
    // about -0.5025. At z 0.5 they cancel, and at z 100 they leave 1.
    EXPECT_NEAR(depth(n), 0.0, 1e-12);
    EXPECT_NEAR(depth(f), 1.0, 1e-12);
    // Depth is not linear in z: at 10, a tenth of the way out, it is already about 0.955.
    EXPECT_GT(depth(10), 0.0);
    EXPECT_LT(depth(10), 1.0);

    // Takes the two scale factors as they are, where MatrixPerspective works them out from angles.
    // The depth terms are the same.
    const QorMatrix q = MatrixProjection(n, f, 3, 4);
    EXPECT_EQ(q.m[0][0], 3.0);
    EXPECT_EQ(q.m[1][1], 4.0);
    EXPECT_EQ(q.m[2][2], p.m[2][2]);
    EXPECT_EQ(q.m[2][3], p.m[2][3]);
}

// ---- Invert ----

TEST(QorMatrix, InvertOfTinyScalingFailsAndLeavesTheMatrix) {
    // The determinant is 1e-4 cubed, 1e-12, which is under the limit of 1e-9. Invert refuses such
    // a matrix although an inverse exists on paper.
    QorMatrix m = MatrixScaling(1e-4, 1e-4, 1e-4);
    // A translation as well, so that a failed call that had already rewritten the last column
    // would be noticed.
    m.m[0][3] = 5;
    const QorMatrix before = m;
    EXPECT_FALSE(m.Invert());
    EXPECT_TRUE(Identical(before, m));
}

TEST(QorMatrix, InvertOfNotANumberFailsAndLeavesTheMatrix) {
    QorMatrix m = MatrixIdentity();
    // The determinant becomes NaN, and a comparison such as |det| < limit is then false. The check
    // in Invert has to be one that NaN does not slip through.
    m.m[1][1] = std::numeric_limits<double>::quiet_NaN();
    const QorMatrix before = m;
    EXPECT_FALSE(m.Invert());
    EXPECT_TRUE(Identical(before, m));
}

TEST(QorMatrix, InvertOfRotationThenTranslationIsExact) {
    Inputs in(1103);
    for (int i = 0; i < 200; ++i) {
        // The rotation is applied first and the shift second, so the last column of the inverse is
        // the negated shift turned back by the rotation, not merely the negated shift.
        const QorMatrix m = QorMatrix::Multiply(
            MatrixTranslation(QorVector(in.Uniform(-100, 100), in.Uniform(-100, 100), in.Uniform(-100, 100))),
            in.Rotation());
        QorMatrix inverse = m;
        ASSERT_TRUE(inverse.Invert());
        ExpectMatrixNear(MatrixIdentity(), QorMatrix::Multiply(inverse, m), 1e-12);
        ExpectMatrixNear(MatrixIdentity(), QorMatrix::Multiply(m, inverse), 1e-12);
    }
}

TEST(QorMatrix, InvertResetsRowThree) {
    QorMatrix m = MatrixScaling(2, 2, 2);
    // A full 4×4 inverse would depend on the 4 and the 9. Invert works on the upper three rows and
    // writes 0 and 1 here, so its result is an inverse only for matrices whose row 3 is 0 0 0 1.
    m.m[3][0] = 4;
    m.m[3][3] = 9;
    ASSERT_TRUE(m.Invert());
    EXPECT_EQ(m.m[3][0], 0.0);
    EXPECT_EQ(m.m[3][3], 1.0);
    EXPECT_EQ(m.m[0][0], 0.5);
}

// The determinant threshold is 1e-9; matrices just either side of it, plainly small, badly
// conditioned and of mixed scale, most also turned by rotations. The adjugate's terms cancel
// over more orders of magnitude the wider the scales spread (about 12 for entries near 10, 18
// for entries near 1e3, beyond a double), so the tolerance follows the case, and the widest
// case is taken axis-aligned only.
TEST(QorMatrix, InvertNearTheSingularThreshold) {
    struct Case {
        double sx, sy, sz;
        bool invertible;
        // The number of runs of the case. Turn 0 is axis-aligned, and later turns put a random
        // rotation on both sides.
        int turns;
        // 0 in the cases that must fail, which leave the loop before it is read.
        double relativeTolerance;
    };
    // This is about 1e-3, so its cube sits on the limit itself and a factor of 1.01 or 0.99 on one
    // axis decides the outcome.
    const double small = std::cbrt(1e-9);
    // The rows come in pairs with determinants of size 1.01e-9 and 0.99e-9, for example 10 · 1e-5
    // · 1.01e-5. The pair with -1 shows that the limit applies to the absolute value.
    const Case cases[] = {
        {small * 1.01, small, small, true, 20, 1e-12},
        {small * 0.99, small, small, false, 20, 0},
        {1, 1, 1.01e-9, true, 20, 1e-6},
        {1, 1, 0.99e-9, false, 20, 0},
        {-1, 1, 1.01e-9, true, 20, 1e-6},
        {-1, 1, 0.99e-9, false, 20, 0},
        {10, 1e-5, 1.01e-5, true, 20, 1e-3},
        {10, 1e-5, 0.99e-5, false, 20, 0},
        {1e3, 1e-6, 1.01e-6, true, 1, 1e-12},
        {1e3, 1e-6, 0.99e-6, false, 1, 0},
    };
    Inputs in(11321);
    for (const auto& c : cases) {
        for (int turn = 0; turn < c.turns; ++turn) {
            SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " " << c.sz << " turn " << turn);
            QorMatrix m = MatrixScaling(c.sx, c.sy, c.sz);
            // A rotation has determinant 1, so turning from both sides mixes the scales into all
            // nine entries without carrying the determinant across the limit.
            if (turn > 0)
                m = QorMatrix::Multiply(in.Rotation(), QorMatrix::Multiply(m, in.Rotation()));
            // Set after the turning, and without effect on the determinant because row 3 is 0 0 0
            // 1.
            m.m[1][3] = 3;
            QorMatrix inverse = m;
            ASSERT_EQ(inverse.Invert(), c.invertible);
            if (!c.invertible) {
                EXPECT_TRUE(Identical(m, inverse));
                continue;
            }
#ifdef VANTOR_HAVE_EIGEN
            const Eigen::Matrix4d oracle = maths_test::ToEigen(m).inverse();
            // The entries of the inverse grow as the scale shrinks, to about 1e9 for a side of
            // 1.01e-9, so the error allowed is a fraction of the largest entry.
            const double scale = oracle.cwiseAbs().maxCoeff();
            ExpectMatrixNear(maths_test::FromEigen(oracle), inverse, scale * c.relativeTolerance);
#endif
            // Also runs without Eigen. The product multiplies the error of the inverse by the
            // entries of m, so the tolerance is wider: 1e-12 becomes 1e-9.
            ExpectMatrixNear(MatrixIdentity(), QorMatrix::Multiply(m, inverse), 1e3 * c.relativeTolerance);
        }
    }
}

#ifdef VANTOR_HAVE_EIGEN

TEST(QorMatrixOracle, MultiplyAndTransformAgreeWithEigen) {
    Inputs in(7);
    for (int i = 0; i < 500; ++i) {
        const QorMatrix a = in.Full();
        const QorMatrix b = in.Full();
        ExpectMatrixNear(maths_test::FromEigen(maths_test::ToEigen(a) * maths_test::ToEigen(b)),
                         QorMatrix::Multiply(a, b), 1e-11);
        // w is 0 or 1 with about equal chance, so directions and points both occur.
        const QorVector v(in.Uniform(-5, 5), in.Uniform(-5, 5), in.Uniform(-5, 5), in.Uniform(0, 1) < 0.5 ? 0 : 1);
        const Eigen::Vector4d e = maths_test::ToEigen(a) * Eigen::Vector4d(v.x, v.y, v.z, v.w);
        // Transform keeps w rather than taking row 3.
        ExpectVectorNear({e.x(), e.y(), e.z(), v.w}, QorMatrix::Transform(a, v), 1e-11);
    }
}

TEST(QorMatrixOracle, InvertAgreesWithEigenOnAffineMatrices) {
    Inputs in(42);
    for (int i = 0; i < 500; ++i) {
        const QorMatrix m = in.Affine();
        QorMatrix inverse = m;
        // A refusal ends the whole test, so Affine must not deliver matrices with a determinant
        // under the limit of Invert.
        ASSERT_TRUE(inverse.Invert());
        ExpectMatrixNear(maths_test::FromEigen(maths_test::ToEigen(m).inverse()), inverse, 1e-10);
    }
}

TEST(QorMatrixOracle, RotationBuildersAgreeWithEigen) {
    Inputs in(3);
    for (int i = 0; i < 300; ++i) {
        const double x = in.Uniform(-360, 360), y = in.Uniform(-360, 360), z = in.Uniform(-360, 360);
        const Eigen::Matrix3d ex = Eigen::AngleAxisd(QorMath::DegToRad(x), Eigen::Vector3d::UnitX()).matrix();
        const Eigen::Matrix3d ey = Eigen::AngleAxisd(QorMath::DegToRad(y), Eigen::Vector3d::UnitY()).matrix();
        const Eigen::Matrix3d ez = Eigen::AngleAxisd(QorMath::DegToRad(z), Eigen::Vector3d::UnitZ()).matrix();
        ExpectMatrixNear(maths_test::FromEigen3(ex), MatrixRotationX(x), 1e-14);
        ExpectMatrixNear(maths_test::FromEigen3(ey), MatrixRotationY(y), 1e-14);
        ExpectMatrixNear(maths_test::FromEigen3(ez), MatrixRotationZ(z), 1e-14);
        // In ex · ey · ez the z rotation acts first, the same order that MatrixRotationEuler
        // keeps.
        ExpectMatrixNear(maths_test::FromEigen3(ex * ey * ez), MatrixRotationEuler(QorVector(x, y, z)), 1e-14);

        // Eigen's AngleAxis expects an axis of length 1. The angle x is used again for this check.
        const QorVector axis = in.UnitVector();
        const Eigen::Matrix3d ea =
            Eigen::AngleAxisd(QorMath::DegToRad(x), Eigen::Vector3d(axis.x, axis.y, axis.z)).matrix();
        ExpectMatrixNear(maths_test::FromEigen3(ea), MatrixRotationAxis(axis, x), 1e-14);
    }
}

#endif // VANTOR_HAVE_EIGEN

// ---- Decomposition ----

TEST(QorMatrix, OrthonormalizeIsGramSchmidtInTheOrderXYZ) {
    Inputs in(5);
    for (int i = 0; i < 100; ++i) {
        QorMatrix m = in.Full();
        const QorMatrix before = m;
        // Works in place on the columns. With X (2, 0, 0) and Y (3, 4, 0), X becomes (1, 0, 0),
        // and Y loses its 3 along X and becomes (0, 1, 0).
        m.Orthonormalize();
        QorVector col[3];
        for (int c = 0; c < 3; ++c)
            col[c] = QorVector(m.m[0][c], m.m[1][c], m.m[2][c]);
        // All nine products of two columns: 1 for a column with itself, 0 for two different ones.
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_NEAR(QorVector::Dot(col[a], col[b]), a == b ? 1.0 : 0.0, 1e-12);
        // X keeps its direction; Y stays in the plane of the old X and Y on the same side.
        const QorVector oldX(before.m[0][0], before.m[1][0], before.m[2][0]);
        const QorVector oldY(before.m[0][1], before.m[1][1], before.m[2][1]);
        ExpectVectorNear(oldX.Normalized(), col[0], 1e-12);
        EXPECT_NEAR(QorVector::Dot(col[1], QorVector::Cross(oldX, oldY)), 0.0, 1e-9);
        EXPECT_GT(QorVector::Dot(col[1], oldY), 0.0);
        // The translation column and row 3 must come through unchanged, to the last bit of their
        // values.
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(m.m[r][3], before.m[r][3]);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[3][c], before.m[3][c]);
    }
}

TEST(QorMatrix, RotationTranslationAndScaleOfAComposedMatrix) {
    Inputs in(9);
    for (int i = 0; i < 100; ++i) {
        const QorMatrix r = in.Rotation();
        const QorVector t(in.Uniform(-9, 9), in.Uniform(-9, 9), in.Uniform(-9, 9));
        const QorVector s(in.Uniform(0.1, 4), in.Uniform(0.1, 4), in.Uniform(0.1, 4));
        // Scaling acts first, then rotation, then translation, so each of the first three columns
        // of m is a rotated axis as long as its scale. The scales drawn are positive, as a length
        // can't give back a sign.
        const QorMatrix rt = QorMatrix::Multiply(MatrixTranslation(t), r);
        const QorMatrix m = QorMatrix::Multiply(rt, MatrixScalingVector(s));
        ExpectVectorNear(t, m.GetTranslation(), 1e-12);
        ExpectVectorNear(s, m.GetScale(), 1e-12);
        // Taken from rt, the product before the scaling, so this checks only that the translation
        // is dropped.
        ExpectMatrixNear(r, rt.GetRotation(), 1e-12);
    }
}

TEST(QorMatrix, EulerAnglesRoundTrip) {
    Inputs in(90);
    for (int i = 0; i < 500; ++i) {
        // The ranges stop short of 180 and 90. There one rotation has more than one set of angles,
        // and the angles themselves could not be compared.
        const QorVector angles(in.Uniform(-179, 179), in.Uniform(-89, 89), in.Uniform(-179, 179));
        const QorMatrix m = MatrixRotationEuler(angles);
        ExpectVectorNear(angles, MatrixToEulerAngles(m), 1e-9);
        // GetEulerAngles orthonormalises first, so scaling does not disturb it.
        const QorMatrix scaled = QorMatrix::Multiply(m, MatrixScaling(2, 3, 0.5));
        // The scaling stands on the right and so stretches whole columns, which keeps their
        // directions for the normalising to recover.
        ExpectMatrixNear(m, MatrixRotationEuler(scaled.GetEulerAngles()), 1e-9);
    }
}

// At y = ±90 only x + z (or x - z) is fixed: z comes back 0 and the rotation is still M.
TEST(QorMatrix, EulerAnglesAtGimbalLock) {
    const double xs[] = {0, 25, -60, 120, 180};
    const double zs[] = {0, 10, -45, 90, 170};
    for (double y : {90.0, -90.0})
        for (double x : xs)
            for (double z : zs) {
                SCOPED_TRACE(testing::Message() << x << " " << y << " " << z);
                const QorMatrix m = MatrixRotationEuler(QorVector(x, y, z));
                const QorVector angles = MatrixToEulerAngles(m);
                // Compared exactly: z is set to 0 at the lock and is not the leftover of a
                // calculation.
                EXPECT_EQ(angles.z, 0.0);
                EXPECT_EQ(angles.y, y);
                EXPECT_EQ(angles.w, 0.0);
                // The angles may differ from those put in, so the rotations are compared. With y
                // 90, x 25 and z 10 come back as x 35 and z 0; with y -90 they come back as x 15.
                ExpectMatrixNear(m, MatrixRotationEuler(angles), 1e-12);
            }
}

// Rounding can leave m02 of a rotation a hair past 1; asin would give no angle at all.
TEST(QorMatrix, EulerAnglesWithM02JustAboveOne) {
    QorMatrix m = MatrixRotationEuler(QorVector(30, 90, 0));
    m.m[0][2] = std::nextafter(1.0, 2.0);
    const QorVector angles = MatrixToEulerAngles(m);
    EXPECT_FALSE(std::isnan(angles.x));
    EXPECT_EQ(angles.y, 90.0);
    EXPECT_EQ(angles.z, 0.0);
    EXPECT_NEAR(angles.x, 30.0, 1e-12);

    // Only m02 changes, while the other entries still belong to y 90, so y alone is checked.
    m.m[0][2] = std::nextafter(-1.0, -2.0);
    EXPECT_EQ(MatrixToEulerAngles(m).y, -90.0);
}

// ---- Look-at and interpolation ----

TEST(QorMatrix, LookAtGivesXRightYUpZAlongTheView) {
    const QorMatrix view = MatrixLookAt(QorVector(0, 0, -10, 1), QorVector(0, 0, 0, 1), QorVector(0, 1, 0), 0);
    // The eye goes to the origin, the target to z 10, its distance from the eye, and a point
    // beside the target keeps its x and y.
    ExpectVectorNear({0, 0, 0, 1}, QorMatrix::Transform(view, QorVector(0, 0, -10, 1)), 1e-12);
    ExpectVectorNear({0, 0, 10, 1}, QorMatrix::Transform(view, QorVector(0, 0, 0, 1)), 1e-12);
    ExpectVectorNear({1, 2, 10, 1}, QorMatrix::Transform(view, QorVector(1, 2, 0, 1)), 1e-12);

    // A roll turns the picture about the view direction; the rows stay orthonormal.
    Inputs in(77);
    for (int i = 0; i < 100; ++i) {
        const QorVector eye(in.Uniform(-20, 20), in.Uniform(-20, 20), in.Uniform(-20, 20), 1);
        const QorVector target(in.Uniform(-20, 20), in.Uniform(-20, 20), in.Uniform(-20, 20), 1);
        const QorMatrix v = MatrixLookAt(eye, target, QorVector(0, 1, 0), in.Uniform(-180, 180));
        QorMatrix r = v;
        // Without the translation only the turning part is left, whose transpose can be checked as
        // its inverse.
        r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
        QorMatrix rt = r; // the transpose of an orthonormal matrix is its inverse
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                rt.m[a][b] = r.m[b][a];
        ExpectMatrixNear(MatrixIdentity(), QorMatrix::Multiply(r, rt), 1e-12);
        // The target must lie straight ahead at its true distance. A roll can't move it, because
        // it turns about that same line.
        const QorVector seen = QorMatrix::Transform(v, target);
        EXPECT_NEAR(seen.x, 0, 1e-9);
        EXPECT_NEAR(seen.y, 0, 1e-9);
        EXPECT_NEAR(seen.z, QorVector::Subtract(target, eye).Length(), 1e-9);
    }
}

TEST(QorMatrix, LookAtWithUpAlongTheViewUsesZ) {
    // The view runs down along y and the up vector is y as well. Their cross product is zero and
    // fixes no sideways direction, so another up vector has to step in.
    const QorMatrix view = MatrixLookAt(QorVector(0, 10, 0), QorVector(0, 0, 0), QorVector(0, 1, 0), 0);
    // World z is the picture's up.
    ExpectVectorNear({0, 1, 0, 0}, QorMatrix::Transform(view, QorVector(0, 0, 1, 0)), 1e-12);
}

// Looking straight along z with z as the up vector: the z replacement is itself parallel to
// the view, which used to give a view matrix with zero rows.
TEST(QorMatrix, LookAtAlongZWithZUpStaysInvertible) {
    // Both sides, as the view is parallel to the up vector in one case and opposite in the other.
    for (double side : {1.0, -1.0}) {
        QorMatrix view = MatrixLookAt(QorVector(0, 0, 10 * side), QorVector(0, 0, 0), QorVector(0, 0, 1), 0);
        // World y ends up as the picture's up.
        ExpectVectorNear({0, 1, 0, 0}, QorMatrix::Transform(view, QorVector(0, 1, 0, 0)), 1e-12);
        // Invert refuses a tiny determinant, so success here also rules out a zero row.
        EXPECT_TRUE(view.Invert());
    }
}

TEST(QorMatrix, InterpolateQuadraticHitsTheKeysAndFollowsTheParabola) {
    QorMatrix a = MatrixRotationZ(0);
    QorMatrix b = MatrixRotationZ(20);
    QorMatrix c = MatrixRotationZ(60);
    b.m[0][3] = 1;
    c.m[0][3] = 4;
    // The same 2 at all three keys must stay 2 in between, with no bulge from the fit.
    a.m[1][3] = 2;
    b.m[1][3] = 2;
    c.m[1][3] = 2;
    // The keys a, b and c belong to the parameters -1, 0 and 1.
    ExpectMatrixNear(a, MatrixInterpolateQuadratic(a, b, c, -1), 1e-12);
    ExpectMatrixNear(b, MatrixInterpolateQuadratic(a, b, c, 0), 1e-12);
    ExpectMatrixNear(c, MatrixInterpolateQuadratic(a, b, c, 1), 1e-12);

    // x through 0, 1, 4 at -1, 0, 1 is t² + 2t + 1.
    const QorMatrix half = MatrixInterpolateQuadratic(a, b, c, 0.5);
    // 0.25 + 1 + 1 = 2.25.
    EXPECT_NEAR(half.m[0][3], 2.25, 1e-12);
    EXPECT_NEAR(half.m[1][3], 2.0, 1e-12);
    // The rotation does not follow the parabola but runs between the two nearest keys: halfway
    // from 20 to 60 is 40, where a parabola through 0, 20 and 60 would give 37.5.
    QorMatrix rotation = MatrixRotationZ(40);
    rotation.m[0][3] = 2.25;
    rotation.m[1][3] = 2.0;
    ExpectMatrixNear(rotation, half, 1e-12);
    const QorMatrix before = MatrixInterpolateQuadratic(a, b, c, -0.5);
    // On the other side, 0.25 - 1 + 1 = 0.25, and the rotation is halfway from 0 to 20.
    EXPECT_NEAR(before.m[0][3], 0.25, 1e-12);
    ExpectMatrixNear(MatrixRotationZ(10), before.GetRotation(), 1e-12);
}
