// Bend of a polygonal surface of a million vertices with bounding on, as the stack runs it when
// the angle track animates; the rate is reported in vertices per second.

#include "modifiers/QorModifierBend.h"
#include "scene/QorSurfacePolygonal.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BendMesh(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    QorSurfacePolygonal surface(nullptr);
    surface.AllocateMesh(count, 0, 0, 0, 0);
    for (int32_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / count;
        surface.GetVertices()[static_cast<size_t>(i)].Set(QorVector(0.1 * (i % 7), 4.0 * t - 2.0, 0.05 * (i % 5), 1),
                                                          QorVector(0, 0, 1, 0), 0, 0, 0);
    }
    QorModifierBend bend(nullptr, nullptr, 0);
    bend.SetAngle(75.0);
    bend.SetDirection(20.0);
    bend.SetBounding(true);
    bend.SetWeight(0.9);
    for (auto _ : state) {
        std::unique_ptr<QorSurface> bent(bend.ModifySurfacePolygonal(surface));
        benchmark::DoNotOptimize(bent.get());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BendMesh)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
