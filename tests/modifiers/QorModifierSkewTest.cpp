/*
 * Checks the skew deformer from outside: its track table, script words, point deformation, stored
 * bytes and drawn cage. Parameters go in through script lines or setters, and the deformed points
 * are compared with values worked out by hand. The shear moves a point across the axis by ratio
 * times its coordinate along the axis, turned by the direction, and leaves that coordinate as it
 * was. The cage test takes its expected squares from the same modifier it draws. Each test builds
 * its own modifiers, so nothing carries over between tests.
 */
#include "modifiers/QorModifierSkew.h"

#include "modifiers/DeformerTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace deformer_test;


TEST(QorModifierSkew, TracksInTableOrder) {
    QorModifierSkew skew(nullptr, nullptr, 0);
    EXPECT_EQ(skew.GetName(), QorString("Skew"));
    // A row gives the name, type, lowest, highest and default value of a track, then two more
    // integers to match. The range belongs to the track and not to the parameter: ScriptWords
    // stores a ratio of 500, past the 100 listed here.
    ExpectTracks(skew.GetAnimatable(), {
                                           {"Weight", kDouble, 0, 1, 1, 1487, 1496},
                                           {"Ratio", kDouble, -100, 100, 0, 1005, 1511},
                                           {"Direction", kDouble, -360, 360, 0, 1489, 1498},
                                           {"Bounding", kBool, 0, 1, 0, 1493, 0},
                                           {"Upper Bound", kDouble, 0, 10000, 1, 1494, 1499},
                                           {"Lower Bound", kDouble, -10000, 0, -1, 1495, 1500},
                                       });
}

// One point to shear. The setup lines run in order on a new modifier, and the label names the row
// when a check fails.
struct PointCase {
    const char* label;
    std::vector<const char*> setup;
    QorVector input;
    QorVector expected;
};

TEST(QorModifierSkew, WorkedValues) {
    const double c30 = std::cos(std::numbers::pi / 6);
    // For axis y and direction d the shift is ratio × y, split into cos d along x and -sin d along
    // z. Ratio 1, direction 30 and y = 2 give (2 cos 30, -2 sin 30), about (1.732, -1). Bounding
    // clamps only the coordinate that drives the shear: with the default bounds y = 5 counts as 1,
    // yet the result keeps y = 5. The fourth component comes back unchanged and does not scale the
    // shift.
    const PointCase cases[] = {
        {"axis y", {"ratio 1"}, QorVector(0, 2, 0, 1), QorVector(2, 2, 0, 1)},
        {"axis y, below the origin", {"ratio 1"}, QorVector(3, -1, 5, 1), QorVector(2, -1, 5, 1)},
        {"axis z, direction 90", {"ratio 1", "axis z", "direction 90"}, QorVector(0, 0, 1, 1), QorVector(0, 1, 1, 1)},
        {"axis x", {"ratio 2", "axis x"}, QorVector(1, 0, 0, 1), QorVector(1, 2, 0, 1)},
        {"axis x, direction 90", {"ratio 2", "axis x", "direction 90"}, QorVector(1, 0, 0, 1), QorVector(1, 0, 2, 1)},
        {"axis y, direction 90: along -z", {"ratio 1", "direction 90"}, QorVector(0, 2, 0, 1), QorVector(0, 2, -2, 1)},
        {"axis y, direction 30", {"ratio 1", "direction 30"}, QorVector(0, 2, 0, 1), QorVector(2 * c30, 2, -1, 1)},
        {"bounded above", {"ratio 1", "bounding true"}, QorVector(0, 5, 0, 1), QorVector(1, 5, 0, 1)},
        {"bounded below", {"ratio 1", "bounding true"}, QorVector(0, -3, 0, 1), QorVector(-1, -3, 0, 1)},
        {"unbounded", {"ratio 1"}, QorVector(0, 5, 0, 1), QorVector(5, 5, 0, 1)},
        {"weight 0.5 moves half as far", {"ratio 1", "weight 0.5"}, QorVector(0, 2, 0, 0.25), QorVector(1, 2, 0, 0.25)},
    };
    for (const PointCase& c : cases) {
        QorModifierSkew skew(nullptr, nullptr, 0);
        // A rejected line ends the whole test, since the point would otherwise be compared under
        // the wrong parameters.
        for (const char* line : c.setup)
            ASSERT_EQ(Script(skew, line), 1) << c.label << ": " << line;
        ExpectNear(skew.DeformPoint(c.input), c.expected, c.label);
    }
}

TEST(QorModifierSkew, TinyRatiosShearNothing) {
    // A ratio of 5e-8 counts as no shear on either side of zero. Applied literally it would move a
    // point at y = 7 by 3.5e-7, so the point must come back as it went in.
    for (double ratio : {0.0, 5e-8, -5e-8}) {
        QorModifierSkew skew(nullptr, nullptr, 0);
        skew.SetRatio(ratio);
        skew.SetDirection(45);
        const QorVector p(0.3, 7, -2, 1);
        ExpectSame(skew.DeformPoint(p), p, std::to_string(ratio));
    }
}

// The rotation is refreshed as soon as a point is deformed after a change, not only by the
// surface operations and the gizmo.
TEST(QorModifierSkew, APointDeformedAfterAChangeUsesTheNewDirectionAndAxis) {
    QorModifierSkew skew(nullptr, nullptr, 0);
    skew.SetRatio(1);
    // This call has to come before the changes: it makes the modifier work out its rotation for
    // direction 0, which the calls below must not reuse.
    ExpectNear(skew.DeformPoint(QorVector(0, 2, 0, 1)), QorVector(2, 2, 0, 1), "direction 0");
    skew.SetDirection(90);
    ExpectNear(skew.DeformPoint(QorVector(0, 2, 0, 1)), QorVector(0, 2, -2, 1), "direction 90");
    // The direction is still 90. Around axis z that points along +y, where axis y sent the shift
    // along -z.
    skew.SetAxis(kZ);
    ExpectNear(skew.DeformPoint(QorVector(0, 0, 2, 1)), QorVector(0, 2, 2, 1), "axis z");

    // A copy takes the refreshed rotation with the parameters.
    QorModifierSkew copy(nullptr, nullptr, 0);
    copy.CopyFrom(static_cast<const QorModifier&>(skew));
    ExpectNear(copy.DeformPoint(QorVector(0, 0, 2, 1)), QorVector(0, 2, 2, 1), "copy");
}

TEST(QorModifierSkew, ScriptWords) {
    QorModifierSkew skew(nullptr, nullptr, 0);
    ScriptAll(skew, {"ratio 500", "direction -720", "axis \"x\""});
    EXPECT_EQ(skew.GetRatio(), 500.0) << "script values are not clamped";
    EXPECT_EQ(skew.GetDirection(), -720.0);
    EXPECT_EQ(skew.GetAxis(), kX);
    // A result of 0 means the word is not one of this modifier's, 1 that the line was taken and -1
    // that its value was bad.
    EXPECT_EQ(Script(skew, "angle 3"), 0);

    struct Case {
        const char* line;
        const char* message;
    };
    const Case failures[] = {
        {"ratio x", "Float value expected."},
        {"direction", "Float value expected."},
        {"axis w", "[x,y,z] expected."},
        {"axis", "[x,y,z] expected."},
    };
    // A new modifier for each line lets the getters show that a failed line left the defaults,
    // ratio 0 and axis y, in place.
    for (const Case& c : failures) {
        QorModifierSkew fresh(nullptr, nullptr, 0);
        std::string error;
        EXPECT_EQ(Script(fresh, c.line, false, &error), -1) << c.line;
        EXPECT_EQ(error, c.message) << c.line;
        EXPECT_EQ(fresh.GetRatio(), 0.0) << c.line;
        EXPECT_EQ(fresh.GetAxis(), kY) << c.line;
    }
    QorModifierSkew tested(nullptr, nullptr, 0);
    EXPECT_EQ(Script(tested, "direction 30", true), 1);
    EXPECT_EQ(tested.GetDirection(), 0.0) << "test mode stores nothing";
}

TEST(QorModifierSkew, ChunkFields) {
    QorModifierSkew skew(nullptr, nullptr, 0);
    ScriptAll(skew,
              {"weight 0.5", "ratio -2", "direction 30", "axis z", "bounding true", "upperbound 3", "lowerbound -0.5"});
    // The fields are packed without padding and low byte first: three doubles, a four-byte axis, a
    // one-byte flag and two doubles, 45 bytes in all. The order is part of the format, so moving a
    // field breaks this comparison.
    const std::vector<uint8_t> golden = vantor_test::Hex("00 00 00 00 00 00 E0 3F"   // weight 0.5
                                                         "00 00 00 00 00 00 00 C0"   // ratio -2
                                                         "00 00 00 00 00 00 3E 40"   // direction 30
                                                         "02 00 00 00"               // axis z
                                                         "01"                        // bounding
                                                         "00 00 00 00 00 00 08 40"   // upper 3
                                                         "00 00 00 00 00 00 E0 BF"); // lower -0.5
    EXPECT_EQ(ClassFields(skew, 0x6204, 53), golden);
}

TEST(QorModifierSkew, CageShowsTheShearedSquaresAtTheBoundsWhateverTheBounding) {
    // Clamping leaves a coordinate that lies exactly on a bound as it is, so both rounds expect
    // the same cage.
    for (bool bounding : {false, true}) {
        SCOPED_TRACE(bounding);
        QorModifierSkew skew(nullptr, nullptr, 0);
        ScriptAll(skew, {"ratio 0.5", "direction 30", "upperbound 2", "lowerbound -1.5", "axis z"});
        skew.SetBounding(bounding);
        QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
        ASSERT_TRUE(skew.DrawGizmoTo(list));
        const DrawnCage cage = ReadCage(list);
        const auto upper = ShownSquare(skew, kZ, 2.0, 1.0);
        const auto lower = ShownSquare(skew, kZ, -1.5, 1.0);
        ExpectGroups(cage, {RingPairs(upper), RingPairs(lower), SpokePairs(upper, lower)});
        // Corner (-1, -1) at z = 2 moved by 0.5 × 2 along (cos 30, sin 30, 0).
        ExpectNear(upper[0], QorVector(-1 + std::cos(std::numbers::pi / 6), -0.5, 2, 1), "upper corner 0");
        std::vector<std::pair<QorVector, QorDrawColor>> markers = {{kOrigin, kGreen}};
        for (size_t i = 0; i < 4; ++i) {
            markers.emplace_back(upper[i], kRed);
            markers.emplace_back(lower[i], kRed);
        }
        ExpectMarkers(cage, markers);
    }
}

} // namespace
