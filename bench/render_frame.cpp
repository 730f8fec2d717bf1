// A frame set-up of a scene of polygon planes: StartFrame, TessellateScene and EndFrame, in ms per
// frame, for 1,000, 10,000 and 100,000 planes (linear in the node count).

#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderContext.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FrameSetUp(benchmark::State& state) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers(global);
    global.CreateDefaultScene();
    for (int64_t i = 0; i < state.range(0); ++i) {
        if (!global.GetScriptManager().Execute(QorString("create polyPlane")))
            state.SkipWithError("a create failed");
    }
    QorEngineRenderHost host(global);
    QorRenderContext context(nullptr, &host);
    for (auto _ : state) {
        if (!context.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), 0.0))
            state.SkipWithError("the frame did not start");
        context.TessellateScene();
        context.EndFrame();
    }
    state.counters["nodes"] = static_cast<double>(state.range(0));
    global.GetHistory().Clear();
}
BENCHMARK(BM_FrameSetUp)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
