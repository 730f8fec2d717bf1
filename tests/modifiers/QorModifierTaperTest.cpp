/*
 * Checks the taper modifier on single points, where each expected position can be computed by
 * hand, and then on its script words, saved fields and drawn cage. A test sets up a fresh modifier
 * through script lines or setters and compares what DeformPoint, the stored bytes or the draw list
 * give back. The helpers shared with other deformer tests do the parsing and comparing, so the
 * tables here hold little but inputs and results.
 */
#include "modifiers/QorModifierTaper.h"

#include "modifiers/DeformerTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace deformer_test;


// Each row gives the name, type, minimum, maximum, default and the two control ids. The taper axis
// has no row; it is set by script or setter and is not animated.
TEST(QorModifierTaper, TracksInTableOrder) {
    QorModifierTaper taper(nullptr, nullptr, 0);
    EXPECT_EQ(taper.GetName(), QorString("Taper"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(taper.IsApplied(i)) << i;
    ExpectTracks(taper.GetAnimatable(), {
                                            {"Weight", kDouble, 0, 1, 1, 1487, 1496},
                                            {"Ratio", kDouble, -100, 100, 0, 1005, 1511},
                                            {"Curvature", kDouble, -0.9, 0.9, 0, 1512, 1513},
                                            {"Apply X", kBool, 0, 1, 1, 1507, 0},
                                            {"Apply Y", kBool, 0, 1, 1, 1508, 0},
                                            {"Apply Z", kBool, 0, 1, 1, 1509, 0},
                                            {"Symmetry", kBool, 0, 1, 0, 1510, 0},
                                            {"Bounding", kBool, 0, 1, 0, 1493, 0},
                                            {"Upper Bound", kDouble, 0, 10000, 1, 1494, 1499},
                                            {"Lower Bound", kDouble, -10000, 0, -1, 1495, 1500},
                                        });
}

// One worked point: the script lines in setup are applied in order to a new modifier, then input
// must deform to expected. The label identifies the row when it fails.
struct TaperCase {
    const char* label;
    std::vector<const char*> setup;
    QorVector input;
    QorVector expected;
};

// With h as the coordinate along the axis and ratio 1, the other two coordinates are scaled by 1 +
// sign(h) x |h|^(1 + curvature). Curvature 0.5 at h = 0.25 gives 0.25^1.5 = 0.125 and a scale of
// 1.125; at h = -0.25 it gives 0.875. Symmetry drops the sign. Bounding limits the h used for the
// scale but not the point itself, so y = 3 stays 3 and is scaled by 2 as at the upper bound of 1.
// Weight 0.5 goes half of the way, from 1 to 1.25 instead of 1.5.
TEST(QorModifierTaper, WorkedValues) {
    const TaperCase cases[] = {
        {"above the centre", {"ratio 1"}, QorVector(1, 0.5, 1, 1), QorVector(1.5, 0.5, 1.5, 1)},
        {"below the centre", {"ratio 1"}, QorVector(1, -0.5, 1, 1), QorVector(0.5, -0.5, 0.5, 1)},
        {"symmetry", {"ratio 1", "symmetry true"}, QorVector(1, -0.5, 1, 1), QorVector(1.5, -0.5, 1.5, 1)},
        {"apply x off", {"ratio 1", "applyx false"}, QorVector(1, 0.5, 1, 1), QorVector(1, 0.5, 1.5, 1)},
        {"apply y off changes nothing on axis y",
         {"ratio 1", "applyy false"},
         QorVector(1, 0.5, 1, 1),
         QorVector(1.5, 0.5, 1.5, 1)},
        {"bounded: the scale of the upper bound",
         {"ratio 1", "bounding true"},
         QorVector(1, 3, 1, 1),
         QorVector(2, 3, 2, 1)},
        {"bounded: the scale of the lower bound",
         {"ratio 1", "bounding true"},
         QorVector(1, -3, 1, 0.5),
         QorVector(0, -3, 0, 0.5)},
        {"unbounded", {"ratio 1"}, QorVector(1, 3, 1, 1), QorVector(4, 3, 4, 1)},
        {"axis x", {"ratio 1", "axis x"}, QorVector(0.5, 1, 1, 1), QorVector(0.5, 1.5, 1.5, 1)},
        {"axis z", {"ratio 1", "axis z"}, QorVector(1, 1, 0.5, 1), QorVector(1.5, 1.5, 0.5, 1)},
        {"curvature 0.5 above",
         {"ratio 1", "curvature 0.5"},
         QorVector(1, 0.25, 1, 1),
         QorVector(1.125, 0.25, 1.125, 1)},
        {"curvature 0.5 below keeps the sign",
         {"ratio 1", "curvature 0.5"},
         QorVector(1, -0.25, 1, 1),
         QorVector(0.875, -0.25, 0.875, 1)},
        {"weight 0.5", {"ratio 1", "weight 0.5"}, QorVector(1, 0.5, 1, 1), QorVector(1.25, 0.5, 1.25, 1)},
        // Curvature -2 makes the exponent -1, which script values allow.
        {"a negative exponent", {"ratio 1", "curvature -2"}, QorVector(1, 0.5, 1, 1), QorVector(3, 0.5, 3, 1)},
        {"a negative exponent below",
         {"ratio 1", "curvature -2"},
         QorVector(1, -0.5, 1, 1),
         QorVector(-1, -0.5, -1, 1)},
    };
    for (const TaperCase& c : cases) {
        // A new modifier for each row, so that no setting carries over from the row before.
        QorModifierTaper taper(nullptr, nullptr, 0);
        // A rejected line ends the test, because the point would otherwise be compared under the
        // wrong settings.
        for (const char* line : c.setup)
            ASSERT_EQ(Script(taper, line), 1) << c.label << ": " << line;
        ExpectNear(taper.DeformPoint(c.input), c.expected, c.label);
    }
}

// When no finite scale exists the point must come back as it went in, not as infinity or NaN.
// Curvature -2 gives the exponent -1, and 0 to that power is infinite. Curvature -3 gives -2, and
// 1e-200 to that power would be 1e400, beyond the range of a double. A ratio of almost nothing
// also leaves the point alone, and -5e-8 shows that its size counts and not its sign.
TEST(QorModifierTaper, PointsStayWhereThePowerIsInfinite) {
    struct Case {
        const char* label;
        double ratio, curvature;
        QorVector point;
    };
    // Negative zero has its own row because raising it to the power -1 gives minus infinity, where
    // positive zero gives plus infinity.
    const Case cases[] = {
        {"ratio 0", 0, 0, QorVector(1, 0.5, 1, 1)},
        {"ratio below 1e-7", -5e-8, 0, QorVector(1, 0.5, 1, 1)},
        {"0 to a negative power", 1, -2, QorVector(1, 0, 1, 1)},
        {"-0 to a negative power", 1, -2, QorVector(1, -0.0, 1, 1)},
        {"an overflowing power", 1, -3, QorVector(1, 1e-200, 1, 1)},
    };
    for (const Case& c : cases) {
        QorModifierTaper taper(nullptr, nullptr, 0);
        taper.SetRatio(c.ratio);
        taper.SetCurvature(c.curvature);
        ExpectSame(taper.DeformPoint(c.point), c.point, c.label);
    }
}

// Covers the words the taper understands, the messages for unreadable values and the test mode.
// The ratio 250 lies outside the track's range of -100 to 100 and is still stored, and the axis
// letter may be upper case.
TEST(QorModifierTaper, ScriptWords) {
    QorModifierTaper taper(nullptr, nullptr, 0);
    ScriptAll(taper, {"ratio 250", "curvature -0.5", "applyx false", "applyy false", "applyz false", "symmetry true",
                      "axis Z"});
    EXPECT_EQ(taper.GetRatio(), 250.0) << "script values are not clamped";
    EXPECT_EQ(taper.GetCurvature(), -0.5);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(taper.IsApplied(i)) << i;
    EXPECT_TRUE(taper.IsSymmetric());
    EXPECT_EQ(taper.GetAxis(), QorModifierAxial::kAxisZ);
    // There is a word for each axis but none called apply, so the line is reported as unknown and
    // not as an error.
    EXPECT_EQ(Script(taper, "apply true"), 0);

    struct Case {
        const char* line;
        const char* message;
    };
    const Case failures[] = {
        {"ratio x", "Float value expected."},  {"curvature", "Float value expected."},
        {"applyx 3x", "Bool value expected."}, {"applyy", "Bool value expected."},
        {"applyz x", "Bool value expected."},  {"symmetry 0.5", "Bool value expected."},
        {"axis", "[x,y,z] expected."},         {"axis yz", "[x,y,z] expected."},
    };
    // Every failing line gets an untouched modifier, so the checks after it prove that the line
    // changed neither the ratio nor the flags.
    for (const Case& c : failures) {
        QorModifierTaper fresh(nullptr, nullptr, 0);
        std::string error;
        EXPECT_EQ(Script(fresh, c.line, false, &error), -1) << c.line;
        EXPECT_EQ(error, c.message) << c.line;
        EXPECT_EQ(fresh.GetRatio(), 0.0) << c.line;
        EXPECT_TRUE(fresh.IsApplied(0) && fresh.IsApplied(1) && fresh.IsApplied(2)) << c.line;
        EXPECT_FALSE(fresh.IsSymmetric()) << c.line;
    }
    QorModifierTaper tested(nullptr, nullptr, 0);
    EXPECT_EQ(Script(tested, "applyx false", true), 1);
    EXPECT_TRUE(tested.IsApplied(0)) << "test mode stores nothing";
}

// Fixes the order and width of the saved fields: three doubles, a four-byte axis, five one-byte
// flags and two doubles, 49 bytes in all. Reordering or resizing a field would change how existing
// data is read.
TEST(QorModifierTaper, ChunkFields) {
    QorModifierTaper taper(nullptr, nullptr, 0);
    // Most values differ from their defaults and from each other, so two swapped fields cannot
    // cancel out. Bounding and the lower bound are left alone and show that defaults are written
    // too.
    ScriptAll(taper,
              {"weight 0.25", "ratio -2", "curvature 0.5", "axis x", "applyy false", "symmetry true", "upperbound 4"});
    const std::vector<uint8_t> golden = vantor_test::Hex("00 00 00 00 00 00 D0 3F"   // weight 0.25
                                                         "00 00 00 00 00 00 00 C0"   // ratio -2
                                                         "00 00 00 00 00 00 E0 3F"   // curvature 0.5
                                                         "00 00 00 00"               // axis x
                                                         "01 00 01"                  // apply x, y, z
                                                         "01"                        // symmetry
                                                         "00"                        // bounding
                                                         "00 00 00 00 00 00 10 40"   // upper 4
                                                         "00 00 00 00 00 00 F0 BF"); // lower -1
    EXPECT_EQ(ClassFields(taper, 0x6203, 57), golden);
}

// The cage consists of three squares, at the centre and at both bounds, deformed like any other
// point. Bounding stays off here, so the bounds are drawn even when they do not limit the taper.
// At -1.5 the scale is 1 - 0.75 = 0.25, which the weight blends to 1 - 0.75 x 0.75 = 0.4375.
TEST(QorModifierTaper, CageShowsTheTaperedSquares) {
    // Two axes are tried so that a cage fixed to y would fail; on x the height moves into the
    // first coordinate.
    for (int32_t axis : {kY, kX}) {
        SCOPED_TRACE(axis);
        QorModifierTaper taper(nullptr, nullptr, 0);
        ScriptAll(taper, {"ratio 0.5", "upperbound 2", "lowerbound -1.5", "weight 0.75"});
        taper.SetAxis(axis);
        QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
        ASSERT_TRUE(taper.DrawGizmoTo(list));
        const DrawnCage cage = ReadCage(list);
        const auto centre = ShownSquare(taper, axis, 0.0, 1.0);
        const auto upper = ShownSquare(taper, axis, 2.0, 1.0);
        const auto lower = ShownSquare(taper, axis, -1.5, 1.0);
        // Five groups of lines are expected: the spokes from each bound to the centre square, then
        // the outlines of the three squares.
        ExpectGroups(cage, {SpokePairs(upper, centre), SpokePairs(lower, centre), RingPairs(centre), RingPairs(upper),
                            RingPairs(lower)});
        // Corner (1, 1) at the upper bound, scaled by 1 + 0.5 × 2 and blended by the weight 0.75.
        ExpectNear(upper[2], axis == kY ? QorVector(1.75, 2, 1.75, 1) : QorVector(2, 1.75, 1.75, 1), "upper corner");
        // One green marker at the origin and one on each of the twelve corners, blue for the
        // centre square and red for both bounds, thirteen in all.
        std::vector<std::pair<QorVector, QorDrawColor>> markers = {{kOrigin, kGreen}};
        for (size_t i = 0; i < 4; ++i) {
            markers.emplace_back(centre[i], kBlue);
            markers.emplace_back(upper[i], kRed);
            markers.emplace_back(lower[i], kRed);
        }
        ExpectMarkers(cage, markers);
    }
}

} // namespace
