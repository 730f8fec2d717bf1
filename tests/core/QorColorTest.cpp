#include "core/QorColor.h"

#include <gtest/gtest.h>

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
    ExpectColor({0.5f, 1.0f, 1.5f, 0.8f}, QorColor::Scale(QorColor(0.25f, 0.5f, 0.75f, 0.8f), 2.0));
    // 1 + 1e-12 is exactly 1 as a float, so the colour comes back bit for bit.
    const QorColor c(0.3f, 0.6f, 0.9f, 1.0f);
    const QorColor scaled = QorColor::Scale(c, 1.0 + 1e-12);
    EXPECT_EQ(scaled.r, c.r);
    EXPECT_EQ(scaled.g, c.g);
    EXPECT_EQ(scaled.b, c.b);
}
