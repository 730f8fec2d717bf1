#include "core/QorParallelDeflate.h"
#include "core/QorSceneFile.h"

#include "platform/QorParallelFor.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBlock = QorParallelDeflate::kBlockSize;

// Bytes that compress about as a scene's mesh does: runs of floats on a grid with some noise, so a
// block's matches reach back into the block before it.
std::vector<uint8_t> MeshLikeBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(seed);
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const float value = static_cast<float>((i / 4) % 1001) * 0.25f + static_cast<float>(random() % 4);
        std::memcpy(bytes.data() + i, &value, 4);
    }
    return bytes;
}

std::vector<uint8_t> Uncompress(const std::vector<uint8_t>& stream, size_t size, int& result) {
    std::vector<uint8_t> out(size + 1);
    uLongf produced = out.size();
    result = uncompress(out.data(), &produced, stream.data(), static_cast<uLong>(stream.size()));
    out.resize(produced);
    return out;
}

std::vector<uint8_t> OldWriter(const std::vector<uint8_t>& chunk) {
    uLongf bound = compressBound(static_cast<uLong>(chunk.size()));
    std::vector<uint8_t> stream(bound);
    EXPECT_EQ(compress(stream.data(), &bound, chunk.data(), static_cast<uLong>(chunk.size())), Z_OK);
    stream.resize(bound);
    return stream;
}

struct ThreadCount {
    explicit ThreadCount(int32_t count) { QorParallel::SetThreadCount(count); }
    ~ThreadCount() { QorParallel::SetThreadCount(0); }
};

// Sizes around the block edges, where a dictionary or a flush can go wrong.
TEST(ParallelDeflateTest, ZlibsUncompressReadsEveryStreamBackWhole) {
    ThreadCount threads(8);
    const size_t sizes[] = {0, 1, 100, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 3 * kBlock + kBlock / 2};
    for (size_t size : sizes) {
        const std::vector<uint8_t> input = MeshLikeBytes(size, static_cast<uint32_t>(size));
        std::vector<uint8_t> stream = {0xAB};
        ASSERT_TRUE(QorParallelDeflate::Compress(input.data(), input.size(), stream)) << size;
        EXPECT_EQ(stream[0], 0xAB) << "appends";
        stream.erase(stream.begin());
        int result = 0;
        EXPECT_EQ(Uncompress(stream, size, result), input) << size;
        EXPECT_EQ(result, Z_OK) << size;
    }
}

// However many threads share the blocks, the stream is the same bytes; and it is no larger than
// one compress() of the whole makes it, give or take the few bytes a block ends with.
TEST(ParallelDeflateTest, TheStreamDoesNotDependOnTheThreadsAndKeepsCompressSize) {
    const std::vector<uint8_t> input = MeshLikeBytes(6 * kBlock + 12345, 130);
    std::vector<uint8_t> one;
    std::vector<uint8_t> eight;
    {
        ThreadCount threads(1);
        ASSERT_TRUE(QorParallelDeflate::Compress(input.data(), input.size(), one));
    }
    {
        ThreadCount threads(8);
        ASSERT_TRUE(QorParallelDeflate::Compress(input.data(), input.size(), eight));
        // Again, into the buffers the first call left.
        std::vector<uint8_t> again;
        ASSERT_TRUE(QorParallelDeflate::Compress(input.data(), input.size(), again));
        EXPECT_EQ(again, eight);
    }
    EXPECT_EQ(one, eight);
    const std::vector<uint8_t> old = OldWriter(input);
    EXPECT_LE(eight.size(), old.size() + old.size() / 100) << "old " << old.size();
}

// Files written before read as they did; the new file's damage is refused as the old one's was.
TEST(ParallelDeflateTest, OldFilesOpenAndDamagedStreamsAreRefused) {
    const std::vector<uint8_t> chunk = MeshLikeBytes(2 * kBlock + 999, 7);
    std::vector<uint8_t> old = {'Y', 'V', 'F', '1', 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> stream = OldWriter(chunk);
    old.insert(old.end(), stream.begin(), stream.end());
    for (int i = 0; i < 4; ++i) {
        old[4 + i] = static_cast<uint8_t>(chunk.size() >> (8 * i));
        old[8 + i] = static_cast<uint8_t>(stream.size() >> (8 * i));
    }
    std::vector<uint8_t> read;
    ASSERT_EQ(QorSceneFile::Read(old.data(), static_cast<int64_t>(old.size()), read), QorSceneFile::Status::kOk);
    EXPECT_EQ(read, chunk);

    const std::filesystem::path tests =
        std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path();
    const std::vector<uint8_t> fixture =
        vantor_test::ReadBytes((tests / "interchange/cases/scene-saved-before-pov-settings.yvf").string());
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(QorSceneFile::Read(fixture.data(), static_cast<int64_t>(fixture.size()), read),
              QorSceneFile::Status::kOk);
    // What the new writer makes of the fixture's chunk reads back as the same chunk.
    const std::vector<uint8_t> rewrapped = QorSceneFile::Wrap(read.data(), static_cast<int32_t>(read.size()));
    std::vector<uint8_t> again;
    ASSERT_EQ(QorSceneFile::Read(rewrapped.data(), static_cast<int64_t>(rewrapped.size()), again),
              QorSceneFile::Status::kOk);
    EXPECT_EQ(again, read);

    const std::vector<uint8_t> file = QorSceneFile::Wrap(chunk.data(), static_cast<int32_t>(chunk.size()));
    struct Damage {
        const char* what;
        size_t at;
    };
    const Damage damages[] = {
        {"the zlib header", 12},
        {"a block in the middle", 12 + (file.size() - 12) / 2},
        {"the Adler-32 check", file.size() - 1},
    };
    for (const Damage& damage : damages) {
        std::vector<uint8_t> bad = file;
        bad[damage.at] ^= 0x10;
        EXPECT_EQ(QorSceneFile::Read(bad.data(), static_cast<int64_t>(bad.size()), read),
                  QorSceneFile::Status::kDamaged)
            << damage.what;
        EXPECT_TRUE(read.empty()) << damage.what;
    }
}

// What a sink was handed, piece by piece, and after how many pieces it refuses.
struct Taken {
    std::vector<uint8_t> bytes;
    size_t pieces = 0;
    size_t refuseAt = SIZE_MAX;
};

bool Take(void* context, const uint8_t* bytes, size_t size) {
    auto& taken = *static_cast<Taken*>(context);
    if (taken.pieces++ == taken.refuseAt)
        return false;
    taken.bytes.insert(taken.bytes.end(), bytes, bytes + size);
    return true;
}

// Streamed, the pieces joined in the order they come are the very stream made in memory, whatever
// the threads; a sink that refuses a piece stops the compression.
TEST(ParallelDeflateTest, AStreamHandedOverPieceByPieceIsTheStreamMadeInMemory) {
    for (int32_t threads : {1, 8}) {
        ThreadCount count(threads);
        for (size_t size : {size_t{0}, size_t{100}, kBlock, 5 * kBlock + 777}) {
            const std::vector<uint8_t> input = MeshLikeBytes(size, static_cast<uint32_t>(size) + 3);
            std::vector<uint8_t> whole;
            ASSERT_TRUE(QorParallelDeflate::Compress(input.data(), input.size(), whole));
            Taken taken;
            ASSERT_TRUE(QorParallelDeflate::Compress(input.data(), input.size(), Take, &taken)) << size;
            EXPECT_EQ(taken.bytes, whole) << threads << " threads, " << size << " bytes";
            // The header, each block, the check.
            EXPECT_EQ(taken.pieces, 2 + std::max<size_t>(1, (size + kBlock - 1) / kBlock)) << size;
        }
    }
    const std::vector<uint8_t> input = MeshLikeBytes(6 * kBlock, 11);
    for (size_t refuseAt : {size_t{0}, size_t{3}, size_t{7}}) {
        Taken taken;
        taken.refuseAt = refuseAt;
        EXPECT_FALSE(QorParallelDeflate::Compress(input.data(), input.size(), Take, &taken)) << refuseAt;
        EXPECT_EQ(taken.pieces, refuseAt + 1) << "nothing is handed over after the refusal";
    }
}

// A scene file streamed into a file reads back whole; on a full device the write fails.
TEST(ParallelDeflateTest, AStreamedSceneFileReadsBackAndAFullDeviceFailsIt) {
    const std::vector<uint8_t> chunk = MeshLikeBytes(3 * kBlock + 5, 21);
    const std::string path = vantor_test::MakeTempDir("streamed") + "/scene.yvf";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(QorSceneFile::WriteStreamed(fd, chunk.data(), static_cast<int32_t>(chunk.size())));
    close(fd);
    const std::vector<uint8_t> file = vantor_test::ReadBytes(path);
    EXPECT_EQ(file, QorSceneFile::Wrap(chunk.data(), static_cast<int32_t>(chunk.size())));
    std::vector<uint8_t> read;
    ASSERT_EQ(QorSceneFile::Read(file.data(), static_cast<int64_t>(file.size()), read), QorSceneFile::Status::kOk);
    EXPECT_EQ(read, chunk);

    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(QorSceneFile::WriteStreamed(full, chunk.data(), static_cast<int32_t>(chunk.size())));
    close(full);
}

} // namespace
