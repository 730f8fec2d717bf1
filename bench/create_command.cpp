// "create polyCube" 10,000 times in a row through the command manager, as a script runs it: the
// rate, and the time of the first and the last thousand creations (a slowdown with the scene's
// size shows there).

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kCreations = 10000;
constexpr int kSlice = 1000;

void BM_CreatePolyCube(benchmark::State& state) {
    double first = 0.0, last = 0.0, total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QorEngine engine;
            QorGlobal& global = engine.GetGlobal();
            QorCommandHandlers handlers(global);
            global.CreateDefaultScene();
            const QorString line("create polyCube");
            state.ResumeTiming();
            auto sliceStart = std::chrono::steady_clock::now();
            const auto start = sliceStart;
            for (int i = 1; i <= kCreations; ++i) {
                if (!global.GetScriptManager().Execute(line))
                    state.SkipWithError("a create failed");
                if (i % kSlice == 0) {
                    const auto now = std::chrono::steady_clock::now();
                    const double seconds = std::chrono::duration<double>(now - sliceStart).count();
                    if (i == kSlice)
                        first += seconds;
                    if (i == kCreations)
                        last += seconds;
                    sliceStart = now;
                }
            }
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            // The records let go of their nodes while the resources still exist.
            global.GetHistory().Clear();
        }
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["creations_per_s"] = kCreations * runs / total;
    state.counters["first_1000_ms"] = 1000.0 * first / runs;
    state.counters["last_1000_ms"] = 1000.0 * last / runs;
}
BENCHMARK(BM_CreatePolyCube)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
