// The light-effect preview image: its background, its size and the zoom list's factors.

#include "render/QorLightFXPreview.h"
#include "render/QorLightFXRender.h"
#include "scene/QorLightFX.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace P = QorLightFXPreview;

// Checks the preview painter by single pixels and by whole-image equality. Grey reads just the red
// float of a point, which is enough for the grey background and for seeing whether the glow
// arrives. The last test builds its expected image by hand, background first and effects added on
// top, which ties P::Render to QorLightFXRender::RenderEffects with the zoom passed as the scale.
float Grey(const std::vector<float>& image, int width, int x, int y) {
    return image[(static_cast<size_t>(y) * width + x) * 4];
}

TEST(QorLightFXPreview, ZoomEntriesAndTheirFactors) {
    const double factors[] = {0.5, 1.0, 2.0, 4.0, 8.0};
    for (int i = 0; i < P::kZoomCount; ++i)
        EXPECT_EQ(P::ZoomFactor(i), factors[i]) << P::kZoomTexts[i];
    // One step outside either end of the list falls back to a factor of 1.
    EXPECT_EQ(P::ZoomFactor(-1), 1.0);
    EXPECT_EQ(P::ZoomFactor(P::kZoomCount), 1.0);
    EXPECT_STREQ(P::kZoomTexts[P::kDefaultZoom], "100%");
}

TEST(QorLightFXPreview, BackgroundIsBlackOrACheckerWithTheTopLeftSquareLight) {
    const QorLightFX none;
    std::vector<float> image;
    P::Render(none, 1.0, false, 35, 25, image);
    ASSERT_EQ(image.size(), 35u * 25u * 4u);
    for (size_t i = 0; i < image.size(); i += 4) {
        EXPECT_EQ(image[i], 0.0f);
        EXPECT_EQ(image[i + 3], 1.0f);
    }
    P::Render(none, 1.0, true, 35, 25, image);
    struct Point {
        int x, y;
        float grey;
    };
    // Squares are 10 pixels wide and light where x / 10 + y / 10 is even: (29, 24) gives 2 + 2,
    // light, and (30, 24) gives 3 + 2, dark.
    for (const Point& p : {Point{0, 0, 0.6f}, Point{9, 9, 0.6f}, Point{10, 9, 0.4f}, Point{9, 10, 0.4f},
                           Point{10, 10, 0.6f}, Point{34, 24, 0.4f}, Point{30, 24, 0.4f}, Point{29, 24, 0.6f}})
        EXPECT_EQ(Grey(image, 35, p.x, p.y), p.grey) << p.x << "," << p.y;
    // The vector still holds 3500 floats from the render before, so a zero width has to clear it
    // and not merely return.
    P::Render(none, 1.0, true, 0, 25, image);
    EXPECT_TRUE(image.empty());
}

TEST(QorLightFXPreview, TheLightSitsInTheMiddleAndGrowsWithTheZoom) {
    QorLightFX effects;
    QorLightFX::Fields f = effects.GetFields();
    f.glowType = QorLightFX::kEffectLinear;
    // The glow reaches size × height × zoom: 0.05 × 80 = 4 pixels at zoom 1 and 16 at zoom 4. The
    // point 12 pixels right of the centre, tested below, lies between the two.
    f.glowSize = 0.05;
    effects.SetFields(f);
    const int w = 120;
    const int h = 80;
    std::vector<float> small;
    std::vector<float> large;
    P::Render(effects, 1.0, false, w, h, small);
    P::Render(effects, 4.0, false, w, h, large);
    EXPECT_GT(Grey(small, w, w / 2, h / 2), 0.1f);
    EXPECT_EQ(Grey(small, w, 0, 0), 0.0f);
    // A point off the centre that only the zoomed glow reaches.
    EXPECT_GT(Grey(large, w, w / 2 + 12, h / 2), Grey(small, w, w / 2 + 12, h / 2));
}

// The runs of rows painted side by side give the image painted in one piece, to the bit.
TEST(QorLightFXPreview, RowsPaintedSideBySideGiveTheImageOfOnePiece) {
    QorLightFX effects;
    QorLightFX::Fields f = effects.GetFields();
    f.glowType = QorLightFX::kEffectExponential;
    f.starPoints = 6;
    f.starLevel = 1.0;
    f.noise = 0.3;
    f.radialNoise = 0.3;
    f.haloType = QorLightFX::kEffectRimHalo;
    f.flareEnabled = 1;
    f.flareHexagonal = 1;
    effects.SetFields(f);
    const int w = 97;
    const int h = 75;
    for (const bool checker : {false, true}) {
        std::vector<float> whole;
        whole.assign(static_cast<size_t>(w) * h * 4, 0.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float grey = checker ? ((x / 10 + y / 10) % 2 == 0 ? P::kCheckerLight : P::kCheckerDark) : 0.0f;
                float* p = &whole[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = p[1] = p[2] = grey;
                p[3] = 1.0f;
            }
        QorLightFXRender::RenderEffects(effects, 0.5, 0.5, 1.0, 2.0, w, h, whole.data());
        for (const int32_t helpers : {0, 1, 3, -1}) {
            std::vector<float> banded;
            P::Render(effects, 2.0, checker, w, h, banded, helpers);
            // Exact equality needs a pixel's noise, star and flare to depend on its position, not
            // on which run paints it.
            EXPECT_EQ(banded, whole) << checker << " " << helpers;
        }
    }
    // A band outside the image paints nothing.
    std::vector<float> image(static_cast<size_t>(w) * h * 4, 0.0f);
    // The last two arguments are the first row and the row to stop before: 75 to 80 starts just
    // below the last row, 74, and -5 to 0 stops just above row 0.
    QorLightFXRender::RenderEffectRows(effects, 0.5, 0.5, 1.0, 1.0, w, h, image.data(), h, h + 5);
    QorLightFXRender::RenderEffectRows(effects, 0.5, 0.5, 1.0, 1.0, w, h, image.data(), -5, 0);
    EXPECT_EQ(image, std::vector<float>(image.size(), 0.0f));
}

} // namespace
