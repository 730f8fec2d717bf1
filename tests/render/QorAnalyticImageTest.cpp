// A 64 × 48 headless image of three spheres, a torus and a height field under the plain shade,
// compared with the stored reference. The reference changes when surface shading arrives.

#include "constructors/QorModifierCtrHeightField.h"
#include "render/AnalyticSceneReference.h"
#include "render/QorCameraRayLoop.h"
#include "render/QorRenderStatistics.h"
#include "render/TraceTestSupport.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using trace_test::TraceScene;

class AnalyticImage : public TraceScene {
protected:
    void BuildScene() {
        Settings().SetWidth(64);
        Settings().SetHeight(48);
        Sphere("Red", -1.2, 0.6, 0.0, 0.6)->SetColor(QorColor(0.9f, 0.2f, 0.2f, 1.0f));
        Sphere("Green", 0.0, 0.4, 0.9, 0.4)->SetColor(QorColor(0.2f, 0.9f, 0.2f, 1.0f));
        Sphere("Blue", 1.2, 0.5, 0.0, 0.5)->SetColor(QorColor(0.2f, 0.3f, 0.9f, 1.0f));
        QorWorldNode* torus = Create("torus", "Ring", 0.0, 0.2, -0.8);
        auto* ring = Constructor<QorModifierCtrTorusAlgebraic>(torus);
        ring->majorRadius = 0.5;
        ring->minorRadius = 0.15;
        torus->GetStack().Evaluate();
        torus->SetColor(QorColor(0.9f, 0.8f, 0.1f, 1.0f));

        auto* texture = new QorTexture();
        texture->SetName("Steps");
        texture->SetDefinition(new QorTextureChecker(texture));
        global.GetResourceManager().Add(texture);
        QorWorldNode* ground = Create("heightfield", "Ground", 0.0, -0.2, 0.0);
        auto* field = Constructor<QorModifierCtrHeightField>(ground);
        field->textureId = texture->GetId();
        field->width = 5.0;
        field->depth = 5.0;
        field->height = 0.15;
        field->exponent = 4;
        ground->GetStack().Evaluate();
    }
    // 8 bits per channel, RGB, rows from the top.
    std::vector<uint8_t> Render() {
        const std::vector<float> pixels = QorCameraRayLoop::RenderImage(context);
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 4 == 3)
                continue;
            rgb.push_back(static_cast<uint8_t>(std::lround(std::clamp(pixels[i], 0.0f, 1.0f) * 255.0f)));
        }
        return rgb;
    }
};

TEST_F(AnalyticImage, ThreeSpheresATorusAndAHeightFieldMatchTheReference) {
    BuildScene();
    Frame();
    const std::vector<uint8_t> image = Render();
    ASSERT_EQ(image.size(), 64u * 48u * 3u);
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kPrimaryRays], 64 * 48);
    EXPECT_GT(context.GetCounters()[QorRenderStatistics::kKindHits + 3], 0);
    EXPECT_GT(context.GetCounters()[QorRenderStatistics::kKindHits + 5], 0);
    EXPECT_GT(context.GetCounters()[QorRenderStatistics::kKindHits + 6], 0);
    if (const char* out = std::getenv("VANTOR_WRITE_REFERENCE")) {
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        GTEST_SKIP() << "reference written to " << out;
    }
    ASSERT_EQ(sizeof(kAnalyticSceneReference), image.size());
    // Silhouette pixels may flip with the last bits of the arithmetic: a few channels may differ
    // by more than two levels, the image as a whole hardly at all.
    int far = 0;
    double total = 0.0;
    for (size_t i = 0; i < image.size(); ++i) {
        const int d = std::abs(static_cast<int>(image[i]) - static_cast<int>(kAnalyticSceneReference[i]));
        total += d;
        if (d > 2)
            ++far;
    }
    EXPECT_LE(far, 30);
    EXPECT_LT(total / static_cast<double>(image.size()), 0.5);
}

} // namespace
