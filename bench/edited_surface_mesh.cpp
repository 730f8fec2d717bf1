// The edited-surface display mesh: full builds of a polygonal grid (face mode, every element,
// centre and normal shown) and of a sheet of bicubic NURBS patches, the in-place rewrite of moved
// vertices during a drag and of the colours after a click, and what the mesh holds per triangle.

#include "platform/QorParallelFor.h"
#include "raster/QorEditedSurfaceDisplay.h"
#include "scene/QorEditorDisplayBits.h"
#include "scene/QorSurfaceNURBS.h"
#include "support/ShownGridMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace QorEditedSurfaceDisplay;
namespace bits = QorEditorDisplay;

// The vertices of a square block in the middle of an n × n quad grid, about count of them: what a
// drag of a selected region moves.
std::vector<int32_t> Block(int32_t n, int32_t count) {
    const int32_t side = static_cast<int32_t>(std::sqrt(static_cast<double>(count)));
    const int32_t first = (n + 1 - side) / 2;
    std::vector<int32_t> indices;
    for (int32_t j = first; j < first + side; ++j)
        for (int32_t i = first; i < first + side; ++i)
            indices.push_back(j * (n + 1) + i);
    return indices;
}

void BM_FullBuildGrid(benchmark::State& state) {
    const auto mesh = bench_support::MakeShownGridMesh(static_cast<int32_t>(state.range(0)));
    const QorEditedSurfaceInputs inputs;
    QorEditedSurfaceMeshData data;
    // The first build faults the storage in; on a busy machine a run may be that one iteration.
    Build(*mesh, kEditedSurface, inputs, data);
    for (auto _ : state) {
        Build(*mesh, kEditedSurface, inputs, data);
        benchmark::DoNotOptimize(data.triangles.vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(mesh->GetVertexCount());
    state.counters["bytes per triangle"] =
        static_cast<double>(data.GetVertexBytes()) / static_cast<double>(mesh->GetTriangleCount());
}
// 500 × 500 quads: 251,001 vertices; 1000 × 1000: 1,002,001.
BENCHMARK(BM_FullBuildGrid)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same build into a mesh of its own, as a new editor mesh is made after a change of topology:
// the storage is fresh each time (and given back at the end of each iteration).
void BM_ColdBuildGrid(benchmark::State& state) {
    const auto mesh = bench_support::MakeShownGridMesh(static_cast<int32_t>(state.range(0)));
    const QorEditedSurfaceInputs inputs;
    for (auto _ : state) {
        QorEditedSurfaceMeshData data;
        Build(*mesh, kEditedSurface, inputs, data);
        benchmark::DoNotOptimize(data.triangles.vertices.data());
    }
}
BENCHMARK(BM_ColdBuildGrid)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// The threads of the engine's loops as the second argument asks (0: the machine's count), for one
// benchmark; the CPU time counts every thread's.
struct Threads {
    explicit Threads(int64_t count) { QorParallel::SetThreadCount(static_cast<int32_t>(count)); }
    ~Threads() { QorParallel::SetThreadCount(0); }
};

// The rewrite of 100,000 moved vertices (and their edges, centres, normals and triangles) on a
// 1000 × 1000 grid, as every drag step after the first does; on one thread and on all.
void BM_MovedVertices(benchmark::State& state) {
    const Threads threads(state.range(1));
    constexpr int32_t kSide = 1000;
    const auto mesh = bench_support::MakeShownGridMesh(kSide);
    const QorEditedSurfaceInputs inputs;
    QorEditedSurfaceMeshData data;
    Build(*mesh, kEditedSurface, inputs, data);
    const std::vector<int32_t> moved = Block(kSide, static_cast<int32_t>(state.range(0)));
    // The first step also derives the vertex adjacency.
    UpdateVertices(*mesh, moved, inputs, data);
    for (auto _ : state) {
        UpdateVertices(*mesh, moved, inputs, data);
        benchmark::DoNotOptimize(data.points.vertices.data());
    }
    state.counters["moved"] = static_cast<double>(moved.size());
}
BENCHMARK(BM_MovedVertices)
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->ArgNames({"moved", "threads"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The same rewrite when every step lists other vertices (two blocks taken in turn), so that each
// step finds again what its vertices write; on all threads.
void BM_MovedVerticesNewList(benchmark::State& state) {
    constexpr int32_t kSide = 1000;
    const auto mesh = bench_support::MakeShownGridMesh(kSide);
    const QorEditedSurfaceInputs inputs;
    QorEditedSurfaceMeshData data;
    Build(*mesh, kEditedSurface, inputs, data);
    const std::vector<int32_t> lists[2] = {Block(kSide, 100000), Block(kSide, 99000)};
    UpdateVertices(*mesh, lists[0], inputs, data);
    size_t step = 0;
    for (auto _ : state) {
        UpdateVertices(*mesh, lists[++step % 2], inputs, data);
        benchmark::DoNotOptimize(data.points.vertices.data());
    }
}
BENCHMARK(BM_MovedVerticesNewList)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The first drag step: the adjacency of the whole grid, then the rewrite.
void BM_FirstMoveStep(benchmark::State& state) {
    constexpr int32_t kSide = 1000;
    const auto mesh = bench_support::MakeShownGridMesh(kSide);
    const QorEditedSurfaceInputs inputs;
    QorEditedSurfaceMeshData data;
    const std::vector<int32_t> moved = Block(kSide, 100000);
    for (auto _ : state) {
        state.PauseTiming();
        Build(*mesh, kEditedSurface, inputs, data);
        state.ResumeTiming();
        UpdateVertices(*mesh, moved, inputs, data);
    }
}
BENCHMARK(BM_FirstMoveStep)->Unit(benchmark::kMillisecond)->Iterations(5);

// A click on a 1,002,001-vertex grid: one vertex and one face selected, the colours rewritten.
void BM_SelectionClick(benchmark::State& state) {
    const Threads threads(state.range(0));
    constexpr int32_t kSide = 1000;
    const auto mesh = bench_support::MakeShownGridMesh(kSide);
    const QorEditedSurfaceInputs inputs;
    QorEditedSurfaceMeshData data;
    Build(*mesh, kEditedSurface, inputs, data);
    bool selected = false;
    for (auto _ : state) {
        selected = !selected;
        bits::SetDrawn(mesh->GetVertices()[500500], true, selected);
        bits::SetDrawn(mesh->GetTriangles()[1000], true, selected);
        UpdateColors(*mesh, inputs, data);
        data.touched[0].Clear();
        data.touched[2].Clear();
    }
}
BENCHMARK(BM_SelectionClick)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// A 20 × 20 sheet of bicubic patches (4 × 4 control points each) at level 4: control points, nets,
// isoparms, wireframes and patches.
void BM_FullBuildNURBS(benchmark::State& state) {
    constexpr int kSide = 20;
    QorSurfaceNURBS surface(nullptr);
    for (int pu = 0; pu < kSide; ++pu)
        for (int pv = 0; pv < kSide; ++pv) {
            const int first = surface.GetControlPointCount();
            for (int u = 0; u < 4; ++u)
                for (int v = 0; v < 4; ++v) {
                    const double x = pu * 3 + u, y = pv * 3 + v;
                    QorControlPoint point;
                    point.SetPosition(QorVector(x, y, std::sin(x * 0.4) * std::cos(y * 0.3), 1.0));
                    bits::SetDrawn(point, true, false);
                    surface.GetControlPoints().push_back(point);
                }
            auto* patch = new QorNURBSPatch(&surface);
            patch->AllocateControlGrid(4, 4);
            for (int u = 0; u < 4; ++u)
                for (int v = 0; v < 4; ++v)
                    patch->SetControlIndex(u, v, first + u * 4 + v);
            patch->BuildKnots();
            surface.AddPatch(patch);
            patch->Tessellate(4);
            bits::SetDrawn(*patch, true, (pu + pv) % 2 == 0);
        }
    bits::SetSurfaceBits(surface, 0xFC);
    const QorEditedSurfaceInputs inputs;
    QorEditedSurfaceMeshData data;
    for (auto _ : state) {
        Build(surface, kEditedSurface, inputs, data);
        benchmark::DoNotOptimize(data.triangles.vertices.data());
    }
    state.counters["patches"] = surface.GetPatchCount();
    state.counters["bytes"] = static_cast<double>(data.GetVertexBytes());
}
BENCHMARK(BM_FullBuildNURBS)->Unit(benchmark::kMillisecond);

} // namespace
