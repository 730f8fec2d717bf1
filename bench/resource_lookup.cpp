// Finding a resource by id with 100,000 resources filed: one hash and a scan of one short bucket
// (about six entries at this size), so the time per lookup should stay in the tens of nanoseconds.
// Filing and taking out n resources of one kind, oldest first as a frame's evaluation results go,
// and in random order: linear in n (10x the resources, about 10x the time).

#include "core/QorResource.h"
#include "core/QorResourceManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kResourceCount = 100000;
constexpr int kProbeCount = 4096;

void FillManager(QorResourceManager& manager) {
    for (int i = 0; i < kResourceCount; ++i)
        manager.Add(new QorResource(i % 8, "R", nullptr, -1, nullptr));
}

std::vector<int32_t> ProbeIds(int32_t first, int32_t last) {
    std::mt19937 random(77);
    std::uniform_int_distribution<int32_t> pick(first, last);
    std::vector<int32_t> ids(kProbeCount);
    for (int32_t& id : ids)
        id = pick(random);
    return ids;
}

void LookupById(benchmark::State& state, int32_t first, int32_t last) {
    QorResourceManager manager(nullptr);
    FillManager(manager);
    const std::vector<int32_t> ids = ProbeIds(first, last);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.Find(ids[next], false));
        next = (next + 1) % ids.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Ids of filed resources, in random order.
void FindFiled(benchmark::State& state) {
    LookupById(state, 1, kResourceCount);
}

// Ids nobody carries: the whole bucket is scanned.
void FindMissing(benchmark::State& state) {
    LookupById(state, kResourceCount + 1, 2 * kResourceCount);
}

BENCHMARK(FindFiled);
BENCHMARK(FindMissing);

void FileAndRemove(benchmark::State& state, bool shuffled) {
    const int count = static_cast<int>(state.range(0));
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i + 1;
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (auto _ : state) {
        QorResourceManager manager(nullptr);
        for (int i = 0; i < count; ++i)
            manager.Add(new QorResource(QorResource::kObject, "R", nullptr, -1, nullptr));
        for (int32_t id : order)
            manager.Remove(id);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void FileAndRemoveOldestFirst(benchmark::State& state) {
    FileAndRemove(state, false);
}

void FileAndRemoveInRandomOrder(benchmark::State& state) {
    FileAndRemove(state, true);
}

BENCHMARK(FileAndRemoveOldestFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FileAndRemoveInRandomOrder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
