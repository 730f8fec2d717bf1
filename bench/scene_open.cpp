// Opening a scene against importing the file that made it: N one-face OBJ groups at N, 3N and 9N,
// and one mesh of about 1,000,000 triangles. Each import and each open runs in a fresh engine in a
// child of its own, which reports its processor time (user and system), its wall time and the rise
// of its peak resident memory; the open's figures are printed beside the import's, and as ratios.

#include "commands/QorCommandHandlers.h"
#include "commands/QorSceneFileIO.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "support/EngineChild.h"
#include "support/ProcessFigures.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using bench_process::ProcessorSeconds;

std::string Folder() {
    static const std::string folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / "vantor-scene-open";
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

struct Measured {
    double wall = 0;
    double processor = 0;
    double peak = 0;
    int done = 0;
};

// In a child with a fresh engine and the default scene: `import` imports the OBJ and saves the
// scene to `scene`; otherwise the scene is opened. Only the import or the open is measured.
Measured Run(bool import, const std::string& obj, const std::string& scene) {
    return bench_process::InFreshEngine<Measured>([&](QorGlobal& global) {
        Measured m;
        const long before = bench_process::ResetPeak();
        const double processor = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (import)
            m.done = global.GetScriptManager().Execute(QorString(("importobj -file \"" + obj + "\"").c_str()));
        else
            m.done = QorSceneFileIO::Open(global, QorString(scene.c_str())) == QorSceneFileIO::OpenResult::kOk;
        m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.processor = ProcessorSeconds() - processor;
        m.peak = bench_process::PeakRiseBytes(before);
        if (import && m.done)
            m.done = QorSceneFileIO::Save(global, QorString(scene.c_str())) == QorSceneFileIO::SaveResult::kOk;
        return m;
    });
}

void OpenAgainstImport(benchmark::State& state, const std::string& name, const std::string& text) {
    const std::string obj = Folder() + "/" + name + ".obj";
    const std::string scene = Folder() + "/" + name + ".yvf";
    std::ofstream(obj, std::ios::binary) << text;
    Measured import;
    Measured open;
    for (auto _ : state) {
        import = Run(true, obj, scene);
        open = Run(false, obj, scene);
        if (import.done == 0 || open.done == 0)
            state.SkipWithError("the import or the open failed");
    }
    state.counters["import_cpu_s"] = import.processor;
    state.counters["open_cpu_s"] = open.processor;
    state.counters["import_wall_s"] = import.wall;
    state.counters["open_wall_s"] = open.wall;
    state.counters["import_peak_MB"] = import.peak / (1 << 20);
    state.counters["open_peak_MB"] = open.peak / (1 << 20);
    state.counters["cpu_ratio"] = import.processor > 0 ? open.processor / import.processor : 0;
    state.counters["wall_ratio"] = import.wall > 0 ? open.wall / import.wall : 0;
    state.counters["peak_ratio"] = import.peak > 0 ? open.peak / import.peak : 0;
}

// N groups of one triangle each, over one triangle's three corners.
void BM_OpenOneFaceGroups(benchmark::State& state) {
    const int64_t groups = state.range(0);
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int64_t i = 0; i < groups; ++i)
        text += "g s" + std::to_string(i) + "\nf 1 2 3\n";
    OpenAgainstImport(state, "groups" + std::to_string(groups), text);
}
BENCHMARK(BM_OpenOneFaceGroups)->Arg(5000)->Arg(15000)->Arg(45000)->Iterations(1)->Unit(benchmark::kSecond);

// One grid of n × n quads, split into 2n² triangles: about 1,000,000 at n = 708.
void BM_OpenMillionTriangles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string text;
    text.reserve(static_cast<size_t>(n + 1) * (n + 1) * 24 + static_cast<size_t>(n) * n * 48);
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x + 1;
            const int b = a + 1;
            const int c = a + n + 1;
            const int d = c + 1;
            text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + "\n";
            text += "f " + std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) + "\n";
        }
    }
    OpenAgainstImport(state, "mesh" + std::to_string(n), text);
}
BENCHMARK(BM_OpenMillionTriangles)->Arg(708)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
