// The STL reader and writer on generated grid meshes of 1,000,000 and 500,000 triangles (the
// second shows that the time is linear in the file), binary (about 50 MB) and ASCII.
//
// Parse: the reader in scan mode (file → facet records, bytes per second). End to end: the import
// run into a started engine (parse, mesh, normals, weld, edges, stack), with the parse share
// measured by a scan of the same file. Export: the imported node written back in both forms.

#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportSTL.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

std::string Folder() {
    // Made on the first call and kept for the process. create_directories accepts a folder that
    // already exists, so a later run works in the same place and overwrites its files.
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string f = std::string(tmp != nullptr ? tmp : "/tmp") + "/vantor-bench-stl";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// An n × n grid of cells, two facets each, as a gentle wave.
const std::string& Model(int64_t triangles, bool binary) {
    // Each size and form is written at most once per process. The caller gets a reference into the
    // map, which stays valid because std::map never moves its entries when others are added.
    static std::map<std::pair<int64_t, bool>, std::string> made;
    auto found = made.find({triangles, binary});
    if (found != made.end())
        return found->second;
    // The smallest n whose grid reaches the count asked for, so the file may hold slightly more:
    // 500000 gives n = 500 exactly, while 1000000 gives n = 708 and 1,002,528 facets. The product
    // is widened to 64 bits before it is compared.
    int n = 1;
    while (2 * int64_t{n} * n < triangles)
        ++n;
    const std::string path = Folder() + "/grid-" + std::to_string(triangles) + (binary ? ".stl" : "-ascii.stl");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // A corner depends on its grid indices alone, so cells that share a corner write exactly the
    // same coordinates, and equal positions are what a weld can join.
    auto point = [](int i, int j, float p[3]) {
        p[0] = static_cast<float>(i) * 0.01f;
        p[1] = 0.05f * std::sin(static_cast<float>(i) * 0.1f + static_cast<float>(j) * 0.07f);
        p[2] = static_cast<float>(j) * 0.01f;
    };
    if (binary) {
        // The binary layout is 80 header bytes, a 4-byte facet count and 50 bytes a facet (12
        // normal, 36 corners, 2 attribute). For n = 708 that is 84 + 50 × 1,002,528 = 50,126,484
        // bytes, so the count must match the facets the loops below write.
        char header[80] = {};
        std::fwrite(header, 1, 80, out);
        const auto count = static_cast<uint32_t>(2 * int64_t{n} * n);
        std::fwrite(&count, 4, 1, out);
    } else {
        std::fputs("solid grid\n", out);
    }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float a[3], b[3], c[3], d[3];
            point(i, j, a);
            point(i + 1, j, b);
            point(i, j + 1, c);
            point(i + 1, j + 1, d);
            // The cell is cut along the diagonal from a to d; the two facets run along it in
            // opposite directions, so both have the same winding.
            const float* facets[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& f : facets) {
                if (binary) {
                    const float normal[3] = {0, 1, 0};
                    std::fwrite(normal, 4, 3, out);
                    for (const float* p : f)
                        std::fwrite(p, 4, 3, out);
                    const uint16_t attribute = 0;
                    std::fwrite(&attribute, 2, 1, out);
                } else {
                    std::fprintf(out, "  facet normal 0 1 0\n    outer loop\n");
                    // %g keeps six significant digits, so the ASCII coordinates are rounded, but a
                    // shared corner still prints as the same text in each facet.
                    for (const float* p : f)
                        std::fprintf(out, "      vertex %g %g %g\n", p[0], p[1], p[2]);
                    std::fprintf(out, "    endloop\n  endfacet\n");
                }
            }
        }
    if (!binary)
        std::fputs("endsolid grid\n", out);
    std::fclose(out);
    // Entered only after the file is closed, so a path found in the map belongs to a finished
    // file. The assignment yields the map's own string, not the local one.
    return made[{triangles, binary}] = path;
}

double FileBytes(const std::string& path) {
    return static_cast<double>(std::filesystem::file_size(path));
}

void Parse(benchmark::State& state, bool binary) {
    // The model is made before the loop, so generating it is not timed.
    const std::string& path = Model(state.range(0), binary);
    for (auto _ : state) {
        // A new reader for each pass, so none starts with what an earlier one holds.
        QorImportSTL reader(nullptr);
        reader.mode = QorImportSettings::kModeScan;
        benchmark::DoNotOptimize(reader.Read(QorString(path.c_str())));
    }
    // The rate counts file bytes, and an ASCII facet takes more of them than a binary one, so the
    // two forms compare by time rather than by this figure.
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * FileBytes(path)));
    state.counters["MB"] = FileBytes(path) / 1e6;
}
void BM_ParseBinary(benchmark::State& state) {
    Parse(state, true);
}
void BM_ParseAscii(benchmark::State& state) {
    Parse(state, false);
}

void EndToEnd(benchmark::State& state, bool binary) {
    const std::string& path = Model(state.range(0), binary);
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    using Clock = std::chrono::steady_clock;
    double parse = 0.0;
    double exportBinary = 0.0;
    double exportAscii = 0.0;
    for (auto _ : state) {
        // The reset before each import is kept off the clock; the engine itself is made once,
        // ahead of the loop.
        state.PauseTiming();
        global.Reset();
        state.ResumeTiming();
        // The reported time covers just these two statements, the import into the world.
        QorImportSTL reader(global.GetWorld());
        reader.Read(QorString(path.c_str()));
        // From here the benchmark's clock stands still and steady_clock takes the three side
        // figures, so the scan and both exports add nothing to the import time.
        state.PauseTiming();
        const Clock::time_point p0 = Clock::now();
        QorImportSTL scan(nullptr);
        scan.mode = QorImportSettings::kModeScan;
        scan.Read(QorString(path.c_str()));
        const Clock::time_point p1 = Clock::now();
        // The lookup and the writer's construction lie between p1 and p2 and so count towards the
        // binary export.
        QorWorldNode* node = global.GetWorld()->FindNodeByName(QorImportSTL::kObjectName, false);
        const QorImportSTL writer(global.GetWorld());
        writer.Write(QorString((Folder() + "/out.stl").c_str()), node, true);
        const Clock::time_point p2 = Clock::now();
        writer.Write(QorString((Folder() + "/out-ascii.stl").c_str()), node, false);
        const Clock::time_point p3 = Clock::now();
        parse += std::chrono::duration<double>(p1 - p0).count();
        exportBinary += std::chrono::duration<double>(p2 - p1).count();
        exportAscii += std::chrono::duration<double>(p3 - p2).count();
        // The clock must run again before the next pass, which starts by pausing it.
        state.ResumeTiming();
    }
    // The sums become means per pass. The export rates divide the size of the file left by the
    // last pass by the mean seconds, in units of 1e6 bytes: 50 MB in 0.1 s gives 500.
    const double n = static_cast<double>(state.iterations());
    state.counters["parse_s"] = parse / n;
    state.counters["export_binary_MBps"] = FileBytes(Folder() + "/out.stl") / 1e6 / (exportBinary / n);
    state.counters["export_ascii_MBps"] = FileBytes(Folder() + "/out-ascii.stl") / 1e6 / (exportAscii / n);
}
void BM_EndToEndBinary(benchmark::State& state) {
    EndToEnd(state, true);
}
void BM_EndToEndAscii(benchmark::State& state) {
    EndToEnd(state, false);
}

} // namespace

BENCHMARK(BM_ParseBinary)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAscii)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Two fixed passes, as the untimed scan and exports make each pass cost far more than its reported
// time.
BENCHMARK(BM_EndToEndBinary)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EndToEndAscii)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
