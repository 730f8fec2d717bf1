// How a whole render gains from cores, beside POV-Ray on the same scene: three spheres, 1,000
// spheres, and a cube and a sphere under a point light (support/SideBySideScene.h), 1600 × 1200
// with anti-aliasing at the render settings' threshold. Ours is the headless render tool on the
// saved scene file (open, frame set-up, hits, shading, anti-aliasing, the image written), POV-Ray the
// installed program on our export with +WT<n>; both are pinned to the first n cores of this process
// and timed as whole processes, kRounds times each, alternating (medians).
// Per scene and thread count: wall, user and system seconds of each process, the render phases
// alone (ours as the tool times it, POV-Ray's trace time), our wall over POV-Ray's, the parallel
// efficiency of both (wall at 1 thread / (n × wall at n)), and the 1-minute load average before.
// Run it on a quiet machine (scripts/bench render_scaling); pass --benchmark_counters_tabular=true
// for a table.

#include "support/POVRayRun.h"
#include "support/SideBySideScene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#ifndef VANTOR_RENDER_SCENE
#error "VANTOR_RENDER_SCENE names the headless render tool"
#endif

namespace {

using bench_support::ChildTimes;
using bench_support::Median;
using bench_support::SideBySideScene;

constexpr int32_t kScalingWidth = 1600;
constexpr int32_t kScalingHeight = 1200;
constexpr int kRounds = 3;

struct Medians {
    double wall = 0.0;
    double user = 0.0;
    double system = 0.0;
    double phase = 0.0;
};

// The 1-thread walls of each scene, for the efficiency of the later counts (they run after it).
std::map<int64_t, std::pair<double, double>>& SingleThreadWalls() {
    static std::map<int64_t, std::pair<double, double>> walls;
    return walls;
}

void BM_RenderScaling(benchmark::State& state) {
    const int64_t kind = state.range(0);
    const auto threads = static_cast<int32_t>(state.range(1));
    if (threads > bench_support::UsableCores()) {
        state.SkipWithError("fewer cores than threads");
        return;
    }
    SideBySideScene scene(kind, kScalingWidth, kScalingHeight);
    if (!scene.Ok() || !scene.Export()) {
        state.SkipWithError("the scene, its export or povray is missing");
        return;
    }
    double load[1] = {0.0};
    getloadavg(load, 1);
    const std::vector<std::string> ourArgs = scene.OurArgs(VANTOR_RENDER_SCENE, threads);
    const std::vector<std::string> theirArgs = scene.POVRayArgs(threads);
    std::vector<double> ours[4], theirs[4];
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            ChildTimes times;
            if (bench_support::RunPinned(scene.Folder(), ourArgs, threads, &times) != 0) {
                state.SkipWithError("our render failed");
                return;
            }
            ours[0].push_back(times.wall);
            ours[1].push_back(times.user);
            ours[2].push_back(times.system);
            ours[3].push_back(bench_support::StatisticCount(scene.Folder(), "Rendered in "));
            if (bench_support::RunPinned(scene.Folder(), theirArgs, threads, &times) != 0) {
                state.SkipWithError("povray failed");
                return;
            }
            theirs[0].push_back(times.wall);
            theirs[1].push_back(times.user);
            theirs[2].push_back(times.system);
            theirs[3].push_back(bench_support::StatisticSeconds(scene.Folder(), "Trace Time:"));
        }
    }
    const Medians o{Median(ours[0]), Median(ours[1]), Median(ours[2]), Median(ours[3])};
    const Medians t{Median(theirs[0]), Median(theirs[1]), Median(theirs[2]), Median(theirs[3])};
    if (threads == 1)
        SingleThreadWalls()[kind] = {o.wall, t.wall};
    state.counters["threads"] = threads;
    state.counters["load1"] = load[0];
    state.counters["ours_wall_s"] = o.wall;
    state.counters["ours_user_s"] = o.user;
    state.counters["ours_sys_s"] = o.system;
    state.counters["ours_render_s"] = o.phase;
    state.counters["pov_wall_s"] = t.wall;
    state.counters["pov_user_s"] = t.user;
    state.counters["pov_sys_s"] = t.system;
    state.counters["pov_trace_s"] = t.phase;
    state.counters["wall_ratio"] = t.wall > 0.0 ? o.wall / t.wall : 0.0;
    const auto single = SingleThreadWalls().find(kind);
    if (single != SingleThreadWalls().end()) {
        state.counters["ours_eff"] = o.wall > 0.0 ? single->second.first / (threads * o.wall) : 0.0;
        state.counters["pov_eff"] = t.wall > 0.0 ? single->second.second / (threads * t.wall) : 0.0;
    }
    state.SetLabel(bench_support::SceneName(kind));
}
BENCHMARK(BM_RenderScaling)
    ->ArgsProduct({{bench_support::kThreeSpheres, bench_support::kThousandSpheres, bench_support::kCubeAndSphere},
                   {1, 2, 4, 8}})
    ->ArgNames({"scene", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
