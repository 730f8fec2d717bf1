// Script documents: a whole run of a 100,000-statement script (tokenise, cut at ';', carry out each
// statement), the same with a directive and an empty statement on every line, and loading and
// saving the .ysl file. items_per_second is statements (or lines) per second; doubling the size
// should double the time.

#include "command/QorScript.h"
#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "core/QorMessageManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char* const kTypical[] = {
    "undo;",
    "select -none; viewtype -1 front;",
    "create",
    "  polyCube;",
    "move <1.5, -2, 3>; color (1, 0.5, 0.25, 1);",
    "rename \"Camera 01; copy\";",
    "frobnicate -x; // not a command",
};

struct Handler : QorScriptCommandHandler {
    int HandleCommand(QorScriptContext& context, int32_t id) override { return 1; }
};

struct Engine {
    QorMessageManager bus;
    QorScriptProcessor processor{&bus};
    QorScriptManager manager{processor, &bus};
    Handler handler;

    Engine() {
        for (int32_t b = 0; b < HandlerBlockCount; ++b)
            processor.SetCommandHandler(static_cast<QorScriptHandlerBlock>(b), &handler);
    }
};

void Fill(QorScript& script, int64_t lines, bool noisy) {
    for (int64_t i = 0; i < lines; ++i) {
        std::string line = kTypical[i % (sizeof kTypical / sizeof kTypical[0])];
        if (noisy)
            line = "#version ;; " + line;
        script.AddLine(QorString(line));
    }
}

void RunScript(benchmark::State& state, bool noisy) {
    Engine engine;
    QorScript script;
    Fill(script, state.range(0), noisy);
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Run(engine.manager));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RunTypicalScript(benchmark::State& state) {
    RunScript(state, false);
}

// Directives and empty statements on every line: they must not make the run walk back.
void RunNoisyScript(benchmark::State& state) {
    RunScript(state, true);
}

std::string TempPath() {
    return (std::filesystem::temp_directory_path() / ("vantor_bench_" + std::to_string(getpid()) + ".ysl")).string();
}

void SaveScript(benchmark::State& state) {
    QorScript script;
    Fill(script, state.range(0), false);
    const QorString path(TempPath());
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Save(path));
    std::filesystem::remove(path.ToStdString());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LoadScript(benchmark::State& state) {
    QorScript script;
    Fill(script, state.range(0), false);
    const QorString path(TempPath());
    script.Save(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Load(path));
    std::filesystem::remove(path.ToStdString());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(RunTypicalScript)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RunNoisyScript)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveScript)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadScript)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
