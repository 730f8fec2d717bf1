// The photon map view's pictures: where photons land, how bright, and the viewing distance.

#include "commands/CommandsTestSupport.h"
#include "raster/QorPhotonMapDrawing.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kWidth = 100;
constexpr int32_t kHeight = 80;
constexpr uint32_t kBlack = 0xff000000u;

QorPhoton MakePhoton(float x, float y, float z, float power) {
    QorPhoton photon;
    photon.position[0] = x;
    photon.position[1] = y;
    photon.position[2] = z;
    photon.power[0] = photon.power[1] = photon.power[2] = power;
    return photon;
}

void Fill(QorPhotonMap& map, const std::vector<QorPhoton>& photons) {
    map.GetPhotons().Init(static_cast<int32_t>(photons.size()) + 1);
    for (const QorPhoton& photon : photons)
        map.GetPhotons().Store(photon, 0.0);
}

// The pixel of a normalised position whose buffer coordinates fall on whole numbers: the point
// covers exactly the pixel to the left of and above them (rows top first).
size_t PixelAt(double sx, double sy) {
    const auto u = static_cast<int32_t>(std::lround((sx + 1.0) * kWidth / 2.0));
    const auto v = static_cast<int32_t>(std::lround((sy + 1.0) * kHeight / 2.0));
    return static_cast<size_t>(kHeight - 1 - v) * kWidth + static_cast<size_t>(u - 1);
}

std::vector<uint32_t> Draw(const QorPhotonMap* map, double distance) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, kBlack);
    QorPhotonMapDrawing::DrawPhotonMap(map, pixels.data(), kWidth, kHeight, distance, 2.0, 2.0);
    return pixels;
}

TEST(QorPhotonMapDrawing, PhotonsLandAtTheirProjectedPixels) {
    QorCausticsMap map;
    // With the camera 10 units away: (0.25, 0, 0) at sx = 0.5; (0, -0.25, 0) at sy = -0.5;
    // (0.5, 0.5, 10) twice as far, at (0.5, 0.5); (5, 0, 0) at sx = 10, outside the picture.
    Fill(map, {MakePhoton(0.25f, 0.0f, 0.0f, 0.01f), MakePhoton(0.0f, -0.25f, 0.0f, 0.01f),
               MakePhoton(0.5f, 0.5f, 10.0f, 0.01f), MakePhoton(5.0f, 0.0f, 0.0f, 0.01f)});
    const std::vector<uint32_t> pixels = Draw(&map, 10.0);
    const size_t lit[] = {PixelAt(0.5, 0.0), PixelAt(0.0, -0.5), PixelAt(0.5, 0.5)};
    for (size_t at : lit)
        EXPECT_EQ(pixels[at], 0xfffefefeu) << at;
    size_t others = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != kBlack && i != lit[0] && i != lit[1] && i != lit[2])
            ++others;
    EXPECT_EQ(others, 0u);
}

TEST(QorPhotonMapDrawing, TheAveragePhotonIsAboutOne) {
    // 1000 photons of power 0.01 each: 0.01 × 1000 / (30 × 0.33) ≈ 1.01, clamped to white.
    QorGlobalMap white;
    std::vector<QorPhoton> photons(1000, MakePhoton(0.0f, 0.0f, 0.0f, 0.01f));
    Fill(white, photons);
    EXPECT_EQ(Draw(&white, 5.0)[PixelAt(0.0, 0.0)], 0xfffefefeu);
    // One bright red photon among grey ones: its red saturates, the grey ones stay below white.
    QorMediaMap mixed;
    // At 5 units, (0.25, 0.25, 0) lands at (0.5, 0.5).
    std::vector<QorPhoton> some(4, MakePhoton(0.25f, 0.25f, 0.0f, 0.01f));
    QorPhoton red = MakePhoton(-0.25f, -0.25f, 0.0f, 0.0f);
    red.power[0] = 0.06f;
    some.push_back(red);
    Fill(mixed, some);
    // P = 0.18, k = 5 / (0.18 × 0.33): grey 0.01 k ≈ 0.84, red 0.06 k clamped to 1.
    const std::vector<uint32_t> pixels = Draw(&mixed, 5.0);
    const uint32_t grey = pixels[PixelAt(0.5, 0.5)];
    const uint32_t redPixel = pixels[PixelAt(-0.5, -0.5)];
    EXPECT_EQ(redPixel, 0xfffe0000u);
    EXPECT_EQ(grey & 0xffu, static_cast<uint32_t>(0.01 * 5 / (0.18 * 0.33) * 254));
}

TEST(QorPhotonMapDrawing, AnEmptyMapDrawsNothing) {
    QorGlobalMap map;
    for (const std::vector<uint32_t>& pixels : {Draw(&map, 5.0), Draw(nullptr, 5.0)})
        for (uint32_t p : pixels)
            ASSERT_EQ(p, kBlack);
}

class PhotonDistanceTest : public commands_test::CommandsFixture {};

TEST_F(PhotonDistanceTest, TheRenderCamerasDistanceToItsTarget) {
    QorRenderSettings& settings = *global.GetRenderSettings();
    const QorWorldNode* camera = global.GetWorld()->FindNode(settings.GetCamera(), false);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetChild(0), nullptr);
    const QorVector a = camera->GetWorldPosition();
    const QorVector b = camera->GetChild(0)->GetWorldPosition();
    const double expected =
        std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    ASSERT_GT(expected, 1e-3);
    EXPECT_NEAR(QorPhotonMapDrawing::CameraDistance(global.GetWorld(), &settings), expected, 1e-9);
    // Without a render camera (or without a world) the distance is 5.
    settings.SetCamera(-5);
    EXPECT_EQ(QorPhotonMapDrawing::CameraDistance(global.GetWorld(), &settings), 5.0);
    EXPECT_EQ(QorPhotonMapDrawing::CameraDistance(nullptr, &settings), 5.0);
}

} // namespace
