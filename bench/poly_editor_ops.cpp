// The polygonal editor's face and edge operations on a wavy quad grid of a million vertices
// (1000 x 1000 quads) and of a hundred thousand (316 x 316), for the growth ratio:
// - flip and flatten of a tenth of the faces, spread over the grid, each with its element record
//   and the normal pass over only what it changed, on one thread and on all, and the Undo and
//   Redo of the flatten;
// - extract of a tenth of the faces (a block of rows) and a cut along a closed loop of 1,000 face
//   edges (a square of side 250), each with the whole-surface copy its undo record keeps, the
//   split and the normal pass of the refresh;
// - the surface's Clone, which every whole-surface record takes, beside them;
// - the vertex weld on a 100,000-vertex grid of ten strips whose seams are doubled (each strip has
//   its own vertices on its edges), every vertex selected: the weld itself (the grid search, the
//   re-pointing and the renumbering) in combine and link mode, with the whole-surface record (the
//   surface's saved bytes) and the refresh's normal pass beside it; and the pairwise comparison
//   of every selected pair, on a 10,000-vertex grid, for the ratio.
// Counters: faces, loop edges or vertices acted on, and the bytes of the whole-surface record.

#include "core/QorHistoryRecord.h"
#include "platform/QorParallelFor.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyFaceEdits.h"
#include "scene/QorPolyFaceNormals.h"
#include "scene/QorPolySplit.h"
#include "scene/QorPolyVertexWeld.h"
#include "scene/QorSurfacePolygonal.h"
#include "support/GridMesh.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kSelected = QorPolyFace::kFlagEditSelected;
constexpr int32_t kLoopSide = 250;

const QorSurfacePolygonal& Grid(int32_t n) {
    static std::map<int32_t, std::unique_ptr<QorSurfacePolygonal>> grids;
    auto& grid = grids[n];
    if (grid == nullptr)
        grid = bench_support::MakeGridMesh(n);
    return *grid;
}

// Every tenth face (spread) or the first tenth of the faces (a block of whole rows) selected.
std::unique_ptr<QorSurfacePolygonal> WithTenthOfFaces(int32_t n, bool block) {
    std::unique_ptr<QorSurfacePolygonal> copy(Grid(n).Clone());
    auto& faces = copy->GetFaces();
    const size_t count = faces.size() / 10;
    for (size_t i = 0; i < count; ++i)
        faces[block ? i : i * 10].flags |= kSelected;
    return copy;
}

// The face edges round a square of kLoopSide quads, one quad in from the grid's corner.
std::unique_ptr<QorSurfacePolygonal> WithLoop(int32_t n) {
    std::unique_ptr<QorSurfacePolygonal> copy(Grid(n).Clone());
    const int32_t side = n + 1;
    std::map<std::pair<int32_t, int32_t>, size_t> index;
    auto& edges = copy->GetFaceEdges();
    for (size_t e = 0; e < edges.size(); ++e)
        index[{std::min(edges[e].vertices[0], edges[e].vertices[1]),
               std::max(edges[e].vertices[0], edges[e].vertices[1])}] = e;
    const auto select = [&](int32_t i, int32_t j, int32_t di, int32_t dj) {
        const int32_t a = j * side + i;
        const int32_t b = (j + dj) * side + i + di;
        edges[index.at({std::min(a, b), std::max(a, b)})].flags |= kSelected;
    };
    for (int32_t k = 0; k < kLoopSide; ++k) {
        select(1 + k, 1, 1, 0);
        select(1 + kLoopSide, 1 + k, 0, 1);
        select(1 + k, 1 + kLoopSide, 1, 0);
        select(1, 1 + k, 0, 1);
    }
    return copy;
}

void RefreshNormals(QorSurfacePolygonal& surface) {
    surface.ComputeTriangleNormals();
    surface.ComputeVertexNormals();
}

void CloneGrid(benchmark::State& state) {
    const QorSurfacePolygonal& grid = Grid(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<QorSurfacePolygonal> copy(grid.Clone());
        benchmark::DoNotOptimize(copy.get());
    }
    state.counters["vertices"] = grid.GetVertexCount();
    state.counters["record_bytes"] = grid.GetSaveSize(0);
}
BENCHMARK(CloneGrid)->Arg(1000)->Arg(316)->Unit(benchmark::kMillisecond);

// The editor's Flip or Flatten: the normal pass begun over the selected faces' corners, whose
// footprint is the element record of what the edit can change, the edit, and the pass run over
// only that.
template <typename Edit> void RecordedFaceEdit(benchmark::State& state, QorPolyFaceEdits::FaceEdit kind, Edit&& edit) {
    const auto n = static_cast<int32_t>(state.range(0));
    QorParallel::SetThreadCount(static_cast<int32_t>(state.range(1)));
    std::unique_ptr<QorSurfacePolygonal> grid = WithTenthOfFaces(n, false);
    // Held as an object holds it: a record's reference never frees it.
    grid->AddRef();
    int64_t recordBytes = 0;
    // Kept between edits, as the editor keeps it.
    QorPolyFaceNormals pass;
    for (auto _ : state) {
        QorPolyElementSet elements;
        QorPolyFaceEdits::CollectSelectedFaceChanges(*grid, elements, pass, kind);
        std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*grid, "Edit", elements));
        edit(*grid);
        QorPolyFaceEdits::UpdateSelectedFaceNormals(*grid, pass);
        pass.Clear();
        recordBytes = QorPolyElementUndo::GetCopy(*record)->GetHeldBytes();
        benchmark::DoNotOptimize(grid.get());
    }
    state.counters["faces"] = grid->GetFaceCount() / 10;
    state.counters["record_bytes"] = static_cast<double>(recordBytes);
    QorParallel::SetThreadCount(0);
}

// Grid side and threads (0: the machine's count); the CPU time is that of every thread.
void FaceEditArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"n", "threads"})->ArgsProduct({{1000, 316}, {1, 0}});
    b->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

void FlipFaces(benchmark::State& state) {
    RecordedFaceEdit(state, QorPolyFaceEdits::FaceEdit::kFlip,
                     [](QorSurfacePolygonal& grid) { QorPolyFaceEdits::FlipSelectedFaces(grid); });
}
BENCHMARK(FlipFaces)->Apply(FaceEditArgs);

void FlattenFaces(benchmark::State& state) {
    RecordedFaceEdit(state, QorPolyFaceEdits::FaceEdit::kFlatten,
                     [](QorSurfacePolygonal& grid) { QorPolyFaceEdits::FlattenSelectedFaces(grid); });
}
BENCHMARK(FlattenFaces)->Apply(FaceEditArgs);

// Undo and Redo of a Flatten: each restore puts the saved elements back and makes its
// counter-record from the present ones. Time per restore.
void FlattenUndoRedo(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    std::unique_ptr<QorSurfacePolygonal> grid = WithTenthOfFaces(n, false);
    grid->AddRef();
    QorPolyElementSet elements;
    QorPolyFaceNormals pass;
    QorPolyFaceEdits::CollectSelectedFaceChanges(*grid, elements, pass, QorPolyFaceEdits::FaceEdit::kFlatten);
    std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*grid, "Flatten", elements));
    QorPolyFaceEdits::FlattenSelectedFaces(*grid);
    QorPolyFaceEdits::UpdateSelectedFaceNormals(*grid, pass);
    for (auto _ : state) {
        std::unique_ptr<QorHistoryRecord> counter(QorPolyElementUndo::Restore(*record, *grid));
        if (counter == nullptr) {
            state.SkipWithError("the record no longer fits");
            break;
        }
        record = std::move(counter);
    }
    state.counters["record_bytes"] = static_cast<double>(QorPolyElementUndo::GetCopy(*record)->GetHeldBytes());
}
BENCHMARK(FlattenUndoRedo)->Arg(1000)->Arg(316)->Unit(benchmark::kMillisecond);

void ExtractFaces(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    int64_t recordBytes = 0;
    int32_t extracted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QorSurfacePolygonal> grid = WithTenthOfFaces(n, true);
        state.ResumeTiming();
        QorPolySplit::Parts parts;
        QorPolySplit::MarkSelectedFaces(*grid, parts);
        std::unique_ptr<QorSurfacePolygonal> record(grid->Clone());
        std::unique_ptr<QorSurfacePolygonal> part = QorPolySplit::SplitOffMarkedPart(*grid, parts);
        RefreshNormals(*grid);
        benchmark::DoNotOptimize(part.get());
        state.PauseTiming();
        recordBytes = record->GetSaveSize(0);
        extracted = part->GetFaceCount();
        record.reset();
        part.reset();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["faces"] = extracted;
    state.counters["record_bytes"] = static_cast<double>(recordBytes);
}
BENCHMARK(ExtractFaces)->Arg(1000)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(3);

void LoopCut(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    int64_t recordBytes = 0;
    int32_t loop = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QorSurfacePolygonal> grid = WithLoop(n);
        state.ResumeTiming();
        QorPolySplit::Parts parts;
        if (QorPolySplit::MarkEdgeLoop(*grid, parts, &loop) != QorPolySplit::LoopResult::kFound) {
            state.SkipWithError("no loop");
            break;
        }
        std::unique_ptr<QorSurfacePolygonal> record(grid->Clone());
        std::unique_ptr<QorSurfacePolygonal> part = QorPolySplit::SplitOffMarkedPart(*grid, parts);
        RefreshNormals(*grid);
        benchmark::DoNotOptimize(part.get());
        state.PauseTiming();
        recordBytes = record->GetSaveSize(0);
        record.reset();
        part.reset();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["loop_edges"] = loop;
    state.counters["record_bytes"] = static_cast<double>(recordBytes);
}
BENCHMARK(LoopCut)->Arg(1000)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(3);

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
const QorSurfacePolygonal& SeamGrid(bool large) {
    static std::map<bool, std::unique_ptr<QorSurfacePolygonal>> grids;
    auto& slot = grids[large];
    if (!slot)
        slot = large ? MakeSeamGrid(10, 31, 316) : MakeSeamGrid(3, 31, 102);
    return *slot;
}

void Weld(benchmark::State& state, bool large, bool combine, bool pairwise) {
    const QorSurfacePolygonal& grid = SeamGrid(large);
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
    const QorSurfacePolygonal& grid = SeamGrid(true);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        bytes.resize(static_cast<size_t>(grid.GetSaveSize(0)));
        benchmark::DoNotOptimize(grid.Save(bytes.data(), 0));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The refresh after a weld: both normal passes, rings averaged.
void BM_WeldRefreshNormals100k(benchmark::State& state) {
    std::unique_ptr<QorSurfacePolygonal> copy(SeamGrid(true).Clone());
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
