// The platform's one way to open a file a reader was given: only a regular file, never waiting in
// the open, and never read past the size it had when opened.

#include "platform/QorFile.h"

#include "support/CallWatchdog.h"
#include "support/NonRegularFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vantor_test::CallWatchdog;
using vantor_test::MakeTempDir;
using vantor_test::SpecialKind;
using vantor_test::WriteBytes;

class QorOpenRegularFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTempDir("regular"); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string Special(SpecialKind kind, const std::string& name) {
        const std::string path = Path(name);
        EXPECT_TRUE(specials_.Make(kind, path)) << path;
        return path;
    }

    std::string dir_;
    vantor_test::NonRegularFiles specials_;
};

TEST_F(QorOpenRegularFileTest, OnlyRegularFilesOpen) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), {1, 2, 3, 4, 5}));
    std::filesystem::create_symlink(Path("a.bin"), Path("link.bin"));
    struct Row {
        std::string path;
        int64_t size; // -1: refused
    };
    const Row rows[] = {
        {Path("a.bin"), 5},
        {Path("link.bin"), 5},
        {Special(SpecialKind::kFifo, "fifo.obj"), -1},
        {"/dev/zero", -1},
        {Special(SpecialKind::kZero, "zero.tga"), -1},
        {Special(SpecialKind::kFolder, "folder.obj"), -1},
        {Special(SpecialKind::kSocket, "socket.ase"), -1},
        {"/dev/null", -1},
        {Path("missing"), -1},
        {"", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        CallWatchdog watchdog("opening " + row.path);
        int64_t size = -7;
        const int fd = QorOpenRegularFile(row.path, &size);
        if (row.size < 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(size, -7);
            QorFile file;
            EXPECT_EQ(file.OpenRead(row.path), 1);
            EXPECT_FALSE(file.IsOpen());
            std::vector<uint8_t> bytes{9};
            EXPECT_FALSE(QorReadWholeFile(row.path, bytes, 1 << 20));
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        ASSERT_GE(fd, 0);
        EXPECT_EQ(size, row.size);
        // A blocking descriptor, closed on exec.
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        close(fd);
    }
}

// A file that grows while it is read ends, for the reader, where it ended at the open: a writer
// that never stops cannot keep a reader going.
TEST_F(QorOpenRegularFileTest, ReadsStopAtTheSizeAtOpen) {
    const std::string path = Path("growing.bin");
    ASSERT_TRUE(WriteBytes(path, {1, 2, 3, 4}));
    QorFile file;
    ASSERT_EQ(file.OpenRead(path), 0);
    {
        std::FILE* more = std::fopen(path.c_str(), "ab");
        ASSERT_NE(more, nullptr);
        const char tail[6] = {5, 6, 7, 8, 9, 10};
        ASSERT_EQ(std::fwrite(tail, 1, sizeof(tail), more), sizeof(tail));
        std::fclose(more);
    }
    EXPECT_EQ(file.GetLength(), 4);
    uint8_t buffer[16] = {};
    int64_t count = 0;
    EXPECT_EQ(file.Read(16, buffer, &count), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(buffer[3], 4);
    // Seeking back reads the same bytes again, and again no more.
    ASSERT_EQ(file.Seek(2), 0);
    EXPECT_EQ(file.Read(16, buffer, &count), 1);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(file.Skip(-1), 0);
    EXPECT_EQ(file.Read(1, buffer, &count), 0);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(file.Read(1, buffer, &count), 1);
    EXPECT_EQ(count, 0);
    // Opened again, the file is its new size.
    ASSERT_EQ(file.OpenRead(path), 0);
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.Read(10, buffer, &count), 0);
}

} // namespace

namespace {

// The bytes a reader asks for, from where it stopped: all of them, what the file holds where it
// ends first, and a failure for a descriptor that reads nothing.
TEST(QorReadFileBytesTest, ReadsFromWhereItStoppedToTheEndOfTheFile) {
    std::vector<uint8_t> bytes(100000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    const std::string path = vantor_test::MakeTempDir("read-bytes") + "/data.bin";
    ASSERT_TRUE(vantor_test::WriteBytes(path, bytes));
    const QorFileDescriptor file(QorOpenRegularFile(path));
    ASSERT_GE(file.Get(), 0);

    std::vector<uint8_t> read(bytes.size() + 50, 0);
    size_t got = 0;
    ASSERT_TRUE(QorReadFileBytes(file.Get(), read.data(), 0, 1000, got));
    EXPECT_EQ(got, 1000u);
    ASSERT_TRUE(QorReadFileBytes(file.Get(), read.data(), 1000, read.size(), got));
    EXPECT_EQ(got, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin()));

    const QorFileDescriptor folder(open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_GE(folder.Get(), 0);
    EXPECT_FALSE(QorReadFileBytes(folder.Get(), read.data(), 0, 10, got));
}

} // namespace
