// Camera rays and pixel sampling: contrast, the second-pass lists of the grid and the recursion,
// gamma, the thin lens and its fall-back to the pinhole, the projection back to the image, and
// samples that are not finite.

#include "render/QorRenderSink.h"
#include "render/QorRenderStatistics.h"
#include "render/ShadeTestSupport.h"
#include "scene/QorCamera.h"
#include "shading/QorShaderSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The fixture renders single pixels and counts the camera rays each one took. Adaptive clears the
// statistics before it renders, so Primary() afterwards gives the rays of that one call; tests
// that call RenderPixel directly and count rays clear the statistics themselves first. Corner
// images come from Corners, in row order: top left, top right, bottom left, bottom right.
class PixelSampling : public trace_test::TraceScene {
protected:
    int64_t Primary() const { return context.GetCounters()[QorRenderStatistics::kPrimaryRays]; }
    // The frame's camera with its values changed, read into the context again.
    template <typename Change> void ChangeCamera(Change change) {
        QorWorldNode* node = global.GetWorld()->FindNode(Settings().GetCamera(), false);
        auto* camera = dynamic_cast<QorCamera*>(node->GetCameraResource());
        change(*camera);
        // A fatal assertion leaves only this helper, not the test that called it, and it compiles
        // here because the helper returns void.
        ASSERT_TRUE(context.SetupCamera(Settings()));
    }
    // Work images of a 2 × 2 grid: the corners given, glows none.
    static std::vector<float> Corners(std::initializer_list<QorColor> colours) {
        std::vector<float> image;
        for (const QorColor& c : colours)
            image.insert(image.end(), {c.r, c.g, c.b, c.a});
        return image;
    }
    // The glow is reset on each call so that nothing carries over from the one before. The null
    // pointer stands in for the glow work image.
    QorColor Adaptive(const std::vector<float>& work, QorColor& glow, int32_t column = 0, int32_t row = 0) {
        context.ClearStatistics();
        glow = QorColor(0.0f, 0.0f, 0.0f, 1.0f);
        return context.RenderPixelAdaptive(column, row, 2, 2, work.data(), nullptr, glow);
    }
};

TEST(ColorContrast, LargestChannelContrast) {
    const QorColor two[] = {QorColor(0.2f, 0, 0, 1), QorColor(0.6f, 0, 0, 1)};
    // Contrast is the difference over the sum: (0.6 - 0.2) / (0.6 + 0.2) = 0.5.
    EXPECT_NEAR(QorRenderContext::ColorContrast(2, two), 0.5, 1e-6);
    EXPECT_EQ(QorRenderContext::ColorContrast(1, two), 0.0);
    const QorColor same[] = {QorColor(0.3f, 0.3f, 0.3f, 1), QorColor(0.3f, 0.3f, 0.3f, 1)};
    EXPECT_EQ(QorRenderContext::ColorContrast(2, same), 0.0);
    const QorColor dark[] = {QorColor(0, 0, 0, 1), QorColor(1e-8f, 0, 0, 1)};
    // The plain ratio would be 1 here, so a sum this close to zero has to count as no contrast;
    // otherwise near-black noise would trigger refinement.
    EXPECT_EQ(QorRenderContext::ColorContrast(2, dark), 0.0);
}

TEST_F(PixelSampling, GridListsAreFivePlusNSquaredWithTheTopLeftTwice) {
    Environment().SetBackgroundColor(0.5f, 0.5f, 0.5f, 1.0f);
    Frame();
    Settings().SetAARecursive(false);
    Settings().SetAAMinSamples(3);
    // The corners' contrast is (1 - 0) / (1 + 0) = 1, far below 10, so the minimum of 3 samples
    // per side applies and 3 × 3 = 9 rays are traced.
    Settings().SetAAContrast(10.0);
    const std::vector<float> work =
        Corners({QorColor(1, 0, 0, 1), QorColor(0, 1, 0, 1), QorColor(0, 0, 1, 1), QorColor(1, 1, 1, 1)});
    QorColor glow;
    const QorColor c = Adaptive(work, glow);
    EXPECT_EQ(Primary(), 9);
    // The 14 entries are the four corners, the top left once more, and 9 background samples. Red
    // in the top left counts twice and white once: (2 + 1 + 4.5) / 14. Green has no share in the
    // top left, so its sum is one lower.
    EXPECT_NEAR(c.r, (2.0 + 0.0 + 0.0 + 1.0 + 9 * 0.5) / 14.0, 1e-6);
    EXPECT_NEAR(c.g, (0.0 + 1.0 + 0.0 + 1.0 + 9 * 0.5) / 14.0, 1e-6);
    EXPECT_EQ(c.a, 1.0f);
    // No glow anywhere: the accumulator's starting alpha over the 14 entries.
    EXPECT_NEAR(glow.a, 1.0f / 14.0f, 1e-7);
    // Contrast at the threshold takes the maximum, capped where the lists end.
    Settings().SetAAContrast(0.5);
    Settings().SetAAMaxSamples(100);
    Adaptive(work, glow);
    EXPECT_EQ(Primary(), QorRenderContext::kMaxGridSamples * QorRenderContext::kMaxGridSamples);
    // The last column or row takes its own corner.
    const QorColor last = Adaptive(work, glow, 1, 0);
    // Column 1 of a grid two wide has no right-hand neighbour to compare with, so no rays are
    // traced and the green corner is returned as it is.
    EXPECT_EQ(Primary(), 0);
    EXPECT_EQ(last.g, 1.0f);
}

TEST_F(PixelSampling, RecursionAddsFivePerLevelAndStopsPastFiveHundred) {
    Frame();
    Settings().SetAARecursive(true);
    Settings().SetAAContrast(0.1);
    const std::vector<float> work =
        Corners({QorColor(1, 0, 0, 1), QorColor(0, 1, 0, 1), QorColor(0, 0, 1, 1), QorColor(1, 1, 1, 1)});
    QorColor glow;
    Settings().SetAAMaxLevel(0);
    Adaptive(work, glow);
    EXPECT_EQ(Primary(), 5);
    Settings().SetAAMaxLevel(1);
    Adaptive(work, glow);
    EXPECT_GT(Primary(), 5);
    // The upper bound is 5 rays plus 5 more for each of four parts: 5 + 4 × 5 = 25.
    EXPECT_LE(Primary(), 25);
    // A threshold nothing stays below: the lists stop after more than 500 entries.
    Settings().SetAAContrast(-1.0);
    Settings().SetAAMaxLevel(100);
    Adaptive(work, glow);
    // The five corner entries are in the list without costing a ray, hence the + 5. The list grows
    // by five at a time: 500 entries are not yet past the limit, 505 are, so it may overshoot by
    // up to five.
    EXPECT_GT(Primary() + 5, QorRenderContext::kSampleListLimit);
    EXPECT_LE(Primary() + 5, QorRenderContext::kSampleListLimit + 5);
    // Equal corners: nothing to refine.
    Settings().SetAAContrast(0.1);
    Adaptive(Corners({QorColor(1, 0, 0, 1), QorColor(1, 0, 0, 1), QorColor(1, 0, 0, 1), QorColor(1, 0, 0, 1)}), glow);
    EXPECT_EQ(Primary(), 0);
}

TEST_F(PixelSampling, GammaOnTheColourNotOnTheGlow) {
    Environment().SetBackgroundColor(0.25f, 0.25f, 0.25f, 1.0f);
    QorWorldNode* ball = Sphere("Ball", 0, 0, 0, 1.0);
    const shade_test::SceneMaterial lamp = shade_test::MakeMaterial(global.GetResourceManager());
    lamp.Data().glowColor = QorColor(0.25f, 0.25f, 0.25f, 1.0f);
    lamp.Data().glowIntensity = 1.0;
    lamp.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Constant(0.25f, 0.25f, 0.25f));
    Settings().SetGamma(2.0);
    Frame();
    // The material goes on the context's own object for the node, which is looked up after the
    // frame has been set up.
    shade_test::Assign(context.FindNodeObject(*ball), lamp.Id());
    QorColor glow;
    const QorColor corner = context.RenderPixel(0.0, 0.0, glow);
    EXPECT_NEAR(corner.r, 0.5f, 1e-6);
    // The ball's centre is taken to camera space and projected, which gives a pixel sure to hit
    // the ball; pixel (0, 0) above misses it and sees the background.
    const QorVector centre = context.ProjectToScreen(QorMatrix::Transform(context.GetCameraMatrix(), {0, 0, 0, 1}));
    const QorColor hit = context.RenderPixel(centre.x, centre.y, glow);
    // Gamma 2 takes the square root: 0.25 becomes 0.5. Had the glow been added to the colour, the
    // result would be the root of 0.5, about 0.71. The glow itself stays at 0.25.
    EXPECT_NEAR(hit.g, 0.5f, 1e-6);
    EXPECT_NEAR(glow.g, 0.25f, 1e-6);
}

TEST_F(PixelSampling, ThinLensTracesEverySampleAtThresholdZeroAndFallsBackToThePinhole) {
    EXPECT_DOUBLE_EQ(QorRenderContext::LensRayWeight({0, 0, 1, 1}, {0, 0, 0, 1}), 1.0);
    EXPECT_DOUBLE_EQ(QorRenderContext::LensRayWeight({1, 0, 1, 1}, {0, 0, 0, 1}), 0.5);
    Settings().SetFocusBlur(true);
    Frame();
    ChangeCamera([](QorCamera& camera) {
        // A variance is never below zero, so a limit of 0 can't end the sampling early and the
        // count runs to the maximum.
        camera.SetMaxLensVariance(0.0);
        camera.SetMinLensSamples(4);
    });
    QorColor glow;
    context.ClearStatistics();
    context.RenderPixel(10.0, 10.0, glow);
    EXPECT_EQ(Primary(), context.GetMaxLensSamples());
    // A uniform background of blue b: the mean over i of i + 1 samples makes the variance
    // b²(i + 1)/i³ rather than 0; with b = 0.5 it first falls below 0.001 at i = 17.
    ASSERT_EQ(Environment().GetBackgroundColor().b, 0.5f);
    ChangeCamera([](QorCamera& camera) { camera.SetMaxLensVariance(0.001); });
    context.ClearStatistics();
    context.RenderPixel(10.0, 10.0, glow);
    // At i = 16 the variance is 0.25 × 17 / 4096 ≈ 0.00104, still too high; at i = 17 it is 0.25 ×
    // 18 / 4913 ≈ 0.00092. Since i starts at 0, 18 rays have been traced by then.
    EXPECT_EQ(Primary(), 18);
    // A focus distance equal to the thickness × 0.001 has no focal point: the pinhole ray, and
    // the pinhole projection.
    ChangeCamera([](QorCamera& camera) { camera.SetFocusDistance(camera.GetThickness() * 0.001); });
    EXPECT_FALSE(context.HasUsableLens());
    context.ClearStatistics();
    const QorColor c = context.RenderPixel(10.0, 10.0, glow);
    EXPECT_EQ(Primary(), 1);
    EXPECT_TRUE(std::isfinite(c.r));
    const QorVector p = context.ProjectToScreen({1.0, 0.5, 4.0, 1.0});
    // The pinhole divides by depth: x = 1 at z = 4 gives 0.25 on the plane at depth 1, which the
    // pixel scale turns into pixels from the image's middle.
    EXPECT_NEAR(p.x, context.GetHalfWidth() + 0.25 / context.GetPixelScaleX(), 1e-9);
}

TEST_F(PixelSampling, ProjectionInvertsTheCameraRayAndNothingBehindTheNearPlane) {
    Frame();
    const double x = 13.25, y = 7.5;
    // The ray through the pixel at depth 1 in camera space. The y term is reversed because rows
    // count downwards. Stretching it by 3 below must not move the projected point.
    const QorVector d((x - context.GetHalfWidth()) * context.GetPixelScaleX(),
                      (context.GetHalfHeight() - y) * context.GetPixelScaleY(), 1.0, 0.0);
    const QorVector p = context.ProjectToScreen({d.x * 3.0, d.y * 3.0, 3.0, 1.0});
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_EQ(p.w, 1.0);
    const QorVector behind = context.ProjectToScreen({1.0, 1.0, -context.GetNearPlane(), 1.0});
    EXPECT_EQ(behind.x, 0.0);
    // A w of 0 marks a point with no place in the image, where a projected point has 1; callers
    // must check it before using x and y.
    EXPECT_EQ(behind.w, 0.0);
}

TEST_F(PixelSampling, ASampleThatIsNotFiniteIsBlackAndCounted) {
    QorWorldNode* ball = Sphere("Ball", 0, 0, 0, 1.0);
    const shade_test::SceneMaterial broken = shade_test::MakeMaterial(global.GetResourceManager());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    broken.Install(QOR_SHADER_SECTION_SURFACE_AMBIENT, shade_test::Constant(nan, 0, 0));
    Frame();
    shade_test::Assign(context.FindNodeObject(*ball), broken.Id());
    const QorVector centre = context.ProjectToScreen(QorMatrix::Transform(context.GetCameraMatrix(), {0, 0, 0, 1}));
    QorColor glow;
    const QorColor c = context.RenderPixel(centre.x, centre.y, glow);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(context.GetNonFiniteSamples(), 1);

    // The frame's log counts them.
    struct Lines : QorRenderSink {
        void AddLine(const QorString& line) override { lines.emplace_back(line.GetBuffer()); }
        std::vector<std::string> lines;
    } sink;
    // A second context has its own count, so the sample above isn't included in the 2 logged.
    QorRenderContext logged(&sink, &host);
    ASSERT_TRUE(logged.StartFrame(&Settings(), &Environment(), global.GetWorld(), 0.0));
    logged.PrepareFrame();
    logged.RenderPixel(centre.x, centre.y, glow);
    // A quarter of a pixel aside still hits the ball, giving the second sample that is not finite.
    logged.RenderPixel(centre.x + 0.25, centre.y, glow);
    logged.EndFrame();
    // This must stop the test when nothing was logged, since back() on an empty vector is
    // undefined. EndFrame has to come first, as the count is the last line it leaves.
    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines.back(), " * Samples not finite (taken as black): 2");
}

} // namespace
