// Finding a resource by id with 100,000 resources filed: one hash and a scan of one short bucket
// (about six entries at this size), so the time per lookup should stay in the tens of nanoseconds.
// Filing and taking out n resources of one kind, oldest first as a frame's evaluation results go,
// and in random order: linear in n (10x the resources, about 10x the time).
//
// Walking a kind's visible entries by index, 0, 1, 2 ..., with every fourth entry hidden, N = 10,000
// / 30,000 / 90,000: one step per entry, so linear in N. And "exportase" of a scene of one cube and
// N materials made by "materials.create", N = 3,000 / 9,000 / 27,000, which writes the materials so.

#include "commands/QorCommandHandlers.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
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

void WalkVisibleByType(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QorResourceManager manager(nullptr);
    for (int i = 0; i < count; ++i) {
        auto* resource = new QorResource(QorResource::kMaterial, "M", nullptr, -1, nullptr);
        resource->SetHidden(i % 4 == 3);
        manager.Add(resource);
    }
    for (auto _ : state) {
        const int32_t visible = manager.GetCount(QorResource::kMaterial, false);
        for (int32_t i = 0; i < visible; ++i)
            benchmark::DoNotOptimize(manager.GetByType(QorResource::kMaterial, i, false, false));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(WalkVisibleByType)->Arg(10000)->Arg(30000)->Arg(90000)->Unit(benchmark::kMillisecond);

void ExportAseWithMaterials(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers(global);
    global.CreateDefaultScene();
    QorScriptManager& words = global.GetScriptManager();
    for (int i = 0; i < count; ++i)
        words.Execute(QorString(("materials.create \"M" + std::to_string(i) + "\"").c_str()));
    words.Execute("create polyCube Box");
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vantor_bench_materials_" + std::to_string(getpid()) + ".ase");
    const std::string line = "exportase -file \"" + path.string() + "\"";
    for (auto _ : state) {
        if (!words.Execute(QorString(line.c_str())))
            state.SkipWithError("exportase failed");
    }
    state.counters["materials"] = global.GetResourceManager().GetCount(QorResource::kMaterial, false);
    std::filesystem::remove(path);
    global.GetHistory().Clear();
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(ExportAseWithMaterials)->Arg(3000)->Arg(9000)->Arg(27000)->Unit(benchmark::kMillisecond);

} // namespace
