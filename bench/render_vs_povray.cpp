// Our render beside POV-Ray's render of our own POV-Ray export of the same scene, 800 × 600 with
// anti-aliasing on at the render settings' threshold for both, on every core this process may use.
// The scenes are those of support/SideBySideScene.h. Both lights are undimmed on both sides.
// The RMSE compares the pictures as they come: where the scenes' materials, file gamma or framing
// differ, it measures that difference.
// BM_SideBySide runs both sides as whole processes on the saved scene and its export: ours is the
// headless render tool (open the file, render, write the image), POV-Ray the installed program,
// 3 times each, alternating. It reports wall and CPU seconds of the processes (medians), ours over
// POV-Ray's, the render phases alone (ours as the tool times it, POV-Ray's trace time), and the
// RMSE (0..1) between the two images. BM_OurThreads renders ours in this process with 1, 2, 4 and
// 8 workers: wall seconds of the render phase and the parallel efficiency t1 / (n × tn).

#include "support/POVRayRun.h"
#include "support/SideBySideScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#ifndef VANTOR_RENDER_SCENE
#error "VANTOR_RENDER_SCENE names the headless render tool"
#endif

namespace {

using bench_support::ChildTimes;
using bench_support::Median;
using bench_support::RunInFolder;
using bench_support::SceneName;
using bench_support::SideBySideScene;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

void BM_SideBySide(benchmark::State& state) {
    SideBySideScene scene(state.range(0), kWidth, kHeight);
    const int32_t cores = bench_support::UsableCores();
    if (!scene.Ok() || !scene.Export()) {
        state.SkipWithError("the scene, its export or povray is missing");
        return;
    }
    const std::vector<std::string> ourArgs = scene.OurArgs(VANTOR_RENDER_SCENE, cores);
    const std::vector<std::string> theirArgs = scene.POVRayArgs(cores);
    std::vector<double> oursWall, oursCpu, oursRender, theirsWall, theirsCpu, theirsRender;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            ChildTimes times;
            if (RunInFolder(scene.Folder(), ourArgs, &times) != 0) {
                state.SkipWithError("our render failed");
                return;
            }
            oursWall.push_back(times.wall);
            oursCpu.push_back(times.user + times.system);
            oursRender.push_back(bench_support::StatisticCount(scene.Folder(), "Rendered in "));
            if (RunInFolder(scene.Folder(), theirArgs, &times) != 0) {
                state.SkipWithError("povray failed");
                return;
            }
            theirsWall.push_back(times.wall);
            theirsCpu.push_back(times.user + times.system);
            theirsRender.push_back(bench_support::StatisticSeconds(scene.Folder(), "Trace Time:"));
        }
    }
    std::vector<float> ours, theirs;
    const bool pictures = bench_support::LoadRgb(scene.OurImage(), kWidth, kHeight, ours) &&
                          bench_support::LoadRgb(scene.POVRayImage(), kWidth, kHeight, theirs);
    const double ow = Median(oursWall), tw = Median(theirsWall), oc = Median(oursCpu), tc = Median(theirsCpu);
    const double orr = Median(oursRender), tr = Median(theirsRender);
    state.counters["cores"] = cores;
    state.counters["ours_wall_s"] = ow;
    state.counters["povray_wall_s"] = tw;
    state.counters["wall_ratio"] = tw > 0.0 ? ow / tw : 0.0;
    state.counters["ours_cpu_s"] = oc;
    state.counters["povray_cpu_s"] = tc;
    state.counters["cpu_ratio"] = tc > 0.0 ? oc / tc : 0.0;
    state.counters["ours_render_s"] = orr;
    state.counters["povray_trace_s"] = tr;
    state.counters["render_ratio"] = tr > 0.0 ? orr / tr : 0.0;
    state.counters["rmse"] = pictures ? bench_support::Rmse(ours, theirs) : -1.0;
    state.SetLabel(SceneName(state.range(0)));
}
BENCHMARK(BM_SideBySide)
    ->DenseRange(bench_support::kReferenceBox, bench_support::kThreeSpheres)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void BM_OurThreads(benchmark::State& state) {
    SideBySideScene scene(state.range(0), kWidth, kHeight);
    if (!scene.Ok()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    double seconds[4] = {};
    const int32_t counts[4] = {1, 2, 4, 8};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!scene.RenderOurs(counts[i], nullptr))
                state.SkipWithError("our render failed");
            seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(counts[i]);
        state.counters["t" + n + "_s"] = seconds[i];
        if (i > 0)
            state.counters["eff" + n] = seconds[i] > 0.0 ? seconds[0] / (counts[i] * seconds[i]) : 0.0;
    }
    state.SetLabel(SceneName(state.range(0)));
}
BENCHMARK(BM_OurThreads)
    ->DenseRange(bench_support::kReferenceBox, bench_support::kImportedMesh)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
