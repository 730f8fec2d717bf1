// What each reader costs per byte of its file and per item it builds, through the import word (its
// plan's scan, its trial and its real pass), each import in a child process of its own so that its
// peak is its own: time and peak resident memory per file byte and per item, the item's marginal
// cost between two sizes of each flood against the table the plan uses (QorImportPlan::GetCosts),
// the plan against the measured peak, and the largest amplification (peak bytes per file byte).

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportPlan.h"

#include "../tests/support/ImportFloodFiles.h"
#include "support/EngineChild.h"
#include "support/ProcessFigures.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {


using namespace import_flood;

struct Row {
    const char* name;
    const char* word;
    const char* extension;
    QorImportPlan::Reader reader;
    // Which plan cost the flood's items are.
    const char* item;
    double QorImportPlan::Costs::*cost;
    // The file at a size, its items, and the library an OBJ file names.
    std::string (*make)(int size, std::string& library);
    int sizes[2];
    // Items built per unit of size (0: the faces of a grid of that side), and the vertices the plan
    // counts with each.
    double itemsPerSize;
    double verticesPerItem;
};

const Row kRows[] = {
    {"3DS materials",
     "import3ds",
     "3ds",
     QorImportPlan::k3DS,
     "material",
     &QorImportPlan::Costs::material,
     [](int n, std::string&) { return Materials3DS(n); },
     {300, 600},
     1.0,
     0.0},
    {"ASE materials",
     "importase",
     "ase",
     QorImportPlan::kASE,
     "material",
     &QorImportPlan::Costs::material,
     [](int n, std::string&) { return MaterialsASE(n); },
     {300, 600},
     1.0,
     0.0},
    {"OBJ+MTL materials",
     "importobj",
     "obj",
     QorImportPlan::kWaveOBJ,
     "material",
     &QorImportPlan::Costs::material,
     [](int n, std::string& library) {
         library = MaterialsMTL(n);
         return MaterialsOBJ("flood.mtl");
     },
     {300, 600},
     1.0,
     0.0},
    {".x materials",
     "importx",
     "x",
     QorImportPlan::kX,
     "material",
     &QorImportPlan::Costs::material,
     [](int n, std::string&) { return MaterialsX(n); },
     {300, 600},
     1.0,
     0.0},
    {".x nodes",
     "importx",
     "x",
     QorImportPlan::kX,
     "node",
     &QorImportPlan::Costs::node,
     [](int n, std::string&) { return NodesX(n, false); },
     {10000, 20000},
     1.0,
     0.0},
    {".x nodes compressed",
     "importx",
     "x",
     QorImportPlan::kX,
     "node",
     &QorImportPlan::Costs::node,
     [](int n, std::string&) { return NodesX(n, true); },
     {10000, 20000},
     1.0,
     0.0},
    // A 50 × 50 grid: 2,601 vertices and 5,000 faces a copy.
    {".x vertices by instancing",
     "importx",
     "x",
     QorImportPlan::kX,
     "face",
     &QorImportPlan::Costs::face,
     [](int n, std::string&) { return InstancedX(50, n); },
     {20, 40},
     5000.0,
     2601.0 / 5000.0},
    {"OBJ grid in one group",
     "importobj",
     "obj",
     QorImportPlan::kWaveOBJ,
     "face",
     &QorImportPlan::Costs::face,
     [](int n, std::string&) { return GridOBJ(n); },
     {224, 448},
     0.0,
     0.5},
    // Each group a surface of one face in the one node; the surface's cost holds the three corners
    // it makes of its own from the file's three shared vertices.
    {"OBJ one-face groups",
     "importobj",
     "obj",
     QorImportPlan::kWaveOBJ,
     "surface",
     &QorImportPlan::Costs::surface,
     [](int n, std::string&) { return GroupsOBJ(n); },
     {50000, 100000},
     1.0,
     0.0},
    {"OBJ bare objects",
     "importobj",
     "obj",
     QorImportPlan::kWaveOBJ,
     "node",
     &QorImportPlan::Costs::node,
     [](int n, std::string&) { return BareObjectsOBJ(n); },
     {50000, 100000},
     1.0,
     0.0},
    {"raw OBJ grid",
     "importraw",
     "obj",
     QorImportPlan::kRawOBJ,
     "face",
     &QorImportPlan::Costs::face,
     [](int n, std::string&) { return GridOBJ(n); },
     {224, 448},
     0.0,
     0.5},
    {"STL grid",
     "importstl",
     "stl",
     QorImportPlan::kSTL,
     "face",
     &QorImportPlan::Costs::face,
     [](int n, std::string&) { return GridSTL(n); },
     {300, 600},
     0.0,
     3.0},
};

// Faces of the grids, whose count goes with the square of their side.
double Items(const Row& row, int size) {
    return row.itemsPerSize > 0.0 ? row.itemsPerSize * size : 2.0 * size * size;
}

std::string Folder() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantor_bench_import_plan";
    std::filesystem::create_directories(folder);
    return folder.string();
}

struct Measured {
    double seconds = 0;
    double peak = 0;
    int done = 0;
};

// The word's import of the file in a fresh engine in a child of its own.
Measured Import(const char* word, const std::string& path) {
    return bench_process::InFreshEngine<Measured>([&](QorGlobal& global) {
        Measured m;
        const long before = bench_process::ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        m.done = global.GetScriptManager().Execute(QorString((std::string(word) + " -file \"" + path + "\"").c_str()));
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m.peak = bench_process::PeakRiseBytes(before);
        return m;
    });
}

double gLargestAmplification = 0.0;

void BM_ImportFlood(benchmark::State& state) {
    const Row& row = kRows[state.range(0)];
    const std::string folder = Folder();
    const std::string path = folder + "/flood." + row.extension;
    Measured figures[2];
    size_t bytes[2] = {0, 0};
    for (auto _ : state) {
        for (int s = 0; s < 2; ++s) {
            std::string library;
            const std::string file = row.make(row.sizes[s], library);
            std::ofstream(path, std::ios::binary) << file;
            if (!library.empty())
                std::ofstream(folder + "/flood.mtl") << library;
            bytes[s] = file.size() + library.size();
            figures[s] = Import(row.word, path);
            if (figures[s].done == 0)
                state.SkipWithError("the import failed");
        }
    }
    const double items[2] = {Items(row, row.sizes[0]), Items(row, row.sizes[1])};
    const double marginal = (figures[1].peak - figures[0].peak) / (items[1] - items[0]);
    const double amplification = figures[1].peak / static_cast<double>(bytes[1]);
    gLargestAmplification = std::max(gLargestAmplification, amplification);
    state.SetLabel(std::string(row.name) + ", per " + row.item);
    state.counters["items"] = items[1];
    state.counters["file_MB"] = static_cast<double>(bytes[1]) / (1 << 20);
    state.counters["peak_MB"] = figures[1].peak / (1 << 20);
    state.counters["s"] = figures[1].seconds;
    state.counters["peak_B_per_file_B"] = amplification;
    state.counters["s_per_MB_of_file"] = figures[1].seconds / (static_cast<double>(bytes[1]) / (1 << 20));
    state.counters["peak_B_per_item"] = figures[1].peak / items[1];
    state.counters["us_per_item"] = 1e6 * figures[1].seconds / items[1];
    // What one more item costs, between the two sizes, against the plan's table.
    state.counters["marginal_B_per_item"] = marginal;
    state.counters["marginal_us_per_item"] = 1e6 * (figures[1].seconds - figures[0].seconds) / (items[1] - items[0]);
    const QorImportPlan::Costs& table = QorImportPlan::GetCosts(row.reader);
    state.counters["table_B_per_item"] = table.*row.cost + row.verticesPerItem * table.vertex;
    state.counters["largest_amplification"] = gLargestAmplification;
}

} // namespace

BENCHMARK(BM_ImportFlood)
    ->DenseRange(0, static_cast<int>(std::size(kRows)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
