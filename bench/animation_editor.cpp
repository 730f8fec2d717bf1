// The animation editor's two hot paths. The channel tree is rebuilt on every node, modifier and
// surface message: scenes of 10,000 (goal 100 ms) and 100,000 nodes with 1,000 keyed tracks spread
// over them. The curve view renders on every change: 50 channels of 200 keys each in a 1200 × 600
// view at the finest sampling (goal 16 ms per redraw). A whole-channel drag of 10,000 keys moves
// every key and redraws on each pointer move (goal 16 ms).

#include "commands/QorAnimationChannels.h"
#include "commands/QorAnimationKeyEdit.h"
#include "core/QorController.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "raster/QorCurveView.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kKeyedTracks = 1000;

struct Scene {
    explicit Scene(int count) : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        const int every = std::max(1, count / kKeyedTracks);
        for (int i = 0; i < count; ++i) {
            auto* node = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                          3, new QorNodeProperties());
            node->SetName(QorString(("N" + std::to_string(i)).c_str()));
            world->GetRoot()->AddChild(node);
            if (i % every == 0 && i / every < kKeyedTracks) {
                QorController* track = node->GetTransform().GetAt(0);
                track->InsertKey(QorControllerKey(0.0f, 0.0));
                track->InsertKey(QorControllerKey(10.0f, 1.0));
            }
        }
    }
    ~Scene() { global.GetHistory().Clear(); }

    QorEngine engine;
    QorGlobal& global;
};

int CountItems(const QorChannelTreeItem& item) {
    int n = 1;
    for (const QorChannelTreeItem& child : item.children)
        n += CountItems(child);
    return n;
}

void ChannelTreeRebuild(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    int items = 0;
    for (auto _ : state) {
        QorChannelTreeItem tree = BuildChannelTree(scene.global, {});
        benchmark::DoNotOptimize(tree);
        items = CountItems(tree);
    }
    state.counters["items"] = items;
}
BENCHMARK(ChannelTreeRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void CurveViewRedraw(benchmark::State& state) {
    constexpr int kChannels = 50;
    constexpr int kKeys = 200;
    std::vector<std::unique_ptr<QorController>> tracks;
    std::vector<QorCurveView::Channel> channels;
    for (int c = 0; c < kChannels; ++c) {
        auto track = std::make_unique<QorController>("Track", QorController::kTypeDouble, 0, 0, nullptr, 0.8f, 0.2f,
                                                     0.2f, 1.0f, -1e6, 1e6, 0.0);
        for (int k = 0; k < kKeys; ++k)
            track->InsertKey(QorControllerKey(static_cast<float>(k) * 0.1f, std::sin(k * 0.3 + c), 0.5f, 0.5f));
        channels.push_back({{QorChannelHandle::kNode, c, -1, -1, 0}, track.get()});
        tracks.push_back(std::move(track));
    }
    QorCurveView view;
    view.originTime = 10.0;
    view.scaleTime = 0.02;
    view.scaleValue = 0.005;
    // The editor's start-up display: keys always, handles on the active key only.
    const QorCurveView::Display display;
    const QorCurveView::Selection selection{QorCurveView::kSelectChannel, channels[0].handle, -1};
    for (auto _ : state) {
        view.Render(1200, 600, QorCurveView::Grid(), display, QorCurveView::Colors(), selection, channels, 5.0);
        benchmark::DoNotOptimize(view.GetPixels().data());
    }
    state.counters["hits"] = static_cast<double>(view.GetHits().size());
}
BENCHMARK(CurveViewRedraw)->Unit(benchmark::kMillisecond);

// One pointer move of a whole-channel drag: every key of a 10,000-key channel shifted by a pixel's
// worth of time and value, then the view drawn again (goal 16 ms).
void WholeChannelDrag(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    QorController track("Track", QorController::kTypeDouble, 0, 0, nullptr, 0.8f, 0.2f, 0.2f, 1.0f, -1e6, 1e6, 0.0);
    for (int k = 0; k < keys; ++k)
        track.InsertKey(QorControllerKey(static_cast<float>(k) * 0.5f, std::sin(k * 0.1), 0.2f, 0.2f));
    const std::vector<QorCurveView::Channel> channels = {{{QorChannelHandle::kNode, 0, -1, -1, 0}, &track}};
    QorCurveView view;
    view.scaleTime = 5.0;
    view.originTime = keys * 0.25;
    const QorCurveView::Display display;
    const QorCurveView::Selection selection{QorCurveView::kSelectChannel, channels[0].handle, -1};
    QorAnimationKeyEdit::Accumulator pending;
    int direction = 1;
    for (auto _ : state) {
        bool moved = false;
        QorAnimationKeyEdit::MoveChannel(track, direction * view.scaleTime, direction * view.scaleValue, 1.0, 0.1,
                                         pending, moved);
        direction = -direction;
        view.Render(1200, 600, QorCurveView::Grid(), display, QorCurveView::Colors(), selection, channels, 5.0);
        benchmark::DoNotOptimize(view.GetPixels().data());
    }
    state.counters["keys"] = keys;
}
BENCHMARK(WholeChannelDrag)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
