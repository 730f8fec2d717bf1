// Script documents: a whole run of a 100,000-statement script (tokenise, cut at ';', carry out each
// statement), the same with a directive and an empty statement on every line, and loading and
// saving the .ysl file. items_per_second is statements (or lines) per second; doubling the size
// should double the time.
//
// The headless runner (script_run) fed N plain "time 5" lines one by one on its standard input,
// N = 3,000 / 9,000 / 27,000, as a process: the time is the CPU time of the run less that of a run
// with no line, so the ratio between the sizes shows how a line's cost grows with the lines before it.

#include "command/QorScript.h"
#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "core/QorMessageManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>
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

// CPU seconds (user and system) of script_run reading the file on its standard input, with its
// data and settings folders in `home`; negative when it failed to run. CPU rather than wall time:
// a busy machine stretches the wall time of a process far more than its own work.
double RunLinesFromFile(const std::string& input, const std::string& home) {
    std::vector<std::string> env;
    for (const char* name : {"VANTOR_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.push_back(std::string(name) + "=" + home);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string tool = VANTOR_SCRIPT_RUN;
    std::string dash = "-";
    char* argv[] = {tool.data(), dash.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (started != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void StandardInputLines(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vantor_bench_stdin_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string lines = (folder / "lines.txt").string();
    const std::string none = (folder / "none.txt").string();
    {
        std::ofstream out(lines);
        for (int64_t i = 0; i < state.range(0); ++i)
            out << "time 5\n";
        std::ofstream empty(none);
    }
    for (auto _ : state) {
        const double full = RunLinesFromFile(lines, folder.string());
        const double bare = RunLinesFromFile(none, folder.string());
        if (full < 0.0 || bare < 0.0) {
            state.SkipWithError("script_run failed");
            break;
        }
        state.SetIterationTime(full > bare ? full - bare : 0.0);
    }
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(StandardInputLines)
    ->Arg(3000)
    ->Arg(9000)
    ->Arg(27000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
