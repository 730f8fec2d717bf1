/*
 * Checks a deformer that turns points about an axis by an angle running linearly between two
 * bounds. Script lines or setters put a modifier into a known state, and then single points go
 * through DeformPoint, or the state is read back through getters, saved fields or the drawn cage.
 * The defaults matter throughout: axis y, bounds 1 and -1, both angles 0 and full weight hold
 * wherever a test sets nothing else. The cage tests rely on the order in which the groups are
 * drawn, since they pick groups by index.
 */
#include "modifiers/QorModifierTwist.h"

#include "modifiers/DeformerTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

using namespace deformer_test;

// Both the sine and the cosine of 45 degrees.
const double kH = std::sqrt(0.5);

TEST(QorModifierTwist, TracksInTableOrder) {
    QorModifierTwist twist(nullptr, nullptr, 0);
    EXPECT_EQ(twist.GetName(), QorString("Twist"));
    EXPECT_EQ(twist.GetAxis(), kY);
    // Each row gives name, type, minimum, maximum, default and two control ids. The default bounds
    // of 1 and -1 are what the worked values below build on.
    ExpectTracks(twist.GetAnimatable(), {
                                            {"Weight", kDouble, 0, 1, 1, 1487, 1496},
                                            {"Start Angle", kDouble, -3600, 3600, 0, 1007, 1502},
                                            {"End Angle", kDouble, -3600, 3600, 0, 1468, 1503},
                                            {"Bounding", kBool, 0, 1, 0, 1493, 0},
                                            {"Upper Bound", kDouble, 0, 10000, 1, 1494, 1499},
                                            {"Lower Bound", kDouble, -10000, 0, -1, 1495, 1500},
                                        });
}

struct TwistCase {
    const char* label;
    // Up to four script lines. Aggregate initialisation fills the unused places with nullptr,
    // which the runner skips.
    const char* setup[4];
    QorVector input;
    QorVector expected;
};

void RunTwistCases(std::initializer_list<TwistCase> cases) {
    for (const TwistCase& c : cases) {
        // A new modifier for each case, so no setting leaks into the next one.
        QorModifierTwist twist(nullptr, nullptr, 0);
        for (const char* line : c.setup) {
            if (line != nullptr) {
                // A fatal assertion leaves this helper at once, so a rejected setup line also
                // drops the cases after it.
                ASSERT_EQ(Script(twist, line), 1) << c.label << ": " << line;
            }
        }
        ExpectNear(twist.DeformPoint(c.input), c.expected, c.label);
    }
}

// The angle is end + (start - end) * (y - lower) / (upper - lower). With start 90 and the default
// bounds, y = 0 gives 45 and y = 3 gives 90 * 4 / 2 = 180, which takes (1, 3, 0) to (-1, 3, 0).
// Bounding clamps the angle at the nearer bound and leaves the point's height alone. Weight blends
// positions, so 0.5 gives (0.5, 1, -0.5), where a 45 degree turn would give (kH, 1, -kH).
TEST(QorModifierTwist, WorkedValues) {
    // Start angle 90 at the upper bound, end angle 0 at the lower; the turn is by -α.
    RunTwistCases({
        {"y = 1 turns 90", {"startangle 90"}, QorVector(1, 1, 0, 1), QorVector(0, 1, -1, 1)},
        {"y = -1 does not turn", {"startangle 90"}, QorVector(1, -1, 0, 1), QorVector(1, -1, 0, 1)},
        {"y = 0 turns 45", {"startangle 90"}, QorVector(1, 0, 0, 1), QorVector(kH, 0, -kH, 1)},
        {"the end angle at the lower bound", {"endangle 90"}, QorVector(1, -1, 0, 1), QorVector(0, -1, -1, 1)},
        {"axis x", {"startangle 90", "axis x"}, QorVector(1, 1, 0, 1), QorVector(1, 0, -1, 1)},
        {"axis z", {"startangle 90", "axis z"}, QorVector(1, 0, 1, 1), QorVector(0, -1, 1, 1)},
        {"w is kept", {"startangle 90"}, QorVector(1, 1, 0, 0.5), QorVector(0, 1, -1, 0.5)},
        {"weight 0.5: the midpoint, not half a twist",
         {"startangle 90", "weight 0.5"},
         QorVector(1, 1, 0, 1),
         QorVector(0.5, 1, -0.5, 1)},
        {"weight 0", {"startangle 90", "weight 0"}, QorVector(1, 1, 0, 1), QorVector(1, 1, 0, 1)},
        {"unbounded, the angle runs on", {"startangle 90"}, QorVector(1, 3, 0, 1), QorVector(-1, 3, 0, 1)},
        {"bounded, beyond the upper bound the start angle",
         {"startangle 90", "bounding true"},
         QorVector(1, 3, 0, 1),
         QorVector(0, 3, -1, 1)},
        {"bounded, beyond the lower bound the end angle",
         {"startangle 90", "endangle 30", "bounding true"},
         QorVector(1, -5, 0, 1),
         QorVector(std::cos(std::numbers::pi / 6), -5, -0.5, 1)},
        {"other bounds",
         {"startangle 90", "upperbound 3", "lowerbound 1"},
         QorVector(1, 2, 0, 1),
         QorVector(kH, 2, -kH, 1)},
    });
}

TEST(QorModifierTwist, PointsStayWhereTheTwistIsUndefined) {
    const QorVector points[] = {QorVector(0.3, 1.7, -2, 1), QorVector(-4, 0, 0.25, 0.5), QorVector(1, -1, 1, 1)};
    struct Case {
        const char* label;
        double start, end, upper, lower;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With no span the interpolation would divide by zero. With a span of 5e-8 a point at y = 1.7
    // would get an angle of about 2.7e9 degrees, which means nothing, so a tiny span counts as
    // none. A NaN bound has to end the same way instead of spreading into the point.
    const Case cases[] = {
        {"both angles 0", 0, 0, 1, -1},
        {"equal bounds (no span)", 90, 10, 0, 0},
        {"bounds a hair apart", 90, 10, 5e-8, 0},
        {"a NaN bound", 90, 10, nan, -1},
    };
    for (const Case& c : cases) {
        QorModifierTwist twist(nullptr, nullptr, 0);
        twist.SetStartAngle(c.start);
        twist.SetEndAngle(c.end);
        twist.SetUpperBound(c.upper);
        twist.SetLowerBound(c.lower);
        for (const QorVector& p : points)
            ExpectSame(twist.DeformPoint(p), p, c.label);
    }
}

TEST(QorModifierTwist, ScriptWords) {
    QorModifierTwist twist(nullptr, nullptr, 0);
    // 7200 lies beyond the track maximum of 3600, and the axis letter is accepted in upper case
    // too.
    ScriptAll(twist, {"startangle 7200", "endangle -45", "axis X"});
    EXPECT_EQ(twist.GetStartAngle(), 7200.0) << "script values are not clamped";
    EXPECT_EQ(twist.GetEndAngle(), -45.0);
    EXPECT_EQ(twist.GetAxis(), kX);
    EXPECT_EQ(Script(twist, "angle 3"), 0);

    struct Case {
        const char* line;
        const char* message;
    };
    const Case failures[] = {
        {"startangle x", "Float value expected."}, {"endangle", "Float value expected."}, {"axis", "[x,y,z] expected."},
        {"axis w", "[x,y,z] expected."},           {"axis 1", "[x,y,z] expected."},
    };
    for (const Case& c : failures) {
        // Starts from defaults each time, so the checks below show that a failed line stored
        // nothing.
        QorModifierTwist fresh(nullptr, nullptr, 0);
        std::string error;
        EXPECT_EQ(Script(fresh, c.line, false, &error), -1) << c.line;
        EXPECT_EQ(error, c.message) << c.line;
        EXPECT_EQ(fresh.GetStartAngle(), 0.0) << c.line;
        EXPECT_EQ(fresh.GetAxis(), kY) << c.line;
    }
    QorModifierTwist tested(nullptr, nullptr, 0);
    EXPECT_EQ(Script(tested, "startangle 30", true), 1);
    EXPECT_EQ(tested.GetStartAngle(), 0.0) << "test mode stores nothing";
}

TEST(QorModifierTwist, ChunkFields) {
    QorModifierTwist twist(nullptr, nullptr, 0);
    // Every value differs from its default, so a field that was left out or swapped shows up in
    // the bytes.
    ScriptAll(twist, {"weight 0.5", "startangle 90", "endangle -45", "axis z", "bounding true", "upperbound 3",
                      "lowerbound -0.5"});
    // Five doubles, a four-byte axis and a one-byte flag make 45 bytes, little-endian, with no
    // padding after the flag. The axis sits between the angles and the flag, although it has no
    // track.
    const std::vector<uint8_t> golden = vantor_test::Hex("00 00 00 00 00 00 E0 3F"   // weight 0.5
                                                         "00 00 00 00 00 80 56 40"   // start angle 90
                                                         "00 00 00 00 00 80 46 C0"   // end angle -45
                                                         "02 00 00 00"               // axis z
                                                         "01"                        // bounding
                                                         "00 00 00 00 00 00 08 40"   // upper 3
                                                         "00 00 00 00 00 00 E0 BF"); // lower -0.5
    EXPECT_EQ(ClassFields(twist, 0x6202, 53), golden);
}

TEST(QorModifierTwist, CageShowsTheArmsTurnedByTheEndAngles) {
    QorModifierTwist twist(nullptr, nullptr, 0);
    ScriptAll(twist, {"startangle 90", "endangle -45", "upperbound 2", "lowerbound -1.5", "weight 0.5"});
    QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
    ASSERT_TRUE(twist.DrawGizmoTo(list));
    const DrawnCage cage = ReadCage(list);

    const QorVector u(0, 2, 0, 1), l(0, -1.5, 0, 1);
    const QorVector armU(1, 2, 0, 1), armL(1, -1.5, 0, 1);
    // The arms are turned by the twist's own rotation at each bound, whatever the weight.
    const QorVector turnedU(0, 2, -1, 1), turnedL(kH, -1.5, kH, 1);
    // Builds a ring as 32 separate segments, two points each, 360 / 32 = 11.25 degrees apart. The
    // modulo makes the last segment end exactly on the first point. The literals 32 and 11.25 have
    // to change together with kRingPoints.
    auto ring = [](const QorVector& end) {
        std::vector<QorVector> pairs;
        for (int i = 0; i < QorModifierTwist::kRingPoints; ++i) {
            pairs.push_back(QorModifierTwist::Rotate(end, kY, i * 11.25));
            pairs.push_back(QorModifierTwist::Rotate(end, kY, ((i + 1) % 32) * 11.25));
        }
        return pairs;
    };
    ExpectGroups(
        cage, {{kOrigin, u}, {kOrigin, l}, {u, armU}, {u, turnedU}, {l, armL}, {l, turnedL}, ring(armU), ring(armL)});
    // Two points per segment put index 32 at the start of segment 16, 16 * 11.25 = 180 degrees,
    // and index 16 at segment 8, 90 degrees.
    ExpectNear(cage.groups[6][32], QorVector(-1, 2, 0, 1), "half way round the upper ring");
    ExpectNear(cage.groups[6][16], QorVector(0, 2, -1, 1), "a quarter round, turned as the twist turns");
    ExpectMarkers(cage, {{kOrigin, kGreen},
                         {u, kYellow},
                         {l, kYellow},
                         {armU, kBlue},
                         {armL, kBlue},
                         {turnedU, kRed},
                         {turnedL, kRed}});
}

TEST(QorModifierTwist, CageArmsFollowTheAxis) {
    struct Case {
        int32_t axis;
        QorVector armEnd; // at the upper bound 1
    };
    // The arm leaves the axis at the upper bound: along y for axis x, along x for the other two.
    // That is why x and y share the end point (1, 1, 0).
    const Case cases[] = {{kX, QorVector(1, 1, 0, 1)}, {kY, QorVector(1, 1, 0, 1)}, {kZ, QorVector(1, 0, 1, 1)}};
    for (const Case& c : cases) {
        QorModifierTwist twist(nullptr, nullptr, 0);
        twist.SetAxis(c.axis);
        QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
        twist.DrawGizmoTo(list);
        const DrawnCage cage = ReadCage(list);
        ASSERT_EQ(cage.groups.size(), 8u);
        // Group 2 is the segment from the upper bound to its unturned arm, and its second point is
        // the arm's end.
        ExpectNear(cage.groups[2][1], c.armEnd, "axis " + std::to_string(c.axis));
    }
}

} // namespace
