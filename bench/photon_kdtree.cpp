// The photon store's k-d tree: balancing 1,000,000 photons, and nearest-100 and nearest-512
// searches per second over three layouts of 1,000,000 photons: a uniform cloud in a cube (as the
// media map), a caustic-like patch on a tilted plane, and the same patch on the plane y = 0, where
// the tree's y levels (axes cycle by depth) cannot prune and searches are far slower.

#include "render/QorPhotonArray.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

enum Layout { kCloud, kTiltedPlane, kFloor };

// A point of the layout from three uniform numbers in -1..1.
void Place(int layout, float u, float v, float w, float* position) {
    if (layout == kCloud) {
        position[0] = u;
        position[1] = v;
        position[2] = w;
    } else if (layout == kTiltedPlane) {
        position[0] = u * 0.8f + v * 0.2f;
        position[1] = 0.3f * u + 0.5f * v;
        position[2] = v * 0.8f - u * 0.3f;
    } else {
        position[0] = u;
        position[1] = 0.0f;
        position[2] = v;
    }
}

QorPhotonArray& Filled(int count, int layout) {
    static QorPhotonArray store;
    static int filled = -1, filledLayout = -1;
    if (filled != count || filledLayout != layout) {
        std::mt19937 random(9130u);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        store.Init(count + 1);
        QorPhoton photon;
        photon.power[0] = photon.power[1] = photon.power[2] = 1.0f;
        for (int i = 0; i < count; ++i) {
            const float u = unit(random), v = unit(random), w = unit(random);
            Place(layout, u, v, w, photon.position);
            store.Store(photon, 0.0);
        }
        filled = count;
        filledLayout = layout;
    }
    return store;
}

void BM_PhotonBalance(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QorPhotonArray& store = Filled(count, kCloud);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Balance());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PhotonBalance)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PhotonNearest(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const int layout = static_cast<int>(state.range(1));
    QorPhotonArray& store = Filled(1000000, layout);
    store.Balance();
    std::mt19937 random(35u);
    std::uniform_real_distribution<float> unit(-0.9f, 0.9f);
    std::vector<double> points;
    for (int i = 0; i < 4096; ++i) {
        float position[3];
        Place(layout, unit(random), unit(random), unit(random), position);
        points.insert(points.end(), {position[0], position[1], position[2]});
    }
    // About twice the photons asked for lie within the radius, as a map's settings would give.
    const double density = layout == kCloud ? 1000000.0 / 8.0 : 1000000.0 / 4.0;
    const double radius = layout == kCloud ? std::cbrt(2.0 * k / density * 3.0 / (4.0 * 3.14159265))
                                           : std::sqrt(2.0 * k / density / 3.14159265);
    QorPhotonQuery query;
    size_t at = 0;
    for (auto _ : state) {
        query.Prepare(points[at], points[at + 1], points[at + 2], k, radius);
        store.Locate(query);
        benchmark::DoNotOptimize(query.found);
        at = (at + 3) % points.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhotonNearest)->ArgsProduct({{100, 512}, {kCloud, kTiltedPlane, kFloor}});

} // namespace
