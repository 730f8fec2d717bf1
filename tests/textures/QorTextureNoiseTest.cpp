/*
 * Checks the 2D and 3D noise textures, which share one parameter block that holds the noise
 * settings and their animation tracks. Colours are compared with fixed reference values, then the
 * tests change the block directly, by script words, by loading and by keys, and look at the block
 * or the resulting grey. A depth of 0 gives a plain 0.5 grey, which makes it an easy sign that a
 * change has reached the evaluation.
 */
#include "ProceduralTestSupport.h"

#include "core/QorController.h"
#include "textures/QorNoise.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureNoise.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using procedural_test::ExpectColour;
using procedural_test::PartsOf;
using procedural_test::RunWord;
using procedural_test::WordCase;
using texture_test::TextureRef;

// Rounds a reference value to float once, as the channels are floats.
float NoiseGrey(double value) {
    return static_cast<float>(value);
}

TEST(QorTextureNoiseTest, NoiseTexturesShowTheFractalSumsAsGrey) {
    QorTextureNoise flat(nullptr);
    QorTextureNoise3D solid(nullptr);
    const float g2 = NoiseGrey(0.98411956);
    const float g3 = NoiseGrey(0.28988925);
    ExpectColour(flat.Evaluate(0.25, 0.75), g2, g2, g2, 1.0);
    ExpectColour(solid.Evaluate3D(0.25, 0.75, 0.5), g3, g3, g3, 1.0);
    // In 2D both show the 2D sum; the 2D type's 3D evaluation is its 2D colour.
    ExpectColour(solid.Evaluate(0.25, 0.75), g2, g2, g2, 1.0);
    // The third coordinate, 0.9, must have no effect on the 2D type.
    ExpectColour(flat.Evaluate3D(0.25, 0.75, 0.9), g2, g2, g2, 1.0);
    EXPECT_EQ(flat.GetDimension(), 1);
    EXPECT_EQ(solid.GetDimension(), 2);
    flat.GetNoise().depth = 0;
    ExpectColour(flat.Evaluate(0.1, 0.2), 0.5, 0.5, 0.5, 1.0);
}

TEST(QorTextureNoiseTest, TimeAnimatableMovesOnlyThe2DSum) {
    QorTextureNoise3D solid(nullptr);
    // Both colours are taken before the block changes, as they are the baseline for the checks
    // below.
    const QorColor flat = solid.Evaluate(0.3, 0.6);
    const QorColor volume = solid.Evaluate3D(0.3, 0.6, 0.2);
    solid.GetNoise().timeAnimatable = 1;
    solid.GetNoise().time = 2.5;
    EXPECT_NE(solid.Evaluate(0.3, 0.6).r, flat.r);
    // The tolerance is 0, so the 3D sum must not take the time in at all, not even as a small
    // shift.
    ExpectColour(solid.Evaluate3D(0.3, 0.6, 0.2), volume, 0.0);
}

TEST(QorTextureNoiseTest, WordsSetTheBlockAsGiven) {
    // Numbers are taken without a range check, so a negative ratio, a depth of 40 and a negative
    // time pass. Only a value of the wrong kind fails, and a bool given as 2 counts as such.
    const std::vector<WordCase> cases = {
        {"threshold 0.25", 1, ""},
        {"amplitude 12", 1, ""},
        {"amplituderatio -1", 1, ""},
        {"frequency 3", 1, ""},
        {"frequencyratio 1.5", 1, ""},
        {"depth 40", 1, ""},
        {"time -7", 1, ""},
        {"smooth true", 1, ""},
        {"animatable true", 1, ""},
        {"threshold x", -1, "Float value expected."},
        {"depth x", -1, "Int value expected."},
        {"smooth 2", -1, "Bool value expected."},
        {"animatable x", -1, "Bool value expected."},
        {"seed 3", 0, ""},
    };
    procedural_test::ExpectWords([] { return std::make_unique<QorTextureNoise3D>(nullptr); }, cases);

    QorTextureNoise noise(nullptr);
    ASSERT_EQ(RunWord(noise, "amplitude 12").result, 1);
    ASSERT_EQ(RunWord(noise, "depth 40").result, 1);
    ASSERT_EQ(RunWord(noise, "amplituderatio -1").result, 1);
    EXPECT_EQ(noise.GetNoise().amplitude, 12.0);
    EXPECT_EQ(noise.GetNoise().depth, 40);
    EXPECT_EQ(noise.GetNoise().amplitudeRatio, -1.0);
    // Test mode parses and changes nothing; a bad value changes nothing.
    EXPECT_EQ(RunWord(noise, "smooth true", true).result, 1);
    EXPECT_EQ(noise.GetNoise().smooth, 0);
    EXPECT_EQ(RunWord(noise, "depth many").result, -1);
    EXPECT_EQ(noise.GetNoise().depth, 40);
}

TEST(QorTextureNoiseTest, ChunkHoldsTheBaseAndTheBlock) {
    QorTextureNoise flat(nullptr);
    QorTextureNoise3D solid(nullptr);
    flat.GetNoise().threshold = 0.125;
    // The casts give both pointers one type, which the list in braces needs. The 3D type is used
    // through its base here, so both must report their size by the same rule.
    for (const QorTextureNoise* noise :
         {static_cast<const QorTextureNoise*>(&flat), static_cast<const QorTextureNoise*>(&solid)}) {
        EXPECT_EQ(noise->GetSaveSize(0),
                  noise->GetAnimatable().GetSaveSize(0) + 12 + noise->GetNoise().GetSaveSize(0) + 8);
    }
    // The first four bytes differ between the two types, although what follows has the same form.
    EXPECT_EQ(PartsOf(flat).header.substr(0, 11), "84 50 00 00");
    EXPECT_EQ(PartsOf(solid).header.substr(0, 11), "B0 50 00 00");
    // The block's chunk follows the base.
    EXPECT_EQ(PartsOf(flat).fields.substr(0, 11), "00 53 00 00");
    procedural_test::ExpectRoundTrip(flat);
    procedural_test::ExpectRoundTrip(solid);

    const std::vector<uint8_t> bytes = texture_test::SavedBytes(flat);
    QorTextureNoise loaded(nullptr);
    loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
    EXPECT_EQ(loaded.GetNoise().threshold, 0.125);
}

TEST(QorTextureNoiseTest, AnimationRunsThroughTheBlocksTracks) {
    TextureRef texture;
    auto* noise = new QorTextureNoise(nullptr);
    // The key goes into the block's tracks, not the definition's own, so the texture has to pass
    // its key and time calls on to the block.
    noise->GetNoise().GetAnimatable().Find("Depth")->InsertKey(QorControllerKey(5.0f, 0.0));
    texture->SetDefinition(noise);
    EXPECT_TRUE(texture->HasKeyAt(5.0));
    EXPECT_FALSE(texture->HasKeyAt(9.0));
    texture->ApplyAtTime(5.0);
    // The key's value is 0, so depth becomes 0 at time 5 and the grey 0.5 shows at a point where
    // noise would otherwise be seen.
    ExpectColour(texture->Evaluate(0.3, 0.4), 0.5, 0.5, 0.5, 1.0);

    // Clones take the block with its keys, driving their own block.
    std::unique_ptr<QorTextureDefinition> clone(texture->GetDefinition()->Clone(nullptr));
    auto* copy = dynamic_cast<QorTextureNoise*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // The clone may already have taken over the applied depth of 0. Setting 3 first makes the
    // return to 0 prove that its own track wrote into its own block.
    copy->GetNoise().depth = 3;
    copy->ApplyAtTime(5.0);
    EXPECT_EQ(copy->GetNoise().depth, 0);
}

} // namespace
