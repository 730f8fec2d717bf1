// A 64 × 64 picture of every procedural type, compared with the one stored beside this file, so
// that any change of a formula shows. VANTOR_UPDATE_REFERENCES=1 writes the pictures instead.

#include "ProceduralTestSupport.h"

#include "core/QorRandom.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureChecker.h"
#include "textures/QorTextureColorMap.h"
#include "textures/QorTextureMarble3D.h"
#include "textures/QorTextureNoise.h"
#include "textures/QorTextureRamp.h"
#include "textures/QorTextureTile.h"
#include "textures/QorTextureTurbulence.h"
#include "textures/QorTextureWaves.h"
#include "textures/QorTextureWood3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// Check samples a definition into a picture and a parallel list of unrounded colours, then either
// stores the picture or compares the colours with the stored one. The two tests set fields to
// fixed values and pass each definition to Check under a name that is also the file name of its
// picture. Changing a field value, the side or the depth therefore calls for writing the pictures
// again. Types that show other textures get them by id from the fixture's sources, which must be
// added first.
constexpr int32_t kSide = 64;
// The depth at which the 3D types are cut.
constexpr double kDepth = 0.37;

// Clamps before scaling, so 1.2 gives 255 and -0.1 gives 0; 0.5 scales to 127.5 and rounds up to
// 128.
uint32_t Byte(float c) {
    return static_cast<uint32_t>(std::lround(std::clamp(static_cast<double>(c), 0.0, 1.0) * 255.0));
}

// The folder comes from the source path known at compile time, so the source tree must still be
// there when the test runs.
std::string ReferencePath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "reference" / (name + ".png")).string();
}

class ProceduralReferenceTest : public ::testing::Test {
protected:
    // Renders the definition over the unit square (3D types at w = kDepth) and compares with, or
    // writes, the stored picture of the name.
    void Check(const std::string& name, const QorTextureDefinition& definition) {
        SCOPED_TRACE(name);
        // A dimension of 2 marks the types that are cut at kDepth; the others are evaluated in u
        // and v alone.
        const bool solid = definition.GetDimension() == 2;
        QorPicture picture;
        picture.Allocate(kSide, kSide);
        std::vector<QorColor> colours;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                // Samples lie at pixel centres, from 0.5 / 64 = 0.0078125 to 63.5 / 64 =
                // 0.9921875, so none falls on the edge of the unit square.
                const double u = (x + 0.5) / kSide;
                const double v = (y + 0.5) / kSide;
                const QorColor c = solid ? definition.Evaluate3D(u, v, kDepth) : definition.Evaluate(u, v);
                // Kept unrounded and in row order, so that the comparison meets only the rounding
                // of the stored picture and finds pixel (x, y) at y * kSide + x.
                colours.push_back(c);
                picture.At(x, y) = Byte(c.a) << 24 | Byte(c.r) << 16 | Byte(c.g) << 8 | Byte(c.b);
            }
        }
        const std::string path = ReferencePath(name);
        // Only the variable's presence counts: an empty value or 0 also writes. Nothing is
        // compared in this mode.
        if (std::getenv("VANTOR_UPDATE_REFERENCES") != nullptr) {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_TRUE(QorImageIO::SaveImage(path, picture));
            return;
        }
        QorPicture stored;
        // A failed ASSERT leaves only Check, so the calling test still goes on to its next
        // picture.
        ASSERT_TRUE(QorImageIO::LoadImage(path, stored)) << path;
        // The size is checked before the loops below read the stored picture by the coordinates of
        // a 64 by 64 one.
        ASSERT_EQ(stored.width, kSide);
        ASSERT_EQ(stored.height, kSide);
        // Counts channels, not pixels, so a wholly changed picture can reach 64 * 64 * 4 = 16384.
        int32_t differing = 0;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                const QorColor& c = colours[static_cast<size_t>(y * kSide + x)];
                const uint32_t p = stored.At(x, y);
                // The order follows the packing above: k = 1 shifts by 16 and yields red.
                const float channels[4] = {c.a, c.r, c.g, c.b};
                for (int k = 0; k < 4; ++k) {
                    const double storedValue = ((p >> (24 - 8 * k)) & 0xFF) / 255.0;
                    // Clamped as in Byte, so a channel of 1.2 stored as 255 compares equal.
                    const double value = std::clamp(static_cast<double>(channels[k]), 0.0, 1.0);
                    // Rounding to a byte moves a value by half a step; 1/255 beyond that is a change.
                    if (std::fabs(value - storedValue) > 1.5 / 255.0)
                        ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }

    // GoogleTest builds a new fixture for each test, so each starts with its own sources.
    procedural_test::Sources sources;
};

TEST_F(ProceduralReferenceTest, PlainTypesMatchTheirPictures) {
    QorTextureRamp ramp(nullptr);
    ramp.rampType = QorTextureRamp::kCircular;
    ramp.interpolation = QorTextureRamp::kSmooth;
    ramp.colourModel = QorTextureRamp::kHSV;
    ramp.keyColour[0] = QorColor(1, 0, 0, 1);
    ramp.keyColour[5] = QorColor(0, 0, 1, 1);
    ramp.keyEnabled[2] = 0;
    Check("ramp", ramp);

    QorTextureWaves waves(nullptr);
    // A fixed time keeps the waves' phase the same on every run.
    waves.time = 0.3;
    waves.AddWave(new QorTextureWave());
    auto* parallel = new QorTextureWave();
    parallel->type = QorTextureWave::kParallel;
    parallel->form = QorTextureWave::kSquare;
    parallel->inverter = QorTextureWave::kInvert;
    parallel->originX = 0.9;
    parallel->originY = 0.7;
    parallel->frequency = 3.0;
    waves.AddWave(parallel);
    Check("waves", waves);

    QorTextureNoise noise(nullptr);
    noise.GetNoise().frequency = 4.0;
    Check("noise", noise);

    QorTextureNoise3D noise3D(nullptr);
    noise3D.GetNoise().frequency = 3.0;
    noise3D.GetNoise().smooth = 1;
    Check("noise3d", noise3D);

    Check("checker3d", QorTextureChecker3D(nullptr));
    Check("marble3d", QorTextureMarble3D(nullptr));
    Check("granite3d", QorTextureGranite3D(nullptr));

    // Seeding directly before the wood is built keeps random draws made by earlier checks or tests
    // from affecting its picture.
    QorRandom::Seed(QorRandom::kStartSeed);
    Check("wood3d", QorTextureWood3D(nullptr));
}

TEST_F(ProceduralReferenceTest, TypesShowingOtherTexturesMatchTheirPictures) {
    auto* noiseDefinition = new QorTextureNoise(nullptr);
    noiseDefinition->GetNoise().frequency = 4.0;
    // The returned texture supplies the id by which the definitions below refer to this noise.
    const QorTexture* noise = sources.Add("noise", noiseDefinition);
    auto* rampDefinition = new QorTextureRamp(nullptr);
    rampDefinition->keyColour[1] = QorColor(0.9f, 0.2f, 0.1f, 1);
    rampDefinition->keyColour[4] = QorColor(0.1f, 0.3f, 0.9f, 1);
    const QorTexture* ramp = sources.Add("ramp", rampDefinition);
    const QorTexture* checker = sources.Add("checker", new QorTextureChecker(nullptr));

    QorTextureChecker withTexture(nullptr);
    withTexture.width[0] = 0.3;
    withTexture.width[1] = 0.6;
    withTexture.fieldType[1] = QorTextureChecker::kFieldTexture;
    withTexture.fieldTexture[1] = noise->GetId();
    Check("checker", withTexture);

    QorTextureColorMap colourMap(nullptr);
    // Source and map are different textures, so mixing up the two would show in the picture.
    colourMap.sourceTexture = noise->GetId();
    colourMap.colourMapTexture = ramp->GetId();
    colourMap.frequency = 2.0;
    Check("colormap", colourMap);

    QorTextureTurbulence turbulence(nullptr);
    turbulence.sourceTexture = checker->GetId();
    turbulence.value[0] = turbulence.value[1] = 0.3;
    Check("turbulence", turbulence);

    QorTextureTile tile(nullptr);
    tile.sourceTexture = ramp->GetId();
    // The two axes get different wrap, scale, offset and flip settings, so a mix-up of u and v
    // shows as well.
    tile.wrap[0] = QorTextureTile::kWrapMirror;
    tile.scale[0] = 3.0;
    tile.scale[1] = 2.0;
    tile.offset[1] = 0.25;
    tile.flip[1] = 1;
    Check("tile", tile);
}

} // namespace
