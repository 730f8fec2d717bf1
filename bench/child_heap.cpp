// What the normal program pays for its own malloc family (QorChildHeap: the crash's child switches
// to a region of its own; until then every call goes to the C library's heap). The same work is
// built twice: bench_child_heap with the program's malloc family, bench_child_heap_libc with the C
// library's alone. Compare the two programs' times (the label says which heap ran).

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorChildHeap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

void Label(benchmark::State& state) {
    state.SetLabel(QorChildHeap::Interposed() ? "program's malloc family" : "C library's malloc");
}

// Blocks of 16 to 1 KB, taken and given back in a scrambled order: the allocator's own speed.
void BM_SmallBlocks(benchmark::State& state) {
    constexpr size_t kBlocks = 4096;
    std::vector<size_t> sizes(kBlocks);
    std::vector<size_t> order(kBlocks);
    uint32_t seed = 12345;
    for (size_t i = 0; i < kBlocks; ++i) {
        seed = seed * 1664525u + 1013904223u;
        sizes[i] = 16 + (seed >> 8) % 1009;
        order[i] = i;
    }
    for (size_t i = kBlocks - 1; i > 0; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(order[i], order[(seed >> 8) % (i + 1)]);
    }
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (size_t i = 0; i < kBlocks; ++i)
            blocks[i] = std::malloc(sizes[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (size_t i : order)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlocks));
    Label(state);
}
BENCHMARK(BM_SmallBlocks);

// Containers as the engine fills them: strings, a growing vector, a tree map (operator new).
void BM_Containers(benchmark::State& state) {
    for (auto _ : state) {
        std::map<int, std::string> names;
        std::vector<std::string> lines;
        for (int i = 0; i < 2000; ++i) {
            names.emplace(i * 7919 % 2003, "a name long enough for the heap " + std::to_string(i));
            lines.push_back(std::to_string(i) + " a line of a script that the engine keeps");
        }
        benchmark::DoNotOptimize(names);
        benchmark::DoNotOptimize(lines);
    }
    Label(state);
}
BENCHMARK(BM_Containers);

// The engine's own allocation-heavy work: cubes made through the script words.
void BM_CreateCubes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            QorEngine engine;
            QorGlobal& global = engine.GetGlobal();
            QorCommandHandlers handlers(global);
            global.CreateDefaultScene();
            const QorString line("create polyCube");
            state.ResumeTiming();
            for (int i = 0; i < 500; ++i)
                if (!global.GetScriptManager().Execute(line))
                    state.SkipWithError("a create failed");
            state.PauseTiming();
            global.GetHistory().Clear();
        }
        state.ResumeTiming();
    }
    Label(state);
}
BENCHMARK(BM_CreateCubes)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
