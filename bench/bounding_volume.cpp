// Ray tests against surface bounding volumes, the test the renderer runs before every exact
// surface intersection. Rays come from all around a turned, scaled and moved volume and aim near
// it, so hits and misses mix as they do in a scene; the rate is reported in tests per second.

#include "scene/QorBoundingVolume.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<QorVolumeRay> MakeRays(const QorBoundingVolume& volume, int64_t* tests, int64_t* hits) {
    std::mt19937 random(8821);
    auto unit = [&random] { return static_cast<double>(random() % 2000001) / 1000000.0 - 1.0; };
    std::vector<QorVolumeRay> rays(4096);
    for (QorVolumeRay& ray : rays) {
        ray.origin = QorVector(20 * unit(), 20 * unit(), 20 * unit(), 1.0);
        const QorVector target = QorVector::Add(volume.GetWorldCentre(), QorVector(3 * unit(), 3 * unit(), 3 * unit()));
        ray.direction = QorVector::Subtract(target, ray.origin).Normalized();
        ray.direction.w = 0.0;
        ray.maxDistance = 5.0 + 30.0 * (unit() + 1.0);
        ray.testCounter = tests;
        ray.hitCounter = hits;
    }
    return rays;
}

template <bool kLine> void VolumeTest(benchmark::State& state) {
    QorBoundingVolume volume;
    volume.SetBox(static_cast<int32_t>(state.range(0)), QorVector(-1, -0.5, -2, 1), QorVector(1.5, 0.5, 2, 1));
    volume.Transform(QorMatrix::Multiply(
        QorMatrix::Multiply(MatrixTranslation(QorVector(2, -1, 3)), MatrixRotationEuler(QorVector(25, -40, 70))),
        MatrixScaling(1.5, 0.8, 1.2)));
    int64_t tests = 0, hits = 0;
    const std::vector<QorVolumeRay> rays = MakeRays(volume, &tests, &hits);

    size_t next = 0;
    for (auto _ : state) {
        const QorVolumeRay& ray = rays[next];
        benchmark::DoNotOptimize(kLine ? volume.IntersectsLine(ray) : volume.IntersectsRay(ray));
        next = (next + 1) & (rays.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_ratio"] = tests > 0 ? static_cast<double>(hits) / tests : 0.0;
    // Million tests per second.
    state.counters["Mtests_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Types 0 sphere and box, 1 sphere, 2 box.
BENCHMARK(VolumeTest<false>)->Name("IntersectsRay")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(VolumeTest<true>)->Name("IntersectsLine")->Arg(0)->Arg(1)->Arg(2);

} // namespace
