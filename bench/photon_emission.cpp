// Photon map builds and the global-illumination reference box. Photons emitted and stored per
// second by a global-map build of the box (a point light, red and green walls, a glass sphere)
// on one core and on the render workers of every core; and the box rendered at 320 × 240 with
// the photon maps (no final gather) through the render thread on every core, in seconds a frame.

#include "render/QorPhotonMaps.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderThread.h"
#include "render/QorRenderWorkerPool.h"
#include "support/ReferenceBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Box = bench_support::ReferenceBox;

// arg 0: photons of the light; arg 1: workers (0: the calling thread alone).
void BM_PhotonEmission(benchmark::State& state) {
    const auto photons = static_cast<int32_t>(state.range(0));
    const auto workers = static_cast<int32_t>(state.range(1));
    Box box(64, 48, photons);
    QorRenderContext context(nullptr, &box.Host());
    if (!box.Ok() || !context.StartFrame(&box.Settings(), box.Global().GetEnvironment(), box.Global().GetWorld(), 0.0))
        state.SkipWithError("the frame did not start");
    box.Settings().SetGI(false);
    context.PrepareFrame();
    QorPhotonMap& map = *box.Settings().GetPhotonMap(QorPhotonMap::kGlobal);
    QorRenderJob job(8, 8);
    job.TakeCommand();
    std::unique_ptr<QorRenderWorkerPool> pool;
    if (workers > 0) {
        pool = std::make_unique<QorRenderWorkerPool>(job, workers);
        pool->BorrowFrame(context);
    }
    int64_t stored = 0;
    for (auto _ : state) {
        map.ResetPhotons();
        map.ComputeMap(context, nullptr, map.lightiterations, 0, pool.get());
        stored += map.GetPhotons().GetCount();
    }
    pool.reset();
    context.EndFrame();
    state.SetItemsProcessed(state.iterations() * photons);
    state.counters["stored/s"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhotonEmission)
    ->ArgsProduct({{40000, 160000}, {0, static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency()))}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference box at 320 × 240 with the photon maps built and read on every core.
void BM_ReferenceBox(benchmark::State& state) {
    Box box(320, 240, 100000);
    QorRenderThread::Scene scene{&box.Settings(), box.Global().GetEnvironment(), box.Global().GetWorld(), &box.Host()};
    for (auto _ : state) {
        QorRenderJob job(320, 240, &box.Host());
        QorRenderThread thread(job, scene, 0);
        if (!box.Ok() || !thread.Start())
            state.SkipWithError("the render did not start");
        while (!job.finished.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        thread.Quit();
    }
}
BENCHMARK(BM_ReferenceBox)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace
