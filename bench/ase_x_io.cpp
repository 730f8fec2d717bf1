// The ASE and .x readers and the ASE writer on generated grid meshes of 1,000,000 and 500,000
// triangles (the second shows that the time is linear in the file).
//
// Parse: the reader in scan or analyse-only mode (file → records, bytes per second). End to end:
// the import run into a started engine (parse, mesh, normals, rings, edges, stack). Export: the
// imported scene written back as ASE.

#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "interchange/export/QorExportASE.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportX.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

// The value picks the writer branch and file name in Model and the reader in Run. Both .x kinds go
// to the same QorImportX, which is given only the path, so the file itself has to tell text from
// binary. Only kAse makes EndToEnd run the export as well.
enum Format { kAse, kXText, kXBinary };

std::string Folder() {
    // The initialiser runs once per process, on the first call, so the directory is created before
    // any path inside it is used. A directory left by an earlier run is no error for
    // create_directories.
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string f = std::string(tmp != nullptr ? tmp : "/tmp") + "/vantor-bench-ase-x";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// Copies the first bytes of the value as they lie in memory, so a 2-byte field gets the low half
// only on a little-endian host. The count must not exceed 4, the size of the value.
void Put(std::FILE* out, uint32_t value, int bytes) {
    std::fwrite(&value, static_cast<size_t>(bytes), 1, out);
}

// An n × n grid of cells, two triangles each, as a gentle wave.
const std::string& Model(int64_t triangles, Format format) {
    // Each file is written once per process and then shared by the parse and end-to-end benchmarks
    // and by repeated calls of one benchmark. Map nodes do not move, so the returned reference
    // stays valid while later models are added.
    static std::map<std::pair<int64_t, int>, std::string> made;
    auto found = made.find({triangles, format});
    if (found != made.end())
        return found->second;
    // Finds the smallest n whose 2n² triangles reach the request, so the mesh can be slightly
    // larger: 500,000 gives n = 500 exactly, while 1,000,000 gives n = 708 and 1,002,528
    // triangles. The product is taken in 64 bits.
    int n = 1;
    while (2 * int64_t{n} * n < triangles)
        ++n;
    const int side = n + 1;
    const int64_t vertices = int64_t{side} * side;
    const int64_t faces = 2 * int64_t{n} * n;
    // Both .x kinds end in the same extension, so the part before it keeps their files apart. The
    // name carries the requested triangle count, not the rounded one.
    const char* extension = format == kAse ? ".ase" : format == kXText ? "-text.x" : "-binary.x";
    const std::string path = Folder() + "/grid-" + std::to_string(triangles) + extension;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // Vertices are numbered row by row, side to a row. With side = 501, vertex 502 is column 1 of
    // row 1, which puts it at x = 0.01 and z = 0.01.
    auto point = [&](int64_t v, float p[3]) {
        const auto i = static_cast<float>(v % side);
        const auto j = static_cast<float>(v / side);
        p[0] = i * 0.01f;
        p[1] = 0.05f * std::sin(i * 0.1f + j * 0.07f);
        p[2] = j * 0.01f;
    };
    // Triangles 2k and 2k + 1 split cell k along the diagonal from a to a + side + 1 and keep the
    // same winding. A row has one more vertex than cells, hence the step by side: with n = 500,
    // triangle 1001 lies in cell 500, a is 501 and the corners are 501, 1003, 1002.
    auto corners = [&](int64_t f, int64_t c[3]) {
        const int64_t cell = f / 2;
        const int64_t a = cell / n * side + cell % n;
        if (f % 2 == 0) {
            c[0] = a, c[1] = a + 1, c[2] = a + side + 1;
        } else {
            c[0] = a, c[1] = a + side + 1, c[2] = a + side;
        }
    };
    float p[3];
    int64_t c[3];
    if (format == kAse) {
        std::fprintf(out, "*3DSMAX_ASCIIEXPORT\t200\r\n*GEOMOBJECT {\r\n\t*NODE_NAME \"Grid\"\r\n\t*MESH {\r\n");
        std::fprintf(out, "\t\t*MESH_NUMVERTEX %lld\r\n\t\t*MESH_NUMFACES %lld\r\n\t\t*MESH_VERTEX_LIST {\r\n",
                     static_cast<long long>(vertices), static_cast<long long>(faces));
        for (int64_t v = 0; v < vertices; ++v) {
            point(v, p);
            std::fprintf(out, "\t\t\t*MESH_VERTEX %lld\t%.4f\t%.4f\t%.4f\r\n", static_cast<long long>(v), p[0], p[1],
                         p[2]);
        }
        std::fprintf(out, "\t\t}\r\n\t\t*MESH_FACE_LIST {\r\n");
        for (int64_t f = 0; f < faces; ++f) {
            corners(f, c);
            std::fprintf(out,
                         "\t\t\t*MESH_FACE %lld:    A: %lld B: %lld C: %lld AB:    1 BC:    1 CA:    0\t "
                         "*MESH_SMOOTHING 1 \t*MESH_MTLID 0\r\n",
                         static_cast<long long>(f), static_cast<long long>(c[0]), static_cast<long long>(c[1]),
                         static_cast<long long>(c[2]));
        }
        std::fprintf(out, "\t\t}\r\n\t}\r\n}\r\n");
    } else if (format == kXText) {
        std::fprintf(out, "xof 0302txt 0032\nMesh Grid {\n %lld;\n", static_cast<long long>(vertices));
        for (int64_t v = 0; v < vertices; ++v) {
            point(v, p);
            // Entries are separated by a comma and the last one is closed by a semicolon, so the
            // ending depends on whether another entry follows. The face list below does the same.
            std::fprintf(out, " %.6f;%.6f;%.6f;%s\n", p[0], p[1], p[2], v + 1 < vertices ? "," : ";");
        }
        std::fprintf(out, " %lld;\n", static_cast<long long>(faces));
        for (int64_t f = 0; f < faces; ++f) {
            corners(f, c);
            std::fprintf(out, " 3;%lld,%lld,%lld;%s\n", static_cast<long long>(c[0]), static_cast<long long>(c[1]),
                         static_cast<long long>(c[2]), f + 1 < faces ? "," : ";");
        }
        std::fprintf(out, "}\n");
    } else {
        std::fputs("xof 0302bin 0032", out);
        // From here on, 2-byte codes alternate with their data. Where a 4-byte count follows a
        // code, it must match exactly what is written after it, as with the 4 before the four
        // letters of the name.
        Put(out, 1, 2);
        Put(out, 4, 4);
        std::fputs("Mesh", out);
        Put(out, 10, 2);
        Put(out, 6, 2);
        Put(out, 1, 4);
        Put(out, static_cast<uint32_t>(vertices), 4);
        Put(out, 7, 2);
        Put(out, static_cast<uint32_t>(vertices * 3), 4);
        for (int64_t v = 0; v < vertices; ++v) {
            point(v, p);
            std::fwrite(p, 4, 3, out);
        }
        Put(out, 6, 2);
        // The count covers the whole integer run: one entry for the number of faces, then four per
        // face, the corner count 3 and three indices. For 500,000 faces that is 2,000,001.
        Put(out, static_cast<uint32_t>(1 + faces * 4), 4);
        Put(out, static_cast<uint32_t>(faces), 4);
        for (int64_t f = 0; f < faces; ++f) {
            corners(f, c);
            Put(out, 3, 4);
            for (int64_t k : c)
                Put(out, static_cast<uint32_t>(k), 4);
        }
        Put(out, 11, 2);
    }
    std::fclose(out);
    // The path is recorded only after the file is closed, so a cached path never names a file
    // still being written.
    return made[{triangles, format}] = path;
}

double FileBytes(const std::string& path) {
    return static_cast<double>(std::filesystem::file_size(path));
}

// The mode is set before Import runs. Parse passes null for the world and the manager and asks for
// a scan; EndToEnd passes a real world and leaves the reader's mode at its default.
bool Run(QorWorld* world, QorScriptManager* commands, const std::string& path, Format format, bool scan) {
    if (format == kAse) {
        QorImportASE reader(world, commands);
        if (scan)
            reader.settings.mode = QorImportSettings::kModeScan;
        return reader.Import(QorString(path.c_str()), true);
    }
    QorImportX reader(world, commands);
    if (scan)
        reader.settings.mode = QorImportSettings::kModeScan;
    return reader.Import(QorString(path.c_str()));
}

void Parse(benchmark::State& state, Format format) {
    // The model is generated before the loop starts, so writing it is not part of the measured
    // time.
    const std::string& path = Model(state.range(0), format);
    for (auto _ : state)
        benchmark::DoNotOptimize(Run(nullptr, nullptr, path, format, true));
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * FileBytes(path)));
    state.counters["MB"] = FileBytes(path) / 1e6;
}
void BM_ParseAse(benchmark::State& state) {
    Parse(state, kAse);
}
void BM_ParseXText(benchmark::State& state) {
    Parse(state, kXText);
}
void BM_ParseXBinary(benchmark::State& state) {
    Parse(state, kXBinary);
}

void EndToEnd(benchmark::State& state, Format format) {
    const std::string& path = Model(state.range(0), format);
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    using Clock = std::chrono::steady_clock;
    double exportSeconds = 0.0;
    const std::string out = Folder() + "/out.ase";
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass resets the engine with the timer stopped, and the world is fetched again after
        // the reset instead of being held across it.
        global.Reset();
        state.ResumeTiming();
        Run(global.GetWorld(), nullptr, path, format, false);
        // The .x formats finish here with the timer running, the state in which the next pass
        // expects to find it.
        if (format != kAse)
            continue;
        state.PauseTiming();
        // The export has a clock of its own while the benchmark's timer is paused, so the reported
        // time covers the import alone.
        const Clock::time_point e0 = Clock::now();
        QorExportASE writer(global.GetWorld(), nullptr);
        writer.Export(QorString(out.c_str()));
        exportSeconds += std::chrono::duration<double>(Clock::now() - e0).count();
        state.ResumeTiming();
    }
    // The rate is the size of the last exported file over the mean export time: 60 MB and 3 s over
    // two passes give 60 / 1.5 = 40 MB/s. The check also keeps FileBytes from asking for a file
    // that the .x runs do not write.
    if (format == kAse)
        state.counters["export_MBps"] =
            FileBytes(out) / 1e6 / (exportSeconds / static_cast<double>(state.iterations()));
}
void BM_EndToEndAse(benchmark::State& state) {
    EndToEnd(state, kAse);
}
void BM_EndToEndXText(benchmark::State& state) {
    EndToEnd(state, kXText);
}
void BM_EndToEndXBinary(benchmark::State& state) {
    EndToEnd(state, kXBinary);
}

} // namespace

BENCHMARK(BM_ParseAse)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXText)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXBinary)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// The pass count is fixed at two for the end-to-end runs, so the library does not search for one
// by repeating whole imports.
BENCHMARK(BM_EndToEndAse)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EndToEndXText)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EndToEndXBinary)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
