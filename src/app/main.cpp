#include "app/CCorvaneApp.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    // The crash capture installs its handlers here, before anything else runs, and hands the
    // application its hang watchdog (CCorvaneApp::SetHangWatchdog) before InitInstance.
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor"));

    CCorvaneApp* app = nullptr;
    QorEngine engine([&app] {
        auto made = std::make_unique<CCorvaneApp>();
        app = made.get();
        return made;
    });
    if (!app->InitInstance(engine, QApplication::arguments().mid(1))) {
        app->ExitInstance();
        return 1;
    }
    const int code = QApplication::exec();
    app->ExitInstance();
    return code;
}
