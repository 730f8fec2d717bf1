// The whole program with its main window shown at 1280 × 1000, for the benchmarks that paint its
// four views (Xvfb: Mesa llvmpipe). One application object for the process, made on first use with
// the contexts shared, as the program makes it.
#pragma once

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/CQorEditView.h"
#include "app/QorHeapRetention.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"

#include <QApplication>

#include <array>
#include <memory>

namespace vantor_bench {

inline QApplication& MainWindowApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication::setQuitOnLastWindowClosed(false);
        return new QApplication(argc, argv);
    }();
    return *app;
}

struct MainWindowProgram {
    std::unique_ptr<QorEngine> engine;
    CCorvaneApp* app = nullptr;

    MainWindowProgram() = default;
    MainWindowProgram(const MainWindowProgram&) = delete;
    MainWindowProgram& operator=(const MainWindowProgram&) = delete;
    virtual ~MainWindowProgram() {
        if (app != nullptr)
            app->ExitInstance();
        engine.reset();
    }

    // False when the views have no OpenGL.
    bool Start() {
        // As the program's main does.
        QorHeapRetention::KeepFreedMemory();
        MainWindowApp();
        engine = std::make_unique<QorEngine>([this] {
            auto made = std::make_unique<CCorvaneApp>();
            app = made.get();
            return made;
        });
        CCorvaneApp::Options options;
        options.showSplash = false;
        options.showWindow = false;
        if (!app->InitInstance(*engine, {}, options))
            return false;
        CMainFrame& frame = *app->GetMainFrame();
        frame.resize(1280, 1000);
        frame.show();
        for (int i = 0; i < 100; ++i)
            QApplication::processEvents();
        if (!frame.IsDrawingAvailable())
            return false;
        // Each view has made its context and drawn once.
        for (CQorEditView* view : frame.GetViews())
            for (int i = 0; i < 2000 && view->GetFrameCounter() == 0; ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
        return true;
    }
    QorGlobal& Global() { return engine->GetGlobal(); }

    // Asks every view for a paint and waits until each has drawn a frame, as the bus's refresh does.
    void PaintAll() {
        const std::array<CQorEditView*, 4> views = app->GetMainFrame()->GetViews();
        std::array<int32_t, 4> before{};
        for (size_t i = 0; i < views.size(); ++i) {
            before[i] = views[i]->GetFrameCounter();
            views[i]->Redraw(true);
        }
        for (size_t i = 0; i < views.size(); ++i)
            while (views[i]->GetFrameCounter() == before[i])
                QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

} // namespace vantor_bench
