// The node and transformation words on large scenes, through the command manager as a script runs
// them: "select -all" and 1,000 "select <name>" + "delete" pairs on scenes of 10,000, 100,000 and
// 1,000,000 nodes, "select <name>" on the first two, flat under the root or as chains ten deep; the
// scene's chunk save at the three sizes; and "tradd bend" then "trcollapse" on an object of a
// million vertices. Each figure is per command; the ratio between the sizes shows how a word grows
// with the scene.

#include "commands/QorCommandHandlers.h"
#include "commands/QorSceneFileIO.h"
#include "constructors/QorModifierCtrPlane.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPairs = 1000;
constexpr int kDepth = 10;

// A started engine with the word handlers and a scene of `count` nodes named N0, N1, ...: flat
// leaves under the root, or chains of nine groups ending in a leaf. `targets` lists names spread
// over the scene (leaves of the chains) for the lookups and deletions.
struct Scene {
    Scene(int count, bool deep) : global(engine.GetGlobal()), handlers(global) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        QorWorldNode* parent = world->GetRoot();
        for (int i = 0; i < count; ++i) {
            const bool leaf = !deep || i % kDepth == kDepth - 1;
            const std::string name = "N" + std::to_string(i);
            auto* node = new QorWorldNode(world, parent, leaf ? QorWorldNode::kKindObject : QorWorldNode::kKindGroup,
                                          leaf ? QorWorldNode::kRoleLeaf : QorWorldNode::kRoleGroup, leaf ? 3 : 4,
                                          new QorNodeProperties());
            node->SetName(QorString(name.c_str()));
            parent->AddChild(node);
            if (deep)
                parent = leaf ? world->GetRoot() : node;
            if (leaf)
                targets.push_back(name);
        }
    }
    ~Scene() { global.GetHistory().Clear(); }
    bool Run(const std::string& line) { return global.GetScriptManager().Execute(QorString(line.c_str())); }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
    std::vector<std::string> targets;
};

void SelectAll(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        if (!scene.Run("select -all"))
            state.SkipWithError("select -all failed");
        state.PauseTiming();
        scene.Run("select -none");
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(state.range(0));
}

void SelectName(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<std::string> lines;
    for (size_t i = 0; i < scene.targets.size(); i += scene.targets.size() / 97 + 1)
        lines.push_back("select " + scene.targets[i]);
    size_t next = 0;
    for (auto _ : state) {
        if (!scene.Run(lines[next]))
            state.SkipWithError("select failed");
        next = (next + 1) % lines.size();
    }
    state.counters["nodes"] = static_cast<double>(state.range(0));
}

void SelectAndDelete(benchmark::State& state) {
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
            const size_t stride = scene.targets.size() / kPairs;
            std::vector<std::string> selects;
            for (int i = 0; i < kPairs; ++i)
                selects.push_back("select " + scene.targets[static_cast<size_t>(i) * stride]);
            const auto start = std::chrono::steady_clock::now();
            for (const std::string& line : selects) {
                if (!scene.Run(line) || !scene.Run("delete"))
                    state.SkipWithError("select or delete failed");
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += seconds;
            state.SetIterationTime(seconds);
        }
        state.ResumeTiming();
    }
    state.counters["pair_us"] = 1e6 * total / (static_cast<double>(state.iterations()) * kPairs);
}

// The whole scene's chunk, as a save makes it before compressing (sizing pass and writing).
void SaveNodes(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    size_t bytes = 0;
    for (auto _ : state) {
        const QorByteBlock chunk = QorSceneFileIO::WriteChunk(scene.global);
        if (chunk.Empty())
            state.SkipWithError("the save failed");
        bytes = chunk.Size();
    }
    state.counters["chunk_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void AddBendAndCollapse(benchmark::State& state) {
    double add = 0.0;
    double collapse = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Scene scene(0, false);
            scene.Run("create polyPlane Big");
            QorWorldNode* node = scene.global.GetWorld()->FindNodeByName(QorString("Big"), false);
            auto* plane = static_cast<QorModifierCtrPlane*>(node->GetStack().GetEntry(0)->modifier);
            plane->widthSegments = 999;
            plane->depthSegments = 999;
            node->GetStack().Evaluate();
            const auto start = std::chrono::steady_clock::now();
            const bool added = scene.Run("tradd bend") && scene.Run("trsetvalue angle 90");
            const auto middle = std::chrono::steady_clock::now();
            const bool collapsed = scene.Run("trcollapse");
            const auto end = std::chrono::steady_clock::now();
            if (!added || !collapsed)
                state.SkipWithError("tradd or trcollapse failed");
            add += std::chrono::duration<double>(middle - start).count();
            collapse += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        }
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["tradd_ms"] = 1000.0 * add / runs;
    state.counters["trcollapse_ms"] = 1000.0 * collapse / runs;
}

// Arguments: node count, 1 for the chains ten deep.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int deep : {0, 1})
        for (int count : {10000, 100000})
            b->Args({count, deep});
}

// The scaling tables of "select -all", select-and-delete and the save: 10,000, 100,000 and
// 1,000,000 nodes.
void ScalingSizes(benchmark::internal::Benchmark* b) {
    for (int deep : {0, 1})
        for (int count : {10000, 100000, 1000000})
            b->Args({count, deep});
}

BENCHMARK(SelectAll)->Apply(ScalingSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectName)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectAndDelete)->Apply(ScalingSizes)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveNodes)->Apply(ScalingSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(AddBendAndCollapse)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
