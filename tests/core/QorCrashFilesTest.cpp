/*
 * Checks how the crash files are written, packed and cleaned up, by calling the QorCrashFiles
 * functions on temporary folders and reading back what they leave on disk. The tests feed scenes
 * and histories in through registered callbacks. Those callbacks, the change stamp and the stamp
 * of the last ready copy are held for the whole process, so they outlast a test unless it clears
 * them. Several tests fork: some through the snapshot calls, others to get the id of a process
 * that has ended or still runs. The report tests add scripted prompts and small shell scripts in
 * place of a mail program, so that no one is asked and nothing is mailed.
 */
#include "core/QorCrashFiles.h"
#include "core/QorSceneFile.h"

#include "platform/QorPrompts.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

namespace {

using QorCrashFiles::PathOf;
using QorCrashFiles::PrepareResult;

// A missing file reads as an empty string here, just like an empty one. A test that must tell the
// two apart calls stat instead.
std::string FileText(const std::string& path) {
    const std::vector<uint8_t> bytes = vantor_test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The assertion needs a function returning void, and on failure it leaves Put alone: the calling
// test goes on to its next line.
void Put(const std::string& path, const std::string& text) {
    ASSERT_TRUE(vantor_test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
}

// The single quotes keep a path with spaces in one piece for the shell, so the path itself must
// hold no single quote. If the pipe can't be opened the result is empty, and the callers then find
// no names.
std::string UnzipList(const std::string& archive) {
    std::string out;
    if (std::FILE* pipe = popen(("unzip -l '" + archive + "'").c_str(), "r")) {
        char buffer[512];
        // A line longer than 511 characters comes in several pieces, which appending joins again.
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The names unzip lists, in order.
std::vector<std::string> ArchiveNames(const std::string& archive) {
    std::vector<std::string> names;
    const std::string list = UnzipList(archive);
    // A name counts only after a space, which is how unzip sets off its name column; one after a
    // slash belongs to a path. The 16 characters are the 13 of "Vantor_crash." and a three-letter
    // extension, so a longer extension would be cut.
    for (size_t at = list.find("Vantor_crash."); at != std::string::npos; at = list.find("Vantor_crash.", at + 1))
        if (at > 0 && list[at - 1] == ' ')
            names.push_back(list.substr(at, 16));
    if (!names.empty() && names.front() == "Vantor_crash.zip")
        names.erase(names.begin()); // the "Archive:" line
    return names;
}

// The writers are process-wide: every test leaves them unset.
class QorCrashFilesTest : public testing::Test {
protected:
    // Runs after the locals of the test body are gone. Callbacks that captured them by reference
    // may still be registered at that moment, so they are dropped here before another test could
    // call them.
    void TearDown() override {
        QorCrashFiles::SetSceneSaver({});
        QorCrashFiles::SetEventHistoryWriter({});
        QorCrashFiles::SetCommandHistoryWriter({});
    }
    // GoogleTest builds a new fixture object for each test, so the folder is made anew and no
    // files carry over.
    std::string folder_ = vantor_test::MakeTempDir("crashfiles");
};

// The expected file is a 12-byte header, made of four letters, the plain size and the compressed
// size, followed by one zlib stream that runs to the end of the file.
TEST_F(QorCrashFilesTest, EmergencySceneHasTheSceneFileLayout) {
    const std::string chunk(5000, 'x');
    QorCrashFiles::SetSceneSaver([&](std::vector<uint8_t>& out) {
        out.assign(chunk.begin(), chunk.end());
        return true;
    });
    const std::string path = PathOf(QorCrashFiles::kSceneName, folder_);
    ASSERT_TRUE(QorCrashFiles::WriteEmergencyScene(path));
    const std::vector<uint8_t> file = vantor_test::ReadBytes(path);
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "YVF1");
    // Puts four bytes together with the lowest first, whatever the byte order of the machine: 5000
    // is 0x1388 and is stored as 88 13 00 00.
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    EXPECT_EQ(u32(4), 5000u);
    EXPECT_EQ(u32(8), file.size() - 12);
    std::vector<uint8_t> plain(5000);
    // Goes in as the room in the buffer and comes back as the length written. With less room than
    // the data needs, uncompress reports an error instead of Z_OK.
    uLongf size = 5000;
    ASSERT_EQ(uncompress(plain.data(), &size, file.data() + 12, static_cast<uLong>(file.size() - 12)), Z_OK);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), chunk);
}

// Having no saver and having one that returns false are treated alike: the call succeeds and the
// file is empty. The "old" text shows that earlier contents are cleared even when there is nothing
// to put in their place.
TEST_F(QorCrashFilesTest, EmergencySceneStaysEmptyWithoutASceneToSave) {
    const std::string path = PathOf(QorCrashFiles::kSceneName, folder_);
    EXPECT_TRUE(QorCrashFiles::WriteEmergencyScene(path));
    EXPECT_TRUE(FileText(path).empty());
    QorCrashFiles::SetSceneSaver([](std::vector<uint8_t>&) { return false; });
    Put(path, "old");
    EXPECT_TRUE(QorCrashFiles::WriteEmergencyScene(path));
    EXPECT_TRUE(FileText(path).empty());
}

TEST_F(QorCrashFilesTest, ChildFilesComeFromTheRegisteredWriters) {
    QorCrashFiles::SetEventHistoryWriter([](const std::string& path) {
        Put(path, "events");
        return true;
    });
    // A failing writer still leaves an (empty) file for the archive.
    QorCrashFiles::SetCommandHistoryWriter([](const std::string&) { return false; });
    QorCrashFiles::WriteChildFiles(folder_.c_str());
    EXPECT_EQ(FileText(PathOf(QorCrashFiles::kEventHistoryName, folder_)), "events");
    // Reading the file would not do here, since a missing one also reads as empty; stat succeeding
    // with size 0 proves that it exists.
    struct stat st;
    ASSERT_EQ(stat(PathOf(QorCrashFiles::kCommandHistoryName, folder_).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // No scene to save leaves no scene file: an empty one would only be refused by the next open.
    EXPECT_NE(stat(PathOf(QorCrashFiles::kSceneName, folder_).c_str(), &st), 0);
}

// The copy is made by a forked image of the process, never by another thread of it: the saver
// runs in another process, and what it saved there is the ready copy here.
TEST_F(QorCrashFilesTest, ReadyCopiesAreSavedInAForkedImageAndCompressedHere) {
    const pid_t self = getpid();
    QorCrashFiles::SetSceneSaver([self](std::vector<uint8_t>& out) {
        const std::string text = getpid() != self ? "saved in a child" : "saved in the process";
        out.assign(text.begin(), text.end());
        return true;
    });
    QorCrashFiles::SetEventHistoryWriter([](const std::string& path) {
        Put(path, "events");
        return true;
    });
    QorCrashFiles::SetCommandHistoryWriter([](const std::string& path) {
        Put(path, "commands");
        return true;
    });
    // The stamp stands for the last change to the scene. A copy keeps the stamp it was started
    // under and is current while the two are equal: 41 against 41 is, 41 against 42 is not.
    int64_t stamp = 41;
    QorCrashFiles::SetChangeStamp([&stamp] { return stamp; });
    ASSERT_TRUE(QorCrashFiles::StartSnapshot(folder_));
    // The copy is made in another process, so its result can be relied on here only after this
    // wait.
    ASSERT_TRUE(QorCrashFiles::WaitSnapshot());
    EXPECT_FALSE(QorCrashFiles::SnapshotRunning());
    EXPECT_EQ(QorCrashFiles::SnapshotStamp(), 41);
    EXPECT_TRUE(QorCrashFiles::SnapshotIsCurrent());
    stamp = 42;
    EXPECT_FALSE(QorCrashFiles::SnapshotIsCurrent());
    // No scratch file stays behind.
    int left = 0;
    // Searching backwards from position 0 can match only at the very start, so this counts names
    // that begin with the prefix and not those that merely contain it.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        left += entry.path().filename().string().rfind("Vantor_snapshot", 0) == 0 ? 1 : 0;
    EXPECT_EQ(left, 0);
    // The function reads a local of this test, and TearDown does not clear it, so it has to go
    // before the local does.
    QorCrashFiles::SetChangeStamp({});
}

// Closing the program ends a copy in flight: nothing it was making is handed over.
TEST_F(QorCrashFilesTest, ACancelledCopyHandsNothingOver) {
    const pid_t self = getpid();
    // The sleep applies to the forked image alone and keeps the copy unfinished for two seconds,
    // long enough for the cancel below to meet it in flight.
    QorCrashFiles::SetSceneSaver([self](std::vector<uint8_t>& out) {
        if (getpid() != self)
            std::this_thread::sleep_for(std::chrono::seconds(2));
        out.assign(10, 'c');
        return true;
    });
    int64_t stamp = 5;
    QorCrashFiles::SetChangeStamp([&stamp] { return stamp; });
    // Read rather than assumed: the stamp of the last copy is not reset between tests, so an
    // earlier test in the same run may have left one, such as 41.
    const int64_t before = QorCrashFiles::SnapshotStamp();
    ASSERT_TRUE(QorCrashFiles::StartSnapshot(folder_));
    QorCrashFiles::CancelSnapshot();
    EXPECT_FALSE(QorCrashFiles::SnapshotRunning());
    EXPECT_EQ(QorCrashFiles::SnapshotStamp(), before);
    // The next copy is made as usual.
    QorCrashFiles::SetSceneSaver([](std::vector<uint8_t>& out) {
        out.assign(10, 'd');
        return true;
    });
    // No wait follows, unlike after StartSnapshot: the copy has to be complete, stamp included,
    // when this call returns.
    QorCrashFiles::TakeSnapshot(folder_);
    EXPECT_EQ(QorCrashFiles::SnapshotStamp(), 5);
    QorCrashFiles::SetChangeStamp({});
}

// At a crash the child saves the scene afresh only when the ready copy (which the capture wrote
// first) is older than the last change, and a fresh save that fails leaves that copy in place.
TEST_F(QorCrashFilesTest, ChildSavesTheSceneOnlyWhenTheReadyCopyIsOlderThanTheLastChange) {
    // Counts saver calls made in this process. The forked image that makes the ready copy raises
    // its own copy of the counter, which is why the count is still 0 after TakeSnapshot.
    int saves = 0;
    bool fails = false;
    QorCrashFiles::SetSceneSaver([&](std::vector<uint8_t>& out) {
        ++saves;
        out.assign(100, 's');
        return !fails;
    });
    int64_t stamp = 7;
    QorCrashFiles::SetChangeStamp([&stamp] { return stamp; });
    QorCrashFiles::TakeSnapshot(folder_);
    ASSERT_EQ(QorCrashFiles::SnapshotStamp(), 7);
    const std::string scene = PathOf(QorCrashFiles::kSceneName, folder_);
    // Stands in for the file that the capture writes before the child runs. Its text is no valid
    // scene, so any rewrite would show.
    Put(scene, "ready copy");
    QorCrashFiles::WriteChildFiles(folder_.c_str());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(FileText(scene), "ready copy");

    // The ready copy carries stamp 7, so a change at 8 makes it out of date and the saver is
    // called. It fills its buffer and then reports failure, and those 100 bytes must not reach the
    // file.
    stamp = 8;
    fails = true;
    QorCrashFiles::WriteChildFiles(folder_.c_str());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(FileText(scene), "ready copy");

    fails = false;
    // Nothing has renewed the ready copy since, so 7 still differs from 8 and the saver runs a
    // second time, now with success.
    QorCrashFiles::WriteChildFiles(folder_.c_str());
    EXPECT_EQ(saves, 2);
    std::vector<uint8_t> chunk;
    const std::vector<uint8_t> file = vantor_test::ReadBytes(scene);
    // Compares the unpacked scene rather than the raw file, so the check does not hang on how zlib
    // happened to compress it.
    ASSERT_TRUE(QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), chunk));
    EXPECT_EQ(chunk, std::vector<uint8_t>(100, 's'));
    QorCrashFiles::SetChangeStamp({});
}

// The id of a process that has ended, and of one that runs until the end of the test.
struct Processes {
    // The first child is waited for, because an ended process that has not been reaped keeps its
    // id and would still look alive. A failed fork or wait leaves a negative id, which the tests
    // must check before using the object.
    Processes() {
        ended = fork();
        // Leaves without running the exit handlers or flushing the output buffers that the child
        // inherited from the test program.
        if (ended == 0)
            _exit(0);
        if (ended > 0 && waitpid(ended, nullptr, 0) != ended)
            ended = -1;
        running = fork();
        if (running == 0) {
            // Sleeps until a signal comes. Should the call return, the exit after it keeps the
            // child from running on into the test as a second copy of it.
            pause();
            _exit(0);
        }
    }
    // The check matters: kill with -1 would signal every process the user is allowed to signal.
    // The wait afterwards reaps the child.
    ~Processes() {
        if (running > 0) {
            kill(running, SIGKILL);
            waitpid(running, nullptr, 0);
        }
    }
    pid_t ended = -1;
    pid_t running = -1;
};

// At start only the scratch files of copies whose process has ended go: another running
// instance shares the crash folder and is still making its copy. The temporaries of writes a kill
// cut short go too, however new (their names carry their writer's id).
TEST_F(QorCrashFilesTest, StartRemovesOnlyScratchFilesOfProcessesNotRunning) {
    // Has to live until the cleanup has run, as its destructor ends the process that must count as
    // running.
    const Processes processes;
    ASSERT_GT(processes.ended, 0);
    ASSERT_GT(processes.running, 0);
    const pid_t ended = processes.ended;
    const pid_t running = processes.running;
    const std::string gone = std::to_string(ended);
    // To be removed, a scratch name needs the exact prefix, digits alone as the id, and the ending
    // .yeh.tmp or .ysh.tmp. For names that start with a dot, the id after ".tmp-" decides, and the
    // number behind it plays no part. Files of the running child and of the test process itself
    // stay.
    const struct {
        std::string name;
        bool stays;
    } files[] = {
        {"Vantor_snapshot_" + gone + ".yeh.tmp", false},
        {"Vantor_snapshot_" + gone + ".ysh.tmp", false},
        {"Vantor_snapshot_" + std::to_string(running) + ".yeh.tmp", true},
        {"Vantor_snapshot_" + std::to_string(getpid()) + ".ysh.tmp", true},
        // Not a copy's scratch file.
        {"Vantor_snapshot_" + gone + ".yvf.tmp", true},
        {"Vantor_snapshot_" + gone + "x.yeh.tmp", true},
        {"Vantor_snapshot_.yeh.tmp", true},
        {"Vantor_crash.yeh", true},
        {".Vantor_snapshot_" + gone + ".yeh.tmp.tmp-" + gone + "-3", false},
        {".Vantor_crash.ysh.tmp-" + gone + "-0", false},
        {".Vantor_snapshot_" + std::to_string(running) + ".yeh.tmp.tmp-" + std::to_string(running) + "-1", true},
        {".Vantor_crash.yeh.tmp-" + std::to_string(getpid()) + "-2", true},
    };
    for (const auto& f : files)
        Put(PathOf(f.name.c_str(), folder_), "scratch");
    QorCrashFiles::RemoveStaleScratchFiles(folder_);
    for (const auto& f : files) {
        struct stat st;
        // Compares existence with the expected outcome, so a file wrongly kept fails as well as
        // one wrongly removed.
        EXPECT_EQ(stat(PathOf(f.name.c_str(), folder_).c_str(), &st) == 0, f.stays) << f.name;
    }
}

// A crash cut short by a kill may leave the partial file of its newest scene: at start a whole one
// (by the scene file's own check) becomes the crash's scene when there is none or it is no newer
// (the ready copy is written before the child's fresh save), any other left by a process that has
// ended is removed, and one whose process still runs (a crash being written) stays as it is.
TEST_F(QorCrashFilesTest, StartTurnsAWholePartialSceneIntoTheCrashSceneAndRemovesTheOthers) {
    const Processes processes;
    ASSERT_GT(processes.ended, 0);
    ASSERT_GT(processes.running, 0);
    const pid_t ended = processes.ended;
    const pid_t running = processes.running;
    const std::string chunk(3000, 'w');
    const std::vector<uint8_t> whole =
        QorSceneFile::Wrap(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<int32_t>(chunk.size()));
    ASSERT_FALSE(whole.empty());
    // Half of the bytes leaves the compressed data without its end, so the scene file's check must
    // refuse it.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    const std::string later(2000, 'l');
    const std::vector<uint8_t> newer =
        QorSceneFile::Wrap(reinterpret_cast<const uint8_t*>(later.data()), static_cast<int32_t>(later.size()));
    // Not a valid scene, yet expected to survive when it is the newer file: a crash scene already
    // in place is weighed by its time and by not being empty, not by its contents.
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    const std::string gone = std::to_string(ended);
    const std::string runs = std::to_string(running);
    // A partial name without an id has no process to ask about and is handled as left over. When
    // several partials are whole, the newest wins. A partial history is removed and never put in
    // place, and a name that does not begin as a crash file's is left alone.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files; // each written after the one before
        std::vector<uint8_t> scene;     // what Vantor_crash.yvf holds afterwards (empty: none)
        std::vector<std::string> stays; // besides it
    } cases[] = {
        {"a whole scene", {{"Vantor_crash.yvf." + gone + ".partial", whole}}, whole, {}},
        {"as older crashes named it", {{"Vantor_crash.yvf.partial", whole}}, whole, {}},
        {"a scene cut short", {{"Vantor_crash.yvf." + gone + ".partial", cut}}, {}, {}},
        {"a child's fresh scene over the ready copy",
         {{"Vantor_crash.yvf", earlier}, {"Vantor_crash.yvf." + gone + ".partial", whole}},
         whole,
         {}},
        {"a ready copy newer than the scene",
         {{"Vantor_crash.yvf." + gone + ".partial", whole}, {"Vantor_crash.yvf", earlier}},
         earlier,
         {}},
        {"a cut fresh scene beside the ready copy",
         {{"Vantor_crash.yvf", earlier}, {"Vantor_crash.yvf." + gone + ".partial", cut}},
         earlier,
         {}},
        {"a running child's scene beside the ready copy",
         {{"Vantor_crash.yvf", earlier}, {"Vantor_crash.yvf." + runs + ".partial", whole}},
         earlier,
         {"Vantor_crash.yvf." + runs + ".partial"}},
        {"the ready copy's and the child's, both whole",
         {{"Vantor_crash.yvf", earlier},
          {"Vantor_crash.yvf." + gone + ".partial", whole},
          {"Vantor_crash.yvf.partial", newer}},
         newer,
         {}},
        {"a history", {{"Vantor_crash.yeh." + gone + ".partial", earlier}}, {}, {}},
        {"a whole scene beside the empty one a failed save left",
         {{"Vantor_crash.yvf." + gone + ".partial", whole}, {"Vantor_crash.yvf", {}}},
         whole,
         {}},
        {"two whole scenes",
         {{"Vantor_crash.yvf." + gone + ".partial", whole}, {"Vantor_crash.yvf.partial", newer}},
         newer,
         {}},
        {"a running process's",
         {{"Vantor_crash.yvf." + runs + ".partial", whole}},
         {},
         {"Vantor_crash.yvf." + runs + ".partial"}},
        {"not a crash file's", {{"Other.yvf." + gone + ".partial", whole}}, {}, {"Other.yvf." + gone + ".partial"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that what one leaves behind cannot count in the next.
        const std::string folder = vantor_test::MakeTempDir("partials");
        // Files written in quick succession could get equal times, so the times are set by hand:
        // the first file is dated 99 seconds back, the second 98, the third 97. All lie in the
        // past, and the order in the table decides which is newer.
        auto written = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(100);
        for (const auto& [name, bytes] : c.files) {
            ASSERT_TRUE(vantor_test::WriteBytes(PathOf(name.c_str(), folder), bytes));
            std::filesystem::last_write_time(PathOf(name.c_str(), folder), written += std::chrono::seconds(1));
        }
        QorCrashFiles::RemoveStaleScratchFiles(folder);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != "Vantor_crash.yvf")
                left.push_back(entry.path().filename().string());
        // The order of a directory listing is unspecified. The comparison holds because no case
        // expects more than one file besides the scene; a case with two would need sorting first.
        EXPECT_EQ(left, c.stays);
        // A missing file reads as no bytes, which is how the table writes that no scene is
        // expected.
        EXPECT_EQ(vantor_test::ReadBytes(PathOf(QorCrashFiles::kSceneName, folder)), c.scene);
    }
}

// Carriage returns before a line feed go, a last line without a line feed gets one, and empty
// lines are kept. An empty text stays empty and gains no line feed of its own.
TEST_F(QorCrashFilesTest, DescriptionLinesEachEndWithOneLineFeed) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"one\ntwo\nthree", "one\ntwo\nthree\n"},
        {"one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree\n"},
        {"", ""},
        {"\n\n", "\n\n"},
    };
    for (const auto& c : cases) {
        // The same path serves all the cases, so each write must also replace the longer text of
        // the one before: the empty case has to leave nothing of "three".
        const std::string path = PathOf(QorCrashFiles::kDescriptionName, folder_);
        ASSERT_TRUE(QorCrashFiles::WriteDescription(path, c.text));
        EXPECT_EQ(FileText(path), c.written) << c.text;
    }
    // A line far beyond any fixed buffer is kept whole.
    const std::string longLine(5000, 'a');
    ASSERT_TRUE(QorCrashFiles::WriteDescription(PathOf(QorCrashFiles::kDescriptionName, folder_), longLine));
    EXPECT_EQ(FileText(PathOf(QorCrashFiles::kDescriptionName, folder_)), longLine + "\n");
    // Folders that do not exist are not created; the write reports failure instead.
    EXPECT_FALSE(QorCrashFiles::WriteDescription(folder_ + "/missing/folder/x.dsc", "text"));
}

TEST_F(QorCrashFilesTest, ArchiveHoldsTheFiveFilesInOrderButNotTheScene) {
    // The files are created in another order than the archive lists them, so the order found there
    // comes from the packing and not from the folder.
    for (const char* name :
         {QorCrashFiles::kSceneName, QorCrashFiles::kCommandHistoryName, QorCrashFiles::kEventHistoryName,
          QorCrashFiles::kDescriptionName, QorCrashFiles::kReportName, QorCrashFiles::kDumpName})
        Put(PathOf(name, folder_), std::string("contents of ") + name);
    // An archive left from before must neither stop the packing nor add entries to the new one.
    Put(PathOf(QorCrashFiles::kArchiveName, folder_), "an older archive");
    ASSERT_TRUE(QorCrashFiles::PackArchive(folder_));
    const std::vector<std::string> expected = {"Vantor_crash.dmp", "Vantor_crash.txt", "Vantor_crash.dsc",
                                               "Vantor_crash.yeh", "Vantor_crash.ysh"};
    EXPECT_EQ(ArchiveNames(PathOf(QorCrashFiles::kArchiveName, folder_)), expected);
}

// A missing file is skipped without failing the whole. Packing fails when there is nothing to
// pack, whether the folder is empty or does not exist.
TEST_F(QorCrashFilesTest, ArchiveLeavesOutMissingFilesAndFailsWithNone) {
    Put(PathOf(QorCrashFiles::kDescriptionName, folder_), "text\n");
    Put(PathOf(QorCrashFiles::kReportName, folder_), "report");
    ASSERT_TRUE(QorCrashFiles::PackArchive(folder_));
    const std::vector<std::string> expected = {"Vantor_crash.txt", "Vantor_crash.dsc"};
    EXPECT_EQ(ArchiveNames(PathOf(QorCrashFiles::kArchiveName, folder_)), expected);
    EXPECT_FALSE(QorCrashFiles::PackArchive(vantor_test::MakeTempDir("empty")));
    EXPECT_FALSE(QorCrashFiles::PackArchive(folder_ + "/no/such/folder"));
}

// A mail program of our own records its arguments, one a line, in its folder.
class PrepareReportTest : public QorCrashFilesTest {
protected:
    void SetUp() override {
        mail_ = folder_ + "/fake-mail";
        // The script finds its folder from its own path, so the record lands beside it wherever
        // the temporary folder is. Quoting "$@" keeps an argument with spaces on one line. The
        // file appears as soon as the script runs, so its absence means that the program was never
        // started.
        Put(mail_, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/mail.args\"\n");
        // The script is started as a program, which needs the execute permission.
        chmod(mail_.c_str(), 0755);
        failingMail_ = folder_ + "/failing-mail";
        // Starts normally but ends with a status other than 0, which has to count as a failed
        // send.
        Put(failingMail_, "#!/bin/sh\nexit 3\n");
        chmod(failingMail_.c_str(), 0755);
        // The description is left out because PrepareReport writes it from its own text; with
        // these four it makes the five files of the archive.
        for (const char* name : {QorCrashFiles::kReportName, QorCrashFiles::kDumpName, QorCrashFiles::kEventHistoryName,
                                 QorCrashFiles::kCommandHistoryName})
            Put(PathOf(name, folder_), name);
    }
    std::string Archive() const { return PathOf(QorCrashFiles::kArchiveName, folder_); }

    QorScriptedPrompts prompts_;
    // Holds a pointer to prompts_, so it must stay declared after it: members are built in this
    // order and destroyed in reverse, which keeps the prompts alive for as long as the scope uses
    // them.
    QorPromptsScope scope_{&prompts_};
    std::string mail_;
    std::string failingMail_;
};

// An empty address means that there is no one to send to, so the user gets a plain message with an
// OK button instead of a question, and no answer has to be queued.
TEST_F(PrepareReportTest, WithoutAnAddressTheArchiveIsWrittenAndNothingIsSent) {
    EXPECT_EQ(QorCrashFiles::PrepareReport("a\nb\nc", "", folder_, mail_), PrepareResult::kWritten);
    EXPECT_EQ(FileText(PathOf(QorCrashFiles::kDescriptionName, folder_)), "a\nb\nc\n");
    EXPECT_EQ(ArchiveNames(Archive()).size(), 5u);
    ASSERT_EQ(prompts_.Messages().size(), 1u);
    EXPECT_EQ(prompts_.Messages()[0].text, "The report file has been created at \"" + Archive() + "\".");
    EXPECT_EQ(prompts_.Messages()[0].buttons, QorPromptButtons::kOk);
    EXPECT_TRUE(vantor_test::ReadBytes(folder_ + "/mail.args").empty());
}

TEST_F(PrepareReportTest, YesSendsTheArchiveWithAnArgumentVector) {
    prompts_.QueueAnswer(QorPromptAnswer::kYes);
    // Shell characters in the address reach the program as they are.
    const std::string address = "support@example.org; touch '" + folder_ + "/owned'";
    EXPECT_EQ(QorCrashFiles::PrepareReport("", address, folder_, mail_), PrepareResult::kSent);
    ASSERT_EQ(prompts_.Messages().size(), 1u);
    const QorMessageBoxRequest& question = prompts_.Messages()[0];
    EXPECT_EQ(question.text, "The report file has been created at \"" + Archive() + "\". Please send it to \"" +
                                 address + "\"\nDo you want \"Vantor\" try to send it for you ?");
    EXPECT_EQ(question.buttons, QorPromptButtons::kYesNo);
    EXPECT_EQ(question.icon, QorPromptIcon::kInformation);
    // One line per argument, with the address last. It holds spaces and quotes, so splitting it or
    // passing it through a shell would change these lines.
    EXPECT_EQ(FileText(folder_ + "/mail.args"),
              "--utf8\n--subject\nVantor Crash Report (Build 1606)\n--body\nCrash Report "
              "(Build 1606)\n--attach\n" +
                  Archive() + "\n" + address + "\n");
    EXPECT_TRUE(vantor_test::ReadBytes(folder_ + "/owned").empty());
}

// Declining gives the same result as having no address: the archive counts as written, and the
// mail program is not started.
TEST_F(PrepareReportTest, NoKeepsTheArchiveUnsent) {
    prompts_.QueueAnswer(QorPromptAnswer::kNo);
    EXPECT_EQ(QorCrashFiles::PrepareReport("", "support@example.org", folder_, mail_), PrepareResult::kWritten);
    EXPECT_TRUE(vantor_test::ReadBytes(folder_ + "/mail.args").empty());
}

TEST_F(PrepareReportTest, AFailingOrMissingMailProgramIsAMessage) {
    for (const std::string& program : {failingMail_, folder_ + "/no-such-mail"}) {
        // Each round asks once and so needs its own answer. The messages of both rounds pile up in
        // the same list, which is why the checks look at the last one.
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        EXPECT_EQ(QorCrashFiles::PrepareReport("", "support@example.org", folder_, program),
                  PrepareResult::kSendFailed);
        ASSERT_FALSE(prompts_.Messages().empty());
        EXPECT_EQ(prompts_.Messages().back().caption, "CrashRep");
        EXPECT_EQ(prompts_.Messages().back().icon, QorPromptIcon::kError);
    }
}

// The description is written first, so a folder that cannot take it ends the call before any
// archive or question. No answer is queued, because none may be asked for.
TEST_F(PrepareReportTest, AnUnwritableFolderStopsBeforeAsking) {
    EXPECT_EQ(QorCrashFiles::PrepareReport("text", "support@example.org", folder_ + "/no/such", mail_),
              PrepareResult::kNoDescription);
    EXPECT_TRUE(prompts_.Messages().empty());
}

} // namespace
