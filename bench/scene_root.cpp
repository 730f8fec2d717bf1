// Saving and loading the whole scene root of a scene of 2,000 nodes in a tree four deep, each with
// a keyed colour track, and a scene file round trip with compression. A save is one buffer sized
// by GetSaveSize and one pass of writes, each chunk's length patched in after its bytes.

#include "core/QorChunk.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "core/QorSceneFile.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kNodeCount = 2000;

void BuildTree(QorGlobal& global) {
    QorWorld* world = global.GetWorld();
    std::vector<QorWorldNode*> parents = {world->GetRoot()};
    for (int i = 0; i < kNodeCount; ++i) {
        QorWorldNode* parent = parents[static_cast<size_t>(i) % parents.size()];
        auto* node = new QorWorldNode(world, parent, QorWorldNode::kKindHelper,
                                      i % 4 == 0 ? QorWorldNode::kRoleGroup : QorWorldNode::kRoleLeaf, 17,
                                      new QorNodeProperties());
        node->SetName(("Node " + std::to_string(i)).c_str());
        node->GetTransform().SetTranslate(i * 0.5, 1.0, -i * 0.25, 0.0);
        node->GetColorTracks().Find("Color.Red")->InsertKey(QorControllerKey(static_cast<float>(i % 50), 0.5));
        parent->AddChild(node);
        if (i % 4 == 0 && parents.size() < 500)
            parents.push_back(node);
    }
    world->GetRoot()->UpdateTransform();
}

std::vector<uint8_t> Save(const QorGlobal& global) {
    std::vector<uint8_t> bytes(static_cast<size_t>(global.GetSaveSize(0)));
    global.Save(bytes.data(), 0);
    return bytes;
}

// This thread's processor time: the ratios hold on a machine shared with other work.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// bytes_per_second counts the chunk data; ratio_to_memcpy is the save's time against copying the
// same bytes into a new buffer in this run.
void BM_SceneRootSave(benchmark::State& state) {
    QorEngine engine;
    BuildTree(engine.GetGlobal());
    size_t size = 0;
    const double start = ThreadSeconds();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = Save(engine.GetGlobal());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    const double ours = ThreadSeconds() - start;
    const std::vector<uint8_t> saved = Save(engine.GetGlobal());
    const double plainStart = ThreadSeconds();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n) {
        std::vector<uint8_t> bytes(saved.size());
        std::memcpy(bytes.data(), saved.data(), saved.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["ratio_to_memcpy"] = ours / (ThreadSeconds() - plainStart);
    state.counters["bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_SceneRootSave)->Unit(benchmark::kMillisecond);

void BM_SceneRootResetAndLoad(benchmark::State& state) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    BuildTree(global);
    const std::vector<uint8_t> bytes = Save(global);
    for (auto _ : state) {
        global.Reset();
        const int end = global.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        if (end != static_cast<int>(bytes.size()))
            state.SkipWithError("the scene did not load");
    }
}
BENCHMARK(BM_SceneRootResetAndLoad)->Unit(benchmark::kMillisecond);

void BM_SceneFileWrapAndUnwrap(benchmark::State& state) {
    QorEngine engine;
    BuildTree(engine.GetGlobal());
    const std::vector<uint8_t> bytes = Save(engine.GetGlobal());
    std::vector<uint8_t> chunk;
    for (auto _ : state) {
        const std::vector<uint8_t> file = QorSceneFile::Wrap(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (!QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), chunk))
            state.SkipWithError("the scene file did not unwrap");
    }
}
BENCHMARK(BM_SceneFileWrapAndUnwrap)->Unit(benchmark::kMillisecond);

} // namespace
