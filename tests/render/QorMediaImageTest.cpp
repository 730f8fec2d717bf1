// 64 × 48 headless images of a spot light over a floor inside a participating medium (the
// environment's media material, with a "Media Light" section) and of the same scene under fog
// only: the medium shows the light's cone, the fog does not; both match their stored
// references, and the medium renders to the same bytes on 1 and 8 threads.

#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "render/FogSceneReference.h"
#include "render/ImageReference.h"
#include "render/MediaSceneReference.h"
#include "render/MediaTestSupport.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderJob.h"
#include "render/TraceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

class MediaSceneImage : public trace_test::TraceScene {
protected:
    void BuildScene(bool media) {
        Settings().SetWidth(kWidth);
        Settings().SetHeight(kHeight);
        Settings().SetNoSave(true);
        Settings().SetSingleFrame(true);
        Settings().SetMedia(media);
        Settings().SetFog(!media);
        Environment().SetBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
        Environment().SetFogColor(0.3f, 0.3f, 0.3f, 1.0f);
        Environment().SetFogHalfDistance(6.0);

        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = Constructor<QorModifierCtrPlane>(floor);
        plane->width = 8.0;
        plane->depth = 8.0;
        floor->GetStack().Evaluate();
        floor->SetColor(QorColor(0.8f, 0.8f, 0.8f, 1.0f));

        QorWorldNode* spot = Light("lightspot", "Spot", 0.0, 3.0, 0.0);
        Place(spot->GetChild(0), 0.0, 0.0, 0.0);
        QorLight* light = Constructor<QorModifierCtrLight>(spot)->GetLight();
        light->SetIntensity(1.0);
        light->SetDecay(QorLight::kDecayNone);
        light->SetConeAngle(30.0);
        light->SetPenumbraAngle(40.0);
        spot->GetStack().Evaluate();

        // A thin dark medium that scatters what each light delivers.
        medium = media_test::MakeMedia(global.GetResourceManager(), {"#mediaAmbient",
                                                                      "return cColor(0.02, 0.02, 0.03, 0.3);",
                                                                      "#mediaLight", "return cSetAlpha(cLight * 2.0, 1.0);"});
        medium.Data().mediaDistance = 0.5;
        medium.Data().mediaRange = 12.0;
        medium.Data().mediaMaxAntialiasing = 2;
        medium.Data().mediaAntialiasingThreshold = 0.1;
        medium.Data().mediaJitter = 0.5;
        Environment().SetMediaMaterialId(medium.Id());
    }

    QorRenderThread::Scene JobScene() { return {&Settings(), &Environment(), global.GetWorld(), &host}; }

    // The frame's width × height pixels as 8-bit RGB, through the job on the given threads.
    std::vector<uint8_t> Render(int32_t threads) {
        QorRenderJob job(kWidth, kHeight, &host);
        EXPECT_TRUE(QorRenderHeadless::Render(JobScene(), threads, nullptr, &job));
        const std::vector<float>& grid = job.GetImages().GetImage(0);
        const auto stride = static_cast<size_t>(job.GetGridWidth());
        std::vector<float> pixels;
        for (size_t row = 0; row < static_cast<size_t>(kHeight); ++row) {
            const auto from = grid.begin() + static_cast<std::ptrdiff_t>(row * stride * 4);
            pixels.insert(pixels.end(), from, from + kWidth * 4);
        }
        return image_reference::ToRGB(pixels);
    }

    static int At(const std::vector<uint8_t>& image, int col, int row) {
        return image[(static_cast<size_t>(row) * kWidth + col) * 3];
    }

    media_test::MediaMaterial medium;
};

// Rows where the camera looks through the cone's middle at unlit floor behind it, and a column on
// the cone's axis against columns well beside it.
constexpr int kConeRows[] = {6, 9, 12};
constexpr int kAxis = 32;
constexpr int kBeside[] = {14, 50};

TEST_F(MediaSceneImage, ASpotInsideAMediumShowsItsCone) {
    BuildScene(true);
    const std::vector<uint8_t> image = Render(1);
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 3));
    if (image_reference::WriteIfAsked(
            image, "kMediaSceneReference",
            "// The 64 × 48 image of a spot light over a floor inside the environment's participating\n"
            "// medium, RGB, 8 bits per channel, rows from the top. It is made again by running the\n"
            "// media image test with VANTOR_WRITE_REFERENCE naming this file.\n"))
        GTEST_SKIP() << "reference written";
    for (const int row : kConeRows) {
        for (const int col : kBeside)
            EXPECT_GT(At(image, kAxis, row), At(image, col, row) + 20) << "row " << row << " column " << col;
    }
    image_reference::ExpectClose(image, kMediaSceneReference, sizeof(kMediaSceneReference), 30, 0.5);
}

TEST_F(MediaSceneImage, FogAloneShowsNoCone) {
    BuildScene(false);
    const std::vector<uint8_t> image = Render(1);
    if (image_reference::WriteIfAsked(image, "kFogSceneReference",
                                      "// The 64 × 48 image of the media test scene under fog only, RGB, 8 bits per\n"
                                      "// channel, rows from the top. It is made again by running the fog image test\n"
                                      "// with VANTOR_WRITE_REFERENCE naming this file.\n"))
        GTEST_SKIP() << "reference written";
    for (const int row : kConeRows) {
        for (const int col : kBeside)
            EXPECT_LE(std::abs(At(image, kAxis, row) - At(image, col, row)), 3) << "row " << row << " column " << col;
    }
    image_reference::ExpectClose(image, kFogSceneReference, sizeof(kFogSceneReference), 30, 0.5);
}

TEST_F(MediaSceneImage, OneAndEightThreadsGiveTheSameBytes) {
    BuildScene(true);
    EXPECT_EQ(Render(1), Render(8));
}

} // namespace
