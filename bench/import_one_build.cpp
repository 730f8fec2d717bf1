// What an import costs against its build alone, on a binary STL of 1,000,000 triangles (an
// 708 × 708 grid as a gentle wave, about 50 MB): the "importstl" word into a started engine (the
// scan, the plan, the build into the trial with its finiteness check and the move into the scene)
// against the reader run once into a world of its own with no check at all. Processor time of the
// whole process per run, up to the built scene; the ratio of the two is printed as a counter.

#include "commands/QorCommandHandlers.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportSource.h"
#include "scene/QorWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr int kCells = 708;

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

const std::string& Model() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/vantor-bench-one-build";
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/grid-1m.stl";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        char header[80] = {};
        std::fwrite(header, 1, 80, out);
        const auto count = static_cast<uint32_t>(2 * kCells * kCells);
        std::fwrite(&count, 4, 1, out);
        auto point = [](int i, int j, float* p) {
            p[0] = static_cast<float>(i) * 0.01f;
            p[1] = 0.05f * std::sin(static_cast<float>(i) * 0.1f + static_cast<float>(j) * 0.07f);
            p[2] = static_cast<float>(j) * 0.01f;
        };
        for (int i = 0; i < kCells; ++i) {
            for (int j = 0; j < kCells; ++j) {
                float c[4][3];
                point(i, j, c[0]);
                point(i + 1, j, c[1]);
                point(i + 1, j + 1, c[2]);
                point(i, j + 1, c[3]);
                const int facets[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (const auto& f : facets) {
                    float record[12] = {0.0f, 1.0f, 0.0f};
                    for (int k = 0; k < 3; ++k)
                        for (int a = 0; a < 3; ++a)
                            record[3 + 3 * k + a] = c[f[k]][a];
                    std::fwrite(record, 4, 12, out);
                    const uint16_t attribute = 0;
                    std::fwrite(&attribute, 2, 1, out);
                }
            }
        }
        std::fclose(out);
        return file;
    }();
    return path;
}

double gBuildSeconds = 0.0;

// The reader alone, into a world and resource list of its own: no scan, no plan, no check.
void BuildAlone(benchmark::State& state) {
    const std::string& path = Model();
    double total = 0.0;
    for (auto _ : state) {
        // Timed up to the built world, as the word is timed up to the built scene: taking either
        // down again is not part of the import.
        QorResourceManager resources(nullptr);
        QorWorld world(nullptr);
        world.SetResourceManager(&resources);
        resources.SetWorld(&world);
        const double start = ProcessSeconds();
        {
            const QorImportSource source;
            QorImportSTL reader(&world);
            benchmark::DoNotOptimize(reader.Read(QorString(path.c_str())));
        }
        total += ProcessSeconds() - start;
        resources.SetWorld(nullptr);
    }
    gBuildSeconds = total / static_cast<double>(state.iterations());
    state.counters["process_s"] = gBuildSeconds;
}

// The import word, as a script or the menu runs it; the scene is emptied between runs.
void ImportWord(benchmark::State& state) {
    const std::string& path = Model();
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers(global);
    global.CreateDefaultScene();
    const QorString line((std::string("importstl -file \"") + path + "\"").c_str());
    double total = 0.0;
    for (auto _ : state) {
        const double start = ProcessSeconds();
        QorString result("Success");
        benchmark::DoNotOptimize(global.GetScriptManager().ExecuteWithResult(line, result));
        total += ProcessSeconds() - start;
        state.PauseTiming();
        global.GetScriptManager().Execute(QorString("new"));
        global.GetHistory().Clear();
        state.ResumeTiming();
    }
    const double seconds = total / static_cast<double>(state.iterations());
    state.counters["process_s"] = seconds;
    if (gBuildSeconds > 0.0) {
        state.counters["ratio_to_build"] = seconds / gBuildSeconds;
        std::printf("import / build alone (processor time): %.2f\n", seconds / gBuildSeconds);
    }
}

} // namespace

BENCHMARK(BuildAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImportWord)->Unit(benchmark::kMillisecond)->Iterations(3);
