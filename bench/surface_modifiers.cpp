// The surface modifiers as a stack runs them: Subdivide of a 100,000-triangle mesh one and two
// levels (output triangles per second), Tessellate NURBS of a closed NURBS ball at 64 subdivisions,
// and Displacement of grids of 10,000 to 1,000,000 vertices by a 2D checker (vertices per second).

#include "core/QorResourceManager.h"
#include "modifiers/QorModifierDisplacement.h"
#include "modifiers/QorModifierSubdivide.h"
#include "modifiers/QorModifierTessellateNURBS.h"
#include "platform/QorParallelFor.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// A grid of (n + 1)^2 vertices in z = 0 with n^2 quad faces, channel 0 running over the unit square.
std::unique_ptr<QorSurfacePolygonal> QuadGrid(int32_t n) {
    auto grid = std::make_unique<QorSurfacePolygonal>(nullptr);
    const int32_t side = n + 1;
    // Every slot allocated here is filled by the loops below, so the counts and the loops must
    // change together. For n = 999 that is 1,000,000 vertices, 1,996,002 triangles and 998,001
    // faces.
    grid->AllocateMesh(side * side, 2 * n * n, n * n, 0, 0);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            // The cast comes before the division, as integer division would give 0 everywhere but
            // the far edge. n must be above zero.
            const auto u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
            grid->GetVertices()[static_cast<size_t>(y * side + x)].Set(QorVector(x, y, 0.0, 1.0), QorVector(0, 0, 1, 0),
                                                                       u, v, 0.0f);
        }
    }
    int32_t t = 0, f = 0;
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            // Corners run counterclockwise seen from +z, in keeping with the normal (0, 0, 1).
            // With n = 2 the first quad is 0, 1, 4, 3, cut along its diagonal from 0 to 4.
            const int32_t a = y * side + x, b = a + 1, c = a + side + 1, d = a + side;
            grid->GetTriangles()[static_cast<size_t>(t)].Set(a, b, c);
            grid->GetTriangles()[static_cast<size_t>(t + 1)].Set(a, c, d);
            // The face names its two triangles by index, so t may only advance after this line.
            grid->GetFaces()[static_cast<size_t>(f++)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
    }
    grid->UpdateMesh(0);
    return grid;
}

void SubdivideMesh(benchmark::State& state) {
    // 224^2 quads: 100,352 triangles.
    const auto input = QuadGrid(224);
    QorModifierSubdivide subdivide(nullptr, nullptr, 0);
    subdivide.SetIterations(static_cast<int32_t>(state.range(0)));
    int64_t triangles = 0;
    for (auto _ : state) {
        // The result is freed at the end of each pass, so its destruction is timed along with the
        // modifier's work. The input is built once, outside the loop.
        std::unique_ptr<QorSurface> result(subdivide.ModifySurfacePolygonal(*input));
        triangles = result->GetTriangleCount();
        benchmark::DoNotOptimize(result.get());
    }
    state.SetItemsProcessed(state.iterations() * triangles);
    state.counters["output triangles"] = static_cast<double>(triangles);
}

// Points of the unit sphere in steps of 45 degrees: u turns about z, v climbs from the south pole
// (v = 0) to the north (v = 4). BallPoint(2, 2) is (0, 1, 0) up to rounding. u = 8 would repeat u
// = 0, so callers stop at 7.
QorVector BallPoint(int u, int v) {
    const double around = u * 2.0 * std::numbers::pi / 8.0;
    const double up = -std::numbers::pi / 2.0 + v * std::numbers::pi / 4.0;
    return QorVector(std::cos(up) * std::cos(around), std::cos(up) * std::sin(around), std::sin(up), 1.0);
}

void TessellateNURBSBall(benchmark::State& state) {
    QorSurfaceNURBS ball(nullptr);
    // v runs fastest, which puts point (u, v) at index u * 5 + v; the control grid below relies on
    // this order.
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 5; ++v) {
            QorControlPoint point;
            point.SetPosition(BallPoint(u, v));
            ball.GetControlPoints().push_back(point);
        }
    }
    auto* patch = new QorNURBSPatch(&ball);
    patch->SetKnotTypeU(QorNURBSPatch::kClosedKnots);
    patch->AllocateControlGrid(8, 5);
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 5; ++v)
            patch->SetControlIndex(u, v, u * 5 + v);
    // The knots depend on the knot type and the grid's size, so both are set first.
    patch->BuildKnots();
    ball.AddPatch(patch);
    QorModifierTessellateNURBS tessellate(nullptr, nullptr, 0);
    tessellate.SetSubdivisionsU(static_cast<int32_t>(state.range(0)));
    tessellate.SetSubdivisionsV(static_cast<int32_t>(state.range(0)));
    int64_t triangles = 0;
    for (auto _ : state) {
        std::unique_ptr<QorSurface> mesh(tessellate.ModifySurfaceNURBS(ball));
        triangles = mesh->GetTriangleCount();
        benchmark::DoNotOptimize(mesh.get());
    }
    state.SetItemsProcessed(state.iterations() * triangles);
    state.counters["output triangles"] = static_cast<double>(triangles);
}

// An 8 x 8 black and white checker over the unit square.
class Checker : public QorTextureDefinition {
public:
    explicit Checker(QorTexture* owner) : QorTextureDefinition(owner, 0x7E01) {}
    QorTextureDefinition* Clone(QorTexture* owner) const override { return new Checker(owner); }
    QorColor Evaluate(double u, double v) const override {
        // The casts cut u and v down to cell numbers, and an even sum is white: (0.3, 0.1) gives 2
        // + 0, white, and (0.2, 0.1) gives 1 + 0, black. u = 1 exactly falls in a ninth column.
        const bool white = (static_cast<int>(u * 8.0) + static_cast<int>(v * 8.0)) % 2 == 0;
        const float level = white ? 1.0f : 0.0f;
        return QorColor(level, level, level, 1.0f);
    }
};

// The argument is the grid's side in quads (999: 1,000,000 vertices), the second the threads (0:
// the machine's); with more than one, the wall time is the figure.
void DisplaceMesh(benchmark::State& state) {
    const auto input = QuadGrid(static_cast<int32_t>(state.range(0)));
    // This setting outlives the function, so it is put back to 0 at the end for whatever runs
    // next.
    QorParallel::SetThreadCount(static_cast<int32_t>(state.range(1)));
    QorResourceManager resources(nullptr);
    auto* texture = new QorTexture();
    texture->SetDefinition(new Checker(texture));
    const int32_t id = resources.Add(texture);
    QorSurfacePolygonal::SetResourceManager(&resources);
    QorModifierDisplacement displacement(nullptr, nullptr, 0);
    displacement.SetTextureId(id);
    for (auto _ : state) {
        std::unique_ptr<QorSurface> result(displacement.ModifySurfacePolygonal(*input));
        benchmark::DoNotOptimize(result.get());
    }
    // The manager is a local while the pointer to it is static, so the pointer is cleared before
    // the manager goes out of scope.
    QorSurfacePolygonal::SetResourceManager(nullptr);
    QorParallel::SetThreadCount(0);
    state.SetItemsProcessed(state.iterations() * input->GetVertexCount());
}

BENCHMARK(SubdivideMesh)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(TessellateNURBSBall)->Arg(64)->Unit(benchmark::kMillisecond);
// Six runs, each side with one thread and with the machine's count. Side 316 gives 317 * 317 =
// 100,489 vertices. Real time also sets the rate, since the main thread's processor time would
// leave out work done on other threads.
BENCHMARK(DisplaceMesh)
    ->ArgsProduct({{99, 316, 999}, {1, 0}})
    ->ArgNames({"side", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
