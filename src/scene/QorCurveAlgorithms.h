#pragma once

#include "core/QorVector.h"

#include <cstdint>

class QorCurve;

// The geometry of rational B-spline curves, and the basis and interpolation routines that the
// NURBS surface shares. The object has no state: every curve operation constructs one, calls it
// with the curve and lets it go.
//
// Notation: p the degree, N the control points, n the basis functions (N + p for closed knots,
// N otherwise; control point i is i mod N), K the knot records, U_j their values, t0 .. t1 the
// curve's parameter range.
//
// Degenerate input never divides by zero: a curve whose knot list is shorter than n + p + 1 is not
// evaluated (its points are the origin, it gets no length table and the editing operations refuse
// it); a failed linear solve is a refusal that leaves the curve as it was.
class QorCurveAlgorithms {
public:
    // The m B-spline basis functions of order k (degree k - 1) over the m + k knot values at x,
    // written to out. x at or past the last knot is kept 1e-14 inside it; there is no clamp at the
    // low end, so below the first knot every value is 0. Nothing is written for m < 1 or k < 1.
    void BasisFunctions(const double* knots, int m, int k, double x, double* out) const;
    // The curve's n rational basis values at x: w_i N_i / Σ w_j N_j, all 0 when that sum is within
    // 1e-14 of 0 or the curve cannot be evaluated. out holds n values.
    void RationalBasis(const QorCurve& curve, double x, double* out) const;
    // The number of basis functions n of the curve.
    int32_t GetBasisCount(const QorCurve& curve) const;

    // m + q + 1 knot values 0, 1, ..., m + q. False for m < 1 or q < 0.
    bool UniformKnots(int m, int q, double* out) const;
    // m + q + 1 knot values by averaging the parameters (0 .. 1) of m points: q + 1 zeros, the
    // interior values (m - 1) / q times the sum of q consecutive parameters, q + 1 values m - 1.
    // False for m < 1 or q < 1.
    bool AveragedKnots(const double* parameters, int m, int q, double* out) const;
    // Replaces the m points by the control points of the degree-q curve over the knots that passes
    // through them at (m - 1) times their parameters (the first and last point stay), w 1. False,
    // with the points unchanged, when m < 1, q < 0 or the system is singular.
    bool InterpolatePoints(QorVector* points, int m, int q, const double* parameters, const double* knots) const;

    // u in 0 .. 1 to a curve parameter: t0 + (t1 - t0) u, or by length through the curve's length
    // table (values outside 0 .. 1 extend the first or last table segment). A curve without a table
    // of at least two samples or with a total length of 0 maps as without the by-length flag.
    double MapNormalizedParameter(const QorCurve& curve, double u, bool byLength) const;

    // The operations behind QorCurve's of the same names.
    QorVector EvaluatePoint(const QorCurve& curve, double t) const;
    QorVector EvaluateTangent(const QorCurve& curve, double t) const;
    bool RebuildKnots(QorCurve& curve) const;
    void BuildLengthTable(QorCurve& curve, int quality) const;
    void PlaceKnots(QorCurve& curve) const;
    bool IsEndKnot(const QorCurve& curve, int index) const;
    bool KnotsToControlPoints(QorCurve& curve) const;
    bool ControlPointsToKnots(QorCurve& curve) const;
    bool FitToKnots(QorCurve& curve) const;
    bool InsertKnot(QorCurve& curve, double u, int count) const;
    bool RemoveKnot(QorCurve& curve, int index) const;
};
