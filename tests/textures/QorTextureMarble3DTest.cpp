/*
 * Checks the marble and granite solid textures by comparing their colours with mixtures worked out
 * by hand, then checks script words, saved bytes and animation tracks. Strength 0 turns marble
 * into a plain function of position, and granite's band lookup is called directly with a value, so
 * the colour rules can be tested apart from the noise. The save tests compare literal bytes before
 * the round trip, because a change made alike in saving and loading would pass a round trip alone.
 */
#include "ProceduralTestSupport.h"

#include "textures/QorNoise.h"
#include "textures/QorTextureMarble3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using procedural_test::ExpectColour;
using procedural_test::PartsOf;
using procedural_test::RunWord;
using procedural_test::WordCase;

// Blends by weight k towards other but takes alpha from own alone, so swapping the two colours can
// matter even at k = 0.5. With k = 0.25 a channel is 0.75 of own plus 0.25 of other.
QorColor MarbleMixture(const QorColor& own, const QorColor& other, float k) {
    return QorColor((1 - k) * own.r + k * other.r, (1 - k) * own.g + k * other.g, (1 - k) * own.b + k * other.b, own.a);
}

TEST(QorTextureMarble3DTest, WithoutTurbulenceTheVeinsFollowTheSumOfTheCoordinates) {
    QorTextureMarble3D marble(nullptr);
    // Strength 0 leaves the sample point where it is, so the sum of the coordinates alone picks
    // the colour.
    marble.turbulenceStrength = 0.0;
    // (x + y + z) / 0.1 with fraction 0.25: the marble colour; 0.75: the vein colour.
    ExpectColour(marble.Evaluate3D(0.1, 0.0, -0.075), marble.marbleColour, 1e-6);
    // The sum 0.2 - 0.125 = 0.075 has the fraction 0.75, where the sine is -1 and the marble's
    // share is (-1 + 1) / 2 = 0. The case before it has the sine 1 and so the share 1.
    ExpectColour(marble.Evaluate3D(0.2, 0.0, -0.125), marble.veinColour, 1e-6);
    // A sum of 0 has the fraction 1 (not 0): sin(2π) + 1 over 2 is 0.5, squared 0.25.
    const QorColor zero = marble.Evaluate3D(0.0, 0.0, 0.0);
    ExpectColour(zero, MarbleMixture(marble.veinColour, marble.marbleColour, 0.25f), 1e-6);
}

TEST(QorTextureMarble3DTest, TurbulenceDisplacesEachAxisByOctavesOfNoise) {
    QorTextureMarble3D marble(nullptr);
    marble.turbulenceDepth = 2;
    const double x = 0.3;
    const double y = 0.6;
    const double z = 0.2;
    double q[3] = {x, y, z};
    // Each octave doubles the frequency and halves the reach: 0.2 for the first, 0.1 for the
    // second. The noise is read at the original x, y and z and not at q, so the second octave does
    // not build on the point the first one moved.
    for (int i = 0; i < 2; ++i) {
        const double s = i == 0 ? 1.0 : 2.0;
        const double d = 0.2 / s;
        // The offsets give x and z their own region of the noise. Without them the three axes
        // would get the same displacement and the point could move along one diagonal only.
        q[0] += d * QorNoise::Noise3D(s * x + 10.2, s * y + 10.5, s * z + 10.8, false);
        q[1] += d * QorNoise::Noise3D(s * x, s * y, s * z, false);
        q[2] += d * QorNoise::Noise3D(s * x + 20.2, s * y + 20.5, s * z + 20.8, false);
    }
    // A texture without turbulence, read at the displaced point, must show what the turbulent one
    // shows at the original point.
    QorTextureMarble3D flat(nullptr);
    flat.turbulenceStrength = 0.0;
    ExpectColour(marble.Evaluate3D(x, y, z), flat.Evaluate3D(q[0], q[1], q[2]), 1e-6);
    // 2D is 3D at w = 0.5.
    ExpectColour(marble.Evaluate(x, y), marble.Evaluate3D(x, y, 0.5), 0.0);
}

TEST(QorTextureGranite3DTest, BandsBlendAcrossTheirBorders) {
    // With weights of 1 the borders lie at 1, 2 and 3, and two colours cross over from 0.05 below
    // a border to 0.05 above it. At 0.975 the crossing is (0.975 - 0.95) / 0.1 = 0.25 done.
    QorTextureGranite3D granite(nullptr);
    const QorColor* c = granite.colour;
    struct Case {
        double h;
        QorColor expected;
    };
    // Past the last border the last band goes on. NaN must end there too, rather than select a
    // colour outside the array.
    const Case cases[] = {
        {0.5, c[0]},
        {0.975, MarbleMixture(c[0], c[1], 0.25f)},
        {1.0, MarbleMixture(c[1], c[0], 0.5f)},
        {1.5, c[1]},
        {2.0, MarbleMixture(c[2], c[1], 0.5f)},
        {2.975, MarbleMixture(c[2], c[3], 0.25f)},
        {3.025, MarbleMixture(c[3], c[2], 0.25f)},
        {3.5, c[3]},
        {9.0, c[3]},
        {std::numeric_limits<double>::quiet_NaN(), c[3]},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.h);
        ExpectColour(granite.ColourAt(k.h), k.expected, 1e-6);
    }
}

TEST(QorTextureGranite3DTest, NoiseDepthZeroIsTheBorderOfBandsTwoAndThree) {
    QorTextureGranite3D granite(nullptr);
    // Without octaves the lookup lands on 2.0, half of the total weight 4, so the colour equals
    // the 2.0 case above whatever the point.
    granite.noiseDepth = 0;
    ExpectColour(granite.Evaluate3D(0.7, 0.1, 0.4), MarbleMixture(granite.colour[2], granite.colour[1], 0.5f), 1e-6);
    ExpectColour(granite.Evaluate(0.7, 0.1), granite.Evaluate3D(0.7, 0.1, 0.5), 0.0);
}

TEST(QorTextureMarble3DTest, WordsAndTheirMessages) {
    // A result of 1 means the word was taken, -1 a bad argument with its message, and 0 a word the
    // type does not know, which leaves no message. Odd values such as a vein size of 0 or a depth
    // of 30 are accepted.
    procedural_test::ExpectWords([] { return std::make_unique<QorTextureMarble3D>(nullptr); },
                                 {
                                     {"marblecolor (1, 0, 0)", 1, ""},
                                     {"veincolor (0, 0, 1, 0.5)", 1, ""},
                                     {"veinsize 0", 1, ""},
                                     {"veinpower 20", 1, ""},
                                     {"turbulence 3", 1, ""},
                                     {"turbulencedepth 30", 1, ""},
                                     {"marblecolor red", -1, "Color value expected."},
                                     {"veinsize x", -1, "Float value expected."},
                                     {"turbulencedepth x", -1, "Int value expected."},
                                     {"color 0 (1, 1, 1)", 0, ""},
                                 });
    QorTextureMarble3D marble(nullptr);
    ASSERT_EQ(RunWord(marble, "veincolor (0, 0, 1)").result, 1);
    ExpectColour(marble.veinColour, 0, 0, 1, 1);
    ASSERT_EQ(RunWord(marble, "turbulencedepth 30").result, 1);
    EXPECT_EQ(marble.turbulenceDepth, 30);
}

TEST(QorTextureGranite3DTest, WordsAndTheirMessages) {
    procedural_test::ExpectWords([] { return std::make_unique<QorTextureGranite3D>(nullptr); },
                                 {
                                     {"color 3 (1, 0, 0)", 1, ""},
                                     {"weight 0 0.001", 1, ""},
                                     {"noisesize 200", 1, ""},
                                     {"noisedepth 3", 1, ""},
                                     {"blendratio 0.5", 1, ""},
                                     {"valuepower 2", 1, ""},
                                     {"turbulence 0", 1, ""},
                                     {"turbulencedepth 1", 1, ""},
                                     {"color 4 (1, 0, 0)", -1, "Invalid index value."},
                                     {"color x", -1, "Index expected."},
                                     {"color 1 x", -1, "Color value expected."},
                                     {"weight -1 2", -1, "Invalid index value."},
                                     {"weight 1 x", -1, "Float value expected."},
                                     {"noisedepth x", -1, "Int value expected."},
                                     {"marblecolor (1, 1, 1)", 0, ""},
                                 });
    QorTextureGranite3D granite(nullptr);
    // Script indexes run from 0 to 3. Index 4 must fail without touching the last colour, hence
    // the exact comparison with its earlier value.
    const QorColor before = granite.colour[3];
    EXPECT_EQ(RunWord(granite, "color 4 (1, 0, 0)").result, -1);
    ExpectColour(granite.colour[3], before, 0.0);
    ASSERT_EQ(RunWord(granite, "weight 2 7").result, 1);
    EXPECT_EQ(granite.weight[2], 7.0);
}

TEST(QorTextureMarble3DTest, ChunksHoldTheFieldsAndNotTheNoise) {
    const QorTextureMarble3D marble(nullptr);
    // The size of the tracks is taken from the object and the rest is a constant, so adding a
    // saved field changes both the 68 and the byte string below.
    EXPECT_EQ(marble.GetSaveSize(0), marble.GetAnimatable().GetSaveSize(0) + 12 + 68);
    EXPECT_EQ(PartsOf(marble).header.substr(0, 11), "B3 50 00 00");
    EXPECT_EQ(PartsOf(marble).fields,
              "CD CC 4C 3F 33 33 73 3F 00 00 80 3F 00 00 80 3F 00 00 00 3F 33 33 33 3F 66 66 66 3F 00 00 80 3F "
              "9A 99 99 99 99 99 B9 3F 00 00 00 00 00 00 00 40 9A 99 99 99 99 99 C9 3F 08 00 00 00");
    const QorTextureGranite3D granite(nullptr);
    EXPECT_EQ(granite.GetSaveSize(0), granite.GetAnimatable().GetSaveSize(0) + 12 + 144);
    EXPECT_EQ(PartsOf(granite).header.substr(0, 11), "B4 50 00 00");
    EXPECT_EQ(PartsOf(granite).fields,
              "EC 51 38 3F 00 00 00 3F 66 66 E6 3E 00 00 80 3F B8 1E 45 3F 7B 14 2E 3F 9A 99 19 3F 00 00 80 3F "
              "9A 99 59 3F 00 00 40 3F EC 51 38 3F 00 00 80 3F A4 70 3D 3F 66 66 26 3F 85 EB 11 3F 00 00 80 3F "
              "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 F0 3F "
              "00 00 00 00 00 00 24 40 08 00 00 00 9A 99 99 99 99 99 B9 3F 00 00 00 00 00 00 F0 3F "
              "9A 99 99 99 99 99 C9 3F 08 00 00 00");
    procedural_test::ExpectRoundTrip(marble);
    procedural_test::ExpectRoundTrip(granite);
}

TEST(QorTextureMarble3DTest, TracksAreBoundAgainAfterLoadingAndCopying) {
    QorTextureGranite3D saved(nullptr);
    // Track names count from 1 and the arrays from 0: "Weight 3" drives weight[2] and "Granite
    // 2.Green" drives colour[1].g.
    saved.GetAnimatable().Find("Weight 3")->InsertKey(QorControllerKey(4.0f, 2.5));
    saved.GetAnimatable().Find("Granite 2.Green")->InsertKey(QorControllerKey(4.0f, 0.25));
    const std::vector<uint8_t> bytes = texture_test::SavedBytes(saved);
    QorTextureGranite3D loaded(nullptr);
    ASSERT_GT(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 0);
    // Applying writes through the tracks into the fields they are bound to. Tracks still bound to
    // another object would leave the loaded values unchanged, and the source must keep its 1.0.
    loaded.ApplyAtTime(4.0);
    EXPECT_EQ(loaded.weight[2], 2.5);
    EXPECT_EQ(loaded.colour[1].g, 0.25f);
    EXPECT_EQ(saved.weight[2], 1.0);

    QorTextureMarble3D marble(nullptr);
    marble.GetAnimatable().Find("Vein Size")->InsertKey(QorControllerKey(1.0f, 0.5));
    std::unique_ptr<QorTextureDefinition> copy(marble.Clone(nullptr));
    copy->ApplyAtTime(1.0);
    EXPECT_EQ(dynamic_cast<QorTextureMarble3D&>(*copy).veinSize, 0.5);
    EXPECT_EQ(marble.veinSize, 0.1);
    // Two colours with three channels each and four numbers make 10. Granite's 22 are twelve
    // channels, four weights and six numbers; alpha has no track.
    EXPECT_EQ(marble.GetAnimatable().GetCount(), 10);
    EXPECT_EQ(QorTextureGranite3D(nullptr).GetAnimatable().GetCount(), 22);
}

} // namespace
