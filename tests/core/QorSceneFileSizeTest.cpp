// The sizes a scene file states: a U above the range or above what its C can inflate to is damage;
// a sound U the process cannot hold is refused for want of room, before anything is allocated; and
// the text that refuses a scene past the range gives its size and the limit.

#include "core/QorCrashFiles.h"
#include "core/QorSceneFile.h"
#include "core/SaveLimit.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

void PutHeaderWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A header stating u before c bytes of noise.
std::vector<uint8_t> Stating(uint32_t u, uint32_t c) {
    std::vector<uint8_t> file(QorSceneFile::kHeaderSize + c);
    std::mt19937 random(151);
    for (size_t i = QorSceneFile::kHeaderSize; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(random());
    std::copy(QorSceneFile::kMagic, QorSceneFile::kMagic + 4, file.begin());
    PutHeaderWord(file, 4, u);
    PutHeaderWord(file, 8, c);
    return file;
}

TEST(QorSceneFileSizeTest, DamageIsToldFromWantOfRoomBeforeAnythingIsAllocated) {
    std::vector<uint8_t> scene(5000);
    for (size_t i = 0; i < scene.size(); ++i)
        scene[i] = static_cast<uint8_t>(i % 251);
    const std::vector<uint8_t> sound = QorSceneFile::Wrap(scene.data(), static_cast<int32_t>(scene.size()));
    ASSERT_FALSE(sound.empty());
    // C large enough that the whole range passes the ratio.
    const uint32_t wide =
        static_cast<uint32_t>(QorSceneFile::kMaxUncompressedSize / QorSceneFile::kMaxDeflateRatio + 1);
    const uint32_t soundC = static_cast<uint32_t>(sound.size() - QorSceneFile::kHeaderSize);

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool roomAnswer;
        QorSceneFile::Status status;
        // The size the room check is asked about; none when it must not be asked.
        std::optional<uint32_t> asked;
    };
    const Case cases[] = {
        {"a sound file with room", sound, true, QorSceneFile::Status::kOk, static_cast<uint32_t>(scene.size())},
        {"a sound file without room", sound, false, QorSceneFile::Status::kNoRoom, static_cast<uint32_t>(scene.size())},
        {"the largest U the range holds, without room", Stating(QorSceneFile::kMaxUncompressedSize, wide), false,
         QorSceneFile::Status::kNoRoom, QorSceneFile::kMaxUncompressedSize},
        {"1 GB and a byte, without room", Stating((1u << 30) + 1, wide), false, QorSceneFile::Status::kNoRoom,
         (1u << 30) + 1},
        {"a U a byte above the range", Stating(QorSceneFile::kMaxUncompressedSize + 1, wide), true,
         QorSceneFile::Status::kDamaged, std::nullopt},
        {"the largest U", Stating(UINT32_MAX, wide), true, QorSceneFile::Status::kDamaged, std::nullopt},
        {"a U above the deflate ratio",
         Stating(static_cast<uint32_t>(QorSceneFile::kMaxDeflateRatio * soundC + 1), soundC), false,
         QorSceneFile::Status::kDamaged, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<uint32_t> asked;
        const QorSceneFile::RoomCheck fits = [&](uint32_t u) {
            asked = u;
            return c.roomAnswer;
        };
        std::vector<uint8_t> list = {1};
        EXPECT_EQ(QorSceneFile::Read(c.file.data(), static_cast<int64_t>(c.file.size()), list, fits), c.status);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(list.empty(), c.status != QorSceneFile::Status::kOk);
        asked.reset();
        QorByteBlock block(3);
        EXPECT_EQ(QorSceneFile::Read(c.file.data(), static_cast<int64_t>(c.file.size()), block, fits), c.status);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(block.Size(), c.status == QorSceneFile::Status::kOk ? scene.size() : 0u);
    }
    // Without a room check a sound file reads as it always did.
    std::vector<uint8_t> chunk;
    EXPECT_EQ(QorSceneFile::Read(sound.data(), static_cast<int64_t>(sound.size()), chunk), QorSceneFile::Status::kOk);
    EXPECT_EQ(chunk, scene);
}

TEST(QorSceneFileSizeTest, TheRefusalGivesTheSceneAndTheLimit) {
    struct Case {
        uint64_t bytes;
        uint32_t limit; // 0: the format's
        const char* text;
    };
    const Case cases[] = {
        {uint64_t{23} * (uint64_t{1} << 30) / 10, 0,
         "The scene is too large to be saved: 2.3 GB of the 2 GB a scene file can hold."},
        // A byte past the limit never reads as the limit.
        {uint64_t{1} << 31, 0, "The scene is too large to be saved: 2.1 GB of the 2 GB a scene file can hold."},
        {0, 0, "The scene is too large to be saved: more than the 2 GB a scene file can hold."},
        {uint64_t{70} << 20, 64u << 20,
         "The scene is too large to be saved: 70 MB of the 64 MB a scene file can hold."},
        {(uint64_t{64} << 20) + 1, 64u << 20,
         "The scene is too large to be saved: 64.1 MB of the 64 MB a scene file can hold."},
        {uint64_t{3} << 30, 1u << 30, "The scene is too large to be saved: 3 GB of the 1 GB a scene file can hold."},
    };
    for (const Case& c : cases) {
        const SaveLimit limit(c.limit);
        EXPECT_EQ(QorSceneFile::GetSaveLimit(), c.limit == 0 ? QorSceneFile::kMaxUncompressedSize : c.limit);
        EXPECT_EQ(QorSceneFile::TooLargeText(c.bytes), c.text) << c.bytes;
    }
    EXPECT_EQ(QorSceneFile::GetSaveLimit(), QorSceneFile::kMaxUncompressedSize);
}

// The crash copies take a scene past 1 GB too: the child's chunk reaches the process whole and is
// handed over as the ready copy. A gigabyte through a pipe and deflated: the slow stage.
TEST(QorLargeCrashCopyTest, ACrashCopyOfAScenePastOneGigabyteIsHandedOver) {
    const std::string folder = vantor_test::MakeTempDir("largecopy");
    const size_t size = (size_t{1} << 30) + 4096;
    QorCrashFiles::SetSceneSaver([size](std::vector<uint8_t>& out) {
        out.assign(size, 0x20);
        return true;
    });
    const auto history = [](const std::string& path) { return vantor_test::WriteBytes(path, {'h'}); };
    QorCrashFiles::SetEventHistoryWriter(history);
    QorCrashFiles::SetCommandHistoryWriter(history);
    QorCrashFiles::SetChangeStamp([] { return int64_t{1510}; });
    ASSERT_TRUE(QorCrashFiles::StartSnapshot(folder));
    EXPECT_TRUE(QorCrashFiles::WaitSnapshot());
    EXPECT_EQ(QorCrashFiles::SnapshotStamp(), 1510);
    QorCrashFiles::SetSceneSaver({});
    QorCrashFiles::SetEventHistoryWriter({});
    QorCrashFiles::SetCommandHistoryWriter({});
    QorCrashFiles::SetChangeStamp({});
}

} // namespace
