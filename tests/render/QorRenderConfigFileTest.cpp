/*
 * Checks that four render objects survive a trip through a configuration file, and that a bad file
 * or value is refused without side effects. An Engine bundles one of each object, and its State
 * gives the same bytes a save writes, so comparing two configurations means comparing two byte
 * vectors. Edit moves an engine away from the defaults. Tests then save, load, patch or cut those
 * bytes and compare the target's State before and after. The fixture's scripted prompts collect
 * the messages, so a test can also check what a refusal reported.
 */
#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderConfigFile.h"
#include "render/QorRenderSettings.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The engine's four objects as a configuration file sees them, with scripted prompts.
struct Engine {
    QorRenderSettings settings;
    QorGlobalMap global;
    QorCausticsMap caustics;
    QorMediaMap media;
    // Holds the addresses of this engine's own members, so the result must not outlive the Engine.
    // The list is filled by position: settings, global map, caustics map, media map.
    QorRenderConfigFile::Targets Targets() { return {&settings, &global, &caustics, &media}; }
    // The state a load may change, as bytes (no map here saves its photons).
    std::vector<uint8_t> State() { return QorRenderConfigFile::Image(Targets()); }
};

class RenderConfigFile : public ::testing::Test {
protected:
    RenderConfigFile() : scope_(&prompts), folder(vantor_test::MakeTempDir("rcf")) {}

    // Declared ahead of the scope that takes its address, so it is built first and destroyed last.
    // Keep this order when adding members.
    QorScriptedPrompts prompts;

private:
    QorPromptsScope scope_;

protected:
    std::string folder;
};

// A configuration that differs from the defaults in every object.
void Edit(Engine& engine) {
    engine.settings.SetAAEnable(true);
    engine.settings.SetAAMaxSamples(5);
    engine.settings.SetMaxRays(17);
    engine.settings.SetMedia(true);
    engine.settings.SetGlowDecayType(QorRenderSettings::kDecaySphere);
    engine.settings.SetMinGridSize(12);
    // A load leaves these four (file name, folder, format, camera) as the target has them, so the
    // loading test gives its target different ones and expects those back.
    engine.settings.SetFileName(QorString("Elsewhere"));
    engine.settings.SetOutputFolder(QorString("/tmp/other"));
    engine.settings.SetFormat(8);
    engine.settings.SetCamera(42);
    engine.global.searchcount = 900;
    engine.global.samples = 20;
    engine.global.output = 1;
    engine.global.gatherFile = QorString("cache.yfg");
    // The skipped-chunk test needs these two to differ from the defaults, which are 1.0 and 0;
    // otherwise a chunk that was read and one that was skipped would look alike.
    engine.caustics.cooef = 3.5;
    engine.caustics.fixed = 1;
    engine.media.mediasteps = 6;
    engine.media.enable = 0;
}

// Pins the byte layout and the default values together: a change of field order, width or default
// breaks the match with the stored file.
TEST_F(RenderConfigFile, DefaultsGiveTheGoldenBytes) {
    Engine engine;
    const std::vector<uint8_t> golden = vantor_test::ReadBytes(vantor_test::CasePath("render_config_default.rcf"));
    // The total is 8 header bytes plus the 497 (0x1f1) that the length field states. The check is
    // fatal because the slice below needs at least twelve bytes to exist.
    ASSERT_EQ(golden.size(), 505u);
    EXPECT_EQ(engine.State(), golden);
    // "RCF1", the length of the four chunks, then the render settings' tag.
    EXPECT_EQ(std::vector<uint8_t>(golden.begin(), golden.begin() + 12),
              vantor_test::Hex("52 43 46 31 f1 01 00 00 00 84 00 00"));

    const std::string path = folder + "/default.rcf";
    // The file on disk must equal the in-memory image, which lets the other tests build their
    // input from State without saving first.
    ASSERT_TRUE(QorRenderConfigFile::Save(QorString(path), engine.Targets()));
    EXPECT_EQ(vantor_test::ReadBytes(path), golden);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(RenderConfigFile, LoadingCarriesTheSettingsButKeepsTheScenesOutputAndCamera) {
    Engine source;
    Edit(source);
    const std::string path = folder + "/edited.rcf";
    ASSERT_TRUE(QorRenderConfigFile::Save(QorString(path), source.Targets()));

    Engine target;
    // These differ from both the defaults' role and the source's values, so a load that carried
    // them over would show below.
    target.settings.SetFileName(QorString("Mine"));
    target.settings.SetOutputFolder(QorString("/out/mine"));
    target.settings.SetFormat(3);
    target.settings.SetCamera(7);
    ASSERT_TRUE(QorRenderConfigFile::Load(QorString(path), target.Targets()));
    EXPECT_TRUE(prompts.Messages().empty());

    EXPECT_TRUE(target.settings.GetAAEnable());
    EXPECT_EQ(target.settings.GetAAMaxSamples(), 5);
    EXPECT_EQ(target.settings.GetMaxRays(), 17);
    EXPECT_TRUE(target.settings.GetMedia());
    EXPECT_EQ(target.settings.GetGlowDecayType(), QorRenderSettings::kDecaySphere);
    EXPECT_EQ(target.settings.GetMinGridSize(), 12);
    EXPECT_EQ(target.global.searchcount, 900);
    EXPECT_EQ(target.global.samples, 20);
    EXPECT_EQ(target.global.output, 1);
    EXPECT_EQ(target.global.gatherFile, QorString("cache.yfg"));
    EXPECT_EQ(target.caustics.cooef, 3.5);
    EXPECT_EQ(target.caustics.fixed, 1);
    EXPECT_EQ(target.media.enable, 0);

    EXPECT_EQ(target.settings.GetFileName(), QorString("Mine"));
    EXPECT_EQ(target.settings.GetOutputFolder(), QorString("/out/mine"));
    EXPECT_EQ(target.settings.GetFormat(), 3);
    EXPECT_EQ(target.settings.GetCamera(), 7);

    // Saved again with the source's output and camera, the bytes are the source's.
    target.settings.SetFileName(QorString("Elsewhere"));
    target.settings.SetOutputFolder(QorString("/tmp/other"));
    target.settings.SetFormat(8);
    target.settings.SetCamera(42);
    target.media.mediasteps = 6; // photons per step live outside the chunk
    // Comparing the whole state catches a field that the checks above do not name.
    EXPECT_EQ(target.State(), source.State());
}

// A damaged file is refused whole: the objects keep every value they had.
TEST_F(RenderConfigFile, DamagedFilesAreRefusedAndChangeNothing) {
    Engine source;
    Edit(source);
    const std::vector<uint8_t> good = source.State();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Overwrites bytes in place on a fresh copy of the good image, so the size stays the same and
    // each case has one fault. The patch must fit between the offset and the end, since the copy
    // does not grow the vector.
    const auto changed = [&](const char* name, size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> bytes = good;
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        cases.push_back({name, bytes});
    };
    changed("other magic", 0, vantor_test::Hex("52 43 46 32"));
    // The length is stored low byte first: ff 01 is 511, more than follows the header. In the next
    // case 10 01 is 272, which is less.
    changed("length beyond the file", 4, vantor_test::Hex("ff 01 00 00"));
    changed("length short of the file", 4, vantor_test::Hex("10 01 00 00"));
    changed("negative length", 4, vantor_test::Hex("ff ff ff ff"));
    // Offset 12 is the length of the first chunk, whose tag is at 8 and whose body begins at 16.
    // 0x1000 is 4096, far past the end of the file; the next case states 32 for a chunk of 188
    // bytes.
    changed("settings chunk past the end", 12, vantor_test::Hex("00 10 00 00"));
    changed("settings chunk too short", 12, vantor_test::Hex("20 00 00 00"));
    // The body opens with the length of the file name. 256 exceeds the 188 bytes of the whole
    // chunk, although the file itself has that many bytes left.
    changed("file name longer than its chunk", 16, vantor_test::Hex("00 01 00 00"));
    // The global map's inner settings chunk claims more than its outer chunk holds.
    const size_t innerLength = 8 + 188 + 8 + 4; // file header, settings chunk, outer header, inner tag
    // The sum is offset 208, and 0xf0 claims 240 bytes. The 188 depends on the strings Edit sets,
    // so a longer file name there moves this offset and the sum must follow.
    changed("global settings overrun", innerLength, vantor_test::Hex("f0 00 00 00"));
    // The header still states the full length here, so the file ends before the length says it
    // does.
    cases.push_back({"cut in the media chunk", std::vector<uint8_t>(good.begin(), good.end() - 5)});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
    cases.push_back({"three bytes", std::vector<uint8_t>(good.begin(), good.begin() + 3)});
    cases.push_back({"empty", {}});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"a byte past the stated length", longer});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine target;
        // Values unlike the defaults and unlike the source show both kinds of damage: a refusal
        // that resets the objects and one that has already copied part of the file.
        target.settings.SetMaxRays(3);
        target.caustics.cooef = 9.0;
        const std::vector<uint8_t> before = target.State();
        // The prompts collect messages over the whole loop, so each case counts from where the
        // last one ended.
        const size_t messages = prompts.Messages().size();
        EXPECT_FALSE(
            QorRenderConfigFile::LoadBytes(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), target.Targets()));
        EXPECT_EQ(target.State(), before);
        // Fatal, because the lines below read the last message and there has to be one.
        ASSERT_EQ(prompts.Messages().size(), messages + 1);
        EXPECT_EQ(prompts.Messages().back().text, QorRenderConfigFile::kWrongType);
        EXPECT_EQ(prompts.Messages().back().icon, QorPromptIcon::kError);
    }
}

TEST_F(RenderConfigFile, AChunkOfAnotherTagIsSkippedAndLeavesItsObject) {
    Engine source;
    Edit(source);
    std::vector<uint8_t> bytes = source.State();
    // Past the file header and the chunks of the settings and the global map, by their lengths.
    const auto lengthAt = [&bytes](size_t at) {
        // The length follows the four-byte tag, low byte first. Two of its bytes are enough for
        // chunks under 65536 bytes.
        return static_cast<size_t>(bytes[at + 4]) | static_cast<size_t>(bytes[at + 5]) << 8;
    };
    // A chunk's length counts its own tag and length field, so adding it to the chunk's start
    // gives the next chunk. With 188 at offset 8, the global map begins at 196.
    const size_t global = 8 + lengthAt(8);
    const size_t caustics = global + lengthAt(global);
    // Confirms that the walk landed on the caustics tag before it is altered; a wrong offset would
    // damage some other field.
    ASSERT_EQ(bytes[caustics + 1], 0x72);
    // Only the tag changes. The length stays right, so the reader can step over the chunk and
    // still find the media chunk, as the media check below requires.
    bytes[caustics + 1] = 0x75;
    Engine target;
    ASSERT_TRUE(QorRenderConfigFile::LoadBytes(bytes.data(), static_cast<int64_t>(bytes.size()), target.Targets()));
    EXPECT_EQ(target.settings.GetMaxRays(), 17);
    EXPECT_EQ(target.media.enable, 0);
    // These are the defaults of a new Engine, not the source's 3.5 and 1.
    EXPECT_EQ(target.caustics.cooef, 1.0);
    EXPECT_EQ(target.caustics.fixed, 0);
}

TEST_F(RenderConfigFile, FilesThatCannotBeOpenedShowTheirMessage) {
    Engine engine;
    EXPECT_FALSE(QorRenderConfigFile::Load(QorString(folder + "/missing.rcf"), engine.Targets()));
    EXPECT_FALSE(QorRenderConfigFile::Save(QorString(folder + "/no/such/folder/x.rcf"), engine.Targets()));
    // A file too large for a configuration is not read at all.
    const std::string large = folder + "/large.rcf";
    // One byte over the limit is the smallest file that must be turned away. Its content is all
    // zeros, but the expected text is the one for opening, not the one for a wrong type.
    ASSERT_TRUE(vantor_test::WriteBytes(large, std::vector<uint8_t>(QorRenderConfigFile::kMaxFileSize + 1, 0)));
    EXPECT_FALSE(QorRenderConfigFile::Load(QorString(large), engine.Targets()));
    // One message for each of the three failed calls, in the same words for loading and saving.
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>(3, QorRenderConfigFile::kCannotOpen));
    EXPECT_EQ(engine.State(), Engine().State());
}

TEST_F(RenderConfigFile, OnlyMapsWithAutoSaveWriteTheirPhotonFiles) {
    Engine engine;
    const std::string quiet = vantor_test::MakeTempDir("rcf_quiet");
    ASSERT_TRUE(QorRenderConfigFile::Save(QorString(quiet + "/a.rcf"), engine.Targets()));
    // Counts the entries directly inside the folder, without descending into subfolders.
    const auto count = [](const std::string& dir) {
        return std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
    };
    // The configuration file is the only entry, so no map wrote photons by default.
    EXPECT_EQ(count(quiet), 1);

    const std::string saving = vantor_test::MakeTempDir("rcf_autosave");
    // Only the global map saves here; the caustics and media maps keep their defaults. Two entries
    // therefore mean the configuration and Global.ypm.
    engine.global.autosave = 1;
    engine.global.SetFileName(QorString(saving + "/Global.ypm"));
    ASSERT_TRUE(QorRenderConfigFile::Save(QorString(saving + "/b.rcf"), engine.Targets()));
    EXPECT_EQ(count(saving), 2);
    EXPECT_TRUE(std::filesystem::exists(saving + "/Global.ypm"));
}

// One row of the table below: a label for the trace, and a function that puts the value into an
// engine. It must run after Edit, which sets some of the same fields, such as the caustics cooef.
struct NotFinitePlant {
    const char* what;
    std::function<void(Engine&)> plant;
};

// One value that is not finite in each object a configuration holds, in fields of every kind
// (a key's, a page's only, a map's, the final gather's).
const NotFinitePlant kNotFinitePlants[] = {
    {"gamma", [](Engine& e) { e.settings.SetGamma(std::numeric_limits<double>::infinity()); }},
    {"glow size", [](Engine& e) { e.settings.SetGlowSize(-std::numeric_limits<double>::infinity()); }},
    {"grid size ratio", [](Engine& e) { e.settings.SetGridSizeRatio(std::numeric_limits<double>::quiet_NaN()); }},
    {"global search radius", [](Engine& e) { e.global.searchradius = std::numeric_limits<double>::infinity(); }},
    {"final-gather radius", [](Engine& e) { e.global.maxradius = -std::numeric_limits<double>::infinity(); }},
    {"caustics intensity", [](Engine& e) { e.caustics.cooef = std::numeric_limits<double>::infinity(); }},
    {"media density radius", [](Engine& e) { e.media.searchdensity = std::numeric_limits<double>::quiet_NaN(); }},
};

// As a scene, a configuration holds only finite numbers: the save refuses one that is not and
// leaves the file it would have replaced.
TEST_F(RenderConfigFile, AValueThatIsNotFiniteIsNotWrittenAndTheOldFileStays) {
    const std::string path = folder + "/kept.rcf";
    for (const NotFinitePlant& row : kNotFinitePlants) {
        SCOPED_TRACE(row.what);
        Engine engine;
        Edit(engine);
        // Each row first writes a good file, so the refused save has an existing file to leave
        // alone.
        ASSERT_TRUE(QorRenderConfigFile::Save(QorString(path), engine.Targets()));
        const std::vector<uint8_t> old = vantor_test::ReadBytes(path);
        row.plant(engine);
        const size_t messages = prompts.Messages().size();
        EXPECT_FALSE(QorRenderConfigFile::Save(QorString(path), engine.Targets()));
        ASSERT_EQ(prompts.Messages().size(), messages + 1);
        EXPECT_EQ(prompts.Messages().back().text, QorRenderConfigFile::kNotFinite);
        EXPECT_EQ(prompts.Messages().back().icon, QorPromptIcon::kError);
        // The old bytes are intact, which rules out a save that empties the file before it checks
        // the values.
        EXPECT_EQ(vantor_test::ReadBytes(path), old);
        EXPECT_FALSE(std::filesystem::exists(folder + "/fresh.rcf"));
        // With no earlier file, a refused save must not leave an empty or partial one behind
        // either.
        EXPECT_FALSE(QorRenderConfigFile::Save(QorString(folder + "/fresh.rcf"), engine.Targets()));
        EXPECT_FALSE(std::filesystem::exists(folder + "/fresh.rcf"));
    }
}

// A file holding such a value (written by a build that let it in) is refused whole, as damage.
TEST_F(RenderConfigFile, AFileHoldingAValueThatIsNotFiniteIsRefusedAndChangesNothing) {
    for (const NotFinitePlant& row : kNotFinitePlants) {
        SCOPED_TRACE(row.what);
        Engine source;
        Edit(source);
        row.plant(source);
        const std::string path = folder + "/planted.rcf";
        const std::vector<uint8_t> bytes = source.State();
        // The bytes go to disk directly, because Save would refuse them. State builds the image
        // without that refusal.
        ASSERT_TRUE(vantor_test::WriteBytes(path, bytes));

        Engine target;
        target.settings.SetMaxRays(3);
        target.caustics.cooef = 9.0;
        const std::vector<uint8_t> before = target.State();
        const size_t messages = prompts.Messages().size();
        EXPECT_FALSE(QorRenderConfigFile::Load(QorString(path), target.Targets()));
        EXPECT_EQ(target.State(), before);
        ASSERT_EQ(prompts.Messages().size(), messages + 1);
        EXPECT_EQ(prompts.Messages().back().text, QorRenderConfigFile::kWrongType);
    }
}

// Bounded, seeded mutations of a good file: a refused file changes nothing, none crashes.
TEST_F(RenderConfigFile, RandomMutationsAreReadSafely) {
    Engine source;
    Edit(source);
    const std::vector<uint8_t> good = source.State();
    // The fixed seed makes a failing round repeat, and the engine's sequence is set by the C++
    // standard.
    std::mt19937 random(4711);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position is below the current size, so an insertion lands before an existing
            // byte and never at the very end.
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<uint8_t>(random());
                break;
            case 1:
                // Cutting at position 0 leaves nothing.
                bytes.resize(at);
                break;
            default:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(random()));
                break;
            }
            // Without this the next edit would take a remainder by zero. The empty input still
            // goes to the load below.
            if (bytes.empty())
                break;
        }
        Engine target;
        const std::vector<uint8_t> before = target.State();
        // An accepted mutation is fine, since a changed byte may still be a valid value, or even
        // the old one. Only a refusal has a state to compare.
        if (!QorRenderConfigFile::LoadBytes(bytes.data(), static_cast<int64_t>(bytes.size()), target.Targets())) {
            ASSERT_EQ(target.State(), before) << "round " << round;
        }
    }
}

} // namespace
