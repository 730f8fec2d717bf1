// Building the display mesh of a large polygonal surface (all five streams, material runs), and
// what it holds per triangle once on the GPU.

#include "raster/QorSurfaceMeshData.h"
#include "support/GridMesh.h"

#include <benchmark/benchmark.h>

static void BM_BuildDisplayMesh(benchmark::State& state) {
    const auto mesh = bench_support::MakeGridMesh(static_cast<int32_t>(state.range(0)));
    QorSurfaceMeshInputs inputs;
    QorSurfaceMeshData data;
    for (auto _ : state) {
        BuildSurfaceMesh(*mesh, false, inputs, data);
        benchmark::DoNotOptimize(data.smoothFaces.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(mesh->GetTriangleCount());
    state.counters["GPU bytes per triangle"] =
        static_cast<double>(data.GetVertexBytes()) / static_cast<double>(mesh->GetTriangleCount());
}
// 223 x 223 x 2 = 99,458 and 707 x 707 x 2 = 999,698 triangles.
BENCHMARK(BM_BuildDisplayMesh)->Arg(223)->Arg(707)->Unit(benchmark::kMillisecond);
