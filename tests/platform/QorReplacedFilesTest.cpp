// The files a piece of work writes, taken back as one: an old file comes back under its name
// (through a symbolic link, the file it points to), a new one goes, and kept or taken back no
// second name is left in the folder. Only writes inside a scope are noted.

#include "platform/QorReplacedFiles.h"

#include "platform/QorFile.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vantor_test::ReadBytes;
using vantor_test::WriteBytes;

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<uint8_t> kNew = {'n', 'e', 'w', '!'};
const std::vector<uint8_t> kNewer = {'n', 'e', 'w', 'e', 'r'};

class QorReplacedFilesTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // As a writer of the work writes: noted, then replaced whole.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        QorReplacedFiles::NoteWrite(Path(name));
        QorFile file;
        ASSERT_EQ(file.OpenWrite(Path(name)), 0);
        ASSERT_EQ(file.Write(static_cast<int64_t>(bytes.size()), bytes.data()), 0);
        ASSERT_EQ(file.Close(), 0);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder_ = vantor_test::MakeTempDir("replaced");
};

TEST_F(QorReplacedFilesTest, TakenBackTheOldFileReturnsAndANewOneGoes) {
    ASSERT_TRUE(WriteBytes(Path("old.txt"), kOld));
    QorReplacedFiles files;
    {
        const QorReplacedFiles::Scope noting(files);
        Write("old.txt", kNew);
        Write("new.txt", kNew);
        // Written twice: the file before the work comes back, not the first write.
        Write("old.txt", kNewer);
    }
    EXPECT_EQ(ReadBytes(Path("old.txt")), kNewer);
    files.TakeBack();
    EXPECT_EQ(ReadBytes(Path("old.txt")), kOld);
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.txt"});
}

TEST_F(QorReplacedFilesTest, KeptWhatWasWrittenStaysAndNoSecondNameIsLeft) {
    ASSERT_TRUE(WriteBytes(Path("old.txt"), kOld));
    {
        QorReplacedFiles files;
        const QorReplacedFiles::Scope noting(files);
        Write("old.txt", kNew);
        Write("new.txt", kNew);
    }
    EXPECT_EQ(ReadBytes(Path("old.txt")), kNew);
    EXPECT_EQ(ReadBytes(Path("new.txt")), kNew);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"new.txt", "old.txt"}));
}

// A write that never replaced its file (the work ran out before it closed) leaves it as it was.
TEST_F(QorReplacedFilesTest, TakenBackAFileThatWasNotReplacedStaysWithNoSecondName) {
    ASSERT_TRUE(WriteBytes(Path("old.txt"), kOld));
    QorReplacedFiles files;
    {
        const QorReplacedFiles::Scope noting(files);
        QorReplacedFiles::NoteWrite(Path("old.txt"));
        QorReplacedFiles::NoteWrite(Path("never.txt"));
    }
    files.TakeBack();
    EXPECT_EQ(ReadBytes(Path("old.txt")), kOld);
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.txt"});
}

TEST_F(QorReplacedFilesTest, ThroughASymbolicLinkTheFileItPointsToComesBack) {
    ASSERT_TRUE(WriteBytes(Path("target.txt"), kOld));
    std::filesystem::create_symlink(Path("target.txt"), Path("link.txt"));
    QorReplacedFiles files;
    {
        const QorReplacedFiles::Scope noting(files);
        Write("link.txt", kNew);
    }
    ASSERT_EQ(ReadBytes(Path("target.txt")), kNew);
    files.TakeBack();
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.txt")));
    EXPECT_EQ(ReadBytes(Path("target.txt")), kOld);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.txt", "target.txt"}));
}

TEST_F(QorReplacedFilesTest, OutsideAScopeNothingIsNoted) {
    ASSERT_TRUE(WriteBytes(Path("old.txt"), kOld));
    QorReplacedFiles files;
    { const QorReplacedFiles::Scope noting(files); }
    Write("old.txt", kNew);
    files.TakeBack();
    EXPECT_EQ(ReadBytes(Path("old.txt")), kNew);
}

} // namespace
