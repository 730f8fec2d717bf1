/*
 * Checks the squeeze deformer, which combines a bulge along the axis with a taper across it. The
 * bulge multiplies the distance from a pivot by a factor C that depends on how far the point is
 * from the axis; the taper scales the other two coordinates by 1 + ratio × b^curvature, where b is
 * the position within the bounds. The worked cases first take the two effects apart, then combine
 * them with the lower part switched off, with bounding and with factors that have no finite value.
 * Further tests cover the tracks, script words, stored bytes and the cage.
 */
#include "modifiers/QorModifierSqueeze.h"

#include "modifiers/DeformerTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace deformer_test;


TEST(QorModifierSqueeze, TracksInTableOrder) {
    QorModifierSqueeze squeeze(nullptr, nullptr, 0);
    EXPECT_EQ(squeeze.GetName(), QorString("Squeeze"));
    EXPECT_TRUE(squeeze.IsModifyingLowerPart());
    // As with the other deformers, each row holds name, type, range and default before its last
    // two integers. Most defaults are neutral, but the taper curvature starts at 2, and the taper
    // cases rely on that wherever they do not set it.
    ExpectTracks(squeeze.GetAnimatable(), {
                                              {"Weight", kDouble, 0, 1, 1, 1487, 1496},
                                              {"Bulge Ratio", kDouble, -100, 10, 0, 1524, 1526},
                                              {"Bulge Curvature", kDouble, -10, 10, 0, 1525, 1527},
                                              {"Bulge Radius Scale", kDouble, 0, 10000, 1, 1532, 1531},
                                              {"Taper Ratio", kDouble, -100, 100, 0, 1523, 1522},
                                              {"Taper Curvature", kDouble, 0, 10, 2, 1007, 1521},
                                              {"Bounding", kBool, 0, 1, 0, 1493, 0},
                                              {"Modify Lower Part", kBool, 0, 1, 1, 1533, 0},
                                              {"Upper Bound", kDouble, 0, 10000, 1, 1494, 1499},
                                              {"Lower Bound", kDouble, -10000, 0, -1, 1495, 1500},
                                          });
}

// One point to squeeze: script lines applied in order, the point that goes in and the point that
// must come out.
struct SqueezeCase {
    const char* label;
    std::vector<const char*> setup;
    QorVector input;
    QorVector expected;
};

// Shared by the worked-value tests. Each case gets a new modifier, so a row depends only on its
// own setup lines and the defaults. A line that is not accepted returns from this function and
// skips the remaining rows.
void RunSqueezeCases(const std::vector<SqueezeCase>& cases) {
    for (const SqueezeCase& c : cases) {
        QorModifierSqueeze squeeze(nullptr, nullptr, 0);
        for (const char* line : c.setup)
            ASSERT_EQ(Script(squeeze, line), 1) << c.label << ": " << line;
        ExpectNear(squeeze.DeformPoint(c.input), c.expected, c.label);
    }
}

TEST(QorModifierSqueeze, BulgeWorkedValues) {
    // With the default lower bound of -1 the new coordinate is -1 + (y + 1) × C. At y = 0.5 and C
    // = 4 that is -1 + 1.5 × 4 = 5, and C = 0 drops the point onto the lower bound. A positive
    // curvature makes C fall with the distance from the axis, a negative one makes it grow. The
    // distance is measured across the axis, so (0.6, 0.8) counts as 1, and the radius scale
    // multiplies it before C is found.
    RunSqueezeCases({
        {"curvature 0 doubles y about the lower bound", {"bulgeratio 1"}, QorVector(0, 0, 0, 1), QorVector(0, 1, 0, 1)},
        {"the lower bound stays", {"bulgeratio 1"}, QorVector(0, -1, 0, 1), QorVector(0, -1, 0, 1)},
        {"curvature 1, on the axis: C = 4",
         {"bulgeratio 1", "bulgecurvature 1"},
         QorVector(0, 0.5, 0, 1),
         QorVector(0, 5, 0, 1)},
        {"curvature 1, distance 1: C = 2",
         {"bulgeratio 1", "bulgecurvature 1"},
         QorVector(0.6, 0.5, 0.8, 1),
         QorVector(0.6, 2, 0.8, 1)},
        {"curvature 1, distance 2: C = 0",
         {"bulgeratio 1", "bulgecurvature 1"},
         QorVector(2, 0.5, 0, 1),
         QorVector(2, -1, 0, 1)},
        {"radius scale 0: every point as on the axis",
         {"bulgeratio 1", "bulgecurvature 1", "bulgeradius 0"},
         QorVector(2, 0.5, 0, 1),
         QorVector(2, 5, 0, 1)},
        {"radius scale 0.5 halves the distance",
         {"bulgeratio 1", "bulgecurvature 1", "bulgeradius 0.5"},
         QorVector(2, 0.5, 0, 1),
         QorVector(2, 2, 0, 1)},
        {"curvature -1, on the axis: C = 0",
         {"bulgeratio 1", "bulgecurvature -1"},
         QorVector(0, 0.5, 0, 1),
         QorVector(0, -1, 0, 1)},
        {"curvature -1, distance 1: C = 2",
         {"bulgeratio 1", "bulgecurvature -1"},
         QorVector(1, 0.5, 0, 1),
         QorVector(1, 2, 0, 1)},
        {"curvature 0.25, distance 4: C = 1",
         {"bulgeratio 1", "bulgecurvature 0.25"},
         QorVector(0, 0.5, 4, 1),
         QorVector(0, 0.5, 4, 1)},
        {"curvature 0.25, on the axis: C = 3",
         {"bulgeratio 1", "bulgecurvature 0.25"},
         QorVector(0, 0.5, 0, 1),
         QorVector(0, 3.5, 0, 1)},
        {"axis x", {"bulgeratio 1", "axis x"}, QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1)},
        {"axis z", {"bulgeratio 1", "axis z"}, QorVector(0, 0, 0, 1), QorVector(0, 0, 1, 1)},
    });
}

TEST(QorModifierSqueeze, TaperWorkedValues) {
    // With the default bounds b = (y + 1) / 2. At y = 0 that is 0.5, and curvature 2 gives the
    // scale 1 + 0.5² = 1.25. Below the band b is negative and the power keeps its sign: y = -3
    // gives b = -1 and the scale 1 - 1 = 0, also for curvature 0. At b = 0 exactly, curvature 0
    // gives 0^0 = 1 and thus a scale of 2.
    RunSqueezeCases({
        {"y = 1 doubles x and z", {"taperratio 1"}, QorVector(1, 1, 1, 1), QorVector(2, 1, 2, 1)},
        {"y = 0 scales by 1.25", {"taperratio 1"}, QorVector(1, 0, 1, 1), QorVector(1.25, 0, 1.25, 1)},
        {"y = -1 unchanged", {"taperratio 1"}, QorVector(1, -1, 1, 1), QorVector(1, -1, 1, 1)},
        {"y = -3 (b = -1) scales by 0", {"taperratio 1"}, QorVector(1, -3, 1, 1), QorVector(0, -3, 0, 1)},
        {"curvature 0 at b = 0: 0^0 = 1",
         {"taperratio 1", "tapercurvature 0"},
         QorVector(1, -1, 1, 1),
         QorVector(2, -1, 2, 1)},
        {"curvature 0 below the band",
         {"taperratio 1", "tapercurvature 0"},
         QorVector(1, -3, 1, 1),
         QorVector(0, -3, 0, 1)},
        {"axis x scales y and z", {"taperratio 1", "axis x"}, QorVector(1, 1, 1, 1), QorVector(1, 2, 2, 1)},
        {"weight 0.5", {"taperratio 1", "weight 0.5"}, QorVector(1, 1, 1, 0.5), QorVector(1.5, 1, 1.5, 0.5)},
    });
}

TEST(QorModifierSqueeze, ModifyLowerPartOffPivotsOnTheOrigin) {
    // With the lower part off, b is measured from the origin and the upper bound is widened by
    // 0.01, so y = 0.5 gives 0.5 / 1.01, about 0.495. The case below uses curvature 1 so that b
    // itself appears in the result.
    const double b = 0.5 / 1.01;
    // The bulge also changes its pivot here: y = 0.5 with C = 2 becomes 1, where the lower bound
    // as pivot would give 2. Points at or below 0 are left alone by both effects.
    RunSqueezeCases({
        {"below 0 nothing moves",
         {"modifylower false", "taperratio 1", "bulgeratio 1"},
         QorVector(1, -0.5, 1, 1),
         QorVector(1, -0.5, 1, 1)},
        {"at 0 nothing moves",
         {"modifylower false", "taperratio 1", "bulgeratio 1"},
         QorVector(1, 0, 1, 1),
         QorVector(1, 0, 1, 1)},
        {"above 0: b = y / (upper + 0.01)",
         {"modifylower false", "taperratio 1", "tapercurvature 1"},
         QorVector(1, 0.5, 1, 1),
         QorVector(1 + b, 0.5, 1 + b, 1)},
        {"the axial scaling is about 0",
         {"modifylower false", "bulgeratio 1"},
         QorVector(0, 0.5, 0, 1),
         QorVector(0, 1, 0, 1)},
        {"an upper bound below -0.01 gives b = 0",
         {"modifylower false", "taperratio 1", "upperbound -2"},
         QorVector(1, 0.5, 1, 1),
         QorVector(1, 0.5, 1, 1)},
    });
}

TEST(QorModifierSqueeze, BoundingClampsTheFactorsNotTheScaledCoordinate) {
    // At y = 3 the unbounded b is 2 and the taper scales by 1 + 2² = 5; bounded, b stops at 1 and
    // the scale at 2. The axial result is -1 + 4 × 2 = 7 both times, since the coordinate being
    // scaled is not clamped. At y = -3 b stops at 0, so x and z stay, while y still moves to -1 -
    // 2 × 2 = -5.
    RunSqueezeCases({
        {"beyond the upper bound",
         {"bulgeratio 1", "taperratio 1", "bounding true"},
         QorVector(1, 3, 1, 1),
         QorVector(2, 7, 2, 1)},
        {"unbounded", {"bulgeratio 1", "taperratio 1"}, QorVector(1, 3, 1, 1), QorVector(5, 7, 5, 1)},
        {"beyond the lower bound",
         {"bulgeratio 1", "taperratio 1", "bounding true"},
         QorVector(1, -3, 1, 1),
         QorVector(1, -5, 1, 1)},
        {"modify lower off, bounded below 0",
         {"modifylower false", "bulgeratio 1", "bounding true", "lowerbound 0.5"},
         QorVector(1, 0.25, 1, 1),
         QorVector(1, 0.5, 1, 1)},
    });
}

TEST(QorModifierSqueeze, PointsStayWhereTheFactorsAreUndefined) {
    struct Case {
        const char* label;
        std::vector<const char*> setup;
        QorVector point;
    };
    // Each row leads to a factor without a finite value: a band of zero height, a divisor of -0.01
    // + 0.01, zero raised to a negative power, and a power too large for a double. The point must
    // then come back whole, with neither effect applied in part.
    const Case cases[] = {
        {"equal bounds", {"taperratio 1", "bulgeratio 1", "upperbound 0", "lowerbound 0"}, QorVector(1, 0.5, 1, 1)},
        {"upper bound + 0.01 = 0", {"taperratio 1", "modifylower false", "upperbound -0.01"}, QorVector(1, 0.5, 1, 1)},
        {"0 to a negative taper curvature", {"taperratio 1", "tapercurvature -1"}, QorVector(1, -1, 1, 1)},
        {"an overflowing bulge power", {"bulgeratio 1", "bulgecurvature 10"}, QorVector(1e40, 0.5, 1, 1)},
    };
    for (const Case& c : cases) {
        QorModifierSqueeze squeeze(nullptr, nullptr, 0);
        for (const char* line : c.setup)
            ASSERT_EQ(Script(squeeze, line), 1) << c.label << ": " << line;
        ExpectSame(squeeze.DeformPoint(c.point), c.point, c.label);
    }
    // The same negative taper curvature away from b = 0 is a finite power.
    QorModifierSqueeze squeeze(nullptr, nullptr, 0);
    ScriptAll(squeeze, {"taperratio 1", "tapercurvature -1"});
    // Here b = 0.5 and 0.5^-1 = 2, so the taper scales by 1 + 2 = 3. A negative curvature is thus
    // refused only where it divides by zero.
    ExpectNear(squeeze.DeformPoint(QorVector(1, 0, 1, 1)), QorVector(3, 0, 3, 1), "b = 0.5");
}

TEST(QorModifierSqueeze, ScriptWords) {
    QorModifierSqueeze squeeze(nullptr, nullptr, 0);
    // The bulge ratio of 50 and the taper curvature of 20 both exceed their track ranges, which
    // shows that the script path stores what it is given.
    ScriptAll(squeeze, {"bulgeratio 50", "bulgecurvature -3", "bulgeradius 2", "taperratio -4", "tapercurvature 20",
                        "modifylower false", "axis z"});
    EXPECT_EQ(squeeze.GetBulgeRatio(), 50.0) << "script values are not clamped";
    EXPECT_EQ(squeeze.GetBulgeCurvature(), -3.0);
    EXPECT_EQ(squeeze.GetBulgeRadiusScale(), 2.0);
    EXPECT_EQ(squeeze.GetTaperRatio(), -4.0);
    EXPECT_EQ(squeeze.GetTaperCurvature(), 20.0);
    EXPECT_FALSE(squeeze.IsModifyingLowerPart());
    EXPECT_EQ(squeeze.GetAxis(), kZ);
    // The script word is the short "bulgeradius", although the track and the getter speak of a
    // radius scale. Unknown words give 0 and not an error.
    EXPECT_EQ(Script(squeeze, "bulgeradiusscale 2"), 0);
    EXPECT_EQ(Script(squeeze, "ratio 2"), 0);

    struct Case {
        const char* line;
        const char* message;
    };
    const Case failures[] = {
        {"bulgeratio x", "Float value expected."},
        {"bulgecurvature", "Float value expected."},
        {"bulgeradius x", "Float value expected."},
        {"taperratio x", "Float value expected."},
        {"tapercurvature x", "Float value expected."},
        {"modifylower 2x", "Bool value expected."},
        {"axis", "[x,y,z] expected."},
        {"axis q", "[x,y,z] expected."},
    };
    // The three getters checked after a failure cover a zero default, a non-zero default and a
    // flag that starts as true, so a value overwritten with zero would show up in the last two.
    for (const Case& c : failures) {
        QorModifierSqueeze fresh(nullptr, nullptr, 0);
        std::string error;
        EXPECT_EQ(Script(fresh, c.line, false, &error), -1) << c.line;
        EXPECT_EQ(error, c.message) << c.line;
        EXPECT_EQ(fresh.GetBulgeRatio(), 0.0) << c.line;
        EXPECT_EQ(fresh.GetTaperCurvature(), 2.0) << c.line;
        EXPECT_TRUE(fresh.IsModifyingLowerPart()) << c.line;
    }
    QorModifierSqueeze tested(nullptr, nullptr, 0);
    // The line is parsed and reported as accepted, but with the test argument set to true the flag
    // must keep its default.
    EXPECT_EQ(Script(tested, "modifylower false", true), 1);
    EXPECT_TRUE(tested.IsModifyingLowerPart()) << "test mode stores nothing";
}

TEST(QorModifierSqueeze, ChunkFields) {
    QorModifierSqueeze squeeze(nullptr, nullptr, 0);
    ScriptAll(squeeze, {"weight 0.5", "bulgeratio -2", "bulgecurvature 3", "bulgeradius 0.25", "taperratio 4", "axis x",
                        "bounding true", "modifylower false", "upperbound 3", "lowerbound -0.5"});
    // Eleven fields without padding, 70 bytes in all: the six shape doubles, the axis, two
    // one-byte flags and the two bounds. No script line sets the taper curvature, so its 2 is the
    // default being written. The lower-part flag sits between the bounding flag and the bounds.
    const std::vector<uint8_t> golden = vantor_test::Hex("00 00 00 00 00 00 E0 3F"   // weight 0.5
                                                         "00 00 00 00 00 00 00 C0"   // bulge ratio -2
                                                         "00 00 00 00 00 00 08 40"   // bulge curvature 3
                                                         "00 00 00 00 00 00 D0 3F"   // bulge radius scale 0.25
                                                         "00 00 00 00 00 00 10 40"   // taper ratio 4
                                                         "00 00 00 00 00 00 00 40"   // taper curvature 2
                                                         "00 00 00 00"               // axis x
                                                         "01"                        // bounding
                                                         "00"                        // modify lower part
                                                         "00 00 00 00 00 00 08 40"   // upper 3
                                                         "00 00 00 00 00 00 E0 BF"); // lower -0.5
    EXPECT_EQ(ClassFields(squeeze, 0x6207, 78), golden);
}

TEST(QorModifierSqueeze, CageShowsTheBulgeProfileOnTop) {
    QorModifierSqueeze squeeze(nullptr, nullptr, 0);
    ScriptAll(squeeze, {"bulgeratio 0.5", "bulgecurvature 1", "taperratio 0.5", "upperbound 2", "lowerbound -1.5"});
    QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
    ASSERT_TRUE(squeeze.DrawGizmoTo(list));
    const DrawnCage cage = ReadCage(list);
    // The expected squares come from the modifier itself, so this test checks which squares are
    // drawn and how they are joined, while the numbers are left to the worked cases. The last
    // argument shrinks the square: the top appears at full size, 0.6 and 0.2 to show how the bulge
    // varies towards the axis.
    const auto zero = ShownSquare(squeeze, kY, 0.0, 1.0);
    const auto top = ShownSquare(squeeze, kY, 2.0, 1.0);
    const auto inner = ShownSquare(squeeze, kY, 2.0, 0.6);
    const auto core = ShownSquare(squeeze, kY, 2.0, 0.2);
    const auto bottom = ShownSquare(squeeze, kY, -1.5, 1.0);
    // Spokes join the top and the bottom to the square at 0, and the three top squares to each
    // other from the outside in.
    ExpectGroups(cage, {SpokePairs(top, zero), SpokePairs(bottom, zero), RingPairs(zero), RingPairs(top),
                        SpokePairs(top, inner), RingPairs(inner), SpokePairs(inner, core), RingPairs(core),
                        RingPairs(bottom)});
    EXPECT_GT(core[0].y, top[0].y) << "nearer the axis the bulge lifts the top further";
    std::vector<std::pair<QorVector, QorDrawColor>> markers = {{kOrigin, kGreen}};
    // Corners in the plane of 0 are blue and the others red, apart from the single green marker at
    // the origin.
    for (size_t i = 0; i < 4; ++i) {
        markers.emplace_back(zero[i], kBlue);
        markers.emplace_back(top[i], kRed);
        markers.emplace_back(inner[i], kRed);
        markers.emplace_back(core[i], kRed);
        markers.emplace_back(bottom[i], kRed);
    }
    ExpectMarkers(cage, markers);
}

} // namespace
