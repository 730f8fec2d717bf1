#include "app/CQorCrashDialog.h"
#include "commands/QorCommandHandlers.h"
#include "commands/QorSceneFileIO.h"
#include "core/QorCrashFiles.h"
#include "core/QorChunk.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorCrashCapture.h"
#include "core/QorSceneFile.h"
#include "core/QorString.h"
#include "core/QorEventManager.h"
#include "engine/QorShippedShaders.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCompiler.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/ChildProcess.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QStringList>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <spawn.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Generous bounds for what a busy machine may slow down; each wait ends as soon as its event comes.
constexpr int kEventMs = 180000;

bool WaitFor(const std::function<bool()>& done, int milliseconds, int pollMs = 50) {
    return vantor_test::WaitFor(done, milliseconds, pollMs);
}

// A window of the process on the display, mapped, titled as the main window ("Vantor - ...").
bool MainWindowShown(pid_t pid) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    bool shown = false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pidAtom != None && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !shown; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data != nullptr && format == 32 && items == 1 &&
                static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                char* name = nullptr;
                if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                    shown = std::string(name).rfind("Vantor - ", 0) == 0;
                    XFree(name);
                }
            }
            if (data != nullptr)
                XFree(data);
        }
    }
    if (children != nullptr)
        XFree(children);
    XCloseDisplay(display);
    return shown;
}

// The real program, started with its own data folder on the test's display (under the offscreen
// platform it would stop at the software-drawing message box); the report process it starts after
// a crash is ended by the test.
class RunningProgram {
public:
    explicit RunningProgram(const std::string& folder, const std::vector<std::string>& arguments = {},
                            const std::vector<std::string>& environment = {})
        : folder_(folder),
          child_(std::in_place, ProgramAndArguments(arguments),
                 std::vector<std::string>{"VANTOR_HOME", "QT_QPA_PLATFORM", "ASAN_OPTIONS", "GLIBC_TUNABLES"},
                 Environment(folder, environment), folder + "/program.stderr") {}
    ~RunningProgram() {
        child_.reset();
        EndReportProcess();
    }

    // The main window is shown once the default scene is built: the program is ready when its
    // window is on the display, however long a busy machine takes to get there.
    bool Started() {
        return child_->Started() && WaitFor([this] { return !Alive() || MainWindowShown(Pid()); }, kEventMs) && Alive();
    }
    bool Alive() { return child_->Alive(); }
    int EndSignal(int milliseconds) { return child_->EndSignal(milliseconds, 50); }
    pid_t Pid() const { return child_->Pid(); }

private:
    static std::vector<std::string> Environment(const std::string& folder, const std::vector<std::string>& more) {
        std::vector<std::string> set = {"VANTOR_HOME=" + folder,
                                        "ASAN_OPTIONS=handle_segv=0:handle_abort=0:detect_leaks=0"};
        set.insert(set.end(), more.begin(), more.end());
        return set;
    }
    static std::vector<std::string> ProgramAndArguments(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {vantor_test::BuildPath("program")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }

    // The report process waits for the user in its dialog; the test has read what it needs.
    void EndReportProcess() {
        const std::string pattern = vantor_test::BuildPath("program") + " --crash-report " + folder_;
        pid_t killer = -1;
        std::vector<std::string> args = {"pkill", "-f", pattern};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&killer, "pkill", nullptr, nullptr, argv.data(), environ) == 0)
            waitpid(killer, nullptr, 0);
    }

    std::string folder_;
    std::optional<vantor_test::ChildProcess> child_; // ended before the report process
};

// The processor ticks of the process and of the children it has waited for.
long ProcessTicks(pid_t pid) {
    const std::string stat = vantor_test::ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long ticks = 0;
    // Fields 14 to 17 of the line: utime, stime, cutime, cstime; the stream starts at field 3.
    for (int i = 3; i <= 17 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stol(field);
    return ticks;
}

// The children the process has now (the crash copy's forked image among them).
bool HasChildren(pid_t pid) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        if (!vantor_test::ReadText(task.path().string() + "/children").empty())
            return true;
    return false;
}

// The children of the process, from every one of its threads.
std::vector<pid_t> Children(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::istringstream ids(vantor_test::ReadText(task.path().string() + "/children"));
        for (pid_t id = 0; ids >> id;)
            children.push_back(id);
    }
    return children;
}

// Stops the first child of the process not in known that is a forked image of the program (the
// libraries start programs of their own) once it has used ticks of processor time; its id, or 0
// when none came in time.
pid_t StopNewChild(pid_t pid, const std::vector<pid_t>& known, long ticks, int milliseconds) {
    const std::filesystem::path program = std::filesystem::canonical(vantor_test::BuildPath("program"));
    pid_t stopped = 0;
    WaitFor(
        [&] {
            for (pid_t child : Children(pid)) {
                std::error_code error;
                const std::string proc = "/proc/" + std::to_string(child);
                if (std::find(known.begin(), known.end(), child) != known.end() ||
                    std::filesystem::read_symlink(proc + "/exe", error) != program || ProcessTicks(child) < ticks)
                    continue;
                if (kill(child, SIGSTOP) == 0)
                    stopped = child;
                return true;
            }
            return false;
        },
        milliseconds, 2);
    return stopped;
}

// Idle as a user leaves it: the opened scene and its crash copy made (no child at work, unless
// children are allowed), the program spends (nearly) no processor time for a second.
bool Settled(pid_t pid, bool childrenAllowed = false) {
    long last = ProcessTicks(pid);
    int quiet = 0;
    return WaitFor(
        [&] {
            const long now = ProcessTicks(pid);
            quiet = now >= 0 && now - last <= 1 && (childrenAllowed || !HasChildren(pid)) ? quiet + 1 : 0;
            last = now;
            return quiet >= 20;
        },
        kEventMs);
}

class VantorCrash : public ::testing::TestWithParam<int> {};

// Killing the real program with a fatal signal leaves the report, the dump, the emergency scene and
// both histories in its crash folder, and the emergency scene is the default scene that was open.
TEST_P(VantorCrash, LeavesEveryCrashFileAndTheOpenScene) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    const std::string folder = vantor_test::MakeTempDir("vantor-crash");
    RunningProgram program(folder);
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder + "/program.stderr");
    // The scene's first crash copy is made off the interface thread just after the window shows: a
    // crash before it is ready leaves only what the crashed process can still save.
    ASSERT_TRUE(Settled(program.Pid()));
    // To the main thread itself: a signal sent to the process goes to whichever thread the kernel
    // picks, and on a busy machine that can be a worker, whose report names its own thread.
    ASSERT_EQ(syscall(SYS_tgkill, program.Pid(), program.Pid(), GetParam()), 0);
    EXPECT_EQ(program.EndSignal(kEventMs), GetParam());

    const std::string report = vantor_test::ReadText(folder + "/Vantor_crash.txt");
    const std::vector<std::string> pieces = {"vantor caused a", "Exception handler called in Vantor Main Thread.",
                                             "Context:", "Stack:", "===== [end] ====="};
    size_t from = 0;
    for (const std::string& piece : pieces) {
        const size_t at = report.find(piece, from);
        ASSERT_NE(at, std::string::npos) << piece;
        from = at + piece.size();
    }
    EXPECT_FALSE(vantor_test::ReadBytes(folder + "/Vantor_crash.dmp").empty());
    EXPECT_FALSE(vantor_test::ReadBytes(folder + "/Vantor_crash.yeh").empty());
    EXPECT_FALSE(vantor_test::ReadBytes(folder + "/Vantor_crash.ysh").empty());

    const std::vector<uint8_t> file = vantor_test::ReadBytes(folder + "/Vantor_crash.yvf");
    std::vector<uint8_t> root;
    ASSERT_TRUE(QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), root));
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    ASSERT_EQ(global.Load(QorLoadBuffer(root.data(), static_cast<int32_t>(root.size())), 0),
              static_cast<int>(root.size()));
    QorWorldNode* camera = global.GetWorld()->FindNodeByName(QorString("Default Camera"), false);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->GetChildCount(), 1);
    EXPECT_EQ(camera->GetChild(0)->GetName(), QorString("Default Camera.Target"));
}

INSTANTIATE_TEST_SUITE_P(FatalSignals, VantorCrash, ::testing::Values(SIGSEGV, SIGABRT));

constexpr int kLargeSegments = 708; // 2 × 708² ≈ 1,000,000 triangles

// A scene of a plane of about a million triangles collapsed into an editable mesh, so the triangles
// themselves are saved: the size from which a crash copy made at crash time came too late.
std::string SaveLargeScene(const std::string& folder) {
    QorEngine engine;
    QorCommandHandlers handlers(engine.GetGlobal());
    QorGlobal& global = engine.GetGlobal();
    global.CreateDefaultScene();
    // The new plane is selected with its constructor current: the words set its segments.
    const std::string n = std::to_string(kLargeSegments);
    for (const std::string& word :
         {std::string("create polyPlane"), "trsetvalue widthsegments " + n, "trsetvalue depthsegments " + n})
        global.GetScriptManager().Execute(QorString(word.c_str()));
    QorWorldNode* plane = global.GetWorld()->FindNodeByName(QorString("Poly Plane 1"), false);
    if (plane == nullptr)
        return std::string();
    plane->GetStack().Evaluate();
    plane->GetStack().Collapse(nullptr);
    plane->GetStack().Evaluate();
    const std::string path = folder + "/large.yvf";
    return QorSceneFileIO::Save(global, QorString(path.c_str())) == QorSceneFileIO::SaveResult::kOk ? path
                                                                                                    : std::string();
}

// The emergency scene holds the large plane whole (and the node named also, when given).
void ExpectLargePlane(const std::string& folder, const char* also = nullptr) {
    const std::vector<uint8_t> file = vantor_test::ReadBytes(folder + "/Vantor_crash.yvf");
    std::vector<uint8_t> root;
    ASSERT_TRUE(QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), root)) << file.size();
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    ASSERT_EQ(global.Load(QorLoadBuffer(root.data(), static_cast<int32_t>(root.size())), 0),
              static_cast<int>(root.size()));
    EXPECT_NE(global.GetWorld()->FindNodeByName(QorString("Poly Plane 1"), false), nullptr);
    if (also != nullptr) {
        EXPECT_NE(global.GetWorld()->FindNodeByName(QorString(also), false), nullptr) << also;
    }
    EXPECT_GT(root.size(), size_t{100} << 20);
}

// The names a crash's copies and writes left as scratch in the folder.
std::vector<std::string> ScratchLeft(const std::string& folder) {
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find("Vantor_snapshot_") != std::string::npos || name.find(".partial") != std::string::npos ||
            name.find(".tmp-") != std::string::npos)
            left.push_back(name);
    }
    return left;
}

class LargeSceneCrash : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
        scene_ = SaveLargeScene(folder_);
        ASSERT_FALSE(scene_.empty());
    }
    std::string folder_ = vantor_test::MakeTempDir("vantor-large-crash");
    std::string scene_;
};

// The desktop's "Force Quit" 3 s after a crash still leaves the whole scene: the ready copy is
// written before the report.
TEST_F(LargeSceneCrash, KilledThreeSecondsAfterTheCrashLeavesTheWholeScene) {
    RunningProgram program(folder_, {scene_});
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder_ + "/program.stderr");
    ASSERT_TRUE(Settled(program.Pid()));
    ASSERT_EQ(syscall(SYS_tgkill, program.Pid(), program.Pid(), SIGSEGV), 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kill(program.Pid(), SIGKILL);
    const int signal = program.EndSignal(kEventMs);
    EXPECT_TRUE(signal == SIGKILL || signal == SIGSEGV) << signal;
    ExpectLargePlane(folder_);
}

// An abort sent 30 ms after the fault, while the report is being written, cuts nothing short.
TEST_F(LargeSceneCrash, AnAbortDuringTheReportLeavesReportDumpAndScene) {
    RunningProgram program(folder_, {scene_});
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder_ + "/program.stderr");
    ASSERT_TRUE(Settled(program.Pid()));
    ASSERT_EQ(syscall(SYS_tgkill, program.Pid(), program.Pid(), SIGSEGV), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(program.Pid(), SIGABRT);
    EXPECT_EQ(program.EndSignal(kEventMs), SIGSEGV);
    const std::string report = vantor_test::ReadText(folder_ + "/Vantor_crash.txt");
    EXPECT_NE(report.find("Exception handler called in Vantor Main Thread."), std::string::npos);
    const size_t end = report.rfind("\r\n===== [end] =====\r\n");
    ASSERT_NE(end, std::string::npos) << report.size();
    EXPECT_EQ(report.size() - end, 21u);
    const std::string dump = vantor_test::ReadText(folder_ + "/Vantor_crash.dmp");
    EXPECT_NE(dump.find("\nMaps:\n"), std::string::npos) << dump.size();
    ExpectLargePlane(folder_);
}

// A shipped shader source that does not compile, newer than its file: the program starts all the
// same, and its log, read back from the crash files, names the shader it skipped.
TEST(VantorStart, AShippedShaderSourceThatDoesNotCompileIsLoggedAndSkipped) {
    namespace fs = std::filesystem;
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    const std::string folder = vantor_test::MakeTempDir("vantor-shipped-shader");
    {
        QorShaderCompiler compiler;
        QorShader::SetCompiler(&compiler);
        const int32_t failures = QorShippedShaders::Install(folder, nullptr);
        QorShader::SetCompiler(nullptr);
        ASSERT_EQ(failures, 0);
    }
    const std::string source = folder + "/Shaders/PreviewBackground.txt";
    const std::string shader = folder + "/Shaders/PreviewBackground.yvs";
    const std::string here = std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/'));
    const std::vector<uint8_t> runaway =
        vantor_test::ReadBytes(here + "/../shading/fixtures/shader-compile-runaway.txt");
    ASSERT_FALSE(runaway.empty());
    ASSERT_TRUE(vantor_test::WriteBytes(source, runaway));
    fs::last_write_time(source, fs::last_write_time(shader) + std::chrono::seconds(10));

    RunningProgram program(folder);
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder + "/program.stderr");
    ASSERT_TRUE(Settled(program.Pid()));
    ASSERT_EQ(syscall(SYS_tgkill, program.Pid(), program.Pid(), SIGSEGV), 0);
    EXPECT_EQ(program.EndSignal(kEventMs), SIGSEGV);

    QorEventManager log;
    ASSERT_TRUE(log.Load(folder + "/Vantor_crash.yeh"));
    std::vector<std::string> reports;
    for (int i = 0; i < log.GetCount(); ++i)
        if (log.GetEvent(i).GetSource() == QorString("QorShippedShaders"))
            reports.push_back(log.GetEvent(i).GetDescription().ToStdString());
    EXPECT_EQ(reports, std::vector<std::string>{"The shader \"Preview Background\" did not compile from " + source});
}

// The user's case: the crash comes while the copy that holds the last change (here the opened
// scene) is being made, and the crash files' child cannot save the scene afresh (it is stopped,
// as on a heap the crash left locked, and given up). The copy is waited for and becomes the
// emergency scene, and no scratch file of it is left.
TEST_F(LargeSceneCrash, ACopyInFlightStandsInForASaveThatCannotFinish) {
#if defined(__SANITIZE_ADDRESS__)
    // The stall staged here races the crash files' waits, which a program slowed by the sanitizers
    // loses; the copy's wait itself runs under them in the crash probe's cases.
    GTEST_SKIP() << "timed against the program at full speed";
#endif
    RunningProgram program(folder_, {scene_});
    // The copy of the opened scene is started at once; held, once it has written the histories,
    // until the crash has come.
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::filesystem::exists(folder_ + "/Vantor_snapshot_" + std::to_string(program.Pid()) + ".ysh.tmp");
        },
        kEventMs, 2));
    const pid_t copy = StopNewChild(program.Pid(), {}, 2, kEventMs);
    ASSERT_GT(copy, 0);
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder_ + "/program.stderr");
    // Signalled while idle: a signal that lands while the interface thread holds the heap's lock
    // stalls the crash files' child before it is seen saving.
    ASSERT_TRUE(Settled(program.Pid(), true));
    ASSERT_EQ(syscall(SYS_tgkill, program.Pid(), program.Pid(), SIGSEGV), 0);
    // The crash files' child, stopped once it is saving.
    const pid_t save = StopNewChild(program.Pid(), {copy}, 2, kEventMs);
    ASSERT_GT(save, 0);
    ASSERT_EQ(kill(copy, SIGCONT), 0);
    EXPECT_EQ(program.EndSignal(kEventMs), SIGSEGV);
    ExpectLargePlane(folder_);
    EXPECT_EQ(ScratchLeft(folder_), std::vector<std::string>{});
}

// The user's case of a crash inside the heap: an edit made through a script line, and 0.3 s later
// the main thread faults inside the C library's heap with its lock held (the program's test
// trigger stages it, with the thread cache off so that no allocation slips past the lock). The
// crash's child saves the scene afresh from memory of its own: the emergency scene holds the edit,
// and no scratch file is left.
TEST_F(LargeSceneCrash, ACrashInsideTheHeapKeepsTheLastEdit) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's heap is its own (no C library lock is held at the fault) and the program's
    // own malloc family is left out there; the crash probe's cases cover the child's path.
    GTEST_SKIP() << "the sanitizer owns the heap";
#endif
    RunningProgram program(folder_, {scene_},
                           {"VANTOR_TEST_HEAP_CRASH=300", "GLIBC_TUNABLES=glibc.malloc.tcache_count=0"});
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder_ + "/program.stderr");
    EXPECT_EQ(program.EndSignal(kEventMs), SIGSEGV) << vantor_test::ReadText(folder_ + "/program.stderr");
    ExpectLargePlane(folder_, "Marker");
    EXPECT_EQ(ScratchLeft(folder_), std::vector<std::string>{});
}

// Events of the folder as they come (inotify): the tests wait for a crash's files to appear or be
// closed, not for times a loaded machine stretches.
class FolderEvents {
public:
    explicit FolderEvents(const std::string& folder) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ >= 0)
            inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FolderEvents() {
        if (fd_ >= 0)
            close(fd_);
    }
    // Waits for an event for which seen(name, mask) holds; its name, or empty after milliseconds.
    std::string Await(const std::function<bool(const std::string&, uint32_t)>& seen, int milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        alignas(inotify_event) char buffer[16384];
        while (fd_ >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::string();
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            const ssize_t got = read(fd_, buffer, sizeof(buffer));
            for (ssize_t at = 0; got > 0 && at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? event->name : "";
                if (seen(name, event->mask))
                    return name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return std::string();
    }

private:
    int fd_;
};

constexpr int kLargerSegments = 895; // 2 × 895² ≈ 1,600,000 triangles, 321 MB before compression

// One scene file's bytes and whether it holds a whole scene with the large plane, and the marker.
struct SceneCandidate {
    std::string name;
    int64_t written = 0;
    bool whole = false;
    bool marker = false;
    std::vector<uint8_t> bytes;
};

SceneCandidate ReadCandidate(const std::string& folder, const std::string& name) {
    SceneCandidate c;
    c.name = name;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return c;
    c.written = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    c.bytes = vantor_test::ReadBytes(path);
    std::vector<uint8_t> root;
    if (!QorSceneFile::Unwrap(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), root))
        return c;
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    c.whole =
        global.Load(QorLoadBuffer(root.data(), static_cast<int32_t>(root.size())), 0) == static_cast<int>(root.size());
    c.marker = c.whole && global.GetWorld()->FindNodeByName(QorString("Marker"), false) != nullptr;
    return c;
}

// The scene files a crash left (its scene and the partial files beside it), newest first.
std::vector<SceneCandidate> SceneCandidates(const std::string& folder) {
    std::vector<SceneCandidate> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Vantor_crash.yvf", 0) == 0)
            found.push_back(ReadCandidate(folder, name));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.written > b.written; });
    return found;
}

bool ProcessGone(pid_t pid) {
    std::error_code error;
    return !std::filesystem::exists("/proc/" + std::to_string(pid), error);
}

enum class ForceQuit { kProgram, kProgramAndChildAtItsWholeScene };

struct ForceQuitCase {
    const char* name;
    int afterMs; // after the crash's first file appears
    ForceQuit how;
};

class ForceQuitAfterACrash : public ::testing::TestWithParam<ForceQuitCase> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer owns the heap";
#endif
    }
};

// The user's case: a 1.6 M-triangle scene, an edit (a cube "Marker" made by a script line), then a
// crash inside the heap, and the desktop's Force Quit a moment later (of the program, whose crash
// child ends with it, or of both together once the child's fresh scene is whole). Whenever the kill
// lands, the next start's crash scene is the newest whole scene the crash had written (the ready
// copy, or the fresh save with the edit once it was whole), an earlier crash's scene when the crash
// had written none, and no scratch file is left.
TEST_P(ForceQuitAfterACrash, TheNextStartKeepsTheNewestWholeScene) {
    const ForceQuitCase& c = GetParam();
    const std::string folder = vantor_test::MakeTempDir("vantor-force-quit");
    QorEngine engine;
    QorCommandHandlers handlers(engine.GetGlobal());
    QorGlobal& global = engine.GetGlobal();
    global.CreateDefaultScene();
    const std::string n = std::to_string(kLargerSegments);
    // The scene an earlier crash left: it stands until a whole scene of this crash replaces it.
    ASSERT_EQ(QorSceneFileIO::Save(global, QorString((folder + "/Vantor_crash.yvf").c_str())),
              QorSceneFileIO::SaveResult::kOk);
    const std::vector<uint8_t> earlier = vantor_test::ReadBytes(folder + "/Vantor_crash.yvf");
    std::filesystem::last_write_time(folder + "/Vantor_crash.yvf",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    for (const std::string& word :
         {std::string("create polyPlane"), "trsetvalue widthsegments " + n, "trsetvalue depthsegments " + n})
        global.GetScriptManager().Execute(QorString(word.c_str()));
    QorWorldNode* plane = global.GetWorld()->FindNodeByName(QorString("Poly Plane 1"), false);
    ASSERT_NE(plane, nullptr);
    plane->GetStack().Evaluate();
    plane->GetStack().Collapse(nullptr);
    plane->GetStack().Evaluate();
    const std::string scene = folder + "/larger.yvf";
    ASSERT_EQ(QorSceneFileIO::Save(global, QorString(scene.c_str())), QorSceneFileIO::SaveResult::kOk);

    FolderEvents events(folder);
    RunningProgram program(folder, {scene},
                           {"VANTOR_TEST_HEAP_CRASH=300", "GLIBC_TUNABLES=glibc.malloc.tcache_count=0"});
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder + "/program.stderr");
    const std::string own = "Vantor_crash.yvf." + std::to_string(program.Pid()) + ".partial";
    // The crash: the handler's first file is its report's, made before anything else.
    const std::string first =
        events.Await([&](const std::string& name,
                         uint32_t mask) { return (mask & IN_CREATE) != 0 && name.rfind("Vantor_crash.", 0) == 0; },
                     kEventMs);
    ASSERT_FALSE(first.empty()) << vantor_test::ReadText(folder + "/program.stderr");
    const auto crashed = std::chrono::steady_clock::now();
    pid_t freshWriter = 0;
    if (c.how == ForceQuit::kProgram) {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
    } else {
        // The child's fresh scene closed whole: both are killed before (or as) it is renamed.
        const std::string fresh = events.Await(
            [&](const std::string& name, uint32_t mask) {
                return (mask & IN_CLOSE_WRITE) != 0 && name.rfind("Vantor_crash.yvf.", 0) == 0 && name != own &&
                       name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0;
            },
            kEventMs);
        ASSERT_FALSE(fresh.empty());
        freshWriter = static_cast<pid_t>(std::stol(fresh.substr(std::strlen("Vantor_crash.yvf."))));
        kill(freshWriter, SIGKILL);
        // For the record (the benchmark measures it): how long the fresh save took at this load.
        RecordProperty("freshSceneWholeMs", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                 std::chrono::steady_clock::now() - crashed)
                                                                 .count()));
    }
    const std::vector<pid_t> children = Children(program.Pid());
    kill(program.Pid(), SIGKILL);
    const int signal = program.EndSignal(kEventMs);
    EXPECT_TRUE(signal == SIGKILL || signal == SIGSEGV) << signal;
    for (pid_t child : children) {
        ASSERT_TRUE(WaitFor([child] { return ProcessGone(child); }, kEventMs)) << child;
    }
    if (freshWriter > 0) {
        ASSERT_TRUE(WaitFor([freshWriter] { return ProcessGone(freshWriter); }, kEventMs));
    }
    // Every writer of a partial file has ended (the crash child ends with the program).
    for (const std::string& name : ScratchLeft(folder)) {
        const size_t digits = name.find_first_of("0123456789");
        if (digits == std::string::npos)
            continue;
        const pid_t writer = static_cast<pid_t>(std::stol(name.substr(digits)));
        ASSERT_TRUE(WaitFor([writer] { return ProcessGone(writer); }, kEventMs)) << name;
    }

    // What the crash left, judged as the next start judges it.
    const std::vector<SceneCandidate> left = SceneCandidates(folder);
    const auto newest = std::find_if(left.begin(), left.end(), [](const SceneCandidate& s) { return s.whole; });
    ASSERT_NE(newest, left.end()) << "not even the earlier crash's scene is whole";
    const bool withEdit = std::any_of(left.begin(), left.end(), [](const SceneCandidate& s) { return s.marker; });
    const std::vector<uint8_t> expected = newest->bytes;
    QorCrashFiles::RemoveStaleScratchFiles(folder);
    const SceneCandidate kept = ReadCandidate(folder, "Vantor_crash.yvf");
    EXPECT_TRUE(kept.whole);
    EXPECT_TRUE(kept.bytes == expected) << "kept " << kept.bytes.size() << " bytes, the newest whole is "
                                        << newest->name;
    EXPECT_EQ(kept.marker, withEdit);
    EXPECT_TRUE(kept.bytes == earlier || kept.bytes.size() > (size_t{20} << 20)) << kept.bytes.size();
    EXPECT_EQ(ScratchLeft(folder), std::vector<std::string>{});
    if (c.how == ForceQuit::kProgramAndChildAtItsWholeScene) {
        EXPECT_TRUE(kept.marker) << "the child's fresh scene holds the edit";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ForceQuitAfterACrash,
    ::testing::Values(ForceQuitCase{"after100ms", 100, ForceQuit::kProgram},
                      ForceQuitCase{"after500ms", 500, ForceQuit::kProgram},
                      ForceQuitCase{"after1s", 1000, ForceQuit::kProgram},
                      ForceQuitCase{"after2s", 2000, ForceQuit::kProgram},
                      ForceQuitCase{"after3s", 3000, ForceQuit::kProgram},
                      ForceQuitCase{"atTheChildsWholeScene", 0, ForceQuit::kProgramAndChildAtItsWholeScene}),
    [](const ::testing::TestParamInfo<ForceQuitCase>& info) { return std::string(info.param.name); });

// An earlier crash's scene in the crash folder: a default scene saved as "Vantor_crash.yvf"; its
// bytes, or none when it could not be saved.
std::vector<uint8_t> EarlierCrashScene(const std::string& folder) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    global.CreateDefaultScene();
    const std::string path = folder + "/Vantor_crash.yvf";
    if (QorSceneFileIO::Save(global, QorString(path.c_str())) != QorSceneFileIO::SaveResult::kOk)
        return {};
    return vantor_test::ReadBytes(path);
}

// The user's case: the crash folder on a full disk, holding an earlier crash's scene. The crash can
// write no scene of its own (neither its ready copy nor a fresh save): the earlier scene stays whole,
// and no partial file or temporary is left.
TEST(CrashOnAFullDisk, KeepsTheEarlierCrashScene) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    const std::string folder = vantor_test::MakeTempDir("vantor-full-disk");
    const vantor_test::SmallFileSystem disk(folder, "256m");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs to mount a small tmpfs for the crash folder (root with CAP_SYS_ADMIN)";
    const std::vector<uint8_t> earlier = EarlierCrashScene(folder);
    ASSERT_FALSE(earlier.empty());
    RunningProgram program(folder);
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder + "/program.stderr");
    ASSERT_TRUE(Settled(program.Pid()));
    ASSERT_TRUE(disk.Fill());
    ASSERT_EQ(syscall(SYS_tgkill, program.Pid(), program.Pid(), SIGSEGV), 0);
    EXPECT_EQ(program.EndSignal(kEventMs), SIGSEGV);
    EXPECT_EQ(vantor_test::ReadBytes(folder + "/Vantor_crash.yvf"), earlier);
    EXPECT_EQ(ScratchLeft(folder), std::vector<std::string>{});
}

struct DialogCase {
    const char* name;
    bool earlier; // an earlier crash's scene in the folder
    bool full;    // the disk full when the crash comes
    off_t room;   // ... but for this many bytes: room for part of the report
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

class CrashDialogSays : public ::testing::TestWithParam<DialogCase> {};

// The real program crashes with its crash folder on a small disk of its own, full or not, with an
// earlier crash's scene there or none: the crash dialog says what this crash wrote. Its own scene
// whole: the promise of the scene copy, byte for byte, and the report. None: that the current
// scene could not be saved, that the scene there is the earlier crash's, and that the report could
// not be written (its files are empty). A crash that wrote nothing leaves no empty scene file. With
// room for part of the report, the report cut short is not promised: not every file of it is marked
// whole.
TEST_P(CrashDialogSays, WhatThisCrashWrote) {
    const DialogCase& c = GetParam();
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    const std::string folder = vantor_test::MakeTempDir("vantor-crash-dialog");
    const vantor_test::SmallFileSystem disk(folder, "256m");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs to mount a small tmpfs for the crash folder (root with CAP_SYS_ADMIN)";
    std::vector<uint8_t> earlier;
    if (c.earlier) {
        earlier = EarlierCrashScene(folder);
        ASSERT_FALSE(earlier.empty());
    }
    RunningProgram program(folder);
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder + "/program.stderr");
    ASSERT_TRUE(Settled(program.Pid()));
    if (c.full) {
        ASSERT_TRUE(disk.Fill(c.room));
    }
    ASSERT_EQ(syscall(SYS_tgkill, program.Pid(), program.Pid(), SIGSEGV), 0);
    EXPECT_EQ(program.EndSignal(kEventMs), SIGSEGV);
    std::vector<std::string> unmarked;
    for (const char* name : QorCrashCapture::kMarkedFileNames) {
        struct stat st {};
        if (stat((folder + "/" + name + QorCrashCapture::kWholeEnding).c_str(), &st) != 0)
            unmarked.push_back(name);
    }

    const CQorCrashDialog dialog(QString::fromStdString(folder), QString());
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    const std::string shown = texts.join('|').toStdString();
    const QString promise = QString::fromUtf8("Even thought the \"Vantor\" has crashed an attempt to save the current "
                                              "scene has been made to \"Vantor_crash.yvf\"");
    const QString earlierKept = QString::fromUtf8(
        "The current scene could not be saved. \"Vantor_crash.yvf\" holds the scene of an earlier crash.");
    const QString none = QString::fromUtf8("The current scene could not be saved to \"Vantor_crash.yvf\".");
    const QString report = QString::fromUtf8("Please tell us about this problem. We have created an error report "
                                             "that you can send to us.  We will treat this report as confidential "
                                             "and anonymous.");
    const QString noReport = QString::fromUtf8("Please tell us about this problem. The error report could not be "
                                               "written.  We will treat this report as confidential and anonymous.");
    const std::vector<uint8_t> scene = vantor_test::ReadBytes(folder + "/Vantor_crash.yvf");
    if (!c.full) {
        EXPECT_TRUE(texts.contains(promise)) << shown;
        EXPECT_TRUE(texts.contains(report)) << shown;
        EXPECT_EQ(unmarked, std::vector<std::string>{});
        EXPECT_FALSE(scene.empty());
        EXPECT_NE(scene, earlier);
    } else if (c.room > 0) {
        EXPECT_GT(vantor_test::ReadBytes(folder + "/Vantor_crash.txt").size(), 0u) << "room for part of the report";
        EXPECT_NE(unmarked, std::vector<std::string>{});
        EXPECT_TRUE(texts.contains(noReport)) << shown;
        EXPECT_FALSE(texts.contains(report)) << shown;
    } else {
        EXPECT_FALSE(texts.contains(promise)) << shown;
        EXPECT_TRUE(texts.contains(c.earlier ? earlierKept : none)) << shown;
        EXPECT_TRUE(texts.contains(noReport)) << shown;
        EXPECT_EQ(scene, earlier);
        struct stat st {};
        EXPECT_EQ(stat((folder + "/Vantor_crash.yvf").c_str(), &st) == 0, c.earlier) << "no empty scene file";
    }
    EXPECT_EQ(ScratchLeft(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashDialogSays,
                         ::testing::Values(DialogCase{"itsOwnScene", true, false, 0},
                                           DialogCase{"anEarlierSceneKept", true, true, 0},
                                           DialogCase{"noSceneAtAll", false, true, 0},
                                           DialogCase{"theReportCutShort", false, true, off_t{64} << 10}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

} // namespace

#include "app/QorXlibMacrosEnd.h"
