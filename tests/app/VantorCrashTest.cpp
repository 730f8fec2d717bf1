#include "core/QorChunk.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "core/QorSceneFile.h"
#include "core/QorString.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/syscall.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Generous bounds for what a busy machine may slow down; each wait ends as soon as its event comes.
constexpr int kEventMs = 180000;

bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    return vantor_test::WaitFor(done, milliseconds, 50);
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
    explicit RunningProgram(const std::string& folder)
        : folder_(folder), child_(std::in_place, std::vector<std::string>{vantor_test::BuildPath("program")},
                                  std::vector<std::string>{"VANTOR_HOME", "QT_QPA_PLATFORM", "ASAN_OPTIONS"},
                                  std::vector<std::string>{"VANTOR_HOME=" + folder,
                                                           "ASAN_OPTIONS=handle_segv=0:handle_abort=0:detect_leaks=0"},
                                  folder + "/program.stderr") {}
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

class VantorCrash : public ::testing::TestWithParam<int> {};

// Killing the real program with a fatal signal leaves the report, the dump, the emergency scene and
// both histories in its crash folder, and the emergency scene is the default scene that was open.
TEST_P(VantorCrash, LeavesEveryCrashFileAndTheOpenScene) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    const std::string folder = vantor_test::MakeTempDir("vantor-crash");
    RunningProgram program(folder);
    ASSERT_TRUE(program.Started()) << vantor_test::ReadText(folder + "/program.stderr");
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

} // namespace

#include "app/QorXlibMacrosEnd.h"
