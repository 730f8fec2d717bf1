/*
 * Pins down what a photon map sets, saves and loads: the defaults of the three kinds, the script
 * keys, the settings chunk inside a scene and the photon file on disk. Many checks go through
 * saved bytes, taken before a change or a damaged load and compared afterwards. Script lines pass
 * through SetPhotonKey, which returns the result with its error text, while the file tests also
 * read the messages shown through scripted prompts. The rule behind the failure cases is that a
 * refused line, chunk or file leaves the map as it was.
 */
#include "command/ScriptTestSupport.h"
#include "command/QorScriptContext.h"
#include "core/ChunkTestSupport.h"
#include "platform/QorFile.h"
#include "platform/QorPrompts.h"
#include "render/PhotonTestSupport.h"
#include "render/QorPhotonMaps.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

using chunk_test::SaveBytes;

namespace {

// What a script line returned: 1 when it was taken, 0 when its word is no key of the map, -1 on
// failure. error is filled only for a negative result.
struct PhotonScript {
    int result;
    std::string error;
};

// The context points at the line inside tokens, so tokens has to outlive it; the error text is
// copied into the returned string before both go. With test set, the line is checked and answered
// as usual but the map stays unchanged.
PhotonScript SetPhotonKey(QorPhotonMap& map, const std::string& line, bool test = false) {
    script_test::TokenizedLine tokens(line);
    QorScriptContext context(&tokens.line, test, QorString());
    const int result = map.ScriptSet(context);
    return {result, result < 0 ? context.GetText().ToStdString() : std::string()};
}

std::unique_ptr<QorPhotonMap> MakeMap(int kind) {
    if (kind == 0)
        return std::make_unique<QorGlobalMap>();
    if (kind == 1)
        return std::make_unique<QorCausticsMap>();
    return std::make_unique<QorMediaMap>();
}

// Puts scripted prompts in place for the length of a test, so that a message shown by a load or
// save is recorded and can be compared through Messages, and gives the test a temporary folder for
// its files.
class PhotonMapFiles : public ::testing::Test {
protected:
    PhotonMapFiles() : scope_(&prompts), folder(vantor_test::MakeTempDir("photons")) {}
    QorString Path(const std::string& name) const { return QorString((folder + "/" + name).c_str()); }
    std::vector<std::string> Messages() const { return prompts.MessageTexts(); }
    static std::vector<uint8_t> StoreBytes(const QorPhotonArray& photons) {
        std::vector<uint8_t> bytes(static_cast<size_t>(photons.GetSaveSize()));
        photons.Save(bytes.data(), 0);
        return bytes;
    }

    QorScriptedPrompts prompts;

private:
    // Has to stay declared after prompts: members are destroyed in reverse order, so the scope
    // ends while the prompts object it was given still exists. With the two swapped, it would end
    // holding a pointer to a dead object.
    QorPromptsScope scope_;

protected:
    std::string folder;
};

} // namespace

TEST(QorPhotonMap, DefaultsAreEachKindsOwn) {
    struct Expected {
        uint8_t convex, storedirect, filter, projectionmaps;
        int32_t searchcount;
        double searchradius, searchdensity;
        const char* file;
    };
    const Expected table[3] = {{1, 1, 0, 0, 512, 0.25, 0.01, "GlobalMap.ypm"},
                               {0, 0, 1, 1, 64, 0.1, 0.005, "CausticsMap.ypm"},
                               {0, 0, 1, 1, 64, 0.1, 0.005, "MediaMap.ypm"}};
    for (int kind = 0; kind < 3; ++kind) {
        const auto map = MakeMap(kind);
        const Expected& e = table[kind];
        EXPECT_EQ(map->kind, kind);
        EXPECT_EQ(map->GetTag(), 0x7100 + 0x100 * kind);
        EXPECT_EQ(map->enable, 1);
        EXPECT_EQ(map->lock, 0);
        EXPECT_EQ(map->convex, e.convex);
        EXPECT_EQ(map->fixed, 0);
        EXPECT_EQ(map->storedirect, e.storedirect);
        EXPECT_EQ(map->filter, e.filter);
        EXPECT_EQ(map->projectionmaps, e.projectionmaps);
        EXPECT_EQ(map->searchcount, e.searchcount);
        EXPECT_EQ(map->searchradius, e.searchradius);
        EXPECT_EQ(map->searchdensity, e.searchdensity);
        EXPECT_EQ(map->lightiterations, 8);
        EXPECT_EQ(map->mediasteps, 1);
        EXPECT_EQ(map->cooef, 1.0);
        EXPECT_EQ(map->autoload + map->autosave + map->irradianceenable + map->irradiancelock, 0);
        EXPECT_EQ(map->GetFileName(), QorString(e.file));
        EXPECT_EQ(map->GetPhotons().GetCapacity(), 10000);
        map->ResetPhotons();
        EXPECT_EQ(map->GetPhotons().GetCapacity(), 256);
    }
}

TEST(QorPhotonMap, StorePhotonCodesTheDirections) {
    QorCausticsMap map;
    const double position[3] = {1, 2, 3}, normal[3] = {0, 1, 0}, incidence[3] = {0, 0, -1};
    const float power[3] = {0.5f, 0.25f, 0.125f};
    map.StorePhoton(position, normal, incidence, power);
    ASSERT_EQ(map.GetPhotons().GetCount(), 1);
    const QorPhoton& photon = map.GetPhotons().GetPhoton(0);
    EXPECT_EQ(photon.position[1], 2.0f);
    // A direction is kept as two bytes, the angle from +z in steps of 180/256 degrees and the
    // angle around z in steps of 360/256. The normal (0, 1, 0) is at 90 degrees in both, which
    // gives 128 and 64.
    EXPECT_EQ(photon.normal[0], 128);
    EXPECT_EQ(photon.normal[1], 64);
    // Straight down is 180 degrees, which would code as 256. A byte ends at 255, so the value is
    // capped there; wrapping to 0 would turn the direction straight up.
    EXPECT_EQ(photon.incidence[0], 255);
    EXPECT_EQ(photon.power[2], 0.125f);
    EXPECT_EQ(photon.flags, 0u);
}

TEST(QorPhotonMap, KeysSetTheirFieldsOrFailWithTheirMessages) {
    using M = const QorPhotonMap&;
    // changed is called only for results of 0 or more, so the failing rows can leave it null. A
    // null one on a row that succeeds would throw when called.
    struct Case {
        int kind;
        std::string line;
        int result;
        std::string message;
        std::function<bool(M)> changed;
    };
    // Keys and words are taken whatever their case, as LOCK and Fixed show. The one density key
    // sets two flags, fixed and convex: they end as 1 and 0 for fixed, 0 and 1 for convex, 0 and 0
    // for radial. A caustics map answers 1 to irradianceenable but keeps the field at 0, so such a
    // line is accepted without effect.
    const Case cases[] = {
        {1, "enable false", 1, "", [](M m) { return m.enable == 0; }},
        {1, "LOCK true", 1, "", [](M m) { return m.lock == 1; }},
        {1, "density Fixed", 1, "", [](M m) { return m.fixed == 1 && m.convex == 0; }},
        {0, "density radial", 1, "", [](M m) { return m.fixed == 0 && m.convex == 0; }},
        {1, "density convex", 1, "", [](M m) { return m.fixed == 0 && m.convex == 1; }},
        {1, "density ring", -1, "[radial, convex, fixed] value expected.", nullptr},
        {1, "storedirect true", 1, "", [](M m) { return m.storedirect == 1; }},
        {1, "filter false", 1, "", [](M m) { return m.filter == 0; }},
        {1, "projectionmaps false", 1, "", [](M m) { return m.projectionmaps == 0; }},
        {1, "projectionmaps 3.5", -1, "Bool value expected.", nullptr},
        {1, "searchcount 100", 1, "", [](M m) { return m.searchcount == 100; }},
        {1, "searchcount much", -1, "Int value expected.", nullptr},
        {1, "searchradius 0.5", 1, "", [](M m) { return m.searchradius == 0.5; }},
        {1, "searchdensity 0.25", 1, "", [](M m) { return m.searchdensity == 0.25; }},
        {1, "searchdensity x", -1, "Float value expected.", nullptr},
        {1, "lightiterations 3", 1, "", [](M m) { return m.lightiterations == 3; }},
        {2, "mediasteps 4", 1, "", [](M m) { return m.mediasteps == 4; }},
        {1, "cooef 2.5", 1, "", [](M m) { return m.cooef == 2.5; }},
        {1, "file \"Other.ypm\"", 1, "", [](M m) { return m.GetFileName() == QorString("Other.ypm"); }},
        {1, "file", -1, "Filename expected.", nullptr},
        {1, "autoload true", 1, "", [](M m) { return m.autoload == 1; }},
        {1, "autosave true", 1, "", [](M m) { return m.autosave == 1; }},
        {0, "irradianceenable true", 1, "", [](M m) { return m.irradianceenable == 1; }},
        {2, "irradiancelock true", 1, "", [](M m) { return m.irradiancelock == 1; }},
        {1, "irradianceenable true", 1, "", [](M m) { return m.irradianceenable == 0; }},
        {1, "nokey 1", 0, "", [](M) { return true; }},
    };
    for (const Case& c : cases) {
        const auto map = MakeMap(c.kind);
        const std::vector<uint8_t> before = SaveBytes(*map);
        const PhotonScript outcome = SetPhotonKey(*map, c.line);
        EXPECT_EQ(outcome.result, c.result) << c.line;
        if (c.result < 0) {
            EXPECT_EQ(outcome.error, c.message) << c.line;
            EXPECT_EQ(SaveBytes(*map), before) << c.line;
        } else {
            EXPECT_TRUE(c.changed(*map)) << c.line;
        }
        const auto tested = MakeMap(c.kind);
        // Test mode has to give the same answer as a real run, failures included, so that a script
        // can be checked ahead without touching the map.
        EXPECT_EQ(SetPhotonKey(*tested, c.line, true).result, c.result) << c.line;
        EXPECT_EQ(SaveBytes(*tested), before) << c.line << ": test mode changes nothing";
    }
}

TEST(QorPhotonMapChunk, CausticsChunkIsTheSettingsInsideItsOwnHeader) {
    const std::vector<uint8_t> expected = {
        0x00, 0x72, 0x00, 0x00, 0x4F, 0x00, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00, 0x47, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x40, 0x00, 0x00, 0x00, 0x9A, 0x99,
        0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F, 0x7B, 0x14, 0xAE, 0x47, 0xE1, 0x7A, 0x74, 0x3F, 0x08, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00,
        0x43, 0x61, 0x75, 0x73, 0x74, 0x69, 0x63, 0x73, 0x4D, 0x61, 0x70, 0x2E, 0x79, 0x70, 0x6D};
    EXPECT_EQ(SaveBytes(QorCausticsMap()), expected);
    std::vector<uint8_t> media = SaveBytes(QorMediaMap());
    EXPECT_EQ(chunk_test::U32At(media, 0), 0x7300u);
    // The kind is the first field of the settings: 8 bytes of outer header and 8 of the inner one
    // come before it.
    EXPECT_EQ(chunk_test::I32At(media, 16), 2);
}

TEST(QorPhotonMapChunk, GlobalChunkCarriesTheFinalGatherBlockAfterTheSettings) {
    const std::vector<uint8_t> bytes = SaveBytes(QorGlobalMap());
    ASSERT_EQ(bytes.size(), 154u); // 69 of settings, 19 of the cache file name, 66 more
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x7100u);
    EXPECT_EQ(chunk_test::U32At(bytes, 8), 0x7000u);
    // The outer header takes 8 bytes and the settings chunk with its own header 69, so the final
    // gather block starts at 8 + 69 = 77.
    const size_t p = 77;
    const std::vector<uint8_t> flags(bytes.begin() + p, bytes.begin() + p + 8);
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(chunk_test::I32At(bytes, p + 8), 8);
    EXPECT_EQ(chunk_test::F64At(bytes, p + 12), 4.0);
    EXPECT_EQ(chunk_test::F64At(bytes, p + 20), 12.0);
    EXPECT_EQ(chunk_test::F64At(bytes, p + 28), 0.001);
    EXPECT_EQ(chunk_test::F64At(bytes, p + 36), 30.0);
    EXPECT_EQ(chunk_test::F64At(bytes, p + 44), 0.4);
    // A string is saved as its length and then its characters, without a closing zero: 15 at p +
    // 54, the text from p + 58 up to p + 73, and the next field directly after it.
    EXPECT_EQ(chunk_test::I32At(bytes, p + 54), 15);
    EXPECT_EQ(std::string(bytes.begin() + p + 58, bytes.begin() + p + 73), "FinalGather.yfg");
    EXPECT_EQ(chunk_test::I32At(bytes, p + 73), 3);
}

TEST(QorPhotonMapChunk, RoundTripsKeepTheChunkFieldsAndLeaveTheOthers) {
    for (int kind = 0; kind < 3; ++kind) {
        const auto source = MakeMap(kind);
        for (const char* line : {"enable false", "density fixed", "searchcount 77", "cooef 3", "file \"x.ypm\"",
                                 "irradianceenable true", "lightiterations 2"})
            ASSERT_EQ(SetPhotonKey(*source, line).result, 1) << line;
        const std::vector<uint8_t> bytes = SaveBytes(*source);
        const auto target = MakeMap(kind);
        // Planted so that a load writing to fields the chunk does not carry would show; the source
        // has 1 media step, not 9.
        target->projectionmaps = 0;
        target->mediasteps = 9;
        ASSERT_EQ(target->Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(*target), bytes) << kind;
        EXPECT_EQ(target->fixed, 1);
        EXPECT_EQ(target->GetFileName(), QorString("x.ypm"));
        EXPECT_EQ(target->projectionmaps, 0) << "not in the chunk";
        EXPECT_EQ(target->mediasteps, 9) << "not in the chunk";
    }
}

// Scenes saved before the maps had settings carry each map's chunk as a bare header.
TEST(QorPhotonMapChunk, EmptyChunksOfOlderScenesKeepTheDefaults) {
    for (int kind = 0; kind < 3; ++kind) {
        const auto target = MakeMap(kind);
        const std::vector<uint8_t> defaults = SaveBytes(*target);
        const uint8_t tag = static_cast<uint8_t>(0x71 + kind);
        // A tag and a size that counts the 8 bytes of the header itself. The tag is little-endian,
        // so 0x71 + kind in the second byte makes 0x7100, 0x7200 or 0x7300.
        const std::vector<uint8_t> bytes = {0x00, tag, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
        EXPECT_EQ(target->Load(chunk_test::View(bytes), 0), 8) << kind;
        EXPECT_EQ(SaveBytes(*target), defaults) << kind;
    }
}

TEST(QorPhotonMapChunk, ForeignChunksAreSkippedAndDamagedOnesChangeNothing) {
    for (int kind = 0; kind < 3; ++kind) {
        const auto source = MakeMap(kind);
        // A value unlike the default, so that settings wrongly taken from a chunk that should be
        // skipped would show in the bytes.
        SetPhotonKey(*source, "searchcount 5");
        const std::vector<uint8_t> good = SaveBytes(*source);
        std::vector<uint8_t> bytes = good;
        // Changes the third byte of the little-endian outer tag, for the global map from 0x7100 to
        // 0x17100. The chunk is then another's: Load steps over it and returns its full length
        // instead of a failure.
        bytes[2] = 1;
        const auto target = MakeMap(kind);
        const std::vector<uint8_t> targetBytes = SaveBytes(*target);
        EXPECT_EQ(target->Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(*target), targetBytes);
        bytes = good;
        bytes[10] = 0x71; // the inner settings chunk is another's: skipped, the settings stay
        EXPECT_EQ(target->Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(*target), targetBytes);

        std::mt19937 random(350 + static_cast<uint32_t>(kind));
        for (int round = 0; round < 300; ++round) {
            bytes = good;
            chunk_test::Damage(bytes, random);
            const auto fuzzed = MakeMap(kind);
            // Damage can also leave a chunk that still loads, so only a failed load is checked: it
            // must leave the defaults, with no field half taken over.
            if (fuzzed->Load(chunk_test::View(bytes), 0) == QOR_LOAD_FAILED) {
                EXPECT_EQ(SaveBytes(*fuzzed), targetBytes) << kind << " " << round;
            }
        }
    }
}

TEST_F(PhotonMapFiles, SavedPhotonsLoadBackWithAFreshTree) {
    QorMediaMap map;
    photon_test::Fill(map.GetPhotons(), photon_test::RandomPhotons(200, 3));
    const QorString path = Path("media.ypm");
    ASSERT_TRUE(map.SaveFile(path));
    std::vector<uint8_t> file;
    ASSERT_TRUE(QorReadWholeFile(path.ToStdString(), file, 1 << 20));
    // 8 bytes in front of the chunk, then 18 for the chunk header, capacity, count and two flag
    // bytes, then 64 for each photon: 12826 in all.
    ASSERT_EQ(file.size(), 8u + 18u + 64u * 200u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "YPM1");
    EXPECT_EQ(chunk_test::U32At(file, 4), 18u + 64u * 200u);

    QorMediaMap loaded;
    ASSERT_EQ(SetPhotonKey(loaded, "load \"" + path.ToStdString() + "\"").result, 1);
    EXPECT_EQ(loaded.GetFileName(), path);
    EXPECT_EQ(loaded.GetPhotons().GetCount(), 200);
    EXPECT_TRUE(loaded.GetPhotons().HasTree());
    std::vector<uint8_t> again(static_cast<size_t>(loaded.GetPhotons().GetSaveSize()));
    loaded.GetPhotons().Save(again.data(), 0);
    EXPECT_EQ(again, std::vector<uint8_t>(file.begin() + 8, file.end()));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PhotonMapFiles, WrongOrDamagedFilesFailAndChangeNothing) {
    QorGlobalMap source;
    photon_test::Fill(source.GetPhotons(), photon_test::RandomPhotons(30, 4));
    const QorString good = Path("good.ypm");
    ASSERT_TRUE(source.SaveFile(good));
    std::vector<uint8_t> goodBytes;
    ASSERT_TRUE(QorReadWholeFile(good.ToStdString(), goodBytes, 1 << 20));

    QorGlobalMap map;
    photon_test::Fill(map.GetPhotons(), photon_test::RandomPhotons(3, 8));
    const QorString name = map.GetFileName();
    const QorString wrong = Path("wrong.ypm");
    std::vector<uint8_t> bytes = goodBytes;
    // Makes the mark at the front YPM2 in place of YPM1 and leaves the photons intact, so the mark
    // alone causes the refusal.
    bytes[3] = '2';
    ASSERT_TRUE(QorWriteWholeFile(wrong.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size())));
    const PhotonScript outcome = SetPhotonKey(map, "load \"" + wrong.ToStdString() + "\"");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, "Failed to load photon map.");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Incorrect file type."});
    EXPECT_EQ(map.GetFileName(), name);
    EXPECT_EQ(map.GetPhotons().GetCount(), 3);

    EXPECT_FALSE(map.LoadFile(Path("missing.ypm")));
    EXPECT_EQ(Messages().back(), "The file couln't not be open.");

    bytes = goodBytes;
    // Sets the file's word for the size of the photon chunk to 0. Unlike a wrong mark, this is
    // refused silently, which is why the number of messages is taken before the load and compared
    // after it.
    chunk_test::PutU32(bytes, 4, 0);
    ASSERT_TRUE(QorWriteWholeFile(wrong.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size())));
    const size_t shown = Messages().size();
    EXPECT_FALSE(map.LoadFile(wrong)) << "an empty photon chunk is refused without a message";
    EXPECT_EQ(Messages().size(), shown);

    std::mt19937 random(3500);
    for (int round = 0; round < 150; ++round) {
        bytes = goodBytes;
        chunk_test::Damage(bytes, random);
        ASSERT_TRUE(QorWriteWholeFile(wrong.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size())));
        QorGlobalMap fuzzed;
        photon_test::Fill(fuzzed.GetPhotons(), photon_test::RandomPhotons(3, 8));
        // A damaged file may still load when only values changed, and then brings in its own
        // photons; the three from before must be there whenever the load fails.
        if (!fuzzed.LoadFile(wrong)) {
            EXPECT_EQ(fuzzed.GetPhotons().GetCount(), 3) << round;
        }
    }
}

// A file whose photons are no numbers, or whose store says it holds more than it has room for, is
// refused as a file of another type is: the word fails and the map keeps its photons and name.
TEST_F(PhotonMapFiles, PhotonsThatAreNoNumbersAndACapacityBelowTheCountAreRefused) {
    QorGlobalMap source;
    photon_test::Fill(source.GetPhotons(), photon_test::RandomPhotons(30, 4));
    std::vector<uint8_t> good;
    ASSERT_TRUE(source.SaveFile(Path("good.ypm")));
    ASSERT_TRUE(QorReadWholeFile(Path("good.ypm").ToStdString(), good, 1 << 20));
    // The photon chunk follows the file's two words: capacity, count, two flag bytes, records.
    constexpr size_t kCapacity = 16, kCount = 20, kRecords = 26;
    // Byte place of a field in a photon's record: photon(7, kPower) is 26 + 64 * 7 + 16 = 490.
    // Adding 4 or 8 moves on to the second or third float of that field.
    const auto photon = [](int index, size_t field) { return kRecords + 64 * static_cast<size_t>(index) + field; };
    constexpr size_t kPosition = 0, kPower = 16, kPrecomputed = 28;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const auto putFloat = [](size_t at, float value) {
        return [at, value](std::vector<uint8_t>& bytes) { std::memcpy(bytes.data() + at, &value, 4); };
    };
    const Case cases[] = {
        {"a power that is no number", putFloat(photon(7, kPower), nan)},
        {"an infinite power", putFloat(photon(29, kPower + 8), inf)},
        {"a minus infinite power", putFloat(photon(0, kPower + 4), -inf)},
        {"a precomputed value that is no number", putFloat(photon(12, kPrecomputed), nan)},
        {"an infinite precomputed value", putFloat(photon(3, kPrecomputed + 8), inf)},
        {"an infinite position", putFloat(photon(5, kPosition + 4), inf)},
        {"a position that is no number", putFloat(photon(0, kPosition), nan)},
        {"a capacity one below the count", [](std::vector<uint8_t>& b) { chunk_test::PutU32(b, kCapacity, 29); }},
        {"a capacity of 0", [](std::vector<uint8_t>& b) { chunk_test::PutU32(b, kCapacity, 0); }},
        {"a negative capacity", [](std::vector<uint8_t>& b) { chunk_test::PutU32(b, kCapacity, 0xFFFFFFFFu); }},
    };
    // Reads the count back as 30 before anything is damaged. If the file's layout changed, the
    // offsets above would hit other fields and the cases would no longer test what their names
    // say.
    ASSERT_EQ(chunk_test::I32At(good, kCount), 30);
    ASSERT_GE(chunk_test::I32At(good, kCapacity), 30);
    const QorString path = Path("damaged.ypm");
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ASSERT_TRUE(QorWriteWholeFile(path.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size())));
        QorGlobalMap map;
        photon_test::Fill(map.GetPhotons(), photon_test::RandomPhotons(3, 8));
        const std::vector<uint8_t> before = StoreBytes(map.GetPhotons());
        const QorString name = map.GetFileName();
        const size_t shown = Messages().size();
        const PhotonScript outcome = SetPhotonKey(map, "load \"" + path.ToStdString() + "\"");
        EXPECT_EQ(outcome.result, -1) << c.name;
        EXPECT_EQ(outcome.error, "Failed to load photon map.") << c.name;
        ASSERT_EQ(Messages().size(), shown + 1) << c.name;
        EXPECT_EQ(Messages().back(), "Incorrect file type.") << c.name;
        EXPECT_EQ(map.GetFileName(), name) << c.name;
        EXPECT_EQ(StoreBytes(map.GetPhotons()), before) << c.name;
        EXPECT_TRUE(map.GetPhotons().HasTree()) << c.name;
    }
    // The capacity may equal the count.
    std::vector<uint8_t> full = good;
    // The edge of the rule: a capacity of 29 for 30 photons is refused above, 30 is taken.
    // LoadFileBytes works on the bytes in memory, so no file is needed here.
    chunk_test::PutU32(full, kCapacity, 30);
    QorGlobalMap map;
    EXPECT_TRUE(map.LoadFileBytes(full.data(), static_cast<int64_t>(full.size())));
    EXPECT_EQ(map.GetPhotons().GetCount(), 30);
}

// A store that took the photon which set off a merge of fewer than five holds one more than its
// capacity; what it saves loads again.
TEST_F(PhotonMapFiles, AStoreOnePastItsCapacityAfterASmallMergeSavesAFileThatLoads) {
    QorCausticsMap map;
    // With room for 0, the first photon stored already goes past the capacity, which is the state
    // this test needs; the two checks below confirm it before the save.
    map.GetPhotons().Init(0);
    map.GetPhotons().Store(photon_test::MakePhoton(0.5f, 0.25f, -1.0f), 0.0);
    ASSERT_EQ(map.GetPhotons().GetCount(), 1);
    ASSERT_LT(map.GetPhotons().GetCapacity(), map.GetPhotons().GetCount());
    map.GetPhotons().Balance();
    const QorString path = Path("small.ypm");
    ASSERT_TRUE(map.SaveFile(path));
    QorCausticsMap loaded;
    ASSERT_EQ(SetPhotonKey(loaded, "load \"" + path.ToStdString() + "\"").result, 1);
    EXPECT_EQ(loaded.GetPhotons().GetCount(), 1);
    // A file whose capacity is below its count is refused, so the capacity written to this one
    // must have been raised to the count of 1.
    EXPECT_EQ(loaded.GetPhotons().GetCapacity(), 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PhotonMapFiles, AutosaveAndAutoloadFollowTheSettingsChunk) {
    QorCausticsMap map;
    photon_test::Fill(map.GetPhotons(), photon_test::RandomPhotons(12, 6));
    const QorString path = Path("auto.ypm");
    SetPhotonKey(map, "file \"" + path.ToStdString() + "\"");
    SetPhotonKey(map, "autosave true");
    SetPhotonKey(map, "autoload true");
    // Saving the settings chunk is what sets off the autosave: the photon file is written under
    // the name set above as part of this call, so the name and the flag have to be set first.
    const std::vector<uint8_t> bytes = SaveBytes(map);
    std::vector<uint8_t> file;
    EXPECT_TRUE(QorReadWholeFile(path.ToStdString(), file, 1 << 20));

    QorCausticsMap loaded;
    // The chunk carries the autoload flag and the file name, so loading it also reads the photon
    // file and brings in the 12 photons, though the chunk itself holds settings only.
    ASSERT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetPhotons().GetCount(), 12);

    QorCausticsMap unnamed;
    SetPhotonKey(unnamed, "file \"\"");
    SetPhotonKey(unnamed, "autosave true");
    SaveBytes(unnamed);
    EXPECT_TRUE(Messages().empty()) << "no file is written without a name";
}

TEST_F(PhotonMapFiles, AFailedSaveShowsItsMessageAndKeepsTheOldFile) {
    QorCausticsMap map;
    // The folder in this path does not exist, so the file cannot be opened. The failure shows
    // twice, as the error of the script line and as a prompt message, and the map's file name
    // stays at its default.
    const PhotonScript outcome = SetPhotonKey(map, "save \"" + folder + "/no/such/folder/x.ypm\"");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, "Failed to save photon map.");
    EXPECT_EQ(Messages(), std::vector<std::string>{"The file couln't not be open."});
    EXPECT_EQ(map.GetFileName(), QorString("CausticsMap.ypm"));
}
