/*
 * Checks the environment record from its four sides: the animation tracks that write its fields,
 * its reset state, its saved chunk and the script keywords that set it. Keys go into tracks and
 * reach the fields only when ApplyAtTime is called, which is why a stored field and its keyed
 * value can differ. The chunk tests save a filled record, inspect or damage the bytes and load
 * them into another one. The keyword tests run whole command lines through a fixture with a
 * resource manager, a recording bus and a current time, and compare result code, context text,
 * record and messages.
 */
#include "scene/QorStructEnviorment.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "core/QorMessageIds.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"

#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "core/GlobalBusGuard.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::PutF64;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using script_test::TokenizedLine;
using vantor_test::GlobalBusGuard;
using vantor_test::SentMessage;

// --- Tracks and reset -----------------------------------------------------------------------------

struct EnviormentTrackRow {
    const char* name;
    // In the table below the colour components have type 2 and no edit or slider control, while
    // the other tracks have type 3 and both controls.
    int32_t type;
    int32_t edit;
    int32_t slider;
    double minimum;
    double maximum;
    double defaultValue;
    QorColor color;
};

TEST(QorStructEnviorment, TwelveTracksWithTheirNamesControlsRangesAndColours) {
    const QorColor black(0, 0, 0, 1), red(0.95f, 0, 0, 1), green(0, 0.95f, 0, 1), blue(0, 0, 0.95f, 1);
    // Row i describes the track at index i, so the order of the rows is checked together with
    // their contents.
    const EnviormentTrackRow rows[] = {
        {"Fog Half Distance", 3, 2472, 2465, 0, 10000, 10, black},
        {"Fog Translucency", 3, 2473, 1786, 0, 1, 0, black},
        {"Fog Filter", 3, 1169, 1741, 0, 1, 0, black},
        {"Fog Color.Red", 2, 0, 0, 0, 1, 0.5, red},
        {"Fog Color.Green", 2, 0, 0, 0, 1, 0.5, green},
        {"Fog Color.Blue", 2, 0, 0, 0, 1, 0.5, blue},
        {"Fog Axis Fade Threshold", 3, 1006, 1769, -10000, 10000, 0, black},
        {"Fog Axis Fade Ratio", 3, 2474, 2469, -10000, 10000, 0, black},
        {"Media IOR", 3, 2489, 2487, 1, 10, 1, black},
        {"Background Color.Red", 2, 0, 0, 0, 1, 0, red},
        {"Background Color.Green", 2, 0, 0, 0, 1, 0, green},
        {"Background Color.Blue", 2, 0, 0, 0, 1, 0.5, blue},
    };
    QorStructEnviorment environment;
    // A fatal check, because the loop below indexes twelve tracks.
    ASSERT_EQ(environment.GetCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const EnviormentTrackRow& row = rows[i];
        SCOPED_TRACE(row.name);
        const QorController* track = environment.GetAt(i);
        EXPECT_EQ(track->GetName().ToStdString(), row.name);
        EXPECT_EQ(track->GetValueType(), row.type);
        EXPECT_EQ(track->GetEditControlId(), row.edit);
        EXPECT_EQ(track->GetSliderControlId(), row.slider);
        EXPECT_EQ(track->GetMinimum(), row.minimum);
        EXPECT_EQ(track->GetMaximum(), row.maximum);
        EXPECT_EQ(track->GetDefault(), row.defaultValue);
        EXPECT_EQ(track->GetColor().r, row.color.r);
        EXPECT_EQ(track->GetColor().g, row.color.g);
        EXPECT_EQ(track->GetColor().b, row.color.b);
        EXPECT_EQ(track->GetColor().a, row.color.a);
    }
}

// Each track, keyed to a value of its own, drives its own field.
TEST(QorStructEnviorment, EachTrackDrivesItsField) {
    QorStructEnviorment environment;
    // Track i gets 0.01 * (i + 1), so no two tracks share a value and two swapped fields would
    // show. Index 0 gives 0.01 and index 11 gives 0.12.
    for (int i = 0; i < 12; ++i)
        environment.GetAt(i)->InsertKey(QorControllerKey(0.0f, 0.01 * (i + 1)));
    environment.ApplyAtTime(0.0);
    EXPECT_DOUBLE_EQ(environment.GetFogHalfDistance(), 0.01);
    EXPECT_DOUBLE_EQ(environment.GetFogTranslucency(), 0.02);
    EXPECT_DOUBLE_EQ(environment.GetFogFilter(), 0.03);
    EXPECT_FLOAT_EQ(environment.GetFogColor().r, 0.04f);
    EXPECT_FLOAT_EQ(environment.GetFogColor().g, 0.05f);
    EXPECT_FLOAT_EQ(environment.GetFogColor().b, 0.06f);
    EXPECT_DOUBLE_EQ(environment.GetFogAxisFadeThreshold(), 0.07);
    EXPECT_DOUBLE_EQ(environment.GetFogAxisFadeRatio(), 0.08);
    // 0.09 lies below this track's minimum of 1 and still arrives unchanged: the range does not
    // clamp a keyed value.
    EXPECT_DOUBLE_EQ(environment.GetMediaIor(), 0.09);
    EXPECT_FLOAT_EQ(environment.GetBackgroundColor().r, 0.10f);
    EXPECT_FLOAT_EQ(environment.GetBackgroundColor().g, 0.11f);
    EXPECT_FLOAT_EQ(environment.GetBackgroundColor().b, 0.12f);
    // No track drives the alpha, so it keeps its reset value.
    EXPECT_EQ(environment.GetFogColor().a, 1.0f);
}

TEST(QorStructEnviorment, ResetRestoresTheFieldsAndDropsTheKeysButNotTheTracks) {
    QorStructEnviorment environment;
    // A key at frame 3 to be dropped by Reset; the track that held it must remain.
    environment.GetAt(0)->InsertKey(QorControllerKey(3.0f, 50.0));
    environment.SetFogColor(1, 0, 0, 0.5f);
    environment.SetBackgroundColor(0.2f, 0.3f, 0.4f, 0.5f);
    environment.SetFogGroundAxis(2);
    environment.SetMediaMaterialId(8);
    environment.SetBackgroundTextureId(9);
    environment.SetMediaIor(2.5);
    environment.Reset();
    // The tracks are kept, and only their keys go.
    EXPECT_EQ(environment.GetCount(), 12);
    EXPECT_EQ(environment.GetAt(0)->GetKeyCount(), 0);
    EXPECT_EQ(environment.GetFogHalfDistance(), 10.0);
    EXPECT_EQ(environment.GetFogTranslucency(), 0.0);
    EXPECT_EQ(environment.GetFogFilter(), 0.0);
    EXPECT_EQ(environment.GetFogColor().r, 0.5f);
    EXPECT_EQ(environment.GetFogColor().a, 1.0f);
    // Reset goes back to axis 1, not 0.
    EXPECT_EQ(environment.GetFogGroundAxis(), 1);
    EXPECT_EQ(environment.GetFogAxisFadeThreshold(), 0.0);
    EXPECT_EQ(environment.GetFogAxisFadeRatio(), 0.0);
    // -1 stands for no material, and likewise for no background texture below.
    EXPECT_EQ(environment.GetMediaMaterialId(), -1);
    EXPECT_EQ(environment.GetMediaIor(), 1.0);
    EXPECT_EQ(environment.GetBackgroundColor().b, 0.5f);
    EXPECT_EQ(environment.GetBackgroundColor().r, 0.0f);
    EXPECT_EQ(environment.GetBackgroundColor().a, 1.0f);
    EXPECT_EQ(environment.GetBackgroundTextureId(), -1);
}

// --- Chunk 0x8800 ---------------------------------------------------------------------------------

void FillEnviorment(QorStructEnviorment& environment) {
    // Gives each saved field a value that differs from its reset value and from the other fields,
    // so that a field written or read at the wrong place cannot pass unnoticed.
    environment.SetFogHalfDistance(12.5);
    environment.SetFogTranslucency(0.25);
    environment.SetFogFilter(0.75);
    environment.SetFogColor(0.1f, 0.2f, 0.3f, 0.4f);
    environment.SetFogGroundAxis(2);
    environment.SetFogAxisFadeThreshold(-3);
    environment.SetFogAxisFadeRatio(4);
    environment.SetMediaMaterialId(17);
    environment.SetMediaIor(1.33);
    environment.SetBackgroundColor(0.5f, 0.6f, 0.7f, 0.8f);
    environment.SetBackgroundTextureId(23);
    // Inserting keys does not touch the field: the half distance stays 12.5 until ApplyAtTime is
    // called.
    environment.Find("Fog Half Distance")->InsertKey(QorControllerKey(0.0f, 20.0));
    environment.Find("Fog Half Distance")->InsertKey(QorControllerKey(10.0f, 40.0));
}

TEST(QorStructEnviorment, ChunkHoldsTheTableThenTheFieldsInOrder) {
    QorStructEnviorment environment;
    FillEnviorment(environment);
    const std::vector<uint8_t> bytes = SaveBytes(environment);
    // The qualified call bypasses the override and gives the size of the track table alone. The
    // whole chunk adds 100 bytes to it: 8 of header and 92 of fields.
    const int n = environment.QorAnimatable::GetSaveSize(0);
    ASSERT_EQ(static_cast<int>(bytes.size()), n + 100);
    EXPECT_EQ(U32At(bytes, 0), 0x8800u);
    EXPECT_EQ(U32At(bytes, 4), static_cast<uint32_t>(n + 100));
    // The track table is a chunk of its own with its own tag, nested directly after the outer
    // header.
    EXPECT_EQ(U32At(bytes, 8), 0x9000u);
    // Offset of the first field, behind the outer header and the table.
    const size_t f = static_cast<size_t>(8 + n);
    EXPECT_EQ(F64At(bytes, f), 12.5);
    EXPECT_EQ(F64At(bytes, f + 8), 0.25);
    EXPECT_EQ(F64At(bytes, f + 16), 0.75);
    // A colour is four 4-byte floats, red first: red at 24, alpha at 36, and the next field at 40.
    EXPECT_EQ(chunk_test::F32At(bytes, f + 24), 0.1f);
    EXPECT_EQ(chunk_test::F32At(bytes, f + 36), 0.4f);
    EXPECT_EQ(I32At(bytes, f + 40), 2);
    // The fields are packed without padding, so this double follows the 4-byte axis at 44, which
    // is no multiple of 8.
    EXPECT_EQ(F64At(bytes, f + 44), -3.0);
    EXPECT_EQ(F64At(bytes, f + 52), 4.0);
    EXPECT_EQ(I32At(bytes, f + 60), 17);
    EXPECT_EQ(F64At(bytes, f + 64), 1.33);
    EXPECT_EQ(chunk_test::F32At(bytes, f + 72), 0.5f);
    EXPECT_EQ(chunk_test::F32At(bytes, f + 84), 0.8f);
    // The last field: it starts at 88 and takes 4 bytes, which makes the 92.
    EXPECT_EQ(I32At(bytes, f + 88), 23);
}

TEST(QorStructEnviorment, LoadedTracksDriveTheFieldsAgainWithTheirMinimumAsDefault) {
    QorStructEnviorment original;
    FillEnviorment(original);
    const std::vector<uint8_t> bytes = SaveBytes(original);
    QorStructEnviorment loaded;
    // Load returns the number of bytes it took, here the whole chunk.
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    // The default does not survive a save: this track has 10 when built and comes back with its
    // minimum, 0. For the media IOR the minimum and the built default are both 1.
    EXPECT_EQ(loaded.Find("Fog Half Distance")->GetDefault(), 0.0);
    EXPECT_EQ(loaded.Find("Media IOR")->GetDefault(), 1.0);
    // Frame 10 is the time of the second key, so the field takes its value, 40, in place of the
    // loaded 12.5. That proves the loaded tracks are bound to the fields of the new record.
    loaded.ApplyAtTime(10.0);
    EXPECT_EQ(loaded.GetFogHalfDistance(), 40.0);
    // The record that was saved never had its tracks applied and must not change with the loaded
    // one.
    EXPECT_EQ(original.GetFogHalfDistance(), 12.5);
    // Tracks without keys leave their fields as loaded.
    EXPECT_EQ(loaded.GetMediaIor(), 1.33);
}

struct Damaged {
    const char* what;
    // Receives a copy of the good bytes and the size of the track table, from which the offsets of
    // the fields follow.
    std::function<void(std::vector<uint8_t>&, int tableSize)> edit;
    // True when Load must refuse the chunk, false when it must step over it.
    bool fails;
};

TEST(QorStructEnviorment, ForeignChunksAreSkippedAndDamagedOnesRefusedWithTheRecordKept) {
    QorStructEnviorment source;
    FillEnviorment(source);
    const std::vector<uint8_t> bytes = SaveBytes(source);
    const int n = source.QorAnimatable::GetSaveSize(0);
    // The first two cases change the leading word, 0x8800, to 0x18800 and 0x8801. The cut at n +
    // 50 falls 42 bytes into the fields, and a length of n + 99 is one byte short. The NaN goes
    // into the first field, at 8 + n, and the infinity, 0x7F800000 as a float, into the green of
    // the fog colour 28 bytes further on. The last case overwrites four bytes inside the nested
    // table.
    const Damaged cases[] = {
        {"another version", [](auto& b, int) { b[2] = 1; }, false},
        {"another tag", [](auto& b, int) { b[0] = 0x01; }, false},
        {"cut inside the fields", [](auto& b, int n) { b.resize(static_cast<size_t>(n + 50)); }, true},
        {"length short of the fields", [](auto& b, int n) { PutU32(b, 4, static_cast<uint32_t>(n + 99)); }, true},
        {"a fog distance that is not a number", [](auto& b, int n) { PutF64(b, 8 + n, std::nan("")); }, true},
        {"an infinite fog colour", [](auto& b, int n) { PutU32(b, 8 + n + 28, 0x7F800000u); }, true},
        {"a damaged track table", [](auto& b, int) { PutU32(b, 16, 0x40000000u); }, true},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        c.edit(damaged, n);
        QorStructEnviorment keeper;
        // Differs from the reset value, so a load that reset the record before failing would be
        // seen in the comparison.
        keeper.SetFogFilter(0.5);
        const std::vector<uint8_t> before = SaveBytes(keeper);
        const int result = keeper.Load(View(damaged), 0);
        if (c.fails)
            EXPECT_EQ(result, QOR_LOAD_FAILED);
        else
            EXPECT_EQ(result, static_cast<int>(damaged.size()));
        // Holds for both outcomes: neither a skipped nor a refused chunk may leave anything of
        // itself in the record.
        EXPECT_EQ(SaveBytes(keeper), before);
    }
}

TEST(QorStructEnviorment, FuzzedChunksFailCleanlyOrLoadAWorkingRecord) {
    QorStructEnviorment source;
    FillEnviorment(source);
    const std::vector<uint8_t> bytes = SaveBytes(source);
    // Each record comes fresh from the first function. The second uses a loaded record by applying
    // its tracks at frame 5, which lies between the two saved keys at 0 and 10.
    const int loaded = chunk_test::FuzzChunk(
        bytes, 88001, 1000, [] { return std::make_unique<QorStructEnviorment>(); },
        [](QorStructEnviorment& reader, int) { reader.ApplyAtTime(5.0); });
    // If no damaged chunk ever loaded, the tracks of a loaded record would never have been tried.
    EXPECT_GT(loaded, 0);
}

// --- Keywords -------------------------------------------------------------------------------------

TEST(QorStructEnviorment, KeywordIdsAreCaseInsensitiveAndExact) {
    // The ids run from 1 to 14, and 0 means no keyword. Upper and lower case match alike, but the
    // whole word must fit: the prefix "fog", another spelling and a trailing space all give 0.
    const std::vector<std::pair<const char*, int32_t>> words = {
        {"background", 1},
        {"texture", 2},
        {"backgroundkey", 3},
        {"media", 4},
        {"ior", 5},
        {"atmkey", 6},
        {"foghalf", 7},
        {"fogtrans", 8},
        {"fogfilter", 9},
        {"fogcolor", 10},
        {"FogColor", 10},
        {"FOGCOLOR", 10},
        {"foggroundaxis", 11},
        {"foggroundthr", 12},
        {"foggroundfade", 13},
        {"fogkey", 14},
        {"fogcolour", 0},
        {"fog", 0},
        {"", 0},
        {"background ", 0},
    };
    for (const auto& [word, id] : words)
        EXPECT_EQ(QorStructEnviorment::GetKeywordId(word), id) << word;
}

// A record with a texture "Wood" and a material "Glass" in its resource manager, the record's
// messages on a recording bus and its keys at frame 5.
class EnvironmentKeywords : public ::testing::Test {
protected:
    // One resource of each kind lets a test ask for a name that exists but has the wrong kind. The
    // ids returned by Add are kept for comparison with what the keywords store.
    EnvironmentKeywords() : resources(nullptr) {
        woodId = resources.Add(new QorResource(QorResource::kTexture, "Wood", nullptr, -1, nullptr));
        glassId = resources.Add(new QorResource(QorResource::kMaterial, "Glass", nullptr, -1, nullptr));
        environment.SetResources(&resources);
        // The key words take no time of their own; their keys are expected at this frame.
        time.SetCurrentTime(5.0);
    }

    // Runs the keyword setter over a command line; the result, with the context's text in text.
    int Run(const std::string& line, bool test = false) {
        // Has to outlive the context, which holds a pointer into it.
        TokenizedLine tokens(line);
        // A non-fatal check, since the fatal form cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(tokens.ok) << line;
        QorScriptContext context(&tokens.line, test, QorString("Success"));
        // The result is 1 when the keyword was carried out, 0 when the word is not one of the
        // environment's, and -1 when the line is incomplete or wrong.
        const int result = environment.SetByKeyword(context);
        // Copied out because the context ends with this function.
        text = context.GetText().ToStdString();
        return result;
    }

    // Members are destroyed in reverse order, so the environment goes before the resource manager
    // it points to, and both go before the bus.
    GlobalBusGuard bus;
    QorStructAnimation time;
    QorResourceManager resources;
    QorStructEnviorment environment;
    int32_t woodId = 0;
    int32_t glassId = 0;
    std::string text;
};

// Each value word announces its change once, as the key words do, so that an open window shows it.
TEST_F(EnvironmentKeywords, ValuesAreStoredAndEachIsAnnouncedOnce) {
    // Leaves out whatever the construction of the fixture may have sent.
    bus.Forget();
    EXPECT_EQ(Run("background (0.1, 0.2, 0.3, 0.4)"), 1);
    EXPECT_FLOAT_EQ(environment.GetBackgroundColor().g, 0.2f);
    EXPECT_FLOAT_EQ(environment.GetBackgroundColor().a, 0.4f);
    // The keyword is accepted in mixed case, and the colour with three components in place of
    // four.
    EXPECT_EQ(Run("FogColor (1, 0.5, 0.25)"), 1);
    EXPECT_FLOAT_EQ(environment.GetFogColor().b, 0.25f);
    EXPECT_EQ(Run("texture Wood"), 1);
    EXPECT_EQ(environment.GetBackgroundTextureId(), woodId);
    // A name may be quoted or bare; both forms lead to the id of the resource.
    EXPECT_EQ(Run("media \"Glass\""), 1);
    EXPECT_EQ(environment.GetMediaMaterialId(), glassId);
    EXPECT_EQ(Run("ior 1.5"), 1);
    EXPECT_EQ(environment.GetMediaIor(), 1.5);
    EXPECT_EQ(Run("foghalf 25"), 1);
    EXPECT_EQ(environment.GetFogHalfDistance(), 25.0);
    EXPECT_EQ(Run("fogtrans 0.5"), 1);
    EXPECT_EQ(environment.GetFogTranslucency(), 0.5);
    EXPECT_EQ(Run("fogfilter 0.25"), 1);
    EXPECT_EQ(environment.GetFogFilter(), 0.25);
    EXPECT_EQ(Run("foggroundthr -2"), 1);
    EXPECT_EQ(environment.GetFogAxisFadeThreshold(), -2.0);
    EXPECT_EQ(Run("foggroundfade 3"), 1);
    EXPECT_EQ(environment.GetFogAxisFadeRatio(), 3.0);
    // The axis letter is accepted in either case and stored as a number, z as 2 and x as 0.
    EXPECT_EQ(Run("foggroundaxis Z"), 1);
    EXPECT_EQ(environment.GetFogGroundAxis(), 2);
    EXPECT_EQ(Run("foggroundaxis x"), 1);
    EXPECT_EQ(environment.GetFogGroundAxis(), 0);
    const SentMessage update{"QorStructEnviorment", QOR_MESSAGE_ANIMATION_UPDATE, 255, 0};
    // Twelve lines were run above, and each must add exactly one identical message.
    EXPECT_EQ(bus.Messages(), std::vector<SentMessage>(12, update));
}

struct EnviormentRefusal {
    const char* line;
    const char* message;
};

TEST_F(EnvironmentKeywords, ParseAndLookupFailuresLeaveTheirTextAndChangeNothing) {
    // For the two name words there are three different failures: the name belongs to the other
    // kind of resource, nobody has the name, or no name was given. For the value words a missing
    // value and an unreadable one give the same text.
    const EnviormentRefusal cases[] = {
        {"foggroundaxis w", "[X, Y, Z] value expected."},
        {"foggroundaxis", "[X, Y, Z] value expected."},
        {"texture Glass", "The found element does not appear to be a texture."},
        {"texture Stone", "No texture with that name has been found."},
        {"texture", "Texture name expected."},
        {"media Wood", "The found element does not appear to be a material."},
        {"media Water", "No material with that name has been found."},
        {"media", "Media material name expected."},
        {"ior", "Float value expected."},
        {"foghalf far", "Float value expected."},
        {"fogcolor", "Color value expected."},
        {"background red", "Color value expected."},
    };
    // A fresh record to compare with. Its saved bytes equal those of the fixture's environment as
    // long as no line has stored a field or a key; the resource manager is not part of them.
    QorStructEnviorment untouched;
    bus.Forget();
    for (const EnviormentRefusal& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), -1);
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(SaveBytes(environment), SaveBytes(untouched));
    }
    EXPECT_TRUE(bus.Messages().empty());
}

TEST_F(EnvironmentKeywords, OtherWordsAreNotTheEnvironments) {
    EXPECT_EQ(Run("fogcolour (1, 1, 1)"), 0);
    EXPECT_EQ(Run("render"), 0);
    // A line without any word is an error, although GetKeywordId answers 0 for the empty string.
    EXPECT_EQ(Run(""), -1);
}

TEST_F(EnvironmentKeywords, KeyWordsKeyTheirTracksAndSendOneUpdate) {
    struct KeyCase {
        const char* line;
        // The tracks that must receive a key; the count check further down rules out all others.
        std::vector<const char*> keyed;
    };
    const KeyCase cases[] = {
        {"fogkey",
         {"Fog Half Distance", "Fog Translucency", "Fog Filter", "Fog Color.Red", "Fog Color.Green", "Fog Color.Blue",
          "Fog Axis Fade Threshold", "Fog Axis Fade Ratio"}},
        {"backgroundkey", {"Background Color.Red", "Background Color.Green", "Background Color.Blue"}},
        {"atmkey", {"Media IOR"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Keys of the previous case would otherwise be counted again.
        environment.ClearAllKeys();
        bus.Forget();
        ASSERT_EQ(Run(c.line), 1);
        int keyed = 0;
        // Sums the keys over all twelve tracks. With the total equal to the number of names and
        // one key found on each named track, no other track can have been keyed.
        for (int i = 0; i < environment.GetCount(); ++i)
            keyed += environment.GetAt(i)->GetKeyCount();
        EXPECT_EQ(keyed, static_cast<int>(c.keyed.size()));
        for (const char* name : c.keyed) {
            ASSERT_EQ(environment.Find(name)->GetKeyCount(), 1) << name;
            EXPECT_EQ(environment.Find(name)->GetKey(0)->GetTime(), 5.0f);
        }
        // One message for the whole word, not one per track: fogkey sets eight keys and still
        // announces itself once.
        EXPECT_EQ(bus.Messages(),
                  (std::vector<SentMessage>{{"QorStructEnviorment", QOR_MESSAGE_ANIMATION_UPDATE, 255, 0}}));
    }
}

TEST_F(EnvironmentKeywords, TestModeOnlyParses) {
    QorStructEnviorment untouched;
    for (const char* line : {"background (1, 1, 1)", "texture Wood", "ior 2", "foggroundaxis z", "fogkey"}) {
        SCOPED_TRACE(line);
        // The line is parsed and reported as carried out, but neither a field nor a key is stored.
        EXPECT_EQ(Run(line, true), 1);
        EXPECT_EQ(SaveBytes(environment), SaveBytes(untouched));
    }
    // Errors in the value are still found in test mode.
    EXPECT_EQ(Run("foggroundaxis q", true), -1);
    // Nothing was forgotten before this, so the set-up of the fixture must not have sent anything
    // either.
    EXPECT_TRUE(bus.Messages().empty());
}

TEST_F(EnvironmentKeywords, WithoutResourcesNoNameIsFound) {
    environment.SetResources(nullptr);
    // A missing resource manager is answered like an unknown name, with the same text and result.
    EXPECT_EQ(Run("texture Wood"), -1);
    EXPECT_EQ(text, "No texture with that name has been found.");
}

} // namespace
