// A 64 × 48 frame through the render job with post processing on: a lamp in view carries a
// starred glow, a rim halo and a lens flare. Compared with the stored reference, and the same
// bytes for one worker and eight.

#include "constructors/QorModifierCtrLight.h"
#include "render/ImageReference.h"
#include "render/LightEffectsReference.h"
#include "render/RenderJobTestSupport.h"
#include "scene/QorLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// Renders a scene with one glowing lamp and checks the painted effects in two ways: against stored
// 8-bit pixels, and against the same scene with post processing off. BuildLampScene must run
// before RenderWith, since it builds the scene and turns post processing on. Results arrive as a
// grid of 65 × 49 points of four floats; Crop cuts it to 64 × 48 for the reference, while the
// other comparisons use the whole grid.
class LightEffectsImage : public render_job_test::RenderJobScene {
protected:
    void BuildLampScene() {
        BuildScene(64, 48);
        Settings().SetPostProcessing(true);
        QorWorldNode* lamp = Light("lightpoint", "Lamp", 0.4, 1.6, -0.6);
        QorLight* light = Constructor<QorModifierCtrLight>(lamp)->GetLight();
        ASSERT_NE(light, nullptr);
        light->SetIntensity(0.5);
        QorLightFX::Fields f;
        f.glowType = QorLightFX::kEffectLinear;
        f.glowColor = QorColor(1.0f, 0.8f, 0.5f, 1.0f);
        f.glowSize = 0.2;
        f.glowIntensity = 0.25;
        f.starPoints = 6;
        f.starLevel = 2.5;
        f.rotation = 15.0;
        f.haloType = QorLightFX::kEffectRimHalo;
        f.haloColor = QorColor(0.4f, 0.6f, 1.0f, 1.0f);
        f.haloSize = 0.35;
        f.haloIntensity = 0.4;
        f.flareEnabled = 1;
        f.flareColor = QorColor(0.2f, 1.0f, 0.4f, 1.0f);
        f.flareIntensity = 0.3;
        f.maxSize = 0.12;
        f.circles = 8;
        f.size = 0.1;
        light->GetEffects().SetFields(f);
    }
    // The first width × height points of the grid, as files take them.
    static std::vector<float> Crop(const std::vector<float>& grid) {
        std::vector<float> image;
        // A grid row holds one point more than the image is wide, so the stride is 65 × 4 floats
        // while 64 × 4 are taken. Row 1 is floats 260 up to 516; 516 to 519 are its 65th point and
        // are dropped, as is the whole 49th row.
        for (size_t row = 0; row < 48; ++row)
            image.insert(image.end(), grid.begin() + static_cast<std::ptrdiff_t>(row * 65 * 4),
                         grid.begin() + static_cast<std::ptrdiff_t>((row * 65 + 64) * 4));
        return image;
    }
};

TEST_F(LightEffectsImage, ALampWithGlowHaloAndFlareMatchesTheReference) {
    BuildLampScene();
    const Result one = RenderWith(1);
    const Result eight = RenderWith(8);
    ASSERT_EQ(one.colour.size(), 65u * 49u * 4u);
    EXPECT_EQ(one.colour, eight.colour);
    EXPECT_EQ(one.statistics, eight.statistics);

    // The post-processing lines come after the blur pass.
    std::vector<std::string> texts;
    for (const QorString& line : one.lines)
        texts.push_back(line.ToStdString());
    const auto post = std::find(texts.begin(), texts.end(), " Post Processing:");
    ASSERT_NE(post, texts.end());
    // Searching from the header, not from the start, makes an effects line logged before it fail.
    EXPECT_NE(std::find(post, texts.end(), " Rendering LightFX..."), texts.end());

    const std::vector<uint8_t> image = image_reference::ToRGB(Crop(one.colour));
    // Comes before the comparison so that a new reference can be written even when the old one no
    // longer matches; the skip then leaves the test.
    if (image_reference::WriteIfAsked(
            image, "kLightEffectsReference",
            "// The 64 × 48 image of the light-effects test scene (two spheres on a plane, a lamp in view\n"
            "// with a starred glow, a rim halo and a lens flare, post processing on), RGB, 8 bits per\n"
            "// channel, rows from the top. It is made again by running the light-effects image test with\n"
            "// VANTOR_WRITE_REFERENCE naming this file.\n"))
        GTEST_SKIP() << "reference written";
    image_reference::ExpectClose(image, kLightEffectsReference, sizeof(kLightEffectsReference), 30, 0.5);
}

TEST_F(LightEffectsImage, WithoutPostProcessingTheLampPaintsNothing) {
    BuildLampScene();
    const Result with = RenderWith(2);
    // The scene is not rebuilt, so this switch is the one difference between the two renders.
    Settings().SetPostProcessing(false);
    const Result without = RenderWith(2);
    ASSERT_EQ(with.colour.size(), without.colour.size());
    // The effects only add light.
    double added = 0.0;
    for (size_t i = 0; i < with.colour.size(); ++i) {
        if (i % 4 == 3)
            continue;
        EXPECT_GE(with.colour[i], without.colour[i]);
        added += with.colour[i] - without.colour[i];
    }
    // The loop would also pass on two equal images; this sum shows that light was painted. Over 65
    // × 49 × 3 = 9555 colour values, 10 is a mean gain of about 0.001.
    EXPECT_GT(added, 10.0);
}

} // namespace
