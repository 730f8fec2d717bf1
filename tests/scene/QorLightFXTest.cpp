/*
 * Pins down the light-effects record: its 38 animation tracks, its saved chunk, its copies and its
 * script keys. Tracks are keyed and then applied at a time, which writes their values into the
 * plain fields that the tests read back. The chunk is checked against bytes built by hand here,
 * then by offset, by round trip and by damage. Comparing saved bytes is the usual way to show that
 * a record did or did not change. The tables of tracks and keys depend on their order, because
 * several loops match rows by index.
 */
#include "scene/QorLightFX.h"

#include "command/QorScriptContext.h"
#include "core/QorAnimationTime.h"
#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"

#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using chunk_test::I32At;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using script_test::TokenizedLine;
using vantor_test::Hex;
using Fields = QorLightFX::Fields;

// These short names serve both the expected track table and the controllers that some tests build
// by hand.
constexpr int32_t kInt = QorController::kTypeInt;
constexpr int32_t kBool = QorController::kTypeBool;
constexpr int32_t kFloat = QorController::kTypeFloat;
constexpr int32_t kDouble = QorController::kTypeDouble;

// The stored tracks as saved scenes and light-effect files hold them.
struct StoredTrack {
    // The name is also the link between a track and its field after loading, so a changed spelling
    // would break stored scenes as well as this table.
    const char* name;
    int32_t type;
    // Three parts only, because StoredTrackBytes adds the fourth as a constant 1.0.
    float red, green, blue;
    // The range stored with the track. Script values are not held to it, as the script tests show.
    double minimum, maximum;
    // Zero stands where a track has no such id: the on/off tracks have an edit id and no slider
    // id, and the colour tracks have neither.
    int32_t editId, sliderId;
};
// The one non-zero part of a colour track's own colour, placed in red, green or blue to match the
// component it drives.
constexpr float kC = 0.95f;
// Row order is the order in the file. A row moved here, or a track moved in the record, shifts the
// golden chunk and the index loops below.
const StoredTrack kStoredTracks[] = {
    {"Compute Visibility", kBool, 0, 0, 0, 0, 1, 1722, 0},
    {"LightFX Size", kDouble, 0, 0, 0, 0, 1000, 2698, 2699},
    {"Visibility Multiplier", kDouble, 0, 0, 0, 0, 1, 2701, 2702},
    {"Glow Color.Red", kFloat, kC, 0, 0, 0, 1, 0, 0},
    {"Glow Color.Green", kFloat, 0, kC, 0, 0, 1, 0, 0},
    {"Glow Color.Blue", kFloat, 0, 0, kC, 0, 1, 0, 0},
    {"Glow Intensity", kDouble, 0, 0, 0, 0, 100, 2650, 2687},
    {"Glow Size", kDouble, 0, 0, 0, 0, 1, 2649, 2651},
    {"Glow Star Points", kInt, 0, 0, 0, 0, 64, 1007, 1786},
    {"Glow Star Level", kDouble, 0, 0, 0, 0, 100, 1852, 2652},
    {"Glow Rotation", kDouble, 0, 0, 0, 0, 3600, 1468, 2655},
    {"Glow Radial Noise", kDouble, 0, 0, 0, 0, 1, 2653, 2657},
    {"Glow Radial Frequency", kDouble, 0, 0, 0, 0, 360, 2654, 2658},
    {"Glow Noise", kDouble, 0, 0, 0, 0, 1, 1851, 2656},
    {"Glow Noise UScale", kDouble, 0, 0, 0, 0, 100, 2696, 2688},
    {"Glow Noise VScale", kDouble, 0, 0, 0, 0, 100, 2697, 2689},
    {"Glow Noise UOffset", kDouble, 0, 0, 0, -100, 100, 2690, 2693},
    {"Glow Noise VOffset", kDouble, 0, 0, 0, -100, 100, 2691, 2694},
    {"Glow Noise Threshold", kDouble, 0, 0, 0, 0, 1, 2692, 2695},
    {"Halo Color.Red", kFloat, kC, 0, 0, 0, 1, 0, 0},
    {"Halo Color.Green", kFloat, 0, kC, 0, 0, 1, 0, 0},
    {"Halo Color.Blue", kFloat, 0, 0, kC, 0, 1, 0, 0},
    {"Halo Intensity", kDouble, 0, 0, 0, 0, 100, 2660, 2665},
    {"Halo Size", kDouble, 0, 0, 0, 0, 1, 2662, 2664},
    {"Flare Enabled", kBool, 0, 0, 0, 0, 1, 1720, 0},
    {"Flare Hexagonal", kBool, 0, 0, 0, 0, 1, 1721, 0},
    {"Flare Color.Red", kFloat, kC, 0, 0, 0, 1, 0, 0},
    {"Flare Color.Green", kFloat, 0, kC, 0, 0, 1, 0, 0},
    {"Flare Color.Blue", kFloat, 0, 0, kC, 0, 1, 0, 0},
    {"Flare Intensity", kDouble, 0, 0, 0, 0, 1000, 2667, 2679},
    {"Flare Color Spread", kDouble, 0, 0, 0, 0, 1, 2668, 2678},
    {"Flare Circles Count", kInt, 0, 0, 0, 1, 64, 2669, 2677},
    {"Flare Min Size", kDouble, 0, 0, 0, 0, 1, 2670, 2676},
    {"Flare Max Size", kDouble, 0, 0, 0, 0, 1, 2671, 2680},
    {"Flare Focus", kDouble, 0, 0, 0, 0, 1, 2672, 2682},
    {"Flare Vertical Axis", kDouble, 0, 0, 0, -10, 10, 2673, 2681},
    {"Flare Horizontal Axis", kDouble, 0, 0, 0, -10, 10, 2674, 2683},
    {"Flare Length", kDouble, 0, 0, 0, 0, 10, 2675, 2684},
};
// The loops below run to 38 with plain indexes into this table, so a missing row must stop the
// build.
static_assert(std::size(kStoredTracks) == 38);

// Appends the value as it lies in memory. On a little-endian machine 0x9100 becomes 00 91 00 00,
// the order used by the hex strings in these tests.
template <typename T> void Put(std::vector<uint8_t>& bytes, T value) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// An unkeyed controller chunk 0x9100, written field by field.
std::vector<uint8_t> StoredTrackBytes(const StoredTrack& t) {
    // The length of the name is needed twice, in the chunk size and in front of the letters.
    const std::string name = t.name;
    std::vector<uint8_t> bytes;
    Put<uint32_t>(bytes, 0x9100);
    // The size counts the whole chunk with its own header. Outside the name there are 12 bytes of
    // tag, size and name length, 4 of type, 16 of colour, 16 of range, 8 of ids and 12 of flags,
    // keys and capacity, which makes 68. "Glow Size" has 9 letters, so its chunk is 77 bytes.
    Put<int32_t>(bytes, static_cast<int32_t>(68 + name.size()));
    Put<int32_t>(bytes, static_cast<int32_t>(name.size()));
    // The letters go in without a closing zero, since the length stands in front of them.
    bytes.insert(bytes.end(), name.begin(), name.end());
    Put<int32_t>(bytes, t.type);
    // The fourth part is 1.0 for each track.
    for (float c : {t.red, t.green, t.blue, 1.0f})
        Put<float>(bytes, c);
    Put<double>(bytes, t.minimum);
    Put<double>(bytes, t.maximum);
    Put<int32_t>(bytes, t.editId);
    Put<int32_t>(bytes, t.sliderId);
    Put<uint32_t>(bytes, 0); // flags
    Put<int32_t>(bytes, 0);  // keys
    // The capacity is written as 4 even though there are no keys, so it must not be taken for the
    // key count.
    Put<int32_t>(bytes, 4);  // capacity
    return bytes;
}

// The settings block of a fresh record.
const std::vector<uint8_t> kDefaultSettings = Hex("01"                      // compute visibility
                                                  "00 00 00 00 00 00 F0 3F" // size 1
                                                  "00 00 00 00 00 00 F0 3F" // visibility 1
                                                  "00 00 00 00"             // glow none
                                                  "00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F" // white
                                                  "00 00 00 00 00 00 F0 3F"                         // intensity 1
                                                  "9A 99 99 99 99 99 B9 3F"                         // size 0.1
                                                  "04 00 00 00"                                     // 4 star points
                                                  "00 00 00 00 00 00 00 00"                         // star level 0
                                                  "00 00 00 00 00 00 00 00"                         // rotation 0
                                                  "00 00 00 00 00 00 00 00"                         // radial noise 0
                                                  "00 00 00 00 00 00 4E 40"                         // radial freq 60
                                                  "00 00 00 00 00 00 00 00"                         // noise 0
                                                  "00 00 00 00 00 00 3E 40"                         // u scale 30
                                                  "00 00 00 00 00 00 3E 40"                         // v scale 30
                                                  "00 00 00 00 00 00 00 00"                         // u offset 0
                                                  "00 00 00 00 00 00 00 00"                         // v offset 0
                                                  "00 00 00 00 00 00 E0 3F"                         // threshold 0.5
                                                  "00 00 00 00"                                     // halo none
                                                  "00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F" // white
                                                  "00 00 00 00 00 00 F0 3F"                         // intensity 1
                                                  "9A 99 99 99 99 99 B9 3F"                         // size 0.1
                                                  "00 00"                                           // flare off, round
                                                  "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 80 3F" // red
                                                  "00 00 00 00 00 00 E0 3F"                         // intensity 0.5
                                                  "00 00 00 00 00 00 E0 3F"                         // spread 0.5
                                                  "10 00 00 00"                                     // 16 circles
                                                  "7B 14 AE 47 E1 7A 84 3F"                         // min size 0.01
                                                  "9A 99 99 99 99 99 C9 3F"                         // max size 0.2
                                                  "00 00 00 00 00 00 E0 3F"                         // focus 0.5
                                                  "00 00 00 00 00 00 F0 3F"                         // vertical axis 1
                                                  "00 00 00 00 00 00 F0 3F"                         // horizontal 1
                                                  "00 00 00 00 00 00 E0 3F");                       // length 0.5

// Every field away from its default, each value distinct.
Fields EveryFieldSet() {
    // Starting from a default record and setting each field by hand means a new field has to be
    // added here too, or the tests would not notice it being lost in the chunk.
    Fields f;
    f.computeVisibility = 0;
    f.size = 2.5;
    f.visibilityMultiplier = 0.25;
    f.glowType = QorLightFX::kEffectBall;
    f.glowColor = QorColor(0.5f, 0.25f, 0.125f, 0.75f);
    f.glowIntensity = 3.0;
    f.glowSize = 0.3;
    f.starPoints = 6;
    f.starLevel = 7.0;
    f.rotation = 45.0;
    f.radialNoise = 0.2;
    f.radialFrequency = 90.0;
    f.noise = 0.4;
    // The four noise scales and offsets take neighbouring numbers from 11 to 14, one of them
    // negative, so that two swapped fields or a lost sign show up at once.
    f.noiseUScale = 11.0;
    f.noiseVScale = 12.0;
    f.noiseUOffset = -13.0;
    f.noiseVOffset = 14.0;
    f.noiseThreshold = 0.6;
    f.haloType = QorLightFX::kEffectRimHalo;
    f.haloColor = QorColor(0.1f, 0.2f, 0.3f, 0.4f);
    f.haloIntensity = 5.0;
    f.haloSize = 0.7;
    f.flareEnabled = 1;
    f.flareHexagonal = 1;
    f.flareColor = QorColor(0.0f, 1.0f, 0.5f, 0.5f);
    f.flareIntensity = 8.0;
    f.colorSpread = 0.9;
    f.circles = 33;
    f.minSize = 0.05;
    f.maxSize = 0.55;
    f.focus = 0.15;
    f.verticalAxis = -2.0;
    f.horizontalAxis = 3.0;
    f.length = 4.0;
    return f;
}

// The settings follow the track table, whose length varies with names and keys. The outer header
// takes 8 bytes, the table's own size lies at byte 12, and that size includes the table's header.
// A table without tracks is 12 bytes long, so the settings would then begin at 20.
size_t SettingsStart(const std::vector<uint8_t>& bytes) {
    return 8 + static_cast<size_t>(I32At(bytes, 12));
}

// --- Tracks -------------------------------------------------------------------------------------

TEST(QorLightFX, NewRecordHasTheDefaultsAnd38TracksInTableOrder) {
    const QorLightFX effects;
    ASSERT_EQ(effects.GetCount(), 38);
    // Row i must agree in three places: the live track, the static name list and the table above.
    for (int i = 0; i < 38; ++i) {
        EXPECT_EQ(effects.GetAt(i)->GetName().ToStdString(), kStoredTracks[i].name);
        EXPECT_STREQ(QorLightFX::GetTrackName(i), kStoredTracks[i].name);
    }
    // An index just past either end gives null instead of a name.
    EXPECT_EQ(QorLightFX::GetTrackName(38), nullptr);
    EXPECT_EQ(QorLightFX::GetTrackName(-1), nullptr);
    EXPECT_FALSE(effects.HasKeyAt(0.0));

    // Each track's default is the field's own, so a reset control shows what a new light has.
    const double defaults[] = {1, 1, 1, 1, 1,   1, 1, 0.1, 4, 0, 0,   0,   60, 0,    30,  30,  0, 0, 0.5,
                               1, 1, 1, 1, 0.1, 0, 0, 1,   0, 0, 0.5, 0.5, 16, 0.01, 0.2, 0.5, 1, 1, 0.5};
    // The list has two rows of 19. The first ends with the noise threshold and the second starts
    // with the red of the halo, in the same order as the track table.
    static_assert(std::size(defaults) == 38);
    for (int i = 0; i < 38; ++i)
        EXPECT_EQ(effects.GetAt(i)->GetDefault(), defaults[i]) << kStoredTracks[i].name;
}

// Ties a track name to the field it must write, with the value to key it with.
struct DrivenField {
    const char* track;
    double key;
    // Reads the field as a double whatever its own type, so that one comparison serves flags,
    // counts, floats and doubles.
    std::function<double(const Fields&)> field;
};

// Each key value lies inside its track's range and differs from the field's default, so a track
// that drives nothing is caught. The fractions are sums of powers of two, such as 0.375 = 0.25 +
// 0.125, and pass through float fields without rounding. That is why the check can ask for exact
// equality.
const DrivenField kDriven[] = {
    {"Compute Visibility", 0, [](const Fields& f) { return f.computeVisibility; }},
    {"LightFX Size", 7, [](const Fields& f) { return f.size; }},
    {"Visibility Multiplier", 0.5, [](const Fields& f) { return f.visibilityMultiplier; }},
    {"Glow Color.Red", 0.5, [](const Fields& f) { return f.glowColor.r; }},
    {"Glow Color.Green", 0.25, [](const Fields& f) { return f.glowColor.g; }},
    {"Glow Color.Blue", 0.125, [](const Fields& f) { return f.glowColor.b; }},
    {"Glow Intensity", 3, [](const Fields& f) { return f.glowIntensity; }},
    {"Glow Size", 0.5, [](const Fields& f) { return f.glowSize; }},
    {"Glow Star Points", 9, [](const Fields& f) { return f.starPoints; }},
    {"Glow Star Level", 2, [](const Fields& f) { return f.starLevel; }},
    {"Glow Rotation", 30, [](const Fields& f) { return f.rotation; }},
    {"Glow Radial Noise", 0.25, [](const Fields& f) { return f.radialNoise; }},
    {"Glow Radial Frequency", 120, [](const Fields& f) { return f.radialFrequency; }},
    {"Glow Noise", 0.75, [](const Fields& f) { return f.noise; }},
    {"Glow Noise UScale", 5, [](const Fields& f) { return f.noiseUScale; }},
    {"Glow Noise VScale", 6, [](const Fields& f) { return f.noiseVScale; }},
    {"Glow Noise UOffset", -7, [](const Fields& f) { return f.noiseUOffset; }},
    {"Glow Noise VOffset", 8, [](const Fields& f) { return f.noiseVOffset; }},
    {"Glow Noise Threshold", 0.25, [](const Fields& f) { return f.noiseThreshold; }},
    {"Halo Color.Red", 0.25, [](const Fields& f) { return f.haloColor.r; }},
    {"Halo Color.Green", 0.5, [](const Fields& f) { return f.haloColor.g; }},
    {"Halo Color.Blue", 0.75, [](const Fields& f) { return f.haloColor.b; }},
    {"Halo Intensity", 4, [](const Fields& f) { return f.haloIntensity; }},
    {"Halo Size", 0.375, [](const Fields& f) { return f.haloSize; }},
    {"Flare Enabled", 1, [](const Fields& f) { return f.flareEnabled; }},
    {"Flare Hexagonal", 1, [](const Fields& f) { return f.flareHexagonal; }},
    {"Flare Color.Red", 0.5, [](const Fields& f) { return f.flareColor.r; }},
    {"Flare Color.Green", 0.5, [](const Fields& f) { return f.flareColor.g; }},
    {"Flare Color.Blue", 0.5, [](const Fields& f) { return f.flareColor.b; }},
    {"Flare Intensity", 9, [](const Fields& f) { return f.flareIntensity; }},
    {"Flare Color Spread", 0.125, [](const Fields& f) { return f.colorSpread; }},
    {"Flare Circles Count", 40, [](const Fields& f) { return f.circles; }},
    {"Flare Min Size", 0.0625, [](const Fields& f) { return f.minSize; }},
    {"Flare Max Size", 0.625, [](const Fields& f) { return f.maxSize; }},
    {"Flare Focus", 0.875, [](const Fields& f) { return f.focus; }},
    {"Flare Vertical Axis", -3, [](const Fields& f) { return f.verticalAxis; }},
    {"Flare Horizontal Axis", 4, [](const Fields& f) { return f.horizontalAxis; }},
    {"Flare Length", 2, [](const Fields& f) { return f.length; }},
};
static_assert(std::size(kDriven) == 38);

// Puts one key on each track at the same time. Find's result is used directly, so the record must
// still have its full table.
void KeyEveryTrack(QorLightFX& effects, float time) {
    for (const DrivenField& row : kDriven)
        effects.Find(row.track)->InsertKey(QorControllerKey(time, row.key));
}

// Call this after ApplyAtTime with the time of the keys, because the fields change only when the
// tracks are applied. A failure prints the track name and the loop goes on, so one run lists all
// the broken tracks.
void ExpectEveryTrackDroveItsField(const QorLightFX& effects) {
    for (const DrivenField& row : kDriven)
        EXPECT_EQ(row.field(effects.GetFields()), row.key) << row.track;
}

TEST(QorLightFX, EachTrackDrivesItsField) {
    QorLightFX effects;
    KeyEveryTrack(effects, 10.0f);
    // At exactly the time of the key the track gives the key's own value, so no interpolation
    // enters the comparison.
    effects.ApplyAtTime(10.0);
    ExpectEveryTrackDroveItsField(effects);
    EXPECT_EQ(effects.GetFields().glowType, QorLightFX::kEffectNone); // the types have no track
}

// --- Chunk 0x5500 -------------------------------------------------------------------------------

TEST(QorLightFX, DefaultChunkIsGolden) {
    const QorLightFX effects;
    // The table's header is its tag 0x9000, a size left at zero for now, and the count, where hex
    // 26 is 38.
    std::vector<uint8_t> table = Hex("00 90 00 00 00 00 00 00 26 00 00 00"); // 38 tracks
    for (const StoredTrack& track : kStoredTracks) {
        const std::vector<uint8_t> bytes = StoredTrackBytes(track);
        table.insert(table.end(), bytes.begin(), bytes.end());
    }
    // The size can be filled in only after the last track is appended. It counts the 12 header
    // bytes as well.
    PutU32(table, 4, static_cast<uint32_t>(table.size()));

    std::vector<uint8_t> expected = Hex("00 55 00 00 00 00 00 00");
    expected.insert(expected.end(), table.begin(), table.end());
    // Makes sure the hand-written block has the full length before it is used, so a slip in the
    // hex text is reported as such and not as a chunk mismatch.
    ASSERT_EQ(kDefaultSettings.size(), 259u);
    expected.insert(expected.end(), kDefaultSettings.begin(), kDefaultSettings.end());
    // The outer size is patched last for the same reason, and covers header, table and settings.
    PutU32(expected, 4, static_cast<uint32_t>(expected.size()));

    const std::vector<uint8_t> bytes = SaveBytes(effects);
    EXPECT_EQ(bytes, expected);
    // The qualified call measures the track table alone. The 267 bytes on top are the 8 of the
    // outer header and the 259 of the settings.
    EXPECT_EQ(effects.GetSaveSize(0), effects.QorAnimatable::GetSaveSize(0) + 267);
    EXPECT_EQ(I32At(bytes, 4), static_cast<int32_t>(table.size()) + 267);
}

TEST(QorLightFX, FieldsLieAtTheirOffsets) {
    QorLightFX effects;
    effects.SetFields(EveryFieldSet());
    const std::vector<uint8_t> bytes = SaveBytes(effects);
    // All offsets below count from here, so they hold whatever the length of the track table.
    const size_t a = SettingsStart(bytes);
    ASSERT_EQ(bytes.size(), a + 259);
    // The block is packed without padding. The flag takes one byte, so the first double begins at
    // the odd offset 1, the second at 9 and the glow type at 17.
    EXPECT_EQ(bytes[a], 0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 1), 2.5);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 9), 0.25);
    EXPECT_EQ(I32At(bytes, a + 17), QorLightFX::kEffectBall);
    EXPECT_EQ(chunk_test::F32At(bytes, a + 21), 0.5f);
    // A colour is four floats in a row. The glow colour starts at 21, so its alpha lies 12 bytes
    // further on, at 33.
    EXPECT_EQ(chunk_test::F32At(bytes, a + 33), 0.75f);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 37), 3.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 45), 0.3);
    EXPECT_EQ(I32At(bytes, a + 53), 6);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 57), 7.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 65), 45.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 73), 0.2);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 81), 90.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 89), 0.4);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 97), 11.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 105), 12.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 113), -13.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 121), 14.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 129), 0.6);
    // The halo type follows straight after the threshold, at 129 + 8 = 137.
    EXPECT_EQ(I32At(bytes, a + 137), QorLightFX::kEffectRimHalo);
    EXPECT_EQ(chunk_test::F32At(bytes, a + 141), 0.1f);
    EXPECT_EQ(chunk_test::F32At(bytes, a + 153), 0.4f);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 157), 5.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 165), 0.7);
    // The two flare flags take one byte each, which puts the flare colour at 175.
    EXPECT_EQ(bytes[a + 173], 1);
    EXPECT_EQ(bytes[a + 174], 1);
    // This is the green part, 4 bytes into the colour at 175. It is the only part equal to 1, so a
    // shift by one float would be seen.
    EXPECT_EQ(chunk_test::F32At(bytes, a + 179), 1.0f);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 191), 8.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 199), 0.9);
    // The count of circles takes four bytes, so the doubles after it start at 211.
    EXPECT_EQ(I32At(bytes, a + 207), 33);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 211), 0.05);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 219), 0.55);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 227), 0.15);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 235), -2.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 243), 3.0);
    EXPECT_EQ(chunk_test::F64At(bytes, a + 251), 4.0); // the last byte is at 258
}

TEST(QorLightFX, RoundTripKeepsFieldsAndKeysAndBindsTheLoadedTracks) {
    QorLightFX source;
    source.SetFields(EveryFieldSet());
    // The fields and the keys hold different values on most tracks, which lets the test tell a
    // stored field from one that was driven by its track.
    KeyEveryTrack(source, 10.0f);
    const std::vector<uint8_t> bytes = SaveBytes(source);

    QorLightFX loaded;
    // Load returns the number of bytes it went through, here the whole chunk.
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    // Checked before any time is applied, so these are the stored fields. The track for the
    // circles would give 40.
    EXPECT_EQ(loaded.GetFields().circles, 33);
    EXPECT_EQ(loaded.GetFields().haloType, QorLightFX::kEffectRimHalo);
    // Colour tracks exist for red, green and blue only, so alpha can come from nothing but the
    // settings block.
    EXPECT_EQ(loaded.GetFields().flareColor.a, 0.5f);

    // Loading replaces the tracks, and the new ones must be tied to this record's fields. Without
    // that, size would stay at its stored 2.5 instead of taking the keyed 7.
    loaded.ApplyAtTime(10.0);
    ExpectEveryTrackDroveItsField(loaded);
    EXPECT_EQ(source.GetFields().size, 2.5); // the loaded tracks drive the loaded record only
}

TEST(QorLightFX, StoredTracksAreBoundByName) {
    // An older table: the tracks in another order and one of them only.
    QorLightFX source;
    // Emptying the table first leaves just the two tracks added below.
    source.RemoveAll();
    // The controller is keyed through this pointer before it is handed to the record. The test
    // does not delete it afterwards.
    auto* length = new QorController("Flare Length", kDouble, 0, 0, nullptr, 0, 0, 0, 1, 0, 10, 0.5);
    length->InsertKey(QorControllerKey(2.0f, 6.5));
    source.Add(new QorController("Glow Size", kDouble, 0, 0, nullptr, 0, 0, 0, 1, 0, 1, 0.1));
    // The length track lands at index 1, where a new record has "LightFX Size". Binding by
    // position would send 6.5 to the size field, and the last check would fail.
    source.Add(length);

    QorLightFX loaded;
    const std::vector<uint8_t> bytes = SaveBytes(source);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    // The stored table replaces the default one as it is and is not filled up to 38 tracks.
    ASSERT_EQ(loaded.GetCount(), 2);
    loaded.ApplyAtTime(2.0);
    EXPECT_EQ(loaded.GetFields().length, 6.5);
}

// Scenes saved before the effects had tracks carry an empty table and a block of zeros.
TEST(QorLightFX, ChunkOfOlderScenesGetsTheDefaultEffects) {
    QorLightFX older;
    // With no tracks left, saving writes an empty table followed by the usual settings block.
    older.RemoveAll();
    std::vector<uint8_t> bytes = SaveBytes(older);
    // The next line steps back 259 bytes from the end, which is valid only if the chunk is at
    // least that long.
    ASSERT_GT(bytes.size(), 259u);
    // Zeroing the tail turns the settings into the block of such scenes. Taken literally it would
    // mean a size and an intensity of 0.
    std::fill(bytes.end() - 259, bytes.end(), uint8_t{0});

    QorLightFX loaded;
    // The target starts with other values everywhere, so the defaults found afterwards must have
    // been put there by Load and not merely left over.
    loaded.SetFields(EveryFieldSet());
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    // The full set of tracks comes back too, although the chunk held none.
    EXPECT_EQ(loaded.GetCount(), QorLightFX::kTrackCount);
    EXPECT_EQ(SaveBytes(loaded), SaveBytes(QorLightFX()));
    // Applying a time must not bring the zeros back: a track without keys gives its default, which
    // is 1 for the glow intensity.
    loaded.ApplyAtTime(0.0);
    EXPECT_EQ(loaded.GetFields().glowIntensity, Fields().glowIntensity);
}

TEST(QorLightFX, CopyAndCloneTakeTracksAndFieldsAndDriveTheirOwn) {
    QorLightFX source;
    source.SetFields(EveryFieldSet());
    // The key's 4.5 differs from the field's 3.0, so it can be seen which record a track writes
    // to.
    source.Find("Glow Intensity")->InsertKey(QorControllerKey(10.0f, 4.5));

    QorLightFX copy;
    copy.CopyFrom(source);
    EXPECT_EQ(SaveBytes(copy), SaveBytes(source));
    copy.ApplyAtTime(10.0);
    EXPECT_EQ(copy.GetFields().glowIntensity, 4.5);
    // Had the copied track still pointed at the source's field, this would have become 4.5 as
    // well.
    EXPECT_EQ(source.GetFields().glowIntensity, 3.0);

    // From a table of another length the clones are bound to the copy's own fields.
    QorLightFX shortTable;
    shortTable.RemoveAll();
    auto* size = new QorController("LightFX Size", kDouble, 0, 0, nullptr, 0, 0, 0, 1, 0, 1000, 1);
    size->InsertKey(QorControllerKey(1.0f, 9.0));
    shortTable.Add(size);
    QorLightFX other;
    // The target has 38 tracks and the source one, so the table cannot simply be filled in track
    // by track.
    other.CopyFrom(shortTable);
    other.ApplyAtTime(1.0);
    EXPECT_EQ(other.GetFields().size, 9.0);
    // The short record was not applied itself, so its size stays at the default 1.
    EXPECT_EQ(shortTable.GetFields().size, 1.0);

    // The caller owns the clone, so the pointer goes straight into a unique_ptr.
    std::unique_ptr<QorLightFX> clone(source.Clone());
    EXPECT_EQ(SaveBytes(*clone), SaveBytes(source));
}

TEST(QorLightFX, ChunkOfAnotherTagOrVersionIsSkipped) {
    QorLightFX source;
    source.SetFields(EveryFieldSet());
    const std::vector<uint8_t> fresh = SaveBytes(QorLightFX());
    // The first word is the right tag with version 1 in the high half, the second another tag with
    // version 0.
    for (uint32_t word : {0x00015500u, 0x00005400u}) {
        std::vector<uint8_t> bytes = SaveBytes(source);
        PutU32(bytes, 0, word);
        QorLightFX effects;
        // Load reports the full size without reading the content, so a scene reader can step over
        // a chunk it does not know. The light-effects file is stricter and refuses the same two
        // words as an incorrect file type.
        EXPECT_EQ(effects.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(effects), fresh);
    }
}

TEST(QorLightFX, DamagedChunksFailAndChangeNothing) {
    QorLightFX source;
    source.SetFields(EveryFieldSet());
    source.Find("Glow Size")->InsertKey(QorControllerKey(3.0f, 0.5));
    const std::vector<uint8_t> saved = SaveBytes(source);
    // The offset is taken from the intact chunk. The edits below change bytes without moving them,
    // so it stays valid for each edited case.
    const size_t a = SettingsStart(saved);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // The cuts fall inside the first header, right after the table's header and before its first
    // track, and one byte before the end.
    for (size_t size : {size_t{4}, size_t{20}, saved.size() - 1})
        cases.emplace_back("cut at " + std::to_string(size), std::vector<uint8_t>(saved.begin(), saved.begin() + size));
    // Each case starts again from the intact chunk, so it holds exactly one kind of damage.
    auto edited = [&](const std::string& name, const std::function<void(std::vector<uint8_t>&)>& edit) {
        std::vector<uint8_t> bytes = saved;
        edit(bytes);
        cases.emplace_back(name, bytes);
    };
    // The chunk now claims one byte less than it needs, which leaves 258 bytes for settings that
    // take 259.
    edited("settings cut short", [](auto& b) { PutU32(b, 4, U32At(b, 4) - 1); });
    // Byte 16 is the count of the table: 8 bytes of outer header, then the table's tag and size.
    // The count claims millions of tracks that the data cannot hold.
    edited("track count", [](auto& b) { PutU32(b, 16, 0x01000000u); });
    edited("glow type 6", [&](auto& b) { PutU32(b, a + 17, 6); });
    // All bits set read as -1 in a signed integer, so the lower bound is tested as well as the
    // upper one.
    edited("halo type -1", [&](auto& b) { PutU32(b, a + 137, 0xFFFFFFFFu); });
    // The size is the double at offset 1, so its high half begins at 5. An exponent of all ones
    // with a bit set below it is not a number.
    edited("size not a number", [&](auto& b) { PutU32(b, a + 5, 0x7FF80000u); });
    // The flare colour starts at 175, so this replaces its red part with the float pattern for
    // infinity.
    edited("flare colour infinite", [&](auto& b) { PutU32(b, a + 175, 0x7F800000u); });
    // The length is the double at 251 and its high half lies at 255. The low half of 4.0 is zero
    // already, so this pattern makes the value exactly infinite and not a NaN.
    edited("length infinite", [&](auto& b) { PutU32(b, a + 255, 0x7FF00000u); });

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QorLightFX effects;
        // The glow colour is moved off its default, so a failed load that reset the record would
        // not go unnoticed.
        effects.SetGlowColor(QorColor(0.5f, 0.5f, 0.5f, 0.5f));
        const std::vector<uint8_t> before = SaveBytes(effects);
        // Damage inside a known chunk is a failure, unlike an unknown tag or version, which is
        // skipped with its size returned.
        EXPECT_EQ(effects.Load(View(bytes), 0), QOR_LOAD_FAILED);
        EXPECT_EQ(SaveBytes(effects), before);
    }
}

TEST(QorLightFX, FuzzedChunksLoadOrFailCleanly) {
    QorLightFX source;
    source.SetFields(EveryFieldSet());
    KeyEveryTrack(source, 10.0f);
    // The rotation track has 30 at time 10 from the table, so time 15 falls between two keys and
    // evaluation has something to interpolate.
    source.Find("Glow Rotation")->InsertKey(QorControllerKey(20.0f, 90.0));
    const std::vector<uint8_t> saved = SaveBytes(source);
    const int loadedCount = chunk_test::FuzzChunk(
        saved, 0x5500, 2000, [] { return std::make_unique<QorLightFX>(); },
        [](QorLightFX& effects, int round) {
            // Runs the loaded tracks once before the checks, so values from damaged keys have
            // reached the fields.
            effects.ApplyAtTime(15.0);
            const Fields& f = effects.GetFields();
            EXPECT_TRUE(f.glowType >= 0 && f.glowType < QorLightFX::kEffectTypeCount) << round;
            EXPECT_TRUE(f.haloType >= 0 && f.haloType < QorLightFX::kEffectTypeCount) << round;
            // The flags are meant to stay 0 or 1 even when the track or the stored byte was
            // damaged.
            EXPECT_LE(f.flareEnabled, 1) << round;
            chunk_test::ExpectSavesAgain(effects, round);
        });
    // At least one damaged chunk must have loaded, otherwise the checks in the callback would
    // prove nothing.
    EXPECT_GT(loadedCount, 0);
}

// --- Script keys --------------------------------------------------------------------------------

int Script(QorLightFX& effects, const std::string& text, bool test = false, std::string* error = nullptr) {
    // The context is given a pointer into this object, so it has to stay alive until ScriptSet has
    // returned.
    TokenizedLine line(text);
    QorScriptContext context(&line.line, test, "None");
    // The result is 1 for a key that was handled, 0 for a word that is no key here and -1 for a
    // key with a bad value.
    const int result = effects.ScriptSet(context);
    if (error != nullptr)
        *error = context.GetText().ToStdString();
    return result;
}

TEST(QorLightFX, KeysAreFoundInTableOrder) {
    // The position in this list is the key's number less one, so "size" is 1, "key" is 3 and
    // "flarelength" is 34. The order has to follow the record's own list.
    const char* words[] = {"size",
                           "visibility",
                           "key",
                           "glowtype",
                           "glowcolor",
                           "glowintensity",
                           "glowsize",
                           "glowstarpoints",
                           "glowstarlevel",
                           "glowrotation",
                           "glowradialnoise",
                           "glowradialfreq",
                           "glownoise",
                           "glownoiseuscale",
                           "glownoisevscale",
                           "glownoiseuoffset",
                           "glownoisevoffset",
                           "glownoisethr",
                           "halotype",
                           "halocolor",
                           "halointensity",
                           "halosize",
                           "flareenabled",
                           "flarehexagonal",
                           "flarecolor",
                           "flareintensity",
                           "flarespread",
                           "flarecircles",
                           "flareminsize",
                           "flaremaxsize",
                           "flarefocus",
                           "flarevaxis",
                           "flarehaxis",
                           "flarelength"};
    static_assert(std::size(words) == 34);
    for (int i = 0; i < 34; ++i) {
        // Word to number and number to word are checked together, so the two directions cannot
        // drift apart.
        EXPECT_EQ(QorLightFX::FindKey(QorString(words[i])), i + 1) << words[i];
        EXPECT_STREQ(QorLightFX::GetKeyName(i + 1), words[i]);
    }
    EXPECT_EQ(QorLightFX::FindKey(QorString("flicker")), QorLightFX::kKeyNone);
    // The compute visibility flag has a track but no script key, which makes its name an unknown
    // word here.
    EXPECT_EQ(QorLightFX::FindKey(QorString("computevisibility")), QorLightFX::kKeyNone);
    // Key names are numbered from 1, so both 0 and 35 lie outside the list and give null.
    EXPECT_EQ(QorLightFX::GetKeyName(0), nullptr);
    EXPECT_EQ(QorLightFX::GetKeyName(35), nullptr);
}

TEST(QorLightFX, EachKeySetsItsFieldAndNothingInTestMode) {
    // Each value must differ from the field's default, because the loop also checks that the
    // condition is false after test mode. Type names are accepted in mixed and upper case. A
    // colour given with three parts gets an alpha of 1, and "visibility" sets the multiplier, not
    // the compute flag.
    const struct {
        const char* line;
        std::function<bool(const Fields&)> holds;
    } cases[] = {
        {"size 3", [](const Fields& f) { return f.size == 3.0; }},
        {"visibility 0.5", [](const Fields& f) { return f.visibilityMultiplier == 0.5; }},
        {"glowtype linear", [](const Fields& f) { return f.glowType == 1; }},
        {"glowtype exponential", [](const Fields& f) { return f.glowType == 2; }},
        {"glowtype Ball", [](const Fields& f) { return f.glowType == 3; }},
        {"glowtype LENSFLARE", [](const Fields& f) { return f.glowType == 4; }},
        {"glowtype rimhalo", [](const Fields& f) { return f.glowType == 5; }},
        {"glowcolor (0.5, 0.25, 0, 0.125)",
         [](const Fields& f) { return f.glowColor.r == 0.5f && f.glowColor.b == 0.0f && f.glowColor.a == 0.125f; }},
        {"glowintensity 5", [](const Fields& f) { return f.glowIntensity == 5.0; }},
        {"glowsize 0.25", [](const Fields& f) { return f.glowSize == 0.25; }},
        {"glowstarpoints 8", [](const Fields& f) { return f.starPoints == 8; }},
        {"glowstarlevel 2", [](const Fields& f) { return f.starLevel == 2.0; }},
        {"glowrotation 15", [](const Fields& f) { return f.rotation == 15.0; }},
        {"glowradialnoise 0.5", [](const Fields& f) { return f.radialNoise == 0.5; }},
        {"glowradialfreq 100", [](const Fields& f) { return f.radialFrequency == 100.0; }},
        {"glownoise 0.25", [](const Fields& f) { return f.noise == 0.25; }},
        {"glownoiseuscale 4", [](const Fields& f) { return f.noiseUScale == 4.0; }},
        {"glownoisevscale 5", [](const Fields& f) { return f.noiseVScale == 5.0; }},
        {"glownoiseuoffset 6", [](const Fields& f) { return f.noiseUOffset == 6.0; }},
        {"glownoisevoffset 7", [](const Fields& f) { return f.noiseVOffset == 7.0; }},
        {"glownoisethr 0.25", [](const Fields& f) { return f.noiseThreshold == 0.25; }},
        {"halotype exponential", [](const Fields& f) { return f.haloType == 2; }},
        {"halocolor (0, 1, 0)",
         [](const Fields& f) { return f.haloColor.r == 0.0f && f.haloColor.g == 1.0f && f.haloColor.a == 1.0f; }},
        {"halointensity 6", [](const Fields& f) { return f.haloIntensity == 6.0; }},
        {"halosize 0.5", [](const Fields& f) { return f.haloSize == 0.5; }},
        {"flareenabled true", [](const Fields& f) { return f.flareEnabled == 1; }},
        {"flarehexagonal true", [](const Fields& f) { return f.flareHexagonal == 1; }},
        {"flarecolor (0, 0, 1, 0.5)",
         [](const Fields& f) { return f.flareColor.r == 0.0f && f.flareColor.b == 1.0f && f.flareColor.a == 0.5f; }},
        {"flareintensity 2", [](const Fields& f) { return f.flareIntensity == 2.0; }},
        {"flarespread 0.25", [](const Fields& f) { return f.colorSpread == 0.25; }},
        {"flarecircles 3", [](const Fields& f) { return f.circles == 3; }},
        {"flareminsize 0.125", [](const Fields& f) { return f.minSize == 0.125; }},
        {"flaremaxsize 0.5", [](const Fields& f) { return f.maxSize == 0.5; }},
        {"flarefocus 0.25", [](const Fields& f) { return f.focus == 0.25; }},
        {"flarevaxis -2", [](const Fields& f) { return f.verticalAxis == -2.0; }},
        {"flarehaxis 3", [](const Fields& f) { return f.horizontalAxis == 3.0; }},
        {"flarelength 4", [](const Fields& f) { return f.length == 4.0; }},
        // The key is lowered too, and no range applies to script values.
        {"GlowIntensity 500", [](const Fields& f) { return f.glowIntensity == 500.0; }},
        {"flarecircles 0", [](const Fields& f) { return f.circles == 0; }},
    };
    for (const auto& c : cases) {
        QorLightFX effects;
        // Test mode runs first on the fresh record: the line is parsed and accepted with the same
        // result, but the field must keep its old value.
        EXPECT_EQ(Script(effects, c.line, true), 1) << "test mode: " << c.line;
        EXPECT_FALSE(c.holds(effects.GetFields())) << "test mode: " << c.line;
        // The same record then takes the line for real, so the change can only come from this
        // second call.
        EXPECT_EQ(Script(effects, c.line), 1) << c.line;
        EXPECT_TRUE(c.holds(effects.GetFields())) << c.line;
    }
}

TEST(QorLightFX, KeyWordKeysEveryTrackButNotInTestMode) {
    // The current time is shared by the whole program, and the "key" word takes its time from it.
    // The last line of the test sets it back to 0 so that later tests do not start at 12.
    QorAnimationTime::Get().SetCurrentTime(12.0);
    QorLightFX effects;
    EXPECT_EQ(Script(effects, "key", true), 1);
    EXPECT_FALSE(effects.HasKeyAt(12.0));

    // Sets a value away from the default first, so that the key can be seen to store the present
    // field.
    EXPECT_EQ(Script(effects, "size 4"), 1);
    EXPECT_EQ(Script(effects, "KEY"), 1);
    // Exactly one key on each track, at the current time, shows that the word covers the whole
    // table and does not add a key twice.
    for (int i = 0; i < effects.GetCount(); ++i) {
        EXPECT_EQ(effects.GetAt(i)->GetKeyCount(), 1) << kStoredTracks[i].name;
        EXPECT_TRUE(effects.GetAt(i)->HasKeyAt(12.0)) << kStoredTracks[i].name;
    }
    // The keyed value is the 4 set by script, not the track's default of 1.
    EXPECT_EQ(effects.Find("LightFX Size")->Evaluate(12.0), 4.0);
    QorAnimationTime::Get().SetCurrentTime(0.0);
}

TEST(QorLightFX, BadValuesFailAndChangeNothing) {
    // The list in the message names the words in the order of their values, from none as 0 to
    // rimhalo as 5.
    const char* typeExpected = "[none, linear, exponential, ball, lensflare, rimhalo] value expected.";
    // A key without a value fails like one with a wrong value. A type must be given by its word:
    // "glowtype 3" is refused although 3 is the number behind ball.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"size x", "Float value expected."},
        {"visibility", "Float value expected."},
        {"glowtype sparkle", typeExpected},
        {"glowtype 3", typeExpected},
        {"halotype glow", typeExpected},
        {"glowcolor 1", "Color value expected."},
        {"halocolor x", "Color value expected."},
        {"flarecolor", "Color value expected."},
        {"glowstarpoints x", "Int value expected."},
        {"flarecircles x", "Int value expected."},
        {"flareenabled x", "Bool value expected."},
        {"flarehexagonal 7x", "Bool value expected."},
        {"glownoisethr x", "Float value expected."},
        {"flarelength x", "Float value expected."},
    };
    for (const auto& c : cases) {
        QorLightFX effects;
        // With each field off its default, a failed line that reset or cleared a field would
        // change the saved bytes.
        effects.SetFields(EveryFieldSet());
        const std::vector<uint8_t> before = SaveBytes(effects);
        std::string error;
        // The message is fetched together with the result, since -1 alone does not say which kind
        // of value was expected.
        EXPECT_EQ(Script(effects, c.line, false, &error), -1) << c.line;
        EXPECT_EQ(error, c.message) << c.line;
        EXPECT_EQ(SaveBytes(effects), before) << c.line;
    }

    QorLightFX effects;
    // An unknown word gives 0, not -1, so a caller can tell a key that is not handled here from a
    // bad value.
    EXPECT_EQ(Script(effects, "flicker 1"), 0);
    EXPECT_EQ(Script(effects, "computevisibility false"), 0);
}

} // namespace
