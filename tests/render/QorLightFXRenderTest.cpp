// The glow, halo and flare of one light painted into a float image: the profiles' worked values,
// the star, visibility, the flare chain's sizes and shapes, and effects centred off the image.

#include "render/QorLightFXRender.h"
#include "scene/QorLightFX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// A black image with a band of sentinel points on each side, so that a write outside it shows.
class Image {
public:
    static constexpr size_t kGuard = 64;
    static constexpr float kSentinel = -7.0f;

    Image(int32_t width, int32_t height)
        : width_(width), height_(height), points_((static_cast<size_t>(width) * height + 2 * kGuard) * 4, 0.0f) {
        for (size_t i = 0; i < kGuard * 4; ++i) {
            points_[i] = kSentinel;
            points_[points_.size() - 1 - i] = kSentinel;
        }
    }
    float* Data() { return points_.data() + kGuard * 4; }
    const float* At(int32_t i, int32_t j) const {
        return points_.data() + (kGuard + static_cast<size_t>(j) * width_ + i) * 4;
    }
    float R(int32_t i, int32_t j) const { return At(i, j)[0]; }
    float G(int32_t i, int32_t j) const { return At(i, j)[1]; }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard * 4; ++i)
            if (points_[i] != kSentinel || points_[points_.size() - 1 - i] != kSentinel)
                return false;
        return true;
    }
    bool AllFinite() const {
        for (float v : points_)
            if (!std::isfinite(v))
                return false;
        return true;
    }
    bool AllBlack() const {
        for (int32_t j = 0; j < height_; ++j)
            for (int32_t i = 0; i < width_; ++i)
                for (int k = 0; k < 4; ++k)
                    if (At(i, j)[k] != 0.0f)
                        return false;
        return true;
    }
    int32_t width_;
    int32_t height_;

private:
    std::vector<float> points_;
};

QorLightFX::Fields NoEffects() {
    QorLightFX::Fields f;
    f.glowType = QorLightFX::kEffectNone;
    f.haloType = QorLightFX::kEffectNone;
    f.flareEnabled = 0;
    return f;
}

void Paint(const QorLightFX::Fields& fields, Image& image, double fx, double fy, double visibility = 1.0,
           double scale = 1.0) {
    QorLightFX fx_;
    fx_.SetFields(fields);
    QorLightFXRender::RenderEffects(fx_, fx, fy, visibility, scale, image.width_, image.height_, image.Data());
}

TEST(LightFXRender, NoEffectAndZeroVisibilityPaintNothing) {
    Image none(32, 24);
    Paint(NoEffects(), none, 0.5, 0.5);
    EXPECT_TRUE(none.AllBlack());

    QorLightFX::Fields all = NoEffects();
    all.glowType = QorLightFX::kEffectExponential;
    all.haloType = QorLightFX::kEffectLensFlare;
    all.flareEnabled = 1;
    Image hidden(32, 24);
    Paint(all, hidden, 0.5, 0.5, 0.0);
    EXPECT_TRUE(hidden.AllBlack());
    all.visibilityMultiplier = 0.0;
    Paint(all, hidden, 0.5, 0.5, 1.0);
    EXPECT_TRUE(hidden.AllBlack());
    EXPECT_TRUE(hidden.GuardsIntact());
}

TEST(LightFXRender, LinearGlowOfSizeATenthReachesZeroAt24PixelsOn320By240) {
    QorLightFX::Fields f = NoEffects();
    f.glowType = QorLightFX::kEffectLinear;
    f.glowSize = 0.1;
    f.glowColor = QorColor(1.0f, 0.5f, 1.0f, 1.0f);
    Image image(320, 240);
    Paint(f, image, 0.5, 0.5);
    // The light sits at (160, 120); r = distance / (240 × 0.1); N = (1 − r) × 2.
    EXPECT_FLOAT_EQ(image.R(160, 120), 2.0f);
    EXPECT_FLOAT_EQ(image.R(172, 120), 1.0f);
    EXPECT_FLOAT_EQ(image.G(172, 120), 0.5f);
    EXPECT_NEAR(image.R(160, 138), 2.0 * (1.0 - 18.0 / 24.0), 1e-6);
    EXPECT_NEAR(image.R(183, 120), 2.0 / 24.0, 1e-6);
    EXPECT_NEAR(image.R(184, 120), 0.0f, 1e-6);
    EXPECT_EQ(image.R(185, 120), 0.0f);
    EXPECT_EQ(image.R(160, 150), 0.0f);
    // Alpha is never touched.
    EXPECT_EQ(image.At(160, 120)[3], 0.0f);
}

TEST(LightFXRender, AHighStarLevelKeepsTheSpikesAndTheCore) {
    QorLightFX::Fields f = NoEffects();
    f.glowType = QorLightFX::kEffectLinear;
    f.glowSize = 0.1;
    f.starPoints = 4;
    Image plain(320, 240);
    Paint(f, plain, 0.5, 0.5);
    f.starLevel = 100.0;
    Image star(320, 240);
    Paint(f, star, 0.5, 0.5);
    // Along a spike (straight right of the light) the core 1 − 2r joins the glow; at half the
    // size it is 0.
    EXPECT_NEAR(star.R(166, 120), 2.0 * ((1.0 - 0.25) + (1.0 - 0.5)), 1e-5);
    EXPECT_FLOAT_EQ(star.R(172, 120), plain.R(172, 120));
    // Half way between spikes only the core 1 − 2r is left: r = 6√2 / 24.
    const double r = 6.0 * std::sqrt(2.0) / 24.0;
    EXPECT_NEAR(plain.R(166, 126), 2.0 * (1.0 - r), 1e-5);
    EXPECT_NEAR(star.R(166, 126), 2.0 * (1.0 - 2.0 * r), 1e-5);
    // Beyond half the size the core is negative: between spikes the glow is gone.
    EXPECT_EQ(star.R(170, 130), 0.0f);
    // Turning the star by half a period swaps spikes and gaps.
    f.rotation = 45.0;
    Image turned(320, 240);
    Paint(f, turned, 0.5, 0.5);
    EXPECT_NEAR(turned.R(166, 126), 2.0 * ((1.0 - r) + (1.0 - 2.0 * r)), 1e-5);
    EXPECT_NEAR(turned.R(172, 120), 2.0 * (1.0 - 2.0 * 0.5), 1e-5);
}

TEST(LightFXRender, HaloProfilesAtHalfTheirSize) {
    struct Case {
        int32_t type;
        double f; // the profile at r = 0.5
    };
    const Case cases[] = {
        {QorLightFX::kEffectLinear, 0.5},           {QorLightFX::kEffectExponential, std::exp(-0.5)},
        {QorLightFX::kEffectBall, std::sqrt(0.75)}, {QorLightFX::kEffectLensFlare, 0.5 + 0.5 * std::exp(-16.0) + 0.1},
        {QorLightFX::kEffectRimHalo, 0.5 + 0.5},
    };
    for (const Case& c : cases) {
        QorLightFX::Fields f = NoEffects();
        f.haloType = c.type;
        f.haloSize = 0.1;
        f.haloIntensity = 1.5;
        f.haloColor = QorColor(0.2f, 1.0f, 1.0f, 1.0f);
        Image image(320, 240);
        Paint(f, image, 0.5, 0.5, 0.5);
        // r = 12 / 24; f × intensity × visibility × 2.
        EXPECT_NEAR(image.G(172, 120), c.f * 1.5 * 0.5 * 2.0, 1e-5) << c.type;
        EXPECT_NEAR(image.R(172, 120), 0.2 * c.f * 1.5 * 0.5 * 2.0, 1e-5) << c.type;
    }
}

TEST(LightFXRender, AGlowOrHaloOfSizeZeroPaintsNoNumberThatIsNotFinite) {
    QorLightFX::Fields f = NoEffects();
    f.glowType = QorLightFX::kEffectLinear;
    f.glowSize = 0.0;
    f.haloType = QorLightFX::kEffectBall;
    f.haloSize = 0.0;
    Image image(16, 12);
    Paint(f, image, 0.5, 0.5);
    EXPECT_TRUE(image.AllFinite());
}

TEST(LightFXRender, TheFlareSequenceWrapsInThirtyTwoBits) {
    QorLightFXRender::FlareSequence sequence;
    const double expected[] = {1131.0 / 3751.0,      0.5643828312450013,  0.827246067715276,
                               -0.18368435083977605, -0.9208211143695014, -0.6579578778992269};
    for (double u : expected)
        EXPECT_NEAR(sequence.Next(), u, 1e-12);
}

// A flare of one circle: circle 0 sits on the light with u = 1131 / 3751.
TEST(LightFXRender, OneFlareCircleAtTheLightWithItsFocus) {
    QorLightFX::Fields f = NoEffects();
    f.flareEnabled = 1;
    f.circles = 1;
    f.colorSpread = 0.0;
    Image image(320, 240);
    Paint(f, image, 0.5, 0.5);
    const double radius = (0.01 + 1131.0 / 3751.0 * (0.2 - 0.01)) * 240.0; // 16.1 pixels
    // Inside the focus: the flare colour (red) × intensity 0.5.
    EXPECT_FLOAT_EQ(image.R(164, 120), 0.5f);
    EXPECT_EQ(image.G(164, 120), 0.0f);
    // Beyond the focus the weight falls to 0 at the rim: (1 − x) / (1 − 0.5).
    EXPECT_NEAR(image.R(172, 120), 0.5 * (1.0 - 12.0 / radius) / 0.5, 1e-6);
    EXPECT_EQ(image.R(177, 120), 0.0f);
}

TEST(LightFXRender, WithTheMinimumAboveTheMaximumEveryCircleHasTheMaximum) {
    QorLightFX::Fields f = NoEffects();
    f.flareEnabled = 1;
    f.circles = 5; // circles 3 and 4 have a negative u
    f.colorSpread = 0.0;
    f.focus = 1.0;
    f.minSize = 0.5;
    f.maxSize = 0.05; // 10 pixels on 200 × 200
    f.length = 1.0;
    f.horizontalAxis = 1.0;
    f.verticalAxis = 0.5;
    Image image(200, 200);
    Paint(f, image, 0.0, 0.5);
    // The chain steps 0.2 of the width to the right: circles at 0, 40, 80, 120, 160.
    for (int32_t c = 0; c < 5; ++c) {
        EXPECT_FLOAT_EQ(image.R(40 * c + 9, 100), 0.5f) << c;
        EXPECT_EQ(image.R(40 * c + 11, 100), 0.0f) << c;
    }
    EXPECT_TRUE(image.GuardsIntact());
}

TEST(LightFXRender, CirclesWithANegativeShareAreSmallerThanTheMinimumOrGone) {
    QorLightFX::Fields f = NoEffects();
    f.flareEnabled = 1;
    f.circles = 5;
    f.colorSpread = 0.0;
    f.focus = 1.0;
    f.minSize = 0.05;
    f.maxSize = 0.1;
    f.length = 1.0;
    f.horizontalAxis = 1.0;
    f.verticalAxis = 0.5;
    Image image(200, 200);
    Paint(f, image, 0.0, 0.5);
    // Circle 3: u = −0.184, radius (0.05 − 0.184 × 0.05) × 200 = 8.2 pixels, below the minimum 10.
    EXPECT_FLOAT_EQ(image.R(120 + 8, 100), 0.5f);
    EXPECT_EQ(image.R(120 + 9, 100), 0.0f);
    // Circle 4: u = −0.921, radius 0.79 pixels: only its centre point.
    EXPECT_FLOAT_EQ(image.R(160, 100), 0.5f);
    EXPECT_EQ(image.R(161, 100), 0.0f);
    // With a minimum of 0 circle 4's radius is negative: nothing at all.
    f.minSize = 0.0;
    Image gone(200, 200);
    Paint(f, gone, 0.0, 0.5);
    EXPECT_EQ(gone.R(160, 100), 0.0f);
}

TEST(LightFXRender, HexagonalCirclesReachTheirRadiusAtCornersOnly) {
    QorLightFX::Fields f = NoEffects();
    f.flareEnabled = 1;
    f.circles = 1;
    f.colorSpread = 0.0;
    f.focus = 1.0;
    f.minSize = 0.1;
    f.maxSize = 0.1; // 20 pixels on 200 × 200
    Image round(200, 200);
    Paint(f, round, 0.5, 0.5);
    f.flareHexagonal = 1;
    Image hex(200, 200);
    Paint(f, hex, 0.5, 0.5);
    // 13 pixels along a diagonal is 18.4: between the flat side's 20 × √0.75 = 17.3 and 20.
    EXPECT_FLOAT_EQ(round.R(113, 113), 0.5f);
    EXPECT_FLOAT_EQ(round.R(113, 87), 0.5f);
    // Down-right lies on a flat side (w = 0), up-right on a corner (w = 0.5).
    EXPECT_EQ(hex.R(113, 113), 0.0f);
    EXPECT_FLOAT_EQ(hex.R(113, 87), 0.5f);
    EXPECT_FLOAT_EQ(hex.R(112, 112), 0.5f); // 16.97 < 17.3
}

TEST(LightFXRender, TheColourSpreadTurnsTheHueOfEachCircle) {
    QorLightFX::Fields f = NoEffects();
    f.flareEnabled = 1;
    f.circles = 1;
    f.colorSpread = 0.5;
    f.focus = 1.0;
    f.flareColor = QorColor(1.0f, 0.0f, 0.0f, 1.0f);
    Image image(320, 240);
    Paint(f, image, 0.5, 0.5);
    // u = 0.3015: hue 0 + 0.3015 × 180 − 90 = −35.7, i.e. 324.3: red with some blue.
    const float* p = image.At(160, 120);
    const double h = 360.0 + 1131.0 / 3751.0 * 180.0 - 90.0;
    EXPECT_FLOAT_EQ(p[0], 0.5f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_NEAR(p[2], 0.5 * (360.0 - h) / 60.0, 1e-5);

    // A full spread may turn a hue below −360; it still comes round to the circle's own hue.
    f.colorSpread = 1.0;
    f.circles = 5;
    f.length = 0.0; // every circle on the light
    f.minSize = 0.2;
    f.maxSize = 0.2;
    Image wide(320, 240);
    Paint(f, wide, 0.5, 0.5);
    QorLightFXRender::FlareSequence sequence;
    double expected[3] = {0.0, 0.0, 0.0};
    for (int c = 0; c < 5; ++c) {
        double hue = std::fmod(sequence.Next() * 360.0 - 180.0 + 720.0, 360.0);
        QorColor colour;
        colour.SetFromHSV(static_cast<float>(hue), 1.0f, 1.0f);
        expected[0] += 0.5 * colour.r;
        expected[1] += 0.5 * colour.g;
        expected[2] += 0.5 * colour.b;
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(wide.At(160, 120)[k], expected[k], 1e-4) << k;
}

TEST(LightFXRender, AnEffectCentredOutsideTheImagePaintsOnlyInsideIt) {
    QorLightFX::Fields f = NoEffects();
    f.glowType = QorLightFX::kEffectExponential;
    f.glowSize = 0.2;
    f.starLevel = 2.0;
    f.noise = 0.5;
    f.radialNoise = 0.5;
    f.haloType = QorLightFX::kEffectLinear;
    f.haloSize = 0.5;
    f.flareEnabled = 1;
    f.flareHexagonal = 1;
    const double places[][2] = {{-0.3, 0.5}, {1.4, -0.2}, {0.5, 3.0}, {-2.0, -2.0}, {1e6, 0.5}};
    for (const auto& at : places) {
        Image image(40, 30);
        Paint(f, image, at[0], at[1]);
        EXPECT_TRUE(image.GuardsIntact()) << at[0] << "," << at[1];
        EXPECT_TRUE(image.AllFinite());
    }
    // The part that falls inside is the effect's own: a linear halo of 15 pixels centred 10 pixels
    // left of the image reaches 5 pixels in.
    QorLightFX::Fields halo = NoEffects();
    halo.haloType = QorLightFX::kEffectLinear;
    halo.haloSize = 0.5;
    Image image(40, 30);
    Paint(halo, image, -10.0 / 40.0, 0.5);
    EXPECT_NEAR(image.R(0, 15), 2.0 * (1.0 - 10.0 / 15.0), 1e-5);
    EXPECT_NEAR(image.R(4, 15), 2.0 * (1.0 - 14.0 / 15.0), 1e-5);
    EXPECT_EQ(image.R(5, 15), 0.0f);
    EXPECT_EQ(image.R(39, 15), 0.0f);
    // A position that is not a number paints nothing.
    Image nan(8, 8);
    Paint(halo, nan, std::nan(""), 0.5);
    EXPECT_TRUE(nan.AllBlack());
}

TEST(LightFXRender, ThePreviewScaleWidensEveryEffect) {
    QorLightFX::Fields f = NoEffects();
    f.haloType = QorLightFX::kEffectLinear;
    f.haloSize = 0.1;
    Image one(320, 240), two(320, 240);
    Paint(f, one, 0.5, 0.5, 1.0, 1.0);
    Paint(f, two, 0.5, 0.5, 1.0, 2.0);
    EXPECT_FLOAT_EQ(two.R(184, 120), one.R(172, 120));
}

TEST(LightFXRender, NoiseThinsTheGlowAndStaysFinite) {
    QorLightFX::Fields f = NoEffects();
    f.glowType = QorLightFX::kEffectExponential;
    f.glowSize = 0.3;
    f.starPoints = 0;
    Image plain(64, 48);
    Paint(f, plain, 0.5, 0.5);
    f.noise = 1.0;
    f.radialNoise = 1.0;
    Image noisy(64, 48);
    Paint(f, noisy, 0.5, 0.5);
    double plainSum = 0.0, noisySum = 0.0;
    for (int32_t j = 0; j < 48; ++j)
        for (int32_t i = 0; i < 64; ++i) {
            plainSum += plain.R(i, j);
            noisySum += noisy.R(i, j);
            EXPECT_LE(noisy.R(i, j), plain.R(i, j) + 1e-6f);
            EXPECT_GE(noisy.R(i, j), 0.0f);
        }
    EXPECT_LT(noisySum, plainSum);
    EXPECT_TRUE(noisy.AllFinite());
}

} // namespace
