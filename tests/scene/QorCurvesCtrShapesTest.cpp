/*
 * Checks the curve constructors for the circle, gear, n-gon and spiral. Each test sets public
 * fields, gets the built curve through BuildOne and compares degree, knot type and control points
 * with numbers worked out from the geometry. Only the circle is also evaluated, after it has been
 * given knots. Gear, n-gon and spiral are built again after their fields change, so a build has to
 * follow the current fields.
 */
#include "scene/QorCurve.h"
#include "scene/QorCurvesCtrShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Builds and takes the single curve over; the list is dropped without it.
std::unique_ptr<QorCurve> BuildOne(QorCurvesCtr& ctr) {
    std::unique_ptr<QorList<QorCurve>> curves(ctr.Build());
    EXPECT_NE(curves, nullptr);
    EXPECT_EQ(curves->GetCount(), 1);
    std::unique_ptr<QorCurve> curve(curves->GetAt(0));
    // Emptying the list without deleting leaves the curve with one owner; the list itself is
    // deleted on return.
    curves->RemoveAll(false);
    return curve;
}

void ExpectPoint(const QorControlPoint& p, double x, double y, double z, double weight = 1.0) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
    EXPECT_DOUBLE_EQ(p.w, 1.0);
    EXPECT_DOUBLE_EQ(p.weight, weight);
    EXPECT_EQ(p.flags, 0u);
}

} // namespace

TEST(QorCurvesCtrShapesTest, CircleOfRadiusTwoIsTheWeightedSquareAndLiesNearTheCircle) {
    QorCurvesCtrCircle circle;
    EXPECT_DOUBLE_EQ(circle.radius, 1.0);
    circle.radius = 2.0;
    auto curve = BuildOne(circle);
    EXPECT_EQ(curve->GetDegree(), 4);
    EXPECT_EQ(curve->GetKnotType(), QorCurve::kClosedKnots);
    // The middles of the square's edges have weight 1 and lie on the circle. The corners, 2.83
    // from the centre, have weight 0.5 and only pull the curve outwards.
    const double expected[8][3] = {{0, -2, 1.0}, {2, -2, 0.5}, {2, 0, 1.0},  {2, 2, 0.5},
                                   {0, 2, 1.0},  {-2, 2, 0.5}, {-2, 0, 1.0}, {-2, -2, 0.5}};
    ASSERT_EQ(curve->GetControlPointCount(), 8);
    for (int i = 0; i < 8; ++i) {
        ExpectPoint(curve->GetControlPoint(i), expected[i][0], expected[i][1], 0.0, expected[i][2]);
    }
    // Not an exact circle, but within 1 % of the radius everywhere.
    ASSERT_TRUE(curve->RebuildKnots());
    // The table is measured along the evaluated curve, so the knots have to be there first.
    curve->BuildLengthTable(2);
    for (int i = 0; i <= 64; ++i) {
        const QorVector p = curve->EvaluatePointNormalized(i / 64.0, false);
        EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 0.02) << i;
    }
}

TEST(QorCurvesCtrShapesTest, GearHasEightPointsPerToothAndToothZeroWithinItsPitch) {
    QorCurvesCtrGear gear;
    auto curve = BuildOne(gear);
    EXPECT_EQ(curve->GetDegree(), 3);
    EXPECT_EQ(curve->GetKnotType(), QorCurve::kClosedKnots);
    ASSERT_EQ(curve->GetControlPointCount(), 80);
    // 80 points at 8 for each tooth make ten teeth, 36 degrees apart.
    const double pitch = 2.0 * std::numbers::pi / 10;
    for (int i = 0; i < 8; ++i) {
        const QorControlPoint p = curve->GetControlPoint(i);
        const double angle = std::atan2(p.y, p.x);
        EXPECT_GE(angle, -1e-12) << i;
        EXPECT_LE(angle, pitch + 1e-12) << i;
    }
    // Root at the wheel radius, tip land at wheel radius plus teeth height.
    EXPECT_NEAR(std::hypot(curve->GetControlPoint(0).x, curve->GetControlPoint(0).y), 1.0, 1e-12);
    EXPECT_NEAR(std::hypot(curve->GetControlPoint(5).x, curve->GetControlPoint(5).y), 1.5, 1e-12);
    // Tooth 3 is tooth 0 turned by three pitches.
    const QorControlPoint first = curve->GetControlPoint(2);
    // Point 26, the third of tooth 3. Its angle is at most 4 * 36 = 144 degrees, so atan2 does not
    // jump by a full turn and the plain difference holds.
    const QorControlPoint turned = curve->GetControlPoint(3 * 8 + 2);
    EXPECT_NEAR(std::atan2(turned.y, turned.x) - std::atan2(first.y, first.x), 3 * pitch, 1e-9);

    gear.teethCount = 3;
    EXPECT_EQ(BuildOne(gear)->GetControlPointCount(), 24);
}

TEST(QorCurvesCtrShapesTest, NGonVerticesRunClockwiseFromTheBottomRight) {
    QorCurvesCtrNGon ngon;
    auto curve = BuildOne(ngon);
    EXPECT_EQ(curve->GetDegree(), 1);
    EXPECT_EQ(curve->GetKnotType(), QorCurve::kClosedKnots);
    ASSERT_EQ(curve->GetControlPointCount(), 4);
    const double expected[4][2] = {{0.5, -0.5}, {-0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}};
    for (int i = 0; i < 4; ++i) {
        ExpectPoint(curve->GetControlPoint(i), expected[i][0], expected[i][1], 0.0);
    }
    // A hexagon of edge 2: every edge has that length and the bottom edge is horizontal.
    ngon.sides = 6;
    ngon.edgeLength = 2.0;
    curve = BuildOne(ngon);
    ASSERT_EQ(curve->GetControlPointCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const QorControlPoint a = curve->GetControlPoint(i);
        // For i = 5 the index 6 wraps to point 0, so the closing edge is measured too.
        const QorControlPoint b = curve->GetControlPoint(i + 1);
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 2.0, 1e-9);
    }
    EXPECT_NEAR(curve->GetControlPoint(0).y, curve->GetControlPoint(1).y, 1e-9);
}

TEST(QorCurvesCtrShapesTest, SpiralTurnsAboutItsAxis) {
    QorCurvesCtrSpiral spiral;
    auto curve = BuildOne(spiral);
    EXPECT_EQ(curve->GetDegree(), 3);
    EXPECT_EQ(curve->GetKnotType(), QorCurve::kClampedKnots);
    ASSERT_EQ(curve->GetControlPointCount(), 9);
    ExpectPoint(curve->GetControlPoint(0), 1.0, 0.0, 0.0);
    // Two of eight segments are a quarter turn: the radius of 1 now lies along z, and y has 2/8 of
    // the height, 0.25.
    ExpectPoint(curve->GetControlPoint(2), 0.0, 0.25, 1.0);
    ExpectPoint(curve->GetControlPoint(8), 1.0, 1.0, 0.0);

    // The height runs along the chosen axis, and after 90 degrees the whole radius lies on one
    // other axis: z for axes 0 and 1, y for axis 2.
    struct Case {
        int axis;
        double x, y, z;
    };
    // A quarter turn of radius 2 and height 4 in one segment, per axis.
    const Case cases[] = {{0, 4, 0, 2}, {1, 0, 4, 2}, {2, 0, 2, 4}};
    for (const Case& c : cases) {
        spiral.axis = c.axis;
        spiral.curveSegments = 1;
        spiral.spiralRadius = 2.0;
        spiral.degreeSpan = 90.0;
        spiral.height = 4.0;
        curve = BuildOne(spiral);
        ASSERT_EQ(curve->GetControlPointCount(), 2);
        ExpectPoint(curve->GetControlPoint(1), c.x, c.y, c.z);
    }
    // A curve has one point more than segments, so -1 gives no points, but the list still holds
    // its one curve.
    spiral.curveSegments = -1;
    EXPECT_EQ(BuildOne(spiral)->GetControlPointCount(), 0);
}
