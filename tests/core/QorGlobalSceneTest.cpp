/*
 * Saves and loads a whole scene as one chunk and checks byte for byte that nothing is lost and
 * that a refused load changes nothing. The fixture builds a scene for each test; a test saves it
 * for reference bytes, alters a copy, loads that, then saves again and compares, with -1 from
 * FirstDifference meaning equal. Further tests put the same chunk through the compressed scene
 * file and the emergency save. The last group covers the busy word, which keeps painting (1) and
 * rendering (2) apart, with 0 for free and 3 for a crash.
 */
#include "EngineTestSupport.h"

#include "core/ChunkTestSupport.h"
#include "core/QorChunkTags.h"
#include "core/QorCrashFiles.h"
#include "core/QorSceneFile.h"
#include "render/QorRenderSettings.h"
#include "scene/QorViewState.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace {

using engine_test::SaveScene;

class SceneRootTest : public ::testing::Test {
protected:
    SceneRootTest() {
        engine_test::BuildScene(global);
        // Without the camera's constructor: its output would take a new resource id on every read
        // (output ids are not saved), and these tests compare whole scenes byte for byte.
        QorGlobal::SetCameraConstructorStep(nullptr);
        global.CreateDefaultScene();
        global.GetViewState(1)->viewType = QorViewState::kTypeOrbit;
    }
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
};

TEST_F(SceneRootTest, TheRootHoldsItsFourteenChunksInOrder) {
    const std::vector<uint8_t> bytes = SaveScene(global);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x00001000u);
    // A chunk starts with a 4-byte tag word and a 4-byte size that counts the whole chunk, these 8
    // bytes included. The root's size is therefore the length of the buffer, and its first child
    // begins at offset 8.
    EXPECT_EQ(chunk_test::I32At(bytes, 4), static_cast<int32_t>(bytes.size()));
    const uint16_t tags[] = {0x1100, 0x1200, 0x7100, 0x7200, 0x7300, 0x8200, 0x8500,
                             0x8500, 0x8500, 0x8500, 0x8400, 0x8600, 0x8800, 0x8700};
    size_t at = 8;
    for (uint16_t tag : tags) {
        // There must be room for a full header before it is read: at + 8 may equal the buffer size
        // but not pass it.
        ASSERT_LT(at + 8, bytes.size() + 1);
        EXPECT_EQ(chunk_test::U32At(bytes, at), tag) << std::hex << tag;
        at += static_cast<size_t>(chunk_test::I32At(bytes, at + 4));
    }
    // The sizes must add up exactly; a remainder would mean a further chunk or a wrong size.
    EXPECT_EQ(at, bytes.size());
}

TEST_F(SceneRootTest, SaveLoadSaveGivesTheSameBytes) {
    const std::vector<uint8_t> first = SaveScene(global);
    ASSERT_FALSE(first.empty());

    // Emptying the scene first means the second save shows what came from the bytes and not what
    // was still in memory.
    global.Reset();
    EXPECT_EQ(global.Load(chunk_test::View(first), 0), static_cast<int>(first.size()));
    EXPECT_EQ(engine_test::FirstDifference(SaveScene(global), first), -1);
    QorWorldNode* camera = global.GetWorld()->FindNodeByName("Default Camera", false);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(global.GetRenderSettings()->GetCamera(), camera->GetId());
    EXPECT_EQ(global.GetViewState(1)->viewType, QorViewState::kTypeOrbit);
    for (int32_t kind :
         {QorResource::kCamera, QorResource::kLight, QorResource::kObject, QorResource::kTexture, QorResource::kCurves})
        EXPECT_EQ(global.GetResourceManager().GetCount(kind, true), 1) << kind;
    auto* object =
        dynamic_cast<QorObject*>(global.GetResourceManager().GetByType(QorResource::kObject, 0, false, true));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetSurfaceCount(), 2);
    EXPECT_NE(object->GetSurface(0)->GetSurfaceInfo(), nullptr);
    EXPECT_NE(dynamic_cast<QorSurfaceNURBS*>(object->GetSurface(1)), nullptr);
    auto* curves =
        dynamic_cast<QorCurves*>(global.GetResourceManager().GetByType(QorResource::kCurves, 0, false, true));
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->GetCurveCount(), 1);
}

TEST_F(SceneRootTest, ARootOfAnotherVersionOrTagIsReadPast) {
    const std::vector<uint8_t> scene = SaveScene(global);
    // The low half of the word is the tag and the high half the version: 0x00011000 is tag 0x1000
    // in version 1, while 0x00001001 is another tag in version 0.
    for (uint32_t word : {0x00011000u, 0x00001001u}) {
        // A header with size 16, then 8 filler bytes. Load returns the offset after the chunk, so
        // 16 means it was stepped over by its size.
        std::vector<uint8_t> other = {0, 0, 0, 0, 16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
        chunk_test::PutU32(other, 0, word);
        EXPECT_EQ(global.Load(chunk_test::View(other), 0), 16);
        EXPECT_EQ(engine_test::FirstDifference(SaveScene(global), scene), -1);
    }
}

TEST_F(SceneRootTest, ADamagedRootLeavesTheSceneAsItWas) {
    const std::vector<uint8_t> scene = SaveScene(global);
    // Cut short, a sub-chunk missing, and a child count beyond its chunk deep inside the world.
    std::vector<uint8_t> cut(scene.begin(), scene.end() - 5);
    // The size is corrected to the shorter length, so the root header agrees with the buffer and
    // the damage has to be noticed further in.
    chunk_test::PutU32(cut, 4, static_cast<uint32_t>(cut.size()));
    std::vector<uint8_t> wrongOrder = scene;
    // Offset 8 holds the tag of the first child, 0x1100; another tag there breaks the fixed order.
    chunk_test::PutU32(wrongOrder, 8, 0x1200);
    EXPECT_EQ(global.Load(chunk_test::View(cut), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(engine_test::FirstDifference(SaveScene(global), scene), -1);
    EXPECT_EQ(global.Load(chunk_test::View(wrongOrder), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(engine_test::FirstDifference(SaveScene(global), scene), -1);

    // Damage inside the view states, after the resources and the world have been read.
    std::vector<uint8_t> lateDamage = scene;
    size_t at = 8;
    // Six chunks precede the first 0x8500 one, so after six steps the offset stands at the first
    // view state.
    for (int i = 0; i < 6; ++i)
        at += static_cast<size_t>(chunk_test::I32At(lateDamage, at + 4));
    chunk_test::PutU32(lateDamage, at + 4, 12); // a view state too short to hold its fields
    // Keeps 12 bytes of that view state, 8 of header and 4 of content, then continues with the
    // chunk after it. The later chunks stay intact and the root size is adjusted below, so the
    // short view state is the one thing wrong.
    std::vector<uint8_t> shifted(lateDamage.begin(), lateDamage.begin() + static_cast<long>(at + 12));
    shifted.insert(shifted.end(), scene.begin() + static_cast<long>(at + QorViewState::kChunkSize), scene.end());
    chunk_test::PutU32(shifted, 4, static_cast<uint32_t>(shifted.size()));
    EXPECT_EQ(global.Load(chunk_test::View(shifted), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(engine_test::FirstDifference(SaveScene(global), scene), -1);
}

TEST_F(SceneRootTest, FuzzedRootsFailCleanlyOrLoadWhole) {
    const std::vector<uint8_t> scene = SaveScene(global);
    std::mt19937 random(9120);
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> bytes = scene;
        chunk_test::Damage(bytes, random);
        // Loads over the existing scene without a reset, since a failed round must leave it intact
        // for the next one.
        const int end = global.Load(chunk_test::View(bytes), 0);
        if (end == QOR_LOAD_FAILED) {
            EXPECT_EQ(engine_test::FirstDifference(SaveScene(global), scene), -1) << "round " << round;
        } else {
            // What was read must save again; put the original back for the next round.
            EXPECT_FALSE(SaveScene(global).empty());
            global.Reset();
            ASSERT_EQ(global.Load(chunk_test::View(scene), 0), static_cast<int>(scene.size()));
        }
    }
}

TEST_F(SceneRootTest, TheSceneFileWrapsTheRootCompressed) {
    const std::vector<uint8_t> scene = SaveScene(global);
    const std::vector<uint8_t> file = QorSceneFile::Wrap(scene.data(), static_cast<int32_t>(scene.size()));
    ASSERT_GT(file.size(), 12u);
    // The 12-byte header holds this mark, the size before compression at offset 4 and the size of
    // the compressed data at offset 8.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "YVF1");
    EXPECT_EQ(chunk_test::U32At(file, 4), scene.size());
    EXPECT_EQ(chunk_test::U32At(file, 8), file.size() - 12);
    std::vector<uint8_t> chunk;
    ASSERT_TRUE(QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), chunk));
    EXPECT_EQ(chunk, scene);

    std::vector<uint8_t> bad = file;
    bad[0] = 'Z';
    EXPECT_FALSE(QorSceneFile::Unwrap(bad.data(), static_cast<int64_t>(bad.size()), chunk));
    // The list still held the scene from the good read above, so a refused file has to clear it.
    EXPECT_TRUE(chunk.empty());
    bad = file;
    chunk_test::PutU32(bad, 8, static_cast<uint32_t>(file.size()));
    EXPECT_FALSE(QorSceneFile::Unwrap(bad.data(), static_cast<int64_t>(bad.size()), chunk));
    bad = file;
    chunk_test::PutU32(bad, 4, static_cast<uint32_t>(scene.size() + 1));
    EXPECT_FALSE(QorSceneFile::Unwrap(bad.data(), static_cast<int64_t>(bad.size()), chunk));
    // A claimed size close to 4 GB must be refused too, with the compressed data itself unchanged.
    chunk_test::PutU32(bad, 4, 0xFFFFFFF0u);
    EXPECT_FALSE(QorSceneFile::Unwrap(bad.data(), static_cast<int64_t>(bad.size()), chunk));
    EXPECT_FALSE(QorSceneFile::Unwrap(file.data(), 11, chunk));

    std::mt19937 random(1226);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> damaged = file;
        // The XOR value is 1 to 255 and never 0, so one byte really changes. Either answer is
        // allowed, but an accepted file must yield as many bytes as its header claims.
        damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        if (QorSceneFile::Unwrap(damaged.data(), static_cast<int64_t>(damaged.size()), chunk)) {
            EXPECT_EQ(chunk.size(), chunk_test::U32At(damaged, 4));
        }
    }
}

// The open reads into a block that is never zeroed: for every file, sound or damaged, it must
// answer as the list form does and hold the same bytes.
TEST_F(SceneRootTest, TheBlockFormReadsEveryFileAsTheListFormDoes) {
    const std::vector<uint8_t> scene = SaveScene(global);
    const std::vector<uint8_t> file = QorSceneFile::Wrap(scene.data(), static_cast<int32_t>(scene.size()));
    std::vector<std::vector<uint8_t>> files = {file, QorSceneFile::Wrap(scene.data(), 0), {}, {'Y', 'V', 'F'}};
    for (int at : {0, 4, 8}) {
        std::vector<uint8_t> bad = file;
        bad[static_cast<size_t>(at)] ^= 0x40;
        files.push_back(bad);
    }
    files.push_back(std::vector<uint8_t>(file.begin(), file.end() - 1));
    std::mt19937 random(4417);
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> damaged = file;
        damaged[12 + random() % (damaged.size() - 12)] ^= static_cast<uint8_t>(1 + random() % 255);
        files.push_back(damaged);
    }
    int sound = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::vector<uint8_t>& bytes = files[i];
        // The list starts with old contents, so bytes kept after a refusal would show up as a
        // difference in size from the block.
        std::vector<uint8_t> list = {1, 2, 3};
        QorByteBlock block(7);
        const QorSceneFile::Status listStatus =
            QorSceneFile::Read(bytes.data(), static_cast<int64_t>(bytes.size()), list);
        const QorSceneFile::Status blockStatus =
            QorSceneFile::Read(bytes.data(), static_cast<int64_t>(bytes.size()), block);
        ASSERT_EQ(blockStatus, listStatus) << i;
        ASSERT_EQ(block.Size(), list.size()) << i;
        // An empty list may give a null data pointer, which must not be passed to memcmp even with
        // length 0.
        if (!list.empty()) {
            EXPECT_EQ(std::memcmp(block.Data(), list.data(), list.size()), 0) << i;
        }
        sound += listStatus == QorSceneFile::Status::kOk ? 1 : 0;
    }
    EXPECT_GE(sound, 2); // the sound file and the empty one at least
}

TEST_F(SceneRootTest, TheCrashReportsEmergencySceneIsTheOpenScene) {
    const std::string path = vantor_test::MakeTempDir("emergency") + "/Vantor_crash.yvf";
    ASSERT_TRUE(QorCrashFiles::WriteEmergencyScene(path));
    const std::vector<uint8_t> file = vantor_test::ReadBytes(path);
    std::vector<uint8_t> chunk;
    ASSERT_TRUE(QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), chunk));
    EXPECT_EQ(engine_test::FirstDifference(chunk, SaveScene(global)), -1);
}

TEST(QorBusyWordTest, TransitionsOfTheFourStates) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    global.WaitAndSetBusyState(1);
    EXPECT_EQ(global.GetBusyState(), 1);
    global.WaitAndSetBusyState(1); // already held: returns at once
    global.SetBusyState(0);
    EXPECT_EQ(global.GetBusyState(), 0);
    global.SetBusyState(3);
    global.SetBusyState(0);
    // Once 3 is set, 0 no longer frees the word, and a later wait returns without blocking and
    // without storing its own state.
    EXPECT_EQ(global.GetBusyState(), 3);
    global.WaitAndSetBusyState(1);
    EXPECT_EQ(global.GetBusyState(), 3);
}

TEST(QorBusyWordTest, AWaiterBlocksUntilFreedAndACrashReleasesIt) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    for (int release : {0, 3}) {
        // Clears the 2 that the waiter of the first round left behind.
        global.SetBusyState(0);
        global.WaitAndSetBusyState(1);
        std::atomic<bool> done{false};
        // launch::async forces a separate thread; a deferred task would not start, and the loop
        // below would find no waiter.
        auto waiter = std::async(std::launch::async, [&] {
            global.WaitAndSetBusyState(2);
            done = true;
        });
        // Released only once it waits: a thread that comes after a crash does not take the word.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (global.GetBusyWaiterCount() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(global.GetBusyWaiterCount(), 1);
        EXPECT_FALSE(done.load());
        EXPECT_EQ(global.GetBusyState(), 1);
        global.SetBusyState(release);
        ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // The released thread stores its own state, also after a crash.
        EXPECT_EQ(global.GetBusyState(), 2);
        if (release == 3)
            break;
    }
}

TEST(QorBusyWordTest, PaintingAndRenderingNeverOverlap) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> entries{0};
    auto worker = [&](int state) {
        for (int i = 0; i < 2000; ++i) {
            global.WaitAndSetBusyState(state);
            // fetch_add returns the value before the addition, so anything but 0 means the other
            // thread is inside as well.
            if (inside.fetch_add(1) != 0)
                overlaps.fetch_add(1);
            entries.fetch_add(1);
            // This must come before the word is freed, or the other thread could enter, find 1 and
            // count an overlap that did not happen.
            inside.fetch_sub(1);
            global.SetBusyState(0);
        }
    };
    // The workers need different states: asking for the state already held returns at once, so two
    // threads using the same one would not keep each other out.
    auto painter = std::async(std::launch::async, worker, 1);
    auto renderer = std::async(std::launch::async, worker, 2);
    ASSERT_EQ(painter.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(renderer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(entries.load(), 4000);
    EXPECT_EQ(global.GetBusyState(), 0);
}

} // namespace
