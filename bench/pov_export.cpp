// The POV-Ray export: the mesh include of a 1,000,000-triangle surface in MB/s (goal ≥ 100), and
// the reference scene (the ray-tracing benchmark's sphere filling half a 320 × 240 image, lit by a
// point light) rendered by our renderer and, from our own export of it, by the installed POV-Ray:
// ratio_to_povray is our time over the whole POV-Ray run (its start-up of about 0.7 s dominates),
// ratio_to_povray_trace our time over the trace time POV-Ray reports for itself.

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "interchange/pov/QorPOVExporter.h"
#include "render/QorCameraRayLoop.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/GridMesh.h"
#include "support/POVRayRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench_support::RunInFolder;
using bench_support::TempFolder;

// The same mesh is written again in each iteration, and the size read back from disk is added up,
// so the rates rest on bytes that reached the file and not on an estimate.
void BM_MeshIncludeWrite(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const auto mesh = bench_support::MakeGridMesh(n);
    QorPOVExportSettings settings;
    // World and animation are null here, unlike in the scene benchmark below, so the timed call
    // has to get what it needs from its arguments and the settings.
    QorPOVExporter exporter(&settings, nullptr, nullptr);
    const std::string folder = TempFolder();
    QorString name, file;
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!exporter.WriteMeshInclude(*mesh, "Grid", 1, QorString(folder.c_str()), "bench_", name, file))
            state.SkipWithError("the include was not written");
        // The call above fills in the file name. The two strings are joined as they stand, so the
        // separator must already be part of one of them.
        bytes += static_cast<int64_t>(std::filesystem::file_size(folder + file.ToStdString()));
    }
    state.SetBytesProcessed(bytes);
    state.counters["triangles"] = static_cast<double>(mesh->GetTriangleCount());
    // kIsRate divides the total by the elapsed time, which is wall time here: 250,000,000 bytes in
    // 2 s give 250 / 2 = 125.
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
// 708 × 708 quads: 1,002,528 triangles.
BENCHMARK(BM_MeshIncludeWrite)->Arg(708)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds and exports the scene once, then times our render and the POV-Ray run back to back in
// each iteration, so both meet the same machine load. Without an installed POV-Ray it skips before
// any engine is set up.
void BM_ReferenceSceneOursAgainstPOVRay(benchmark::State& state) {
    const QorString home = QorPOVExporter::GetPOVRayHome();
    if (home.IsEmpty()) {
        state.SkipWithError("povray is not installed");
        return;
    }
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers(global);
    global.CreateDefaultScene();
    global.GetScriptManager().Execute(QorString("create sphere \"S\""));
    QorWorldNode* sphere = global.GetWorld()->FindNodeByName(QorString("S"), false);
    dynamic_cast<QorModifierCtrSphereUniform*>(sphere->GetStack().GetEntry(0)->modifier)->radius = 2.2;
    // The radius was written straight into the modifier's field, so the stack is evaluated
    // afterwards to rebuild the sphere from it.
    sphere->GetStack().Evaluate();
    global.GetScriptManager().Execute(QorString("create lightPoint \"L\""));
    QorWorldNode* light = global.GetWorld()->FindNodeByName(QorString("L"), false);
    light->GetTransform().SetTranslate(3.0, 6.0, -6.0, 0.0);
    light->UpdateTransform();
    global.GetRenderSettings()->SetWidth(320);
    global.GetRenderSettings()->SetHeight(240);

    QorPOVExportSettings& settings = *global.GetPOVExportSettings();
    settings.SetExecutablePath(home + QorString("povray"));
    settings.cameraId = global.GetWorld()->FindNodeByName(QorString("Default Camera"), false)->GetId();
    settings.antialiasing = 0;
    settings.generateTextures = 0;
    const std::string folder = TempFolder();
    QorPOVExporter exporter(&settings, global.GetWorld(), global.GetAnimation());
    // The export runs once, ahead of the loop, so its cost is in neither total.
    if (!exporter.WriteScene(nullptr, QorString(folder.c_str()), "Reference", false)) {
        state.SkipWithError("the export failed");
        return;
    }
    std::vector<std::string> args;
    // The scene name must match the one given to WriteScene, or POV-Ray would be pointed at
    // another scene.
    for (const QorString& arg : exporter.BuildCommandArguments("Reference", false))
        args.push_back(arg.ToStdString());

    QorEngineRenderHost host(global);
    double ours = 0.0, theirs = 0.0, trace = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A fresh context per iteration puts its construction and the frame's preparation into our
        // time, as POV-Ray's start-up is in its own.
        QorRenderContext context(nullptr, &host);
        if (!context.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), 0.0))
            state.SkipWithError("the frame did not start");
        context.PrepareFrame();
        benchmark::DoNotOptimize(QorCameraRayLoop::RenderImage(context));
        context.EndFrame();
        // One stamp ends our span and starts POV-Ray's: stamps at 0, 0.2 and 1.2 s give 0.2 s and
        // 1.0 s, a ratio of 0.2.
        const auto middle = std::chrono::steady_clock::now();
        if (RunInFolder(folder, args) != 0)
            state.SkipWithError("povray failed");
        const auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        theirs += std::chrono::duration<double>(end - middle).count();
        // Read after the end stamp, so searching the statistics adds nothing to POV-Ray's time.
        trace += bench_support::StatisticSeconds(folder, "Trace Time:");
    }
    state.counters["ours_ms"] = 1000.0 * ours / static_cast<double>(state.iterations());
    state.counters["povray_ms"] = 1000.0 * theirs / static_cast<double>(state.iterations());
    state.counters["ratio_to_povray"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["povray_trace_ms"] = 1000.0 * trace / static_cast<double>(state.iterations());
    // A zero here means that no trace time was collected, not that our render took no time.
    state.counters["ratio_to_povray_trace"] = trace > 0.0 ? ours / trace : 0.0;
    // Emptied while the engine and the handlers still exist; both are destroyed on return, the
    // handlers first.
    global.GetHistory().Clear();
    std::filesystem::remove_all(folder);
}
// The reported time spans both renderers, so only the counters tell them apart. Wall time is
// needed because POV-Ray's work is done in a process of its own.
BENCHMARK(BM_ReferenceSceneOursAgainstPOVRay)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
