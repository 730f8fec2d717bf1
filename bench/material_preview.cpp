// The material preview thread with the real renderer on the preview scene (the ball, the engine's
// default surface shader): thumbnails per second with anti-aliasing off and on; the longest wait of
// the interface thread in SendPreviewCommand while thumbnails render (a stop must never be felt);
// the time an idle thread takes a command; a rebuild of the preview scene; a material's viewport image
// of a procedural texture at 256 x 256; and "Update All" over 100 materials at 64 x 64 on the build's
// thread, with the longest the interface thread spends taking the finished images.

#include "commands/QorCommandHandlers.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorMaterialPreviewHost.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorMaterialViewportBuild.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureMarble3D.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Job = QorMaterialPreviewJob;

// Drives two background workers from the interface side: the thumbnail thread, through preview
// commands, and the viewport image build, by polling. Bench supplies an engine with a default
// scene and this many extra materials; their preview state is the signal between the two sides,
// set to 1 to ask for a thumbnail and watched until it reads 2. Where a stall matters, a second
// clock keeps the longest single wait next to the library's average. The marble texture feeds the
// image benchmarks, which need no engine.
constexpr int kMaterials = 8;

// The engine comes first among the members because global refers into it and the handlers and host
// are built from global. Reverse destruction removes it last.
struct Bench {
    Bench() : global(engine.GetGlobal()), handlers(global), host(global) {
        global.CreateDefaultScene();
        for (int i = 0; i < kMaterials; ++i) {
            const std::string name = "Bench" + std::to_string(i);
            // The commands run as materials.create Bench0 to Bench7, on top of whatever materials
            // the default scene brings.
            global.GetScriptManager().Execute(QorString(("materials.create " + name).c_str()));
        }
    }
    ~Bench() { global.GetHistory().Clear(); }

    // Covers every material in the manager, not just the Bench ones, so that AllCurrent and
    // MaterialCount speak of the same set. The benchmarks call it after a stop, or before the
    // first start of the thumbnails.
    void MarkStale() {
        QorResourceManager& resources = global.GetResourceManager();
        for (int32_t i = 0; i < resources.GetCount(QorResource::kMaterial, false); ++i)
            static_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false))->SetPreviewState(1);
    }
    // One material in a state other than 2 is enough for false; with no materials at all the
    // answer is true.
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
    // Declared after bench, so the host and its thread are gone before the resource manager they
    // work on.
    QorMaterialPreviewHost preview(bench.global.GetResourceManager(), &bench.host);
    preview.StartPreviewThread(Ball(state.range(0) != 0), 64, 64);
    for (auto _ : state) {
        state.PauseTiming();
        // Stops the thread before the states are reset, so a thumbnail from the last round cannot
        // mark its material as done again.
        preview.SendPreviewCommand(Job::kCommandStop);
        bench.MarkStale();
        state.ResumeTiming();
        preview.SendPreviewCommand(Job::kCommandStale);
        // The end is noticed up to one sleep late, so about 0.2 ms of each iteration may be
        // waiting and not rendering.
        while (!bench.AllCurrent())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Counts the materials actually present, which can be more than eight, since each of them gets
    // a thumbnail per iteration.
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
        // Three milliseconds give the thread time to get into a thumbnail, so the stop has to
        // interrupt work and not an idle wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        state.ResumeTiming();
        // The library reports an average over the iterations, which would hide one slow stop;
        // timing each call separately keeps the worst.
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
    // The first thumbnails must be finished, or the first commands would meet a busy thread and
    // this would measure a stop instead.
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
    // Brings the thread to rest first, because the loop rebuilds the scene from this thread.
    preview.SendPreviewCommand(Job::kCommandStop);
    QorPreviewOptions options = Ball(false);
    // Replaces the ball with the object under test; the range registered below includes both ends,
    // so there are eight runs, 0 to 7.
    options.object = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        preview.BuildPreviewScene(options);
}
BENCHMARK(BM_SceneRebuild)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

// A marble texture: procedural, so every pixel is computed.
QorTexture* MakeMarble() {
    // The caller owns the texture; both benchmarks put it straight into a unique_ptr.
    auto* texture = new QorTexture();
    texture->SetDefinition(new QorTextureMarble3D(texture));
    return texture;
}

void BM_ViewportPreviewImage256(benchmark::State& state) {
    std::unique_ptr<QorTexture> texture(MakeMarble());
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        QorMaterialData::BuildPreviewPixels(texture.get(), 256, pixels, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_ViewportPreviewImage256)->Unit(benchmark::kMillisecond);

// The interface side polls every millisecond as its timer would, handing finished images to their
// materials; its longest poll is the stall a user could feel.
void BM_UpdateAll100At64(benchmark::State& state) {
    // The jobs carry a plain pointer to this one texture, so it is declared first and outlives
    // every build.
    std::unique_ptr<QorTexture> texture(MakeMarble());
    std::vector<std::unique_ptr<QorMaterial>> materials;
    for (int i = 0; i < 100; ++i)
        materials.push_back(std::make_unique<QorMaterial>());
    double longest = 0.0;
    for (auto _ : state) {
        // The list is filled anew each time because the build takes it over by move.
        std::vector<QorMaterialViewportBuild::Job> jobs(materials.size());
        for (size_t i = 0; i < jobs.size(); ++i) {
            // The id is simply the index into materials, which is how a finished job finds its
            // material again.
            jobs[i].materialId = static_cast<int32_t>(i);
            jobs[i].texture = texture.get();
            jobs[i].size = 64;
        }
        QorMaterialViewportBuild build(std::move(jobs), false);
        QorMaterialViewportBuild::Job done;
        for (;;) {
            // Read before the queue is drained, and the order matters. If the last job ends
            // between the drain and a later test, the loop would leave with its image untaken;
            // this way finished is still false and the next round collects it.
            const bool finished = build.IsFinished();
            const auto start = Clock::now();
            while (build.TakeFinished(done))
                materials[static_cast<size_t>(done.materialId)]->GetData()->SetDisplayImage(std::move(done.pixels),
                                                                                            done.size);
            // Covers the taking and handing over of the images in this poll, without the sleep,
            // because only that time blocks the interface.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (finished)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Waits for the build's thread to end inside the timed part, before the next iteration
        // starts another build.
        build.Join();
    }
    state.counters["max_ui_stall_ms"] = longest;
}
BENCHMARK(BM_UpdateAll100At64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
