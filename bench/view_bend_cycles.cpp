// Ten cycles of Add Bend and Undo on one object of N one-face surfaces in the main window (Xvfb: Mesa
// llvmpipe), at N and 3N: each word run as the window runs a typed line, then the four views painted.
// A session must not slow down: each cycle within 1.25 times the first, and the resident set after
// the tenth within 10 % of after the first (same scene, same undo depth).
//
// Counters: first_cycle_s, last_cycle_s, slowest_ratio (slowest cycle over the first), add_s and
// undo_s of the last cycle, rss_first_MB and rss_last_MB (after the first and the tenth cycle) and
// their ratio. VANTOR_BEND_CYCLES_LOG=1 prints every cycle.

#include "command/QorScriptManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/MainWindowProgram.h"
#include "support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// N groups of one triangle each, over one triangle's three corners.
std::string OneFaceGroups(int64_t groups) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantor-bend-cycles";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ("groups" + std::to_string(groups) + ".obj")).string();
    if (std::filesystem::exists(path))
        return path;
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int64_t i = 0; i < groups; ++i)
        text += "g s" + std::to_string(i) + "\nf 1 2 3\n";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

double Seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) * 1e-9;
}

void BM_BendCycles(benchmark::State& state) {
    const int64_t surfaces = state.range(0);
    const std::string obj = OneFaceGroups(surfaces);
    vantor_bench::MainWindowProgram program;
    if (!program.Start()) {
        state.SkipWithError("no OpenGL views");
        return;
    }
    QorScriptManager& script = program.Global().GetScriptManager();
    const auto run = [&](const std::string& line) {
        const bool done = script.Execute(QorString(line.c_str()));
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        program.PaintAll();
        return done;
    };
    if (!run("importobj -file \"" + obj + "\"") || !run("select -allobjects")) {
        state.SkipWithError("the import failed");
        return;
    }
    const bool log = std::getenv("VANTOR_BEND_CYCLES_LOG") != nullptr;
    std::vector<double> cycles;
    double add = 0.0, undo = 0.0, rssFirst = 0.0, rssLast = 0.0;
    for (auto _ : state) {
        cycles.clear();
        for (int cycle = 0; cycle < 10; ++cycle) {
            QElapsedTimer clock;
            clock.start();
            if (!run("tradd \"bend\"")) {
                state.SkipWithError("Add Bend failed");
                return;
            }
            add = Seconds(clock);
            if (!run("undo")) {
                state.SkipWithError("Undo failed");
                return;
            }
            cycles.push_back(Seconds(clock));
            undo = cycles.back() - add;
            const double rss = static_cast<double>(bench_process::StatusKb("VmRSS:")) / 1024.0;
            (cycle == 0 ? rssFirst : rssLast) = rss;
            if (log) {
                // In use against held free: a growing resident set is either kept data or a heap that frays.
                const struct mallinfo2 heap = mallinfo2();
                std::fprintf(stderr,
                             "cycle %d: add %.2f s, undo %.2f s, rss %.0f MB, heap in use %.0f MB, free %.0f MB\n",
                             cycle + 1, add, undo, rss, static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0,
                             static_cast<double>(heap.fordblks) / 1048576.0);
            }
        }
    }
    state.counters["first_cycle_s"] = cycles.front();
    state.counters["last_cycle_s"] = cycles.back();
    state.counters["slowest_ratio"] = *std::max_element(cycles.begin(), cycles.end()) / cycles.front();
    state.counters["add_s"] = add;
    state.counters["undo_s"] = undo;
    state.counters["rss_first_MB"] = rssFirst;
    state.counters["rss_last_MB"] = rssLast;
    state.counters["rss_ratio"] = rssLast / rssFirst;
}

} // namespace

BENCHMARK(BM_BendCycles)->Arg(15000)->Arg(45000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
