// The light-effects pass over the lights of a frame: where a light lands on the image, which
// lights are skipped, and the visibility measured by shadow rays from the camera.

#include "render/QorLightFXRender.h"
#include "render/QorRenderLightEffects.h"
#include "render/QorRenderStatistics.h"
#include "render/TraceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The default camera stands at (0, 4, −4) and looks at the origin.
class LightEffectsPass : public trace_test::TraceScene {
protected:
    static QorLightFX::Fields Everything() {
        QorLightFX::Fields f;
        f.glowType = QorLightFX::kEffectExponential;
        f.glowSize = 0.2;
        f.haloType = QorLightFX::kEffectRimHalo;
        f.haloSize = 0.3;
        f.flareEnabled = 1;
        f.circles = 6;
        return f;
    }
    void Build() {
        Settings().SetWidth(64);
        Settings().SetHeight(48);
    }
    // The grid the passes paint: the image and one more point each way.
    std::vector<float> Black() const { return std::vector<float>(65 * 49 * 4, 0.0f); }
    void Paint(std::vector<float>& image, int32_t* calls = nullptr) {
        QorRenderLightEffects::RenderAll(context, image.data(), 65, 49, [calls](double) {
            if (calls != nullptr)
                ++*calls;
        });
    }
    int64_t ShadowRays() { return context.GetStatistics()[QorRenderStatistics::kShadowRays]; }
};

TEST_F(LightEffectsPass, ALightBehindTheCameraAddsNothing) {
    Build();
    // Far behind; and 0.05 behind, nearer than the near plane's distance, which the projection
    // alone would mirror onto the image.
    QorWorldNode* far = Light("lightpoint", "Far", 0.0, 6.0, -6.0);
    const double s = 0.05 / std::sqrt(2.0);
    QorWorldNode* near = Light("lightpoint", "Near", 0.0, 4.0 + s, -4.0 - s);
    Frame();
    LightOf(far)->GetEffects().SetFields(Everything());
    LightOf(near)->GetEffects().SetFields(Everything());
    ASSERT_EQ(context.GetLightCount(), 2);
    for (const QorRenderLight& light : context.GetLights()) {
        EXPECT_LT(light.position.z, 0.0);
        double fx = 0.0, fy = 0.0;
        EXPECT_FALSE(QorRenderLightEffects::PlaceOnImage(context, light.position, 65, 49, fx, fy));
        if (light.light == LightOf(near)) {
            EXPECT_EQ(context.ProjectToScreen(light.position).w, 1.0);
        }
    }

    std::vector<float> image = Black();
    const int64_t rays = ShadowRays();
    int32_t calls = 0;
    Paint(image, &calls);
    EXPECT_EQ(image, Black());
    // Neither progress nor a visibility test.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ShadowRays(), rays);
}

TEST_F(LightEffectsPass, ALightInViewIsPaintedAtItsImagePosition) {
    Build();
    QorWorldNode* lamp = Light("lightpoint", "Lamp", 0.0, 0.0, 0.0);
    Frame();
    QorLightFX::Fields f;
    f.glowType = QorLightFX::kEffectLinear;
    f.glowSize = 0.2;
    f.computeVisibility = 0;
    LightOf(lamp)->GetEffects().SetFields(f);
    // The camera looks at the light: it lands on the image centre.
    double fx = 0.0, fy = 0.0;
    ASSERT_TRUE(QorRenderLightEffects::PlaceOnImage(context, context.GetLights()[0].position, 65, 49, fx, fy));
    EXPECT_NEAR(fx * 65.0, 32.0, 1e-9);
    EXPECT_NEAR(fy * 49.0, 24.0, 1e-9);
    std::vector<float> image = Black();
    int32_t calls = 0;
    Paint(image, &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(image[(24 * 65 + 32) * 4], 2.0f);
    EXPECT_EQ(image[(24 * 65 + 32) * 4 + 3], 0.0f);
    EXPECT_EQ(image[0], 0.0f);
}

TEST_F(LightEffectsPass, VisibilityIsTheShareOfUnblockedRays) {
    Build();
    QorWorldNode* hidden = Light("lightpoint", "Hidden", 0.0, 0.0, 0.0);
    QorWorldNode* clear = Light("lightpoint", "Clear", 0.0, 2.0, -2.0);
    // A ball around the hidden light, larger than the effects' disc; the clear light is between
    // the camera and it.
    Sphere("Ball", 0.0, 0.0, 0.0, 0.5);
    Frame();
    ASSERT_EQ(context.GetLightCount(), 2);
    const QorRenderLight& inside =
        context.GetLights()[0].light == LightOf(hidden) ? context.GetLights()[0] : context.GetLights()[1];
    const QorRenderLight& outside =
        context.GetLights()[0].light == LightOf(clear) ? context.GetLights()[0] : context.GetLights()[1];
    const int64_t rays = ShadowRays();
    EXPECT_EQ(QorRenderLightEffects::MeasureVisibility(context, inside.position, 0.2), 0.0);
    EXPECT_EQ(ShadowRays() - rays, 360);
    EXPECT_NEAR(QorRenderLightEffects::MeasureVisibility(context, outside.position, 0.2), 1.0, 1e-12);
    // A wider disc: rings 0 .. 2 (radius up to 0.444) fall inside the ball's outline (0.504 at
    // the disc's distance), rings 3 .. 9 pass it.
    EXPECT_NEAR(QorRenderLightEffects::MeasureVisibility(context, inside.position, 2.0), 0.7, 1e-12);
}

TEST_F(LightEffectsPass, HiddenLightsFadeUnlessVisibilityIsOff) {
    Build();
    QorWorldNode* lamp = Light("lightpoint", "Lamp", 0.0, 0.0, 0.0);
    Sphere("Ball", 0.0, 0.0, 0.0, 0.5);
    Frame();
    QorLightFX::Fields f = Everything();
    f.size = 0.2; // the disc lies inside the ball
    LightOf(lamp)->GetEffects().SetFields(f);
    std::vector<float> hidden = Black();
    Paint(hidden);
    EXPECT_EQ(hidden, Black());

    f.computeVisibility = 0;
    LightOf(lamp)->GetEffects().SetFields(f);
    std::vector<float> shown = Black();
    const int64_t rays = ShadowRays();
    Paint(shown);
    EXPECT_EQ(ShadowRays(), rays);
    // The same as the effects painted at full visibility.
    std::vector<float> expected = Black();
    double fx = 0.0, fy = 0.0;
    ASSERT_TRUE(QorRenderLightEffects::PlaceOnImage(context, context.GetLights()[0].position, 65, 49, fx, fy));
    QorLightFXRender::RenderEffects(LightOf(lamp)->GetEffects(), fx, fy, 1.0, 1.0, 65, 49, expected.data());
    EXPECT_EQ(shown, expected);
    EXPECT_NE(shown, Black());
}

} // namespace
