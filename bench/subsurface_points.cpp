// Subsurface sample points: placing and relaxing the points of a UV sphere of 32 x 64 quads
// (points per second, placement plus the relaxation passes the count asks for), and the sample
// octree over 100,000 points of a sphere, built and aggregated (goal: under 0.2 s).

#include "core/QorMath.h"
#include "core/QorRandom.h"
#include "scene/QorSubsurfacePointSet.h"
#include "scene/QorSurfacePolygonal.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A unit UV sphere: rings x segments quads, each as two triangles (the pole ones degenerate).
void Sphere(int rings, int segments, std::vector<QorVector>& vertices, std::vector<std::array<int32_t, 3>>& triangles) {
    // Both poles are full rows of coincident points, so every row has the same length and the
    // index arithmetic below needs no special case: 33 rows of 64 give 2112 vertices.
    for (int i = 0; i <= rings; ++i) {
        const double theta = QorMath::kPi * i / rings;
        for (int j = 0; j < segments; ++j) {
            const double phi = 2.0 * QorMath::kPi * j / segments;
            vertices.emplace_back(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi),
                                  1.0);
        }
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const int32_t a = i * segments + j;
            // The last segment wraps to the first vertex of its row, so no seam column is doubled:
            // with 64 segments, j = 63 pairs with column 0.
            const int32_t b = i * segments + (j + 1) % segments;
            const int32_t c = a + segments;
            const int32_t d = b + segments;
            triangles.push_back({a, b, d});
            triangles.push_back({a, d, c});
        }
    }
}

void BM_SubsurfacePlaceAndRelax(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    std::vector<QorVector> vertices;
    std::vector<std::array<int32_t, 3>> triangles;
    Sphere(32, 64, vertices, triangles);
    QorSubsurfacePointSet set;
    // Done once outside the loop, so the timing starts with the placement.
    set.Init(vertices, triangles, MatrixIdentity());
    const int32_t passes = QorSurfacePolygonal::GetSubsurfaceRefinementPasses(count);
    for (auto _ : state) {
        // Seeded afresh with the same number, so each pass draws the same random sequence and
        // repeats the same work.
        QorRandom random(168);
        set.PlaceSamples(count, random);
        set.RelaxPasses(passes);
        benchmark::DoNotOptimize(set.GetSamples());
    }
    // Counts the points asked for, not points times relaxation passes; the counter below gives the
    // passes needed to read the rate.
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["passes"] = passes;
}
BENCHMARK(BM_SubsurfacePlaceAndRelax)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SubsurfaceOctreeBuild(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    std::mt19937 random(9168u);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<QorSubsurfaceSample> samples(static_cast<size_t>(count));
    for (QorSubsurfaceSample& s : samples) {
        // Three independent normal deviates, normalised, give directions spread evenly over the
        // sphere, without crowding at the poles.
        QorVector p(normal(random), normal(random), normal(random), 1.0);
        p = p.Normalized();
        s.position[0] = static_cast<float>(p.x);
        s.position[1] = static_cast<float>(p.y);
        s.position[2] = static_cast<float>(p.z);
        // Grey irradiance that varies over the sphere, from 0 at the equator to 1 at the poles.
        s.irradiance[0] = s.irradiance[1] = s.irradiance[2] = static_cast<float>(std::fabs(p.y));
        // Each sample gets an equal share of the unit sphere's area 4 pi, about 0.000126 for
        // 100,000 samples.
        s.area = 4.0f * static_cast<float>(QorMath::kPi) / count;
    }
    for (auto _ : state) {
        // The tree is local to the pass, so every pass builds from an empty one and its
        // destruction is timed too.
        QorSubsurfaceOctree octree;
        QorSubsurfacePointSet::BuildOctree(samples.data(), count, octree);
        QorSubsurfacePointSet::Aggregate(octree, samples.data(), 0);
        benchmark::DoNotOptimize(octree.nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SubsurfaceOctreeBuild)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
