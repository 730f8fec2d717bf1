// The importers reading back what our own exporters wrote: a grid of 500,000 triangles exported
// once as ASE, Wavefront OBJ, ASCII STL and binary STL, then each file imported into a started
// engine (parse, mesh, normals, stack). Bytes per second are the file's.

#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "interchange/export/QorExportASE.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "scene/QorWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Writes a tilted grid by hand as binary STL, has one engine read it and export it in four
// formats, then times a second engine importing one of those files per benchmark. The registered
// functions differ in the Format they pass to ImportOwn, which makes the files on first use,
// resets the engine outside the clock before each import and derives the byte rate from the file's
// size. PathOf ties the writing and reading halves together: both ask it for the same path.
constexpr int kCells = 500;
// Two triangles per cell, 2 * 500 * 500 = 500,000. The number goes into the STL as its facet
// count, so it must equal the number of facet calls below, and its four-byte type matches the
// field.
constexpr uint32_t kTriangles = 2u * kCells * kCells;

// The values index the name table in PathOf, so a new format needs its file name at the same
// position there and a case in Import.
enum Format { kAse, kObj, kStlAscii, kStlBinary };

std::string Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string f = std::string(tmp != nullptr ? tmp : "/tmp") + "/vantor-bench-import-round-trip";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

std::string PathOf(Format format) {
    static const char* const names[] = {"grid.ase", "grid.obj", "grid-ascii.stl", "grid-binary.stl"};
    return Folder() + "/" + names[format];
}

// The grid as binary STL, read in and written out by the exporters once for all benchmarks.
void MakeFiles() {
    // Initialising a static runs the lambda on the first call only; later benchmarks in the same
    // process find the files ready. A new process writes them again.
    static const bool made = [] {
        const std::string source = Folder() + "/source.stl";
        std::FILE* out = std::fopen(source.c_str(), "wb");
        // Binary STL is an 80-byte header, a four-byte count and 50 bytes per facet, so this
        // source takes 84 + 50 * 500,000 = 25,000,084 bytes.
        const char header[80] = {};
        std::fwrite(header, 1, sizeof(header), out);
        std::fwrite(&kTriangles, 4, 1, out);
        auto facet = [&](float ax, float ay, float bx, float by, float cx, float cy) {
            // The normal comes first, then three corners. Height is 0.01 of x, so the sheet climbs
            // from 0 to 5 across the 500 cells.
            const float values[12] = {0, 0, 1, ax, ay, 0.01f * ax, bx, by, 0.01f * bx, cx, cy, 0.01f * cx};
            std::fwrite(values, 4, 12, out);
            const uint16_t attribute = 0;
            std::fwrite(&attribute, 2, 1, out);
        };
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i) {
                const auto x = static_cast<float>(i);
                const auto y = static_cast<float>(j);
                // Both triangles share the diagonal from (x, y) to (x + 1, y + 1) and run
                // counter-clockwise seen from above, which agrees with the upward normal.
                facet(x, y, x + 1, y, x + 1, y + 1);
                facet(x, y, x + 1, y + 1, x, y + 1);
            }
        // Closing flushes the buffered tail; the reader opens the same path next and would
        // otherwise see a short file.
        std::fclose(out);

        QorEngine engine;
        QorGlobal& global = engine.GetGlobal();
        QorImportSTL reader(global.GetWorld());
        reader.Read(QorString(source.c_str()));
        // Read gives back no node, so the grid is looked up by the name constant of the importer.
        // The OBJ and STL writers need this pointer, while the ASE exporter is given the world.
        QorWorldNode* grid = global.GetWorld()->FindNodeByName(QorString(QorImportSTL::kObjectName), false);
        QorExportASE ase(global.GetWorld(), nullptr);
        ase.settings.exportCameras = 0;
        ase.settings.exportLights = 0;
        ase.settings.exportHelpers = 0;
        ase.Export(QorString(PathOf(kAse).c_str()));
        QorImportWaveOBJ(global.GetWorld(), nullptr).ExportObject(QorString(PathOf(kObj).c_str()), grid);
        reader.Write(QorString(PathOf(kStlAscii).c_str()), grid, false);
        reader.Write(QorString(PathOf(kStlBinary).c_str()), grid, true);
        return true;
    }();
    (void)made;
}

// Both STL formats take the default branch: Read gets just the path, so telling ASCII from binary
// is part of the measured import.
bool Import(QorGlobal& global, Format format) {
    const QorString path(PathOf(format).c_str());
    switch (format) {
    case kAse:
        return QorImportASE(global.GetWorld(), nullptr).Import(path, true);
    case kObj:
        return QorImportWaveOBJ(global.GetWorld(), nullptr).Import(path);
    default:
        return QorImportSTL(global.GetWorld()).Read(path);
    }
}

void ImportOwn(benchmark::State& state, Format format) {
    MakeFiles();
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    for (auto _ : state) {
        state.PauseTiming();
        // Clears away the previous import with the clock paused, so neither that teardown nor a
        // growing scene enters the figures.
        global.Reset();
        state.ResumeTiming();
        if (!Import(global, format))
            state.SkipWithError("the import failed");
    }
    // Every iteration reads the whole file, so the total is size times iterations: a 25 MB file
    // imported three times counts as 75 MB.
    const auto bytes = static_cast<double>(std::filesystem::file_size(PathOf(format)));
    state.SetBytesProcessed(static_cast<int64_t>(bytes * static_cast<double>(state.iterations())));
    state.counters["MB"] = bytes / 1e6;
    state.counters["triangles"] = kTriangles;
}

void BM_ImportOwnAse(benchmark::State& state) {
    ImportOwn(state, kAse);
}
void BM_ImportOwnObj(benchmark::State& state) {
    ImportOwn(state, kObj);
}
void BM_ImportOwnStlAscii(benchmark::State& state) {
    ImportOwn(state, kStlAscii);
}
void BM_ImportOwnStlBinary(benchmark::State& state) {
    ImportOwn(state, kStlBinary);
}

BENCHMARK(BM_ImportOwnAse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportOwnObj)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportOwnStlAscii)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportOwnStlBinary)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
