/*
 * Checks QorCurve::EvaluatePoint against a slower reference that sums the whole rational basis
 * from QorCurveAlgorithms. Random curves are evaluated both ways at parameters inside the range,
 * on the knots and beyond both ends, and must agree within a small tolerance. A second test covers
 * an empty curve, a single point and a knot out of order. Knots have to be rebuilt after the last
 * point is added and before anything is evaluated.
 */
#include "scene/QorCurve.h"
#include "scene/QorCurveAlgorithms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// The point as the general routine gives it: the whole rational basis, summed in index order.
QorVector PointFromWholeBasis(const QorCurve& curve, double t) {
    const QorCurveAlgorithms algorithms;
    // The extra element keeps the buffer from being empty when the basis count is zero.
    std::vector<double> basis(static_cast<size_t>(algorithms.GetBasisCount(curve)) + 1, 0.0);
    algorithms.RationalBasis(curve, t, basis.data());
    QorVector point(0.0, 0.0, 0.0, 1.0);
    // A single point is the answer at every parameter, so the basis is not used.
    if (curve.GetControlPointCount() == 1) {
        const QorControlPoint only = curve.GetControlPoint(0);
        return QorVector(only.x, only.y, only.z, 1.0);
    }
    for (int i = 0; i < algorithms.GetBasisCount(curve); ++i) {
        const double r = basis[static_cast<size_t>(i)];
        if (r == 0.0)
            continue;
        // The basis values already include the weights, so the plain coordinates are summed and w
        // stays 1.
        const QorControlPoint P = curve.GetControlPoint(i);
        point.x += r * P.x;
        point.y += r * P.y;
        point.z += r * P.z;
    }
    return point;
}

std::unique_ptr<QorCurve> RandomCurve(std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::uniform_real_distribution<double> weight(0.2, 3.0);
    auto curve = std::make_unique<QorCurve>();
    curve->SetDegree(1 + static_cast<int32_t>(random() % 5));
    curve->SetKnotType(static_cast<int32_t>(random() % 3));
    curve->SetParametrization(static_cast<int32_t>(random() % 3));
    // Between 2 and 41 points with a degree of 1 to 5, so some curves have fewer points than their
    // degree would normally need.
    const int count = 2 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
        QorControlPoint point;
        point.SetPositionWeight(QorVector(coordinate(random), coordinate(random), coordinate(random), 1.0),
                                random() % 4 == 0 ? 1.0 : weight(random));
        curve->AddControlPoint(point);
    }
    curve->RebuildKnots();
    return curve;
}

// The evaluation on the one span holding t gives the general routine's values, at random
// parameters and at the knots themselves, where the span changes.
TEST(QorCurveSpanEvaluation, EqualsTheWholeBasisOnRandomCurves) {
    std::mt19937 random(20261212u);
    for (int c = 0; c < 300; ++c) {
        const auto curve = RandomCurve(random);
        SCOPED_TRACE(testing::Message() << "curve " << c << " degree " << curve->GetDegree() << " knots "
                                        << curve->GetKnotType() << " points " << curve->GetControlPointCount());
        std::vector<double> parameters;
        const double t0 = curve->GetParameterStart();
        const double t1 = curve->GetParameterEnd();
        std::uniform_real_distribution<double> inside(t0, t1);
        for (int i = 0; i < 40; ++i)
            parameters.push_back(inside(random));
        // A knot keeps its parameter value in the weight field.
        for (int j = 0; j < curve->GetKnotCount(); ++j)
            parameters.push_back(curve->GetKnot(j).weight);
        // Both ends, and one unit beyond each, where the two routines must still agree.
        parameters.insert(parameters.end(), {t0, t1, t0 - 1.0, t1 + 1.0});
        for (double t : parameters) {
            const QorVector fast = curve->EvaluatePoint(t);
            const QorVector whole = PointFromWholeBasis(*curve, t);
            // The tolerance grows with the largest coordinate: at 10 it is 1e-11, while near the
            // origin it stays at 1e-12 instead of shrinking to zero.
            const double tolerance =
                1e-12 * std::max({1.0, std::fabs(whole.x), std::fabs(whole.y), std::fabs(whole.z)});
            ASSERT_NEAR(fast.x, whole.x, tolerance) << "t = " << t;
            ASSERT_NEAR(fast.y, whole.y, tolerance) << "t = " << t;
            ASSERT_NEAR(fast.z, whole.z, tolerance) << "t = " << t;
        }
    }
}

TEST(QorCurveSpanEvaluation, DegenerateCurvesAnswerAsBefore) {
    // With no points the result is the origin with w = 1.
    QorCurve empty;
    const QorVector none = empty.EvaluatePoint(0.5);
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.w, 1.0);

    QorCurve single;
    QorControlPoint point;
    point.SetPositionWeight(QorVector(1.0, 2.0, 3.0, 1.0), 1.0);
    single.AddControlPoint(point);
    single.RebuildKnots();
    const QorVector only = single.EvaluatePoint(0.3);
    EXPECT_EQ(only.x, 1.0);
    EXPECT_EQ(only.y, 2.0);
    EXPECT_EQ(only.z, 3.0);

    // Knots out of order (damaged data) never crash and give finite values.
    std::mt19937 random(5u);
    auto curve = RandomCurve(random);
    // Set after RandomCurve has rebuilt the knots, so the value stays far above the knots that
    // follow it.
    curve->GetKnotPtr(2)->weight = 1e6;
    const QorVector damaged = curve->EvaluatePoint(0.5 * (curve->GetParameterStart() + curve->GetParameterEnd()));
    EXPECT_TRUE(std::isfinite(damaged.x) && std::isfinite(damaged.y) && std::isfinite(damaged.z));
}

} // namespace
