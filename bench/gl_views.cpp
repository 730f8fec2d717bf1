// Paints of the main window's four views under Xvfb (Mesa llvmpipe: software GL), with the
// default scene, with about 100,000 triangles of tori (argument 1) and with 1,000 cubes (argument 2). A paint is one
// pane's whole cycle: busy word, event, camera, draw list, GL draw and the title-strip layer, up to the window's flush.
// The view's own work (camera, eye, lights, draw list and title text, no GL) is measured apart, in steady state.
//
// VANTOR_BENCH_SHOT=file.png saves a picture of the window with the tori.

#include "app/CMainFrame.h"
#include "app/CQorEditView.h"
#include "engine/QorGlobal.h"
#include "raster/QorViewLighting.h"
#include "raster/QorViewTitle.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLSceneDraw.h"
#include "viewport/QorViewSceneSetup.h"

#include "support/MainWindowProgram.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

struct Program : vantor_bench::MainWindowProgram {

    int64_t Triangles() {
        int64_t count = 0;
        for (QorWorldNode* node : Global().GetWorld()->GetNodes(0, false)) {
            auto* object = dynamic_cast<QorObject*>(
                Global().GetResourceManager().Find(node->GetStack().GetDisplayedResultId(), false));
            for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
                count += object->GetSurface(i)->GetTriangleCount();
        }
        return count;
    }
    // Tori until the scene holds 100,000 triangles.
    void FillScene() {
        QorString result;
        while (Triangles() < 100000)
            if (!Global().GetScriptManager().ExecuteWithResult(QorString("create polytorus"), result))
                return;
    }
    int64_t Objects() {
        int64_t count = 0;
        for (QorWorldNode* node : Global().GetWorld()->GetNodes(0, false))
            count += node->GetKind() == QorWorldNode::kKindObject ? 1 : 0;
        return count;
    }
    // Many small objects: the per-node cost of the walk and its commands dominates.
    void FillObjects() {
        QorString result;
        for (int64_t n = Objects(); n < 1000; ++n)
            if (!Global().GetScriptManager().ExecuteWithResult(QorString("create polycube"), result))
                return;
    }
    void Fill(int64_t which) {
        if (which == 1)
            FillScene();
        else if (which == 2)
            FillObjects();
    }
};

} // namespace

static void BM_FourViewsPaint(benchmark::State& state) {
    Program program;
    if (!program.Start()) {
        state.SkipWithError("no OpenGL views");
        return;
    }
    double first = 0.0;
    if (state.range(0) != 0) {
        program.Fill(state.range(0));
        QElapsedTimer clock;
        clock.start();
        program.PaintAll();
        first = static_cast<double>(clock.nsecsElapsed()) * 1e-6;
        if (const char* shot = std::getenv("VANTOR_BENCH_SHOT"))
            QGuiApplication::primaryScreen()
                ->grabWindow(program.app->GetMainFrame()->winId())
                .save(QString::fromUtf8(shot));
    }
    program.PaintAll();
    QElapsedTimer loop;
    loop.start();
    for (auto _ : state)
        program.PaintAll();
    const double elapsed = static_cast<double>(loop.nsecsElapsed()) * 1e-6;
    state.counters["per_view_ms"] = elapsed / (4.0 * static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
    state.counters["first_paint_4_views_ms"] = first;
    state.counters["triangles"] = static_cast<double>(program.Triangles());
    state.counters["objects"] = static_cast<double>(program.Objects());
}
BENCHMARK(BM_FourViewsPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything a paint does but the GL draw, for the four views: eye, matrices, lights, the scene's
// draw list with its set-up, the title texts.
static void BM_ViewOwnWork(benchmark::State& state) {
    Program program;
    if (!program.Start()) {
        state.SkipWithError("no OpenGL views");
        return;
    }
    program.Fill(state.range(0));
    program.PaintAll();
    QorGlobal& global = program.Global();
    QorDrawingSystem* system = global.GetDrawingSystem();
    auto* pane = dynamic_cast<QOpenGLWidget*>(program.app->GetMainFrame()->GetViews()[0]->GetPane());
    if (system == nullptr || pane == nullptr) {
        state.SkipWithError("no drawing system");
        return;
    }
    pane->makeCurrent();
    double rate = 0.0;
    for (auto _ : state) {
        for (CQorEditView* view : program.app->GetMainFrame()->GetViews()) {
            QorViewState& record = *view->GetViewState();
            const int w = view->GetPane()->width(), h = view->GetPane()->height();
            const QorViewEye eye = QorViewEye::Find(global.GetWorld(), record);
            QorViewMath::UpdateViewMatrices(record, eye, w, h);
            const QorViewLighting lighting = QorViewLighting::Compute(
                global.GetWorld(), &global.GetSelection(), record, QorViewMath(record, w, h, eye).GetViewDirection());
            QorViewSceneSetup::SetupAmbient(*system, lighting);
            QorGLSceneDraw::AppendScene(*system, global, w, h);
            QorViewSceneSetup::SetupScene(*system, record, lighting, w, h, false);
            benchmark::DoNotOptimize(QorViewTitle::GetTitle(record.viewType, eye));
            benchmark::DoNotOptimize(QorViewTitle::GetFrameText(1, 0.01, rate));
            system->ClearDrawList();
        }
    }
    pane->doneCurrent();
    state.counters["objects"] = static_cast<double>(global.GetWorld()->GetNodes(0, false).size());
}
BENCHMARK(BM_ViewOwnWork)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
