#include "platform/QorCrashCapture.h"

#include "support/ChildProcess.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

// The crash tests run crash_probe, a small program that arms the capture as the application does,
// signal it and read what it left in its crash folder. Every wait has a deadline.
namespace {

using vantor_test::WaitFor;

// Generous bounds for what a busy machine may slow down; each wait ends as soon as its event comes.
constexpr int kEndMs = 60000;

std::string Text(const std::string& path) {
    return vantor_test::ReadText(path);
}

bool FileHolds(const std::string& path, const std::string& text) {
    return Text(path).find(text) != std::string::npos;
}

// The sanitizer's own fault handlers would take the signals before the capture.
const std::vector<std::string> kProbeEnvironment = {
    "ASAN_OPTIONS=handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0"};

class CrashProbe {
public:
    // prepare (when given) readies the crash folder before the probe starts; the probe's error
    // output goes to probe.stderr there.
    explicit CrashProbe(const std::string& mode, const std::function<void(const std::string&)>& prepare = {},
                        const std::vector<std::string>& environment = {})
        : folder_(Prepared(vantor_test::MakeTempDir("crash"), prepare)),
          child_({vantor_test::BuildPath("crash_probe"), mode}, {"VANTOR_HOME", "ASAN_OPTIONS", "GLIBC_TUNABLES"},
                 Environment(folder_, environment), Path("probe.stderr")) {}

    bool Ready() {
        return child_.Started() &&
               WaitFor([this] { return vantor_test::ReadBytes(Path("probe.ready")).size() == 1; }, kEndMs);
    }
    // The signal that ended the probe, 0 when it did not end in time or ended otherwise.
    int EndSignal(int milliseconds) { return child_.EndSignal(milliseconds); }
    // The wait status of the ended probe, -1 when it did not end in time.
    int EndStatus(int milliseconds) { return child_.EndStatus(milliseconds); }
    bool Alive() { return child_.Alive(); }
    // The archive is the report process's last file: everything is in place once it is complete.
    bool ArchiveWritten() {
        return WaitFor([this] { return FileHolds(Path("Vantor_crash.zip"), "Vantor_crash.ysh"); }, kEndMs);
    }
    std::string Path(const char* name) const { return folder_ + "/" + name; }
    pid_t Pid() const { return child_.Pid(); }

private:
    static std::string Prepared(const std::string& folder, const std::function<void(const std::string&)>& prepare) {
        if (prepare)
            prepare(folder);
        return folder;
    }
    static std::vector<std::string> Environment(const std::string& folder, const std::vector<std::string>& more) {
        std::vector<std::string> set = kProbeEnvironment;
        set.push_back("VANTOR_HOME=" + folder);
        set.insert(set.end(), more.begin(), more.end());
        return set;
    }

    std::string folder_;
    vantor_test::ChildProcess child_;
};

// The positions of the pieces, each searched after the one before; npos when one is missing.
std::vector<size_t> InOrder(const std::string& text, const std::vector<std::string>& pieces) {
    std::vector<size_t> at;
    size_t from = 0;
    for (const std::string& p : pieces) {
        const size_t found = text.find(p, from);
        at.push_back(found);
        if (found == std::string::npos)
            break;
        from = found + p.size();
    }
    return at;
}

void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
    const std::vector<size_t> at = InOrder(text, pieces);
    for (size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_LT(i, at.size()) << "missing before: " << pieces[i];
        EXPECT_NE(at[i], std::string::npos) << "missing or out of order: " << pieces[i];
    }
}

// Each "Thread" block of the dump: its header line and whether a frame line follows it.
std::vector<std::pair<std::string, bool>> DumpThreads(const std::string& dump) {
    std::vector<std::pair<std::string, bool>> threads;
    size_t at = 0;
    while ((at = dump.find("\nThread ", at)) != std::string::npos) {
        const size_t end = dump.find('\n', at + 1);
        const std::string header = dump.substr(at + 1, end - at - 1);
        const size_t next = dump.find('\n', end + 1);
        const std::string first = dump.substr(end + 1, next - end - 1);
        threads.emplace_back(header, first.find("[0x") != std::string::npos);
        at = end;
    }
    return threads;
}

std::string UnzipList(const std::string& archive) {
    std::string out;
    const std::string command = "unzip -l '" + archive + "'";
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::string EmergencyScene(const std::string& path) {
    const std::vector<uint8_t> file = vantor_test::ReadBytes(path);
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "YVF1" || U32(file, 8) != file.size() - 12)
        return "(not a scene file)";
    std::vector<uint8_t> plain(U32(file, 4));
    uLongf size = static_cast<uLongf>(plain.size());
    if (uncompress(plain.data(), &size, file.data() + 12, static_cast<uLong>(file.size() - 12)) != Z_OK)
        return "(damaged)";
    return std::string(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
}

struct SignalCase {
    int signal;
    const char* firstLine;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << "signal " << c.signal;
}

class SignalledProbe : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalledProbe, WritesEveryCrashFileAndEndsWithTheSignal) {
    const SignalCase& c = GetParam();
    CrashProbe probe("wait");
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(kill(probe.Pid(), c.signal), 0);
    EXPECT_EQ(probe.EndSignal(kEndMs), c.signal);
    ASSERT_TRUE(probe.ArchiveWritten());

    const std::string report = Text(probe.Path("Vantor_crash.txt"));
    EXPECT_EQ(report.rfind(std::string("\r\n") + c.firstLine, 0), 0u) << report.substr(0, 200);
    ExpectInOrder(report, {"Exception handler called in Vantor Main Thread.\r\n", "Error occurred at ", ", run by ",
                           "Operating system:  ", " processor(s), type 8664.\r\n", "% memory in use.\r\n",
                           " MBytes user address space free.\r\n", "\r\nContext:\r\n", "\r\nBytes at CS:RIP:\r\n",
                           "\r\n\r\nStack:\r\n", "Module 1\r\n", "Image Base: 0x", "\r\n===== [end] =====\r\n"});
    EXPECT_EQ(report.size() - report.rfind("\r\n===== [end] =====\r\n"), 21u) << "the end marker ends the report";
    // A signal sent with kill has no faulting address.
    EXPECT_EQ(report.find("caused an access violation"), std::string::npos);
    for (size_t at = report.find('\n'); at != std::string::npos; at = report.find('\n', at + 1))
        ASSERT_EQ(report[at - 1], '\r') << "a line without its carriage return at " << at;

    const auto threads = DumpThreads(Text(probe.Path("Vantor_crash.dmp")));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0].first.find("\"Vantor Main Thread\" (crashed)"), std::string::npos) << threads[0].first;
    EXPECT_NE(threads[1].first.find("\"Vantor Render Thread\""), std::string::npos) << threads[1].first;
    for (const auto& [header, traced] : threads)
        EXPECT_TRUE(traced) << header;
    EXPECT_TRUE(FileHolds(probe.Path("Vantor_crash.dmp"), "\nMaps:\n"));

    // The forked child saw the busy word the handler set.
    EXPECT_EQ(EmergencyScene(probe.Path("Vantor_crash.yvf")), "probe scene, busy=3");
    EXPECT_EQ(Text(probe.Path("Vantor_crash.yeh")), "probe events");
    EXPECT_EQ(Text(probe.Path("Vantor_crash.ysh")), "probe commands");
    EXPECT_EQ(Text(probe.Path("Vantor_crash.dsc")), "first line\nsecond line\nthird line\n");
    ExpectInOrder(UnzipList(probe.Path("Vantor_crash.zip")),
                  {"Vantor_crash.dmp", "Vantor_crash.txt", "Vantor_crash.dsc", "Vantor_crash.yeh", "Vantor_crash.ysh",
                   "5 files"});
    EXPECT_FALSE(FileHolds(probe.Path("Vantor_crash.zip"), "Vantor_crash.yvf"));
    // Each file the crash wrote whole is marked so.
    for (const char* name : QorCrashCapture::kMarkedFileNames)
        EXPECT_TRUE(std::filesystem::exists(probe.Path((std::string(name) + QorCrashCapture::kWholeEnding).c_str())))
            << name;
}

INSTANTIATE_TEST_SUITE_P(
    KillSignals, SignalledProbe,
    testing::Values(SignalCase{SIGSEGV,
                               "crash_probe caused a Segmentation Fault (SIGSEGV) (0x0000000b) \r\nin module "},
                    SignalCase{SIGABRT, "crash_probe caused an Abort (SIGABRT) (0x00000006) \r\nin module "}),
    [](const testing::TestParamInfo<SignalCase>& info) { return info.param.signal == SIGSEGV ? "Segv" : "Abort"; });

// A second fatal signal sent to the process while the first one's report is written (a kill, an
// abort from another thread) waits for the report: report, dump and scene are whole, and the
// process ends with the first signal.
class SecondSignal : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SecondSignal, DoesNotCutTheReportShort) {
    const auto [first, second] = GetParam();
    CrashProbe probe("wait");
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(kill(probe.Pid(), first), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(probe.Pid(), second);
    EXPECT_EQ(probe.EndSignal(kEndMs), first);
    const std::string report = Text(probe.Path("Vantor_crash.txt"));
    ASSERT_NE(report.rfind("\r\n===== [end] =====\r\n"), std::string::npos) << report.size();
    EXPECT_EQ(report.size() - report.rfind("\r\n===== [end] =====\r\n"), 21u);
    EXPECT_TRUE(FileHolds(probe.Path("Vantor_crash.dmp"), "\nMaps:\n"));
    EXPECT_EQ(EmergencyScene(probe.Path("Vantor_crash.yvf")), "probe scene, busy=3");
}

INSTANTIATE_TEST_SUITE_P(KillSignals, SecondSignal,
                         testing::Values(std::pair{SIGSEGV, SIGABRT}, std::pair{SIGABRT, SIGSEGV}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return info.param.first == SIGSEGV ? "SegvThenAbort" : "AbortThenSegv";
                         });

// When the child cannot write the scene and the histories (its heap is the crashed one), the
// handler writes them from the ready copies; what an earlier crash left is gone before that.
TEST(CrashCapture, ChildThatCannotUseTheHeapLeavesTheReadyCopies) {
    CrashProbe probe("childfails", [](const std::string& folder) {
        for (const char* name : {"Vantor_crash.yvf", "Vantor_crash.yeh", "Vantor_crash.ysh", "Vantor_crash.dmp"})
            ASSERT_TRUE(vantor_test::WriteBytes(folder + "/" + name, {'o', 'l', 'd'}));
    });
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(kill(probe.Pid(), SIGABRT), 0);
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGABRT);
    ASSERT_TRUE(probe.ArchiveWritten());
    // The copies were taken before the crash, when the busy word was still clear.
    EXPECT_EQ(EmergencyScene(probe.Path("Vantor_crash.yvf")), "probe scene, busy=0");
    EXPECT_EQ(Text(probe.Path("Vantor_crash.yeh")), "probe events");
    EXPECT_EQ(Text(probe.Path("Vantor_crash.ysh")), "probe commands");
    EXPECT_TRUE(FileHolds(probe.Path("Vantor_crash.dmp"), "\nMaps:\n"));
    // The histories written from their copies are whole, and marked so.
    for (const char* name : QorCrashCapture::kMarkedFileNames)
        EXPECT_TRUE(std::filesystem::exists(probe.Path((std::string(name) + QorCrashCapture::kWholeEnding).c_str())))
            << name;
}

// A report that never ends (its child keeps computing, so the handler would wait out the child's
// two minutes) ends the process with the crash's signal at the report limit (3 s in the probe).
TEST(CrashCapture, AStalledReportEndsTheProcessWithItsSignalAtTheLimit) {
    CrashProbe probe("slowchild");
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(kill(probe.Pid(), SIGABRT), 0);
    EXPECT_EQ(probe.EndSignal(40000), SIGABRT);
    EXPECT_FALSE(Text(probe.Path("Vantor_crash.txt")).empty());
}

// Threads that block the dump signal never answer it: they are named without a stack and not waited
// for, so the report, the dump and the scene are all written within the probe's 3 s report limit
// (past it, the watchdog ends the process before the scene is written).
TEST(CrashCapture, ThreadsBlockingTheDumpSignalAreNamedWithoutWaitingForThem) {
    CrashProbe probe("blocked");
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(kill(probe.Pid(), SIGABRT), 0);
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGABRT);
    ASSERT_TRUE(probe.ArchiveWritten());
    EXPECT_EQ(EmergencyScene(probe.Path("Vantor_crash.yvf")), "probe scene, busy=3");

    const std::string dump = Text(probe.Path("Vantor_crash.dmp"));
    int blocked = 0;
    for (const auto& [header, traced] : DumpThreads(dump)) {
        if (header.find("\"probe blocked\"") != std::string::npos) {
            ++blocked;
            EXPECT_FALSE(traced) << header;
        } else {
            EXPECT_TRUE(traced) << header;
        }
    }
    EXPECT_EQ(blocked, 8);
    size_t notes = 0;
    for (size_t at = dump.find("(no trace: the thread blocks the dump signal)\n"); at != std::string::npos;
         at = dump.find("(no trace: the thread blocks the dump signal)\n", at + 1))
        ++notes;
    EXPECT_EQ(notes, 8u);
}

TEST(CrashCapture, WriteToAddressZeroOnAWorkerNamesTheThreadAndTheAccess) {
    CrashProbe probe("fault");
    ASSERT_TRUE(probe.Ready());
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGSEGV);
    ASSERT_TRUE(probe.ArchiveWritten());
    const std::string report = Text(probe.Path("Vantor_crash.txt"));
    ExpectInOrder(report,
                  {"crash_probe caused a Segmentation Fault (SIGSEGV) (0x0000000b) \r\nin module crash_probe at ",
                   "Exception handler called in Vantor Render Thread.\r\n", " MBytes user address space free.\r\n",
                   "Write to location 00000000 caused an access violation.\r\n", "\r\nContext:\r\n",
                   "\r\n===== [end] =====\r\n"});
    // The stack words start at the stack pointer and stop at the thread's stack end or 0x28008
    // bytes above it, four words (16 bytes) a line.
    const size_t rspAt = report.find("RSP: 0x");
    const size_t stackAt = report.find("\r\n\r\nStack:\r\n");
    ASSERT_NE(rspAt, std::string::npos);
    ASSERT_NE(stackAt, std::string::npos);
    const uint64_t rsp = std::stoull(report.substr(rspAt + 7, 16), nullptr, 16);
    size_t line = stackAt + 12;
    EXPECT_EQ(std::stoull(report.substr(line + 2, 16), nullptr, 16), rsp);
    size_t lines = 0;
    for (; report.compare(line, 2, "0x") == 0; line = report.find("\r\n", line) + 2)
        ++lines;
    EXPECT_GT(lines, 0u);
    EXPECT_LE(lines, 0x28008u / 16 + 1);
    EXPECT_EQ(report.compare(line, 2, "\r\n"), 0) << "an empty line after the last stack line";

    const auto threads = DumpThreads(Text(probe.Path("Vantor_crash.dmp")));
    ASSERT_FALSE(threads.empty());
    EXPECT_NE(threads[0].first.find("\"Vantor Render Thread\" (crashed)"), std::string::npos) << threads[0].first;
}

// An exception escaping the guarded main thread ends the program normally after the report; one
// escaping an unguarded thread reaches std::terminate, which reports and aborts.
TEST(CrashCapture, EscapingExceptionsAreReportedWithTheirThread) {
    const struct {
        const char* mode;
        const char* thread;
        int signal; // 0: a normal exit with code 0
    } cases[] = {{"throw", "Vantor Main Thread", 0}, {"terminate", "probe worker", SIGABRT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CrashProbe probe(c.mode);
        ASSERT_TRUE(probe.Ready());
        const int status = probe.EndStatus(kEndMs);
        ASSERT_GE(status, 0);
        if (c.signal == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        ASSERT_TRUE(probe.ArchiveWritten());
        ExpectInOrder(Text(probe.Path("Vantor_crash.txt")),
                      {"crash_probe caused a C++ Exception (0xe06d7363) \r\nin module ",
                       std::string("Exception handler called in ") + c.thread + ".\r\n", "\r\nContext:\r\n",
                       "SegCs: 0x00000033", "\r\n===== [end] =====\r\n"});
        EXPECT_TRUE(FileHolds(probe.Path("Vantor_crash.dmp"), ": probe failure\n"));
    }
}

TEST(CrashCapture, TwoThreadsFaultingTogetherGiveOneWholeReport) {
    CrashProbe probe("twofaults");
    ASSERT_TRUE(probe.Ready());
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGSEGV);
    ASSERT_TRUE(probe.ArchiveWritten());
    const std::string report = Text(probe.Path("Vantor_crash.txt"));
    const auto count = [&report](const std::string& text) {
        int n = 0;
        for (size_t at = report.find(text); at != std::string::npos; at = report.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Exception handler called in Vantor Render Thread.") +
                  count("Exception handler called in Vantor Preview Thread."),
              1);
    EXPECT_EQ(count("===== [end] ====="), 1);
    EXPECT_EQ(count("Write to location 00000000 caused an access violation."), 1);
}

TEST(CrashCapture, ReportNotCreatableWritesNothingAndLeavesTheSignalToTheSystem) {
    // A folder where the report should be makes the report impossible to create.
    CrashProbe probe("wait", [](const std::string& folder) { mkdir((folder + "/Vantor_crash.txt").c_str(), 0755); });
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(kill(probe.Pid(), SIGSEGV), 0);
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGSEGV);
    EXPECT_EQ(Text(probe.Path("probe.stderr")), "Error creating exception report\r\n");
    for (const char* name : {"Vantor_crash.dmp", "Vantor_crash.yvf", "Vantor_crash.yeh", "Vantor_crash.zip"}) {
        struct stat st;
        EXPECT_NE(stat(probe.Path(name).c_str(), &st), 0) << name;
    }
}

TEST(CrashCapture, HangSignalReportsFromTheWatchdogWhileTheMainThreadGoesOn) {
    CrashProbe probe("hang");
    ASSERT_TRUE(probe.Ready());
    ASSERT_EQ(kill(probe.Pid(), SIGQUIT), 0);
    ASSERT_TRUE(WaitFor([&] { return FileHolds(probe.Path("Vantor_crash.txt"), "===== [end] ====="); }, kEndMs));
    ExpectInOrder(Text(probe.Path("Vantor_crash.txt")),
                  {"crash_probe caused a C++ Exception (0xe06d7363) \r\nin module ",
                   "Exception handler called in Vantor Hang Interrupt Thread.\r\n", "\r\nContext:\r\n",
                   "\r\n\r\nStack:\r\n", "\r\n===== [end] =====\r\n"});
    ASSERT_TRUE(probe.ArchiveWritten());

    // The hung main thread's trace is in the dump.
    const std::string dump = Text(probe.Path("Vantor_crash.dmp"));
    EXPECT_NE(dump.find("User Hang"), std::string::npos);
    bool mainTraced = false;
    for (const auto& [header, traced] : DumpThreads(dump))
        mainTraced = mainTraced || (traced && header.find("\"Vantor Main Thread\"") != std::string::npos);
    EXPECT_TRUE(mainTraced) << dump.substr(0, 400);

    // The main thread still counts after the report.
    const std::string before = Text(probe.Path("probe.beat"));
    EXPECT_TRUE(WaitFor([&] { return Text(probe.Path("probe.beat")) != before; }, 3000));
    EXPECT_TRUE(probe.Alive());

    // The report was this process's one: a later fault goes straight to the system.
    const std::string report = Text(probe.Path("Vantor_crash.txt"));
    ASSERT_EQ(kill(probe.Pid(), SIGSEGV), 0);
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGSEGV);
    EXPECT_EQ(Text(probe.Path("Vantor_crash.txt")), report);
}

// The names in the crash folder that a copy's scratch work left: its history files and the
// temporaries of the files written by rename.
std::vector<std::string> ScratchLeft(const std::string& folder) {
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find("Vantor_snapshot_") != std::string::npos || name.find(".partial") != std::string::npos)
            left.push_back(name);
    }
    return left;
}

struct CopyCase {
    const char* mode;
    const char* scene;
    const char* events;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.mode;
}

class CopyInFlight : public testing::TestWithParam<CopyCase> {};

// A crash while a new copy is being made: the ready copy was taken before an edit, the new copy
// after it. When the crash files' child cannot save the scene (it stalls on the heap, or fails)
// and the copy holds the last change, the copy is waited for and its scene replaces the ready one;
// when another edit came after the copy started, the ready copy stands. No scratch file is left.
TEST_P(CopyInFlight, HoldingTheLastEditItStandsInForASaveThatCannotFinish) {
    const CopyCase& c = GetParam();
    CrashProbe probe(c.mode);
    ASSERT_TRUE(probe.Ready()) << Text(probe.Path("probe.stderr"));
    // To the main thread: the copy's worker must not be the one that crashes.
    ASSERT_EQ(syscall(SYS_tgkill, probe.Pid(), probe.Pid(), SIGABRT), 0);
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGABRT);
    EXPECT_EQ(EmergencyScene(probe.Path("Vantor_crash.yvf")), c.scene);
    EXPECT_EQ(Text(probe.Path("Vantor_crash.yeh")), c.events);
    EXPECT_EQ(ScratchLeft(probe.Path("")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Crashes, CopyInFlight,
                         testing::Values(CopyCase{"copystall", "probe scene, edit=1", "probe events, edit=1"},
                                         CopyCase{"copyfails", "probe scene, edit=1", "probe events, edit=1"},
                                         CopyCase{"copyold", "probe scene, edit=0", "probe events, edit=0"}),
                         [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.mode); });

// A crash file is written whole under its name or not at all: its partial file, named after the
// writing process, is renamed or removed.
TEST(CrashCapture, AWholeFileWriteLeavesNoPartialFile) {
    const std::string folder = vantor_test::MakeTempDir("crashfile");
    ASSERT_TRUE(QorCrashCapture::WriteWholeFile(folder.c_str(), "a.bin", "abc", 3));
    EXPECT_EQ(Text(folder + "/a.bin"), "abc");
    // A folder in the file's place: the rename fails.
    ASSERT_EQ(mkdir((folder + "/b.bin").c_str(), 0755), 0);
    EXPECT_FALSE(QorCrashCapture::WriteWholeFile(folder.c_str(), "b.bin", "abc", 3));
    EXPECT_FALSE(QorCrashCapture::WriteWholeFile((folder + "/none").c_str(), "c.bin", "abc", 3));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin"}));
}

struct EarlierSceneCase {
    const char* name;
    const char* mode;
    bool full;
    const char* scene; // what the crash scene holds afterwards; null: the earlier crash's, unchanged
};

void PrintTo(const EarlierSceneCase& c, std::ostream* os) {
    *os << c.name;
}

class EarlierCrashScene : public testing::TestWithParam<EarlierSceneCase> {};

// A crash of a scene edited after its ready copy, with an earlier crash's scene in the folder: the
// fresh save with the edit replaces it, also when the ready copy (large) is still being written
// once the fresh scene is whole. On a full disk neither the ready copy nor the fresh save can be
// written: the earlier scene stays whole, and each failed write removed its own partial file.
TEST_P(EarlierCrashScene, StaysUntilAWholeSceneOfTheCrashReplacesIt) {
    const EarlierSceneCase& c = GetParam();
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    vantor_test::SmallFileSystem disk;
    CrashProbe probe(c.mode, [&](const std::string& folder) {
        if (disk.Mount(folder, "64m"))
            vantor_test::WriteBytes(folder + "/Vantor_crash.yvf", earlier);
    });
    if (!disk.Mounted())
        GTEST_SKIP() << "needs to mount a small tmpfs for the crash folder (root with CAP_SYS_ADMIN)";
    ASSERT_TRUE(probe.Ready()) << Text(probe.Path("probe.stderr"));
    if (c.full) {
        ASSERT_TRUE(disk.Fill());
    }
    ASSERT_EQ(syscall(SYS_tgkill, probe.Pid(), probe.Pid(), SIGABRT), 0);
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGABRT);
    if (c.scene == nullptr) {
        EXPECT_EQ(vantor_test::ReadBytes(probe.Path("Vantor_crash.yvf")), earlier);
    } else {
        // Enough of it to tell the copies apart (the large one is mostly noise).
        EXPECT_EQ(EmergencyScene(probe.Path("Vantor_crash.yvf")).substr(0, 40), c.scene);
    }
    EXPECT_EQ(ScratchLeft(probe.Path("")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Disks, EarlierCrashScene,
    testing::Values(EarlierSceneCase{"room", "edited", false, "probe scene, edit=1"},
                    EarlierSceneCase{"readyCopyStillBeingWritten", "bigcopy", false, "probe scene, edit=1"},
                    EarlierSceneCase{"full", "edited", true, nullptr}),
    [](const testing::TestParamInfo<EarlierSceneCase>& info) { return std::string(info.param.name); });

struct HeapCase {
    const char* mode;
    const char* scene;
};

void PrintTo(const HeapCase& c, std::ostream* os) {
    *os << c.mode;
}

class CrashInsideTheHeap : public testing::TestWithParam<HeapCase> {};

// The crash comes inside the C library's heap with its main arena's lock held (the probe faults from
// within malloc_stats), on a scene changed after the last ready copy. The thread cache is off and
// there is one arena, so every allocation of the crash's child would wait for that lock: the scene
// holds the change only because the child allocates from memory of its own, and asks for the copy
// in flight before it allocates or locks anything. With the event log's lock held too (a thread
// adding an entry waits for the heap with it), the change stamp is still read. No scratch is left.
TEST_P(CrashInsideTheHeap, TheCrashSceneHoldsTheLastChange) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's heap is its own: no C library lock is held at the fault, and the program's own
    // malloc family (the child's region) is left out. The crash files' child runs there in the other
    // crash cases.
    GTEST_SKIP() << "the sanitizer owns the heap";
#endif
    const HeapCase& c = GetParam();
    CrashProbe probe(c.mode, {}, {"GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.arena_max=1"});
    ASSERT_TRUE(probe.Ready()) << Text(probe.Path("probe.stderr"));
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGABRT);
    EXPECT_EQ(EmergencyScene(probe.Path("Vantor_crash.yvf")), c.scene);
    EXPECT_TRUE(FileHolds(probe.Path("Vantor_crash.txt"), "caused an Abort (SIGABRT)"));
    EXPECT_EQ(ScratchLeft(probe.Path("")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashInsideTheHeap,
                         testing::Values(HeapCase{"heapnocopy", "probe scene, edit=1"},
                                         HeapCase{"heapcopyholds", "probe scene, edit=1"},
                                         HeapCase{"heapcopyold", "probe scene, edit=2"},
                                         HeapCase{"heapevents", "probe scene, edit=1"}),
                         [](const testing::TestParamInfo<HeapCase>& info) { return std::string(info.param.mode); });

// A program hung inside the allocator: its main thread spins inside malloc_stats with the heap's one
// arena locked (the thread cache off), on a scene changed after its ready copy. SIGQUIT still
// reaches the report, which the watchdog writes without throwing (a throw allocates): it names the
// hang thread and the C++ exception's code, the scene holds the change, and the program goes on.
TEST(CrashCapture, HangSignalReportsAProgramHungInsideTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the heap";
#endif
    CrashProbe probe("heaphang", {}, {"GLIBC_TUNABLES=glibc.malloc.tcache_count=0:glibc.malloc.arena_max=1"});
    ASSERT_TRUE(probe.Ready()) << Text(probe.Path("probe.stderr"));
    ASSERT_TRUE(WaitFor([&] { return Text(probe.Path("probe.locked")) == "1"; }, kEndMs));
    ASSERT_EQ(kill(probe.Pid(), SIGQUIT), 0);
    ASSERT_TRUE(probe.ArchiveWritten()) << Text(probe.Path("probe.stderr"));
    ExpectInOrder(Text(probe.Path("Vantor_crash.txt")),
                  {"crash_probe caused a C++ Exception (0xe06d7363) \r\nin module ",
                   "Exception handler called in Vantor Hang Interrupt Thread.\r\n", "\r\n===== [end] =====\r\n"});
    EXPECT_NE(Text(probe.Path("Vantor_crash.dmp")).find("User Hang"), std::string::npos);
    EXPECT_EQ(EmergencyScene(probe.Path("Vantor_crash.yvf")), "probe scene, edit=1");
    EXPECT_EQ(ScratchLeft(probe.Path("")), std::vector<std::string>{});
    EXPECT_TRUE(probe.Alive());
    ASSERT_EQ(kill(probe.Pid(), SIGKILL), 0);
    EXPECT_EQ(probe.EndSignal(kEndMs), SIGKILL);
}

} // namespace
