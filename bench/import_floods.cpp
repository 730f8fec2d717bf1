// Files built to make a reader cost more than their size, and the pieces of the scene they flood:
// one-face "g" groups and bare "o" lines in an OBJ (100,000 against 300,000: the ratio shows
// whether the cost is linear), "mtllib" naming one library 20,000 times against once, the weld of
// 3,000 coincident vertices beside two at the ends of the doubles' range (and of 100,000
// coincident ones), a world of 200,000 frames of one name taken down against distinct names, and
// the materials an import makes: the first 1,000 against the last 1,000 of 60,000, in time and in
// heap bytes each.

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using FloodClock = std::chrono::steady_clock;

double SecondsBetween(FloodClock::time_point a, FloodClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::string FloodFolder() {
    static const std::string folder = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "vantor-import-floods").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

std::string WriteFlood(const std::string& name, const std::string& text) {
    const std::string path = FloodFolder() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

const char* const kFloodTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// The import run into a started engine with the word handlers, as "importobj" runs its real pass.
struct ImportScene {
    ImportScene() : global(engine.GetGlobal()), handlers(global) { global.CreateDefaultScene(); }
    ~ImportScene() { global.GetHistory().Clear(); }
    bool Import(const std::string& path) {
        QorImportWaveOBJ reader(global.GetWorld(), &global.GetScriptManager());
        return reader.Import(QorString(path.c_str()));
    }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
};

// Time per statement of an OBJ whose lines each open a group (or an object) with one face.
void ObjStatements(benchmark::State& state, const char* keyword, bool withFace) {
    const int64_t count = state.range(0);
    std::string text = kFloodTriangle;
    for (int64_t i = 0; i < count; ++i) {
        text += std::string(keyword) + " s" + std::to_string(i) + "\n";
        if (withFace)
            text += "f 1 2 3\n";
    }
    text += "f 1 2 3\n";
    const std::string path = WriteFlood(std::string(keyword) + std::to_string(count) + ".obj", text);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<ImportScene>();
        state.ResumeTiming();
        const auto start = FloodClock::now();
        benchmark::DoNotOptimize(scene->Import(path));
        seconds += SecondsBetween(start, FloodClock::now());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_line"] = 1e6 * seconds / static_cast<double>(state.iterations() * count);
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_ObjOneFaceGroups(benchmark::State& state) {
    ObjStatements(state, "g", true);
}
BENCHMARK(BM_ObjOneFaceGroups)->Arg(100000)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ObjObjectLines(benchmark::State& state) {
    ObjStatements(state, "o", false);
}
BENCHMARK(BM_ObjObjectLines)->Arg(100000)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ObjMaterialUseLines(benchmark::State& state) {
    ObjStatements(state, "usemtl", true);
}
BENCHMARK(BM_ObjMaterialUseLines)->Arg(100000)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

// An OBJ naming itself as its material library on each of its lines, its one material within.
void BM_ObjLibraryLines(benchmark::State& state) {
    const int64_t lines = state.range(0);
    const std::string name = "self" + std::to_string(lines) + ".obj";
    std::string text;
    for (int64_t i = 0; i < lines; ++i)
        text += "mtllib " + name + "\n";
    text += std::string("newmtl Self\n") + kFloodTriangle + "usemtl Self\nf 1 2 3\n";
    const std::string path = WriteFlood(name, text);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<ImportScene>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->Import(path));
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["file_KB"] = static_cast<double>(text.size()) / 1e3;
}
BENCHMARK(BM_ObjLibraryLines)->Arg(1)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Coincident vertices, with two more at the ends of the doubles' range when asked: link weld
// (merge 0) or merge weld (1).
void BM_WeldCoincident(benchmark::State& state) {
    const auto coincident = static_cast<int32_t>(state.range(0));
    const bool far = state.range(1) != 0;
    const bool merge = state.range(2) != 0;
    const int32_t count = coincident + (far ? 2 : 0);
    for (auto _ : state) {
        state.PauseTiming();
        QorSurfacePolygonal mesh(nullptr);
        mesh.AllocateMesh(count, 0, 0, 0, 0);
        for (int32_t v = 0; v < count; ++v) {
            QorVector p(0.25, 0.5, 0.75, 1.0);
            if (v == coincident)
                p = QorVector(1.7e308, 1.7e308, 1.7e308, 1.0);
            else if (v == coincident + 1)
                p = QorVector(-1.7e308, -1.7e308, -1.7e308, 1.0);
            mesh.GetVertices()[static_cast<size_t>(v)].Set(p, QorVector(0, 0, 1, 0), 0.0f, 0.0f, 0.0f);
        }
        state.ResumeTiming();
        mesh.WeldVertices(0.001, merge);
        benchmark::DoNotOptimize(mesh.GetVertexCount());
    }
}
BENCHMARK(BM_WeldCoincident)
    ->Args({3000, 1, 0})
    ->Args({3000, 1, 1})
    ->Args({3000, 0, 0})
    ->Args({100000, 0, 0})
    ->Args({100000, 1, 0})
    ->Unit(benchmark::kMillisecond);

// A world of frames under its root, all named "F" (1) or each its own name (0), taken down.
void BM_FramesTeardown(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    const bool sameName = state.range(1) != 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<QorWorld>(nullptr);
        for (int32_t i = 0; i < count; ++i) {
            auto* node = new QorWorldNode(world.get(), world->GetRoot(), QorWorldNode::kKindGroup,
                                          QorWorldNode::kRoleGroup, 4, new QorNodeProperties());
            node->SetName(sameName ? QorString("F") : QorString(("F" + std::to_string(i)).c_str()));
            world->GetRoot()->AddChild(node);
        }
        state.ResumeTiming();
        const auto start = FloodClock::now();
        world.reset();
        seconds += SecondsBetween(start, FloodClock::now());
    }
    state.counters["us_per_frame"] = 1e6 * seconds / (static_cast<double>(state.iterations()) * count);
}
BENCHMARK(BM_FramesTeardown)->Args({200000, 0})->Args({200000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

// Materials made as the OBJ reader makes them from a library, through the material words: the
// time and heap bytes of each of the first 1,000 and of each of the last 1,000 of 60,000 (or of
// the count given: --benchmark_filter with a smaller one profiles the same work).
void BM_MaterialsFirstAndLast(benchmark::State& state) {
    const auto kTotal = static_cast<int>(state.range(0));
    constexpr int kMeasured = 1000;
    double firstSeconds = 0.0;
    double lastSeconds = 0.0;
    double firstBytes = 0.0;
    double lastBytes = 0.0;
    for (auto _ : state) {
        ImportScene scene;
        QorImportWaveOBJ reader(scene.global.GetWorld(), &scene.global.GetScriptManager());
        const QorColor grey(0.5f, 0.5f, 0.5f, 1.0f);
        auto make = [&](int first, int last) {
            for (int i = first; i < last; ++i)
                reader.CreateMaterial(QorString(("M" + std::to_string(i)).c_str()), grey, grey, grey, 1.0, 10.0, 2);
            reader.ClearMessages();
        };
        auto measure = [&](int first, double& seconds, double& bytes) {
            const size_t heap = mallinfo2().uordblks;
            const auto start = FloodClock::now();
            make(first, first + kMeasured);
            seconds += SecondsBetween(start, FloodClock::now());
            bytes += static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heap);
        };
        measure(0, firstSeconds, firstBytes);
        make(kMeasured, kTotal - kMeasured);
        measure(kTotal - kMeasured, lastSeconds, lastBytes);
    }
    const double n = static_cast<double>(state.iterations()) * kMeasured;
    state.counters["first_us"] = 1e6 * firstSeconds / n;
    state.counters["last_us"] = 1e6 * lastSeconds / n;
    state.counters["first_bytes"] = firstBytes / n;
    state.counters["last_bytes"] = lastBytes / n;
}
BENCHMARK(BM_MaterialsFirstAndLast)->Arg(60000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
