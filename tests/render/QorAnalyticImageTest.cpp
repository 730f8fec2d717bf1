// A 64 × 48 headless image of three spheres, a torus and a height field in the default shading
// under an ambient and a directional light, compared with the stored reference.

#include "constructors/QorModifierCtrHeightField.h"
#include "render/AnalyticSceneReference.h"
#include "render/ImageReference.h"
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

// Builds the scene and renders it to RGB bytes for the image test. The two light nodes are kept as
// members because their intensities can only be set once the frame has been evaluated, so the
// calls must run BuildScene, Frame, SetLights, Render.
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
        // The radii are written straight into the constructor, so the stack is evaluated after
        // them to make the torus follow these values.
        torus->GetStack().Evaluate();
        torus->SetColor(QorColor(0.9f, 0.8f, 0.1f, 1.0f));

        auto* texture = new QorTexture();
        texture->SetName("Steps");
        texture->SetDefinition(new QorTextureChecker(texture));
        // Filed before the height field below reads its id, since the field refers to the texture
        // by id and not by pointer.
        global.GetResourceManager().Add(texture);
        QorWorldNode* ground = Create("heightfield", "Ground", 0.0, -0.2, 0.0);
        auto* field = Constructor<QorModifierCtrHeightField>(ground);
        field->textureId = texture->GetId();
        field->width = 5.0;
        field->depth = 5.0;
        field->height = 0.15;
        field->exponent = 4;
        ground->GetStack().Evaluate();

        fill = Light("lightambient", "Fill");
        sun = Light("lightdirectional", "Sun", 2.0, 4.0, -3.0);
    }
    // After the frame's evaluation, which sets the animated values.
    void SetLights() {
        LightOf(fill)->SetIntensity(0.3);
        LightOf(sun)->SetIntensity(0.8);
    }
    // 8 bits per channel, RGB, rows from the top.
    std::vector<uint8_t> Render() { return image_reference::ToRGB(QorCameraRayLoop::RenderImage(context)); }

    QorWorldNode* fill = nullptr;
    QorWorldNode* sun = nullptr;
};

TEST_F(AnalyticImage, ThreeSpheresATorusAndAHeightFieldMatchTheReference) {
    BuildScene();
    Frame();
    SetLights();
    const std::vector<uint8_t> image = Render();
    // 9216 bytes, three per pixel. A wrong size stops the test here, before an image could be
    // written out as the new reference.
    ASSERT_EQ(image.size(), 64u * 48u * 3u);
    EXPECT_EQ(context.GetCounters()[QorRenderStatistics::kPrimaryRays], 64 * 48);
    // These hit counters must each be above zero, so a kind of object that no ray reaches fails by
    // itself, apart from the tolerant pixel comparison.
    EXPECT_GT(context.GetCounters()[QorRenderStatistics::kKindHits + 3], 0);
    EXPECT_GT(context.GetCounters()[QorRenderStatistics::kKindHits + 5], 0);
    EXPECT_GT(context.GetCounters()[QorRenderStatistics::kKindHits + 6], 0);
    // A run that writes the reference ends as skipped, because the array compiled into this test
    // is still the previous one.
    if (image_reference::WriteIfAsked(
            image, "kAnalyticSceneReference",
            "// The 64 × 48 image of the analytic test scene (three spheres, a torus, a height field)\n"
            "// in the default shading, RGB, 8 bits per channel, rows from the top. It is made again\n"
            "// by running the image test with VANTOR_WRITE_REFERENCE naming this file.\n"))
        GTEST_SKIP() << "reference written";
    // Of the 9216 channels at most 30 may be off by more than two levels, and the differences must
    // total less than 4608 for the mean to stay under 0.5.
    image_reference::ExpectClose(image, kAnalyticSceneReference, sizeof(kAnalyticSceneReference), 30, 0.5);
}

} // namespace
