// The material preview thread with the real renderer on the preview scene (the ball, the engine's
// default surface shader): thumbnails per second with anti-aliasing off and on; the longest wait of
// the interface thread in SendPreviewCommand while thumbnails render (a stop must never be felt);
// the time an idle thread takes a command; and a rebuild of the preview scene.

#include "commands/QorCommandHandlers.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorMaterialPreviewHost.h"
#include "shading/QorMaterial.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Job = QorMaterialPreviewJob;

constexpr int kMaterials = 8;

struct Bench {
    Bench() : global(engine.GetGlobal()), handlers(global), host(global) {
        global.CreateDefaultScene();
        for (int i = 0; i < kMaterials; ++i) {
            const std::string name = "Bench" + std::to_string(i);
            global.GetScriptManager().Execute(QorString(("materials.create " + name).c_str()));
        }
    }
    ~Bench() { global.GetHistory().Clear(); }

    void MarkStale() {
        QorResourceManager& resources = global.GetResourceManager();
        for (int32_t i = 0; i < resources.GetCount(QorResource::kMaterial, false); ++i)
            static_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false))->SetPreviewState(1);
    }
    bool AllCurrent() {
        QorResourceManager& resources = global.GetResourceManager();
        for (int32_t i = 0; i < resources.GetCount(QorResource::kMaterial, false); ++i)
            if (static_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false))
                    ->GetPreviewState() != 2)
                return false;
        return true;
    }
    int32_t MaterialCount() { return global.GetResourceManager().GetCount(QorResource::kMaterial, false); }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
    QorEngineRenderHost host;
};

QorPreviewOptions Ball(bool antiAliasing) {
    QorPreviewOptions options;
    options.object = QorPreviewOptions::kBall;
    options.antiAliasing = antiAliasing;
    return options;
}

void BM_ThumbnailsPerSecond(benchmark::State& state) {
    Bench bench;
    QorMaterialPreviewHost preview(bench.global.GetResourceManager(), &bench.host);
    preview.StartPreviewThread(Ball(state.range(0) != 0), 64, 64);
    for (auto _ : state) {
        state.PauseTiming();
        preview.SendPreviewCommand(Job::kCommandStop);
        bench.MarkStale();
        state.ResumeTiming();
        preview.SendPreviewCommand(Job::kCommandStale);
        while (!bench.AllCurrent())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.SetItemsProcessed(state.iterations() * bench.MaterialCount());
    state.counters["thumbnails/s"] = benchmark::Counter(static_cast<double>(state.iterations() * bench.MaterialCount()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThumbnailsPerSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Stops and restarts the thumbnails at random points of their rendering: the longest wait.
void BM_StopWhileRendering(benchmark::State& state) {
    Bench bench;
    QorMaterialPreviewHost preview(bench.global.GetResourceManager(), &bench.host);
    preview.StartPreviewThread(Ball(false), 64, 64);
    double longest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.MarkStale();
        preview.SendPreviewCommand(Job::kCommandStale);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        preview.SendPreviewCommand(Job::kCommandStop);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_StopWhileRendering)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_IdleCommandTaken(benchmark::State& state) {
    Bench bench;
    QorMaterialPreviewHost preview(bench.global.GetResourceManager(), &bench.host);
    preview.StartPreviewThread(Ball(false), 64, 64);
    while (!bench.AllCurrent())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double longest = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Idle in its wait again.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        preview.SendPreviewCommand(Job::kCommandStop);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_IdleCommandTaken)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_SceneRebuild(benchmark::State& state) {
    Bench bench;
    QorMaterialPreviewHost preview(bench.global.GetResourceManager(), &bench.host);
    preview.StartPreviewThread(Ball(false), 64, 64);
    preview.SendPreviewCommand(Job::kCommandStop);
    QorPreviewOptions options = Ball(false);
    options.object = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        preview.BuildPreviewScene(options);
}
BENCHMARK(BM_SceneRebuild)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
