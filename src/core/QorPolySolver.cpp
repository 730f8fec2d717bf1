/*
 * Finds real roots up to degree four in closed form, fits curves through points and raises to
 * integer powers, keeping no state between calls. The quartic solver removes the cubed term, takes
 * one root of a helper cubic and splits the rest into two quadratics, so it leans on both lower
 * solvers. Each solver hands a zero leading coefficient down by passing the array one element
 * further on. The fits subtract neighbouring point equations and apply Cramer's rule.
 */
#include "core/QorPolySolver.h"

#include <algorithm>
#include <cmath>

namespace QorPolySolver {

namespace {

constexpr double kZero = 1e-28;
constexpr double kSingular = 1e-14;
constexpr double kPiThird = 1.0471975511965976;

// False for NaN, so a NaN discriminant passes this test and the sign tests and ends at the cubic's
// final return of 0.
bool IsZero(double v) {
    return std::fabs(v) < kZero;
}

// The real cube root; non-negative values through the power 1/3.
double CubeRoot(double v) {
    // std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
    // first and put back.
    return v < 0.0 ? -std::pow(-v, 1.0 / 3.0) : std::pow(v, 1.0 / 3.0);
}

// Expansion along the first row; FitCubic calls it with one column replaced at a time.
double Determinant3(double a00, double a01, double a02, double a10, double a11, double a12, double a20, double a21,
                    double a22) {
    return a00 * (a11 * a22 - a12 * a21) - a01 * (a10 * a22 - a12 * a20) + a02 * (a10 * a21 - a11 * a20);
}

} // namespace

int SolveQuadratic(const double coefficients[3], double roots[2]) {
    const double a = coefficients[0], b = coefficients[1], c = coefficients[2];
    if (a == 0.0) {
        if (b == 0.0)
            return 0;
        roots[0] = -c / b;
        return 1;
    }
    const double d = b * b - 4.0 * a * c;
    // Written as a negated comparison so that a NaN discriminant also returns no roots instead of
    // reaching the square root.
    if (!(d > 0.0))
        return 0;
    const double root = std::sqrt(d);
    roots[0] = (root - b) / (2.0 * a);
    roots[1] = (-root - b) / (2.0 * a);
    return 2;
}

int SolveCubic(const double coefficients[4], double roots[3]) {
    if (coefficients[0] == 0.0)
        return SolveQuadratic(coefficients + 1, roots);

    double a = coefficients[1], b = coefficients[2], c = coefficients[3];
    if (coefficients[0] != 1.0) {
        a /= coefficients[0];
        b /= coefficients[0];
        c /= coefficients[0];
    }

    // The depressed cubic y³ + 3p·y + 2q = 0 with x = y - a/3.
    const double p = (b - a * a / 3.0) / 3.0;
    const double q = (a * a * a * 2.0 / 27.0 - a * b / 3.0 + c) / 2.0;
    const double d = q * q + p * p * p;
    const double shift = a / 3.0;

    // A zero discriminant means a repeated root, reported once. For x³ - 3x + 2, p = -1 and q = 1
    // give d = 0 and u = -1, hence the roots -2 and 1. With q zero as well, all three roots
    // coincide at -shift.
    if (IsZero(d)) {
        if (IsZero(q)) {
            roots[0] = -shift;
            return 1;
        }
        const double u = CubeRoot(-q);
        roots[0] = 2.0 * u - shift;
        roots[1] = -u - shift;
        return 2;
    }
    if (d < 0.0) {
        // Three real roots. The clamp keeps rounding from taking acos outside its domain.
        const double phi = std::acos(std::clamp(-q / std::sqrt(-p * p * p), -1.0, 1.0)) / 3.0;
        // d < 0 forces p³ below -q², so p is negative and both square roots are real. For y³ - 7y
        // + 6, p = -7/3 and q = 3 give the roots 2, 1 and -3. The angle phi lies in 0 to π/3,
        // which makes the first root the largest.
        const double t = 2.0 * std::sqrt(-p);
        roots[0] = t * std::cos(phi) - shift;
        roots[1] = -t * std::cos(phi + kPiThird) - shift;
        roots[2] = -t * std::cos(phi - kPiThird) - shift;
        return 3;
    }
    if (d > 0.0) {
        // Adding two non-negative terms avoids the cancellation that q and the root of d could
        // cause with opposite signs, and keeps w above 0 for the division. For y³ + 3y - 4, p = 1,
        // q = -2 and d = 5 give w ≈ 1.618 and the root w - 1/w = 1.
        const double w = CubeRoot(std::fabs(q) + std::sqrt(d));
        roots[0] = (q > 0.0 ? p / w - w : w - p / w) - shift;
        return 1;
    }
    return 0; // not a number
}

int SolveQuartic(const double coefficients[5], double roots[4]) {
    if (coefficients[0] == 0.0)
        return SolveCubic(coefficients + 1, roots);

    double a = coefficients[1], b = coefficients[2], c = coefficients[3], d = coefficients[4];
    if (coefficients[0] != 1.0) {
        a /= coefficients[0];
        b /= coefficients[0];
        c /= coefficients[0];
        d /= coefficients[0];
    }

    // The depressed quartic y⁴ + p·y² + q·y + r = 0 with x = y - a/4.
    const double aa = a * a;
    const double p = b - 3.0 * aa / 8.0;
    const double q = aa * a / 8.0 - a * b / 2.0 + c;
    // 0.01171875 is 3/256, the factor of a⁴ that the shift by a/4 produces.
    const double r = aa * (b / 16.0 - 0.01171875 * aa) - a * c / 4.0 + d;

    int count = 0;
    if (IsZero(r)) {
        // y·(y³ + p·y + q) = 0.
        const double cubic[4] = {1.0, 0.0, p, q};
        count = SolveCubic(cubic, roots);
        // Appended after the cubic's roots, at most three, so it still fits in the four places.
        // When q is zero too, 0 can appear twice.
        roots[count++] = 0.0;
    } else {
        // One root z of the resolvent cubic splits the quartic into two quadratics.
        const double resolvent[4] = {1.0, -p / 2.0, -r, r * p / 2.0 - q * q / 8.0};
        double cubicRoots[3];
        if (SolveCubic(resolvent, cubicRoots) == 0)
            return 0;
        const double z = cubicRoots[0];

        // The quartic becomes (y² + z)² = (v·y - u)² with u and v the square roots of these two
        // values, which must therefore not be negative. Magnitudes below 1e-28 are set to 0 first,
        // so that tiny negative rounding does not discard the roots.
        double u = z * z - r;
        double v = 2.0 * z - p;
        if (IsZero(u))
            u = 0.0;
        if (IsZero(v))
            v = 0.0;
        if (u < 0.0 || v < 0.0)
            return 0;
        u = std::sqrt(u);
        v = std::sqrt(v);
        // The split needs 2·u·v = q; the square roots lost the sign, so v takes it from q.
        if (q < 0.0)
            v = -v;

        // For y⁴ - 25y² + 60y - 36, z = 0 gives u = 6 and v = 5: y² + 5y - 6 yields 1 and -6, and
        // y² - 5y + 6 yields 3 and 2.
        const double first[3] = {1.0, v, z - u};
        count = SolveQuadratic(first, roots);
        const double second[3] = {1.0, -v, z + u};
        count += SolveQuadratic(second, roots + count);
    }

    const double shift = a / 4.0;
    for (int i = 0; i < count; ++i)
        roots[i] -= shift;
    return count;
}

void FitQuadratic(double x0, double x1, double x2, double y0, double y1, double y2, double& a, double& b, double& c) {
    const double dx01 = x1 - x0, dx12 = x2 - x1;
    const double dxx01 = x1 * x1 - x0 * x0, dxx12 = x2 * x2 - x1 * x1;
    const double dy01 = y1 - y0, dy12 = y2 - y1;
    // Equals (x1 - x0)(x2 - x1)(x2 - x0), so any two equal x values make it 0. The limit is
    // absolute: points 1e-5 apart give 2e-15 and count as degenerate. The negated test also
    // catches NaN.
    const double det = dx01 * dxx12 - dx12 * dxx01;
    if (!(std::fabs(det) >= kSingular)) {
        a = b = c = 0.0;
        return;
    }
    a = (dx01 * dy12 - dx12 * dy01) / det;
    b = (dxx12 * dy01 - dxx01 * dy12) / det;
    // The differences dropped c, so it comes back from the first point. Points (0, 1), (1, 2), (2,
    // 5) give det = 2, a = 1, b = 0, c = 1.
    c = y0 - (a * x0 * x0 + b * x0);
}

void FitCubic(double x0, double x1, double x2, double x3, double y0, double y1, double y2, double y3, double& a,
              double& b, double& c, double& d) {
    // Subtracting consecutive point equations removes d: row i reads
    // a·(x³ᵢ₊₁ - x³ᵢ) + b·(x²ᵢ₊₁ - x²ᵢ) + c·(xᵢ₊₁ - xᵢ) = yᵢ₊₁ - yᵢ.
    const double x[4] = {x0, x1, x2, x3};
    const double y[4] = {y0, y1, y2, y3};
    double m[3][3];
    double rhs[3];
    for (int i = 0; i < 3; ++i) {
        m[i][0] = x[i + 1] * x[i + 1] * x[i + 1] - x[i] * x[i] * x[i];
        m[i][1] = x[i + 1] * x[i + 1] - x[i] * x[i];
        m[i][2] = x[i + 1] - x[i];
        rhs[i] = y[i + 1] - y[i];
    }
    // In magnitude the product of all six x differences, so it shrinks with the sixth power of the
    // spacing: four points 0.003 apart give about 9e-15 and already yield the all-zero result.
    const double det = Determinant3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    if (!(std::fabs(det) >= kSingular)) {
        a = b = c = d = 0.0;
        return;
    }
    a = Determinant3(rhs[0], m[0][1], m[0][2], rhs[1], m[1][1], m[1][2], rhs[2], m[2][1], m[2][2]) / det;
    b = Determinant3(m[0][0], rhs[0], m[0][2], m[1][0], rhs[1], m[1][2], m[2][0], rhs[2], m[2][2]) / det;
    c = Determinant3(m[0][0], m[0][1], rhs[0], m[1][0], m[1][1], rhs[1], m[2][0], m[2][1], rhs[2]) / det;
    d = y0 - (a * x0 * x0 * x0 + b * x0 * x0 + c * x0);
}

double PowInt(double x, int32_t n) {
    // The magnitude in unsigned arithmetic, so that n = INT32_MIN has one too.
    uint32_t e = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    double result = 1.0;
    // Each bit of e decides whether the current square enters the result: n = 5, binary 101,
    // multiplies in x and x⁴.
    while (e != 0) {
        if (e & 1u)
            result *= x;
        x *= x;
        e >>= 1;
    }
    return n < 0 ? 1.0 / result : result;
}

} // namespace QorPolySolver
