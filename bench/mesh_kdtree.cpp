// Render meshes: build rates of the grid and the k-d tree in million triangles per second, and
// single-ray throughput (one core) of camera rays and of incoherent rays, trying every triangle,
// through the grid and through the k-d tree, on noisy subdivided spheres of 81,920 and 1,310,720
// triangles, with the "Render Triangles" tests per ray and each structure's bytes per triangle. The same rays through
// Embree 3 are measured by bench_mesh_embree when scripts/bench could install it.

#include "support/NoisySphere.h"
#include "core/QorMatrix.h"
#include "scene/QorMeshGrid.h"
#include "scene/QorMeshKdTree.h"
#include "scene/QorSurfaceMesh.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Level 6 or 8; built once per level.
QorSurfaceMesh& Mesh(int level) {
    static std::map<int, std::unique_ptr<QorSurfaceMesh>> meshes;
    auto& slot = meshes[level];
    if (!slot) {
        const bench_sphere::Mesh sphere = bench_sphere::NoisySphere(level);
        slot = std::make_unique<QorSurfaceMesh>(nullptr);
        slot->AllocateTriangles(static_cast<int32_t>(sphere.triangles.size()));
        for (size_t i = 0; i < sphere.triangles.size(); ++i) {
            QorMeshTriangle& t = slot->GetTriangles()[i];
            for (int corner = 0; corner < 3; ++corner)
                for (int axis = 0; axis < 3; ++axis)
                    t.positions[corner][axis] = sphere.points[sphere.triangles[i][static_cast<size_t>(corner)]][axis];
        }
        slot->SetSearchStructure(0);
        slot->Prepare(MatrixIdentity(), true);
    }
    return *slot;
}

QorRenderRay BenchRay(int kind, int64_t index, int64_t* statistics) {
    double origin[3], direction[3];
    bench_sphere::BenchRay(kind, index, origin, direction);
    QorRenderRay ray;
    ray.origin = QorVector(origin[0], origin[1], origin[2], 1.0);
    ray.direction = QorVector(direction[0], direction[1], direction[2], 0.0);
    ray.statistics = statistics;
    return ray;
}

// Arguments: level, structure (0 none, 1 grid, 2 k-d tree), grid maximum or k-d depth, k-d leaf,
// rays (0 camera rays, 1 incoherent rays from anywhere round the sphere in any direction).
void BM_PrimaryRays(benchmark::State& state) {
    QorSurfaceMesh& mesh = Mesh(static_cast<int>(state.range(0)));
    QorMeshLimits limits;
    const int32_t structure = static_cast<int32_t>(state.range(1));
    const int kind = static_cast<int>(state.range(4));
    if (structure == 1)
        limits.gridMaximum = static_cast<int32_t>(state.range(2));
    if (structure == 2) {
        limits.kdDepthLimit = static_cast<int32_t>(state.range(2));
        limits.kdLeafSize = static_cast<int32_t>(state.range(3));
    }
    mesh.SetLimits(limits);
    mesh.SetSearchStructure(structure);
    mesh.BuildAccelerator(false);
    std::vector<int64_t> statistics(QorRenderRay::kStatisticsSize, 0);
    int64_t rays = 0, hits = 0;
    for (auto _ : state) {
        const QorRenderRay ray = BenchRay(kind, rays, statistics.data());
        QorRenderHit hit;
        hits += mesh.IntersectRay(0, ray, hit, 0) ? 1 : 0;
        ++rays;
    }
    benchmark::DoNotOptimize(hits);
    const double count = static_cast<double>(mesh.GetTriangleCount());
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
    state.counters["tests/ray"] =
        static_cast<double>(statistics[QorRenderRay::kCounterTriangleTests]) / static_cast<double>(rays);
    state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(rays);
    const size_t bytes = structure == 1 ? mesh.GetGrid().GetMemoryBytes() : mesh.GetKdTree().GetMemoryBytes();
    state.counters["bytes/tri"] = static_cast<double>(bytes) / count;
    state.counters["record bytes/tri"] = static_cast<double>(sizeof(QorMeshTriangle));
    mesh.SetSearchStructure(0);
    mesh.BuildAccelerator(false);
}
BENCHMARK(BM_PrimaryRays)
    ->ArgNames({"level", "structure", "size", "leaf", "rays"})
    ->Args({6, 0, 0, 0, 0})
    ->Args({6, 1, 64, 0, 0})
    ->Args({6, 1, 128, 0, 0})
    ->Args({6, 2, 8, 8, 0})
    ->Args({6, 2, 20, 4, 0})
    ->Args({8, 1, 64, 0, 0})
    ->Args({8, 1, 128, 0, 0})
    ->Args({8, 2, 8, 8, 0})
    ->Args({8, 2, 24, 4, 0})
    ->Args({8, 2, 32, 2, 0})
    ->Args({6, 1, 64, 0, 1})
    ->Args({6, 2, 20, 4, 1})
    ->Args({8, 1, 64, 0, 1})
    ->Args({8, 2, 24, 4, 1});

// Arguments: level, structure, grid maximum or k-d depth, k-d leaf, k-d helper threads (-1: one
// fewer than the processors, 0: the calling thread alone).
void BM_Build(benchmark::State& state) {
    QorMeshKdTree::SetBuildHelpers(static_cast<int32_t>(state.range(4)));
    const std::vector<QorMeshTriangle>& triangles = Mesh(static_cast<int>(state.range(0))).GetTriangles();
    QorMeshGrid grid;
    QorMeshKdTree tree;
    for (auto _ : state) {
        if (state.range(1) == 1) {
            grid.SetResolution(15.0, 8, static_cast<int32_t>(state.range(2)));
            grid.Build(triangles, false);
            benchmark::DoNotOptimize(grid.GetMemoryBytes());
        } else {
            tree.SetLimits(static_cast<int32_t>(state.range(2)), static_cast<int32_t>(state.range(3)));
            tree.Build(triangles, false);
            benchmark::DoNotOptimize(tree.GetMemoryBytes());
        }
    }
    QorMeshKdTree::SetBuildHelpers(-1);
    state.counters["Mtri/s"] =
        benchmark::Counter(static_cast<double>(triangles.size()) * 1e-6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Build)
    ->ArgNames({"level", "structure", "size", "leaf", "helpers"})
    ->Args({6, 1, 64, 0, 0})
    ->Args({6, 1, 128, 0, 0})
    ->Args({6, 2, 8, 8, 0})
    ->Args({6, 2, 8, 8, -1})
    ->Args({8, 1, 64, 0, 0})
    ->Args({8, 1, 128, 0, 0})
    ->Args({8, 2, 8, 8, 0})
    ->Args({8, 2, 8, 8, -1})
    ->Args({8, 2, 24, 4, 0})
    ->Args({8, 2, 24, 4, -1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
