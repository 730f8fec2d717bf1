/*
 * Exercises curve knots, evaluation, length tables and editing through QorCurve, and calls
 * QorCurveAlgorithms directly for basis functions, parameter mapping and the grid routines. A
 * typical test builds a curve with MakeCurve, which leaves the knots already built, runs one
 * operation and compares points, knots or samples with values worked out by hand. Two dependencies
 * shape the order of calls: BuildLengthTable has to run before knot positions mean anything, and
 * InsertKnot changes control points only, so the test supplies the matching knot list itself.
 * Refused operations are checked against a clone or a marker state set beforehand. The last test
 * runs random operations and asks only that the results stay finite.
 */
#include "scene/QorCurveAlgorithms.h"

#include "scene/QorCurve.h"

#include "scene/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using curve_test::ExpectNear;
using curve_test::ExpectSameCurve;
using curve_test::KnotValues;
using curve_test::MakeCurve;
using curve_test::P;
using curve_test::Points;
using curve_test::SetKnotValues;

// Four points of the unit square, in order around it. A clamped cubic over them has no interior
// knot, so it is a single Bezier segment on the range 0 .. 3.
const std::vector<QorVector> kSquare = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
// Five points, so a clamped cubic has exactly one interior knot, at (1 + 2 + 3) / 3 = 2 on the
// range 0 .. 4. The editing tests below rely on that knot.
const std::vector<QorVector> kWave = {P(0, 0), P(1, 2), P(2, -1), P(3, 3), P(4, 0)};

// Compares knot values only, not the positions stored with them. The size check is fatal so that
// the loop cannot index past the end of actual, but a fatal failure leaves just this helper: the
// calling test carries on.
void ExpectKnots(const QorCurve& curve, const std::vector<double>& expected) {
    const std::vector<double> actual = KnotValues(curve);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t j = 0; j < expected.size(); ++j)
        EXPECT_NEAR(actual[j], expected[j], 1e-12) << "knot " << j;
}

// Includes w, so a broken homogeneous coordinate is caught even when x, y and z are sound.
bool Finite(const QorVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// A curve of the degree and type with these points and knot values, as the algorithms take them.
std::unique_ptr<QorCurve> CurveWithKnots(const std::vector<QorVector>& points, int degree, int knotType,
                                         const std::vector<double>& knots, double t0, double t1) {
    // MakeCurve builds knots of its own, so the given values and range have to be set after it or
    // they would be overwritten. With an empty point list the curve holds only degree, type and
    // knots, and the caller adds the points later.
    auto curve = MakeCurve(points, degree, knotType);
    SetKnotValues(*curve, knots);
    curve->SetParameterRange(t0, t1);
    return curve;
}

// Compares evaluated points at 33 evenly spaced parameters, both ends included. Control points are
// not compared, because a refined curve has more of them than the original while describing the
// same shape.
void ExpectSameShape(const QorCurve& actual, const QorCurve& expected, double t0, double t1) {
    for (int i = 0; i <= 32; ++i) {
        const double t = t0 + (t1 - t0) * i / 32.0;
        ExpectNear(actual.EvaluatePoint(t), expected.EvaluatePoint(t), 1e-12);
    }
}

// --- Knot vectors ---

TEST(QorCurveKnots, EveryKnotTypeAndParametrizationGivesItsKnotVector) {
    struct Case {
        const char* name;
        std::vector<QorVector> points;
        int degree;
        int knotType;
        int parametrization;
        // Holds points + degree + 1 values, and degree more for a closed curve: 4 points of degree
        // 3 give 8 knots clamped or open, but 11 closed.
        std::vector<double> knots;
        // Expected start of the valid range: 0 for clamped curves, the degree for open and closed
        // ones.
        double t0;
        double t1;
    };
    // Chords 1, 2 and 3 of a total of 6 give the parameters 0, 1/6, 1/2, 1. The quadratic's
    // interior knot is the mean of the two inner ones, 1/3, scaled by points - 1 = 3, which makes
    // 1.
    const std::vector<QorVector> line4 = {P(0, 0), P(1, 0), P(3, 0), P(6, 0)};
    // Chords 1, 4 and 9 of 14 give inner parameters 1/14 and 5/14, whose mean 3/14 times 3 is
    // 9/14. The centripetal case takes the square roots 1, 2 and 3 instead, so it lands on the
    // same knot 1 as line4 by chord length.
    const std::vector<QorVector> squares = {P(0, 0), P(1, 0), P(5, 0), P(14, 0)};
    // Clamped interior knots are means of degree neighbouring parameters, scaled so that the range
    // ends at points - 1. For the uniform six-point cubic these are (1 + 2 + 3) / 3 = 2 and (2 + 3
    // + 4) / 3 = 3. Open and closed knots are plain integers whatever the parametrization.
    const Case cases[] = {
        {"clamped cubic, unit square", kSquare, 3, 1, 0, {0, 0, 0, 0, 3, 3, 3, 3}, 0, 3},
        {"clamped quadratic, uniform", kSquare, 2, 1, 0, {0, 0, 0, 1.5, 3, 3, 3}, 0, 3},
        {"clamped quadratic, chord", line4, 2, 1, 1, {0, 0, 0, 1, 3, 3, 3}, 0, 3},
        {"clamped quadratic, chord of unequal steps", squares, 2, 1, 1, {0, 0, 0, 9.0 / 14.0, 3, 3, 3}, 0, 3},
        {"clamped quadratic, centripetal", squares, 2, 1, 2, {0, 0, 0, 1, 3, 3, 3}, 0, 3},
        {"clamped cubic, six points",
         {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0), P(5, 0)},
         3,
         1,
         0,
         {0, 0, 0, 0, 2, 3, 5, 5, 5, 5},
         0,
         5},
        {"clamped linear", {P(0, 0), P(2, 0)}, 1, 1, 1, {0, 0, 1, 1}, 0, 1},
        {"open linear, five points",
         {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)},
         1,
         0,
         0,
         {0, 1, 2, 3, 4, 5, 6},
         1,
         5},
        {"open cubic ignores the parametrization", line4, 3, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7}, 3, 4},
        {"closed cubic wraps three more functions", kSquare, 3, 2, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3, 7},
        {"closed quadratic, centripetal", {P(0, 0), P(1, 0), P(0, 1)}, 2, 2, 2, {0, 1, 2, 3, 4, 5, 6, 7}, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = MakeCurve(c.points, c.degree, c.knotType, c.parametrization);
        ExpectKnots(*curve, c.knots);
        EXPECT_NEAR(curve->GetParameterStart(), c.t0, 1e-12);
        EXPECT_NEAR(curve->GetParameterEnd(), c.t1, 1e-12);
        // Fresh records: positions at the origin until the length table is built.
        EXPECT_TRUE(curve_test::SameRecord(curve->GetKnot(0), [&] {
            QorControlPoint knot;
            // A knot is stored as a control point record: its weight holds the knot value and its
            // position the place on the curve.
            knot.weight = c.knots[0];
            return knot;
        }()));
    }
}

// Degenerate input whose total chord length is 0, the value that chord and centripetal parameters
// would be divided by.
TEST(QorCurveKnots, OnePointOrCoincidentPointsGiveSoundKnots) {
    auto single = MakeCurve({P(2, 3, 4)}, 3, QorCurve::kClampedKnots, QorCurve::kChordLength);
    // 1 + 3 + 1 = 5 knots. The range ends at points - 1 = 0, so the curve has an empty parameter
    // range.
    ExpectKnots(*single, {0, 0, 0, 0, 0});
    EXPECT_EQ(single->GetParameterEnd(), 0.0);
    // A curve of one point is that point everywhere.
    for (double t : {-1.0, 0.0, 1.0})
        ExpectNear(single->EvaluatePoint(t), P(2, 3, 4));
    // A single point is too few for a clamped cubic, so no table is built and the size stays 0.
    single->BuildLengthTable(1);
    EXPECT_EQ(single->GetLengthTableSize(), 0);

    for (int parametrization : {QorCurve::kChordLength, QorCurve::kCentripetal}) {
        auto stacked = MakeCurve({P(1, 1), P(1, 1), P(1, 1)}, 2, QorCurve::kClampedKnots, parametrization);
        // Without any distance the parameters fall back to the uniform ones.
        ExpectKnots(*stacked, {0, 0, 0, 2, 2, 2});
        // Enough points for a table, yet every sample coincides. Sampling by length must then
        // still return the point, and the tangent is the zero vector because there is no direction
        // to normalize.
        stacked->BuildLengthTable(1);
        EXPECT_NEAR(stacked->GetLength(), 0.0, 1e-12);
        ExpectNear(stacked->EvaluatePointNormalized(0.5, true), P(1, 1));
        ExpectNear(stacked->EvaluateTangent(1.0), QorVector(0, 0, 0));
    }
}

// Each case must fail for its own reason and leave the existing knots and range as they were.
TEST(QorCurveKnots, CurvesThatCannotHaveKnotsAreRefusedUnchanged) {
    struct Case {
        const char* name;
        int points;
        int degree;
        int knotType;
    };
    const Case cases[] = {{"no points", 0, 1, 1},
                          {"degree 0", 3, 0, 1},
                          {"negative degree", 3, -2, 0},
                          {"unknown knot type", 3, 2, 5},
                          {"degree beyond the bound", 3, QorCurve::kMaxDegree + 1, 1}};
    for (const Case& c : cases) {
        QorCurve curve;
        for (int i = 0; i < c.points; ++i)
            curve.AddControlPoint(QorControlPoint());
        // Marker knots and a marker range that no rebuild of these curves would produce, so any
        // partial write before the refusal shows up in the checks.
        SetKnotValues(curve, {7, 8});
        curve.SetParameterRange(7, 8);
        curve.SetDegree(c.degree);
        curve.SetKnotType(c.knotType);
        EXPECT_FALSE(curve.RebuildKnots()) << c.name;
        ExpectKnots(curve, {7, 8});
        EXPECT_EQ(curve.GetParameterStart(), 7.0) << c.name;
    }
}

TEST(QorCurveKnots, EndKnotsLieInTheFixedRegionOfEachKnotType) {
    struct Case {
        int knotType;
        int knotCount;
        std::vector<bool> ends;
    };
    // Open and clamped cubics fix three knots at each end. The closed cubic fixes three at the
    // start but five of its eleven at the end, indices 6 to 10. For a knot type that is not known,
    // no knot counts as an end knot.
    const Case cases[] = {
        {QorCurve::kOpenKnots, 8, {true, true, true, false, false, true, true, true}},
        {QorCurve::kClampedKnots, 8, {true, true, true, false, false, true, true, true}},
        {QorCurve::kClosedKnots, 11, {true, true, true, false, false, false, true, true, true, true, true}},
        {7, 8, {false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // The curve has no control points and all its knot values are equal, so the answer can
        // depend only on degree, knot type, knot count and index.
        QorCurve curve;
        curve.SetDegree(3);
        curve.SetKnotType(c.knotType);
        SetKnotValues(curve, std::vector<double>(static_cast<size_t>(c.knotCount), 0.0));
        for (int j = 0; j < c.knotCount; ++j)
            EXPECT_EQ(curve.IsEndKnot(j), c.ends[static_cast<size_t>(j)]) << c.knotType << " knot " << j;
    }
}

// --- Basis and evaluation ---

TEST(QorCurveBasis, BasisFunctionsPartitionUnityInsideTheKnots) {
    const QorCurveAlgorithms algorithms;
    // Five functions of order 4, that is degree 3, need 5 + 4 = 9 knots. The samples below include
    // the interior knot 1, the last knot 3 and 3.5 beyond it, where the sum must still be 1.
    const double knots[] = {0, 0, 0, 0, 1, 3, 3, 3, 3};
    for (double x : {0.0, 0.3, 1.0, 2.2, 3.0, 3.5}) {
        double out[5] = {};
        algorithms.BasisFunctions(knots, 5, 4, x, out);
        double sum = 0.0;
        for (double value : out) {
            EXPECT_GE(value, 0.0);
            sum += value;
        }
        EXPECT_NEAR(sum, 1.0, 1e-12) << x;
    }
    // At and past the last knot the last function carries the curve.
    double out[5] = {};
    algorithms.BasisFunctions(knots, 5, 4, 3.0, out);
    EXPECT_NEAR(out[4], 1.0, 1e-12);

    // A single function of order 2 over the knots 0, 1, 2 is a hat: it rises from 0 to its peak of
    // 1 at x = 1, so 0.5 gives 0.5. Left of the first knot it is 0, with no extension as there is
    // on the right.
    const double hat[] = {0, 1, 2};
    double value = 0.0;
    algorithms.BasisFunctions(hat, 1, 2, 0.5, &value);
    EXPECT_DOUBLE_EQ(value, 0.5);
    algorithms.BasisFunctions(hat, 1, 2, 1.0, &value);
    EXPECT_DOUBLE_EQ(value, 1.0);
    algorithms.BasisFunctions(hat, 1, 2, -0.5, &value);
    EXPECT_EQ(value, 0.0);

    // With no functions or with order 0 nothing is written, so the marker value survives both
    // calls.
    double untouched = 42.0;
    algorithms.BasisFunctions(hat, 0, 2, 0.5, &untouched);
    algorithms.BasisFunctions(hat, 1, 0, 0.5, &untouched);
    EXPECT_EQ(untouched, 42.0);
}

// Users can move knot values freely, as the random test below does, so the recursion can meet
// spans of zero or negative width.
TEST(QorCurveBasis, KnotsOutOfOrderNeverDivideByZero) {
    const QorCurveAlgorithms algorithms;
    // Three functions of order 3 over six knots. The sequence steps back from 1 to 0 twice, and
    // knots two apart are equal, which makes denominators of the recursion 0.
    const double knots[] = {0, 1, 0, 1, 0, 2};
    for (double x : {0.0, 0.5, 1.0, 1.5}) {
        double out[3] = {};
        algorithms.BasisFunctions(knots, 3, 3, x, out);
        for (double value : out)
            EXPECT_TRUE(std::isfinite(value)) << x;
    }
}

TEST(QorCurveEvaluation, AClampedCubicStartsAndEndsAtItsEndPoints) {
    auto curve = MakeCurve(kSquare, 3);
    ExpectNear(curve->EvaluatePoint(0.0), P(0, 0));
    // The parameter equals the last knot, where half-open spans would give no function a value.
    // The last basis function takes over there, so the curve reaches its end point instead of the
    // origin.
    ExpectNear(curve->EvaluatePoint(3.0), P(0, 1));
    EXPECT_EQ(curve->EvaluatePoint(1.5).w, 1.0);
    // Below the first knot every basis value is 0.
    ExpectNear(curve->EvaluatePoint(-0.5), P(0, 0, 0));
    auto open = MakeCurve(kSquare, 3, QorCurve::kOpenKnots);
    ExpectNear(open->EvaluatePoint(-1.0), P(0, 0, 0));
}

// Control weights 1, sqrt(0.5), 1 describe a quarter circle exactly, which a curve without weights
// cannot do. This checks that the weighted points are divided by the sum of weighted basis values.
TEST(QorCurveEvaluation, AQuarterCircleAsARationalQuadraticHasExactCirclePoints) {
    auto arc = MakeCurve({P(1, 0), P(1, 1), P(0, 1)}, 2);
    // The weight is changed after the knots are built. That is fine because knots depend on point
    // positions, not on weights, as the next check confirms.
    arc->GetControlPointPtr(1)->weight = std::sqrt(0.5);
    ExpectKnots(*arc, {0, 0, 0, 2, 2, 2});
    for (int i = 0; i <= 40; ++i) {
        const QorVector point = arc->EvaluatePoint(2.0 * i / 40.0);
        EXPECT_NEAR(std::hypot(point.x, point.y), 1.0, 1e-14) << i;
        EXPECT_GE(point.x, -1e-14);
        EXPECT_GE(point.y, -1e-14);
    }
    // In the middle the basis values are 1/4, 1/2, 1/4. Weighted they are 0.25, 0.3536, 0.25 with
    // the sum 0.8536, so x = (0.25 + 0.3536) / 0.8536 = 0.7071, and y is the same by symmetry.
    ExpectNear(arc->EvaluatePoint(1.0), P(std::sqrt(0.5), std::sqrt(0.5)), 1e-15);
    ExpectNear(arc->EvaluatePoint(0.0), P(1, 0));
    ExpectNear(arc->EvaluatePoint(2.0), P(0, 1));
    const QorVector tangent = arc->EvaluateTangent(1.0);
    ExpectNear(tangent, QorVector(-std::sqrt(0.5), std::sqrt(0.5), 0), 1e-9);
    EXPECT_EQ(tangent.w, 1.0);
}

TEST(QorCurveEvaluation, WeightsPullTheCurveAndOnlyTheirRatiosCount) {
    auto plain = MakeCurve(kSquare, 3);
    auto pulled = MakeCurve(kSquare, 3);
    // At t = 1 of 0 .. 3 the plain basis is 8/27, 12/27, 6/27, 1/27. Doubling the second weight
    // raises that point's share from 12/27 = 0.44 to 24/39 = 0.62, so the curve moves towards the
    // corner.
    pulled->GetControlPointPtr(1)->weight = 2.0;
    const QorVector corner = P(1, 0);
    const double before = QorVector::Subtract(plain->EvaluatePoint(1.0), corner).Length();
    const double after = QorVector::Subtract(pulled->EvaluatePoint(1.0), corner).Length();
    EXPECT_LT(after, before);

    // A common factor on all weights cancels in the division, so the shape must match the plain
    // curve.
    auto doubled = MakeCurve(kSquare, 3);
    for (int i = 0; i < 4; ++i)
        doubled->GetControlPointPtr(i)->weight = 2.0;
    ExpectSameShape(*doubled, *plain, 0, 3);

    std::vector<double> basis(4);
    // The returned values already include the weights and the division by their sum, so they add
    // up to 1 even with unequal weights.
    QorCurveAlgorithms().RationalBasis(*pulled, 1.0, basis.data());
    EXPECT_NEAR(basis[0] + basis[1] + basis[2] + basis[3], 1.0, 1e-14);
    EXPECT_EQ(QorCurveAlgorithms().GetBasisCount(*pulled), 4);
}

// Two ways for the sum of weighted basis values to be 0: all weights are 0, or there are no knots
// to evaluate the basis from. Dividing by that sum would give NaN.
TEST(QorCurveEvaluation, ZeroWeightsAndMissingKnotsGiveTheOriginNotNaN) {
    auto weightless = MakeCurve(kSquare, 3);
    for (int i = 0; i < 4; ++i)
        weightless->GetControlPointPtr(i)->weight = 0.0;
    // Filled with 9 so that the check proves the zeros are written, not merely left over.
    std::vector<double> basis(4, 9.0);
    QorCurveAlgorithms().RationalBasis(*weightless, 1.0, basis.data());
    EXPECT_EQ(basis, std::vector<double>(4, 0.0));
    ExpectNear(weightless->EvaluatePoint(1.0), P(0, 0, 0));
    EXPECT_TRUE(Finite(weightless->EvaluateTangent(1.0)));

    // Points whose knots were never built.
    QorCurve unbuilt;
    unbuilt.SetDegree(2);
    for (const QorVector& position : kSquare) {
        QorControlPoint point;
        point.SetPosition(position);
        unbuilt.AddControlPoint(point);
    }
    ExpectNear(unbuilt.EvaluatePoint(0.5), P(0, 0, 0));
    ExpectNear(unbuilt.EvaluateTangent(0.5), QorVector(0, 0, 0));
    // Without knots there is no range to sample, so the table stays empty.
    unbuilt.BuildLengthTable(1);
    EXPECT_EQ(unbuilt.GetLengthTableSize(), 0);
    std::vector<double> none(4, 9.0);
    QorCurveAlgorithms().RationalBasis(unbuilt, 0.5, none.data());
    EXPECT_EQ(none, std::vector<double>(4, 0.0));
}

// The parameters -1 and 3 lie outside the range 0 .. 2. Point evaluation gives the origin below
// the range, which would spoil a direction, so the tangent has to be taken at a parameter moved
// back inside.
TEST(QorCurveEvaluation, TangentsAreUnitDirectionsKeptInsideTheRange) {
    auto line = MakeCurve({P(0, 0), P(2, 0), P(5, 0)}, 1);
    for (double t : {-1.0, 0.0, 1.0, 2.0, 3.0}) {
        const QorVector tangent = line->EvaluateTangent(t);
        ExpectNear(tangent, QorVector(1, 0, 0));
        EXPECT_EQ(tangent.w, 1.0);
    }
    ExpectNear(line->EvaluateTangentNormalized(0.5, false), QorVector(1, 0, 0));
}

// --- Length table and sampling by length ---

TEST(QorCurveLengthTable, TheSizeFollowsTheQualityAndThePointCount) {
    struct Case {
        int points;
        int degree;
        int knotType;
        int quality;
        int size;
    };
    // The expected sizes fit 4, 8 or 16 samples per step between points for the qualities 0, 1 and
    // 2, with at most ten steps counted: 20 points at quality 1 give 10 * 8 = 80, not 152. Open
    // and clamped curves with no more points than their degree get no table, while a closed curve
    // does, because its points wrap around.
    const Case cases[] = {
        {3, 2, 1, 1, 16}, {20, 3, 1, 1, 80}, {2, 1, 1, 2, 16}, {12, 3, 1, 0, 40}, {4, 3, 1, 0, 12}, {11, 3, 1, 2, 160},
        {1, 1, 1, 1, 0},  {3, 3, 1, 1, 0},   {3, 3, 0, 1, 0},  {3, 3, 2, 1, 16},  {2, 5, 2, 0, 4},  {4, 3, 1, 7, 0},
    };
    for (const Case& c : cases) {
        std::vector<QorVector> points;
        for (int i = 0; i < c.points; ++i)
            points.push_back(P(i, i % 2));
        auto curve = MakeCurve(points, c.degree, c.knotType);
        curve->BuildLengthTable(c.quality);
        EXPECT_EQ(curve->GetLengthTableSize(), c.size)
            << c.points << " points, degree " << c.degree << ", type " << c.knotType << ", quality " << c.quality;
        EXPECT_EQ(curve->GetLengthTablePoints().size(), static_cast<size_t>(c.size));
        EXPECT_EQ(curve->GetLengthTableLengths().size(), static_cast<size_t>(c.size));
    }
    // Any other quality keeps the size the table had.
    auto curve = MakeCurve({P(0, 0), P(1, 1), P(2, 0)}, 2);
    // Quality 1 gives these three points 2 * 8 = 16 samples, and the quality -1 after it leaves
    // that size alone. The last case above, quality 7 on a curve that never had a table, therefore
    // stays at 0.
    curve->BuildLengthTable(1);
    curve->BuildLengthTable(-1);
    EXPECT_EQ(curve->GetLengthTableSize(), 16);
}

TEST(QorCurveLengthTable, SamplesRunFromStartToEndAndKnotsLandOnTheCurve) {
    auto curve = MakeCurve(kWave, 3);
    curve->BuildLengthTable(1);
    const std::vector<double>& T = curve->GetLengthTableParameters();
    const std::vector<double>& L = curve->GetLengthTableLengths();
    // Five points at quality 1: 4 * 8 = 32. The check is fatal because front and back below need a
    // table that is not empty.
    ASSERT_EQ(T.size(), 32u);
    EXPECT_EQ(T.front(), curve->GetParameterStart());
    EXPECT_EQ(T.back(), curve->GetParameterEnd());
    EXPECT_EQ(L.front(), 0.0);
    for (size_t i = 1; i < T.size(); ++i) {
        // Parameters must grow strictly, since lengths are mapped back to parameters by
        // interpolating between neighbouring samples. Lengths may repeat where the curve stands
        // still.
        EXPECT_GT(T[i], T[i - 1]);
        EXPECT_GE(L[i], L[i - 1]);
        ExpectNear(curve->GetLengthTablePoints()[i], curve->EvaluatePoint(T[i]));
    }
    // Building the table also places each knot record on the curve at the parameter held in its
    // weight. The repeated end knots of a clamped curve therefore all sit on its first or last
    // point.
    for (int j = 0; j < curve->GetKnotCount(); ++j) {
        const QorControlPoint knot = curve->GetKnot(j);
        ExpectNear(knot.GetPosition(), curve->EvaluatePoint(knot.weight));
        EXPECT_EQ(knot.w, 1.0);
    }
    ExpectNear(curve->GetKnot(0).GetPosition(), P(0, 0));
    ExpectNear(curve->GetKnot(8).GetPosition(), P(4, 0));
}

TEST(QorCurveLengthTable, ByLengthTheMiddleOfAStraightLineIsItsMidpoint) {
    // Control points crowd at the start; by parameter the middle lies at x 0.75.
    auto line = MakeCurve({P(0, 0), P(0.5, 0), P(1, 0), P(4, 0)}, 1);
    line->BuildLengthTable(1);
    // The line is 4 long, so half of it is x = 2, at the parameter 2 + 1/3 in the last segment. By
    // parameter the middle of 0 .. 3 is 1.5, halfway between x = 0.5 and x = 1.
    ExpectNear(line->EvaluatePointNormalized(0.5, true), P(2, 0), 1e-12);
    ExpectNear(line->EvaluatePointNormalized(0.5, false), P(0.75, 0), 1e-12);
    ExpectNear(line->EvaluatePointNormalized(0.0, true), P(0, 0));
    ExpectNear(line->EvaluatePointNormalized(1.0, true), P(4, 0));
    ExpectNear(line->EvaluateTangentNormalized(0.5, true), QorVector(1, 0, 0));

    // Beyond 0 .. 1 the first and last segments are extended.
    const QorCurveAlgorithms algorithms;
    // 1.25 asks for length 5, which is 1 beyond the end. The last segment covers 3 units of length
    // per unit of parameter, so the result is 3 + 1/3.
    EXPECT_NEAR(algorithms.MapNormalizedParameter(*line, 1.25, true), 3.0 + 1.0 / 3.0, 1e-9);
    // Length -1 on the first segment, which covers 0.5 per unit of parameter, gives -1 / 0.5 = -2.
    // The result is not clamped to the range.
    EXPECT_NEAR(algorithms.MapNormalizedParameter(*line, -0.25, true), -2.0, 1e-9);
    EXPECT_TRUE(std::isnan(algorithms.MapNormalizedParameter(*line, std::nan(""), true)));
}

TEST(QorCurveLengthTable, WithoutATableOrALengthByLengthMapsAsByParameter) {
    auto line = MakeCurve({P(0, 0), P(0.5, 0), P(1, 0), P(4, 0)}, 1);
    const QorCurveAlgorithms algorithms;
    // No table was built, so the request for length is answered by parameter: half of 0 .. 3. The
    // comparison is exact.
    EXPECT_EQ(algorithms.MapNormalizedParameter(*line, 0.5, true), 1.5);
    ExpectNear(line->EvaluatePointNormalized(0.5, true), P(0.75, 0));

    auto point = MakeCurve({P(3, 3), P(3, 3)}, 1);
    // The table exists here, but its total length is 0, so dividing by it is not possible and the
    // mapping falls back to the parameter.
    point->BuildLengthTable(0);
    ASSERT_EQ(point->GetLengthTableSize(), 4);
    EXPECT_EQ(algorithms.MapNormalizedParameter(*point, 0.5, true), 0.5);
    ExpectNear(point->EvaluatePointNormalized(0.5, true), P(3, 3));
}

// --- Editing operations ---

TEST(QorCurveInsertKnot, InsertingInsideASpanKeepsTheShape) {
    struct Case {
        const char* name;
        double u;
        int count;
        // Number of control points gained, which is smaller than count when the knot cannot be
        // repeated that often.
        int added;
        // The knot list that belongs to the new points, written out by hand because InsertKnot
        // does not produce it.
        std::vector<double> knots;
    };
    // The knot 2 is already there once, so a request for five insertions adds three and it then
    // stands four times, which is degree + 1. The start knot 0 already stands four times and still
    // takes one more.
    const Case cases[] = {
        {"once inside a span", 1.0, 1, 1, {0, 0, 0, 0, 1, 2, 4, 4, 4, 4}},
        {"three times inside a span", 1.0, 3, 3, {0, 0, 0, 0, 1, 1, 1, 2, 4, 4, 4, 4}},
        {"at an existing knot", 2.0, 1, 1, {0, 0, 0, 0, 2, 2, 4, 4, 4, 4}},
        {"more times than the degree allows", 2.0, 5, 3, {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4}},
        {"at the start", 0.0, 1, 1, {0, 0, 0, 0, 0, 2, 4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = MakeCurve(kWave, 3);
        ExpectKnots(*curve, {0, 0, 0, 0, 2, 4, 4, 4, 4});
        const auto original = std::unique_ptr<QorCurve>(curve->Clone());
        ASSERT_TRUE(curve->InsertKnot(c.u, c.count));
        ASSERT_EQ(curve->GetControlPointCount(), 5 + c.added);
        // The knot list is the caller's to rebuild: it is not changed.
        ExpectKnots(*curve, KnotValues(*original));
        // Pairs the new control points with the expected knots. Evaluating the edited curve itself
        // would mix new points with the old knots and give another shape.
        auto refined = CurveWithKnots({}, 3, QorCurve::kClampedKnots, c.knots, 0, 4);
        for (const QorControlPoint& point : Points(*curve))
            refined->AddControlPoint(point);
        ExpectSameShape(*refined, *original, 0, 4);
    }

    // An open curve takes a knot inside its valid range 3 .. 4.
    auto open = MakeCurve(kSquare, 3, QorCurve::kOpenKnots);
    const auto original = std::unique_ptr<QorCurve>(open->Clone());
    ASSERT_TRUE(open->InsertKnot(3.5, 1));
    // The range is set to 3 .. 5, the index range of an open cubic with five points, but shapes
    // are compared only up to 4, where the original's valid range ends.
    auto refined = CurveWithKnots({}, 3, QorCurve::kOpenKnots, {0, 1, 2, 3, 3.5, 4, 5, 6, 7}, 3, 5);
    for (const QorControlPoint& point : Points(*open))
        refined->AddControlPoint(point);
    ExpectSameShape(*refined, *original, 3, 4);
}

TEST(QorCurveInsertKnot, KnotsOutsideTheCoveredSpansAreRefusedUnchanged) {
    struct Case {
        const char* name;
        double u;
        int count;
    };
    // Spans are half open: the first knot is accepted in the test above, while the last knot, 4,
    // is refused because no span starts there. NaN fails every comparison, so it needs its own
    // case.
    const Case cases[] = {{"below 0", -0.5, 1},
                          {"at the last knot", 4.0, 1},
                          {"beyond the last knot", 5.0, 1},
                          {"not a number", std::numeric_limits<double>::quiet_NaN(), 1},
                          {"no insertion", 1.0, 0}};
    for (const Case& c : cases) {
        auto curve = MakeCurve(kWave, 3);
        const auto before = std::unique_ptr<QorCurve>(curve->Clone());
        EXPECT_FALSE(curve->InsertKnot(c.u, c.count)) << c.name;
        ExpectSameCurve(*curve, *before);
    }
    // A knot already of full multiplicity takes no more.
    auto full = MakeCurve({P(0, 0), P(1, 1), P(2, 0), P(3, 1), P(4, 0), P(5, 1), P(6, 0), P(7, 1)}, 3);
    // Eight points of degree 3 need 12 knots. The value 2 stands four times, which splits the
    // curve into two independent pieces.
    SetKnotValues(*full, {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4});
    EXPECT_FALSE(full->InsertKnot(2.0, 1));
    EXPECT_EQ(full->GetControlPointCount(), 8);
    // An open curve's spans beyond its points.
    auto open = MakeCurve(kSquare, 3, QorCurve::kOpenKnots);
    // The open cubic over four points has knots 0 .. 7 but is valid only on 3 .. 4. Both 5 and 1
    // lie between existing knots, yet in spans that lack a full set of four control points.
    EXPECT_FALSE(open->InsertKnot(5.0, 1));
    EXPECT_FALSE(open->InsertKnot(1.0, 1));
    EXPECT_EQ(open->GetControlPointCount(), 4);
}

TEST(QorCurveRemoveKnot, RemovingAnInsertedKnotGivesBackTheCurve) {
    auto refined = CurveWithKnots(kWave, 3, QorCurve::kClampedKnots, {0, 0, 0, 0, 2, 4, 4, 4, 4}, 0, 4);
    ASSERT_TRUE(refined->InsertKnot(1.0, 1));
    // InsertKnot leaves the knot list alone, so the inserted value 1 is written in here, at index
    // 4. RemoveKnot needs points and knots that match.
    SetKnotValues(*refined, {0, 0, 0, 0, 1, 2, 4, 4, 4, 4});
    ASSERT_TRUE(refined->RemoveKnot(4));
    ASSERT_EQ(refined->GetControlPointCount(), 5);
    // Inserting and then removing a knot must give back the original points, not just the same
    // shape.
    for (int i = 0; i < 5; ++i)
        ExpectNear(refined->GetControlPoint(i).GetPosition(), kWave[static_cast<size_t>(i)], 1e-12);
}

TEST(QorCurveRemoveKnot, EndKnotsAndRepeatedKnotsAreRefusedUnchanged) {
    auto curve = CurveWithKnots({P(0, 0), P(1, 2), P(2, -1), P(3, 3), P(4, 0), P(5, 1)}, 3, QorCurve::kClampedKnots,
                                {0, 0, 0, 0, 1, 2, 4, 4, 4, 4}, 0, 4);
    const auto before = std::unique_ptr<QorCurve>(curve->Clone());
    // Indices 0, 2 and 3 belong to the repeated start knot and 9 to the end, while -1 and 10 lie
    // just outside the list of ten.
    for (int j : {0, 9, -1, 10, 2, 3})
        EXPECT_FALSE(curve->RemoveKnot(j)) << j;
    ExpectSameCurve(*curve, *before);

    // A knot of full multiplicity: a blending factor vanishes.
    auto full = MakeCurve({P(0, 0), P(1, 1), P(2, 0), P(3, 1), P(4, 0), P(5, 1), P(6, 0), P(7, 1)}, 3);
    SetKnotValues(*full, {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4});
    const auto fullBefore = std::unique_ptr<QorCurve>(full->Clone());
    // Index 7 is the last of the four knots with the value 2.
    EXPECT_FALSE(full->RemoveKnot(7));
    ExpectSameCurve(*full, *fullBefore);
}

TEST(QorCurveFit, ALinearCurveTakesItsKnotPositions) {
    auto curve = MakeCurve({P(0, 0), P(1, 0), P(2, 0)}, 1);
    curve->BuildLengthTable(1);
    // The knots are 0, 0, 1, 2, 2, so knot 2 is the interior one, at the middle control point. For
    // degree 1 the curve passes through its points, so control point i simply takes the position
    // of knot i + 1.
    curve->GetKnotPtr(2)->y = 5.0;
    ASSERT_TRUE(curve->FitToKnots());
    ExpectNear(curve->GetControlPoint(0).GetPosition(), P(0, 0));
    ExpectNear(curve->GetControlPoint(1).GetPosition(), P(1, 5));
    ExpectNear(curve->GetControlPoint(2).GetPosition(), P(2, 0));
}

TEST(QorCurveFit, ACubicIsRefittedThroughItsMovedKnots) {
    auto curve = MakeCurve({P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0), P(5, 0)}, 3);
    curve->BuildLengthTable(1);
    // The knots are 0, 0, 0, 0, 2, 3, 5, 5, 5, 5: indices 4 and 5 are the interior ones, the only
    // ones that can move without moving an end of the curve.
    curve->GetKnotPtr(4)->y += 0.5;
    curve->GetKnotPtr(5)->y -= 0.25;
    // The targets are copied before the fit so that the checks do not depend on what the fit does
    // to the knot records.
    const QorVector moved4 = curve->GetKnot(4).GetPosition();
    const QorVector moved5 = curve->GetKnot(5).GetPosition();
    ASSERT_TRUE(curve->FitToKnots());
    ASSERT_EQ(curve->GetControlPointCount(), 6);
    ExpectNear(curve->EvaluatePoint(curve->GetKnot(4).weight), moved4, 1e-9);
    ExpectNear(curve->EvaluatePoint(curve->GetKnot(5).weight), moved5, 1e-9);
    ExpectNear(curve->EvaluatePoint(0.0), P(0, 0), 1e-12);
    ExpectNear(curve->EvaluatePoint(5.0), P(5, 0), 1e-12);

    // A closed curve keeps its point count.
    auto closed = MakeCurve({P(0, 0), P(2, 0), P(3, 2), P(1, 3), P(-1, 1)}, 3, QorCurve::kClosedKnots);
    closed->BuildLengthTable(1);
    ASSERT_TRUE(closed->FitToKnots());
    EXPECT_EQ(closed->GetControlPointCount(), 5);
    for (const QorControlPoint& point : Points(*closed))
        EXPECT_TRUE(Finite(point.GetPosition()));
}

TEST(QorCurveFit, OtherDegreesAndFailedSolvesAreRefusedUnchanged) {
    // Fitting handles degrees 1 and 3. A quadratic with a complete table is still refused, which
    // shows that the degree alone decides here.
    auto quadratic = MakeCurve(kWave, 2);
    quadratic->BuildLengthTable(1);
    const auto quadraticBefore = std::unique_ptr<QorCurve>(quadratic->Clone());
    EXPECT_FALSE(quadratic->FitToKnots());
    ExpectSameCurve(*quadratic, *quadraticBefore);

    // Without weights the rows of the fit are empty: the system is singular.
    auto weightless = MakeCurve({P(0, 0), P(1, 0), P(2, 1), P(3, 0), P(4, 0), P(5, 1)}, 3);
    weightless->BuildLengthTable(1);
    // Weights are cleared only after the table is built, so the knot positions are those of a real
    // curve and the failure comes from the solve.
    for (int i = 0; i < 6; ++i)
        weightless->GetControlPointPtr(i)->weight = 0.0;
    const auto before = std::unique_ptr<QorCurve>(weightless->Clone());
    EXPECT_FALSE(weightless->FitToKnots());
    ExpectSameCurve(*weightless, *before);

    // Right degree but no knots at all, so there is nothing to fit to.
    QorCurve unbuilt;
    unbuilt.SetDegree(3);
    unbuilt.AddControlPoint(QorControlPoint());
    EXPECT_FALSE(unbuilt.FitToKnots());
}

// Turns the control points into points on the curve: new control points are solved for so that the
// curve runs through the old ones, with weights reset to 1.
TEST(QorCurveControlPointsToKnots, TheNewCurvePassesThroughTheOldPoints) {
    auto curve = MakeCurve(kWave, 3);
    ASSERT_TRUE(curve->ControlPointsToKnots());
    ASSERT_EQ(curve->GetControlPointCount(), 5);
    ExpectKnots(*curve, {0, 0, 0, 0, 2, 4, 4, 4, 4});
    // With uniform parameters scaled to 0 .. 4, old point i is met exactly at the parameter i.
    for (int i = 0; i < 5; ++i)
        ExpectNear(curve->EvaluatePoint(i), kWave[static_cast<size_t>(i)], 1e-12);
    for (const QorControlPoint& point : Points(*curve))
        EXPECT_EQ(point.weight, 1.0);

    auto closed = MakeCurve(kWave, 2, QorCurve::kClosedKnots);
    ASSERT_TRUE(closed->ControlPointsToKnots());
    EXPECT_EQ(closed->GetKnotType(), QorCurve::kClosedKnots);
    // Points + wrapped functions + degree + 1 = 10 knots, so the curve is still closed after the
    // conversion.
    EXPECT_EQ(closed->GetKnotCount(), 5 + 2 + 2 + 1);
}

TEST(QorCurveControlPointsToKnots, RefusalsAndFailedSolvesLeaveTheCurve) {
    auto tooFew = MakeCurve({P(0, 0), P(1, 1)}, 3);
    const auto tooFewBefore = std::unique_ptr<QorCurve>(tooFew->Clone());
    EXPECT_FALSE(tooFew->ControlPointsToKnots());
    ExpectSameCurve(*tooFew, *tooFewBefore);

    auto weightless = MakeCurve(kWave, 3);
    for (int i = 0; i < 5; ++i)
        weightless->GetControlPointPtr(i)->weight = 0.0;
    // The rebuilt knot vector would have 2 where this one has 1. A failed solve that left rebuilt
    // knots behind would therefore show in the comparison.
    SetKnotValues(*weightless, {0, 0, 0, 0, 1, 4, 4, 4, 4});
    const auto before = std::unique_ptr<QorCurve>(weightless->Clone());
    EXPECT_FALSE(weightless->ControlPointsToKnots());
    ExpectSameCurve(*weightless, *before);
}

TEST(QorCurveKnotsToControlPoints, PointsAreTakenFromTheKnotPositions) {
    auto clamped = MakeCurve(kWave, 3);
    clamped->BuildLengthTable(1);
    ASSERT_TRUE(clamped->KnotsToControlPoints());
    // Only the knots at the indices 3 to 5 are used, from the degree up to the point count, with
    // the values 0, 2 and 4. The extra copies of the end knots are skipped, so five points become
    // three.
    ASSERT_EQ(clamped->GetControlPointCount(), 3);
    ExpectNear(clamped->GetControlPoint(0).GetPosition(), clamped->GetKnot(3).GetPosition());
    ExpectNear(clamped->GetControlPoint(1).GetPosition(), clamped->GetKnot(4).GetPosition());
    EXPECT_EQ(clamped->GetControlPoint(1).weight, 1.0);

    auto open = MakeCurve({P(0, 0), P(1, 1), P(2, 0)}, 1, QorCurve::kOpenKnots);
    open->BuildLengthTable(1);
    ASSERT_TRUE(open->KnotsToControlPoints());
    // The knots are 0 .. 4 and the valid range 1 .. 3, so points come from the knots 1, 2 and 3. A
    // linear curve passes through its control points there, and the result equals the original.
    ASSERT_EQ(open->GetControlPointCount(), 3);
    ExpectNear(open->GetControlPoint(1).GetPosition(), P(1, 1));

    auto unbuilt = MakeCurve(kWave, 3);
    // Clearing the knots takes away the source of the new points, so the call must refuse and keep
    // the five it has.
    unbuilt->ClearKnots();
    EXPECT_FALSE(unbuilt->KnotsToControlPoints());
    EXPECT_EQ(unbuilt->GetControlPointCount(), 5);
}

// --- Grid routines of the NURBS surface ---

TEST(QorCurveGridRoutines, UniformAndAveragedKnots) {
    const QorCurveAlgorithms algorithms;
    std::vector<double> uniform(8);
    ASSERT_TRUE(algorithms.UniformKnots(4, 3, uniform.data()));
    EXPECT_EQ(uniform, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(algorithms.UniformKnots(0, 3, uniform.data()));

    // The inner parameters average to 1/2 and are scaled by points - 1 = 3, giving the interior
    // knot 1.5. These are the same rules as for a uniform clamped quadratic curve.
    const double parameters[] = {0, 1.0 / 3.0, 2.0 / 3.0, 1};
    std::vector<double> averaged(7);
    ASSERT_TRUE(algorithms.AveragedKnots(parameters, 4, 2, averaged.data()));
    for (size_t j = 0; j < 7; ++j)
        EXPECT_NEAR(averaged[j], (std::vector<double>{0, 0, 0, 1.5, 3, 3, 3})[j], 1e-12);
    EXPECT_FALSE(algorithms.AveragedKnots(parameters, 4, 0, averaged.data()));
}

TEST(QorCurveGridRoutines, InterpolationPassesThroughThePoints) {
    const QorCurveAlgorithms algorithms;
    const std::vector<QorVector> data = {P(0, 0, 0), P(1, 2, 1), P(2, -1, 0), P(3, 3, 2), P(4, 0, 1), P(6, 1, 0)};
    const int m = 6;
    const int q = 3;
    const double parameters[] = {0, 0.1, 0.35, 0.6, 0.8, 1};
    std::vector<double> knots(m + q + 1);
    ASSERT_TRUE(algorithms.AveragedKnots(parameters, m, q, knots.data()));
    // The solve works in place: the array goes in as the data points and comes out as the control
    // points. It therefore gets a copy, and data stays available for comparison.
    std::vector<QorVector> control = data;
    ASSERT_TRUE(algorithms.InterpolatePoints(control.data(), m, q, parameters, knots.data()));
    for (const QorVector& point : control)
        EXPECT_EQ(point.w, 1.0);
    for (int i = 0; i < m; ++i) {
        std::vector<double> basis(m);
        // Parameters run from 0 to 1 but the knots from 0 to m - 1, so each parameter is scaled by
        // 5 before it meets the basis: 0.35 becomes 1.75.
        algorithms.BasisFunctions(knots.data(), m, q + 1, (m - 1) * parameters[i], basis.data());
        QorVector point(0, 0, 0);
        for (int c = 0; c < m; ++c)
            point =
                QorVector::Add(point, QorVector::Scale(control[static_cast<size_t>(c)], basis[static_cast<size_t>(c)]));
        ExpectNear(point, data[static_cast<size_t>(i)], 1e-12);
    }

    // A parameter below the knots gives an empty row: the solve fails and the points stay.
    const double below[] = {0, -1, 0.35, 0.6, 0.8, 1};
    std::vector<QorVector> kept = data;
    EXPECT_FALSE(algorithms.InterpolatePoints(kept.data(), m, q, below, knots.data()));
    // Tolerance 0: the input must come back untouched after a failed solve, not merely close to
    // it.
    for (int i = 0; i < m; ++i)
        ExpectNear(kept[static_cast<size_t>(i)], data[static_cast<size_t>(i)], 0.0);
}

// --- Every operation on random curves ---

TEST(QorCurveAlgorithmsFuzz, RandomCurvesNeverGiveNaN) {
    // The fixed seed makes a reported round repeatable with the same toolchain. Adding or removing
    // a draw anywhere in the loop shifts the numbers of all later rounds.
    std::mt19937 random(20260202u);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::uniform_real_distribution<double> weight(0.1, 3.0);
    std::uniform_real_distribution<double> parameter(-1.0, 12.0);
    for (int round = 0; round < 3000; ++round) {
        auto curve = std::make_unique<QorCurve>();
        // Settings reach past the valid values on purpose: 0 to 8 points, degree -1 to 6, knot
        // type -1 to 3, parametrization 0 to 3.
        const int points = static_cast<int>(random() % 9);
        curve->SetDegree(static_cast<int>(random() % 8) - 1);
        curve->SetKnotType(static_cast<int>(random() % 5) - 1);
        curve->SetParametrization(static_cast<int>(random() % 4));
        for (int i = 0; i < points; ++i) {
            QorControlPoint point;
            // Some points repeat their predecessor, so that chords of length 0 occur.
            if (i > 0 && random() % 4 == 0)
                point = curve->GetControlPoint(i - 1);
            else
                point.SetPositionWeight(P(coordinate(random), coordinate(random), coordinate(random)), weight(random));
            curve->AddControlPoint(point);
        }
        // The result is ignored because many of these settings are refused. The curve then goes on
        // without knots, and the operations below have to cope with that.
        curve->RebuildKnots();
        // One knot in about a third of the rounds gets an arbitrary value, which can put the list
        // out of order. The count check also guards the modulo and the index against an empty
        // list.
        if (random() % 3 == 0 && curve->GetKnotCount() > 0)
            curve->GetKnotPtr(static_cast<int>(random() % curve->GetKnotCount()))->weight = parameter(random);
        // Built after the knot was moved, so the knot positions match the altered list. Quality 3
        // is not a known level and leaves the curve without a table.
        curve->BuildLengthTable(static_cast<int>(random() % 4));
        // One operation per round, or none for the value 5. Return values are ignored: refusing is
        // fine, leaving NaN or infinity behind is not.
        switch (random() % 6) {
        case 0:
            curve->InsertKnot(parameter(random), static_cast<int>(random() % 4));
            break;
        case 1:
            curve->RemoveKnot(static_cast<int>(random() % 12));
            break;
        case 2:
            curve->FitToKnots();
            break;
        case 3:
            curve->ControlPointsToKnots();
            break;
        case 4:
            curve->KnotsToControlPoints();
            break;
        default:
            break;
        }
        for (const QorControlPoint& point : Points(*curve))
            ASSERT_TRUE(Finite(point.GetPosition()) && std::isfinite(point.weight)) << "round " << round;
        for (int j = 0; j < curve->GetKnotCount(); ++j)
            ASSERT_TRUE(Finite(curve->GetKnot(j).GetPosition())) << "round " << round;
        // Evaluated after the operation, when points and knots may no longer match in number, for
        // instance after InsertKnot. The parameter can also lie outside the range.
        const double t = parameter(random);
        ASSERT_TRUE(Finite(curve->EvaluatePoint(t))) << "round " << round;
        ASSERT_TRUE(Finite(curve->EvaluateTangent(t))) << "round " << round;
        ASSERT_TRUE(Finite(curve->EvaluatePointNormalized(0.4, true))) << "round " << round;
    }
}

} // namespace
