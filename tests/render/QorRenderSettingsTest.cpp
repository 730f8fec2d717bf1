// The render settings: defaults, the "rendersetup" keys through the interpreter, chunk 0x8400 and
// its loader under damage.

#include "commands/CommandsTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::SaveBytes;
using chunk_test::View;

// Lines run through the interpreter and calls on Settings() act on the same global object, so
// within one test every successful line leaves its value behind for the lines after it.
class RenderSetup : public commands_test::CommandsFixture {
protected:
    QorRenderSettings& Settings() { return *global.GetRenderSettings(); }
};

TEST(QorRenderSettings, DefaultsAreTheTablesOwn) {
    const QorRenderSettings s;
    EXPECT_EQ(s.GetFileName(), QorString("OutputFile"));
    EXPECT_TRUE(s.GetOutputFolder().IsEmpty());
    EXPECT_EQ(s.GetFormat(), 10);
    EXPECT_EQ(s.GetCamera(), -1);
    EXPECT_TRUE(s.GetSingleFrame());
    EXPECT_EQ(s.GetByFrame(), 1);
    EXPECT_EQ(s.GetWidth(), 320);
    EXPECT_EQ(s.GetHeight(), 240);
    EXPECT_EQ(s.GetAAMinSamples(), 1);
    EXPECT_EQ(s.GetAAMaxSamples(), 3);
    EXPECT_EQ(s.GetAAMaxLevel(), 4);
    EXPECT_EQ(s.GetAAContrast(), 0.3);
    EXPECT_TRUE(s.GetAAJitter());
    EXPECT_EQ(s.GetGamma(), 1.0);
    EXPECT_TRUE(s.GetShadows());
    EXPECT_TRUE(s.GetSecondaryRays());
    EXPECT_EQ(s.GetMaxRays(), 8);
    EXPECT_EQ(s.GetGlowSize(), 4.0);
    EXPECT_EQ(s.GetGlowIntensity(), 1.0);
    EXPECT_TRUE(s.GetGlowSourceMod());
    EXPECT_EQ(s.GetGlowDecayType(), 3);
    EXPECT_EQ(s.GetBoundingThreshold(), 8);
    EXPECT_EQ(s.GetAccelerationThreshold(), 16);
    EXPECT_EQ(s.GetGridSizeRatio(), 15.0);
    EXPECT_EQ(s.GetMinGridSize(), 8);
    EXPECT_EQ(s.GetMaxGridSize(), 64);
    EXPECT_EQ(s.GetKdLeafSize(), 8);
    EXPECT_EQ(s.GetKdDepthLimit(), 8);
    EXPECT_TRUE(s.GetUseSAH());
}

// FindKey counts from 1 and keeps 0 for a name it does not know, which is why the loop starts at
// 1. "width" yields 0 because the width is reached through the "resolution" key, together with the
// height.
TEST(QorRenderSettings, KeysAreFoundWithoutRegardToCase) {
    EXPECT_EQ(QorRenderSettings::FindKey("AAEnable"), 11);
    EXPECT_EQ(QorRenderSettings::FindKey("gi"), 25);
    EXPECT_EQ(QorRenderSettings::FindKey("FOG"), 23);
    EXPECT_EQ(QorRenderSettings::FindKey("filename"), 1);
    EXPECT_EQ(QorRenderSettings::FindKey("gi_media"), 39);
    EXPECT_EQ(QorRenderSettings::FindKey("width"), 0);
    // Sends each key's stored name back through the lookup, up to and including kKeyCount. Two
    // keys whose names differ only in case would fail here, since one name cannot lead to two
    // numbers.
    for (int32_t key = 1; key <= QorRenderSettings::kKeyCount; ++key)
        EXPECT_EQ(QorRenderSettings::FindKey(QorRenderSettings::GetKeyName(key)), key);
}

// One interpreter line and what it must lead to. A line that succeeds needs `changed`, and its
// message is not looked at; a line that fails needs the message, and `changed` may be null.
struct LineCase {
    std::string line;
    bool done;
    std::string message; // the status text after a failure
    std::function<bool(const QorRenderSettings&)> changed;
};

// The cases run in table order on one settings object, so their order matters. "region false"
// comes after "region true 1 2 30 40" so that there are columns 1 and 30 to be put back to 0;
// placed first, it would prove nothing.
TEST_F(RenderSetup, LinesSetTheirFieldsOrFailWithTheirMessages) {
    // The light has to exist before the table runs: the camera case naming "Spot" must fail
    // because the node is of the wrong kind, not because no node has that name.
    const int32_t light = [&] {
        Run("create lightSpot \"Spot\"");
        return global.GetWorld()->FindNodeByName("Spot", false)->GetId();
    }();
    ASSERT_GE(light, 0);
    // The id is read up front because the camera key stores the node's id, not its name; the
    // table's lambda captures it by reference.
    const int32_t camera = global.GetWorld()->FindNodeByName("Default Camera", false)->GetId();
    using S = const QorRenderSettings&;
    const LineCase cases[] = {
        {"rendersetup.resolution 640 480", true, "", [](S s) { return s.GetWidth() == 640 && s.GetHeight() == 480; }},
        {"rendersetup.format png", true, "", [](S s) { return s.GetFormat() == 8; }},
        {"rendersetup.format JPEG", true, "", [](S s) { return s.GetFormat() == 7; }},
        {"rendersetup.format xyz", false, "Unknown image type.", nullptr},
        {"rendersetup.format", false, "Image type expected.", nullptr},
        {"rendersetup.camera \"Default Camera\"", true, "", [&](S s) { return s.GetCamera() == camera; }},
        {"rendersetup.camera \"Nobody\"", false, "No camera with that name has been found.", nullptr},
        {"rendersetup.camera \"Spot\"", false, "The found element does not appear to be a camera.", nullptr},
        {"rendersetup.camera \"Default Camera.Target\"", false, "The found element does not appear to be a camera.",
         nullptr},
        {"rendersetup.filename \"Frames\"", true, "", [](S s) { return s.GetFileName() == QorString("Frames"); }},
        {"rendersetup.region true 1 2 30 40", true, "",
         [](S s) {
             // The four numbers of the line are start column, start row, end column and end row,
             // so 1 2 30 40 spans columns 1 to 30 and rows 2 to 40.
             return s.GetRegionEnabled() && s.GetRegionStartColumn() == 1 && s.GetRegionStartRow() == 2 &&
                    s.GetRegionEndColumn() == 30 && s.GetRegionEndRow() == 40;
         }},
        {"rendersetup.region true 1 2", false, "Int value expected.", nullptr},
        {"rendersetup.region false", true, "",
         [](S s) { return !s.GetRegionEnabled() && s.GetRegionEndColumn() == 0 && s.GetRegionStartColumn() == 0; }},
        {"rendersetup.glowdecaytype Sphere", true, "", [](S s) { return s.GetGlowDecayType() == 5; }},
        {"rendersetup.glowdecaytype wobbly", false,
         "[none, root, linear, quadratic, exponential, sphere] value expected.", nullptr},
        {"rendersetup.gamma 2.2", true, "", [](S s) { return s.GetGamma() == 2.2; }},
        {"rendersetup.gamma yes", false, "Float value expected.", nullptr},
        {"rendersetup.AAEnable true", true, "", [](S s) { return s.GetAAEnable(); }},
        {"rendersetup.motionblur maybe", false, "Bool value expected.", nullptr},
        {"rendersetup.maxrays 1000", true, "", [](S s) { return s.GetMaxRays() == 1000; }},
        {"rendersetup.byframe 0", true, "", [](S s) { return s.GetByFrame() == 0; }},
        {"rendersetup.startframe x", false, "Int value expected.", nullptr},
        {"rendersetup.gi_global enable true", false, "'.' was expected after class name.", nullptr},
    };
    for (const LineCase& c : cases) {
        // Taken anew for each line, because earlier successful lines have already moved the
        // settings away from their defaults.
        const std::vector<uint8_t> beforeBytes = SaveBytes(Settings());
        const commands_test::Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.done, c.done) << c.line;
        if (!c.done) {
            EXPECT_EQ(outcome.text, c.message) << c.line;
            // Comparing the saved chunk covers all the saved fields at once. It matters most for
            // lines that break off halfway: "region true 1 2" has already read a flag and two
            // numbers when the third is found missing. The selection switch is not in the chunk,
            // so this comparison does not see it.
            EXPECT_EQ(SaveBytes(Settings()), beforeBytes) << c.line << ": a failed line changes nothing";
        } else {
            // Calling an empty std::function throws, so a case marked as done must bring its
            // check.
            EXPECT_TRUE(c.changed(Settings())) << c.line;
        }
    }
}

// Test() has to accept each line as Run() would, yet store nothing. Most values differ from the
// defaults, such as gamma 3 against 1.0 and 2 rays against 8, so a stored one would show in the
// bytes compared at the end.
TEST_F(RenderSetup, TestModeParsesEveryKeyAndChangesNothing) {
    const std::vector<uint8_t> before = SaveBytes(Settings());
    for (const char* line :
         {"rendersetup.resolution 10 10", "rendersetup.format png", "rendersetup.camera \"Default Camera\"",
          "rendersetup.region true 1 2 3 4", "rendersetup.region false", "rendersetup.filename \"x\"",
          "rendersetup.gamma 3", "rendersetup.shadows false", "rendersetup.glowdecaytype none", "rendersetup.maxrays 2",
          "rendersetup.startframe 5"}) {
        EXPECT_TRUE(Test(line).done) << line;
    }
    EXPECT_EQ(SaveBytes(Settings()), before);
}

// Calls ScriptSet directly to see its three results: 1 for a key that was taken, -1 for a failure
// with its text left in the context, and 0 for a key the settings do not know.
TEST_F(RenderSetup, PhotonMapKeysCheckThePointThenReachTheirMap) {
    const std::vector<uint8_t> before = SaveBytes(Settings());
    for (const char* key : {"gi_global", "gi_caustics", "gi_media", "gi_finalgather"}) {
        // The context holds a pointer to the tokenized line, so the tokens are declared first and
        // outlive it.
        script_test::TokenizedLine tokens(std::string(key) + ".enable true");
        QorScriptContext context(&tokens.line, false, QorString());
        // The maps and the global map's final gather take their keys.
        EXPECT_EQ(Settings().ScriptSet(context), 1) << key;
        script_test::TokenizedLine noPoint(std::string(key) + " enable true");
        QorScriptContext failing(&noPoint.line, false, QorString());
        EXPECT_EQ(Settings().ScriptSet(failing), -1) << key;
        EXPECT_EQ(failing.GetText(), QorString("'.' was expected after class name.")) << key;
    }
    script_test::TokenizedLine unknown("nokey 1");
    QorScriptContext context(&unknown.line, false, QorString());
    EXPECT_EQ(Settings().ScriptSet(context), 0);
    EXPECT_EQ(SaveBytes(Settings()), before);
    // The final gather has no map of its own: "gi_finalgather.enable true" must arrive in
    // gatherEnable of map 0. The cast gives null if that slot holds another type, hence the
    // assertion before the access.
    const auto* global = dynamic_cast<const QorGlobalMap*>(Settings().GetPhotonMap(0));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->gatherEnable, 1);
}

// --- Chunk ---

TEST(QorRenderSettingsChunk, EmptyStringsGiveA178ByteChunkOfTheDefaults) {
    QorRenderSettings s;
    // The default file name is not empty and would lengthen the chunk; the output folder is empty
    // already.
    s.SetFileName(QorString());
    const std::vector<uint8_t> bytes = SaveBytes(s);
    // 8 bytes of tag word and size, two string lengths of 4 bytes with no text after them, and 162
    // bytes of fixed fields: 8 + 4 + 4 + 162 = 178.
    ASSERT_EQ(bytes.size(), 178u);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x8400u);
    EXPECT_EQ(I32At(bytes, 4), 178);
    EXPECT_EQ(I32At(bytes, 8), 0);
    EXPECT_EQ(I32At(bytes, 12), 0);
    // Start of the fixed fields, right after the two length words. They are packed without
    // padding, so a double may lie at an odd offset: the contrast at p + 59 directly follows the
    // 4-byte integer at p + 55.
    const size_t p = 16;
    EXPECT_EQ(I32At(bytes, p), 10);
    EXPECT_EQ(I32At(bytes, p + 4), -1);
    EXPECT_EQ(bytes[p + 9], 1);
    EXPECT_EQ(I32At(bytes, p + 22), 320);
    EXPECT_EQ(I32At(bytes, p + 26), 240);
    EXPECT_EQ(F64At(bytes, p + 59), 0.3);
    EXPECT_EQ(F64At(bytes, p + 78), 1.0);
    EXPECT_EQ(I32At(bytes, p + 89), 8);
    EXPECT_EQ(F64At(bytes, p + 99), 4.0);
    EXPECT_EQ(I32At(bytes, p + 125), 3);
    EXPECT_EQ(F64At(bytes, p + 137), 15.0);
    EXPECT_EQ(bytes[p + 161], 1);
}

// Every field a distinct value, so an offset that slips shows.
void FillDistinct(QorRenderSettings& s) {
    // The two strings differ in length, 4 and 8 bytes, so exchanging them would show as well.
    s.SetFileName("Shot");
    s.SetOutputFolder("/tmp/out");
    s.SetFormat(8);
    s.SetCamera(42);
    s.SetNoSave(true);
    // A flag has only two values, so those that are on by default (single frame, jitter, shadows,
    // secondary rays, glow source mod) are turned off here; a flag that is not saved or loaded
    // then stands out.
    s.SetSingleFrame(false);
    s.SetStartFrame(3);
    s.SetEndFrame(90);
    s.SetByFrame(2);
    s.SetWidth(800);
    s.SetHeight(600);
    // The chunk stores the last two of these numbers ahead of the first two: 13 and 14 lie at P +
    // 30 and P + 34, 11 and 12 at P + 38 and P + 42.
    s.SetRegion(true, 11, 12, 13, 14);
    s.SetAAMinSamples(2);
    s.SetAAMaxSamples(5);
    s.SetAAMaxLevel(6);
    s.SetAAContrast(0.125);
    s.SetAABlur(0.25);
    s.SetAAEnable(true);
    s.SetAAJitter(false);
    s.SetAARecursive(true);
    s.SetGamma(2.2);
    s.SetShadows(false);
    s.SetSoftShadows(true);
    s.SetSecondaryRays(false);
    s.SetMaxRays(17);
    s.SetGI(true);
    s.SetMedia(true);
    s.SetFocusBlur(true);
    s.SetMotionBlur(true);
    s.SetFog(true);
    s.SetPostProcessing(true);
    s.SetSelectionOnly(true);
    s.SetGlowSize(7.5);
    s.SetGlowIntensity(0.75);
    s.SetGlowSourceColor(33.0);
    s.SetGlowSourceMod(false);
    s.SetGlowSourceExclude(true);
    s.SetGlowDecayType(4);
}

TEST(QorRenderSettingsChunk, FieldsLieAtTheirOffsetsAfterTheStrings) {
    QorRenderSettings s;
    FillDistinct(s);
    const std::vector<uint8_t> bytes = SaveBytes(s);
    const size_t a = 4, b = 8;
    // 8 + 4 + 4 + 4 + 8 + 162 = 190 bytes. The lengths count the characters alone, with no
    // terminator.
    ASSERT_EQ(bytes.size(), 8 + 4 + a + 4 + b + 162);
    EXPECT_EQ(I32At(bytes, 8), 4);
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "Shot");
    // Both texts push the fixed fields back: 16 + 4 + 8 = 28. The last flag, at P + 161, is then
    // byte 189, the final one of the chunk.
    const size_t p = 16 + a + b;
    // The values from P + 129 on are defaults, because FillDistinct leaves the thresholds, grid
    // and tree fields alone.
    const struct {
        size_t offset;
        int32_t value;
    } ints[] = {{p, 8},        {p + 4, 42},   {p + 10, 3},  {p + 14, 90}, {p + 18, 2},  {p + 22, 800},
                {p + 26, 600}, {p + 30, 13},  {p + 34, 14}, {p + 38, 11}, {p + 42, 12}, {p + 47, 2},
                {p + 51, 5},   {p + 55, 6},   {p + 89, 17}, {p + 125, 4}, {p + 129, 8}, {p + 133, 16},
                {p + 145, 8},  {p + 149, 64}, {p + 153, 8}, {p + 157, 8}};
    for (const auto& f : ints)
        EXPECT_EQ(I32At(bytes, f.offset), f.value) << "offset P + " << f.offset - p;
    const struct {
        size_t offset;
        double value;
    } doubles[] = {{p + 59, 0.125}, {p + 67, 0.25},  {p + 78, 2.2},  {p + 99, 7.5},
                   {p + 107, 0.75}, {p + 115, 33.0}, {p + 137, 15.0}};
    for (const auto& f : doubles)
        EXPECT_EQ(F64At(bytes, f.offset), f.value) << "offset P + " << f.offset - p;
    const struct {
        size_t offset;
        uint8_t value;
    } flags[] = {{p + 8, 1},  {p + 9, 0},  {p + 46, 1}, {p + 75, 1},  {p + 76, 0},  {p + 77, 1},
                 {p + 86, 0}, {p + 87, 1}, {p + 88, 0}, {p + 93, 1},  {p + 94, 1},  {p + 95, 1},
                 {p + 96, 1}, {p + 97, 1}, {p + 98, 1}, {p + 123, 0}, {p + 124, 1}, {p + 161, 1}};
    for (const auto& f : flags)
        EXPECT_EQ(bytes[f.offset], f.value) << "offset P + " << f.offset - p;
}

TEST(QorRenderSettingsChunk, RoundTripKeepsEveryFieldButTheSelectionSwitch) {
    QorRenderSettings source;
    FillDistinct(source);
    const std::vector<uint8_t> bytes = SaveBytes(source);
    QorRenderSettings loaded;
    // Load returns the position just past the chunk, which equals the size here because reading
    // starts at 0.
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetOutputFolder(), QorString("/tmp/out"));
    // The source had the switch on, yet its bytes equal those of the loaded settings, where it is
    // off: the chunk does not carry it.
    EXPECT_FALSE(loaded.GetSelectionOnly());
    // Copies do carry it.
    std::unique_ptr<QorRenderSettings> clone(source.Clone());
    EXPECT_TRUE(clone->GetSelectionOnly());
    EXPECT_EQ(SaveBytes(*clone), bytes);
}

TEST(QorRenderSettingsChunk, AnotherTagOrVersionIsSkippedAndChangesNothing) {
    QorRenderSettings distinct;
    FillDistinct(distinct);
    std::vector<uint8_t> bytes = SaveBytes(distinct);
    // 0x8401 changes the tag in the low 16 bits; 0x18400 keeps the tag and changes only the upper
    // half, the version.
    for (uint32_t word : {0x8401u, 0x18400u}) {
        // Only the first word is overwritten. The size word stays whole, and from it the loader
        // can tell where the chunk it skips ends.
        chunk_test::PutU32(bytes, 0, word);
        QorRenderSettings s;
        const std::vector<uint8_t> before = SaveBytes(s);
        EXPECT_EQ(s.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(s), before);
    }
}

TEST(QorRenderSettingsChunk, SeededDamageNeverCrashesAndFailuresChangeNothing) {
    QorRenderSettings distinct;
    FillDistinct(distinct);
    const std::vector<uint8_t> good = SaveBytes(distinct);
    // The fixed seed makes each run draw the same numbers. All rounds share the generator, so
    // repeating a reported round means running the ones before it too.
    std::mt19937 random(8400);
    for (int round = 0; round < 3000; ++round) {
        // Each round starts from the undamaged chunk, so damage does not pile up.
        std::vector<uint8_t> bytes = good;
        chunk_test::Damage(bytes, random);
        QorRenderSettings s;
        const std::vector<uint8_t> before = SaveBytes(s);
        const int end = s.Load(View(bytes), 0);
        if (end == QOR_LOAD_FAILED) {
            EXPECT_EQ(SaveBytes(s), before) << "round " << round;
            continue;
        }
        // Damage may leave a chunk that still loads, with other values in its fields. Then only
        // the returned end is checked: it must move past 0, so that a reader makes progress, and
        // must not pass the end of the data.
        EXPECT_GT(end, 0);
        EXPECT_LE(end, static_cast<int>(bytes.size()));
    }
}

} // namespace
