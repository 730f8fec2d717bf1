// The scene graph's hot paths on 100,000 nodes in a balanced hierarchy (ten children per node):
// recomputing every world matrix from the root, and finding nodes by id and by name.

#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times whole-tree updates and node lookups on one scene that BuildScene makes and Scene keeps for
// all four benchmarks. The two update benchmarks go through every node and report time per node;
// the two lookup benchmarks prepare their keys first and report time per lookup. The name lookup
// is also set against a plain scan of copied names, timed with its own clock.
constexpr int kNodeCount = 100000;
constexpr int kBranching = 10;

// The root and kNodeCount nodes below it, level by level, each with its own placement.
std::unique_ptr<QorWorld> BuildScene() {
    auto world = std::make_unique<QorWorld>(nullptr);
    // Serves as a queue: each new node is appended and parentIndex walks along it, which fills the
    // tree level by level. Nodes 0 to 9 go under the root, 10 to 19 under Node 0, and 99,990 to
    // 99,999 under Node 9998.
    std::vector<QorWorldNode*> parents{world->GetRoot()};
    size_t parentIndex = 0;
    int made = 0;
    while (made < kNodeCount) {
        QorWorldNode* parent = parents[parentIndex];
        for (int c = 0; c < kBranching && made < kNodeCount; ++c, ++made) {
            auto* node = new QorWorldNode(world.get(), parent, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                          new QorNodeProperties());
            node->SetName(("Node " + std::to_string(made)).c_str());
            // Placement depends only on the child's place c among its siblings, and even c = 0 is
            // moved and turned.
            node->GetTransform().SetTranslate(c * 0.5, 1.0, -0.25 * c, 0.0);
            node->GetTransform().SetRotate(3.0 * c, 7.0, 1.0, 0.0);
            node->GetTransform().SetScale(1.0, 1.0 + 0.01 * c, 1.0, 0.0);
            parent->AddChild(node);
            parents.push_back(node);
        }
        ++parentIndex;
    }
    return world;
}

// Built on the first call, in that benchmark's setup and outside its timed loop. Later calls share
// the same tree, so changes made by one benchmark carry over to the next.
QorWorld& Scene() {
    static std::unique_ptr<QorWorld> scene = BuildScene();
    return *scene;
}

// The two flags together give elapsed time / (perIteration × iterations), in seconds. With 100,001
// nodes, 10 iterations in 0.1 s give about 100 ns per node.
void SetCounters(benchmark::State& state, double perIteration, const char* name) {
    state.counters[name] =
        benchmark::Counter(perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WorldUpdate(benchmark::State& state) {
    QorWorld& world = Scene();
    const QorMatrix identity = MatrixIdentity();
    for (auto _ : state)
        world.SetRootMatrix(identity);
    benchmark::DoNotOptimize(world.GetRoot()->GetChild(0)->GetWorldMatrix().m[0][3]);
    SetCounters(state, kNodeCount + 1, "time_per_node");
}
BENCHMARK(WorldUpdate)->Unit(benchmark::kMillisecond);

void WorldApplyTimeAndUpdate(benchmark::State& state) {
    QorWorld& world = Scene();
    const QorMatrix identity = MatrixIdentity();
    double time = 0.0;
    for (auto _ : state) {
        world.ApplyAtTime(time);
        world.SetRootMatrix(identity);
        // Moves on at every step, so that no iteration asks for the time just applied.
        time += 1.0;
    }
    SetCounters(state, kNodeCount + 1, "time_per_node");
}
BENCHMARK(WorldApplyTimeAndUpdate)->Unit(benchmark::kMillisecond);

void FindNodeById(benchmark::State& state) {
    QorWorld& world = Scene();
    std::mt19937 random(7u);
    std::vector<int32_t> ids(4096);
    for (int32_t& id : ids)
        id = 1 + static_cast<int32_t>(random() % (kNodeCount + 1));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.FindNode(ids[i], false));
        // The mask replaces a remainder and needs a power of two: 4,095 + 1 masked with 4,095
        // gives 0.
        i = (i + 1) & (ids.size() - 1);
    }
    SetCounters(state, 1, "time_per_lookup");
}
BENCHMARK(FindNodeById);

void FindNodeByName(benchmark::State& state) {
    QorWorld& world = Scene();
    std::mt19937 random(11u);
    std::vector<QorString> names;
    for (int n = 0; n < 64; ++n)
        names.emplace_back(("Node " + std::to_string(random() % kNodeCount)).c_str());
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.FindNodeByName(names[i], false));
        i = (i + 1) % names.size();
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The plain implementation: a scan of the names in one array, the last visible match kept.
    std::vector<QorString> plainNames;
    std::vector<char> plainHidden;
    for (QorWorldNode* node : world.GetNodes(0, true)) {
        plainNames.push_back(node->GetName());
        plainHidden.push_back(node->IsHidden() ? 1 : 0);
    }
    // The scan is much slower than the index: a bounded number of rounds gives its rate.
    const int64_t rounds = std::min<int64_t>(state.iterations(), 200);
    const auto plainStart = std::chrono::steady_clock::now();
    for (int64_t r = 0; r < rounds; ++r) {
        const QorString& name = names[static_cast<size_t>(r) % names.size()];
        size_t found = plainNames.size();
        // Runs to the end even after a match, because a later visible node of the same name must
        // win. A result equal to the array's size means none was found.
        for (size_t n = 0; n < plainNames.size(); ++n) {
            if (plainHidden[n] == 0 && plainNames[n] == name)
                found = n;
        }
        benchmark::DoNotOptimize(found);
    }
    const double plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - plainStart).count();
    // Each time is divided by its own number of rounds, so the two counts may differ. Lookups of 1
    // µs against scans of 500 µs give 0.002; below 1 the index is faster.
    state.counters["ratio_to_plain"] = (ours / static_cast<double>(state.iterations())) / (plain / rounds);
    SetCounters(state, 1, "time_per_lookup");
}
BENCHMARK(FindNodeByName)->Unit(benchmark::kMicrosecond);

} // namespace
