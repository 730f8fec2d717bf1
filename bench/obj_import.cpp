// The Wavefront OBJ reader on generated grid meshes: a file of about 1,000,000 triangles with
// positions, texture coordinates and normals (about 80 MB), one of half that size (to show that
// the time is linear in the file), and a position-only file of about 2,000,000 triangles.
//
// Parse: the reader in analyse-only mode (file bytes per second). End to end: the import run into
// a started engine (parse, surface build, coincident rings, normals, node in the scene), with the
// share of the mesh update, the vertex normals and the stack's evaluation measured by running
// each again on the result. Peak memory: the peak resident size over the import, per triangle.
// Numbers: the stream-exact number scan against the stream's own extraction.

#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorTextNumber.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/ObjGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <locale>
#include <random>
#include <sstream>
#include <string>

namespace {

using bench_obj::FileBytes;
using bench_obj::ReadStatusKb;
using bench_obj::ResetPeak;

const std::string& Model(int64_t triangles, bool full) {
    return bench_obj::GridFile(triangles, full);
}

void Parse(benchmark::State& state, bool full) {
    const std::string& path = Model(state.range(0), full);
    for (auto _ : state) {
        QorImportWaveOBJ reader(nullptr, nullptr);
        reader.mode = QorImportSettings::kModeScan;
        benchmark::DoNotOptimize(reader.Import(QorString(path.c_str())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(path)));
    state.counters["MB"] = FileBytes(path) / 1e6;
}

void BM_ParseFull(benchmark::State& state) {
    Parse(state, true);
}
void BM_ParsePositions(benchmark::State& state) {
    Parse(state, false);
}

void EndToEnd(benchmark::State& state, bool full) {
    const std::string& path = Model(state.range(0), full);
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    double update = 0.0;
    double normals = 0.0;
    double evaluate = 0.0;
    double parse = 0.0;
    double peakBytesPerTriangle = 0.0;
    int32_t triangles = 0;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        global.Reset();
        const long before = ResetPeak();
        state.ResumeTiming();

        QorImportWaveOBJ reader(global.GetWorld(), &global.GetScriptManager());
        reader.createMainGroup = 0;
        reader.Import(QorString(path.c_str()));

        state.PauseTiming();
        peakBytesPerTriangle = 0.0;
        const long peak = ReadStatusKb("VmHWM");
        QorWorldNode* node = global.GetWorld()->FindNodeByName("Grid", false);
        auto* object = node != nullptr ? dynamic_cast<QorObject*>(node->GetStack().GetConstructorResource()) : nullptr;
        auto* surface = object != nullptr ? dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0)) : nullptr;
        if (surface != nullptr) {
            triangles = surface->GetTriangleCount();
            peakBytesPerTriangle = 1024.0 * static_cast<double>(peak - before) / triangles;
            Clock::time_point t0 = Clock::now();
            surface->UpdateMesh(0);
            Clock::time_point t1 = Clock::now();
            surface->ComputeVertexNormals();
            Clock::time_point t2 = Clock::now();
            node->GetStack().Evaluate();
            Clock::time_point t3 = Clock::now();
            update += seconds(t0, t1);
            normals += seconds(t1, t2);
            evaluate += seconds(t2, t3);
        }
        Clock::time_point p0 = Clock::now();
        QorImportWaveOBJ scan(nullptr, nullptr);
        scan.mode = QorImportSettings::kModeScan;
        scan.Import(QorString(path.c_str()));
        parse += seconds(p0, Clock::now());
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(n * FileBytes(path)));
    state.counters["triangles"] = triangles;
    state.counters["parse_s"] = parse / n;
    state.counters["update_mesh_s"] = update / n;
    state.counters["normals_s"] = full ? 0.0 : normals / n;
    state.counters["evaluate_s"] = evaluate / n;
    state.counters["peak_B_per_tri"] = peakBytesPerTriangle;
}

void BM_EndToEndFull(benchmark::State& state) {
    EndToEnd(state, true);
}
void BM_EndToEndPositions(benchmark::State& state) {
    EndToEnd(state, false);
}

std::string Numbers() {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    std::string text;
    char buffer[32];
    for (int i = 0; i < 1000000; ++i) {
        std::snprintf(buffer, sizeof buffer, "%.6f ", value(random));
        text += buffer;
    }
    return text;
}

void BM_NumbersScan(benchmark::State& state) {
    static const std::string text = Numbers();
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        double sum = 0.0;
        while (p < end) {
            double v = 0.0;
            const QorTextNumber::Scan scan = QorTextNumber::ScanDouble(p, end, true, v);
            sum += v;
            p += scan.consumed + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_NumbersStream(benchmark::State& state) {
    static const std::string text = Numbers();
    for (auto _ : state) {
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        double v = 0.0;
        double sum = 0.0;
        while (in >> v)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_NumbersScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumbersStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFull)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePositions)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndToEndFull)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EndToEndPositions)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(2);
