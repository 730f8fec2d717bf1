// Evaluating one key-frame track at times spread over its keys, as playback and rendering do for
// every animated parameter at every frame. The interval search walks the keys four at a time, so
// the cost grows with the key count; evaluation itself allocates nothing.

#include "core/QorController.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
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

} // namespace
