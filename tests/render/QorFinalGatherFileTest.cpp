/*
 * Checks the final gather settings of QorGlobalMap and the file of its irradiance cache, without
 * rendering. Script lines go in through SetKey, and the outcome is read from the map's fields, its
 * saved chunk or the error text. For the cache, FillCache builds repeatable samples and
 * GatherImage turns them into bytes, which the tests save, load, damage and compare. One rule runs
 * through the load tests: a load either replaces the whole cache or leaves the old one byte for
 * byte.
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

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using chunk_test::SaveBytes;

namespace {

// The outcome of one script line: 1 when the key was taken, 0 when it is not one of the gather's,
// -1 on failure. The error is empty unless the result is negative.
struct Script {
    int result;
    std::string error;
};

// Splits the line into tokens and lets the map take its key and value from the context. With test
// set the line is only checked and the map must stay as it is. The error text is copied out before
// the context goes out of scope.
Script SetKey(QorGlobalMap& map, const std::string& line, bool test = false) {
    script_test::TokenizedLine tokens(line);
    QorScriptContext context(&tokens.line, test, QorString());
    const int result = map.ScriptSetFinalGather(context);
    return {result, result < 0 ? context.GetText().ToStdString() : std::string()};
}

// Gives a sample facing +y. The channels hold the value, its half and its quarter, so a swap of
// channels shows in the bytes: 3 gives 3, 1.5 and 0.75.
QorIrradianceSample MakeSample(double x, double y, double z, float value) {
    QorIrradianceSample sample;
    sample.position[0] = x;
    sample.position[1] = y;
    sample.position[2] = z;
    sample.position[3] = 1.0;
    sample.normal[1] = 1.0;
    sample.value[0] = value;
    sample.value[1] = value / 2.0f;
    sample.value[2] = value / 4.0f;
    sample.value[3] = 1.0f;
    sample.harmonicDistance = 0.5;
    return sample;
}

// A cache of count samples on a seeded random cloud in [-1, 1]^3.
void FillCache(QorGlobalMap& map, int count, uint32_t seed) {
    map.ResetCache(1.0);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    for (int i = 0; i < count; ++i) {
        // The sample is handed to the map and not deleted here. The three draws are arguments of
        // one call, whose order C++ leaves open, so these clouds are compared with each other and
        // not with stored coordinates.
        auto* sample = new QorIrradianceSample(
            MakeSample(coordinate(random), coordinate(random), coordinate(random), static_cast<float>(i)));
        sample->translational[0][0] = 0.25f * static_cast<float>(i);
        sample->rotational[2][1] = -0.5f;
        map.InsertSample(sample);
    }
}

// The measure of equality for caches: the same image means the same samples in the same order, in
// the layout that the file has.
std::vector<uint8_t> GatherImage(const QorGlobalMap& map) {
    std::vector<uint8_t> bytes;
    map.CacheImage(bytes);
    return bytes;
}

void Append(std::vector<uint8_t>& bytes, const void* value, size_t size) {
    const auto* p = static_cast<const uint8_t*>(value);
    bytes.insert(bytes.end(), p, p + size);
}

// Gives a test a temporary folder and records the messages shown. They add up over a test, so
// checks look at the whole list, at its last entry or at how much it has grown.
class FinalGatherFiles : public ::testing::Test {
protected:
    FinalGatherFiles() : scope_(&prompts), folder(vantor_test::MakeTempDir("gather")) {}
    QorString Path(const std::string& name) const { return QorString((folder + "/" + name).c_str()); }
    std::vector<std::string> Messages() const { return prompts.MessageTexts(); }
    void Write(const QorString& path, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(QorWriteWholeFile(path.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size())));
    }

    // Declared before scope_, which is given its address: members are built in this order and
    // destroyed in reverse, so the prompts outlive the scope.
    QorScriptedPrompts prompts;

private:
    QorPromptsScope scope_;

protected:
    std::string folder;
};

} // namespace

TEST(QorFinalGatherKeys, KeysSetTheirFieldsOrFailWithTheirMessages) {
    struct Case {
        const char* line;
        std::function<bool(const QorGlobalMap&)> check;
    };
    // Words match whatever their case, as LOCK and RADIANCE show. Numbers are stored as written:
    // samples -3 stays -3 in the field, and it is GatherStrata that later turns a count below zero
    // into no rays.
    const Case cases[] = {
        {"enable true", [](const QorGlobalMap& m) { return m.gatherEnable == 1; }},
        {"LOCK true", [](const QorGlobalMap& m) { return m.gatherLock == 1; }},
        {"gradients true", [](const QorGlobalMap& m) { return m.gradients == 1; }},
        {"viewcache false", [](const QorGlobalMap& m) { return m.viewcache == 0; }},
        {"direct true", [](const QorGlobalMap& m) { return m.direct == 1; }},
        {"photonmap false", [](const QorGlobalMap& m) { return m.photonmap == 0; }},
        {"allowedweight 2.5", [](const QorGlobalMap& m) { return m.allowedweight == 2.5; }},
        {"requiredweight 20", [](const QorGlobalMap& m) { return m.requiredweight == 20.0; }},
        {"samples -3", [](const QorGlobalMap& m) { return m.samples == -3; }},
        {"mindistance 0.5", [](const QorGlobalMap& m) { return m.mindistance == 0.5; }},
        {"maxangle 10", [](const QorGlobalMap& m) { return m.maxangle == 10.0; }},
        {"maxradius 2", [](const QorGlobalMap& m) { return m.maxradius == 2.0; }},
        {"file \"cache.yfg\"", [](const QorGlobalMap& m) { return m.gatherFile == QorString("cache.yfg"); }},
        {"autoload true", [](const QorGlobalMap& m) { return m.gatherAutoload == 1; }},
        {"autosave true", [](const QorGlobalMap& m) { return m.gatherAutosave == 1; }},
        {"output Irradiance", [](const QorGlobalMap& m) { return m.output == 0; }},
        {"output RADIANCE", [](const QorGlobalMap& m) { return m.output == 1; }},
        {"output global", [](const QorGlobalMap& m) { return m.output == 2; }},
    };
    for (const Case& c : cases) {
        QorGlobalMap map;
        const std::vector<uint8_t> before = SaveBytes(map);
        // The line runs as a test first, while the map still has the bytes saved above; only the
        // second run may change it.
        EXPECT_EQ(SetKey(map, c.line, true).result, 1) << c.line;
        EXPECT_EQ(SaveBytes(map), before) << "test mode changes nothing: " << c.line;
        EXPECT_EQ(SetKey(map, c.line).result, 1) << c.line;
        EXPECT_TRUE(c.check(map)) << c.line;
    }

    const std::pair<const char*, const char*> failures[] = {
        {"enable 3.5", "Bool value expected."},
        {"samples x", "Int value expected."},
        {"maxradius x", "Float value expected."},
        {"output final2", "[irradiance, radiance, global, final] value expected."},
        {"output 3", "[irradiance, radiance, global, final] value expected."},
        {"file", "Filename expected."},
    };
    for (const auto& [line, message] : failures) {
        QorGlobalMap map;
        const Script outcome = SetKey(map, line);
        EXPECT_EQ(outcome.result, -1) << line;
        EXPECT_EQ(outcome.error, message) << line;
    }
    QorGlobalMap map;
    EXPECT_EQ(SetKey(map, "searchradius 2").result, 0) << "a key of the photon map is not the gather's";
}

// The places of some fields are checked before the round trip, because a save and a load that
// share a wrong layout would still agree with each other.
TEST(QorFinalGatherChunk, TheBlockRoundTripsAfterTheSettings) {
    QorGlobalMap source;
    for (const char* line : {"enable true", "lock true", "gradients true", "viewcache false", "direct true",
                             "photonmap false", "samples 5", "allowedweight 1.5", "requiredweight 7",
                             "mindistance 0.02", "maxangle 12", "maxradius 0.9", "file \"a.yfg\"", "output global"})
        ASSERT_EQ(SetKey(source, line).result, 1) << line;
    source.irradianceenable = 1;
    const std::vector<uint8_t> bytes = SaveBytes(source);
    // The gather's block begins at p with eight flag bytes, then the sample count. The file name
    // is stored as a length and its characters, so what follows moves with it: the length of
    // a.yfg, 5, is at p + 54, and 54 + 4 + 5 = 63 is where the output starts, 2 for global.
    const size_t p = 8 + 69;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + p, bytes.begin() + p + 8),
              (std::vector<uint8_t>{1, 0, 1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(chunk_test::I32At(bytes, p + 8), 5);
    EXPECT_EQ(chunk_test::F64At(bytes, p + 36), 12.0);
    EXPECT_EQ(chunk_test::I32At(bytes, p + 54), 5);
    EXPECT_EQ(chunk_test::I32At(bytes, p + 63), 2);

    QorGlobalMap target;
    // Load returns how many bytes it used. Saving the target again then compares all the stored
    // fields at once, also those without a check above.
    ASSERT_EQ(target.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(target), bytes);
    EXPECT_EQ(target.GetCache(), nullptr) << "the cache travels in its own file";
}

// ResetCache places the root of the tree: around the origin by the reach passed in, or, once there
// are photons, around their bounds whatever the reach. The half size is the full largest extent,
// not half of it, so -50 to 50 gives 100.
TEST(QorFinalGatherCache, ResetTakesThePhotonsBoundsOrTheReach) {
    QorGlobalMap map;
    map.ResetCache(50.0);
    ASSERT_NE(map.GetCache(), nullptr);
    EXPECT_EQ(map.GetCache()->GetCentre()[0], 0.0);
    EXPECT_EQ(map.GetCache()->GetHalfSize(), 100.0) << "the largest extent of -L..L";

    std::vector<QorPhoton> photons;
    for (int i = 0; i < 9; ++i)
        photons.push_back(photon_test::MakePhoton(static_cast<float>(i), 1.0f + i % 2, -2.0f));
    // The photons span 0 to 8 in x, 1 to 2 in y and lie at -2 in z, so the middle is (4, 1.5, -2)
    // and the half size 8. The sample goes into the old tree to show that the next reset drops it.
    photon_test::Fill(map.GetPhotons(), photons);
    map.InsertSample(new QorIrradianceSample(MakeSample(0.0, 0.0, 0.0, 1.0f)));
    EXPECT_EQ(map.GetCacheCount(), 1);
    map.ResetCache(50.0);
    EXPECT_EQ(map.GetCacheCount(), 0);
    EXPECT_EQ(map.GetCache()->CountSamples(), 0);
    EXPECT_DOUBLE_EQ(map.GetCache()->GetCentre()[0], 4.0);
    EXPECT_DOUBLE_EQ(map.GetCache()->GetCentre()[1], 1.5);
    EXPECT_DOUBLE_EQ(map.GetCache()->GetCentre()[2], -2.0);
    EXPECT_DOUBLE_EQ(map.GetCache()->GetHalfSize(), 8.0);
}

TEST_F(FinalGatherFiles, TheFileIsTheMagicCountRootAndRecordsDepthFirst) {
    QorGlobalMap map;
    map.ResetCache(1.0);
    QorIrradianceSample sample = MakeSample(0.5, -0.25, 0.125, 3.0f);
    sample.normal[3] = 7.0;
    for (int axis = 0; axis < 3; ++axis) {
        // Each entry gets its own number, so a swapped axis or channel shows. The minus is applied
        // to the integer, so the first rotational entry is 0 and not -0, whose bytes would differ.
        for (int c = 0; c < 4; ++c) {
            sample.translational[axis][c] = static_cast<float>(axis * 4 + c);
            sample.rotational[axis][c] = static_cast<float>(-(axis * 4 + c));
        }
    }
    map.InsertSample(new QorIrradianceSample(sample));
    const QorString path = Path("one.yfg");
    ASSERT_TRUE(map.SaveCache(path));
    std::vector<uint8_t> file;
    ASSERT_TRUE(QorReadWholeFile(path.ToStdString(), file, 1 << 20));

    std::vector<uint8_t> expected = {'Y', 'F', 'G', '1', 1, 0, 0, 0};
    for (double v : {0.0, 0.0, 0.0, 2.0, 0.5, -0.25, 0.125, 1.0, 0.0, 1.0, 0.0, 7.0})
        Append(expected, &v, 8);
    for (float v : {3.0f, 1.5f, 0.75f, 1.0f})
        Append(expected, &v, 4);
    for (int sign : {1, -1}) {
        for (int i = 0; i < 12; ++i) {
            const float v = static_cast<float>(sign * i);
            Append(expected, &v, 4);
        }
    }
    const double r = 0.5;
    Append(expected, &r, 8);
    // The header is the magic, the count, the root's centre and its half size: 4 + 4 + 24 + 8 =
    // 40. A record is 64 bytes of position and normal, 16 of value, 48 for each gradient and 8 of
    // distance: 184.
    ASSERT_EQ(expected.size(), 40u + 184u);
    EXPECT_EQ(file, expected);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FinalGatherFiles, SavedCachesLoadBackTheSameSamples) {
    QorGlobalMap map;
    FillCache(map, 300, 7);
    const std::vector<uint8_t> image = GatherImage(map);
    ASSERT_EQ(image.size(), 40u + 184u * 300u);
    const QorString path = Path("cache.yfg");
    ASSERT_EQ(SetKey(map, "save \"" + path.ToStdString() + "\"").result, 1);
    EXPECT_EQ(map.gatherFile, path);

    QorGlobalMap loaded;
    ASSERT_EQ(SetKey(loaded, "load \"" + path.ToStdString() + "\"").result, 1);
    EXPECT_EQ(loaded.gatherFile, path);
    EXPECT_EQ(loaded.GetCacheCount(), 300);
    EXPECT_EQ(GatherImage(loaded), image);

    // The settings chunk saves and loads the cache file when asked to.
    QorGlobalMap source;
    FillCache(source, 20, 9);
    const QorString automatic = Path("auto.yfg");
    for (const std::string& line :
         {"file \"" + automatic.ToStdString() + "\"", std::string("autosave true"), std::string("autoload true")})
        ASSERT_EQ(SetKey(source, line).result, 1);
    // With autosave on, saving the chunk also writes the cache file, and with autoload on, loading
    // the chunk reads it back. The three keys therefore have to be set before this line.
    const std::vector<uint8_t> chunk = SaveBytes(source);
    QorGlobalMap target;
    ASSERT_EQ(target.Load(chunk_test::View(chunk), 0), static_cast<int>(chunk.size()));
    EXPECT_EQ(GatherImage(target), GatherImage(source));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FinalGatherFiles, EmptyWrongAndDamagedFilesFailAndLeaveTheCache) {
    QorGlobalMap empty;
    empty.ResetCache(1.0);
    const QorString nothing = Path("empty.yfg");
    ASSERT_TRUE(empty.SaveCache(nothing)) << "a cache of no samples is written";

    QorGlobalMap map;
    FillCache(map, 5, 11);
    const std::vector<uint8_t> before = GatherImage(map);
    EXPECT_FALSE(map.LoadCache(nothing)) << "and loads as false";
    EXPECT_TRUE(Messages().empty()) << "without a message";
    EXPECT_EQ(GatherImage(map), before);

    QorGlobalMap none;
    const Script unsaved = SetKey(none, "save \"" + Path("none.yfg").ToStdString() + "\"");
    EXPECT_EQ(unsaved.result, -1) << "no cache, no file";
    EXPECT_EQ(unsaved.error, "Failed to save final gather file.");
    std::vector<uint8_t> unwritten;
    EXPECT_FALSE(QorReadWholeFile(Path("none.yfg").ToStdString(), unwritten, 1 << 20));

    QorGlobalMap source;
    FillCache(source, 40, 12);
    const std::vector<uint8_t> good = GatherImage(source);
    const QorString wrong = Path("wrong.yfg");
    std::vector<uint8_t> bytes = good;
    bytes[3] = '2';
    Write(wrong, bytes);
    const Script outcome = SetKey(map, "load \"" + wrong.ToStdString() + "\"");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, "Failed to load final gather file.");
    // The list holds one entry, so neither the empty file nor the failed save without a cache has
    // shown a message earlier in this test.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Incorrect file type."});
    EXPECT_EQ(map.gatherFile, QorString("FinalGather.yfg"));
    EXPECT_EQ(GatherImage(map), before);

    EXPECT_FALSE(map.LoadCache(Path("missing.yfg")));
    EXPECT_EQ(Messages().back(), "The file couln't not be open.");

    // A count that is not what the file holds, one record short, a position that is no number.
    std::vector<std::vector<uint8_t>> damaged(3, good);
    // The first claims 41 records with 40 present, the second 40 with 39 present. The third hits
    // the x of the eighth record, at 40 + 184 × 7 = 1328, so a loader that put records straight
    // into the live cache would already have changed it.
    chunk_test::PutU32(damaged[0], 4, 41);
    damaged[1].resize(good.size() - 184);
    chunk_test::PutF64(damaged[2], 40 + 184 * 7, std::nan(""));
    for (const std::vector<uint8_t>& file : damaged) {
        EXPECT_FALSE(map.LoadCacheBytes(file.data(), static_cast<int64_t>(file.size())));
        EXPECT_EQ(Messages().back(), "Incorrect file type.");
        EXPECT_EQ(GatherImage(map), before);
    }

    std::mt19937 random(3410);
    // The seed is fixed, so a failing round can be repeated. Where the damage falls decides
    // whether a file still loads, and both ends are allowed but nothing between: the old 5 samples
    // untouched, or all 40 new ones. The map is filled with the earlier seed, so its image can be
    // compared with before.
    for (int round = 0; round < 200; ++round) {
        bytes = good;
        chunk_test::Damage(bytes, random);
        QorGlobalMap fuzzed;
        FillCache(fuzzed, 5, 11);
        if (!fuzzed.LoadCacheBytes(bytes.data(), static_cast<int64_t>(bytes.size()))) {
            EXPECT_EQ(GatherImage(fuzzed), before) << round;
        } else {
            EXPECT_EQ(fuzzed.GetCache()->CountSamples(), 40) << round;
        }
    }
}

// A sample whose value, gradient or distance is no number, or whose normal has no direction, is
// refused as a file of another type is: the word fails and the cache stays as it was.
TEST_F(FinalGatherFiles, SamplesThatAreNoNumbersOrHaveNoNormalAreRefused) {
    QorGlobalMap source;
    FillCache(source, 40, 12);
    const std::vector<uint8_t> good = GatherImage(source);
    // The records follow the 40-byte header; the fields of one in their order.
    const auto at = [](int index, size_t field) { return 40 + 184 * static_cast<size_t>(index) + field; };
    // Where each field starts in a record of 184 bytes; position is at 0. For example, at(3,
    // kValue) is 40 + 552 + 64 = 656.
    constexpr size_t kNormal = 32, kValue = 64, kTranslational = 80, kRotational = 128, kDistance = 176;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto putFloat = [](size_t offset, float value) {
        return [offset, value](std::vector<uint8_t>& bytes) { std::memcpy(bytes.data() + offset, &value, 4); };
    };
    const auto putDouble = [](size_t offset, double value) {
        return [offset, value](std::vector<uint8_t>& bytes) { chunk_test::PutF64(bytes, offset, value); };
    };

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The cases reach from record 0 to the last, 39, so a check that stops early is found.
    // kTranslational + 20 is the sixth float, axis 1 and channel 1, and kRotational + 44 is the
    // twelfth and last. A distance must be above zero: -0.0 compares equal to zero, and the
    // negative denormal is the nearest double below it.
    const Case cases[] = {
        {"a value that is no number", putFloat(at(3, kValue), nan)},
        {"an infinite value", putFloat(at(39, kValue + 8), inf)},
        {"a translational gradient that is no number", putFloat(at(0, kTranslational + 20), nan)},
        {"an infinite rotational gradient", putFloat(at(17, kRotational + 44), -inf)},
        {"a harmonic distance that is no number", putDouble(at(8, kDistance), std::nan(""))},
        {"an infinite harmonic distance", putDouble(at(21, kDistance), HUGE_VAL)},
        {"a zero harmonic distance", putDouble(at(5, kDistance), 0.0)},
        {"a harmonic distance of minus zero", putDouble(at(6, kDistance), -0.0)},
        {"a negative harmonic distance", putDouble(at(27, kDistance), -2.5)},
        {"the least negative harmonic distance",
         putDouble(at(39, kDistance), -std::numeric_limits<double>::denorm_min())},
        {"a zero normal",
         [&](std::vector<uint8_t>& bytes) {
             for (int axis = 0; axis < 3; ++axis)
                 chunk_test::PutF64(bytes, at(30, kNormal + 8 * static_cast<size_t>(axis)), 0.0);
         }},
        {"a fourth normal word that is no number", putDouble(at(30, kNormal + 24), std::nan(""))},
    };
    const QorString path = Path("damaged.yfg");
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        Write(path, bytes);
        QorGlobalMap map;
        FillCache(map, 5, 11);
        const std::vector<uint8_t> before = GatherImage(map);
        // Messages pile up over the cases, so the check is that this load adds exactly one.
        const size_t shown = Messages().size();
        const Script outcome = SetKey(map, "load \"" + path.ToStdString() + "\"");
        EXPECT_EQ(outcome.result, -1) << c.name;
        EXPECT_EQ(outcome.error, "Failed to load final gather file.") << c.name;
        ASSERT_EQ(Messages().size(), shown + 1) << c.name;
        EXPECT_EQ(Messages().back(), "Incorrect file type.") << c.name;
        EXPECT_EQ(map.gatherFile, QorString("FinalGather.yfg")) << c.name;
        EXPECT_EQ(map.GetCacheCount(), 5) << c.name;
        EXPECT_EQ(GatherImage(map), before) << c.name;
    }
    // A normal of any length but zero still loads: its direction is what a lookup uses.
    std::vector<uint8_t> tilted = good;
    // The normal becomes (1e-300, 0, 0). Its squared length, 1e-600, is too small for a double and
    // comes out as 0, so a check on the squares alone would take it for a zero normal.
    chunk_test::PutF64(tilted, at(30, kNormal), 1e-300);
    chunk_test::PutF64(tilted, at(30, kNormal + 8), 0.0);
    QorGlobalMap map;
    EXPECT_TRUE(map.LoadCacheBytes(tilted.data(), static_cast<int64_t>(tilted.size())));
    // Nor is a distance refused for being small: only one not above zero is.
    std::vector<uint8_t> near = good;
    chunk_test::PutF64(near, at(5, kDistance), std::numeric_limits<double>::denorm_min());
    QorGlobalMap nearMap;
    EXPECT_TRUE(nearMap.LoadCacheBytes(near.data(), static_cast<int64_t>(near.size())));
}

// A map that only checks a chunk reads no cache file, whatever the chunk's auto load says.
TEST_F(FinalGatherFiles, AMapThatDoesNotFollowFilesReadsNoCacheFile) {
    QorGlobalMap source;
    ASSERT_EQ(SetKey(source, "autoload true").result, 1);
    ASSERT_EQ(SetKey(source, "file \"" + Path("missing.yfg").ToStdString() + "\"").result, 1);
    const std::vector<uint8_t> chunk = SaveBytes(source);

    QorGlobalMap checking;
    checking.followFiles = false;
    FillCache(checking, 5, 11);
    const std::vector<uint8_t> before = GatherImage(checking);
    ASSERT_EQ(checking.Load(chunk_test::View(chunk), 0), static_cast<int>(chunk.size()));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(GatherImage(checking), before);
    EXPECT_EQ(checking.gatherAutoload, 1);

    // The same chunk in a map that follows files does try the missing one, so the silence above
    // comes from followFiles. Load still returns the full size: a cache file that cannot be opened
    // gives a message but does not fail the chunk.
    QorGlobalMap following;
    ASSERT_EQ(following.Load(chunk_test::View(chunk), 0), static_cast<int>(chunk.size()));
    EXPECT_EQ(Messages(), std::vector<std::string>{"The file couln't not be open."});
}

TEST_F(FinalGatherFiles, AFailedSaveShowsItsMessageAndKeepsTheOldFile) {
    QorGlobalMap map;
    FillCache(map, 3, 1);
    const QorString path = Path("keep.yfg");
    ASSERT_TRUE(map.SaveCache(path));
    std::vector<uint8_t> old;
    ASSERT_TRUE(QorReadWholeFile(path.ToStdString(), old, 1 << 20));
    const Script outcome = SetKey(map, "save \"" + folder + "/no/such/folder/x.yfg\"");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.error, "Failed to save final gather file.");
    EXPECT_EQ(Messages(), std::vector<std::string>{"The file couln't not be open."});
    std::vector<uint8_t> now;
    ASSERT_TRUE(QorReadWholeFile(path.ToStdString(), now, 1 << 20));
    EXPECT_EQ(now, old);
}
