// Walking a QorList by index in order: the cursor should make each step cost the same whatever
// the list's length, so time_per_element stays flat from 1e4 to 1e6 elements.

#include "core/QorList.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void ListWalkByIndex(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<int> storage(static_cast<size_t>(count));
    QorList<int> list;
    for (int i = 0; i < count; ++i) {
        storage[static_cast<size_t>(i)] = i;
        list.Append(&storage[static_cast<size_t>(i)]);
    }
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < list.GetCount(); ++i)
            sum += *list.GetAt(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The inverted rate of elements: seconds per element, printed with its SI prefix (e.g. 7.5ns).
    state.counters["time_per_element"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    list.RemoveAll(false);
}

BENCHMARK(ListWalkByIndex)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
