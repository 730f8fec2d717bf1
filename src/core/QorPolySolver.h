#pragma once

#include <cstdint>

// Real roots of polynomials of degree 2 to 4, exact polynomial fits and an integer power.
// Coefficients come highest power first: a quadratic (a, b, c) is a·x² + b·x + c. Roots go to
// the caller's array (room for 2, 3 or 4) and their number is returned; they are not sorted
// and a repeated root may appear more than once. A leading coefficient of 0 falls back to the
// next lower degree. Nothing here allocates: the quartic runs once per ray and torus.
namespace QorPolySolver {

// 0, 1 or 2 roots. A double root (D = 0) is reported as none: a ray grazing a surface misses it.
int SolveQuadratic(const double coefficients[3], double roots[2]);
// 0 to 3 roots; values below 1e-28 in magnitude count as zero.
int SolveCubic(const double coefficients[4], double roots[3]);
// 0 to 4 roots; values below 1e-28 in magnitude count as zero.
int SolveQuartic(const double coefficients[5], double roots[4]);

// The parabola a·x² + b·x + c through three points; all 0 when the points are degenerate
// (determinant below 1e-14 in magnitude), which callers read as "no curve".
void FitQuadratic(double x0, double x1, double x2, double y0, double y1, double y2, double& a, double& b, double& c);
// The cubic a·x³ + b·x² + c·x + d through four points; all 0 when degenerate, as above.
void FitCubic(double x0, double x1, double x2, double x3, double y0, double y1, double y2, double y3, double& a,
              double& b, double& c, double& d);
// x to the power n by repeated squaring; n = 0 gives 1, a negative n the reciprocal.
double PowInt(double x, int32_t n);

} // namespace QorPolySolver
