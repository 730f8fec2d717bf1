#include "app/QorProgramRun.h"

#include "app/CCorvaneApp.h"
#include "app/QorCrashSnapshots.h"
#include "app/QorGuardedApplication.h"
#include "app/QorX11HangKeys.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorHangWatchdog.h"

#include <memory>

namespace {

// Ends the application's run when the scope is left, also by an exception.
class ExitOnLeave {
public:
    explicit ExitOnLeave(CCorvaneApp* app) : app_(app) {}
    ~ExitOnLeave() { Exit(); }
    int Exit() {
        CCorvaneApp* app = app_;
        app_ = nullptr;
        return app != nullptr ? app->ExitInstance() : 0;
    }

private:
    CCorvaneApp* app_;
};

// Gestures are refused on the history while the engine stands, and no longer once it goes.
class GuardGestures {
public:
    GuardGestures(QorGuardedApplication& qtApp, QorHistoryManager& history) : qtApp_(qtApp) {
        qtApp_.SetHistory(&history);
    }
    ~GuardGestures() { qtApp_.SetHistory(nullptr); }

private:
    QorGuardedApplication& qtApp_;
};

} // namespace

namespace QorProgramRun {

int Run(int& argc, char** argv, const Options& options) {
    // The views share their render objects' buffers and textures; Qt needs this before the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QorGuardedApplication qtApp(argc, argv);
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
    GuardGestures guardGestures(qtApp, engine.GetGlobal().GetHistory());
    // Declared after the engine and the watchdog, so it runs before either is destroyed.
    ExitOnLeave exitOnLeave(app);

    // The report is written while the engine, the scene and the histories still stand.
    qtApp.SetCrashHandler([](const std::string& cause) { QorCrashCapture::ReportException(nullptr, cause.c_str()); });

    CCorvaneApp::Options appOptions;
    appOptions.showSplash = options.showSplash;
    if (!app->InitInstance(engine, QApplication::arguments().mid(1), appOptions))
        return 1;
    QorCrashSnapshots snapshots(engine.GetGlobal());
    if (options.started)
        options.started(*app, engine);
    snapshots.Update();
    const int code = QApplication::exec();
    if (options.loopEnded)
        options.loopEnded();
    exitOnLeave.Exit();
    return qtApp.HasCaughtException() ? QorGuardedApplication::kCrashExitCode : code;
}

} // namespace QorProgramRun
