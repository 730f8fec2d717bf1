// The photon store's k-d tree: balancing 1,000,000 photons, and nearest-100 and nearest-512
// searches per second over a caustic-like layout (photons on a plane, denser near the middle).

#include "render/QorPhotonArray.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<QorPhoton> PlanePhotons(int count) {
    std::mt19937 random(9130u);
    std::normal_distribution<float> spread(0.0f, 1.0f);
    std::vector<QorPhoton> photons(static_cast<size_t>(count));
    for (QorPhoton& photon : photons) {
        photon.position[0] = spread(random);
        photon.position[1] = 0.0f;
        photon.position[2] = spread(random);
        photon.power[0] = photon.power[1] = photon.power[2] = 1.0f;
    }
    return photons;
}

QorPhotonArray& Filled(int count) {
    static QorPhotonArray store;
    static int filled = -1;
    if (filled != count) {
        store.Init(count + 1);
        for (const QorPhoton& photon : PlanePhotons(count))
            store.Store(photon, 0.0);
        filled = count;
    }
    return store;
}

void BM_PhotonBalance(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QorPhotonArray& store = Filled(count);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Balance());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PhotonBalance)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PhotonNearest(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    QorPhotonArray& store = Filled(1000000);
    store.Balance();
    std::mt19937 random(35u);
    std::normal_distribution<double> spread(0.0, 1.0);
    std::vector<double> points;
    for (int i = 0; i < 4096 * 3; ++i)
        points.push_back(spread(random));
    QorPhotonQuery query;
    size_t at = 0;
    for (auto _ : state) {
        // The global map's default radius; the search narrows it once the list is full.
        query.Prepare(points[at], 0.0, points[at + 2], k, 0.25);
        store.Locate(query);
        benchmark::DoNotOptimize(query.found);
        at = (at + 3) % points.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhotonNearest)->Arg(100)->Arg(512);

} // namespace
