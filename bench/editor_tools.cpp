// The surface editors' tools on a 1000 × 1000 quad grid (a million vertices): one Bend drag step
// over 100,000 selected vertices, the Magnet's distances from 10,000 seed vertices along edges and
// straight, and the Smooth's neighbour table (without the copy every begin takes). The Literal cases run the distance
// passes as first written (full passes over the edges until nothing changes; every vertex against every seed) on a 100
// × 100 grid for comparison.

#include "raster/tools/QorEditorToolBend.h"
#include "raster/tools/QorEditorToolSmooth.h"
#include "scene/QorSurfacePolygonal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// n × n quads in z = 0, every k-th vertex selected for the editor.
std::unique_ptr<QorSurfacePolygonal> MakeGrid(int32_t n, int32_t every) {
    // n quads need n + 1 vertices a side: n = 1000 gives 1,002,001 vertices, 2,000,000 triangles
    // and 1,000,000 faces.
    const int32_t side = n + 1;
    auto grid = std::make_unique<QorSurfacePolygonal>(nullptr);
    grid->AllocateMesh(side * side, 2 * n * n, n * n, 0, 0);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            QorPolyVertex& v = grid->GetVertices()[static_cast<size_t>(x + side * y)];
            // A spacing of 0.01 makes the grid of 1000 quads span 0 to 10 both ways, which puts
            // the bend's translation (5, 5) at its centre.
            v.Set(QorVector(x * 0.01, y * 0.01, 0.0, 1.0), QorVector(0, 0, 1, 0), 0, 0, 0);
            // The running index is tested, not the column. Rows have 1001 or 101 vertices in the
            // grids made here, so with every = 100 the selected columns move one to the left in
            // each next row.
            if ((x + side * y) % every == 0)
                v.flags |= QorEditorTool::kFlagEditSelected;
        }
    int32_t t = 0;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            // The corners go round the quad and both triangles share the diagonal from a to c. For
            // n = 2 the second quad has a = 1, b = 2, c = 5, d = 4: triangles 2 and 3 are (1, 2,
            // 5) and (1, 5, 4), and its face is 2 / 2 = 1.
            const int32_t a = x + side * y, b = a + 1, c = a + side + 1, d = a + side;
            grid->GetTriangles()[static_cast<size_t>(t)].Set(a, b, c);
            grid->GetTriangles()[static_cast<size_t>(t + 1)].Set(a, c, d);
            grid->GetFaces()[static_cast<size_t>(t / 2)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
    grid->UpdateMesh(0);
    return grid;
}

// Built on the first call and shared by the benchmarks on the large grid. They call it before
// their timed loop, so the building is not measured; a change to its vertices would alter the
// input of those that run later.
QorSurfacePolygonal& BigGrid() {
    // 1001² vertices; every 100th selected: 10,021 seeds.
    static std::unique_ptr<QorSurfacePolygonal> grid = MakeGrid(1000, 100);
    return *grid;
}

void BendDragStep(benchmark::State& state) {
    QorSurfacePolygonal& grid = BigGrid();
    QorEditorToolBend bend;
    bend.bounding = true;
    bend.direction = 20.0;
    bend.BeginPolygonal(MatrixTranslation(QorVector(5, 5, 0, 1)), grid);
    std::unique_ptr<QorSurfacePolygonal> output(grid.Clone());
    // 1,002,001 / 100,000 is 10, so the loop takes vertices 0, 10 and so on to 999,990: they are
    // picked by this stride, not by the selection flag.
    const int32_t step = grid.GetVertexCount() / 100000;
    double amount = 0.1;
    for (auto _ : state) {
        bend.DragStep(nullptr, amount, false);
        for (int32_t i = 0, v = 0; i < 100000; ++i, v += step)
            bend.ApplyToVertex(nullptr, output.get(), v, amount, 0);
        bend.EndStep(nullptr);
        amount += 0.01;
        benchmark::DoNotOptimize(output->GetVertices().data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BendDragStep)->Unit(benchmark::kMillisecond);

void DistancesAlongEdges(benchmark::State& state) {
    QorSurfacePolygonal& grid = BigGrid();
    QorEditorTool tool;
    for (auto _ : state) {
        tool.ComputeSelectionDistances(grid, true, 1);
        benchmark::DoNotOptimize(tool.GetDistances().data());
    }
}
BENCHMARK(DistancesAlongEdges)->Unit(benchmark::kMillisecond);

void DistancesStraight(benchmark::State& state) {
    QorSurfacePolygonal& grid = BigGrid();
    QorEditorTool tool;
    for (auto _ : state) {
        tool.ComputeSelectionDistances(grid, false, 1);
        benchmark::DoNotOptimize(tool.GetDistances().data());
    }
}
BENCHMARK(DistancesStraight)->Unit(benchmark::kMillisecond);

void SmoothAdjacency(benchmark::State& state) {
    QorSurfacePolygonal& grid = BigGrid();
    QorEditorToolSmooth smooth;
    for (auto _ : state) {
        smooth.BuildAdjacency(grid);
        benchmark::DoNotOptimize(smooth.GetNeighbourList().data());
    }
}
BENCHMARK(SmoothAdjacency)->Unit(benchmark::kMillisecond);

// The literal passes on the small grid (no rings there, so a ring is its vertex).
std::vector<double> LiteralAlongEdges(const QorSurfacePolygonal& s) {
    // -1 marks a vertex not reached yet; a real distance is never negative, so an exact comparison
    // with it is enough. A vertex with no path to a selected one keeps -1.
    std::vector<double> d(static_cast<size_t>(s.GetVertexCount()), -1.0);
    for (int32_t v = 0; v < s.GetVertexCount(); ++v)
        if ((s.GetVertices()[static_cast<size_t>(v)].flags & QorEditorTool::kFlagEditSelected) != 0)
            d[static_cast<size_t>(v)] = 0.0;
    // Values written in a pass are used by later edges of the same pass, so the edge order affects
    // the number of passes. With nothing selected, the first pass skips every edge and ends the
    // loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (const QorPolyEdge& e : s.GetTriangleEdges()) {
            const int32_t a = e.vertices[0], b = e.vertices[1];
            const double g = d[static_cast<size_t>(a)], h = d[static_cast<size_t>(b)];
            if (g == -1.0 && h == -1.0)
                continue;
            const QorVector& pa = s.GetVertices()[static_cast<size_t>(a)].position;
            const QorVector& pb = s.GetVertices()[static_cast<size_t>(b)].position;
            const double l = std::hypot(pa.x - pb.x, pa.y - pb.y, pa.z - pb.z);
            // Unknown ends are handled before any comparison: with h = -1 and l = 0.01, the test h
            // + l < g would give a the false distance -0.99.
            if (g == -1.0) {
                d[static_cast<size_t>(a)] = h + l;
                changed = true;
            } else if (h == -1.0) {
                d[static_cast<size_t>(b)] = g + l;
                changed = true;
            } else {
                // At most one of the two tests holds, as a length is not negative: g = 0, h =
                // 0.05, l = 0.01 lowers b to 0.01, and 0.06 < 0 fails.
                if (g + l < h) {
                    d[static_cast<size_t>(b)] = g + l;
                    changed = true;
                }
                if (h + l < g) {
                    d[static_cast<size_t>(a)] = h + l;
                    changed = true;
                }
            }
        }
    }
    return d;
}

std::vector<double> LiteralStraight(const QorSurfacePolygonal& s) {
    const auto& vs = s.GetVertices();
    std::vector<double> d(vs.size(), -1.0);
    for (size_t v = 0; v < vs.size(); ++v) {
        if ((vs[v].flags & QorEditorTool::kFlagEditSelected) != 0) {
            d[v] = 0.0;
            continue;
        }
        // Each unselected vertex walks the whole vertex list to find the seeds: on the small grid
        // 10,098 x 10,201, about 103 million flag tests, for 10,098 x 103, about 1.04 million
        // distances.
        for (size_t w = 0; w < vs.size(); ++w)
            if ((vs[w].flags & QorEditorTool::kFlagEditSelected) != 0) {
                const double l = std::hypot(vs[v].position.x - vs[w].position.x, vs[v].position.y - vs[w].position.y,
                                            vs[v].position.z - vs[w].position.z);
                if (d[v] < 0.0 || l < d[v])
                    d[v] = l;
            }
    }
    return d;
}

// 101² vertices, every 100th selected: 103 seeds.
QorSurfacePolygonal& SmallGrid() {
    static std::unique_ptr<QorSurfacePolygonal> grid = MakeGrid(100, 100);
    return *grid;
}

void LiteralDistancesAlongEdges(benchmark::State& state) {
    // The result is a temporary vector, so its allocation and release are part of the measured
    // time.
    for (auto _ : state)
        benchmark::DoNotOptimize(LiteralAlongEdges(SmallGrid()).data());
}
BENCHMARK(LiteralDistancesAlongEdges)->Unit(benchmark::kMillisecond);

void LiteralDistancesStraight(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(LiteralStraight(SmallGrid()).data());
}
BENCHMARK(LiteralDistancesStraight)->Unit(benchmark::kMillisecond);

// The same call as on the large grid, here on the grid of the literal passes, so that the two
// methods can be compared on equal input.
void SmallDistancesAlongEdges(benchmark::State& state) {
    QorEditorTool tool;
    for (auto _ : state) {
        tool.ComputeSelectionDistances(SmallGrid(), true, 1);
        benchmark::DoNotOptimize(tool.GetDistances().data());
    }
}
BENCHMARK(SmallDistancesAlongEdges)->Unit(benchmark::kMillisecond);

void SmallDistancesStraight(benchmark::State& state) {
    QorEditorTool tool;
    for (auto _ : state) {
        tool.ComputeSelectionDistances(SmallGrid(), false, 1);
        benchmark::DoNotOptimize(tool.GetDistances().data());
    }
}
BENCHMARK(SmallDistancesStraight)->Unit(benchmark::kMillisecond);

} // namespace
