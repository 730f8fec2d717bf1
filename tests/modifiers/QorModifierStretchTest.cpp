/*
 * Checks the stretch deformer, which scales a point along the axis and narrows or widens it across
 * the axis to match. Ratio and multiplier are turned into two coefficients, an axial scale and a
 * curvature, which one test reads directly and the worked values apply to points. The coefficients
 * are kept between calls, so another test changes parameters between deformations and copies the
 * modifier. The remaining tests cover tracks, script words, stored bytes and the cage, each on
 * modifiers of its own.
 */
#include "modifiers/QorModifierStretch.h"

#include "modifiers/DeformerTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace deformer_test;


TEST(QorModifierStretch, TracksInTableOrder) {
    QorModifierStretch stretch(nullptr, nullptr, 0);
    EXPECT_EQ(stretch.GetName(), QorString("Stretch"));
    // Ratio and multiplier both start at 0, so a new modifier moves nothing. The ranges describe
    // the tracks only; script lines may store values beyond them.
    ExpectTracks(stretch.GetAnimatable(), {
                                              {"Weight", kDouble, 0, 1, 1, 1487, 1496},
                                              {"Ratio", kDouble, -100, 100, 0, 1005, 1511},
                                              {"Multiplier", kDouble, -10, 10, 0, 1519, 1520},
                                              {"Bounding", kBool, 0, 1, 0, 1493, 0},
                                              {"Upper Bound", kDouble, 0, 10000, 1, 1494, 1499},
                                              {"Lower Bound", kDouble, -10000, 0, -1, 1495, 1500},
                                          });
}

TEST(QorModifierStretch, AxialScaleAndCurvatureFollowRatioAndMultiplier) {
    struct Case {
        double ratio, multiplier, axialScale, curvature;
    };
    // The axial scale is 1 + ratio for a positive ratio and 1 / (1 - ratio) for a negative one, so
    // 1 and -1 give 2 and 0.5. The multiplier m changes the size of the ratio to r = |ratio| × (1
    // + m), or |ratio| / (1 - m) when m is negative. The width at the middle is 1 / (1 + r) when
    // stretching and 1 + r when squashing, and the curvature is 4 × (width - 1). Ratio 1 with m =
    // 1 gives r = 2, width 1/3 and curvature -8/3.
    const Case cases[] = {
        {1, 0, 2, -2},   {1, -2, 2, -1},   {1, 1, 2, -8.0 / 3.0}, {3, 0, 4, -3}, {-1, 0, 0.5, 4},
        {-1, 1, 0.5, 8}, {-1, -1, 0.5, 2}, {-3, 0, 0.25, 12},     {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        QorModifierStretch stretch(nullptr, nullptr, 0);
        stretch.SetRatio(c.ratio);
        stretch.SetMultiplier(c.multiplier);
        const std::string label = std::to_string(c.ratio) + ", " + std::to_string(c.multiplier);
        EXPECT_NEAR(stretch.GetAxialScale(), c.axialScale, 1e-12) << label;
        EXPECT_NEAR(stretch.GetCurvature(), c.curvature, 1e-12) << label;
    }
}

// One point to stretch, with the script lines that prepare the modifier and a label for failures.
struct StretchCase {
    const char* label;
    std::vector<const char*> setup;
    QorVector input;
    QorVector expected;
};

TEST(QorModifierStretch, WorkedValues) {
    // With u running from 0 at the lower bound to 1 at the upper, the width is 1 + curvature × u ×
    // (1 - u). Ratio 1 has curvature -2: the middle gives 1 - 2 × 0.25 = 0.5, both bounds give 1,
    // and u = 2 gives 1 + 4 = 5. Bounding clamps u but not the axial scaling, so y = 3 still goes
    // to 6. That scaling starts from the origin whatever the bounds: with bounds 1 and 3, y = 2
    // becomes 4.
    const StretchCase cases[] = {
        {"the middle pinches", {"ratio 1"}, QorVector(1, 0, 0, 1), QorVector(0.5, 0, 0, 1)},
        {"the upper bound", {"ratio 1"}, QorVector(1, 1, 0, 1), QorVector(1, 2, 0, 1)},
        {"the lower bound", {"ratio 1"}, QorVector(1, -1, 0, 1), QorVector(1, -2, 0, 1)},
        {"squashed, the middle swells", {"ratio -1"}, QorVector(1, 0, 0, 1), QorVector(2, 0, 0, 1)},
        {"squashed along the axis", {"ratio -1"}, QorVector(0, 1, 0, 1), QorVector(0, 0.5, 0, 1)},
        {"a negative multiplier pinches less",
         {"ratio 1", "multiplier -2"},
         QorVector(1, 0, 1, 1),
         QorVector(0.75, 0, 0.75, 1)},
        {"unbounded, u = 2", {"ratio 1"}, QorVector(1, 3, 0, 1), QorVector(5, 6, 0, 1)},
        {"bounded, u = 1, still stretched", {"ratio 1", "bounding true"}, QorVector(1, 3, 0, 1), QorVector(1, 6, 0, 1)},
        {"axis x", {"ratio 1", "axis x"}, QorVector(0, 1, 1, 1), QorVector(0, 0.5, 0.5, 1)},
        {"axis z", {"ratio 1", "axis z"}, QorVector(1, 1, 1, 1), QorVector(1, 1, 2, 1)},
        {"other bounds", {"ratio 1", "upperbound 3", "lowerbound 1"}, QorVector(1, 2, 0, 1), QorVector(0.5, 4, 0, 1)},
        {"weight 0.5", {"ratio 1", "weight 0.5"}, QorVector(1, 1, 0, 0.5), QorVector(1, 1.5, 0, 0.5)},
    };
    for (const StretchCase& c : cases) {
        QorModifierStretch stretch(nullptr, nullptr, 0);
        for (const char* line : c.setup)
            ASSERT_EQ(Script(stretch, line), 1) << c.label << ": " << line;
        ExpectNear(stretch.DeformPoint(c.input), c.expected, c.label);
    }
}

TEST(QorModifierStretch, PointsStayWithoutARatioOrABand) {
    struct Case {
        const char* label;
        double ratio, upper, lower;
    };
    // Equal bounds leave u without a value, so even ratio 1 moves nothing there, not even along
    // the axis.
    const Case cases[] = {
        {"ratio 0", 0, 1, -1},
        {"ratio below 1e-7", 5e-8, 1, -1},
        {"equal bounds", 1, 0, 0},
    };
    for (const Case& c : cases) {
        QorModifierStretch stretch(nullptr, nullptr, 0);
        stretch.SetRatio(c.ratio);
        stretch.SetUpperBound(c.upper);
        stretch.SetLowerBound(c.lower);
        // One point lies in the middle of the default band and one below it, with different fourth
        // components, which must come back as well.
        for (const QorVector& p : {QorVector(1, 0, 1, 1), QorVector(0.5, -2, 3, 0.5)})
            ExpectSame(stretch.DeformPoint(p), p, c.label);
    }
}

// The coefficients are refreshed as soon as a point is deformed after a change, not only by the
// surface operations and the gizmo.
TEST(QorModifierStretch, APointDeformedAfterAChangeUsesTheNewCoefficients) {
    QorModifierStretch stretch(nullptr, nullptr, 0);
    stretch.SetRatio(1);
    // Makes the modifier work out its coefficients for ratio 1 before they go out of date. Without
    // this call the later checks could not tell a refresh from a first calculation.
    ExpectNear(stretch.DeformPoint(QorVector(1, 0, 0, 1)), QorVector(0.5, 0, 0, 1), "ratio 1");
    stretch.SetRatio(-1);
    ExpectNear(stretch.DeformPoint(QorVector(1, 0, 0, 1)), QorVector(2, 0, 0, 1), "ratio -1");
    // The ratio is still -1, so the curvature rises from 4 to 8 and the middle width from 2 to 1 +
    // 8 × 0.25 = 3.
    stretch.SetMultiplier(1);
    ExpectNear(stretch.DeformPoint(QorVector(1, 0, 0, 1)), QorVector(3, 0, 0, 1), "multiplier 1");

    QorModifierStretch copy(nullptr, nullptr, 0);
    copy.CopyFrom(static_cast<const QorModifier&>(stretch));
    // Read before the copy deforms anything, so the curvature must be right straight after
    // copying.
    EXPECT_EQ(copy.GetCurvature(), 8.0);
    ExpectNear(copy.DeformPoint(QorVector(1, 0, 0, 1)), QorVector(3, 0, 0, 1), "copy");
}

TEST(QorModifierStretch, ScriptWords) {
    QorModifierStretch stretch(nullptr, nullptr, 0);
    ScriptAll(stretch, {"ratio 500", "multiplier -20", "axis x"});
    EXPECT_EQ(stretch.GetRatio(), 500.0) << "script values are not clamped";
    EXPECT_EQ(stretch.GetMultiplier(), -20.0);
    EXPECT_EQ(stretch.GetAxis(), kX);
    // "direction" is a word of the skew deformer; here it is passed over with 0 and no error.
    EXPECT_EQ(Script(stretch, "direction 3"), 0);

    struct Case {
        const char* line;
        const char* message;
    };
    // The list covers a value that does not parse, a missing value, and an axis name that merely
    // starts with a valid letter.
    const Case failures[] = {
        {"ratio x", "Float value expected."},
        {"multiplier", "Float value expected."},
        {"axis", "[x,y,z] expected."},
        {"axis xyz", "[x,y,z] expected."},
    };
    for (const Case& c : failures) {
        QorModifierStretch fresh(nullptr, nullptr, 0);
        std::string error;
        EXPECT_EQ(Script(fresh, c.line, false, &error), -1) << c.line;
        EXPECT_EQ(error, c.message) << c.line;
        EXPECT_EQ(fresh.GetRatio(), 0.0) << c.line;
        EXPECT_EQ(fresh.GetMultiplier(), 0.0) << c.line;
        EXPECT_EQ(fresh.GetAxis(), kY) << c.line;
    }
    QorModifierStretch tested(nullptr, nullptr, 0);
    // Accepted with 1 as in a normal run, but the multiplier must keep its default.
    EXPECT_EQ(Script(tested, "multiplier 3", true), 1);
    EXPECT_EQ(tested.GetMultiplier(), 0.0) << "test mode stores nothing";
}

TEST(QorModifierStretch, ChunkFields) {
    QorModifierStretch stretch(nullptr, nullptr, 0);
    ScriptAll(stretch,
              {"weight 0.5", "ratio -2", "multiplier 4", "axis z", "bounding true", "upperbound 3", "lowerbound -0.5"});
    // The layout is weight, ratio, multiplier, axis as four bytes, bounding as one byte, then the
    // upper and the lower bound, 45 bytes in all. The axial scale and the curvature are not
    // stored, as they follow from ratio and multiplier.
    const std::vector<uint8_t> golden = vantor_test::Hex("00 00 00 00 00 00 E0 3F"   // weight 0.5
                                                         "00 00 00 00 00 00 00 C0"   // ratio -2
                                                         "00 00 00 00 00 00 10 40"   // multiplier 4
                                                         "02 00 00 00"               // axis z
                                                         "01"                        // bounding
                                                         "00 00 00 00 00 00 08 40"   // upper 3
                                                         "00 00 00 00 00 00 E0 BF"); // lower -0.5
    EXPECT_EQ(ClassFields(stretch, 0x6206, 53), golden);
}

TEST(QorModifierStretch, CageShowsTheStretchedSquares) {
    QorModifierStretch stretch(nullptr, nullptr, 0);
    ScriptAll(stretch, {"ratio 1", "upperbound 2", "lowerbound -1.5", "axis z"});
    QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
    ASSERT_TRUE(stretch.DrawGizmoTo(list));
    const DrawnCage cage = ReadCage(list);
    // The bounds are uneven, so the square at 0 is not at the narrowest place: u = 1.5 / 3.5,
    // about 0.43, and the width is about 0.51.
    const auto zero = ShownSquare(stretch, kZ, 0.0, 1.0);
    const auto top = ShownSquare(stretch, kZ, 2.0, 1.0);
    const auto bottom = ShownSquare(stretch, kZ, -1.5, 1.0);
    ExpectGroups(cage,
                 {SpokePairs(top, zero), SpokePairs(bottom, zero), RingPairs(zero), RingPairs(top), RingPairs(bottom)});
    // Fixes one corner by number, because the other expected squares come from the modifier under
    // test. At the upper bound u = 1 keeps the width at 1, and z = 2 doubles to 4.
    ExpectNear(top[2], QorVector(1, 1, 4, 1), "the top is at 1 across and doubled along");
    std::vector<std::pair<QorVector, QorDrawColor>> markers = {{kOrigin, kGreen}};
    // The square at 0 is marked in blue and the two at the bounds in red, with the origin in
    // green.
    for (size_t i = 0; i < 4; ++i) {
        markers.emplace_back(zero[i], kBlue);
        markers.emplace_back(top[i], kRed);
        markers.emplace_back(bottom[i], kRed);
    }
    ExpectMarkers(cage, markers);
}

} // namespace
