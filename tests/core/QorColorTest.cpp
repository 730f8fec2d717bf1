/*
 * Pins down the arithmetic of a four-float colour: which operations leave alpha alone, how
 * components turn into bytes and back, and how hue, saturation and value are computed. A table of
 * boundary colours runs through the packed word and the three-byte form together, so the two
 * conversions cannot drift apart. Exact comparisons stand where the result must match to the bit,
 * near ones where rounding is expected.
 */
#include "core/QorColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

void ExpectColor(const QorColor& expected, const QorColor& actual) {
    EXPECT_FLOAT_EQ(expected.r, actual.r);
    EXPECT_FLOAT_EQ(expected.g, actual.g);
    EXPECT_FLOAT_EQ(expected.b, actual.b);
    EXPECT_FLOAT_EQ(expected.a, actual.a);
}

} // namespace

TEST(QorColor, ConstructorOrderIsRedGreenBlueAlpha) {
    const QorColor c(0.1f, 0.2f, 0.3f, 0.4f);
    ExpectColor({0.1f, 0.2f, 0.3f, 0.4f}, c);
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.a, 0.4f);
    EXPECT_EQ(sizeof(QorColor), 16u);
}

TEST(QorColor, ClampLimitsColourButNotAlpha) {
    QorColor c(1.5f, -0.25f, 0.5f, 7.0f);
    c.Clamp();
    ExpectColor({1.0f, 0.0f, 0.5f, 7.0f}, c);
    QorColor below(-3.0f, 2.0f, 1.0f, -1.0f);
    below.Clamp();
    ExpectColor({0.0f, 1.0f, 1.0f, -1.0f}, below);
}

TEST(QorColor, MultiplyTakesAlphaFromTheFirst) {
    ExpectColor({0.5f, 0.25f, 0.0f, 0.3f},
                QorColor::Multiply(QorColor(1.0f, 0.5f, 0.2f, 0.3f), QorColor(0.5f, 0.5f, 0.0f, 0.9f)));
}

TEST(QorColor, ScaleKeepsAlphaAndTakesTheFactorAsAFloat) {
    // Red, green and blue are doubled and not limited to 1, so 0.75 becomes 1.5.
    ExpectColor({0.5f, 1.0f, 1.5f, 0.8f}, QorColor::Scale(QorColor(0.25f, 0.5f, 0.75f, 0.8f), 2.0));
    // 1 + 1e-12 is exactly 1 as a float, so the colour comes back bit for bit.
    const QorColor c(0.3f, 0.6f, 0.9f, 1.0f);
    const QorColor scaled = QorColor::Scale(c, 1.0 + 1e-12);
    EXPECT_EQ(scaled.r, c.r);
    EXPECT_EQ(scaled.g, c.g);
    EXPECT_EQ(scaled.b, c.b);
}

namespace {

struct ByteCase {
    QorColor color;
    uint32_t argb;
};

class QorColorBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(QorColorBytes, PackedWordAndBgrAgree) {
    const ByteCase& c = GetParam();
    EXPECT_EQ(c.color.ToARGB(), c.argb);
    // Filled with 9 so that a byte ToBGR failed to write would not pass for a zero.
    uint8_t bgr[3] = {9, 9, 9};
    c.color.ToBGR(bgr);
    EXPECT_EQ(bgr[0], c.argb & 0xFF);
    EXPECT_EQ(bgr[1], (c.argb >> 8) & 0xFF);
    EXPECT_EQ(bgr[2], (c.argb >> 16) & 0xFF);
}

// Packing limits a component to 0..1, multiplies by 255 and drops the fraction: 0.25 gives 63.75,
// stored as 0x3F, and 0.75 gives 191.25, stored as 0xBF. A NaN packs as 0.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, QorColorBytes,
    ::testing::Values(ByteCase{QorColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u}, // 0.5 truncates to 127
                      ByteCase{QorColor(0.0f, 0.0f, 0.0f, 0.0f), 0x00000000u},
                      ByteCase{QorColor(0.99609375f, 0.99609375f, 0.99609375f, 0.99609375f), 0xFEFEFEFEu},
                      // Over-bright and negative components saturate rather than wrap.
                      ByteCase{QorColor(1.01f, -0.2f, 2.0f, 7.0f), 0xFFFF00FFu},
                      ByteCase{QorColor(std::nanf(""), 0.25f, 0.75f, 1.0f), 0xFF003FBFu}));

TEST(QorColorBytes, FromBgraDividesBy256) {
    const uint8_t white[4] = {255, 255, 255, 255};
    QorColor c;
    c.FromBGRA(white);
    // 255 / 256. Packing multiplies by 255 instead, so this component goes back out as 254, and a
    // byte does not always survive the trip both ways.
    EXPECT_EQ(c.r, 0.99609375f);
    EXPECT_EQ(c.g, 0.99609375f);
    EXPECT_EQ(c.b, 0.99609375f);
    EXPECT_EQ(c.a, 0.99609375f);
    const uint8_t bgra[4] = {0, 128, 64, 32};
    c.FromBGRA(bgra);
    EXPECT_EQ(c.r, 0.25f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 0.125f);
}

TEST(QorColorComponents, ExtremesAndAverageIgnoreAlpha) {
    const QorColor c(0.2f, 0.9f, 0.4f, 5.0f);
    EXPECT_EQ(c.MaxComponent(), 0.9f);
    EXPECT_EQ(c.MinComponent(), 0.2f);
    // (0.2 + 0.9 + 0.4) / 3; the alpha of 5 would show at once if it were counted.
    EXPECT_FLOAT_EQ(c.Average(), 0.5f);
}

TEST(QorColorHsv, WorkedValues) {
    QorColor c(0.0f, 0.0f, 0.0f, 0.25f);
    c.SetFromHSV(360.0f, 1.0f, 1.0f); // becomes 359.5
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    // 359.5 degrees is half a degree short of red, in a sector 60 degrees wide, so 0.5 / 60 of
    // blue is left.
    EXPECT_NEAR(c.b, 0.5f / 60.0f, 1e-5);
    EXPECT_EQ(c.a, 0.25f);

    // Start values that no conversion gives, so the zeros expected below must have been written by
    // ToHSV.
    float h = -1, s = -1, v = -1;
    QorColor(0.5f, 0.5f, 0.5f, 1.0f).ToHSV(h, s, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.5f);
    QorColor(0.0f, 1.0f, 0.0f, 1.0f).ToHSV(h, s, v);
    EXPECT_FLOAT_EQ(h, 120.0f);
    QorColor(0.0f, 0.0f, 0.0f, 1.0f).ToHSV(h, s, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST(QorColorHsv, NegativeHueLeavesTheColour) {
    QorColor c(0.1f, 0.2f, 0.3f, 1.0f);
    c.SetFromHSV(-10.0f, 1.0f, 1.0f);
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.g, 0.2f);
    EXPECT_EQ(c.b, 0.3f);
}

TEST(QorColorHsv, RoundTripOverTheSectors) {
    // Every sector, including the red wrap-around (hue near 360 from negative differences).
    for (float hue = 0.0f; hue < 360.0f; hue += 7.5f) {
        // Zero saturation is left out because a grey has no hue to recover: ToHSV reports 0 for
        // it.
        for (float sat : {0.25f, 1.0f}) {
            QorColor c(0, 0, 0, 1);
            c.SetFromHSV(hue, sat, 0.8f);
            float h = 0, s = 0, v = 0;
            c.ToHSV(h, s, v);
            EXPECT_NEAR(h, hue, 1e-3) << hue;
            EXPECT_NEAR(s, sat, 1e-5) << hue;
            EXPECT_NEAR(v, 0.8f, 1e-6) << hue;
        }
    }
}

} // namespace
