/*
 * Drives QorFile and the whole-file helpers against real files in a temporary folder and checks
 * both the returned codes and what is left on disk. The int results are 0 for success and 1 for
 * failure. Read reports a byte count, while Write reports a 1 or 0 flag. Much of the group rests
 * on one path: OpenWrite sends data to a hidden temporary beside the target, and Close or the
 * destructor renames it over the target. The tests therefore compare the target's bytes before and
 * after Close and list the folder for leftovers. QorFileTestHooks holds process-wide state, an
 * injected write failure and a folder sync counter, which the fixture and the tests must account
 * for.
 */
#include "platform/QorFile.h"

#include "core/QorString.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vantor_test::MakeTempDir;
using vantor_test::ReadBytes;
using vantor_test::WriteBytes;

// Each byte equals its own offset, so the value of a byte read back tells which position it came
// from.
const std::vector<uint8_t> kTen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

// Hidden files are listed too, so a leftover temporary shows up here. The order is unspecified:
// callers sort the result or expect a single entry.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Every test here may switch on the injected write failure; none may leave it on.
class QorFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = MakeTempDir("file"); }
    // Runs even when an ASSERT has ended the test body early, so a failure armed by
    // FailWritesAfter cannot reach the next test.
    void TearDown() override { QorFileTestHooks::ClearWriteFailure(); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// An empty path is rejected before the current file is given up. The object still reads a.bin from
// its start, so the byte preset to 99 becomes 0. A path that is merely missing does close the old
// file, as MissingFileFailsAndLeavesTheObjectClosed shows.
TEST_F(QorFileTest, EmptyPathFailsAndKeepsTheOpenFile) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), kTen));
    QorFile file;
    ASSERT_EQ(file.OpenRead(Path("a.bin")), 0);
    EXPECT_EQ(file.OpenRead(""), 1);
    EXPECT_EQ(file.OpenWrite(""), 1);
    ASSERT_TRUE(file.IsOpen());
    uint8_t byte = 99;
    EXPECT_EQ(file.Read(1, &byte, nullptr), 0);
    EXPECT_EQ(byte, 0);
}

// "a.bin\0x" would open "a.bin" through the C library: such a path is refused, like an empty one.
TEST_F(QorFileTest, PathWithAZeroByteIsRefused) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), kTen));
    // The zero byte is appended as a counted string, because appending a literal would stop at the
    // zero and lose the rest.
    const std::string cut = Path("a.bin") + std::string(1, '\0') + "x";
    QorFile file;
    EXPECT_EQ(file.OpenRead(cut), 1);
    EXPECT_EQ(file.OpenWrite(cut), 1);
    EXPECT_FALSE(file.IsOpen());
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(QorReadWholeFile(cut, bytes, 1024));
    // Were the path cut at the zero byte, this would overwrite a.bin; the last check proves its
    // ten bytes are untouched.
    EXPECT_FALSE(QorWriteWholeFile(cut, "zz", 2));
    EXPECT_EQ(ReadBytes(Path("a.bin")), kTen);
}

// Here the path is well formed, so the old file is closed before the open fails. Tell and
// GetLength then answer -1, which cannot be mistaken for position 0 or an empty file.
TEST_F(QorFileTest, MissingFileFailsAndLeavesTheObjectClosed) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), kTen));
    QorFile file;
    ASSERT_EQ(file.OpenRead(Path("a.bin")), 0);
    EXPECT_EQ(file.OpenRead(Path("missing.bin")), 1);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetLength(), -1);
}

TEST_F(QorFileTest, EngineStringPaths) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), kTen));
    QorFile file;
    EXPECT_EQ(file.OpenRead(QorString(Path("a.bin"))), 0);
    EXPECT_EQ(file.GetLength(), 10);
    // The same object goes from reading a.bin to writing b.bin without a Close in between.
    EXPECT_EQ(file.OpenWrite(QorString(Path("b.bin"))), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_TRUE(std::filesystem::exists(Path("b.bin")));
    EXPECT_EQ(file.OpenRead(QorString("")), 1);
    EXPECT_EQ(file.OpenRead(static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(file.OpenWrite("relative-folder-that-is-missing/x.bin"), 1);
}

// On Linux a plain read-only open of a folder succeeds, so the reading case needs a refusal of its
// own and not just the error from the system.
TEST_F(QorFileTest, FolderCannotBeOpened) {
    QorFile file;
    EXPECT_EQ(file.OpenRead(dir_), 1);
    EXPECT_EQ(file.OpenWrite(dir_), 1);
    EXPECT_FALSE(file.IsOpen());
}

// GetLength moves the position to 0. After four bytes are read, the next byte is 0 and not 4, so a
// caller who needs the old position must save it first.
TEST_F(QorFileTest, GetLengthReturnsTheSizeAndRewinds) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), kTen));
    QorFile file;
    ASSERT_EQ(file.OpenRead(Path("a.bin")), 0);
    uint8_t skip[4];
    file.Read(4, skip);
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.Tell(), 0);
    uint8_t first = 99;
    file.Read(1, &first);
    EXPECT_EQ(first, 0);
}

// A short read returns 1 but still delivers what there was: from offset 5 of 10, a request for 8
// gives the five bytes 5 to 9. At the end of the file the count is 0. The count may be an int or
// an int64_t.
TEST_F(QorFileTest, ShortReadReportsTheBytesRead) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), kTen));
    QorFile file;
    ASSERT_EQ(file.OpenRead(Path("a.bin")), 0);
    ASSERT_EQ(file.Seek(5), 0);
    uint8_t buffer[8] = {};
    int count = -1;
    EXPECT_EQ(file.Read(8, buffer, &count), 1);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(buffer[4], 9);

    int64_t wideCount = -1;
    EXPECT_EQ(file.Read(4, buffer, &wideCount), 1);
    EXPECT_EQ(wideCount, 0);
}

TEST_F(QorFileTest, SeekSkipAndTell) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), kTen));
    QorFile file;
    ASSERT_EQ(file.OpenRead(Path("a.bin")), 0);
    struct Step {
        bool absolute;
        int64_t offset;
        int64_t expected;
    };
    // Positions run 3, 3+4=7, 7-2=5, 0 and 10. Offset 10 is the end of the file and still a valid
    // place to seek to; a negative absolute offset is refused below.
    const Step steps[] = {{true, 3, 3}, {false, 4, 7}, {false, -2, 5}, {true, 0, 0}, {true, 10, 10}};
    for (const Step& step : steps) {
        EXPECT_EQ(step.absolute ? file.Seek(step.offset) : file.Skip(step.offset), 0);
        EXPECT_EQ(file.Tell(), step.expected);
        EXPECT_EQ(file.GetLastPosition(), step.expected);
    }
    EXPECT_EQ(file.Seek(-1), 1);
    uint8_t byte = 0;
    file.Seek(6);
    file.Read(1, &byte);
    EXPECT_EQ(byte, 6);
}

TEST_F(QorFileTest, WriteThenReadBack) {
    QorFile file;
    ASSERT_EQ(file.OpenWrite(Path("w.bin")), 0);
    int ok = -1;
    EXPECT_EQ(file.Write(static_cast<int64_t>(kTen.size()), kTen.data(), &ok), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(Path("w.bin")), kTen);
    // The temporary was renamed and not copied, so just the target remains.
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"w.bin"});
}

TEST_F(QorFileTest, WritingReplacesTheOldFileOnlyAtClose) {
    ASSERT_TRUE(WriteBytes(Path("w.bin"), kOld));
    QorFile file;
    ASSERT_EQ(file.OpenWrite(Path("w.bin")), 0);
    file.Write(10, kTen.data());
    // The ten new bytes are in the temporary at this point, so another reader still sees the old
    // content.
    EXPECT_EQ(ReadBytes(Path("w.bin")), kOld);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadBytes(Path("w.bin")), kTen);
}

// The rename happens even without a Write. The exists check tells an emptied file from one that
// was removed.
TEST_F(QorFileTest, OpenWriteWithNothingWrittenTruncates) {
    ASSERT_TRUE(WriteBytes(Path("w.bin"), kOld));
    QorFile file;
    ASSERT_EQ(file.OpenWrite(Path("w.bin")), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_TRUE(ReadBytes(Path("w.bin")).empty());
    EXPECT_TRUE(std::filesystem::exists(Path("w.bin")));
}

// Leaving the scope without Close still puts the new file in place, so abandoning a QorFile object
// does not cancel its save.
TEST_F(QorFileTest, DestructorCompletesAnOpenWrite) {
    {
        QorFile file;
        ASSERT_EQ(file.OpenWrite(Path("w.bin")), 0);
        file.Write(3, kOld.data());
    }
    EXPECT_EQ(ReadBytes(Path("w.bin")), kOld);
}

// The replacement is a new file, so the old mode has to be carried over to it. 0640 differs from
// the 0644 that the common umask of 022 would give.
TEST_F(QorFileTest, ModeOfTheReplacedFileIsKept) {
    ASSERT_TRUE(WriteBytes(Path("w.bin"), kOld));
    ASSERT_EQ(chmod(Path("w.bin").c_str(), 0640), 0);
    ASSERT_TRUE(QorWriteWholeFile(Path("w.bin"), kTen.data(), 10));
    struct stat info {};
    ASSERT_EQ(stat(Path("w.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A rename onto the link's own path would replace the link with a plain file, so the target has to
// be resolved first.
TEST_F(QorFileTest, SymbolicLinkIsWrittenThrough) {
    ASSERT_TRUE(WriteBytes(Path("real.bin"), kOld));
    std::filesystem::create_symlink(Path("real.bin"), Path("link.bin"));
    ASSERT_TRUE(QorWriteWholeFile(Path("link.bin"), kTen.data(), 10));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.bin")));
    EXPECT_EQ(ReadBytes(Path("real.bin")), kTen);
}

// A call in the wrong mode returns 1 and sets its output to 0, but does not count as a failed
// write: the writer below still closes with 0 and its file is complete.
TEST_F(QorFileTest, ReadAndWriteOnTheWrongModeDoNothing) {
    ASSERT_TRUE(WriteBytes(Path("a.bin"), kTen));
    QorFile reader;
    ASSERT_EQ(reader.OpenRead(Path("a.bin")), 0);
    int ok = -1;
    EXPECT_EQ(reader.Write(3, kOld.data(), &ok), 1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(reader.Close(), 0);
    EXPECT_EQ(ReadBytes(Path("a.bin")), kTen);

    QorFile writer;
    ASSERT_EQ(writer.OpenWrite(Path("w.bin")), 0);
    uint8_t buffer[4];
    int count = -1;
    EXPECT_EQ(writer.Read(4, buffer, &count), 1);
    EXPECT_EQ(count, 0);
    writer.Write(3, kOld.data());
    EXPECT_EQ(writer.Close(), 0);
    EXPECT_EQ(ReadBytes(Path("w.bin")), kOld);
}

// Outputs are set to 0 on failure too, so a caller never reads a stale count. Closing a closed
// file is a success.
TEST_F(QorFileTest, OperationsOnAClosedFileFail) {
    QorFile file;
    uint8_t buffer[4];
    int count = -1;
    int ok = -1;
    EXPECT_EQ(file.Read(4, buffer, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(file.Write(4, buffer, &ok), 1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(file.Seek(0), 1);
    EXPECT_EQ(file.Skip(1), 1);
    EXPECT_EQ(file.Close(), 0);
}

// Positions past 2 GiB, on a sparse file so that nothing big is written.
TEST_F(QorFileTest, PositionsBeyondTwoGigabytes) {
    // 3 * 2^30 + 7 is 3221225479, above the signed 32-bit maximum of 2147483647, so a position
    // held in an int anywhere would come back wrong.
    const int64_t far = (int64_t{3} << 30) + 7;
    QorFile file;
    ASSERT_EQ(file.OpenWrite(Path("big.bin")), 0);
    ASSERT_EQ(file.Seek(far), 0);
    int ok = 0;
    file.Write(4, kTen.data(), &ok);
    if (ok != 1) {
        file.Close();
        GTEST_SKIP() << "this file system does not take sparse files";
    }
    EXPECT_EQ(file.Tell(), far + 4);
    ASSERT_EQ(file.Close(), 0);

    ASSERT_EQ(file.OpenRead(Path("big.bin")), 0);
    EXPECT_EQ(file.GetLength(), far + 4);
    // GetLength has just rewound to 0, so this relative skip lands on far + 1, where kTen[1] was
    // written.
    ASSERT_EQ(file.Skip(far + 1), 0);
    EXPECT_EQ(file.Tell(), far + 1);
    uint8_t byte = 99;
    file.Read(1, &byte);
    EXPECT_EQ(byte, 1);
    file.Close();
    std::filesystem::remove(Path("big.bin"));
}

TEST_F(QorFileTest, InjectedWriteFailureKeepsTheOldFile) {
    ASSERT_TRUE(WriteBytes(Path("w.bin"), kOld));
    QorFile file;
    ASSERT_EQ(file.OpenWrite(Path("w.bin")), 0);
    // The limit counts bytes: the first write of 4 fits within 6, the second would reach 8 and
    // fails. The failure sticks to the open file, so Close returns 1, drops the temporary and
    // leaves the target alone.
    QorFileTestHooks::FailWritesAfter(6);
    int ok = -1;
    file.Write(4, kTen.data(), &ok);
    EXPECT_EQ(ok, 1);
    file.Write(4, kTen.data(), &ok);
    EXPECT_EQ(ok, 0);
    QorFileTestHooks::ClearWriteFailure();
    file.Write(4, kTen.data(), &ok); // a later good write does not mend the file
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(ReadBytes(Path("w.bin")), kOld);
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"w.bin"});
}

TEST_F(QorFileTest, WholeFileWriteFailureKeepsTheOldFile) {
    ASSERT_TRUE(WriteBytes(Path("w.bin"), kOld));
    // With a limit of 0 the first byte already fails.
    QorFileTestHooks::FailWritesAfter(0);
    EXPECT_FALSE(QorWriteWholeFile(Path("w.bin"), kTen.data(), 10));
    QorFileTestHooks::ClearWriteFailure();
    EXPECT_EQ(ReadBytes(Path("w.bin")), kOld);
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"w.bin"});
}

TEST_F(QorFileTest, MissingFolderFails) {
    QorFile file;
    EXPECT_EQ(file.OpenWrite(Path("no/such/folder/w.bin")), 1);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(QorWriteWholeFile(Path("no/such/folder/w.bin"), kTen.data(), 10));
    // Missing parent folders are not created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(Path("no")));
}

TEST_F(QorFileTest, FolderWithoutWritePermissionFails) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ASSERT_TRUE(WriteBytes(Path("w.bin"), kOld));
    // The file itself stays writable; what is denied is creating the temporary beside it. The mode
    // is put back before the checks so that the folder does not stay locked.
    ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
    const bool written = QorWriteWholeFile(Path("w.bin"), kTen.data(), 10);
    chmod(dir_.c_str(), 0700);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(Path("w.bin")), kOld);
}

TEST_F(QorFileTest, WholeFileRoundTripAndSizeLimit) {
    ASSERT_TRUE(QorWriteWholeFile(Path("w.bin"), kTen.data(), 10));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(QorReadWholeFile(Path("w.bin"), bytes, 10));
    EXPECT_EQ(bytes, kTen);
    EXPECT_FALSE(QorReadWholeFile(Path("w.bin"), bytes, 9));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(QorReadWholeFile(Path("missing.bin"), bytes, 100));

    ASSERT_TRUE(QorWriteWholeFile(Path("empty.bin"), nullptr, 0));
    EXPECT_TRUE(QorReadWholeFile(Path("empty.bin"), bytes, 0));
    EXPECT_TRUE(bytes.empty());
}

// Sets a file's times the given seconds back.
void Age(const std::string& path, int seconds) {
    // An ASSERT in here returns from this helper and not from the calling test, though the failure
    // is still recorded.
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const struct timespec times[2] = {{info.st_atime - seconds, 0}, {info.st_mtime - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Fault: a save killed between its first write and its rename left its hidden temporary beside
// the target for good. The next save in that folder removes such temporaries once they are a
// minute old and their process is gone; a live process's, a fresh one, other files and other
// folders stay.
TEST_F(QorFileTest, StaleTemporaryOfAKilledSaveIsRemovedByTheNextSave) {
    ASSERT_TRUE(WriteBytes(Path("scene.yvf"), kOld));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QorFile file;
        if (file.OpenWrite(Path("scene.yvf")) == 0)
            file.Write(10, kTen.data());
        // SIGKILL runs no destructor, which would otherwise complete the save. The _exit is
        // reached just if the signal could not be raised, and the WIFSIGNALED check then fails.
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    // The child must be reaped, since an unreaped process still holds its id and would look alive.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> names = FolderEntries(dir_);
    ASSERT_EQ(names.size(), 2u);
    const std::string killed = names[0] == "scene.yvf" ? names[1] : names[0];
    ASSERT_EQ(killed.rfind(".scene.yvf.tmp-" + std::to_string(child) + "-", 0), 0u) << killed;
    EXPECT_EQ(ReadBytes(Path("scene.yvf")), kOld);

    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(getpid());
    const std::string other = MakeTempDir("other");
    // Each of these fails one condition for removal: the first is too young, the second carries a
    // live process id, the third does not end in a number, the fourth has no leading dot, and the
    // last is a finished file.
    const std::vector<std::string> kept = {".fresh.yvf.tmp-" + dead + "-3", ".mine.yvf.tmp-" + live + "-7",
                                           ".notes.tmp-" + dead + "-x", "plain.tmp-" + dead + "-1", "scene.yvf"};
    for (const std::string& name : kept) {
        if (name != "scene.yvf") {
            ASSERT_TRUE(WriteBytes(Path(name), kTen));
        }
        if (name.rfind(".fresh", 0) != 0)
            Age(Path(name), 120);
    }
    Age(Path(killed), 120);
    ASSERT_TRUE(WriteBytes(other + "/.scene.yvf.tmp-" + dead + "-0", kTen));
    Age(other + "/.scene.yvf.tmp-" + dead + "-0", 120);

    // The save goes to another target than the killed one, which shows that the clean-up covers
    // the folder and not just temporaries of the same name.
    ASSERT_TRUE(QorWriteWholeFile(Path("other.yvf"), kTen.data(), 10));
    names = FolderEntries(dir_);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    expected.push_back("other.yvf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(FolderEntries(other).size(), 1u);
}

// The rename is followed by a sync of the folder; a failed save syncs nothing.
TEST_F(QorFileTest, FolderIsSyncedAfterTheRename) {
    // The counter belongs to the process and earlier tests have raised it, so differences are
    // compared.
    const int64_t before = QorFileTestHooks::FolderSyncCount();
    ASSERT_TRUE(QorWriteWholeFile(Path("w.bin"), kTen.data(), 10));
    EXPECT_EQ(QorFileTestHooks::FolderSyncCount(), before + 1);
    QorFileTestHooks::FailWritesAfter(0);
    EXPECT_FALSE(QorWriteWholeFile(Path("w.bin"), kTen.data(), 10));
    EXPECT_EQ(QorFileTestHooks::FolderSyncCount(), before + 1);
}

} // namespace
