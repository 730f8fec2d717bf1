/*
 * Checks a wave texture by comparing what it computes, parses and saves with values worked out
 * from the wave formulas. The texture holds a list of waves, and a point's grey is 0.5 plus the
 * contributions of the enabled ones, so the tests look either at the texture's colour or at the
 * signed value of a single wave. Animation tracks write into a wave's fields when a time is
 * applied, so a key does not show in the picture before that. The later tests follow the waves
 * through command words, the saved chunk, copying and a texture whose edits put a copy in the
 * definition's place.
 */
#include "ProceduralTestSupport.h"

#include "core/QorController.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureWaves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using procedural_test::ExpectColour;
using procedural_test::PartsOf;
using procedural_test::RunWord;

// One value stands for red, green and blue, so a tint fails as well as a wrong brightness, and
// alpha must be 1. Callers pass a tolerance of 0.0 where the grey has to be exactly 0.5.
void ExpectWavesGrey(const QorColor& c, double grey, double tolerance = 1e-6) {
    ExpectColour(c, grey, grey, grey, 1.0, tolerance);
}

// The texture takes the wave over. The returned pointer is for setting fields and must not be
// deleted while the wave is in the list; WaveListOperations shows how a removed wave goes back to
// the caller.
QorTextureWave* AddWave(QorTextureWaves& waves) {
    auto* wave = new QorTextureWave();
    waves.AddWave(wave);
    return wave;
}

TEST(QorTextureWavesTest, WithoutWavesOrWithDisabledOnesTheTextureIsHalfGrey) {
    QorTextureWaves waves(nullptr);
    waves.smoothness = 4.0;
    ExpectWavesGrey(waves.Evaluate(0.2, 0.9), 0.5, 0.0);
    AddWave(waves)->enabled = 0;
    ExpectWavesGrey(waves.Evaluate(0.75, 0.5), 0.5, 0.0);
}

TEST(QorTextureWavesTest, ConcentricSineWaveDecaysWithDistance) {
    QorTextureWaves waves(nullptr);
    AddWave(waves);
    // At the origin the fraction of 0 is 1 and the sine 0.
    ExpectWavesGrey(waves.Evaluate(0.5, 0.5), 0.5);
    // At distance 0.25 the sine is at its peak of 1, which leaves the amplitude 0.5 times the
    // decay e^(-0.25 · 0.25), about 0.4697. The grey is then about 0.9697.
    const double value = 0.5 * std::exp(-0.0625);
    ExpectWavesGrey(waves.Evaluate(0.75, 0.5), static_cast<float>(0.5 + value));
    waves.smoothness = 1.0;
    // Smoothness 1 halves the deviation from the middle grey: 0.4697 becomes about 0.2349, and the
    // grey about 0.7349.
    ExpectWavesGrey(waves.Evaluate(0.75, 0.5), static_cast<float>(0.5 + value / 2));
    waves.smoothness = 0.0;
    AddWave(waves);
    // Two equal waves would add up to 0.5 + 2 · 0.4697, about 1.44, but the grey stops at 0.99.
    ExpectWavesGrey(waves.Evaluate(0.75, 0.5), 0.99, 0.0 + 1e-7);
}

TEST(QorTextureWavesTest, ParallelWaveWithoutDirectionChangesOnlyWithTime) {
    QorTextureWaves waves(nullptr);
    QorTextureWave* wave = AddWave(waves);
    wave->type = QorTextureWave::kParallel;
    wave->frequency = 0.3;
    // With its origin left at (0.5, 0.5) the parallel wave has no direction, so the position drops
    // out and two distant points must give the same value.
    const float here = waves.Evaluate(0.1, 0.2).r;
    EXPECT_EQ(waves.Evaluate(0.9, 0.6).r, here);
    waves.time = 0.7;
    EXPECT_NE(waves.Evaluate(0.1, 0.2).r, here);
    // With a direction it runs along it: d is the distance along (1, 0) from the origin.
    wave->originX = 1.0;
    wave->originY = 0.5;
    waves.time = 0.0;
    wave->frequency = 1.0;
    // The point lies 0.25 before originX 1.0, so d is -0.25. The phase wraps to 0.75, where the
    // sine is -1, while the decay takes the distance without its sign. The result is about
    // -0.4697, and v = 0.1 has no part in it.
    EXPECT_NEAR(wave->Evaluate(0.75, 0.1, 0.0), std::sin(2 * M_PI * 0.75) * 0.5 * std::exp(-0.25 * 0.25), 1e-12);
}

TEST(QorTextureWavesTest, RippleStartsAtItsTimeAndSpreads) {
    QorTextureWave wave;
    wave.type = QorTextureWave::kRipple;
    wave.timeOffset = 2.0;
    for (double t : {0.0, 1.0, 1.99})
        EXPECT_EQ(wave.Evaluate(0.6, 0.5, t), 0.0) << t;
    EXPECT_NE(wave.Evaluate(0.8, 0.5, 2.5), 0.0);
    // After 0.5 time units the front has travelled 0.5, and this point is 0.51 away, so the ripple
    // has not reached it yet.
    EXPECT_EQ(wave.Evaluate(0.5, 1.01, 2.5), 0.0);
    // d = 0.3, dt = 0.5: the ripple factor e^-dt on top of the decay.
    const double x = 0.3 - 0.5;
    // x is -0.2, and adding 1.0 brings the phase to 0.8 without changing the sine. The product is
    // about -0.951 · 0.607 · 0.5 · 0.928, or -0.268.
    EXPECT_NEAR(wave.Evaluate(0.8, 0.5, 2.5),
                std::sin(2 * M_PI * (x + 1.0)) * std::exp(-0.5) * 0.5 * std::exp(-0.3 * 0.25), 1e-12);
}

TEST(QorTextureWavesTest, FormsAndInverters) {
    struct Case {
        int32_t form;
        double x;
        double value;
    };
    // Concentric at distance d = x from the origin, frequency 1, time 0, no decay.
    const Case cases[] = {
        {QorTextureWave::kSine, 0.25, 1.0},
        {QorTextureWave::kSquare, 0.25, 1.0},
        {QorTextureWave::kSquare, 0.75, -1.0},
        {QorTextureWave::kSaw, 0.25, 0.5},
        {QorTextureWave::kSaw, 0.75, -0.5},
        {QorTextureWave::kTriangle, 0.25, 0.0},
        {QorTextureWave::kTriangle, 0.5, 1.0},
        {QorTextureWave::kTriangle, 0.875, -0.5},
        {9, 0.25, 0.0},
    };
    for (const Case& c : cases) {
        QorTextureWave wave;
        wave.form = c.form;
        wave.amplitude = 1.0;
        wave.decayRatio = 0.0;
        EXPECT_NEAR(wave.Evaluate(0.5 + c.x, 0.5, 0.0), c.value, 1e-12) << c.form << " " << c.x;
        wave.inverter = QorTextureWave::kCut;
        // Cutting replaces negative values by 0 and leaves the others alone: the saw at 0.75 goes
        // from -0.5 to 0. Inverting, below, folds the same value up to 0.5.
        EXPECT_NEAR(wave.Evaluate(0.5 + c.x, 0.5, 0.0), std::max(c.value, 0.0), 1e-12);
        wave.inverter = QorTextureWave::kInvert;
        EXPECT_NEAR(wave.Evaluate(0.5 + c.x, 0.5, 0.0), std::fabs(c.value), 1e-12);
    }
}

TEST(QorTextureWavesTest, WordsAndTheirMessages) {
    // The word table needs a new set of three waves for each row. If the rows shared one object,
    // the wave made by "addwave" would turn index 3 into a valid one, and "type 3 ripple" could no
    // longer fail.
    const auto threeWaves = [] {
        auto waves = std::make_unique<QorTextureWaves>(nullptr);
        for (int i = 0; i < 3; ++i)
            AddWave(*waves);
        return waves;
    };
    procedural_test::ExpectWords(threeWaves, {
                                                 {"smoothness 20", 1, ""},
                                                 {"time -3", 1, ""},
                                                 {"time x", -1, "Float value expected."},
                                                 {"addwave", 1, ""},
                                                 {"type 2 Ripple", 1, ""},
                                                 {"type 3 ripple", -1, "Wave with that index not found."},
                                                 {"type x ripple", -1, "Wave index expected."},
                                                 {"type 0", -1, "Type expected."},
                                                 {"type 0 spiral", -1, "Unknown type."},
                                                 {"form 1 triangle", 1, ""},
                                                 {"form 1 zigzag", -1, "Unknown form."},
                                                 {"form 1", -1, "Form expected."},
                                                 {"inverter 0 cut", 1, ""},
                                                 {"inverter 0 flip", -1, "Unknown inverter type."},
                                                 {"inverter 0", -1, "Inverter type expected."},
                                                 {"enable 2 false", 1, ""},
                                                 {"enable 2 x", -1, "Bool value expected."},
                                                 {"key 1", 1, ""},
                                                 {"key 5", -1, "Wave with that index not found."},
                                                 {"amplitude 3 1", -1, "Wave with that index not found."},
                                                 {"amplitude 2 40", 1, ""},
                                                 {"frequency 2 x", -1, "Float value expected."},
                                                 {"decay 0 2", 1, ""},
                                                 {"timeoffset 0 2", 1, ""},
                                                 {"valuex 0 3", 1, ""},
                                                 {"valuey 0 -3", 1, ""},
                                                 {"origin 0 1", 0, ""},
                                             });
    const auto waves = threeWaves();
    ASSERT_EQ(RunWord(*waves, "form 1 saw").result, 1);
    EXPECT_EQ(waves->GetWave(1)->form, QorTextureWave::kSaw);
    // A refused word must leave the field as it was, so the saw set just before has to survive.
    EXPECT_EQ(RunWord(*waves, "form 1 zigzag").result, -1);
    EXPECT_EQ(waves->GetWave(1)->form, QorTextureWave::kSaw);
    ASSERT_EQ(RunWord(*waves, "valuey 2 -3").result, 1);
    EXPECT_EQ(waves->GetWave(2)->originY, -3.0);
    // With the third argument true the word is accepted and answers 1, yet no wave is added. The
    // same word without it raises the count to 4.
    EXPECT_EQ(RunWord(*waves, "addwave", true).result, 1);
    EXPECT_EQ(waves->GetWaveCount(), 3);
    ASSERT_EQ(RunWord(*waves, "addwave").result, 1);
    EXPECT_EQ(waves->GetWaveCount(), 4);
    ASSERT_EQ(RunWord(*waves, "key 0").result, 1);
    // The index in "key 0" picks one wave: its first track gains a key, and the neighbouring
    // wave's track stays empty.
    EXPECT_EQ(waves->GetWave(0)->GetAt(0)->GetKeyCount(), 1);
    EXPECT_EQ(waves->GetWave(1)->GetAt(0)->GetKeyCount(), 0);
}

TEST(QorTextureWavesTest, WaveListOperations) {
    QorTextureWaves waves(nullptr);
    QorTextureWave* first = AddWave(waves);
    QorTextureWave* second = AddWave(waves);
    // A null wave is ignored and takes up no index, so the count stays at 2.
    waves.AddWave(nullptr);
    EXPECT_EQ(waves.GetWaveCount(), 2);
    EXPECT_EQ(waves.GetWave(1), second);
    EXPECT_EQ(waves.GetWave(2), nullptr);
    EXPECT_EQ(waves.GetWave(-1), nullptr);
    EXPECT_TRUE(waves.RemoveWave(first));
    // Removing a wave hands it back instead of deleting it, so the test has to own it from here.
    // That also keeps the pointer valid for the second removal, which must find nothing.
    std::unique_ptr<QorTextureWave> removed(first);
    EXPECT_FALSE(waves.RemoveWave(first));
    EXPECT_EQ(waves.GetWave(0), second);
}

TEST(QorTextureWavesTest, ChunksHoldTheTextureAndItsWaves) {
    QorTextureWaves empty(nullptr);
    EXPECT_EQ(empty.GetSaveSize(0), empty.GetAnimatable().GetSaveSize(0) + 12 + 28);
    EXPECT_EQ(PartsOf(empty).header.substr(0, 11), "82 50 00 00");
    EXPECT_EQ(PartsOf(empty).fields, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

    QorTextureWave wave;
    ASSERT_EQ(wave.GetSaveSize(0), wave.QorAnimatable::GetSaveSize(0) + 69);
    const std::vector<uint8_t> waveBytes = texture_test::SavedBytes(wave);
    EXPECT_EQ(texture_test::HexOf({waveBytes.begin(), waveBytes.begin() + 4}), "83 50 00 00");
    // Counting 61 bytes back from the end keeps this comparison independent of how long the
    // animation data in front of them is.
    EXPECT_EQ(texture_test::HexOf({waveBytes.end() - 61, waveBytes.end()}),
              "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 F0 3F "
              "00 00 00 00 00 00 D0 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 E0 3F "
              "00 00 00 00 00 00 E0 3F 01");

    QorTextureWaves waves(nullptr);
    waves.time = 1.5;
    AddWave(waves)->form = QorTextureWave::kTriangle;
    // Track 1 drives the frequency. The key at time 3.0 carries 4.0, a value the wave itself does
    // not hold until that time is applied.
    AddWave(waves)->GetAt(1)->InsertKey(QorControllerKey(3.0f, 4.0));
    EXPECT_EQ(waves.GetSaveSize(0), waves.GetAnimatable().GetSaveSize(0) + 12 + 28 + waves.GetWave(0)->GetSaveSize(0) +
                                        waves.GetWave(1)->GetSaveSize(0));
    procedural_test::ExpectRoundTrip(waves);
    const std::vector<uint8_t> bytes = texture_test::SavedBytes(waves);
    QorTextureWaves loaded(nullptr);
    // The target starts with three waves and the saved data holds two, so a count of 2 afterwards
    // shows that loading replaces the list and does not append to it.
    AddWave(loaded);
    AddWave(loaded);
    AddWave(loaded);
    ASSERT_GT(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), 0);
    ASSERT_EQ(loaded.GetWaveCount(), 2);
    EXPECT_EQ(loaded.GetWave(0)->form, QorTextureWave::kTriangle);
    EXPECT_TRUE(loaded.HasKeyAt(3.0));
    loaded.ApplyAtTime(3.0);
    EXPECT_EQ(loaded.GetWave(1)->frequency, 4.0);
    // Applying the time to the loaded texture must not touch the saved one, whose wave still has
    // its unkeyed frequency.
    EXPECT_EQ(waves.GetWave(1)->frequency, 1.0);
}

TEST(QorTextureWavesTest, AWaveCountBeyondTheChunkFailsBeforeAnyWaveIsMade) {
    QorTextureWaves waves(nullptr);
    AddWave(waves);
    std::vector<uint8_t> bytes = texture_test::SavedBytes(waves);
    // The wave count is the four bytes just in front of the first wave. With one wave saved, its
    // place is found by stepping back from the end over that wave and the count.
    const size_t countAt = bytes.size() - static_cast<size_t>(waves.GetWave(0)->GetSaveSize(0)) - 4;
    ASSERT_EQ(bytes[countAt], 1);
    bytes[countAt + 3] = 0x10; // 0x10000001 waves
    QorTextureWaves loaded(nullptr);
    AddWave(loaded);
    EXPECT_EQ(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), QOR_LOAD_FAILED);
    // The wave that was there before the failed load is still in the list.
    EXPECT_EQ(loaded.GetWaveCount(), 1);
}

TEST(QorTextureWavesTest, CopiesShowWhatTheirOriginalShows) {
    QorTextureWaves source(nullptr);
    AddWave(source)->originX = 0.2;
    QorTextureWaves target(nullptr);
    AddWave(target);
    AddWave(target);
    target.CopyFrom(nullptr, source);
    ASSERT_EQ(target.GetWaveCount(), 1);
    EXPECT_EQ(target.GetWave(0)->originX, 0.2);
    // The copy holds waves of its own; sharing pointers would let an edit of one texture change
    // the other.
    EXPECT_NE(target.GetWave(0), source.GetWave(0));
    ExpectColour(target.Evaluate(0.3, 0.7), source.Evaluate(0.3, 0.7), 0.0);
}

TEST(QorTextureWavesTest, TextureAnimationReachesTheWavesTracks) {
    texture_test::TextureRef texture;
    auto* waves = new QorTextureWaves(nullptr);
    QorTextureWave* wave = AddWave(*waves);
    wave->Find("Enabled")->InsertKey(QorControllerKey(6.0f, 0.0));
    texture->SetDefinition(waves);
    EXPECT_TRUE(texture->HasKeyAt(6.0));
    // The key that switches the wave off exists already but has not been applied, so the wave
    // still shows here.
    EXPECT_NE(texture->Evaluate(0.75, 0.5).r, 0.5f);
    texture->ApplyAtTime(6.0);
    ExpectWavesGrey(texture->Evaluate(0.75, 0.5), 0.5, 0.0);
}

// Fault: every change replaces the type by a copy whose tracks had not been applied, so a pass that
// writes only the changed keys wrote them all and put back a wave's value set and not keyed.
TEST(QorTextureWavesTest, ChangedKeysOnlyKeepAWaveValueSetThroughTheTypesCopiesAndWriteAnEditedKey) {
    texture_test::TextureRef texture;
    auto* waves = new QorTextureWaves(nullptr);
    AddWave(*waves)->Find("Amplitude")->InsertKey(QorControllerKey(0.0f, 1.0));
    texture->SetDefinition(waves);
    texture->ApplyAtTime(0.0);
    // Looks the wave up again on every call, because an edit swaps the definition for a copy and a
    // pointer kept from before would refer to the old one.
    const auto amplitude = [&] {
        return static_cast<QorTextureWaves&>(*texture->GetDefinition()).GetWave(0)->amplitude;
    };
    ASSERT_EQ(amplitude(), 1.0);
    // Set as a page sets it: on a copy that takes the type's place.
    ASSERT_TRUE(texture->EditDefinition([](QorTextureDefinition& copy) {
        static_cast<QorTextureWaves&>(copy).GetWave(0)->amplitude = 3.0;
        return true;
    }));
    // Holding the shared pointer keeps this definition alive, so equal pointers below do mean that
    // no copy took its place.
    const std::shared_ptr<QorTextureDefinition> shown = texture->GetDefinition();
    {
        // The restriction to changed keys lasts as long as this object, so the braces limit it to
        // the one pass.
        const QorController::ChangedKeysOnly changedOnly;
        texture->ApplyAtTime(0.0);
    }
    EXPECT_EQ(amplitude(), 3.0);
    EXPECT_EQ(texture->GetDefinition(), shown) << "nothing written, nothing copied";
    // The key edited in place, as the animation editor does.
    static_cast<QorTextureWaves&>(*texture->GetDefinition()).GetWave(0)->Find("Amplitude")->GetKey(0)->SetValue(2.0);
    {
        const QorController::ChangedKeysOnly changedOnly;
        texture->ApplyAtTime(0.0);
    }
    // Now the key differs from what was last applied, so the same kind of pass writes it and 2.0
    // replaces the 3.0 set by hand.
    EXPECT_EQ(amplitude(), 2.0);
}

} // namespace
