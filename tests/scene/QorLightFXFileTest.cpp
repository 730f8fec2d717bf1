/*
 * Checks that light effects survive the trip to disk, and that a bad file or a failed save leaves
 * the previous state alone. Encode and Decode work on bytes in memory, while Write and Read do the
 * same through a path, so the damage cases run through both. States are compared by saving the
 * effects to chunk bytes before and after a call, which covers tracks, keys and fields at once.
 * The last test feeds randomly damaged bytes to Decode and accepts either a refusal without side
 * effects or a load that can be saved again.
 */
#include "scene/QorLightFXFile.h"

#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "platform/QorFile.h"
#include "scene/QorLightFX.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using vantor_test::Hex;
using Result = QorLightFXFile::Result;

// Settings away from the defaults, with keys on a few tracks.
QorLightFX& ChangedEffects(QorLightFX& effects) {
    // The fields are edited in a copy and handed back whole, so whatever is not named here keeps
    // its default.
    QorLightFX::Fields f = effects.GetFields();
    f.glowType = QorLightFX::kEffectBall;
    f.haloType = QorLightFX::kEffectRimHalo;
    f.glowColor = QorColor(0.5f, 0.25f, 0.125f, 0.75f);
    f.flareEnabled = 1;
    f.circles = 33;
    f.length = 4.0;
    effects.SetFields(f);
    effects.Find("Glow Intensity")->InsertKey(QorControllerKey(10.0f, 4.5));
    // The keys 2.0 at time 0 and 6.0 at time 20 meet halfway at 4.0 for time 10, the same number
    // as the length field set above.
    effects.Find("Flare Length")->InsertKey(QorControllerKey(0.0f, 2.0));
    effects.Find("Flare Length")->InsertKey(QorControllerKey(20.0f, 6.0));
    return effects;
}

TEST(QorLightFXFile, FileIsMagicLengthAndTheEffectChunk) {
    const QorLightFX effects;
    const std::vector<uint8_t> chunk = SaveBytes(effects);
    const std::vector<uint8_t> file = QorLightFXFile::Encode(effects);
    // The 8 extra bytes are the four of the magic and the four of the length. The length counts
    // the chunk alone, so a chunk of 100 bytes gives a file of 108 with 100 stored at byte 4.
    ASSERT_EQ(file.size(), chunk.size() + 8);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), Hex("59 46 58 31")); // "YFX1"
    EXPECT_EQ(U32At(file, 4), chunk.size());
    // The low 16 bits of this word are the tag and the high 16 bits the version, so 0x00015500
    // would be version 1 of the same tag.
    EXPECT_EQ(U32At(file, 8), 0x5500u); // tag, version 0
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.end()), chunk);
}

TEST(QorLightFXFile, SaveThenLoadGivesTheSameTracksKeysAndFields) {
    QorLightFX source;
    ChangedEffects(source);
    const std::string path = vantor_test::MakeTempDir("yfx") + "/glow.yfx";
    ASSERT_EQ(QorLightFXFile::Write(path, source), Result::kOk);
    EXPECT_EQ(vantor_test::ReadBytes(path), QorLightFXFile::Encode(source));

    QorLightFX loaded;
    ASSERT_EQ(QorLightFXFile::Read(path, loaded), Result::kOk);
    EXPECT_EQ(SaveBytes(loaded), SaveBytes(source));
    EXPECT_EQ(loaded.GetFields().circles, 33);
    EXPECT_EQ(loaded.GetFields().haloType, QorLightFX::kEffectRimHalo);
    ASSERT_EQ(loaded.Find("Flare Length")->GetKeyCount(), 2);
    // Before this call the intensity field has its default of 1, as only the track was keyed.
    // Applying time 10 moves the key's 4.5 into the field, which shows that the loaded tracks
    // reach the loaded fields.
    loaded.ApplyAtTime(10.0);
    EXPECT_EQ(loaded.GetFields().glowIntensity, 4.5);
    EXPECT_EQ(loaded.GetFields().length, 4.0);
}

TEST(QorLightFXFile, DamagedFilesAreRefusedAndChangeNothing) {
    QorLightFX source;
    ChangedEffects(source);
    const std::vector<uint8_t> good = QorLightFXFile::Encode(source);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Offsets count from the start of the file: length at 4, chunk tag at 8, chunk size at 12,
    // then the track table with its count at 24. The settings are the last 259 bytes, with the
    // glow type 17 bytes into them. Type 6 is one past the last valid type, since they run from 0
    // to 5.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"magic only", [](auto& b) { b.resize(4); }},
        {"wrong magic", [](auto& b) { b[3] = '2'; }},
        {"lower-case magic", [](auto& b) { b[0] = 'y'; }},
        {"length past the end", [](auto& b) { PutU32(b, 4, U32At(b, 4) + 1); }},
        {"length far past the end", [](auto& b) { PutU32(b, 4, 0xFFFFFFF0u); }},
        {"length shorter than the chunk", [](auto& b) { PutU32(b, 4, U32At(b, 4) - 1); }},
        {"length zero", [](auto& b) { PutU32(b, 4, 0); }},
        {"file cut short", [](auto& b) { b.pop_back(); }},
        {"chunk of another tag", [](auto& b) { PutU32(b, 8, 0x5400u); }},
        {"chunk of another version", [](auto& b) { PutU32(b, 8, 0x00015500u); }},
        {"chunk longer than the file says", [](auto& b) { PutU32(b, 12, U32At(b, 12) + 4); }},
        {"chunk shorter than the file says", [](auto& b) { PutU32(b, 12, U32At(b, 12) - 4); }},
        {"glow type out of range", [](auto& b) { PutU32(b, b.size() - 259 + 17, 6); }},
        {"track count damaged", [](auto& b) { PutU32(b, 24, 0x01000000u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        QorLightFX effects;
        // A colour away from the default makes a refused load visible even if it merely reset the
        // record.
        effects.SetGlowColor(QorColor(0.2f, 0.3f, 0.4f, 1.0f));
        const std::vector<uint8_t> before = SaveBytes(effects);
        EXPECT_EQ(QorLightFXFile::Decode(bytes.data(), bytes.size(), effects), Result::kIncorrectType);
        EXPECT_EQ(SaveBytes(effects), before);

        // The same bytes go through a real file, so Read must give the verdict of Decode.
        const std::string path = vantor_test::MakeTempDir("yfx") + "/damaged.yfx";
        ASSERT_TRUE(vantor_test::WriteBytes(path, bytes));
        EXPECT_EQ(QorLightFXFile::Read(path, effects), Result::kIncorrectType);
        EXPECT_EQ(SaveBytes(effects), before);
    }
    EXPECT_STREQ(QorLightFXFile::GetMessage(Result::kIncorrectType), "Incorrect file type.");
    EXPECT_EQ(QorLightFXFile::GetMessage(Result::kOk), nullptr);
}

TEST(QorLightFXFile, UnreadablePathCannotBeOpened) {
    QorLightFX effects;
    const std::vector<uint8_t> before = SaveBytes(effects);
    const std::string folder = vantor_test::MakeTempDir("yfx");
    for (const std::string& path : {folder + "/missing.yfx", folder, std::string()}) {
        SCOPED_TRACE(path);
        // A path that cannot be read has its own result, apart from kIncorrectType for a file that
        // was read but not understood.
        EXPECT_EQ(QorLightFXFile::Read(path, effects), Result::kCannotOpen);
        EXPECT_EQ(SaveBytes(effects), before);
    }
    EXPECT_STREQ(QorLightFXFile::GetMessage(Result::kCannotOpen), "The LightFX file couln't not be open.");
}

TEST(QorLightFXFile, FailedSaveKeepsTheOldFile) {
    const std::string folder = vantor_test::MakeTempDir("yfx");
    const std::string path = folder + "/kept.yfx";
    const QorLightFX old;
    ASSERT_EQ(QorLightFXFile::Write(path, old), Result::kOk);
    const std::vector<uint8_t> oldBytes = vantor_test::ReadBytes(path);
    QorLightFX changed;
    ChangedEffects(changed);

    // A disk that fills up during the write.
    QorFileTestHooks::FailWritesAfter(12);
    EXPECT_EQ(QorLightFXFile::Write(path, changed), Result::kCannotOpen);
    // The hook is cleared before the next saves, so that their failures come from the folder
    // itself.
    QorFileTestHooks::ClearWriteFailure();
    EXPECT_EQ(vantor_test::ReadBytes(path), oldBytes);

    // A folder that cannot be written (the super-user writes anywhere).
    if (geteuid() != 0) {
        // Overwriting an existing file in place needs no write permission on its folder. Expecting
        // a failure here therefore relies on Write having to create an entry in the folder before
        // the old file is replaced.
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        EXPECT_EQ(QorLightFXFile::Write(path, changed), Result::kCannotOpen);
        // The permissions are given back so that the folder can be written and removed again.
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(vantor_test::ReadBytes(path), oldBytes);
    }
    // A target that is a folder, and a folder that does not exist.
    EXPECT_EQ(QorLightFXFile::Write(folder, changed), Result::kCannotOpen);
    EXPECT_EQ(QorLightFXFile::Write(folder + "/none/x.yfx", changed), Result::kCannotOpen);
}

// Seeded damage of a good file: every result is a clean refusal with the settings unchanged, or a
// load that saves again into its announced size.
TEST(QorLightFXFile, FuzzedFilesLoadOrAreRefusedCleanly) {
    QorLightFX source;
    ChangedEffects(source);
    const std::vector<uint8_t> good = QorLightFXFile::Encode(source);
    // The fixed seed makes each run damage the same bytes, so a reported round number can be
    // reproduced.
    std::mt19937 random(0x59465831u);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        chunk_test::Damage(bytes, random);
        QorLightFX effects;
        const std::vector<uint8_t> before = SaveBytes(effects);
        const Result result = QorLightFXFile::Decode(bytes.data(), bytes.size(), effects);
        if (result != Result::kOk) {
            // An assertion stops at the first bad round, and the printed number says which one it
            // was.
            ASSERT_EQ(result, Result::kIncorrectType) << round;
            ASSERT_EQ(SaveBytes(effects), before) << round;
            continue;
        }
        ++loaded;
        // Evaluating the tracks after a load makes damaged but accepted keys pass through the code
        // that uses them.
        effects.ApplyAtTime(15.0);
        const QorLightFX::Fields& f = effects.GetFields();
        ASSERT_TRUE(f.glowType >= 0 && f.glowType < QorLightFX::kEffectTypeCount) << round;
        ASSERT_TRUE(f.haloType >= 0 && f.haloType < QorLightFX::kEffectTypeCount) << round;
        chunk_test::ExpectSavesAgain(effects, round);
    }
    // Without this check the test would also pass if Decode refused every round, and the load
    // branch would go untested.
    EXPECT_GT(loaded, 0);
}

} // namespace
