/*
 * Evaluates rational B-spline curves, derives their knots and arc-length tables, and computes new
 * control points when a curve is edited. Read copies a curve into a CurveData, so an operation can
 * rewrite the curve while it still works from the old values; point evaluation first tries
 * EvaluateLocal on the curve itself and takes the copy when that declines. Basis feeds Rational,
 * which feeds Evaluate and the matrix rows that Solve3 solves one axis at a time. Knots must exist
 * before a table can be built or knots placed, and the edits that fit to knots need placed knots.
 * Apart from ControlPointsToKnots, the edits that replace the control points leave the knot list
 * as it was.
 */
#include "scene/QorCurveAlgorithms.h"

#include "core/QorLinearSystem.h"
#include "scene/QorCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Parameters at or past the last knot are kept this far inside it.
constexpr double kInside = 1e-14;
// Below this total weight the rational basis is taken as 0.
constexpr double kCurveAlgorithmsWeightEpsilon = 1e-14;
// Tangent samples keep this far inside the parameter range; by-length segments shorter than this
// (as a share of the total) are not interpolated.
constexpr double kParameterEpsilon = 1e-7;
// Knot insertion and removal refuse a blending factor this close to 0 (or 1).
constexpr double kAlphaEpsilon = 1e-14;

// What the routines read of a curve, taken once per operation by walking its lists in order.
struct CurveData {
    // p is the degree, N the number of control points and n the number of basis functions. On a
    // closed curve n is N + p and the surplus functions reuse the first points through Point: with
    // N = 5 and p = 3, n is 8 and functions 5, 6 and 7 weigh points 0, 1 and 2. n stays 0 on a
    // curve that is not evaluable.
    int32_t p = 0;
    int32_t N = 0;
    int32_t n = 0;
    int32_t knotType = 0;
    std::vector<QorControlPoint> points;
    std::vector<double> knots;
    // At least one point, a degree of 0 or more and the n + p + 1 knots the basis reads.
    bool evaluable = false;

    // The second modulo brings negative indices into range: with N = 5, index -1 gives (-1 + 5) %
    // 5 = 4. N must not be 0, so callers establish that there are points first.
    const QorControlPoint& Point(int64_t i) const {
        const int64_t wrapped = ((i % N) + N) % N;
        return points[static_cast<size_t>(wrapped)];
    }
};

// n for the degree and point count: N + p for closed knots, N otherwise; -1 when it does not fit.
int64_t CurveAlgorithmsBasisCount(int32_t N, int32_t p, int32_t knotType) {
    if (p < 0)
        return -1;
    // The sum is formed in 64 bits because N + p can exceed the range of int32_t; the next line
    // then turns such a count into -1.
    const int64_t n = knotType == QorCurve::kClosedKnots ? static_cast<int64_t>(N) + p : N;
    return n > INT32_MAX ? -1 : n;
}

// The copy holds the knot values but not the knot positions; a routine that needs those must read
// them from the curve itself.
CurveData Read(const QorCurve& curve) {
    CurveData d;
    d.p = curve.GetDegree();
    d.N = curve.GetControlPointCount();
    d.knotType = curve.GetKnotType();
    d.points.reserve(static_cast<size_t>(d.N));
    for (int i = 0; i < d.N; ++i)
        d.points.push_back(*curve.GetControlPointPtr(i));
    const int32_t K = curve.GetKnotCount();
    d.knots.reserve(static_cast<size_t>(K));
    for (int j = 0; j < K; ++j)
        d.knots.push_back(curve.GetKnotPtr(j)->weight);
    const int64_t n = CurveAlgorithmsBasisCount(d.N, d.p, d.knotType);
    // The knot list may be longer than n + p + 1, and the basis then ignores the surplus. A
    // clamped cubic of 4 points needs 4 + 3 + 1 = 8 knots.
    d.evaluable = d.N >= 1 && n >= 1 && n + d.p + 1 <= K;
    d.n = d.evaluable ? static_cast<int32_t>(n) : 0;
    return d;
}

// The basis into out (m values) with scratch for the m + k - 1 values of the recursion.
void Basis(const double* V, int m, int k, double x, double* out, std::vector<double>& scratch) {
    // k is the order, degree plus one, so V holds m + k values and last is the index of the final
    // one. The intervals below are half open, so a parameter on the final knot would belong to
    // none of them; it is moved just inside.
    const int last = m + k - 1;
    if (x + kInside > V[last])
        x = V[last] - kInside;
    scratch.assign(static_cast<size_t>(last), 0.0);
    double* N = scratch.data();
    for (int i = 0; i < last; ++i)
        N[i] = (V[i] <= x && x < V[i + 1]) ? 1.0 : 0.0;
    // Each round raises the order by one in place. Going upwards keeps N[i + 1] at the previous
    // order until it has been read. With knots 0, 0, 1, 1, order 2 and x = 0.25, the start values
    // 0, 1, 0 become 0.75 and 0.25 for the two functions.
    for (int j = 2; j <= k; ++j) {
        for (int i = 0; i <= m + k - 1 - j; ++i) {
            double value = 0.0;
            // A zero function contributes nothing, so an empty interval never divides; knots out of
            // order (a damaged file) can still meet a zero span, which also contributes nothing.
            if (N[i] != 0.0) {
                const double span = V[i + j - 1] - V[i];
                if (span != 0.0)
                    value += (x - V[i]) / span * N[i];
            }
            if (N[i + 1] != 0.0) {
                const double span = V[i + j] - V[i + 1];
                if (span != 0.0)
                    value += (V[i + j] - x) / span * N[i + 1];
            }
            N[i] = value;
        }
    }
    // When the final knot is so large that subtracting kInside is lost to rounding, 200 for
    // example, x still equals it and no interval has claimed it. The last function then takes the
    // full weight.
    if (x == V[last])
        N[m - 1] = 1.0;
    for (int i = 0; i < m; ++i)
        out[i] = N[i];
}

// Work arrays of one evaluation, reused across the points of an operation.
struct Scratch {
    std::vector<double> recursion;
    std::vector<double> basis;
};

// R_i of the curve at x into s.basis (n values); false when the total weight vanishes.
bool Rational(const CurveData& d, double x, Scratch& s) {
    s.basis.assign(static_cast<size_t>(d.n), 0.0);
    Basis(d.knots.data(), d.n, d.p + 1, x, s.basis.data(), s.recursion);
    double total = 0.0;
    for (int i = 0; i < d.n; ++i)
        total += d.Point(i).weight * s.basis[static_cast<size_t>(i)];
    if (std::fabs(total) <= kCurveAlgorithmsWeightEpsilon) {
        // Callers that ignore the result get a row of zeros here and not the unscaled basis
        // values.
        s.basis.assign(static_cast<size_t>(d.n), 0.0);
        return false;
    }
    // With weights 1 and 3 and basis values 0.5 and 0.5 the total is 2, and the shares become 0.25
    // and 0.75. They sum to 1, so Evaluate needs no further division.
    for (int i = 0; i < d.n; ++i)
        s.basis[static_cast<size_t>(i)] = d.Point(i).weight * s.basis[static_cast<size_t>(i)] / total;
    return true;
}

// Both a curve that is not evaluable and a vanishing total weight give the origin, so a caller
// cannot tell them from a curve that really passes there. The knot test comes before the one for a
// single point, which therefore also needs its knots.
QorVector Evaluate(const CurveData& d, double t, Scratch& s) {
    if (!d.evaluable)
        return QorVector(0.0, 0.0, 0.0, 1.0);
    if (d.N == 1) {
        const QorControlPoint& only = d.points[0];
        return QorVector(only.x, only.y, only.z, 1.0);
    }
    QorVector point(0.0, 0.0, 0.0, 1.0);
    if (!Rational(d, t, s))
        return point;
    for (int i = 0; i < d.n; ++i) {
        const double r = s.basis[static_cast<size_t>(i)];
        // At most p + 1 basis functions are non-zero at one parameter, so on a long curve most
        // points are skipped here.
        if (r == 0.0)
            continue;
        const QorControlPoint& P = d.Point(i);
        point.x += r * P.x;
        point.y += r * P.y;
        point.z += r * P.z;
    }
    return point;
}

// The degree bound of the evaluation on the stack; higher degrees take the general routine.
constexpr int kLocalMaxOrder = 16;

// The point at t read straight from the curve by de Boor's algorithm on the one knot span holding
// t, in homogeneous coordinates: the p + 1 points that can contribute, no copy of the curve. The
// general routine's conventions hold: t at or past the last knot is kept just inside it, basis
// functions without a point (before the first or after the last) weigh nothing, and a vanishing
// total weight gives the origin. False when the general routine must answer: a degree beyond the
// local bound, t outside the knots, or knots out of order around t (damaged data).
bool EvaluateLocal(const QorCurve& curve, double t, QorVector& point) {
    const int32_t p = curve.GetDegree();
    const int32_t N = curve.GetControlPointCount();
    const int32_t K = curve.GetKnotCount();
    const int64_t n64 = CurveAlgorithmsBasisCount(N, p, curve.GetKnotType());
    // This is the test Read makes for evaluable, repeated because no copy is taken here; the two
    // must stay in step. The result is true because the origin is the final answer and the general
    // routine would give the same.
    if (N < 1 || n64 < 1 || n64 + p + 1 > K) {
        point = QorVector(0.0, 0.0, 0.0, 1.0);
        return true;
    }
    if (N == 1) {
        const QorControlPoint& only = *curve.GetControlPointPtr(0);
        point = QorVector(only.x, only.y, only.z, 1.0);
        return true;
    }
    if (p + 1 > kLocalMaxOrder)
        return false;
    const int m = static_cast<int>(n64);
    const int last = m + p;
    auto V = [&curve](int j) { return curve.KnotValueAt(j); };
    double x = t;
    const double end = V(last);
    if (x + kInside > end)
        x = end - kInside;
    // Written as a negation so that a NaN parameter is declined as well. A final knot too large
    // for kInside to have an effect also ends here, and Basis then handles it.
    if (!(V(0) <= x && x < end))
        return false;
    int lo = 0;
    int hi = last;
    // Keeps V(lo) <= x < V(hi), so the search ends on a span that is not empty even among repeated
    // knots. With knots 0, 0, 0, 1, 2, 2, 2 and x = 1.5 it tries index 3, then 4, and stops at s =
    // 3.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (V(mid) <= x)
            lo = mid;
        else
            hi = mid;
    }
    const int s = lo;
    // The knots the recursion reads, U[j - (s - p)] = V(j) for j in [s - p, s + p + 1]; those
    // outside the knot vector are never read with a non-zero weight.
    double U[2 * kLocalMaxOrder + 2];
    // first is negative when t lies in one of the first p spans, as can happen with open knots.
    // The entries of U for knots outside the vector then stay unset, and the recursion below must
    // not read them.
    const int first = s - p;
    for (int j = std::max(0, first); j <= std::min(last, s + p + 1); ++j)
        U[j - first] = V(j);
    // Checks the order of just the knots this evaluation uses, which keeps the cost independent of
    // the curve's length.
    for (int j = std::max(0, first); j < std::min(last, s + p + 1); ++j) {
        if (U[j - first] > U[j + 1 - first])
            return false;
    }
    if (!(U[p] <= x && x < U[p + 1]))
        return false;
    double hx[kLocalMaxOrder], hy[kLocalMaxOrder], hz[kLocalMaxOrder], hw[kLocalMaxOrder];
    for (int j = 0; j <= p; ++j) {
        const int i = first + j;
        if (i < 0 || i >= m) {
            hx[j] = hy[j] = hz[j] = hw[j] = 0.0;
            continue;
        }
        // i reaches N and beyond on closed curves, where the modulo wraps it to the first points.
        const QorControlPoint& P = curve.ControlPointAt(i % N);
        // Multiplying by the weight makes the blending below linear; the division by the blended
        // weight at the end restores the rational point.
        hx[j] = P.x * P.weight;
        hy[j] = P.y * P.weight;
        hz[j] = P.z * P.weight;
        hw[j] = P.weight;
    }
    // j runs downwards so that entry j - 1 still holds the previous round when entry j reads it.
    // With p = 2, knots 0, 0, 0, 1, 2, 2, 2 and x = 1.5, the first round uses alpha 0.5 for j = 2
    // and 0.75 for j = 1, the second 0.5, and the result is left in entry p.
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            // Knots outside the vector only meet points that weigh nothing.
            const int a = first + j;
            const int b = s + 1 + j - r;
            // A knot before the vector is replaced by the first knot and one after it by the last,
            // which avoids the unset entries of U.
            const double from = a >= 0 ? U[j] : U[std::max(0, -first)];
            const double to = b <= last ? U[b - first] : end;
            const double span = to - from;
            const double alpha = span > 0.0 ? (x - from) / span : 0.0;
            hx[j] = (1.0 - alpha) * hx[j - 1] + alpha * hx[j];
            hy[j] = (1.0 - alpha) * hy[j - 1] + alpha * hy[j];
            hz[j] = (1.0 - alpha) * hz[j - 1] + alpha * hz[j];
            hw[j] = (1.0 - alpha) * hw[j - 1] + alpha * hw[j];
        }
    }
    point = QorVector(0.0, 0.0, 0.0, 1.0);
    if (std::fabs(hw[p]) <= kCurveAlgorithmsWeightEpsilon)
        return true;
    point.x = hx[p] / hw[p];
    point.y = hy[p] / hw[p];
    point.z = hz[p] / hw[p];
    return true;
}

double CurveAlgorithmsDistance(const QorControlPoint& a, const QorControlPoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The parameters ū_0 .. ū_{n-1} of the points P_0 .. P_{n-1} (indices mod N). One point gets 0;
// Chord Length and Centripetal over points that all coincide (or an unknown parametrization) fall
// back to the uniform parameters.
std::vector<double> PointParameters(const CurveData& d, int n, int32_t parametrization) {
    // The entries run from 0 to 1. For three points at distances 1 and 4, chord length gives 0,
    // 0.2, 1 and centripetal, using the roots 1 and 2, gives 0, 1/3, 1.
    std::vector<double> u(static_cast<size_t>(n), 0.0);
    if (n < 2)
        return u;
    if (parametrization == QorCurve::kChordLength || parametrization == QorCurve::kCentripetal) {
        double total = 0.0;
        for (int i = 1; i < n; ++i) {
            double step = CurveAlgorithmsDistance(d.Point(i - 1), d.Point(i));
            if (parametrization == QorCurve::kCentripetal)
                step = std::sqrt(step);
            total += step;
            u[static_cast<size_t>(i)] = total;
        }
        // A total of 0 cannot be divided by, and a non-finite one comes from coordinates that are
        // not finite or too large. In both cases the uniform loop below overwrites the partial
        // sums.
        if (total > 0.0 && std::isfinite(total)) {
            for (int i = 1; i < n; ++i)
                u[static_cast<size_t>(i)] /= total;
            u[static_cast<size_t>(n - 1)] = 1.0;
            return u;
        }
    }
    for (int i = 0; i < n; ++i)
        u[static_cast<size_t>(i)] = static_cast<double>(i) / (n - 1);
    return u;
}

// The clamped knot values of n points of degree p >= 1 from their parameters.
std::vector<double> ClampedKnots(const std::vector<double>& u, int n, int p) {
    // The values run from 0 to n - 1, not to 1, so a parameter u belongs to the knot value (n - 1)
    // * u. Each end value is repeated p + 1 times when n > p, and each inner knot averages p
    // neighbouring parameters. With n = 5, p = 2 and uniform parameters the result is 0, 0, 0,
    // 1.5, 2.5, 4, 4, 4.
    std::vector<double> U(static_cast<size_t>(n + p + 1), 0.0);
    for (int j = p + 1; j <= n - 1; ++j) {
        double sum = 0.0;
        for (int i = j - p; i <= j - 1; ++i)
            sum += u[static_cast<size_t>(i)];
        U[static_cast<size_t>(j)] = (n - 1) * sum / p;
    }
    for (int j = n; j <= n + p; ++j)
        U[static_cast<size_t>(j)] = n - 1;
    return U;
}

// Solves A·x = b for the x, y and z right-hand sides, each on its own copy of the n × n matrix.
bool Solve3(const std::vector<double>& A, int n, const std::vector<QorVector>& rhs, std::vector<QorVector>& out) {
    out.assign(static_cast<size_t>(n), QorVector(0.0, 0.0, 0.0, 1.0));
    std::vector<double> copy;
    std::vector<double*> rows(static_cast<size_t>(n));
    std::vector<double> b(static_cast<size_t>(n));
    // The matrix and the row pointers are set up anew for each axis, so nothing the solver changes
    // in them reaches the next one. The pointers are taken after the copy because the assignment
    // may allocate new storage.
    for (int axis = 0; axis < 3; ++axis) {
        copy = A;
        for (int i = 0; i < n; ++i) {
            rows[static_cast<size_t>(i)] = copy.data() + static_cast<size_t>(i) * n;
            const QorVector& v = rhs[static_cast<size_t>(i)];
            b[static_cast<size_t>(i)] = axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
        }
        if (!SolveLinearSystem(rows.data(), b.data(), n))
            return false;
        for (int i = 0; i < n; ++i) {
            // A non-finite value counts as a failed solve, so callers do not write it into a
            // curve. out may be partly filled by then and must be discarded.
            if (!std::isfinite(b[static_cast<size_t>(i)]))
                return false;
            QorVector& o = out[static_cast<size_t>(i)];
            (axis == 0 ? o.x : (axis == 1 ? o.y : o.z)) = b[static_cast<size_t>(i)];
        }
    }
    return true;
}

// The old points are dropped first, so the argument must not refer to the curve's own records, and
// pointers obtained earlier from GetControlPointPtr must not be used afterwards.
void ReplacePoints(QorCurve& curve, const std::vector<QorControlPoint>& points) {
    curve.ClearControlPoints();
    for (const QorControlPoint& point : points)
        curve.AddControlPoint(point);
}

// Starts from a fresh record, so points built from solved or knot positions do not carry over the
// weights of the points they replace.
QorControlPoint PointAt(const QorVector& position) {
    QorControlPoint point;
    point.SetPosition(position);
    return point;
}

// The knot type is held as a plain integer, so it can have a value outside the enum.
bool CurveAlgorithmsKnownKnotType(int32_t type) {
    return type == QorCurve::kOpenKnots || type == QorCurve::kClampedKnots || type == QorCurve::kClosedKnots;
}

// Enough points for the degree to sample the curve (and to place its knots).
bool Sampleable(const CurveData& d) {
    // A closed curve reuses its points, so 3 points are enough for a cubic. Open and clamped
    // curves need p + 1 points, 4 for a cubic.
    return d.evaluable && d.N >= 2 && (d.knotType == QorCurve::kClosedKnots || d.N >= d.p + 1);
}

// Every knot record at the curve's point of its value.
void PutKnotsOnCurve(QorCurve& curve, const CurveData& d, Scratch& s) {
    // Only positions are written. The weight field holds the knot value and must survive, since it
    // is the parameter at which the curve is evaluated.
    for (int j = 0; j < curve.GetKnotCount(); ++j) {
        QorControlPoint* knot = curve.GetKnotPtr(j);
        const QorVector position = Evaluate(d, knot->weight, s);
        knot->x = position.x;
        knot->y = position.y;
        knot->z = position.z;
        knot->w = 1.0;
    }
}

} // namespace

// k is the order, so knots must hold m + k values and out must have room for m. Refused arguments
// leave out untouched.
void QorCurveAlgorithms::BasisFunctions(const double* knots, int m, int k, double x, double* out) const {
    if (knots == nullptr || out == nullptr || m < 1 || k < 1)
        return;
    std::vector<double> scratch;
    Basis(knots, m, k, x, out, scratch);
}

void QorCurveAlgorithms::RationalBasis(const QorCurve& curve, double x, double* out) const {
    const CurveData d = Read(curve);
    // Taken from GetBasisCount because d.n is 0 when the curve is not evaluable. out needs room
    // for this many values, and they are set to 0 even when the knots are too few.
    const int32_t n = GetBasisCount(curve);
    if (out == nullptr)
        return;
    for (int i = 0; i < n; ++i)
        out[i] = 0.0;
    if (!d.evaluable)
        return;
    Scratch s;
    Rational(d, x, s);
    for (int i = 0; i < d.n; ++i)
        out[i] = s.basis[static_cast<size_t>(i)];
}

int32_t QorCurveAlgorithms::GetBasisCount(const QorCurve& curve) const {
    const int64_t n = CurveAlgorithmsBasisCount(curve.GetControlPointCount(), curve.GetDegree(), curve.GetKnotType());
    // A count that does not fit is reported as 0, so the result can size an array directly.
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

bool QorCurveAlgorithms::UniformKnots(int m, int q, double* out) const {
    if (out == nullptr || m < 1 || q < 0)
        return false;
    // Writes m + q + 1 values, which out must have room for: m = 4 and q = 3 give 0 to 7.
    for (int i = 0; i <= m + q; ++i)
        out[i] = i;
    return true;
}

bool QorCurveAlgorithms::AveragedKnots(const double* parameters, int m, int q, double* out) const {
    if (parameters == nullptr || out == nullptr || m < 1 || q < 1)
        return false;
    for (int i = 0; i <= q; ++i)
        out[i] = 0.0;
    // The same rule as ClampedKnots with the index shifted by q, for parameters that run from 0 to
    // 1. With m = 4, q = 2 and parameters 0, 0.2, 0.6, 1, the one inner knot is 3 * 0.8 / 2 = 1.2
    // and the result 0, 0, 0, 1.2, 3, 3, 3.
    for (int j = 1; j <= m - q - 1; ++j) {
        double sum = 0.0;
        for (int i = j; i <= j + q - 1; ++i)
            sum += parameters[i];
        out[q + j] = (m - 1) * sum / q;
    }
    for (int i = m; i <= m + q; ++i)
        out[i] = m - 1;
    return true;
}

bool QorCurveAlgorithms::InterpolatePoints(QorVector* points, int m, int q, const double* parameters,
                                           const double* knots) const {
    if (points == nullptr || parameters == nullptr || knots == nullptr || m < 1 || q < 0)
        return false;
    std::vector<double> A(static_cast<size_t>(m) * m, 0.0);
    std::vector<double> scratch;
    // The first and last rows pin the end points to the given ones, which suits clamped knots,
    // where the curve starts and ends on its end control points.
    A[0] = 1.0;
    A[static_cast<size_t>(m - 1) * m + (m - 1)] = 1.0;
    // The parameters run from 0 to 1 and the knots from 0 to m - 1, hence the factor. This is the
    // plain basis without weights, and points is not written until all three axes are solved.
    for (int i = 1; i <= m - 2; ++i)
        Basis(knots, m, q + 1, (m - 1) * parameters[i], A.data() + static_cast<size_t>(i) * m, scratch);
    std::vector<QorVector> rhs(points, points + m);
    std::vector<QorVector> solution;
    if (!Solve3(A, m, rhs, solution))
        return false;
    for (int i = 0; i < m; ++i)
        points[i] = QorVector(solution[static_cast<size_t>(i)].x, solution[static_cast<size_t>(i)].y,
                              solution[static_cast<size_t>(i)].z, 1.0);
    return true;
}

double QorCurveAlgorithms::MapNormalizedParameter(const QorCurve& curve, double u, bool byLength) const {
    const double t0 = curve.GetParameterStart();
    const double t1 = curve.GetParameterEnd();
    const std::vector<double>& T = curve.GetLengthTableParameters();
    const std::vector<double>& L = curve.GetLengthTableLengths();
    const int S = static_cast<int>(T.size());
    // L can be indexed by the size of T because SetLengthTable empties a table whose arrays differ
    // in size.
    const double total = S >= 2 ? L[static_cast<size_t>(S - 1)] : 0.0;
    // Without a usable total the parameter is mapped linearly over the range. The negated
    // comparison also catches a NaN total.
    if (!byLength || S < 2 || !(total > 0.0) || !std::isfinite(total))
        return t0 + (t1 - t0) * u;
    // The first table segment whose start lies at or below u; u outside 0 .. 1 ends on the first
    // or last segment and extends it.
    int lo = 0;
    int hi = S - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (L[static_cast<size_t>(mid)] / total <= u)
            lo = mid;
        else
            hi = mid;
    }
    const double a = L[static_cast<size_t>(lo)] / total;
    const double b = L[static_cast<size_t>(hi)] / total;
    // With lengths 0, 1, 4 at parameters 0, 1, 2 and u = 0.5, the segment from 0.25 to 1 is found,
    // s is 1/3 and the result 1.333. A segment of almost no length gives its start parameter, as
    // dividing by it would magnify rounding errors.
    if (b - a > kParameterEpsilon) {
        const double s = (u - a) / (b - a);
        return (1.0 - s) * T[static_cast<size_t>(lo)] + s * T[static_cast<size_t>(hi)];
    }
    return T[static_cast<size_t>(lo)];
}

QorVector QorCurveAlgorithms::EvaluatePoint(const QorCurve& curve, double t) const {
    QorVector point;
    if (EvaluateLocal(curve, t, point))
        return point;
    Scratch s;
    // The copy of the whole curve is made just for the cases EvaluateLocal declines, which keeps
    // ordinary evaluation free of allocations.
    return Evaluate(Read(curve), t, s);
}

QorVector QorCurveAlgorithms::EvaluateTangent(const QorCurve& curve, double t) const {
    const int64_t n = CurveAlgorithmsBasisCount(curve.GetControlPointCount(), curve.GetDegree(), curve.GetKnotType());
    const bool evaluable =
        curve.GetControlPointCount() >= 1 && n >= 1 && n + curve.GetDegree() + 1 <= curve.GetKnotCount();
    // The step is a thousandth of n - p, which for open and closed knots is the length of the
    // range RebuildKnots sets. For a curve that is not evaluable it has no meaning, but both
    // samples are then the origin and the direction comes out as zero.
    const double delta = 0.001 * (static_cast<double>(evaluable ? n : 0) - curve.GetDegree());
    // Outside the range the one-sided limits below would cross and turn the direction around.
    t = std::clamp(t, curve.GetParameterStart(), std::max(curve.GetParameterStart(), curve.GetParameterEnd()));
    // Near an end the difference becomes one-sided. At t = 0 with a range of 0 to 3 and a step of
    // 0.001, the samples lie at 1e-7 and 0.001.
    double a = t - delta;
    if (a < curve.GetParameterStart() + kParameterEpsilon)
        a = curve.GetParameterStart() + kParameterEpsilon;
    double b = t + delta;
    if (b > curve.GetParameterEnd() - kParameterEpsilon)
        b = curve.GetParameterEnd() - kParameterEpsilon;
    const QorVector from = EvaluatePoint(curve, a);
    const QorVector to = EvaluatePoint(curve, b);
    QorVector direction = QorVector::Subtract(to, from).Normalized();
    direction.w = 1.0;
    return direction;
}

bool QorCurveAlgorithms::RebuildKnots(QorCurve& curve) const {
    const CurveData d = Read(curve);
    if (d.N < 1 || d.p < 1 || d.p > QorCurve::kMaxDegree || !CurveAlgorithmsKnownKnotType(d.knotType))
        return false;
    const int n = static_cast<int>(CurveAlgorithmsBasisCount(d.N, d.p, d.knotType));
    const int p = d.p;
    std::vector<double> U;
    double t0 = 0.0;
    double t1 = 0.0;
    if (d.knotType == QorCurve::kClampedKnots) {
        U = ClampedKnots(PointParameters(d, n, curve.GetParametrization()), n, p);
        t0 = 0.0;
        t1 = U[static_cast<size_t>(n + p)];
    } else {
        // Knot j has the value j, and the range p to n is the part where p + 1 functions overlap.
        // A closed cubic of 4 points has n = 7, knots 0 to 10 and the range 3 to 7, one unit for
        // each point.
        U.resize(static_cast<size_t>(n + p + 1));
        for (int j = 0; j <= n + p; ++j)
            U[static_cast<size_t>(j)] = j;
        t0 = p;
        t1 = n;
    }
    // The old knots go only after the new values are complete, so a refusal above leaves the curve
    // unchanged.
    curve.ClearKnots();
    for (double value : U) {
        QorControlPoint knot;
        knot.weight = value;
        curve.AddKnot(knot);
    }
    curve.SetParameterRange(t0, t1);
    return true;
}

void QorCurveAlgorithms::PlaceKnots(QorCurve& curve) const {
    const CurveData d = Read(curve);
    if (!Sampleable(d))
        return;
    Scratch s;
    PutKnotsOnCurve(curve, d, s);
}

void QorCurveAlgorithms::BuildLengthTable(QorCurve& curve, int quality) const {
    // Must be read before the table is cleared, because an unknown quality keeps this size.
    // Clearing before the test below means that a curve that cannot be sampled does not keep an
    // outdated table.
    const int previous = curve.GetLengthTableSize();
    curve.ClearLengthTable();
    const CurveData d = Read(curve);
    if (!Sampleable(d))
        return;
    int S = previous;
    // The size follows from the N - 1 intervals between points: at quality 1, 5 points give 32
    // samples, and 12 points would give 88 and are held to 80.
    switch (quality) {
    case 0:
        S = std::min(4 * (d.N - 1), 40);
        break;
    case 1:
        S = std::min(8 * (d.N - 1), 80);
        break;
    case 2:
        S = std::min(16 * (d.N - 1), 160);
        break;
    default:
        break;
    }
    Scratch s;
    // Comes before the size test, so the knots are placed even when no table is made, as with an
    // unknown quality and no earlier table.
    PutKnotsOnCurve(curve, d, s);
    if (S < 2)
        return;

    const double t0 = curve.GetParameterStart();
    const double step = (curve.GetParameterEnd() - t0) / (S - 1);
    const double lastKnot = d.knots[static_cast<size_t>(d.n + d.p)];
    std::vector<QorVector> points(static_cast<size_t>(S));
    std::vector<double> parameters(static_cast<size_t>(S));
    std::vector<double> lengths(static_cast<size_t>(S));
    double t = t0;
    for (int i = 0; i < S; ++i) {
        if (i > 0)
            t += step;
        // Adding steps gathers rounding errors, so a sample that comes close to the last knot or
        // passes it is set exactly on it. This matters for clamped knots, whose range ends there;
        // with the knots RebuildKnots makes for the other types the range ends p knots earlier.
        if (lastKnot - t < kParameterEpsilon)
            t = lastKnot;
        const QorVector point = Evaluate(d, t, s);
        points[static_cast<size_t>(i)] = point;
        parameters[static_cast<size_t>(i)] = t;
        // Sums the straight chords between samples, so the total approaches the true length from
        // below as the samples get denser.
        lengths[static_cast<size_t>(i)] =
            i == 0 ? 0.0
                   : lengths[static_cast<size_t>(i - 1)] +
                         QorVector::Subtract(point, points[static_cast<size_t>(i - 1)]).Length();
    }
    curve.SetLengthTable(std::move(points), std::move(parameters), std::move(lengths));
}

bool QorCurveAlgorithms::IsEndKnot(const QorCurve& curve, int j) const {
    const int64_t K = curve.GetKnotCount();
    const int64_t p = curve.GetDegree();
    switch (curve.GetKnotType()) {
    case QorCurve::kOpenKnots:
        return !(p <= j && j < K - p);
    case QorCurve::kClampedKnots:
        return j < p || j >= K - p;
    case QorCurve::kClosedKnots:
        return j < p || j >= K + 1 - 2 * p;
    default:
        return false;
    }
}

// Reads the stored positions of the knots, which stay zero until PlaceKnots or BuildLengthTable
// has run, so one of them must come first. The number of points usually changes, and the knots no
// longer match it afterwards.
bool QorCurveAlgorithms::KnotsToControlPoints(QorCurve& curve) const {
    const int64_t N = curve.GetControlPointCount();
    const int64_t K = curve.GetKnotCount();
    const int64_t p = curve.GetDegree();
    if (K < N || p < 0)
        return false;
    int64_t first = 0;
    int64_t last = -1;
    if (curve.GetKnotType() == QorCurve::kOpenKnots || curve.GetKnotType() == QorCurve::kClosedKnots) {
        first = 1;
        last = N + p - 1;
    } else if (curve.GetKnotType() == QorCurve::kClampedKnots) {
        // Takes one knot of each repeated end group and the inner ones between them. With N = 5
        // and p = 2 these are knots 2 to 5, which makes 4 points.
        first = p;
        last = N;
    } else {
        return false;
    }
    if (last < first || last >= K)
        return false;
    std::vector<QorControlPoint> points;
    for (int64_t j = first; j <= last; ++j)
        points.push_back(PointAt(curve.GetKnotPtr(static_cast<int>(j))->GetPosition()));
    ReplacePoints(curve, points);
    return true;
}

// Finds the control points of a curve that passes through the present ones, using knots held only
// in the local copy d. The curve is not touched until the solve has succeeded.
bool QorCurveAlgorithms::ControlPointsToKnots(QorCurve& curve) const {
    CurveData d = Read(curve);
    const int N = d.N;
    const int p = d.p;
    if (p > N || N < 1 || p < 1 || !CurveAlgorithmsKnownKnotType(d.knotType))
        return false;
    // Closed curves are fitted as open ones; their own knots come back with RebuildKnots.
    d.knotType = QorCurve::kOpenKnots;
    d.n = N;
    const std::vector<double> u = PointParameters(d, N, curve.GetParametrization());
    d.knots = ClampedKnots(u, N, p);
    d.evaluable = true;

    std::vector<double> A(static_cast<size_t>(N) * N, 0.0);
    A[0] = 1.0;
    A[static_cast<size_t>(N - 1) * N + (N - 1)] = 1.0;
    Scratch s;
    for (int i = 1; i <= N - 2; ++i) {
        // The knots from ClampedKnots run from 0 to N - 1, so the parameter is scaled to match.
        // Row i then states that the curve meets old point i at that parameter.
        Rational(d, (N - 1) * u[static_cast<size_t>(i)], s);
        for (int c = 0; c < N; ++c)
            A[static_cast<size_t>(i) * N + c] = s.basis[static_cast<size_t>(c)];
    }
    std::vector<QorVector> rhs;
    for (const QorControlPoint& point : d.points)
        rhs.push_back(point.GetPosition());
    std::vector<QorVector> solution;
    if (!Solve3(A, N, rhs, solution))
        return false;
    std::vector<QorControlPoint> points;
    for (const QorVector& position : solution)
        points.push_back(PointAt(position));
    ReplacePoints(curve, points);
    // Must follow the replacement of the points, since chord-length and centripetal knots depend
    // on the distances between the new ones.
    RebuildKnots(curve);
    return true;
}

bool QorCurveAlgorithms::FitToKnots(QorCurve& curve) const {
    const CurveData d = Read(curve);
    if (!d.evaluable || !CurveAlgorithmsKnownKnotType(d.knotType))
        return false;
    const int n = d.n;
    const int p = d.p;
    // At degree 1 function i peaks at knot i + 1, so each point simply takes that knot's position
    // and keeps its weight. On a closed curve the last index wraps and writes point 0 a second
    // time.
    if (p == 1) {
        for (int i = 0; i < n; ++i) {
            QorControlPoint* point = curve.GetControlPointPtr(i);
            const QorControlPoint* knot = curve.GetKnotPtr(i + 1);
            point->x = knot->x;
            point->y = knot->y;
            point->z = knot->z;
            point->w = knot->w;
        }
        return true;
    }
    if (p != 3 && p != 5)
        return false;
    // h leads from function i to the middle knot of its support: for a cubic, function 0 spans
    // knots 0 to 4 and its middle is knot 2. e is the number of rows at each end that are not
    // fitted.
    const int h = (p + 1) / 2;
    const bool clamped = d.knotType == QorCurve::kClampedKnots;
    const int e = clamped ? h : h - 1;
    // With open or closed knots the ends are later copied from solution entry e, which must exist.
    if (!clamped && n <= e)
        return false;

    // Read from the curve because d holds knot values without their positions.
    std::vector<QorVector> knotPositions;
    for (int j = 0; j < curve.GetKnotCount(); ++j)
        knotPositions.push_back(curve.GetKnotPtr(j)->GetPosition());

    std::vector<double> A(static_cast<size_t>(n) * n, 0.0);
    std::vector<QorVector> rhs(static_cast<size_t>(n));
    Scratch s;
    for (int i = 0; i < n; ++i) {
        // End rows are plain identity rows, which fix these unknowns to knot positions while the
        // inner ones are solved. Their results are replaced by head and tail below.
        if (i < e || i >= n - e) {
            A[static_cast<size_t>(i) * n + i] = 1.0;
        } else {
            Rational(d, d.knots[static_cast<size_t>(h + i)], s);
            for (int c = 0; c < n; ++c)
                A[static_cast<size_t>(i) * n + c] = s.basis[static_cast<size_t>(c)];
        }
        rhs[static_cast<size_t>(i)] = knotPositions[static_cast<size_t>(h + i)];
    }
    std::vector<QorVector> solution;
    if (!Solve3(A, n, rhs, solution))
        return false;
    const QorVector head = clamped ? knotPositions[0] : solution[static_cast<size_t>(e)];
    const QorVector tail =
        clamped ? knotPositions[static_cast<size_t>(n + p)] : solution[static_cast<size_t>(n - e - 1)];
    for (int i = 0; i < e && i < n; ++i) {
        solution[static_cast<size_t>(i)] = head;
        solution[static_cast<size_t>(n - 1 - i)] = tail;
    }
    // The last p solutions of a closed curve belong to wrapped functions, so n - p = N points are
    // kept.
    const int keep = d.knotType == QorCurve::kClosedKnots ? n - p : n;
    std::vector<QorControlPoint> points;
    for (int i = 0; i < keep; ++i)
        points.push_back(PointAt(solution[static_cast<size_t>(i)]));
    ReplacePoints(curve, points);
    return true;
}

bool QorCurveAlgorithms::InsertKnot(QorCurve& curve, double u, int count) const {
    const CurveData d = Read(curve);
    if (!d.evaluable || count < 1)
        return false;
    const std::vector<double>& U = d.knots;
    const int K = static_cast<int>(U.size());
    const int N = d.N;
    const int p = d.p;
    // At the last knot value no span follows; the insertion would fall on the wrong span.
    if (!(u >= 0.0 && u < U[static_cast<size_t>(K - 1)]))
        return false;
    // Finds the span with U[k] <= u < U[k + 1]. k stays -1 if no knot is greater than u, and the
    // range test below refuses that.
    int k = -1;
    for (int j = 0; j < K; ++j) {
        if (U[static_cast<size_t>(j)] > u) {
            k = j - 1;
            break;
        }
    }
    // Only spans that the control points cover can take a knot.
    if (k < p || k > N - 1)
        return false;
    // s counts how often u is already a knot: 0 strictly inside a span, otherwise the run of equal
    // values ending at k.
    int s = 0;
    if (!(u > U[static_cast<size_t>(k)])) {
        s = 1;
        for (int j = k; j > p && U[static_cast<size_t>(j - 1)] == U[static_cast<size_t>(j)]; --j)
            ++s;
    }
    // A knot may occur at most p + 1 times, so a larger count is cut down. At p = 3 with s = 1, a
    // request for 5 inserts 3.
    int r = count;
    if (r + s > p + 1) {
        r = p + 1 - s;
        if (r <= 0)
            return false;
    }

    // Points up to k - p stay in place, and those from k - s on move up by r. Only the p - s + 1
    // points between, held in R, are blended.
    std::vector<QorControlPoint> Q(static_cast<size_t>(N + r));
    for (int i = 0; i <= k - p; ++i)
        Q[static_cast<size_t>(i)] = d.points[static_cast<size_t>(i)];
    for (int i = k - s; i <= N - 1; ++i)
        Q[static_cast<size_t>(i + r)] = d.points[static_cast<size_t>(i)];
    std::vector<QorControlPoint> R(static_cast<size_t>(p - s + 1));
    for (int i = 0; i <= p - s; ++i)
        R[static_cast<size_t>(i)] = d.points[static_cast<size_t>(k - p + i)];

    int L = k - p;
    for (int j = 1; j <= r; ++j) {
        L = k - p + j;
        // Going upwards keeps R[i + 1] at the previous round until it is read. With p = 2, knots
        // 0, 0, 0, 1, 2, 2, 2 and u = 1.5, k is 3 and the alphas are 0.75 and 0.5; the points
        // become P0, P1, a mix of P1 and P2, a mix of P2 and P3, and P3.
        for (int i = 0; i <= p - j - s; ++i) {
            const double span = U[static_cast<size_t>(i + k + 1)] - U[static_cast<size_t>(L + i)];
            if (!(span > 0.0))
                return false;
            const double alpha = (u - U[static_cast<size_t>(L + i)]) / span;
            QorControlPoint& a = R[static_cast<size_t>(i)];
            const QorControlPoint& b = R[static_cast<size_t>(i + 1)];
            a.x = alpha * b.x + (1.0 - alpha) * a.x;
            a.y = alpha * b.y + (1.0 - alpha) * a.y;
            a.z = alpha * b.z + (1.0 - alpha) * a.z;
            a.weight = alpha * b.weight + (1.0 - alpha) * a.weight;
            a.w = b.w;
        }
        // Each round yields one final point at either end of R. What is left in the middle after
        // the last round is copied by the loop below.
        Q[static_cast<size_t>(L)] = R[0];
        if (p - j - s > 0)
            Q[static_cast<size_t>(k + r - j - s)] = R[static_cast<size_t>(p - j - s)];
    }
    for (int i = L + 1; i <= k - s - 1; ++i)
        Q[static_cast<size_t>(i)] = R[static_cast<size_t>(i - L)];
    // The knot list is not extended here, so the knots have to be rebuilt for the new number of
    // points before the curve is evaluated.
    ReplacePoints(curve, Q);
    return true;
}

bool QorCurveAlgorithms::RemoveKnot(QorCurve& curve, int j) const {
    const CurveData d = Read(curve);
    if (!d.evaluable)
        return false;
    const std::vector<double>& U = d.knots;
    const int K = static_cast<int>(U.size());
    const int N = d.N;
    const int p = d.p;
    if (j <= 0 || j >= K - 1)
        return false;
    // Points j - p to j - 1 are affected, and their neighbours off and j serve as fixed anchors.
    // With p = 3 and j = 5 these are points 2 to 4 between anchors 1 and 5.
    const int first = j - p;
    const int last = j - 1;
    const int off = first - 1;
    // The points the removal rewrites must all exist.
    if (off < 0 || j > N - 1 || j + p >= K)
        return false;
    const double u = U[static_cast<size_t>(j)];
    std::vector<QorControlPoint> P = d.points;
    std::vector<QorControlPoint> T(static_cast<size_t>(2 * p + 3));
    T[0] = P[static_cast<size_t>(off)];
    T[static_cast<size_t>(p + 1)] = P[static_cast<size_t>(j)];

    // Undoes one blending step of an insertion: if point = divide * result + keep * other, with
    // keep + divide = 1, this solves for result.
    auto blend = [](const QorControlPoint& point, const QorControlPoint& other, double keep, double divide) {
        QorControlPoint result = point;
        result.x = (point.x - keep * other.x) / divide;
        result.y = (point.y - keep * other.y) / divide;
        result.z = (point.z - keep * other.z) / divide;
        result.weight = (point.weight - keep * other.weight) / divide;
        return result;
    };
    int i = first;
    int l = last;
    int a = 1;
    int b = p;
    // Works inwards from both anchors, each new entry of T relying on the one before it. P and T
    // are local, so returning from inside the loop leaves the curve unchanged.
    while (l - i > 0) {
        const double spanI = U[static_cast<size_t>(i + p + 1)] - U[static_cast<size_t>(i)];
        const double spanL = U[static_cast<size_t>(l + p + 1)] - U[static_cast<size_t>(l)];
        if (!(spanI > 0.0) || !(spanL > 0.0))
            return false;
        const double alphaI = (u - U[static_cast<size_t>(i)]) / spanI;
        const double alphaL = (u - U[static_cast<size_t>(l)]) / spanL;
        // At a repeated knot a factor vanishes: the forced removal has nothing to divide by.
        if (std::fabs(alphaI) < kAlphaEpsilon || std::fabs(1.0 - alphaL) < kAlphaEpsilon)
            return false;
        T[static_cast<size_t>(a)] =
            blend(P[static_cast<size_t>(i)], T[static_cast<size_t>(a - 1)], 1.0 - alphaI, alphaI);
        T[static_cast<size_t>(b)] =
            blend(P[static_cast<size_t>(l)], T[static_cast<size_t>(b + 1)], alphaL, 1.0 - alphaL);
        ++i;
        ++a;
        --l;
        --b;
    }
    // Runs over the same index pairs as the loop above, so it copies just those entries of T that
    // were computed. The values reached from the two sides are not compared: the removal is forced
    // and can change the shape.
    i = first;
    l = last;
    while (l - i > 0) {
        P[static_cast<size_t>(i)] = T[static_cast<size_t>(i - off)];
        P[static_cast<size_t>(l)] = T[static_cast<size_t>(l - off)];
        ++i;
        --l;
    }
    // Drops the middle one of the affected points: with p = 3 and j = 5 this is (10 - 3 - 1) / 2 =
    // 3, the one the two sides did not rewrite. For an even degree it is the lower of the two in
    // the middle.
    P.erase(P.begin() + (2 * j - p - 1) / 2);
    ReplacePoints(curve, P);
    return true;
}
