// Parallel efficiency of the render: a reference scene (two spheres on a plane under a spot, a
// point and a sky light with soft shadows) at 640 × 480 with anti-aliasing, on 1, 2, 4 and 8
// workers. BM_Passes times passes 1 and 2 alone on the worker pool; BM_WholeFrame times the job
// with its serial phases (set-up, tessellation, the blur pass, the frame end). Efficiency is
// time on 1 / (N × time on N), computed from the reported real times.

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderWorkerPool.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds one fixed, lit scene and measures how its render time changes with the number of workers.
// The scene owns the engine and everything in it, and lends out pointers through Scene().
// BM_Passes opens a frame itself and runs the two pixel passes on a worker pool, copying the first
// result between them, whereas BM_WholeFrame hands the same scene to the headless renderer. In
// both, the scene is built before the timed loop and must outlive the rendering.
class ReferenceScene {
public:
    ReferenceScene() : global_(engine_.GetGlobal()), handlers_(global_), host_(global_) {
        global_.CreateDefaultScene();
        QorRenderSettings& settings = *global_.GetRenderSettings();
        settings.SetWidth(640);
        settings.SetHeight(480);
        settings.SetSoftShadows(true);
        settings.SetAAEnable(true);
        settings.SetNoSave(true);
        settings.SetSingleFrame(true);
        // The height equals the radius, so the ball rests on the floor at y = 0; the second sphere
        // does the same with 0.45.
        Sphere("Ball", -0.5, 0.6, 0.0, 0.6);
        Sphere("Clay", 0.9, 0.45, 0.4, 0.45)->SetColor(QorColor(0.9f, 0.5f, 0.3f, 1.0f));
        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = dynamic_cast<QorModifierCtrPlane*>(floor->GetStack().GetEntry(0)->modifier);
        plane->width = 8.0;
        plane->depth = 8.0;
        // The plane's size was changed directly in its modifier, so the stack is evaluated again
        // to apply it.
        floor->GetStack().Evaluate();
        QorWorldNode* spot = Create("lightspot", "Spot", -2.0, 4.0, -2.0);
        Place(spot->GetChild(0), 0.0, 0.0, 0.0);
        Create("lightpoint", "Bulb", 2.5, 2.5, -1.5);
        Create("lightsky", "Sky", 0.0, 5.0, 0.0);
    }
    ~ReferenceScene() { global_.GetHistory().Clear(); }

    // The pointers returned, including the one to host_, are borrowed from this object and are
    // valid only during its lifetime.
    QorRenderThread::Scene Scene() {
        return {global_.GetRenderSettings(), global_.GetEnvironment(), global_.GetWorld(), &host_};
    }
    QorEngineRenderHost& Host() { return host_; }

private:
    // The new node is found again by its name, so each name must be unique in the scene. The world
    // keeps the node; callers only borrow it.
    QorWorldNode* Create(const std::string& word, const std::string& name, double x, double y, double z) {
        global_.GetScriptManager().Execute(QorString(("create " + word + " \"" + name + "\"").c_str()));
        QorWorldNode* node = global_.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        Place(node, x, y, z);
        return node;
    }
    QorWorldNode* Sphere(const std::string& name, double x, double y, double z, double radius) {
        QorWorldNode* node = Create("sphere", name, x, y, z);
        dynamic_cast<QorModifierCtrSphereUniform*>(node->GetStack().GetEntry(0)->modifier)->radius = radius;
        node->GetStack().Evaluate();
        return node;
    }
    static void Place(QorWorldNode* node, double x, double y, double z) {
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->UpdateTransform();
    }

    // Must stay the first member: global_ refers into it, and the handlers and the host are built
    // on global_.
    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    QorEngineRenderHost host_;
};

// The index counts pixels, not floats: pixel 3 fills floats 12 to 15. Workers given different
// pixels therefore write to separate memory and need no lock.
void Store(float* image, size_t at, const QorColor& c) {
    image[at * 4] = c.r;
    image[at * 4 + 1] = c.g;
    image[at * 4 + 2] = c.b;
    image[at * 4 + 3] = c.a;
}

// Passes 1 and 2 on the pool, as the render thread deals them.
void BM_Passes(benchmark::State& state) {
    ReferenceScene scene;
    const QorRenderThread::Scene s = scene.Scene();
    QorRenderJob job(640, 480, s.host);
    job.PostCommand(QorRenderJob::kCommandNone);
    QorRenderContext frame(&job, s.host);
    if (!frame.StartFrame(s.settings, s.environment, s.world, 0.0))
        state.SkipWithError("the frame did not start");
    frame.PrepareFrame();
    QorRenderWorkerPool pool(job, static_cast<int32_t>(state.range(0)));
    const int32_t gw = job.GetGridWidth();
    const int32_t gh = job.GetGridHeight();
    QorRenderImages& images = job.GetImages();
    // The work copies, images 2 and 3, are reserved before the loop, so that allocation is not
    // part of the measured time.
    if (!images.ReserveWork(true))
        state.SkipWithError("no memory for the work copies");
    for (auto _ : state) {
        // In both passes the flag is set before the pool borrows the frame, so the workers take up
        // the frame in the right mode.
        frame.SetSecondPass(false);
        pool.BorrowFrame(frame);
        float* colour = images.GetImage(0).data();
        float* glow = images.GetImage(1).data();
        pool.BeginPass(0, gh - 1, 0, gw - 1, [=](QorRenderContext& c, int32_t col, int32_t row) {
            QorColor g;
            // Grid column 1 maps to 0.5, the middle of the first image pixel, and column 0 to
            // -0.5, one pixel outside. The grid thus starts with a border before the image.
            const QorColor v = c.RenderPixel(col - 0.5, row - 0.5, g);
            Store(colour, static_cast<size_t>(row) * gw + col, v);
            Store(glow, static_cast<size_t>(row) * gw + col, g);
        });
        pool.Run();
        // Pass 2 reads pass 1 from these copies while it overwrites images 0 and 1. Reading the
        // originals would mix in pixels another worker had already replaced, and the result would
        // depend on timing. This copying is serial and counts in the measured time.
        images.GetImage(2) = images.GetImage(0);
        images.GetImage(3) = images.GetImage(1);
        frame.SetSecondPass(true);
        pool.BorrowFrame(frame);
        // Fetched after the copy, since assigning to an image may move its storage.
        const float* workColour = images.GetImage(2).data();
        const float* workGlow = images.GetImage(3).data();
        pool.BeginPass(0, gh - 1, 0, gw - 1, [=](QorRenderContext& c, int32_t col, int32_t row) {
            QorColor g(0.0f, 0.0f, 0.0f, 1.0f);
            const QorColor v = c.RenderPixelAdaptive(col, row, gw, gh, workColour, workGlow, g);
            Store(colour, static_cast<size_t>(row) * gw + col, v);
            Store(glow, static_cast<size_t>(row) * gw + col, g);
        });
        pool.Run();
    }
    // The pool gives the frame back before it is ended, so no worker still holds it when it is
    // torn down.
    pool.ReturnFrame();
    frame.EndFrame();
    state.counters["threads"] = static_cast<double>(state.range(0));
}
// Real time is reported because the work is spread over the pool, which the CPU time of the
// calling thread would not reflect.
BENCHMARK(BM_Passes)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The whole frame through the job and its thread.
void BM_WholeFrame(benchmark::State& state) {
    ReferenceScene scene;
    for (auto _ : state) {
        // Every iteration renders a complete frame of the same scene, so set-up and other serial
        // phases limit the efficiency seen here.
        if (!QorRenderHeadless::Render(scene.Scene(), static_cast<int32_t>(state.range(0)), nullptr))
            state.SkipWithError("the render failed");
    }
    state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_WholeFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
