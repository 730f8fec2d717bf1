// The polygonal editor's vertex weld on a 100,000-vertex grid of ten strips whose seams are
// doubled (each strip has its own vertices on its edges), every vertex selected: the weld itself
// (the grid search, the re-pointing and the renumbering) in combine and link mode, with the
// whole-surface record (the surface's saved bytes) and the refresh's normal pass beside it; and
// the pairwise comparison every selected pair, on a 10,000-vertex grid, for the ratio.

#include "core/QorVector.h"
#include "scene/QorPolyVertexWeld.h"
#include "scene/QorSurfacePolygonal.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// strips × (columns × rows quads); neighbouring strips meet at doubled vertices.
std::unique_ptr<QorSurfacePolygonal> MakeSeamGrid(int strips, int columns, int rows) {
    auto surface = std::make_unique<QorSurfacePolygonal>(nullptr);
    const int perStrip = (columns + 1) * (rows + 1);
    const int quads = strips * columns * rows;
    surface->AllocateMesh(strips * perStrip, 2 * quads, quads, 0, 0);
    int triangle = 0;
    int face = 0;
    for (int s = 0; s < strips; ++s) {
        const int base = s * perStrip;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c) {
                QorPolyVertex& v = surface->GetVertices()[static_cast<size_t>(base + r * (columns + 1) + c)];
                v.Set(QorVector(0.01 * (s * columns + c), 0.01 * r, 0.0, 1.0), QorVector(0, 0, 1, 0), 0, 0, 0);
                v.flags |= QorPolyFace::kFlagEditSelected;
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const int a = base + r * (columns + 1) + c;
                const int b = a + 1;
                const int d = a + columns + 1;
                const int e = d + 1;
                surface->GetTriangles()[static_cast<size_t>(triangle)].Set(a, b, e);
                surface->GetTriangles()[static_cast<size_t>(triangle + 1)].Set(a, e, d);
                surface->GetFaces()[static_cast<size_t>(face++)].SetQuad(a, b, e, d, triangle, triangle + 1);
                triangle += 2;
            }
    }
    surface->BuildEdges();
    surface->ComputeTriangleNormals();
    return surface;
}

// 10 × 32 × 317 = 101,440 vertices; 3 × 32 × 103 = 10,296 vertices.
const QorSurfacePolygonal& Grid(bool large) {
    static std::map<bool, std::unique_ptr<QorSurfacePolygonal>> grids;
    auto& slot = grids[large];
    if (!slot)
        slot = large ? MakeSeamGrid(10, 31, 316) : MakeSeamGrid(3, 31, 102);
    return *slot;
}

void Weld(benchmark::State& state, bool large, bool combine, bool pairwise) {
    const QorSurfacePolygonal& grid = Grid(large);
    QorPolyVertexWeld::Result result;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QorSurfacePolygonal> copy(grid.Clone());
        state.ResumeTiming();
        result = pairwise ? QorPolyVertexWeld::WeldSelectedPairwise(*copy, 0.001, combine)
                          : QorPolyVertexWeld::WeldSelected(*copy, 0.001, combine);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = grid.GetVertexCount();
    state.counters["welded"] = result.welded;
}

void BM_WeldCombine100k(benchmark::State& state) {
    Weld(state, true, true, false);
}
void BM_WeldLink100k(benchmark::State& state) {
    Weld(state, true, false, false);
}
void BM_WeldCombine10k(benchmark::State& state) {
    Weld(state, false, true, false);
}
void BM_WeldPairwiseCombine10k(benchmark::State& state) {
    Weld(state, false, true, true);
}

// The whole-surface record of the weld stores the surface's bytes.
void BM_WeldRecordBytes100k(benchmark::State& state) {
    const QorSurfacePolygonal& grid = Grid(true);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        bytes.resize(static_cast<size_t>(grid.GetSaveSize(0)));
        benchmark::DoNotOptimize(grid.Save(bytes.data(), 0));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The refresh after a weld: both normal passes, rings averaged.
void BM_WeldRefreshNormals100k(benchmark::State& state) {
    std::unique_ptr<QorSurfacePolygonal> copy(Grid(true).Clone());
    QorPolyVertexWeld::WeldSelected(*copy, 0.001, false);
    for (auto _ : state) {
        copy->ComputeTriangleNormals();
        copy->ComputeVertexNormals();
    }
}

BENCHMARK(BM_WeldCombine100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldLink100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldCombine10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldPairwiseCombine10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldRecordBytes100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldRefreshNormals100k)->Unit(benchmark::kMillisecond);

} // namespace
