// Twist, Taper, Skew, Squeeze, Stretch and Mirror on a million vertices: the point formula alone
// (DeformPoint over the positions) and the whole stack stage (ModifySurfacePolygonal: the copy,
// the points and the normals). Rates are in vertices per second; each deformer is set up so that
// every point takes its full formula.

#include "modifiers/QorModifierMirror.h"
#include "modifiers/QorModifierSkew.h"
#include "modifiers/QorModifierSqueeze.h"
#include "modifiers/QorModifierStretch.h"
#include "modifiers/QorModifierTaper.h"
#include "modifiers/QorModifierTwist.h"
#include "platform/QorParallelFor.h"
#include "scene/QorSurfacePolygonal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kVertices = 1000000;

// Points spread over [-2, 2] along y and off the axis in x and z, so bounds and bulges bite.
QorVector PointAt(int32_t i) {
    const double t = static_cast<double>(i) / kVertices;
    return QorVector(0.1 * (i % 7) - 0.3, 4.0 * t - 2.0, 0.05 * (i % 5) - 0.1, 1);
}

const std::vector<QorVector>& Points() {
    static const std::vector<QorVector> points = [] {
        std::vector<QorVector> made(static_cast<size_t>(kVertices));
        for (int32_t i = 0; i < kVertices; ++i)
            made[static_cast<size_t>(i)] = PointAt(i);
        return made;
    }();
    return points;
}

const QorSurfacePolygonal& Mesh() {
    static const std::unique_ptr<QorSurfacePolygonal> mesh = [] {
        auto surface = std::make_unique<QorSurfacePolygonal>(nullptr);
        surface->AllocateMesh(kVertices, 0, 0, 0, 0);
        for (int32_t i = 0; i < kVertices; ++i)
            surface->GetVertices()[static_cast<size_t>(i)].Set(PointAt(i), QorVector(0, 0, 1, 0), 0, 0, 0);
        return surface;
    }();
    return *mesh;
}

std::unique_ptr<QorModifier> Twist() {
    auto twist = std::make_unique<QorModifierTwist>(nullptr, nullptr, 0);
    twist->SetStartAngle(120.0);
    twist->SetEndAngle(-30.0);
    twist->SetWeight(0.9);
    twist->SetBounding(true);
    return twist;
}

std::unique_ptr<QorModifier> Taper() {
    auto taper = std::make_unique<QorModifierTaper>(nullptr, nullptr, 0);
    taper->SetRatio(0.6);
    taper->SetCurvature(0.4);
    taper->SetSymmetric(true);
    taper->SetBounding(true);
    return taper;
}

std::unique_ptr<QorModifier> Skew() {
    auto skew = std::make_unique<QorModifierSkew>(nullptr, nullptr, 0);
    skew->SetRatio(0.7);
    skew->SetDirection(30.0);
    skew->SetWeight(0.9);
    skew->SetBounding(true);
    return skew;
}

std::unique_ptr<QorModifier> Squeeze() {
    auto squeeze = std::make_unique<QorModifierSqueeze>(nullptr, nullptr, 0);
    squeeze->SetBulgeRatio(0.5);
    squeeze->SetBulgeCurvature(1.5);
    squeeze->SetTaperRatio(0.5);
    squeeze->SetWeight(0.9);
    squeeze->SetBounding(true);
    return squeeze;
}

std::unique_ptr<QorModifier> Stretch() {
    auto stretch = std::make_unique<QorModifierStretch>(nullptr, nullptr, 0);
    stretch->SetRatio(1.5);
    stretch->SetMultiplier(0.5);
    stretch->SetWeight(0.9);
    stretch->SetBounding(true);
    return stretch;
}

std::unique_ptr<QorModifier> Mirror() {
    auto mirror = std::make_unique<QorModifierMirror>(nullptr, nullptr, 0);
    mirror->SetAxis(5);
    return mirror;
}

using Maker = std::unique_ptr<QorModifier> (*)();

void PointFormula(benchmark::State& state, Maker make) {
    const std::unique_ptr<QorModifier> modifier = make();
    const std::vector<QorVector>& points = Points();
    std::vector<QorVector> out(points.size());
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i)
            out[i] = modifier->DeformPoint(points[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void StackStage(benchmark::State& state, Maker make) {
    const std::unique_ptr<QorModifier> modifier = make();
    const QorSurfacePolygonal& mesh = Mesh();
    for (auto _ : state) {
        std::unique_ptr<QorSurface> deformed(modifier->ModifySurfacePolygonal(mesh));
        benchmark::DoNotOptimize(deformed.get());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// The Twist stage on 10,000, 100,000 and 1,000,000 vertices of a grid (the same points, each
// triangle a cell's half), on one thread and on the machine's (0); with more than one, the wall
// time is the figure.
void TwistStageScaling(benchmark::State& state) {
    const auto vertices = static_cast<int32_t>(state.range(0));
    const auto side = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(vertices))));
    QorSurfacePolygonal mesh(nullptr);
    mesh.AllocateMesh(side * side, 2 * (side - 1) * (side - 1), 0, 0, 0);
    for (int32_t i = 0; i < side * side; ++i)
        mesh.GetVertices()[static_cast<size_t>(i)].Set(
            QorVector(0.1 * (i % 7) - 0.3, 4.0 * i / (side * side) - 2.0, 0.05 * (i % 5) - 0.1, 1),
            QorVector(0, 0, 1, 0), 0, 0, 0);
    int32_t t = 0;
    for (int32_t y = 0; y + 1 < side; ++y) {
        for (int32_t x = 0; x + 1 < side; ++x) {
            const int32_t a = y * side + x;
            mesh.GetTriangles()[static_cast<size_t>(t++)].Set(a, a + 1, a + side + 1);
            mesh.GetTriangles()[static_cast<size_t>(t++)].Set(a, a + side + 1, a + side);
        }
    }
    mesh.UpdateMesh(0);
    const std::unique_ptr<QorModifier> twist = Twist();
    QorParallel::SetThreadCount(static_cast<int32_t>(state.range(1)));
    for (auto _ : state) {
        std::unique_ptr<QorSurface> deformed(twist->ModifySurfacePolygonal(mesh));
        benchmark::DoNotOptimize(deformed.get());
    }
    QorParallel::SetThreadCount(0);
    state.SetItemsProcessed(state.iterations() * side * side);
}

BENCHMARK(TwistStageScaling)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"vertices", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PointFormula, Twist, &Twist)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PointFormula, Taper, &Taper)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PointFormula, Skew, &Skew)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PointFormula, Squeeze, &Squeeze)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PointFormula, Stretch, &Stretch)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PointFormula, Mirror, &Mirror)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StackStage, Twist, &Twist)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StackStage, Taper, &Taper)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StackStage, Skew, &Skew)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StackStage, Squeeze, &Squeeze)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StackStage, Stretch, &Stretch)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StackStage, Mirror, &Mirror)->Unit(benchmark::kMillisecond);

} // namespace
