// The polygonal editor's drags and face operations on a 1000 × 1000 quad grid (a million
// vertices): one Move step over 100,000 selected vertices as the editor runs it (the matrix, the
// local normal pass and the world copy's vertices), with the display mesh's rewrite beside it in
// either coordinate mode, the drag's start (the local pass's incidence), the magnet's press and
// step, the surface's Clone that a whole undo record and the tools' presses took, a click's
// selection record, and extrude of 10,000 selected faces spread over the grid and as one region,
// with the region extrude of 1,000 faces for the growth ratio.
// The drag's benchmarks take the worker threads as argument (0: the machine's count) and measure
// the CPU time of the whole process, the workers' included.

#include "core/QorHistoryRecord.h"
#include "raster/tools/QorEditorToolMagnet.h"
#include "core/QorString.h"
#include "platform/QorLargePages.h"
#include "platform/QorParallelFor.h"
#include "raster/QorEditedSurfaceDisplay.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyFaceOperations.h"
#include "scene/QorPolyLocalNormals.h"
#include "scene/QorPolySelectionUndo.h"
#include "scene/QorSurfacePolygonal.h"
#include "support/GridMesh.h"
#include "support/ShownGridMesh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kSelected = QorPolyFace::kFlagEditSelected;

QorSurfacePolygonal& BigGrid() {
    static std::unique_ptr<QorSurfacePolygonal> grid = bench_support::MakeGridMesh(1000);
    return *grid;
}

// Faces selected either every k-th of the grid (spread) or the first count in a block (region).
std::unique_ptr<QorSurfacePolygonal> WithFaces(int32_t count, bool block) {
    std::unique_ptr<QorSurfacePolygonal> copy(BigGrid().Clone());
    // Held as an object holds it: a record's reference never frees it.
    copy->AddRef();
    auto& faces = copy->GetFaces();
    const int32_t every = block ? 1 : copy->GetFaceCount() / count;
    for (int32_t i = 0; i < count; ++i) {
        // A block of rows of 100 faces: a square region for 10,000.
        const int32_t f = block ? (i / 100) * 1000 + (i % 100) : i * every;
        faces[static_cast<size_t>(f)].flags |= kSelected;
    }
    return copy;
}

std::vector<int32_t> EveryTenth(const QorSurfacePolygonal& grid) {
    std::vector<int32_t> moved;
    for (int32_t v = 0; v < grid.GetVertexCount(); v += 10)
        moved.push_back(v);
    return moved;
}

// The threads of the run's argument, back to the machine's count at the end.
struct Threads {
    explicit Threads(const benchmark::State& state) {
        QorParallel::SetThreadCount(static_cast<int32_t>(state.range(0)));
    }
    ~Threads() { QorParallel::SetThreadCount(0); }
};

// Moves the listed vertices through step over the worker threads, as a Move step does before its
// normal pass.
void MoveBy(QorSurfacePolygonal& grid, const std::vector<int32_t>& moved, const QorMatrix& step) {
    QorPolyVertex* vertices = grid.GetVertices().data();
    QorParallel::For(moved.size(), 4096, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            QorVector& position = vertices[static_cast<size_t>(moved[k])].position;
            position = QorMatrix::Transform(step, position);
        }
    });
}

void MoveStep100k(benchmark::State& state) {
    const Threads threads(state);
    std::unique_ptr<QorSurfacePolygonal> grid(BigGrid().Clone());
    std::unique_ptr<QorSurfacePolygonal> world(grid->Clone());
    const std::vector<int32_t> moved = EveryTenth(*grid);
    QorPolyLocalNormals local;
    local.Begin(*grid, moved);
    const QorMatrix step = MatrixTranslation(QorVector(0.001, 0.0, 0.0, 0.0));
    for (auto _ : state) {
        MoveBy(*grid, moved, step);
        local.Update(*grid);
        local.UpdateTransformedCopy(*grid, MatrixIdentity(), *world);
        benchmark::DoNotOptimize(world.get());
    }
    state.counters["moved"] = static_cast<double>(moved.size());
    state.counters["rewritten"] = static_cast<double>(local.GetVertices().size());
    state.counters["changed"] = static_cast<double>(local.GetChanged().size());
}
BENCHMARK(MoveStep100k)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same step with the display mesh's rewrite of what it changed, as the editor hands it; the
// rewrite's own time per step is the counter displayMs. The second argument is the coordinate
// mode: in Local mode (0) the views draw the edited surface and the editor leaves its world copy
// until something reads it; in World mode (1) each step brings the copy up and the views draw it.
void MoveStepWithDisplay100k(benchmark::State& state) {
    const Threads threads(state);
    const bool worldMode = state.range(1) != 0;
    std::unique_ptr<QorSurfacePolygonal> grid = bench_support::MakeShownGridMesh(1000);
    std::unique_ptr<QorSurfacePolygonal> world(grid->Clone());
    QorSurfacePolygonal& drawn = worldMode ? *world : *grid;
    const std::vector<int32_t> moved = EveryTenth(*grid);
    QorPolyLocalNormals local;
    local.Begin(*grid, moved);
    const QorEditedSurfaceDisplay::QorEditedSurfaceInputs inputs;
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData display;
    QorEditedSurfaceDisplay::Build(drawn, QorEditedSurfaceDisplay::kEditedSurface, inputs, display);
    // The first rewrite derives the display's adjacency.
    QorEditedSurfaceDisplay::UpdateVertices(drawn, local.GetVertices(), inputs, display);
    const QorMatrix step = MatrixTranslation(QorVector(0.001, 0.0, 0.0, 0.0));
    double displaySeconds = 0.0;
    for (auto _ : state) {
        MoveBy(*grid, moved, step);
        local.Update(*grid);
        if (worldMode)
            local.UpdateTransformedCopy(*grid, MatrixIdentity(), *world, true);
        const auto started = std::chrono::steady_clock::now();
        const QorPolyLocalNormals::ChangedPlaces known = local.GetChangedPlaces(worldMode);
        QorEditedSurfaceDisplay::UpdateVertices(drawn, local.GetChanged(), inputs, display, &known);
        displaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        benchmark::DoNotOptimize(display.points.vertices.data());
    }
    state.counters["displayMs"] = 1000.0 * displaySeconds / static_cast<double>(state.iterations());
    state.counters["changed"] = static_cast<double>(local.GetChanged().size());
}
BENCHMARK(MoveStepWithDisplay100k)
    ->ArgNames({"threads", "world"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The drag's start as the editor runs it: the local pass's incidence, then the element record of
// the moved rings with the normals around them.
void BeginDrag100k(benchmark::State& state) {
    const Threads threads(state);
    std::unique_ptr<QorSurfacePolygonal> grid(BigGrid().Clone());
    grid->AddRef();
    const std::vector<int32_t> moved = EveryTenth(*grid);
    QorPolyLocalNormals local;
    int64_t recordBytes = 0;
    for (auto _ : state) {
        local.Begin(*grid, moved);
        QorPolyElementSet elements;
        elements.vertexPlaces = local.GetMovedRings();
        elements.vertexNormals = local.GetVertices();
        elements.triangleNormals = local.GetTriangles();
        std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*grid, "Move", elements));
        recordBytes = QorPolyElementUndo::GetCopy(*record)->GetHeldBytes();
        benchmark::DoNotOptimize(record.get());
    }
    state.counters["recordMB"] = static_cast<double>(recordBytes) / 1e6;
}
BENCHMARK(BeginDrag100k)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The local pass's part of the drag's start alone.
void BeginDragIncidence100k(benchmark::State& state) {
    const Threads threads(state);
    const std::vector<int32_t> moved = EveryTenth(BigGrid());
    QorPolyLocalNormals local;
    for (auto _ : state) {
        local.Begin(BigGrid(), moved);
        benchmark::DoNotOptimize(local.GetVertices().data());
    }
}
BENCHMARK(BeginDragIncidence100k)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The magnet's press on the grid with every tenth vertex selected: the copy of what the tool reads
// and the straight distances. The tool is kept between presses, as the editor keeps it.
void MagnetPress100k(benchmark::State& state) {
    std::unique_ptr<QorSurfacePolygonal> grid(BigGrid().Clone());
    for (int32_t v : EveryTenth(*grid))
        grid->GetVertices()[static_cast<size_t>(v)].flags |= QorEditorTool::kFlagEditSelected;
    QorEditorToolMagnet magnet;
    magnet.space = QorEditorToolMagnet::kSpaceStraight;
    magnet.elementMode = 1;
    for (auto _ : state) {
        magnet.BeginPolygonal(MatrixIdentity(), *grid);
        benchmark::DoNotOptimize(magnet.GetDistances().data());
    }
}
BENCHMARK(MagnetPress100k)->Unit(benchmark::kMillisecond);

// One magnet step as the editor runs it over 100,000 vertices within the range (the selection: the
// range is under the grid's spacing): each placed from the press's copy, the local normal pass,
// the world copy.
void MagnetStep100k(benchmark::State& state) {
    const Threads threads(state);
    std::unique_ptr<QorSurfacePolygonal> grid(BigGrid().Clone());
    std::unique_ptr<QorSurfacePolygonal> world(grid->Clone());
    const std::vector<int32_t> moved = EveryTenth(*grid);
    for (int32_t v : moved)
        grid->GetVertices()[static_cast<size_t>(v)].flags |= QorEditorTool::kFlagEditSelected;
    QorEditorToolMagnet magnet;
    magnet.space = QorEditorToolMagnet::kSpaceStraight;
    magnet.elementMode = 1;
    magnet.range = 0.003;
    magnet.BeginPolygonal(MatrixIdentity(), *grid);
    QorPolyLocalNormals local;
    local.Begin(*grid, moved);
    double x = 0.0;
    for (auto _ : state) {
        x += 0.0001;
        magnet.moveVector = QorVector(x, 0.0, 0.0, 0.0);
        // Over the threads, as the editor places the magnet's vertices.
        QorParallel::For(moved.size(), 4096, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k)
                magnet.ApplyToVertex(nullptr, grid.get(), moved[k], 0.0, 0);
        });
        local.Update(*grid);
        local.UpdateTransformedCopy(*grid, MatrixIdentity(), *world);
        benchmark::DoNotOptimize(world.get());
    }
}
BENCHMARK(MagnetStep100k)->Arg(1)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A click's "Select" record in the selection form: the selection and display bits of every list
// and the surface's display word, beside the whole copy it replaces (CloneGrid).
void SelectRecord(benchmark::State& state) {
    QorSurfacePolygonal& grid = BigGrid();
    grid.AddRef();
    int64_t recordBytes = 0;
    for (auto _ : state) {
        std::unique_ptr<QorHistoryRecord> record(
            QorPolySelectionUndo::Make(grid, "Select", QorPolySelectionUndo::kAllLists));
        recordBytes = static_cast<int64_t>(record->GetIntCount()) * 4;
        benchmark::DoNotOptimize(record.get());
    }
    state.counters["recordMB"] = static_cast<double>(recordBytes) / 1e6;
}
BENCHMARK(SelectRecord)->Unit(benchmark::kMillisecond);

void CloneGrid(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<QorSurfacePolygonal> copy(BigGrid().Clone());
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(CloneGrid)->Unit(benchmark::kMillisecond);

// Press to refresh of the engine's part: spread, the element record, the operation and the
// local normal pass; as a region, the whole record, the operation and the whole normal pass.
void Extrude(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    const bool region = state.range(1) != 0;
    int64_t recordBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QorSurfacePolygonal> grid = WithFaces(count, region);
        if (state.range(2) != 0) {
            // Room to grow, as a mesh has after its first operation: no list moves.
            // (advised for large pages, as the operations' own growth is).
            const auto room = [](auto& list) { QorLargePages::Reserve(list, list.size() * 3 / 2); };
            room(grid->GetVertices());
            room(grid->GetTriangles());
            room(grid->GetFaces());
            room(grid->GetTriangleEdges());
            room(grid->GetFaceEdges());
        }
        state.ResumeTiming();
        if (region) {
            std::unique_ptr<QorSurfacePolygonal> record(grid->Clone());
            QorPolyFaceOperations::ExtrudeFaces(*grid, region);
            grid->ComputeTriangleNormals();
            grid->ComputeVertexNormals();
            recordBytes = static_cast<int64_t>(record->GetSaveSize(0));
            benchmark::DoNotOptimize(record.get());
        } else {
            QorPolyElementSet elements;
            QorPolyFaceOperations::CollectSpreadChanges(*grid, elements);
            std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*grid, "Extrude", elements));
            const std::vector<int32_t> corners = QorPolyFaceOperations::SelectedFaceCorners(*grid);
            const int32_t firstNew = grid->GetVertexCount();
            QorPolyFaceOperations::ExtrudeFaces(*grid, region);
            QorPolyFaceOperations::UpdateSpreadNormals(*grid, corners, firstNew);
            recordBytes = QorPolyElementUndo::GetCopy(*record)->GetHeldBytes();
            benchmark::DoNotOptimize(record.get());
        }
        // The copy is freed outside the timing, as the history would free it much later.
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["recordMB"] = static_cast<double>(recordBytes) / 1e6;
}
// Arguments: faces, region, room to grow.
BENCHMARK(Extrude)
    ->Args({10000, 0, 0})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 0})
    ->Args({1000, 1, 0})
    ->Unit(benchmark::kMillisecond);

// The region operation alone, for the growth from 1,000 to 10,000 faces.
void ExtrudeRegionAlone(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QorSurfacePolygonal> grid = WithFaces(count, true);
        state.ResumeTiming();
        QorPolyFaceOperations::ExtrudeFaces(*grid, true);
        benchmark::DoNotOptimize(grid.get());
    }
}
BENCHMARK(ExtrudeRegionAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
