// The boolean engine on two offset spheres in general position: union and difference at 100,000
// triangles each, and the growth from 10,000 to 1,000,000. Meshes are made outside the timed region;
// the timed work is what an evaluation does: grids, cutting, classification, selection and the
// kept parts as surface records.

#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"
#include "platform/QorParallelFor.h"
#include "support/BooleanSpheres.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

double Volume(const QorBooleanSurfaceData& data) {
    double v = 0.0;
    for (const auto& t : data.triangles) {
        const QorVector& a = data.vertices[static_cast<size_t>(t[0])].position;
        const QorVector& b = data.vertices[static_cast<size_t>(t[1])].position;
        const QorVector& c = data.vertices[static_cast<size_t>(t[2])].position;
        v += QorVector::Dot(a, QorVector::Cross(b, c)) / 6.0;
    }
    return v;
}

// The second argument is the thread count, 0 for the machine's.
void Combine(benchmark::State& state, int32_t code) {
    const auto triangles = static_cast<int32_t>(state.range(0));
    QorParallel::SetThreadCount(static_cast<int32_t>(state.range(1)));
    const std::array<bench_support::TriangleSoup, 2> soups = bench_support::MakeOperands(triangles);
    double volume = 0.0;
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QorBooleanMesh> a = bench_support::ToBooleanMesh(soups[0]);
        std::unique_ptr<QorBooleanMesh> b = bench_support::ToBooleanMesh(soups[1]);
        state.ResumeTiming();
        QorBooleanOperation op;
        op.SetSeed(1);
        op.SetOperandA(std::move(a));
        op.SetOperandB(std::move(b));
        op.GetCutA()->SelectByOperation(code);
        op.GetCutB()->SelectByOperation(code);
        const QorBooleanSurfaceData partA = op.GetCutA()->ToSurfaceData(code == 3, false, 0.0);
        const QorBooleanSurfaceData partB = op.GetCutB()->ToSurfaceData(code == 2, false, 0.0);
        benchmark::DoNotOptimize(partA.triangles.data());
        kept = partA.triangles.size() + partB.triangles.size();
        volume = Volume(partA) + Volume(partB);
    }
    QorParallel::SetThreadCount(0);
    state.counters["threads"] = static_cast<double>(state.range(1));
    state.counters["input_triangles"] = static_cast<double>(soups[0].triangles.size());
    state.counters["result_triangles"] = static_cast<double>(kept);
    state.counters["result_volume"] = volume;
}

void BM_BooleanUnion(benchmark::State& state) {
    Combine(state, 0);
}
void BM_BooleanDifference(benchmark::State& state) {
    Combine(state, 2);
}

} // namespace

BENCHMARK(BM_BooleanUnion)->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BooleanDifference)->Args({100000, 1})->Unit(benchmark::kMillisecond);
// Growth: the same union from 10,000 to 1,000,000 triangles per operand (10x the work should cost
// at most 11x the time).
BENCHMARK(BM_BooleanUnion)
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({40000, 1})
    ->Args({70000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
// On every thread of the machine: wall time, and the CPU time of all threads.
BENCHMARK(BM_BooleanUnion)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BooleanDifference)
    ->Args({100000, 0})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
