// The light-effect preview image: its background, its size and the zoom list's factors.

#include "render/QorLightFXPreview.h"
#include "scene/QorLightFX.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace P = QorLightFXPreview;

float Grey(const std::vector<float>& image, int width, int x, int y) {
    return image[(static_cast<size_t>(y) * width + x) * 4];
}

TEST(QorLightFXPreview, ZoomEntriesAndTheirFactors) {
    const double factors[] = {0.5, 1.0, 2.0, 4.0, 8.0};
    for (int i = 0; i < P::kZoomCount; ++i)
        EXPECT_EQ(P::ZoomFactor(i), factors[i]) << P::kZoomTexts[i];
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
    for (const Point& p : {Point{0, 0, 0.6f}, Point{9, 9, 0.6f}, Point{10, 9, 0.4f}, Point{9, 10, 0.4f},
                           Point{10, 10, 0.6f}, Point{34, 24, 0.4f}, Point{30, 24, 0.4f}, Point{29, 24, 0.6f}})
        EXPECT_EQ(Grey(image, 35, p.x, p.y), p.grey) << p.x << "," << p.y;
    P::Render(none, 1.0, true, 0, 25, image);
    EXPECT_TRUE(image.empty());
}

TEST(QorLightFXPreview, TheLightSitsInTheMiddleAndGrowsWithTheZoom) {
    QorLightFX effects;
    QorLightFX::Fields f = effects.GetFields();
    f.glowType = QorLightFX::kEffectLinear;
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

} // namespace
