/*
 * Compares the polynomial solvers, the curve fits, integer powers and the linear solver with
 * answers known beforehand. Fixed tables hold polynomials with known roots, while the random tests
 * go backwards: they draw roots or coefficients first, build the input from them and expect the
 * same numbers back. Cubic and quartic results go through one helper that ignores root order. The
 * linear solver works in place, leaving the inverse in the matrix and the solution in the
 * right-hand side, so its tests read the results from the storage they filled. Where Eigen is
 * available, random systems are also compared with its answers.
 */
#include "core/QorLinearSystem.h"
#include "core/QorPolySolver.h"

#include "QorMathTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using maths_test::Inputs;

namespace {

// Roots come unsorted and may repeat: compare as multisets.
void ExpectRoots(std::vector<double> expected, const double* roots, int count, double tolerance) {
    // The count must match before the indexed loop below may run. A failed ASSERT leaves only this
    // helper, so a caller's loop goes on to its next case.
    ASSERT_EQ(static_cast<int>(expected.size()), count);
    std::vector<double> actual(roots, roots + count);
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "root " << i;
}

struct RootCase {
    std::vector<double> coefficients;
    std::vector<double> roots;
};

// Coefficients of the product (x - r0)(x - r1)... times lead, highest power first.
std::vector<double> FromRoots(const std::vector<double>& roots, double lead) {
    // Multiplies by one factor (x - r) per pass. For roots {1, 2} and lead 1 the list goes {1},
    // {1, -1}, {1, -3, 2}, which is x² - 3x + 2.
    std::vector<double> c = {lead};
    for (double r : roots) {
        c.push_back(0.0);
        // Runs from the end down because c[i - 1] must still hold its value from before this
        // factor.
        for (size_t i = c.size() - 1; i > 0; --i)
            c[i] -= r * c[i - 1];
    }
    return c;
}

// Distinct roots no closer than 0.5: well separated, so every one must be found.
std::vector<double> SeparatedRoots(Inputs& in, int n) {
    // Draws whole sets until one fits. The gaps must fit into a range 12 wide, so n above 25 would
    // loop forever; the tests use 3 and 4.
    for (;;) {
        std::vector<double> r;
        for (int i = 0; i < n; ++i)
            r.push_back(in.Uniform(-6, 6));
        // Once sorted, only neighbours need their distance checked.
        std::sort(r.begin(), r.end());
        bool ok = true;
        for (int i = 1; i < n; ++i)
            ok = ok && r[i] - r[i - 1] >= 0.5;
        if (ok)
            return r;
    }
}

} // namespace

// ---- Quadratic ----

TEST(QorPolySolver, QuadraticCases) {
    double roots[2] = {};
    EXPECT_EQ(QorPolySolver::SolveQuadratic(std::vector<double>{1, -2, 1}.data(), roots), 0); // grazing: no hit
    // x² - 4 has D = 16, giving (4 - 0) / 2 = 2 and then -2. The order is checked too, unlike in
    // the cubic and quartic tests.
    const double twoRoots[3] = {1, 0, -4};
    ASSERT_EQ(QorPolySolver::SolveQuadratic(twoRoots, roots), 2);
    EXPECT_EQ(roots[0], 2.0); // (√D - b) / 2a first
    EXPECT_EQ(roots[1], -2.0);
    // With a = 0 the equation is 2x - 4 = 0, so dividing by 2a is ruled out and one root remains.
    const double linear[3] = {0, 2, -4};
    ASSERT_EQ(QorPolySolver::SolveQuadratic(linear, roots), 1);
    EXPECT_EQ(roots[0], 2.0);
    const double constant[3] = {0, 0, 1};
    EXPECT_EQ(QorPolySolver::SolveQuadratic(constant, roots), 0);
    const double none[3] = {1, 0, 4};
    EXPECT_EQ(QorPolySolver::SolveQuadratic(none, roots), 0);
    // A NaN coefficient makes the discriminant NaN; the caller must get no roots rather than NaN
    // ones.
    const double nan[3] = {1, std::numeric_limits<double>::quiet_NaN(), 1};
    EXPECT_EQ(QorPolySolver::SolveQuadratic(nan, roots), 0);
}

// ---- Cubic ----

TEST(QorPolySolver, CubicCases) {
    // The second row is the first times 2, so the roots must not depend on the leading
    // coefficient. The third has a leading 0 and is really x² - 4. A repeated root counts once
    // here, whereas the quadratic solver reports none for its double root.
    const RootCase cases[] = {
        {{1, -6, 11, -6}, {1, 2, 3}}, {{2, -12, 22, -12}, {1, 2, 3}},
        {{0, 1, 0, -4}, {2, -2}},     {{1, 0, -3, 2}, {-2, 1}}, // D = 0: the double root 1 once
        {{1, -3, 3, -1}, {1}},                                  // triple root
        {{1, 0, 0, -8}, {2}},                                   // one real root, q < 0
        {{1, 0, 0, 8}, {-2}},                                   // one real root, q > 0
        {{1, 0, 1, 0}, {0}},          {{0, 0, 0, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coefficients[0] << " " << c.coefficients[1] << " " << c.coefficients[2]
                                        << " " << c.coefficients[3]);
        double roots[3] = {};
        const int n = QorPolySolver::SolveCubic(c.coefficients.data(), roots);
        ExpectRoots(c.roots, roots, n, 1e-9);
    }
}

TEST(QorPolySolver, CubicFindsSeparatedRootsOfRandomCubics) {
    Inputs in(3003);
    for (int i = 0; i < 500; ++i) {
        const std::vector<double> expected = SeparatedRoots(in, 3);
        // Scaling by lead leaves the roots alone, so the varying size and alternating sign test
        // the division by the leading coefficient.
        const std::vector<double> c = FromRoots(expected, in.Uniform(0.5, 3) * (i % 2 ? -1 : 1));
        double roots[3];
        const int n = QorPolySolver::SolveCubic(c.data(), roots);
        ExpectRoots(expected, roots, n, 1e-8);
    }
}

// ---- Quartic ----

TEST(QorPolySolver, QuarticCases) {
    // A leading 0 turns the second row into a cubic. In the biquadratic row, u = x² gives u² - 5u
    // + 4 = 0, so u is 1 or 4 and x is ±1 or ±2.
    const RootCase cases[] = {
        {{1, -14, 63, -106, 56}, {7, 4, 2, 1}},
        {{0, 1, -6, 11, -6}, {1, 2, 3}},
        {{1, -6, 11, -6, 0}, {0, 1, 2, 3}},     // r = 0: the cubic's roots and 0
        {{3, -18, 33, -18, 0}, {0, 1, 2, 3}},   // the same, leading coefficient not 1
        {{1, 1, -1, 1, -2}, {1, -2}},           // (x - 1)(x + 2)(x² + 1)
        {{1, 0, 0, 0, 1}, {}},                  // x⁴ + 1
        {{1, 0, -5, 0, 4}, {-2, -1, 1, 2}},     // biquadratic, q = 0
        {{2, -20, 70, -100, 48}, {1, 2, 3, 4}}, // 2(x - 1)(x - 2)(x - 3)(x - 4)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coefficients[0] << " " << c.coefficients[1] << " " << c.coefficients[2]
                                        << " " << c.coefficients[3] << " " << c.coefficients[4]);
        double roots[4] = {};
        const int n = QorPolySolver::SolveQuartic(c.coefficients.data(), roots);
        ExpectRoots(c.roots, roots, n, 1e-9);
    }
}

TEST(QorPolySolver, QuarticFindsSeparatedRootsOfRandomQuartics) {
    Inputs in(4004);
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE(i);
        const std::vector<double> expected = SeparatedRoots(in, 4);
        const std::vector<double> c = FromRoots(expected, in.Uniform(0.5, 3) * (i % 2 ? -1 : 1));
        double roots[4];
        const int n = QorPolySolver::SolveQuartic(c.data(), roots);
        // Looser than the fixed cases: expanding the product rounds the coefficients, and roots
        // only 0.5 apart can move by much more than that rounding.
        ExpectRoots(expected, roots, n, 1e-6);
    }
}

// The renderer's torus: a ray through the middle of a torus crosses it four times.
TEST(QorPolySolver, QuarticOfARayThroughATorus) {
    // (x² + y² + z² + R² - r²)² = 4R²(x² + y²) with R = 2, r = 0.5, along the x axis from x = -5:
    // x = t - 5, y = z = 0 gives (x² + 3.75)² - 16x² = 0, roots x = ±1.5, ±2.5.
    const std::vector<double> c = FromRoots({-2.5 + 5, -1.5 + 5, 1.5 + 5, 2.5 + 5}, 1.0);
    double roots[4];
    const int n = QorPolySolver::SolveQuartic(c.data(), roots);
    // The roots are ray parameters t = x + 5: the ray enters the near side of the tube at 2.5,
    // leaves it at 3.5, and crosses the far side from 6.5 to 7.5.
    ExpectRoots({2.5, 3.5, 6.5, 7.5}, roots, n, 1e-9);
}

// ---- Fits and powers ----

TEST(QorPolySolver, FitQuadratic) {
    // The -1 start values show up if an output is not written. The three abscissae come first in
    // the call, then their ordinates: (-1, 3), (0, 1), (1, 5) give c = 1, a + b = 4 and a - b = 2.
    double a = -1, b = -1, c = -1;
    QorPolySolver::FitQuadratic(-1, 0, 1, 3, 1, 5, a, b, c);
    EXPECT_DOUBLE_EQ(a, 3);
    EXPECT_DOUBLE_EQ(b, 1);
    EXPECT_DOUBLE_EQ(c, 1);

    // Equal abscissae determine no parabola. The outputs still hold 3, 1, 1 from the call above,
    // so zeros prove that they were overwritten.
    QorPolySolver::FitQuadratic(2, 2, 2, 1, 5, 9, a, b, c);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 0.0);

    Inputs in(12);
    for (int i = 0; i < 200; ++i) {
        const double pa = in.Uniform(-4, 4), pb = in.Uniform(-4, 4), pc = in.Uniform(-4, 4);
        // The three ranges are at least 1 apart, so the abscissae never coincide and the fit stays
        // well defined.
        const double x0 = in.Uniform(-5, -2), x1 = in.Uniform(-1, 1), x2 = in.Uniform(2, 5);
        auto f = [&](double x) { return pa * x * x + pb * x + pc; };
        QorPolySolver::FitQuadratic(x0, x1, x2, f(x0), f(x1), f(x2), a, b, c);
        EXPECT_NEAR(a, pa, 1e-9);
        EXPECT_NEAR(b, pb, 1e-9);
        EXPECT_NEAR(c, pc, 1e-9);
    }
}

TEST(QorPolySolver, FitCubic) {
    auto f = [](double x) { return 2 * x * x * x - x * x + 3 * x - 5; };
    double a = 0, b = 0, c = 0, d = 0;
    // The ordinates are -11, -5, -1 and 13. Their third difference is 12, which is 6a at unit
    // spacing, hence a = 2.
    QorPolySolver::FitCubic(-1, 0, 1, 2, f(-1), f(0), f(1), f(2), a, b, c, d);
    EXPECT_NEAR(a, 2, 1e-12);
    EXPECT_NEAR(b, -1, 1e-12);
    EXPECT_NEAR(c, 3, 1e-12);
    EXPECT_NEAR(d, -5, 1e-12);

    // Uneven spacing rules out a formula that relies on unit steps. The tolerance is wider because
    // the ordinates reach f(7) = 653.
    QorPolySolver::FitCubic(0.5, 1.5, 3, 7, f(0.5), f(1.5), f(3), f(7), a, b, c, d);
    EXPECT_NEAR(a, 2, 1e-10);
    EXPECT_NEAR(b, -1, 1e-10);
    EXPECT_NEAR(c, 3, 1e-10);
    EXPECT_NEAR(d, -5, 1e-10);

    // Two equal abscissae: no cubic.
    QorPolySolver::FitCubic(0, 1, 1, 2, 1, 2, 3, 4, a, b, c, d);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(d, 0.0);
}

TEST(QorPolySolver, PowInt) {
    struct Case {
        double x;
        int32_t n;
        double out;
    };
    // These results are compared exactly. INT32_MAX is odd and INT32_MIN even, which decides the
    // sign for base -1, and 2 to the power INT32_MIN is far below the smallest double, so it
    // becomes 0.
    const Case cases[] = {
        {2, -3, 0.125},
        {7.5, 0, 1},
        {0, 0, 1},
        {3, 5, 243},
        {-2, 3, -8},
        {-2, -2, 0.25},
        {1.5, 1, 1.5},
        {1, INT32_MAX, 1},
        {-1, INT32_MAX, -1},
        // The most negative exponent has no positive counterpart in 32 bits.
        {1, INT32_MIN, 1},
        {-1, INT32_MIN, 1},
        {2, INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "^" << c.n);
        EXPECT_EQ(QorPolySolver::PowInt(c.x, c.n), c.out);
    }
    // 1.1 has no exact double, so the two ways of computing the power may differ in the last bits.
    EXPECT_DOUBLE_EQ(QorPolySolver::PowInt(1.1, 13), std::pow(1.1, 13));
}

// ---- Linear systems ----

namespace {

// A system kept in its own row storage; the solver gets pointers to the rows.
struct System {
    // Starts as an n by n zero matrix with a zero right-hand side. Tests that assign storage or b
    // must keep these sizes, because Solve passes n on unchanged.
    explicit System(int n) : n(n), storage(n, std::vector<double>(n, 0.0)), b(n, 0.0) {}
    bool Solve() {
        // Collected afresh on each call, since assigning storage after construction may move the
        // row buffers. A successful solve overwrites storage and b, so a second call would work on
        // the inverse.
        std::vector<double*> rows;
        for (auto& row : storage)
            rows.push_back(row.data());
        return SolveLinearSystem(rows.data(), b.data(), n);
    }
    int n;
    std::vector<std::vector<double>> storage;
    std::vector<double> b;
};

} // namespace

TEST(QorLinearSystem, WorkedThreeByThree) {
    System s(3);
    // The solution (2, 3, -1) can be checked by hand: the first row gives 4 + 3 + 1 = 8. The
    // determinant is -1, so the inverse has whole numbers too.
    s.storage = {{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}};
    s.b = {8, -11, -3};
    ASSERT_TRUE(s.Solve());
    EXPECT_NEAR(s.b[0], 2, 1e-12);
    EXPECT_NEAR(s.b[1], 3, 1e-12);
    EXPECT_NEAR(s.b[2], -1, 1e-12);
    const double inverse[3][3] = {{4, 3, -1}, {-2, -2, 1}, {5, 4, -1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(s.storage[i][j], inverse[i][j], 1e-12);
}

TEST(QorLinearSystem, SingularSystemsFail) {
    // The second unknown appears in no equation, so no pivot can be found for it.
    System zeroColumn(3);
    zeroColumn.storage = {{1, 0, 3}, {4, 0, 6}, {7, 0, 10}};
    zeroColumn.b = {1, 2, 3};
    EXPECT_FALSE(zeroColumn.Solve());

    System zeroRow(3);
    zeroRow.storage = {{1, 2, 3}, {0, 0, 0}, {4, 5, 7}};
    EXPECT_FALSE(zeroRow.Solve());

    System zero(1);
    EXPECT_FALSE(zero.Solve());

    System nan(2);
    // Comparisons with NaN are false, so a pivot check written the wrong way round could let this
    // matrix through.
    nan.storage = {{std::nan(""), std::nan("")}, {std::nan(""), std::nan("")}};
    EXPECT_FALSE(nan.Solve());

    // A negative size is an error, while an empty system counts as solved. The null pointers
    // require that neither call touches a row.
    EXPECT_FALSE(SolveLinearSystem(nullptr, nullptr, -1));
    EXPECT_TRUE(SolveLinearSystem(nullptr, nullptr, 0));
}

// Full pivoting swaps rows; the inverse must still come out in the caller's own rows.
TEST(QorLinearSystem, InverseReadThroughCallerStorage) {
    System s(3);
    // The zero in the first diagonal place makes a row or column exchange unavoidable. The
    // equations read z = 1, 2y = 2 and 4x = 3.
    s.storage = {{0, 0, 1}, {0, 2, 0}, {4, 0, 0}};
    s.b = {1, 2, 3};
    ASSERT_TRUE(s.Solve());
    EXPECT_NEAR(s.b[0], 0.75, 1e-15);
    EXPECT_NEAR(s.b[1], 1, 1e-15);
    EXPECT_NEAR(s.b[2], 1, 1e-15);
    const double inverse[3][3] = {{0, 0, 0.25}, {0, 0.5, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(s.storage[i][j], inverse[i][j]) << i << "," << j;
}

#ifdef VANTOR_HAVE_EIGEN

TEST(QorLinearSystemOracle, SolutionAndInverseAgreeWithEigen) {
    Inputs in(104);
    for (int trial = 0; trial < 200; ++trial) {
        // Sizes run from 1 to 24 and then start again.
        const int n = 1 + trial % 24;
        System s(n);
        Eigen::MatrixXd a(n, n);
        Eigen::VectorXd b(n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                a(i, j) = s.storage[i][j] = in.Uniform(0, 1) < 0.2 ? 0.0 : in.Uniform(-10, 10);
            // A strong diagonal somewhere in each row keeps the system well conditioned.
            const int k = (i * 7 + trial) % n;
            // Replaces the entry drawn above in both copies. For n = 5 and trial 4, rows 0 to 4
            // get their large entry in columns 4, 1, 3, 0, 2, so the pivots lie off the diagonal.
            a(i, k) = s.storage[i][k] = 40.0 + i;
            b(i) = s.b[i] = in.Uniform(-10, 10);
        }
        // Near-singular systems are skipped, as neither solver could be held to 1e-10 there.
        if (std::fabs(a.determinant()) < 1e-6)
            continue;
        ASSERT_TRUE(s.Solve()) << "n = " << n;
        // Eigen works on its own copies a and b, which still hold the input after Solve has
        // overwritten s.
        const Eigen::VectorXd x = a.fullPivLu().solve(b);
        const Eigen::MatrixXd inverse = a.inverse();
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(s.b[i], x(i), 1e-10);
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(s.storage[i][j], inverse(i, j), 1e-10);
        }
    }
}

#endif // VANTOR_HAVE_EIGEN
