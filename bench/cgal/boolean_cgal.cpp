// Side by side: the engine's boolean and CGAL's Polygon Mesh Processing corefinement on the same
// two offset spheres (union and difference). Built only with VANTOR_BENCH_CGAL=ON, which
// scripts/bench sets when VANTOR_BENCH_CGAL=1; never part of CI or the program. Copies are made
// outside the timed region for both; CGAL's inputs are checked to bound a volume first.

#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"
#include "platform/QorParallelFor.h"
#include "support/BooleanSpheres.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// Points are added in soup order, so position i of the vertex list holds the handle for soup index
// i and the triangles can be translated by plain lookup. Shared corners stay shared, which gives
// the mesh the connectivity that corefinement needs.
Mesh ToCgal(const bench_support::TriangleSoup& soup) {
    Mesh mesh;
    std::vector<Mesh::Vertex_index> vertices;
    for (const auto& p : soup.points)
        vertices.push_back(mesh.add_vertex(Kernel::Point_3(p[0], p[1], p[2])));
    for (const auto& t : soup.triangles)
        mesh.add_face(vertices[static_cast<size_t>(t[0])], vertices[static_cast<size_t>(t[1])],
                      vertices[static_cast<size_t>(t[2])]);
    return mesh;
}

void Cgal(benchmark::State& state, bool difference) {
    const auto soups = bench_support::MakeOperands(static_cast<int32_t>(state.range(0)));
    const Mesh a = ToCgal(soups[0]), b = ToCgal(soups[1]);
    // Corefinement booleans require both inputs to bound a volume. A failed check marks the
    // benchmark as an error and returns before the loop, so no time is reported for it.
    if (!PMP::does_bound_a_volume(a) || !PMP::does_bound_a_volume(b)) {
        state.SkipWithError("an input does not bound a volume");
        return;
    }
    double volume = 0.0;
    size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Corefinement cuts the intersection curve into its input meshes, so every pass needs
        // untouched copies of a and b, and an empty mesh for the result.
        Mesh left = a, right = b, out;
        state.ResumeTiming();
        const bool done = difference ? PMP::corefine_and_compute_difference(left, right, out)
                                     : PMP::corefine_and_compute_union(left, right, out);
        benchmark::DoNotOptimize(done);
        faces = out.number_of_faces();
        state.PauseTiming();
        // The volume is taken with the timer stopped, because it serves only to compare the result
        // with the engine's. The counters keep the values of the last pass.
        volume = CGAL::to_double(PMP::volume(out));
        state.ResumeTiming();
    }
    state.counters["result_triangles"] = static_cast<double>(faces);
    state.counters["result_volume"] = volume;
}

// On one thread, as the corefinement runs.
void Engine(benchmark::State& state, bool difference) {
    QorParallel::SetThreadCount(1);
    const auto soups = bench_support::MakeOperands(static_cast<int32_t>(state.range(0)));
    // Code 0 selects a union and 2 a difference. Both cuts get the same code, although they stand
    // for different operands.
    const int32_t code = difference ? 2 : 0;
    double volume = 0.0;
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The operands are moved into the operation below and cannot be used again, so each pass
        // builds new ones from the soups outside the timed region.
        std::unique_ptr<QorBooleanMesh> a = bench_support::ToBooleanMesh(soups[0]), b = bench_support::ToBooleanMesh(soups[1]);
        state.ResumeTiming();
        QorBooleanOperation op;
        // The same seed in every pass keeps the passes comparable.
        op.SetSeed(1);
        op.SetOperandA(std::move(a));
        op.SetOperandB(std::move(b));
        op.GetCutA()->SelectByOperation(code);
        op.GetCutB()->SelectByOperation(code);
        const QorBooleanSurfaceData partA = op.GetCutA()->ToSurfaceData(false, false, 0.0);
        // The first argument is true only for B's part of a difference, matching the code == 2
        // test in bench/boolean.cpp. A's part always gets false here, since code 3 does not occur.
        const QorBooleanSurfaceData partB = op.GetCutB()->ToSurfaceData(difference, false, 0.0);
        kept = partA.triangles.size() + partB.triangles.size();
        state.PauseTiming();
        std::vector<std::array<double, 3>> points;
        std::vector<std::array<int32_t, 3>> triangles;
        for (const QorBooleanSurfaceData* part : {&partA, &partB}) {
            // Each part numbers its vertices from 0, so its triangles are shifted by the number of
            // points already in the joint list. The base must be read before the part's own points
            // are added: after 100 points from A, triangle (0, 1, 2) of B becomes (100, 101, 102).
            // Vertices along the cut are appended as they are, not merged.
            const auto base = static_cast<int32_t>(points.size());
            for (const auto& v : part->vertices)
                points.push_back({v.position.x, v.position.y, v.position.z});
            for (const auto& t : part->triangles)
                triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
        }
        volume = bench_support::SignedVolume(points, triangles);
        state.ResumeTiming();
    }
    // Counter names match those in Cgal, so triangle counts and volumes can be compared directly
    // between the two. The volumes should agree closely, while the triangle counts may differ
    // because each side triangulates the cut in its own way.
    state.counters["result_triangles"] = static_cast<double>(kept);
    state.counters["result_volume"] = volume;
}

void BM_CgalUnion(benchmark::State& state) {
    Cgal(state, false);
}
void BM_CgalDifference(benchmark::State& state) {
    Cgal(state, true);
}
void BM_EngineUnion(benchmark::State& state) {
    Engine(state, false);
}
void BM_EngineDifference(benchmark::State& state) {
    Engine(state, true);
}

} // namespace

// Each engine run is followed by its CGAL counterpart with the same argument, so the rows to
// compare stand next to each other.
BENCHMARK(BM_EngineUnion)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalUnion)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDifference)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalDifference)->Arg(100000)->Unit(benchmark::kMillisecond);
