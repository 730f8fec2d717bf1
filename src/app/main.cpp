#include "app/CCorvaneApp.h"
#include "app/CQorCrashDialog.h"
#include "app/QorDisplayCheck.h"
#include "app/QorX11HangKeys.h"
#include "core/QorCrashFiles.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorHangWatchdog.h"
#include "platform/QorWorkerThreads.h"

#include <QApplication>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string ProgramPath(const char* argv0) {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return argv0;
    path[n] = '\0';
    return path;
}

int RunApplication(int argc, char** argv) {
    // The views share their render objects' buffers and textures; Qt needs this before the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor"));

    CCorvaneApp* app = nullptr;
    QorEngine engine([&app] {
        auto made = std::make_unique<CCorvaneApp>();
        app = made.get();
        return made;
    });

    // The watchdog reads F11 and F12 through its own X connection when there is one, so it still
    // sees them while the main thread hangs; SIGQUIT forces the report everywhere.
    QorHangWatchdog watchdog;
    QorX11HangKeys hangKeys;
    app->SetHangWatchdog(
        [&] {
            if (hangKeys.Open())
                watchdog.Start(hangKeys.Poller());
            else
                watchdog.Start();
        },
        [&](int waitMs) { watchdog.Stop(waitMs); });

    if (!app->InitInstance(engine, QApplication::arguments().mid(1))) {
        app->ExitInstance();
        return 1;
    }
    const int code = QApplication::exec();
    app->ExitInstance();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // The crash path starts the program again as the report process, which shows the crash dialog.
    if (argc >= 3 && std::strcmp(argv[1], CQorCrashDialog::kReportArgument) == 0) {
        QApplication qtApp(argc, argv);
        return CQorCrashDialog::RunReportProcess(QString::fromUtf8(argv[2]));
    }

    // Qt would abort without a display, and the crash capture would take that for a crash.
    if (!QorDisplayCheck::CanOpenDisplay()) {
        std::fprintf(stderr, "%s\n", QorDisplayCheck::kMessage);
        return 1;
    }

    // Before any other thread exists: only the watchdog may receive the hang signal.
    QorHangWatchdog::BlockHangSignal();
    QorCrashCapture::Install();
    QorCrashFiles::Arm();
    QorCrashCapture::SetReportCommand(CQorCrashDialog::ReportCommand(ProgramPath(argv[0]), QorCrashCapture::Folder()));
    QorWorkerThreads::SetCrashHandler([](const std::string& thread, const std::string& what) {
        QorCrashCapture::ReportException(thread.c_str(), what.c_str());
    });

    int code = 0;
    if (QorCrashCapture::RunGuarded(QorCrashCapture::kMainThreadName, [&] { code = RunApplication(argc, argv); }) != 0)
        return 0;
    return code;
}
