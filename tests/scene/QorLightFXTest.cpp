#include "scene/QorLightFX.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::I32At;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using vantor_test::Hex;

QorLightFX::Settings CountingSettings() {
    QorLightFX::Settings settings{};
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<uint8_t>(i * 7 + 1);
    return settings;
}

// A block with one keyed track driving the given variable and counting settings.
void Fill(QorLightFX& effects, double* variable) {
    auto* track =
        new QorController("Glow Intensity", QorController::kTypeDouble, 0, 0, variable, 0, 0, 0, 1, 0, 100, 1);
    track->InsertKey(QorControllerKey(10.0f, 4.5));
    effects.Add(track);
    effects.SetSettings(CountingSettings());
}

TEST(QorLightFX, NewBlockHasNoTracksAndZeroSettings) {
    const QorLightFX effects;
    EXPECT_EQ(effects.GetCount(), 0);
    for (uint8_t byte : effects.GetSettings())
        EXPECT_EQ(byte, 0);
    EXPECT_FALSE(effects.HasKeyAt(0.0));
}

TEST(QorLightFX, EmptyChunkIsTheTableAndTheSettingsBlock) {
    const QorLightFX effects;
    const std::vector<uint8_t> bytes = SaveBytes(effects);
    // The table chunk alone is 12 bytes; the block's chunk adds 267.
    ASSERT_EQ(effects.GetSaveSize(0), 12 + 267);
    std::vector<uint8_t> expected = Hex("00 55 00 00  17 01 00 00" // tag 0x5500, length 279
                                        "00 90 00 00  0C 00 00 00" // track table, length 12
                                        "00 00 00 00");            // no tracks
    expected.resize(expected.size() + QorLightFX::kSettingsSize, 0);
    EXPECT_EQ(bytes, expected);
}

TEST(QorLightFX, LengthFollowsTheTable) {
    double variable = 0.0;
    QorLightFX effects;
    Fill(effects, &variable);
    const std::vector<uint8_t> bytes = SaveBytes(effects);
    EXPECT_EQ(I32At(bytes, 4), effects.QorAnimatable::GetSaveSize(0) + 267);
    EXPECT_EQ(I32At(bytes, 12), effects.QorAnimatable::GetSaveSize(0));
}

TEST(QorLightFX, RoundTripKeepsTracksAndSettings) {
    double variable = 0.0;
    QorLightFX source;
    Fill(source, &variable);
    const std::vector<uint8_t> bytes = SaveBytes(source);

    QorLightFX loaded;
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetSettings(), CountingSettings());
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetAt(0)->GetName().ToStdString(), "Glow Intensity");
    EXPECT_TRUE(loaded.HasKeyAt(10.0));
    EXPECT_EQ(SaveBytes(loaded), bytes);
}

TEST(QorLightFX, CopyAndCloneTakeTracksAndSettings) {
    double variable = 0.0;
    QorLightFX source;
    Fill(source, &variable);

    QorLightFX copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetSettings(), source.GetSettings());
    EXPECT_TRUE(copy.HasKeyAt(10.0));

    std::unique_ptr<QorLightFX> clone(source.Clone());
    EXPECT_EQ(clone->GetSettings(), source.GetSettings());
    EXPECT_EQ(SaveBytes(*clone), SaveBytes(source));
}

TEST(QorLightFX, KeysAreFoundAndAppliedThroughTheTable) {
    double variable = 0.0;
    QorLightFX effects;
    Fill(effects, &variable);
    EXPECT_TRUE(effects.HasKeyAt(10.2));
    EXPECT_FALSE(effects.HasKeyAt(11.0));
    effects.ApplyAtTime(10.0);
    EXPECT_EQ(variable, 4.5);
}

TEST(QorLightFX, ChunkOfAnotherTagOrVersionIsSkipped) {
    double variable = 0.0;
    QorLightFX source;
    Fill(source, &variable);
    for (uint32_t word : {0x00015500u, 0x00005400u}) {
        std::vector<uint8_t> bytes = SaveBytes(source);
        PutU32(bytes, 0, word);
        QorLightFX effects;
        EXPECT_EQ(effects.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(effects.GetCount(), 0);
        EXPECT_EQ(effects.GetSettings(), QorLightFX::Settings{});
    }
}

TEST(QorLightFX, DamagedChunksFailAndChangeNothing) {
    double variable = 0.0;
    QorLightFX source;
    Fill(source, &variable);
    const std::vector<uint8_t> saved = SaveBytes(source);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    for (size_t size : {size_t{4}, size_t{20}, saved.size() - 1})
        cases.emplace_back("cut at " + std::to_string(size), std::vector<uint8_t>(saved.begin(), saved.begin() + size));
    {
        std::vector<uint8_t> bytes = saved;
        PutU32(bytes, 4, U32At(bytes, 4) - 1); // the settings block runs past the chunk
        cases.emplace_back("settings cut short", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        PutU32(bytes, 16, 0x01000000u); // a track count no table could hold
        cases.emplace_back("track count", bytes);
    }

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QorLightFX effects;
        effects.SetSettings(QorLightFX::Settings{9});
        const std::vector<uint8_t> before = SaveBytes(effects);
        EXPECT_EQ(effects.Load(View(bytes), 0), QOR_LOAD_FAILED);
        EXPECT_EQ(SaveBytes(effects), before);
    }
}

TEST(QorLightFX, FuzzedChunksLoadOrFailCleanly) {
    double variable = 0.0;
    QorLightFX source;
    Fill(source, &variable);
    const std::vector<uint8_t> saved = SaveBytes(source);
    chunk_test::FuzzChunk(
        saved, 0x5500, 2000, [] { return std::make_unique<QorLightFX>(); },
        [](QorLightFX& effects, int round) {
            effects.ApplyAtTime(10.0);
            chunk_test::ExpectSavesAgain(effects, round);
        });
}

} // namespace
