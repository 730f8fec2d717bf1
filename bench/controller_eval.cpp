// Evaluating one key-frame track at times spread over its keys, as playback and rendering do for
// every animated parameter at every frame. The interval search walks the keys four at a time, so
// the cost grows with the key count; evaluation itself allocates nothing.
//
// Copying a track of K keys (what every undo record of a node's transform does for each of its
// tracks), K = 1,000 / 3,000 / 9,000: linear in K. And K keys set on one node by a script of
// "time i; move; key" lines run by "runscript", K = 150 / 450 / 1,350: each key's undo record copies
// the keys so far, so the run grows with K squared in bytes copied, but no step may walk the keys
// once per key.

#include "commands/QorCommandHandlers.h"
#include "core/QorController.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void ControllerEvaluate(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    QorController track("Translate X", QorController::kTypeDouble, 0, 0, nullptr, 0, 0, 0, 1, -1e9, 1e9, 0);
    for (int i = 0; i < keys; ++i)
        track.InsertKey(QorControllerKey(static_cast<float>(i * 2), (i % 7) * 1.5, 0.25f, -0.25f));

    // Times inside the track, in no order, so neither the branch predictor nor a cache of the
    // last interval makes the search look cheaper than it is.
    std::mt19937 random(1234);
    std::vector<double> times(4096);
    const double span = 2.0 * (keys - 1);
    for (double& t : times)
        t = span * static_cast<double>(random() % 1000000) / 1000000.0;

    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.Evaluate(times[next]));
        next = (next + 1) & (times.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
    // Seconds per evaluation, printed with its SI prefix (e.g. 3.9ns).
    state.counters["time_per_evaluation"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(ControllerEvaluate)->Arg(2)->Arg(10)->Arg(1000);

void CopyTrack(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    QorController track("Translate X", QorController::kTypeDouble, 0, 0, nullptr, 0, 0, 0, 1, -1e9, 1e9, 0);
    for (int i = 0; i < keys; ++i)
        track.InsertKey(QorControllerKey(static_cast<float>(i), (i % 7) * 1.5, 0.25f, -0.25f));
    for (auto _ : state) {
        std::unique_ptr<QorController> copy(track.Clone());
        benchmark::DoNotOptimize(copy->GetKeyCount());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}

BENCHMARK(CopyTrack)->Arg(1000)->Arg(3000)->Arg(9000)->Unit(benchmark::kMicrosecond);

// K keys on one cube by a script the command word "runscript" runs; a fresh engine each time.
void KeysByRunscript(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vantor_bench_keys_" + std::to_string(getpid()) + ".ysl");
    {
        std::ofstream script(path);
        script << "#version\ncreate polyCube Box;\nselect Box;\n";
        for (int i = 1; i <= keys; ++i)
            script << "time " << i << "; move <1, 0, 0>; key;\n";
    }
    const std::string run = "runscript -file \"" + path.string() + "\"";
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto engine = std::make_unique<QorEngine>();
            QorGlobal& global = engine->GetGlobal();
            QorCommandHandlers handlers(global);
            global.CreateDefaultScene();
            state.ResumeTiming();
            if (!global.GetScriptManager().Execute(QorString(run.c_str())))
                state.SkipWithError("the script failed");
            state.PauseTiming();
            global.GetHistory().Clear();
        }
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * keys);
}

BENCHMARK(KeysByRunscript)->Arg(150)->Arg(450)->Arg(1350)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
