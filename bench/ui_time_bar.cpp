// One render of the animation tool bar's time bar over a 0 … 100 window, as playback and scrubbing
// do it once a frame, on a scene of 10,000 animated nodes with ten keyed tracks each. Goal: 5 ms
// per render. Beside it, the same ruler with each frame asked for a key on its own (a walk of the
// whole scene per frame), and the whole bar's refresh with its painting.

#include "commands/QorTimeBarKeys.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorController.h"
#include "core/QorMessageIds.h"
#include "core/QorStructAnimation.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "raster/QorTimeBar.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/bars/CQorEditToolBarAnimation.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNodes = 10000;
constexpr int kTracksPerNode = 10;
constexpr int kWidth = 1000;
constexpr int kHeight = 42;

struct Scene {
    Scene() : global(engine.GetGlobal()) {
        global.CreateDefaultScene();
        QorWorld* world = global.GetWorld();
        for (int i = 0; i < kNodes; ++i) {
            auto* node = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                          3, new QorNodeProperties());
            node->SetName(QorString(("N" + std::to_string(i)).c_str()));
            world->GetRoot()->AddChild(node);
            // Ten keyed tracks: the transform's, then the colour's when it has fewer.
            std::vector<QorController*> tracks;
            for (QorAnimatable* owner : {static_cast<QorAnimatable*>(&node->GetTransform()), &node->GetColorTracks()})
                for (int t = 0; t < owner->GetCount() && static_cast<int>(tracks.size()) < kTracksPerNode; ++t)
                    tracks.push_back(owner->GetAt(t));
            for (int t = 0; t < static_cast<int>(tracks.size()); ++t) {
                // Keys on a few frames (every 24th), as animators set them: most frames of the window
                // hold none, so asking each frame walks the whole scene.
                const int frame = ((i + t) % 5) * 24;
                tracks[static_cast<size_t>(t)]->InsertKey(QorControllerKey(static_cast<float>(frame), 0.0));
                tracks[static_cast<size_t>(t)]->InsertKey(QorControllerKey(static_cast<float>(frame + 150), 1.0));
            }
        }
        global.GetAnimation()->SetEnd(600);
        global.GetAnimation()->SetCurrentTime(45);
    }
    ~Scene() { global.GetHistory().Clear(); }

    QorTimeBar::State Window() const {
        QorTimeBar::State state;
        state.first = 0;
        state.last = 100;
        state.end = 600;
        state.playbackEnd = 600;
        state.current = 45;
        return state;
    }

    QorEngine engine;
    QorGlobal& global;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void TimeBarRender(benchmark::State& state) {
    Scene& scene = TheScene();
    const QorColorScheme& colors = *scene.global.GetColorScheme();
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    size_t keyed = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> marks = QorTimeBarKeys::CollectKeyFrames(scene.global, 0, 100);
        const QorTimeBar::Layout layout = QorTimeBar::LayOut(scene.Window(), kWidth, kHeight, marks);
        QorTimeBar::Render(layout, colors, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        keyed = static_cast<size_t>(std::count(marks.begin(), marks.end(), 1));
    }
    state.counters["keyedFrames"] = static_cast<double>(keyed);
}
BENCHMARK(TimeBarRender)->Unit(benchmark::kMillisecond);

// The two halves of a render apart: the key collection and the drawing.
void TimeBarKeyCollection(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        std::vector<uint8_t> marks = QorTimeBarKeys::CollectKeyFrames(scene.global, 0, 100);
        benchmark::DoNotOptimize(marks.data());
    }
}
BENCHMARK(TimeBarKeyCollection)->Unit(benchmark::kMillisecond);

void TimeBarDrawing(benchmark::State& state) {
    Scene& scene = TheScene();
    const QorColorScheme& colors = *scene.global.GetColorScheme();
    const std::vector<uint8_t> marks = QorTimeBarKeys::CollectKeyFrames(scene.global, 0, 100);
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        const QorTimeBar::Layout layout = QorTimeBar::LayOut(scene.Window(), kWidth, kHeight, marks);
        QorTimeBar::Render(layout, colors, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(TimeBarDrawing)->Unit(benchmark::kMillisecond);

void TimeBarRenderAskingEachFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    const QorColorScheme& colors = *scene.global.GetColorScheme();
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        std::vector<uint8_t> marks;
        for (int32_t i = 0; i <= 100; ++i)
            marks.push_back(QorTimeBarKeys::IsKeyTime(scene.global, i) ? 1 : 0);
        const QorTimeBar::Layout layout = QorTimeBar::LayOut(scene.Window(), kWidth, kHeight, marks);
        QorTimeBar::Render(layout, colors, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(TimeBarRenderAskingEachFrame)->Unit(benchmark::kMillisecond);

void AnimationBarRefresh(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_ui_time_bar";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    Scene& scene = TheScene();
    CQorEditToolBarAnimation bar(scene.global);
    bar.resize(kWidth + 270 + 6, 48);
    bar.show();
    QApplication::processEvents();
    for (auto _ : state)
        bar.OnMessage(QOR_MESSAGE_UI_REFRESH, 255, 0);
}
BENCHMARK(AnimationBarRefresh)->Unit(benchmark::kMillisecond);

// A playback pass of the bar: one frame on, the fields and the ruler redrawn, the scene told; the
// keys of the window are not walked again while nothing but the bar's own messages went out.
void AnimationBarPlaybackStep(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_ui_time_bar";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    Scene& scene = TheScene();
    CQorEditToolBarAnimation bar(scene.global);
    bar.resize(kWidth + 270 + 6, 48);
    bar.show();
    QApplication::processEvents();
    QorStructAnimation& animation = *scene.global.GetAnimation();
    animation.SetPlaybackStart(0);
    animation.SetPlaybackEnd(100);
    for (auto _ : state) {
        state.PauseTiming();
        if (!animation.IsPlaying() || animation.GetCurrentTime() >= 99) {
            animation.SetCurrentTime(0);
            if (!animation.IsPlaying())
                bar.TogglePlay();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(bar.Step());
    }
    if (animation.IsPlaying())
        bar.TogglePlay();
}
BENCHMARK(AnimationBarPlaybackStep)->Unit(benchmark::kMillisecond);

} // namespace
