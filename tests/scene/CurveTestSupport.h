/*
 * Builds curves from bare lists of positions and reads their records back as plain vectors, so
 * that a test can state its input and its expectation in one line each. Knots are stored in the
 * same record type as control points, with the knot value in the weight, and the knot helpers here
 * translate between that form and plain doubles. A test makes a curve with MakeCurve, may
 * overwrite its knots, runs the code under test, then compares either single positions within a
 * tolerance or whole curves exactly.
 */
#pragma once

// Short ways to build curves for the curve and curve-algorithm tests.

#include "core/QorVector.h"
#include "scene/QorCurve.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace curve_test {

// The fourth component is 1, which marks a position rather than a direction.
inline QorVector P(double x, double y, double z = 0.0) {
    return QorVector(x, y, z, 1.0);
}

// A curve through the points (weight 1) with its knots rebuilt; it has no length table yet.
inline std::unique_ptr<QorCurve> MakeCurve(const std::vector<QorVector>& points, int degree,
                                           int knotType = QorCurve::kClampedKnots,
                                           int parametrization = QorCurve::kUniform) {
    // The caller owns the curve; handing it to an object that takes ownership needs release().
    auto curve = std::make_unique<QorCurve>();
    curve->SetDegree(degree);
    curve->SetKnotType(knotType);
    curve->SetParametrization(parametrization);
    for (const QorVector& position : points) {
        QorControlPoint point;
        point.SetPosition(position);
        curve->AddControlPoint(point);
    }
    // The knots are built last, once the degree, both types and the full set of points are in
    // place, because they are derived from all of these.
    curve->RebuildKnots();
    return curve;
}

// Returns a copy, so values taken before an edit stay available for comparison afterwards.
inline std::vector<double> KnotValues(const QorCurve& curve) {
    std::vector<double> values;
    for (int j = 0; j < curve.GetKnotCount(); ++j)
        values.push_back(curve.GetKnot(j).weight);
    return values;
}

// Replaces the knot records by records of these values (positions zero).
inline void SetKnotValues(QorCurve& curve, const std::vector<double>& values) {
    // The old records go first, since AddKnot adds to what is there. The values are passed on in
    // the given order, with no check of their number or sorting.
    curve.ClearKnots();
    for (double value : values) {
        QorControlPoint knot;
        knot.weight = value;
        curve.AddKnot(knot);
    }
}

inline std::vector<QorControlPoint> Points(const QorCurve& curve) {
    std::vector<QorControlPoint> points;
    for (int i = 0; i < curve.GetControlPointCount(); ++i)
        points.push_back(curve.GetControlPoint(i));
    return points;
}

// The w component is not compared.
inline void ExpectNear(const QorVector& actual, const QorVector& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares exactly, field by field, so a record holding a NaN differs even from itself.
inline bool SameRecord(const QorControlPoint& a, const QorControlPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.weight == b.weight && a.flags == b.flags &&
           a.reserved == b.reserved;
}

// Everything a curve stores: points, knots, spans, degree, types, range and flags.
inline void ExpectSameCurve(const QorCurve& actual, const QorCurve& expected) {
    EXPECT_EQ(actual.GetDegree(), expected.GetDegree());
    EXPECT_EQ(actual.GetParametrization(), expected.GetParametrization());
    EXPECT_EQ(actual.GetKnotType(), expected.GetKnotType());
    EXPECT_EQ(actual.GetParameterStart(), expected.GetParameterStart());
    EXPECT_EQ(actual.GetParameterEnd(), expected.GetParameterEnd());
    EXPECT_EQ(actual.GetFlags(), expected.GetFlags());
    // The count must match before the loop indexes both curves. A failed ASSERT leaves this helper
    // only; the calling test runs on.
    ASSERT_EQ(actual.GetControlPointCount(), expected.GetControlPointCount());
    for (int i = 0; i < expected.GetControlPointCount(); ++i)
        EXPECT_TRUE(SameRecord(actual.GetControlPoint(i), expected.GetControlPoint(i))) << "point " << i;
    ASSERT_EQ(actual.GetKnotCount(), expected.GetKnotCount());
    for (int j = 0; j < expected.GetKnotCount(); ++j)
        EXPECT_TRUE(SameRecord(actual.GetKnot(j), expected.GetKnot(j))) << "knot " << j;
    ASSERT_EQ(actual.GetSpanCount(), expected.GetSpanCount());
    for (int s = 0; s < expected.GetSpanCount(); ++s) {
        EXPECT_EQ(actual.GetSpan(s).start, expected.GetSpan(s).start);
        EXPECT_EQ(actual.GetSpan(s).end, expected.GetSpan(s).end);
        EXPECT_EQ(actual.GetSpan(s).flags, expected.GetSpan(s).flags);
    }
}

} // namespace curve_test
