// Primary rays against a 100,000-triangle noisy sphere: trying every triangle against the mesh
// k-d tree (at the default limits and deeper) and the uniform grid (default and largest size), in
// rays per second; and the build rates.

#include "scene/QorMeshGrid.h"
#include "scene/QorMeshKdTree.h"
#include "scene/QorSurfaceMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A latitude-longitude sphere of radius about 1 with seeded radial noise, 2 * rings * segments
// triangles.
std::vector<QorMeshTriangle> NoisySphere(int rings, int segments) {
    std::mt19937 random(4201u);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    std::vector<double> points;
    for (int r = 0; r <= rings; ++r) {
        const double theta = M_PI * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * M_PI * s / segments;
            const double radius = 1.0 + noise(random);
            points.insert(points.end(), {radius * std::sin(theta) * std::cos(phi),
                                         radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta)});
        }
    }
    std::vector<QorMeshTriangle> triangles;
    auto add = [&](int a, int b, int c) {
        QorMeshTriangle triangle;
        const int ids[3] = {a, b, c};
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                triangle.positions[corner][axis] = points[static_cast<size_t>(3 * ids[corner] + axis)];
        triangle.index = static_cast<int32_t>(triangles.size());
        triangle.Precompute();
        triangles.push_back(triangle);
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int a = r * segments + s, b = r * segments + (s + 1) % segments;
            add(a, b, b + segments);
            add(a, b + segments, a + segments);
        }
    }
    return triangles;
}

const std::vector<QorMeshTriangle>& Mesh() {
    static const std::vector<QorMeshTriangle> mesh = NoisySphere(250, 200); // 100,000 triangles
    return mesh;
}

// Camera rays of a 1024 x 768 image from z = 3 looking at the sphere, taken in a fixed order.
QorRenderRay CameraRay(int64_t index) {
    const int64_t pixel = index % (1024 * 768);
    const double x = (static_cast<double>(pixel % 1024) + 0.5) / 1024.0 * 2.0 - 1.0;
    const double y = ((static_cast<double>(pixel / 1024) + 0.5) / 768.0 * 2.0 - 1.0) * 0.75;
    QorRenderRay ray;
    ray.origin = QorVector(0.0, 0.0, 3.0, 1.0);
    ray.direction = QorVector(0.6 * x, 0.6 * y, -1.0, 0.0).Normalized();
    ray.direction.w = 0.0;
    return ray;
}

void BM_BruteForceRays(benchmark::State& state) {
    const std::vector<QorMeshTriangle>& mesh = Mesh();
    int64_t rays = 0, hits = 0;
    for (auto _ : state) {
        const QorRenderRay ray = CameraRay(rays * 7919);
        QorRenderHit hit;
        for (const QorMeshTriangle& triangle : mesh)
            hits += triangle.Intersect(nullptr, ray, hit, 0) ? 1 : 0;
        ++rays;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BruteForceRays);

// Arguments: the depth limit and the leaf size.
void BM_KdTreeRays(benchmark::State& state) {
    const std::vector<QorMeshTriangle>& mesh = Mesh();
    QorMeshKdTree tree;
    tree.SetLimits(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    tree.Build(mesh, false);
    int64_t rays = 0, hits = 0;
    for (auto _ : state) {
        const QorRenderRay ray = CameraRay(rays * 7919);
        QorRenderHit hit;
        hits += tree.IntersectRay(nullptr, ray, hit, true) ? 1 : 0;
        ++rays;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
    state.counters["bytes/triangle"] = static_cast<double>(tree.GetMemoryBytes()) / static_cast<double>(mesh.size());
}
BENCHMARK(BM_KdTreeRays)->Args({8, 8})->Args({20, 4})->Args({32, 2});

// Arguments: the grid's maximum size per axis; the default ratio and minimum.
void BM_GridRays(benchmark::State& state) {
    const std::vector<QorMeshTriangle>& mesh = Mesh();
    QorMeshGrid grid;
    grid.SetResolution(15.0, 8, static_cast<int32_t>(state.range(0)));
    grid.Build(mesh, false);
    QorMeshMailbox mailbox;
    int64_t rays = 0, hits = 0;
    for (auto _ : state) {
        const QorRenderRay ray = CameraRay(rays * 7919);
        QorRenderHit hit;
        hits += grid.IntersectRay(nullptr, ray, hit, true, &mailbox) ? 1 : 0;
        ++rays;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["rays/s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
    state.counters["bytes/triangle"] = static_cast<double>(grid.GetMemoryBytes()) / static_cast<double>(mesh.size());
}
BENCHMARK(BM_GridRays)->Arg(64)->Arg(128);

void BM_GridBuild(benchmark::State& state) {
    const std::vector<QorMeshTriangle>& mesh = Mesh();
    QorMeshGrid grid;
    for (auto _ : state) {
        grid.Build(mesh, false);
        benchmark::DoNotOptimize(grid.GetMemoryBytes());
    }
    state.counters["Mtri/s"] = benchmark::Counter(
        static_cast<double>(mesh.size()) * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GridBuild)->Unit(benchmark::kMillisecond);

void BM_KdTreeBuild(benchmark::State& state) {
    const std::vector<QorMeshTriangle>& mesh = Mesh();
    QorMeshKdTree tree;
    tree.SetLimits(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        tree.Build(mesh, false);
        benchmark::DoNotOptimize(tree.GetNodeCount());
    }
    state.counters["Mtri/s"] = benchmark::Counter(
        static_cast<double>(mesh.size()) * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KdTreeBuild)->Args({8, 8})->Args({20, 4})->Unit(benchmark::kMillisecond);

} // namespace
