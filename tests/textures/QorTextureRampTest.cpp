/*
 * Checks the colour ramp, which turns u and v into a position by a shape, finds the two
 * neighbouring usable keys, shapes the fraction between them and blends their colours. The default
 * keys have greys equal to their positions, so with them a colour directly shows the position, and
 * many cases rely on that. Later tests move, disable or recolour keys to reach one rule at a time.
 * The last ones cover script words, saved bytes and the limits of the tracks.
 */
#include "ProceduralTestSupport.h"

#include "textures/QorTextureRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using procedural_test::ExpectColour;
using procedural_test::PartsOf;
using procedural_test::RunWord;

// Only keys 1 (black at 0) and 6 (white at 1): the shaped t shows as the grey.
std::unique_ptr<QorTextureRamp> BlackToWhite(int32_t interpolation) {
    // Array indexes start at 0, so the loop switches off indexes 1 to 4 and leaves 0 and 5.
    auto ramp = std::make_unique<QorTextureRamp>(nullptr);
    for (int k = 1; k < 5; ++k)
        ramp->keyEnabled[k] = 0;
    ramp->interpolation = interpolation;
    return ramp;
}

TEST(QorTextureRampTest, DefaultKeysGiveTheirGreysAndBlendBetween) {
    const QorTextureRamp ramp(nullptr);
    struct Case {
        double p;
        double grey;
    };
    // On a key its segment starts; at 1.0 the last segment ends.
    for (const Case& c : {Case{0.3, 0.3}, Case{0.2, 0.2}, Case{1.0, 1.0}, Case{0.0, 0.0}, Case{0.55, 0.55},
                          Case{1.2, 1.2}, Case{-0.1, -0.1}}) {
        SCOPED_TRACE(c.p);
        ExpectColour(ramp.Evaluate(c.p, 0.9), c.grey, c.grey, c.grey, 1.0, 1e-6);
    }
}

TEST(QorTextureRampTest, ShapesGiveTheirPositions) {
    struct Case {
        int32_t type;
        double u, v, p;
    };
    // Circular runs from 0 at the centre to 1 at a corner. Box takes the larger distance from the
    // centre, doubled: max(0.1, 0.05) * 2 = 0.2. Tartan adds the two distances: 0 + 0.5 = 0.5. An
    // unknown type such as 17 falls back to position 0.
    const Case cases[] = {
        {QorTextureRamp::kRampU, 0.3, 0.8, 0.3},    {QorTextureRamp::kRampV, 0.3, 0.8, 0.8},
        {QorTextureRamp::kDiagonal, 0.2, 0.6, 0.7}, {QorTextureRamp::kCircular, 0.5, 0.5, 0.0},
        {QorTextureRamp::kCircular, 0.0, 1.0, 1.0}, {QorTextureRamp::kBox, 0.5, 0.0, 1.0},
        {QorTextureRamp::kBox, 0.6, 0.45, 0.2},     {QorTextureRamp::kTartan, 1.0, 1.0, 1.0},
        {QorTextureRamp::kTartan, 0.5, 0.0, 0.5},   {17, 0.3, 0.3, 0.0},
    };
    for (const Case& c : cases) {
        QorTextureRamp ramp(nullptr);
        ramp.rampType = c.type;
        EXPECT_NEAR(ramp.GetPosition(c.u, c.v), c.p, 1e-12) << c.type << " " << c.u << " " << c.v;
        const float grey = static_cast<float>(c.p);
        // The default keys make the grey equal to the position, so the same number also checks
        // that Evaluate uses the shape.
        ExpectColour(ramp.Evaluate(c.u, c.v), grey, grey, grey, 1.0, 1e-6);
    }
}

TEST(QorTextureRampTest, KeysAreUsedInOrderOfPositionAndFarOrDisabledKeysAreSkipped) {
    QorTextureRamp ramp(nullptr);
    for (int k = 2; k < 6; ++k)
        ramp.keyEnabled[k] = 0;
    // The keys are stored in reverse: index 0 lies at 0.8 and index 1 at 0.2. Blending in array
    // order would take the wrong key as the start of the segment.
    ramp.keyColour[0] = QorColor(1, 0, 0, 1);
    ramp.keyPosition[0] = 0.8;
    ramp.keyColour[1] = QorColor(0, 0, 1, 0.5f);
    ramp.keyPosition[1] = 0.2;
    ExpectColour(ramp.Evaluate(0.2, 0), 0, 0, 1, 0.5);
    // The colour is that of the upper key, but alpha stays at the lower key's 0.5 over the whole
    // segment and is not blended.
    ExpectColour(ramp.Evaluate(0.8, 0), 1, 0, 0, 0.5, 1e-6);
    ExpectColour(ramp.Evaluate(0.5, 0), 0.5, 0, 0.5, 0.5, 1e-6);
    // Below the first key the segment is extrapolated: t = -1/3.
    ExpectColour(ramp.Evaluate(0.0, 0), -1.0 / 3, 0, 4.0 / 3, 0.5, 1e-6);

    QorTextureRamp far(nullptr);
    far.keyColour[2] = QorColor(1, 0, 0, 1);
    // The key is still enabled; its position alone takes it out. Then 0.4 falls halfway between
    // the keys at 0.2 and 0.6 and gives grey again, with no trace of red.
    far.keyPosition[2] = QorTextureRamp::kUnusedPosition;
    ExpectColour(far.Evaluate(0.4, 0), 0.4, 0.4, 0.4, 1.0, 1e-6);
    ExpectColour(far.Evaluate(1.5, 0), 1.5, 1.5, 1.5, 1.0, 1e-6);
    // A position of 1.99 is still in use, so 1.5 now lies between white at 1.0 and red at 1.99,
    // and green drops below red.
    far.keyPosition[2] = 1.99;
    EXPECT_NE(far.Evaluate(1.5, 0).g, far.Evaluate(1.5, 0).r);

    // Keys 0.01 or less apart: the lower key's colour over their segment.
    QorTextureRamp close(nullptr);
    close.keyPosition[2] = 0.205;
    close.keyPosition[3] = 0.9;
    close.keyPosition[4] = 0.95;
    ExpectColour(close.Evaluate(0.2, 0), 0.2, 0.2, 0.2, 1.0, 1e-6);
    // A normal blend would be 0.6 of the way from 0.2 to 0.4 and give 0.32, so 0.2 shows that the
    // segment is held flat.
    ExpectColour(close.Evaluate(0.203, 0), 0.2, 0.2, 0.2, 1.0, 1e-6);
}

TEST(QorTextureRampTest, FewerThanTwoUsableKeys) {
    QorTextureRamp ramp(nullptr);
    // With no usable key there is no colour to take, and the result is opaque black.
    for (int k = 0; k < 6; ++k)
        ramp.keyEnabled[k] = 0;
    ExpectColour(ramp.Evaluate(0.5, 0.5), 0, 0, 0, 1);
    ramp.keyEnabled[3] = 1;
    // A single key makes no segment, so its colour holds everywhere, here at 0.1 although the key
    // lies at 0.6.
    ExpectColour(ramp.Evaluate(0.1, 0.5), ramp.keyColour[3], 0.0);
}

TEST(QorTextureRampTest, InterpolationsShapeTheFraction) {
    // Dividing by e - 1 scales the exponential curves so that they run exactly from 0 to 1.
    const double e1 = std::exp(1.0) - 1.0;
    struct Case {
        int32_t interpolation;
        double t;
        double shaped;
    };
    // The exponential shapes work on the square of t, hence 0.0625 for 0.25. The shaped values
    // there are about 0.146 for smooth, 0.096 for exp up and 0.038 for exp down, all below the
    // linear 0.25. The end points must stay at 0 and 1, or colours would jump at the keys.
    const Case cases[] = {
        {QorTextureRamp::kLinear, 0.25, 0.25},
        {QorTextureRamp::kSmooth, 0.25, (1.0 - std::cos(M_PI * 0.25)) * 0.5},
        {QorTextureRamp::kExpUp, 0.25, 1.0 - (std::exp(1.0 - 0.0625) - 1.0) / e1},
        {QorTextureRamp::kExpDown, 0.25, (std::exp(0.0625) - 1.0) / e1},
        {QorTextureRamp::kSmooth, 1.0, 1.0},
        {QorTextureRamp::kExpUp, 0.0, 0.0},
        {QorTextureRamp::kExpDown, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const double grey = c.shaped;
        SCOPED_TRACE(testing::Message() << c.interpolation << " at " << c.t);
        ExpectColour(BlackToWhite(c.interpolation)->Evaluate(c.t, 0), grey, grey, grey, 1.0, 1e-6);
    }
    // An unknown interpolation gives black with alpha 1, while an unknown colour model, tested
    // below, gives 0 for alpha as well.
    ExpectColour(BlackToWhite(9)->Evaluate(0.5, 0), 0, 0, 0, 1);
}

TEST(QorTextureRampTest, HsvBlendsHueSaturationAndValue) {
    // The owner must stay in scope as long as the reference below is used.
    const std::unique_ptr<QorTextureRamp> owned = BlackToWhite(QorTextureRamp::kLinear);
    QorTextureRamp& ramp = *owned;
    ramp.colourModel = QorTextureRamp::kHSV;
    ramp.keyColour[0] = QorColor(1, 0, 0, 1);
    ramp.keyColour[5] = QorColor(0, 0, 1, 0.25f);
    // Hue 0 to 240 by the numeric path: green, not magenta; the alpha of the lower key.
    ExpectColour(ramp.Evaluate(0.5, 0), 0, 1, 0, 1, 1e-6);
    ramp.colourModel = QorTextureRamp::kRGB;
    ExpectColour(ramp.Evaluate(0.5, 0), 0.5, 0, 0.5, 1, 1e-6);
    ramp.colourModel = 5;
    ExpectColour(ramp.Evaluate(0.5, 0), 0, 0, 0, 0);
}

TEST(QorTextureRampTest, WordsAndTheirMessages) {
    // A missing keyword and an unknown one have different messages: "type" alone asks for a value,
    // "type pyramid" calls it invalid. Key indexes run from 0 to 5, and a position is not limited
    // to the range 0 to 1.
    procedural_test::ExpectWords([] { return std::make_unique<QorTextureRamp>(nullptr); },
                                 {
                                     {"color 0 (1, 0, 0)", 1, ""},
                                     {"color 6 (1, 0, 0)", -1, "Invalid index value."},
                                     {"color x", -1, "Field index expected."},
                                     {"color 1 x", -1, "Color value expected."},
                                     {"value 5 3.5", 1, ""},
                                     {"value 5 x", -1, "Float value expected."},
                                     {"enable 2 false", 1, ""},
                                     {"enable 2 x", -1, "Bool value expected."},
                                     {"type Circular", 1, ""},
                                     {"type pyramid", -1, "Invalid type."},
                                     {"type", -1, "Type value expected."},
                                     {"interpolation expdown", 1, ""},
                                     {"interpolation cubic", -1, "Invalid interpolation method."},
                                     {"interpolation", -1, "Interpolation value expected."},
                                     {"colormodel HSV", 1, ""},
                                     {"colormodel cmyk", -1, "Invalid color model."},
                                     {"colormodel", -1, "Color model value expected."},
                                     {"keys 3", 0, ""},
                                 });
    QorTextureRamp ramp(nullptr);
    ASSERT_EQ(RunWord(ramp, "type tartan").result, 1);
    EXPECT_EQ(ramp.rampType, QorTextureRamp::kTartan);
    EXPECT_EQ(RunWord(ramp, "type pyramid").result, -1);
    // The failed word must leave the type set before it.
    EXPECT_EQ(ramp.rampType, QorTextureRamp::kTartan);
    ASSERT_EQ(RunWord(ramp, "value 0 2.5").result, 1);
    // The script may move the first key away from 0, although its track is held there.
    EXPECT_EQ(ramp.keyPosition[0], 2.5);
    EXPECT_EQ(RunWord(ramp, "color 6 (1, 0, 0)").result, -1);
    // The last argument turns on test mode: the word is parsed and accepted, but the interpolation
    // stays linear.
    EXPECT_EQ(RunWord(ramp, "interpolation smooth", true).result, 1);
    EXPECT_EQ(ramp.interpolation, QorTextureRamp::kLinear);
}

TEST(QorTextureRampTest, ChunkHoldsPackedKeyRecords) {
    const QorTextureRamp ramp(nullptr);
    EXPECT_EQ(ramp.GetSaveSize(0), ramp.GetAnimatable().GetSaveSize(0) + 12 + 170);
    EXPECT_EQ(PartsOf(ramp).header.substr(0, 11), "81 50 00 00");
    // A key record takes 25 bytes with no padding, so it cannot be written as a plain aligned
    // struct holding a double. Six records make 150 bytes.
    EXPECT_EQ(PartsOf(ramp).fields, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 00 00 00 00 00 01 "
                                    "CD CC 4C 3E CD CC 4C 3E CD CC 4C 3E 00 00 80 3F 9A 99 99 99 99 99 C9 3F 01 "
                                    "CD CC CC 3E CD CC CC 3E CD CC CC 3E 00 00 80 3F 9A 99 99 99 99 99 D9 3F 01 "
                                    "9A 99 19 3F 9A 99 19 3F 9A 99 19 3F 00 00 80 3F 33 33 33 33 33 33 E3 3F 01 "
                                    "CD CC 4C 3F CD CC 4C 3F CD CC 4C 3F 00 00 80 3F 9A 99 99 99 99 99 E9 3F 01 "
                                    "00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 00 00 00 00 F0 3F 01 "
                                    "00 00 00 00 00 00 00 00 00 00 00 00");
    QorTextureRamp changed(nullptr);
    changed.keyPosition[3] = 7.0;
    changed.colourModel = QorTextureRamp::kHSV;
    // The track's name counts from 1, so it drives keyPosition[2], while the 7.0 above goes to
    // another key, index 3.
    changed.GetAnimatable().Find("Field Value 3")->InsertKey(QorControllerKey(2.0f, 0.3));
    procedural_test::ExpectRoundTrip(changed);
    const std::vector<uint8_t> bytes = texture_test::SavedBytes(changed);
    QorTextureRamp loaded(nullptr);
    ASSERT_GT(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 0);
    EXPECT_EQ(loaded.keyPosition[3], 7.0);
    EXPECT_EQ(loaded.colourModel, QorTextureRamp::kHSV);
    loaded.ApplyAtTime(2.0);
    // Since 0.3 has no exact float form, this equality also needs the key's value to be saved and
    // applied as a double.
    EXPECT_EQ(loaded.keyPosition[2], 0.3);
}

TEST(QorTextureRampTest, TracksPinTheFirstAndLastKeys) {
    const QorTextureRamp ramp(nullptr);
    const QorAnimatable& tracks = ramp.GetAnimatable();
    // Three colour channels, the position and the enabled flag of each key.
    ASSERT_EQ(tracks.GetCount(), 30);
    // The tracks come in groups: 0 to 17 are colour channels, three per key, 18 to 23 the
    // positions and 24 to 29 the flags. Index 4 is therefore 1 * 3 + 1, the green of the second
    // key.
    EXPECT_EQ(tracks.GetAt(0)->GetName().ToStdString(), "Color1.Red");
    EXPECT_EQ(tracks.GetAt(4)->GetName().ToStdString(), "Color2.Green");
    EXPECT_FLOAT_EQ(tracks.GetAt(4)->GetDefault(), 0.2f);
    EXPECT_EQ(tracks.GetAt(18)->GetName().ToStdString(), "Field Value 1");
    // A maximum of 0 keeps the first key from moving up and a minimum of 1 keeps the last from
    // moving down, so animated keys still span the range from 0 to 1.
    EXPECT_EQ(tracks.GetAt(18)->GetMaximum(), 0.0);
    EXPECT_EQ(tracks.GetAt(23)->GetMinimum(), 1.0);
    EXPECT_EQ(tracks.GetAt(24)->GetName().ToStdString(), "Enable Field 1");
    // A minimum of 1 means that animation cannot switch the first key off. The third key, at index
    // 26, has the minimum 0 and can be.
    EXPECT_EQ(tracks.GetAt(24)->GetMinimum(), 1.0);
    EXPECT_EQ(tracks.GetAt(26)->GetMinimum(), 0.0);
    EXPECT_EQ(tracks.GetAt(29)->GetName().ToStdString(), "Enable Field 6");
}

} // namespace
