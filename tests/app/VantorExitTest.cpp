// The real program started and closed as a user closes it: the window's close button (the window
// manager's request to close it), then Yes to the question. It ends with status 0, and in the
// sanitizer build with the leak check on (with lsan.supp's rules for the system's libraries): a
// leak of ours at exit fails the run.

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace vantor_exit_test {

// Xlib's macros of plain words (None, True, KeyPress...) are gone where another source of this
// folder's unit came first (app/QorXlibMacrosEnd.h): their values, from the X protocol.
constexpr long kNoAtom = 0;
constexpr int kYes = 1;
constexpr int kNo = 0;
constexpr int kDone = 0;
constexpr int kKeyPressEvent = 2;
constexpr int kKeyReleaseEvent = 3;

// Generous bounds for a busy machine (the sanitizer build starts slowly); each wait ends at its event.
constexpr int kExitEventMs = 180000;

struct ExitShownWindow {
    Window window = 0;
    std::string title;
    int width = 0;
    int height = 0;
};

// The mapped top-level windows of the process, with their titles.
std::vector<ExitShownWindow> ExitWindowsOf(Display* display, pid_t pid) {
    std::vector<ExitShownWindow> shown;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", kYes);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pidAtom == static_cast<Atom>(kNoAtom) ||
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        Atom type = kNoAtom;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool ours = XGetWindowProperty(display, children[i], pidAtom, 0, 1, kNo, XA_CARDINAL, &type, &format,
                                             &items, &after, &data) == kDone &&
                          data != nullptr && format == 32 && items == 1 &&
                          static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data != nullptr)
            XFree(data);
        if (!ours)
            continue;
        char* name = nullptr;
        ExitShownWindow window{children[i], "", attributes.width, attributes.height};
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            window.title = name;
            XFree(name);
        }
        shown.push_back(window);
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

// The process's shown window whose title starts so; 0 when there is none.
Window FindExitWindow(Display* display, pid_t pid, const std::string& start) {
    for (const ExitShownWindow& shown : ExitWindowsOf(display, pid))
        if (shown.title.rfind(start, 0) == 0)
            return shown.window;
    return 0;
}

// What a window manager sends when the user clicks the window's close button.
void AskExitToClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", kNo);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", kNo));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, kNo, NoEventMask, &event);
    XFlush(display);
}

// A key pressed and let go in the window.
void PressExitKey(Display* display, Window window, KeySym key) {
    for (const int type : {kKeyPressEvent, kKeyReleaseEvent}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.subwindow = 0;
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = kYes;
        event.xkey.keycode = XKeysymToKeycode(display, key);
        XSendEvent(display, window, kYes, type == kKeyPressEvent ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

TEST(VantorExit, ClosedAndAnsweredYesTheProgramEndsWithStatusZeroAndNoLeak) {
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    const std::string folder = vantor_test::MakeTempDir("vantor-exit");
    // The leak check on; the system libraries' blocks kept until exit are suppressed by lsan.supp,
    // which scripts/test names (or this test, run alone).
    std::vector<std::string> set = {"VANTOR_HOME=" + folder, "ASAN_OPTIONS=detect_leaks=1"};
    if (std::getenv("LSAN_OPTIONS") == nullptr)
        set.push_back("LSAN_OPTIONS=suppressions=" + vantor_test::BuildPath("lsan_supp") + ":print_suppressions=0");
    vantor_test::ChildProcess program({vantor_test::BuildPath("program")},
                                      {"VANTOR_HOME", "ASAN_OPTIONS", "QT_QPA_PLATFORM"}, set,
                                      folder + "/program.stderr");
    ASSERT_TRUE(program.Started());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window main = 0;
    ASSERT_TRUE(vantor_test::WaitFor(
        [&] { return !program.Alive() || (main = FindExitWindow(display, program.Pid(), "Vantor - ")) != 0; },
        kExitEventMs, 50))
        << "the main window is shown";
    ASSERT_NE(main, 0u) << vantor_test::ReadText(folder + "/program.stderr");
    AskExitToClose(display, main);
    // The question: "Are your sure you want to exit ...", its default button Yes, in a message box of
    // the program's name (beside Qt's own window of a pixel, which has it too). Return goes to it
    // until the program ends: a box just mapped may not take keys yet (the sanitizer build is slow).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // the box may go as a key is sent
    const auto question = [&] {
        for (const ExitShownWindow& shown : ExitWindowsOf(display, program.Pid()))
            if (shown.window != main && shown.title == "Vantor" && shown.width > 1 && shown.height > 1)
                return shown.window;
        return Window{0};
    };
    bool asked = false;
    int status = -1;
    ASSERT_TRUE(vantor_test::WaitFor(
        [&] {
            if (const Window box = question()) {
                asked = true;
                PressExitKey(display, box, XK_Return);
            }
            status = program.EndStatus(2000, 50);
            return status != -1;
        },
        kExitEventMs, 50))
        << "the program ends";
    XCloseDisplay(display);
    EXPECT_TRUE(asked) << "the question is asked";
    const std::string errors = vantor_test::ReadText(folder + "/program.stderr");
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
}

} // namespace vantor_exit_test

#include "app/QorXlibMacrosEnd.h"
