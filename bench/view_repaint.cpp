// The repaint of the main window's four OpenGL views (Xvfb: Mesa llvmpipe) over N separate cubes, at
// N, 3N and 9N: nothing selected, and after Select All (which holds at most 251 nodes, each shown with its
// box of lines). A repaint is the four panes' whole paints, asked together and waited for, as a resize or a
// refresh asks them.
// The scene is made headless in a child, saved, and opened in the window once.
//
// Counters: per_repaint_ms (the four views), per_cube_us (per_repaint_ms over the cubes), the
// program's resident set before and after the timed repaints (rss_MB, rss_growth_MB), and per repaint
// the blocks taken from the C library's allocator (allocs_ui: by the interface thread, which walks the
// scene and executes the draw lists; allocs_all: with the driver's threads), the driver's draw calls
// (draw_calls) and the processor time of the interface thread (ui_cpu_ms), which a busy machine
// stretches less than the time on the clock.

#include "command/QorScriptManager.h"
#include "commands/QorSceneFileIO.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "support/CubeGridScene.h"
#include "support/EngineChild.h"
#include "support/MainWindowProgram.h"
#include "support/MallocCount.h"
#include "support/ProcessFigures.h"
#include "viewport/QorDrawingSystem.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

std::string CubeScene(int64_t cubes) {
    return CubeGridScene("vantor-view-repaint", cubes);
}

void Repaint(benchmark::State& state, bool selectAll) {
    const int64_t cubes = state.range(0);
    const std::string scene = CubeScene(cubes);
    if (scene.empty()) {
        state.SkipWithError("the scene could not be made");
        return;
    }
    vantor_bench::MainWindowProgram program;
    if (!program.Start()) {
        state.SkipWithError("no OpenGL views");
        return;
    }
    QorGlobal& global = program.Global();
    if (QorSceneFileIO::Open(global, QorString(scene.c_str())) != QorSceneFileIO::OpenResult::kOk) {
        state.SkipWithError("the scene did not open");
        return;
    }
    if (selectAll)
        global.GetScriptManager().Execute(QorString("select -allobjects"));
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    // Built once: the display meshes of every cube.
    program.PaintAll();
    program.PaintAll();
    const double rssBefore = static_cast<double>(bench_process::StatusKb("VmRSS:")) / 1024.0;
    const QorDrawingSystem* system = QorDrawingSystem::GetInstance();
    const int64_t drawsBefore = system != nullptr ? system->GetDriverDrawCount() : 0;
    const bench_malloc::Calls callsBefore = bench_malloc::Read();
    const double cpuBefore = ThreadCpuMs();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        program.PaintAll();
    const double repaints = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const double ms = static_cast<double>(clock.nsecsElapsed()) * 1e-6 / repaints;
    state.counters["ui_cpu_ms"] = (ThreadCpuMs() - cpuBefore) / repaints;
    const bench_malloc::Calls callsAfter = bench_malloc::Read();
    state.counters["allocs_ui"] = static_cast<double>(callsAfter.own - callsBefore.own) / repaints;
    state.counters["allocs_all"] = static_cast<double>(callsAfter.all - callsBefore.all) / repaints;
    state.counters["draw_calls"] =
        system != nullptr ? static_cast<double>(system->GetDriverDrawCount() - drawsBefore) / repaints : 0.0;
    const double rssAfter = static_cast<double>(bench_process::StatusKb("VmRSS:")) / 1024.0;
    state.counters["per_repaint_ms"] = ms;
    state.counters["per_cube_us"] = ms * 1000.0 / static_cast<double>(cubes);
    state.counters["rss_MB"] = rssAfter;
    state.counters["rss_growth_MB"] = rssAfter - rssBefore;
    state.counters["selected"] = static_cast<double>(global.GetSelection().GetCount());
}

void BM_RepaintFourViews(benchmark::State& state) {
    Repaint(state, false);
}
void BM_RepaintFourViewsSelectAll(benchmark::State& state) {
    Repaint(state, true);
}

} // namespace

BENCHMARK(BM_RepaintFourViews)
    ->Arg(3000)
    ->Arg(9000)
    ->Arg(27000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RepaintFourViewsSelectAll)
    ->Arg(3000)
    ->Arg(9000)
    ->Arg(27000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
