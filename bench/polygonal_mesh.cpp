// The heavy paths of polygonal meshes on large grids: normals and edges of a million triangles,
// welding a million vertices (against a plain sort), one subdivision step of 100,000 triangles, and
// saving and loading an Object of a million triangles. For scale: a topology pass over a million
// faces takes a few hundred milliseconds in a well-made subdivision library.

#include "core/QorResource.h"
#include "platform/QorParallelFor.h"
#include "scene/QorMeshSubdivider.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A gently curved grid of columns × rows quads (two triangles each), with normals and edges.
std::unique_ptr<QorSurfacePolygonal> Grid(int columns, int rows) {
    auto mesh = std::make_unique<QorSurfacePolygonal>(nullptr);
    const int32_t vertices = (columns + 1) * (rows + 1);
    mesh->AllocateMesh(vertices, 2 * columns * rows, columns * rows, 0, 0);
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x) {
            const double z = 0.1 * std::sin(x * 0.05) * std::cos(y * 0.05);
            mesh->GetVertices()[static_cast<size_t>(y * (columns + 1) + x)].Set(QorVector(x, y, z), QorVector(0, 0, 1),
                                                                                static_cast<float>(x) / columns,
                                                                                static_cast<float>(y) / rows, 0.0f);
        }
    }
    int32_t t = 0;
    int32_t f = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const int32_t a = y * (columns + 1) + x;
            const int32_t b = a + 1;
            const int32_t c = a + columns + 2;
            const int32_t d = a + columns + 1;
            mesh->GetTriangles()[static_cast<size_t>(t)].Set(a, b, c);
            mesh->GetTriangles()[static_cast<size_t>(t + 1)].Set(a, c, d);
            mesh->GetFaces()[static_cast<size_t>(f++)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
    }
    mesh->UpdateMesh(0);
    mesh->ComputeVertexNormals();
    return mesh;
}

// Every triangle of a grid with three vertices of its own: the welder's input. A flat grid is the
// k-d tree's worst case: with every z equal, each z level of the tree is searched on both sides.
std::unique_ptr<QorSurfacePolygonal> Soup(int triangles, bool flat) {
    const int columns = static_cast<int>(std::sqrt(triangles / 2.0)) + 1;
    auto mesh = std::make_unique<QorSurfacePolygonal>(nullptr);
    mesh->AllocateMesh(3 * triangles, triangles, triangles, 0, 0);
    for (int32_t t = 0; t < triangles; ++t) {
        const int cell = t / 2;
        const double x = cell % columns;
        const double y = cell / columns;
        auto z = [flat](double u, double v) { return flat ? 0.0 : 0.1 * std::sin(u * 0.05) * std::cos(v * 0.05); };
        const QorVector corners[2][3] = {
            {QorVector(x, y, z(x, y)), QorVector(x + 1, y, z(x + 1, y)), QorVector(x + 1, y + 1, z(x + 1, y + 1))},
            {QorVector(x, y, z(x, y)), QorVector(x + 1, y + 1, z(x + 1, y + 1)), QorVector(x, y + 1, z(x, y + 1))}};
        for (int k = 0; k < 3; ++k)
            mesh->GetVertices()[static_cast<size_t>(3 * t + k)].Set(corners[t % 2][k], QorVector(0, 0, 1), 0, 0, 0);
        mesh->GetTriangles()[static_cast<size_t>(t)].Set(3 * t, 3 * t + 1, 3 * t + 2);
        mesh->GetFaces()[static_cast<size_t>(t)].SetTriangle(3 * t, 3 * t + 1, 3 * t + 2, t);
    }
    return mesh;
}

void NormalsOfAMillionTriangles(benchmark::State& state) {
    auto mesh = Grid(1000, 500);
    for (auto _ : state) {
        mesh->ComputeTriangleNormals();
        mesh->ComputeVertexNormals();
    }
    state.counters["triangles"] = mesh->GetTriangleCount();
}
BENCHMARK(NormalsOfAMillionTriangles)->Unit(benchmark::kMillisecond);

void EdgesOfAMillionTriangles(benchmark::State& state) {
    auto mesh = Grid(1000, 500);
    for (auto _ : state)
        mesh->BuildEdges();
    state.counters["edges"] = mesh->GetTriangleEdgeCount() + mesh->GetFaceEdgeCount();
}
BENCHMARK(EdgesOfAMillionTriangles)->Unit(benchmark::kMillisecond);

// The sort-based bound the weld is measured against: the positions read out, sorted by a cell of
// the weld distance, and each run of one cell joined to its first vertex when near enough. It
// looks at no neighbouring cell and keeps no order, so it is a floor for any weld by sorting.
int64_t PlainSortWeld(const QorSurfacePolygonal& mesh, double distance, std::vector<int32_t>& representative) {
    struct Entry {
        uint64_t key;
        int32_t vertex;
    };
    const std::vector<QorPolyVertex>& vertices = mesh.GetVertices();
    std::vector<Entry> entries(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const QorVector& p = vertices[i].position;
        const auto cell = [distance](double c) { return static_cast<uint64_t>(std::floor(c / distance) + 1048576.0); };
        entries[i] = Entry{cell(p.x) << 42 ^ cell(p.y) << 21 ^ cell(p.z), static_cast<int32_t>(i)};
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    representative.resize(vertices.size());
    int64_t joined = 0;
    const double radiusSquared = distance * distance;
    for (size_t s = 0; s < entries.size();) {
        size_t e = s + 1;
        const QorVector& first = vertices[static_cast<size_t>(entries[s].vertex)].position;
        representative[static_cast<size_t>(entries[s].vertex)] = entries[s].vertex;
        for (; e < entries.size() && entries[e].key == entries[s].key; ++e) {
            const QorVector& p = vertices[static_cast<size_t>(entries[e].vertex)].position;
            const double dx = first.x - p.x, dy = first.y - p.y, dz = first.z - p.z;
            const bool near = dx * dx + dy * dy + dz * dz < radiusSquared;
            representative[static_cast<size_t>(entries[e].vertex)] = near ? entries[s].vertex : entries[e].vertex;
            joined += near ? 1 : 0;
        }
        s = e;
    }
    return joined;
}

// This thread's processor time: the ratios hold on a machine shared with other work.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The counter ratio_to_plain is the weld's time against the plain sort-based weld in this run.
void WeldAMillionVertices(benchmark::State& state) {
    const bool merge = state.range(0) != 0;
    const auto source = Soup(333334, state.range(1) != 0);
    double ours = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QorSurfacePolygonal> mesh(source->Clone());
        state.ResumeTiming();
        const double start = ThreadSeconds();
        mesh->WeldVertices(1e-7, merge);
        ours += ThreadSeconds() - start;
        benchmark::DoNotOptimize(mesh->GetVertexCount());
    }
    std::vector<int32_t> representative;
    const double plainStart = ThreadSeconds();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n)
        benchmark::DoNotOptimize(PlainSortWeld(*source, 1e-7, representative));
    state.counters["ratio_to_plain"] = ours / (ThreadSeconds() - plainStart);
    state.counters["vertices"] = source->GetVertexCount();
}
BENCHMARK(WeldAMillionVertices)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"merge", "flat"})
    ->Unit(benchmark::kMillisecond);

// Link mode on soups of 10,000, 100,000 and 1,000,000 vertices, on one thread and on the
// machine's (0); with more than one, the wall time is the figure.
void WeldLinkScaling(benchmark::State& state) {
    const auto source = Soup(static_cast<int>(state.range(0) / 3), false);
    QorParallel::SetThreadCount(static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QorSurfacePolygonal> mesh(source->Clone());
        state.ResumeTiming();
        mesh->WeldVertices(1e-7, false);
        benchmark::DoNotOptimize(mesh->GetVertexCount());
    }
    QorParallel::SetThreadCount(0);
    state.SetItemsProcessed(state.iterations() * source->GetVertexCount());
}
BENCHMARK(WeldLinkScaling)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"vertices", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void SubdivideOneStepOf100kTriangles(benchmark::State& state) {
    auto mesh = Grid(250, 200);
    for (auto _ : state) {
        QorMeshSubdivider subdivider;
        std::unique_ptr<QorSurfacePolygonal> result(subdivider.Subdivide(*mesh, 0.5, false, false, true, true));
        benchmark::DoNotOptimize(result->GetTriangleCount());
    }
    state.counters["triangles"] = mesh->GetTriangleCount();
}
BENCHMARK(SubdivideOneStepOf100kTriangles)->Unit(benchmark::kMillisecond);

std::unique_ptr<QorObject> MillionTriangleObject() {
    auto object = std::make_unique<QorObject>(nullptr, -1);
    object->AddSurface(Grid(1000, 500).release());
    return object;
}

void SaveAMillionTriangleObject(benchmark::State& state) {
    const auto object = MillionTriangleObject();
    std::vector<uint8_t> bytes(static_cast<size_t>(object->GetSaveSize(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(object->Save(bytes.data(), 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(SaveAMillionTriangleObject)->Unit(benchmark::kMillisecond);

void LoadAMillionTriangleObject(benchmark::State& state) {
    const auto object = MillionTriangleObject();
    std::vector<uint8_t> bytes(static_cast<size_t>(object->GetSaveSize(0)));
    object->Save(bytes.data(), 0);
    const QorLoadBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    for (auto _ : state) {
        QorObject loaded(nullptr, -1);
        benchmark::DoNotOptimize(loaded.Load(buffer, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(LoadAMillionTriangleObject)->Unit(benchmark::kMillisecond);

} // namespace
