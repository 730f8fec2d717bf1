/*
 * Checks the settings shared by the importers, and the text helpers of the import scene, on plain
 * values without a world. Points are collected into bounds, the bounds give a centre, and the
 * centre then shifts the points that are transformed with centring. Several tests change one
 * settings object step by step, so each expectation depends on the fields set above it. The helper
 * tests fix how names and numbers are written as text.
 */
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSettings.h"

#include <gtest/gtest.h>

namespace {

// EXPECT_DOUBLE_EQ allows a few units in the last place, which products such as 30 × 0.1 need. w
// is compared too, because points carry 1 and normals 0.
void ExpectVector(const QorVector& v, double x, double y, double z, double w) {
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
    EXPECT_DOUBLE_EQ(v.w, w);
}

TEST(QorImportSettings, TransformPointScalesCentresThenSwaps) {
    QorImportSettings settings;
    settings.scale = 0.1;
    ExpectVector(settings.TransformPoint(10, 20, 30, 1.0, true), 1, 2, 3, 1);
    settings.flipYZ = 1;
    ExpectVector(settings.TransformPoint(10, 20, 30, 1.0, true), 1, 3, 2, 1);
    // The centre is subtracted before scaling, and only when centred.
    settings.flipYZ = 0;
    settings.scale = 2.0;
    settings.centre = QorVector(5, 10, 15, 0);
    // For x this is (10 - 5) × 2 = 10. Scaling first would give 10 × 2 - 5 = 15.
    ExpectVector(settings.TransformPoint(10, 20, 30, 1.0, true), 10, 20, 30, 1);
    ExpectVector(settings.TransformPoint(10, 20, 30, 0.0, false), 20, 40, 60, 0);
}

TEST(QorImportSettings, NormalsAreScaledFlippedAndNormalised) {
    QorImportSettings settings;
    settings.scale = 2.0;
    ExpectVector(settings.TransformNormal(1, 0, 0), 1, 0, 0, 0);
    settings.flipYZ = 1;
    // The scale makes this (0, 0, -6), the flip moves it to (0, -6, 0), and normalising leaves (0,
    // -1, 0).
    ExpectVector(settings.TransformNormal(0, 0, -3), 0, -1, 0, 0);
    // A zero normal has no length to divide by and must stay zero.
    ExpectVector(settings.TransformNormal(0, 0, 0), 0, 0, 0, 0);
    // Not scaled by a negative scale into the other direction? It is: the scale is a factor.
    settings.scale = -1.0;
    // flipYZ is still set: the factor -1 gives (0, -1, 0), which the exchange turns into (0, 0,
    // -1).
    ExpectVector(settings.TransformNormal(0, 1, 0), 0, 0, -1, 0);
}

TEST(QorImportSettings, BoundsStartAtTheFirstPointAndCentreTheCaller) {
    QorImportSettings settings;
    EXPECT_FALSE(settings.HasBounds());
    // Before the first point the minimum lies above the maximum, so these fields describe no box
    // until HasBounds is true.
    ExpectVector(settings.boundsMinimum, 100000, 100000, 100000, 0);
    ExpectVector(settings.boundsMaximum, -100000, -100000, -100000, 0);

    // A model wholly beyond 100000 still measures (the fixed start would keep 100000 as minimum).
    settings.ExtendBounds(200000, 300000, -400000);
    settings.ExtendBounds(200010, 300020, -399970);
    ExpectVector(settings.boundsMinimum, 200000, 300000, -400000, 0);
    ExpectVector(settings.boundsMaximum, 200010, 300020, -399970, 0);
    settings.autoCentre = 1;
    settings.CentreFromBounds();
    // The centre is the midpoint on each axis: for z, (-400000 - 399970) / 2 = -399985.
    ExpectVector(settings.centre, 200005, 300010, -399985, 0);

    // The reset drops the bounds but leaves autoCentre set, so the new points alone give the
    // centre (5, 10, 15) and the origin moves to its negative.
    settings.ResetStatistics();
    settings.ExtendBounds(0, 0, 0);
    settings.ExtendBounds(10, 20, 30);
    settings.CentreFromBounds();
    ExpectVector(settings.TransformPoint(0, 0, 0, 1.0, true), -5, -10, -15, 1);
    settings.autoCentre = 0;
    // With autoCentre off the call sets the centre back to zero; it does not keep the (5, 10, 15)
    // of the previous model.
    settings.CentreFromBounds();
    ExpectVector(settings.centre, 0, 0, 0, 0);
}

TEST(QorImportSettings, ResetStatisticsClearsCountersAndMessages) {
    QorImportSettings settings;
    settings.AddMessage("one");
    settings.AddMessage("two");
    settings.faces = 3;
    settings.vertices = 4;
    settings.size = 2.0;
    settings.ExtendBounds(1, 2, 3);
    EXPECT_EQ(settings.GetMessageCount(), 2);
    EXPECT_EQ(settings.GetMessage(1).ToStdString(), "two");
    // An index past the last message gives an empty text.
    EXPECT_EQ(settings.GetMessage(2).ToStdString(), "");
    settings.ResetStatistics();
    EXPECT_EQ(settings.GetMessageCount(), 0);
    EXPECT_EQ(settings.faces, 0);
    EXPECT_EQ(settings.vertices, 0);
    EXPECT_EQ(settings.size, 0.0);
    EXPECT_FALSE(settings.HasBounds());

    // The counter stops at its largest value, since one more step would overflow a signed integer.
    int32_t counter = INT32_MAX;
    QorImportSettings::Count(counter);
    EXPECT_EQ(counter, INT32_MAX);
}

TEST(QorImportScene, SanitisedNamesCannotBreakACommandLine) {
    EXPECT_EQ(QorImportScene::SanitiseName("a\"b").ToStdString(), "a'b");
    // Each control character becomes one space, so the name keeps its length and stays on one
    // line.
    EXPECT_EQ(QorImportScene::SanitiseName("x\ny\rz\t").ToStdString(), "x y z ");
    EXPECT_EQ(QorImportScene::SanitiseName("plain_name-1").ToStdString(), "plain_name-1");
    // Names are cut to 4095 characters, even when the length passed in is larger.
    EXPECT_EQ(QorImportScene::CutName(std::string(5000, 'n').c_str(), 5000).GetLength(), 4095);
}

TEST(QorImportScene, NumbersAndColoursHaveFourDecimals) {
    EXPECT_EQ(QorImportScene::NumberText(0.8).ToStdString(), "0.8000");
    // In binary 1.0 - 0.8 is slightly less than 0.2, so this passes only if the text is rounded;
    // cutting it off would give 0.1999.
    EXPECT_EQ(QorImportScene::NumberText(1.0 - 0.8).ToStdString(), "0.2000");
    // The fourth component of the colour is left out of the text.
    EXPECT_EQ(QorImportScene::ColorText(QorColor(0.5f, 0.25f, 1.0f, 1.0f)).ToStdString(), "(0.5000, 0.2500, 1.0000)");
}

} // namespace
