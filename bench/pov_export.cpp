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

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

std::string TempFolder() {
    char name[] = "/tmp/vantor-bench-pov-XXXXXX";
    const char* made = mkdtemp(name);
    return made != nullptr ? std::string(made) + "/" : std::string("/tmp/");
}

void BM_MeshIncludeWrite(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const auto mesh = bench_support::MakeGridMesh(n);
    QorPOVExportSettings settings;
    QorPOVExporter exporter(&settings, nullptr, nullptr);
    const std::string folder = TempFolder();
    QorString name, file;
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!exporter.WriteMeshInclude(*mesh, "Grid", 1, QorString(folder.c_str()), "bench_", name, file))
            state.SkipWithError("the include was not written");
        bytes += static_cast<int64_t>(std::filesystem::file_size(folder + file.ToStdString()));
    }
    state.SetBytesProcessed(bytes);
    state.counters["triangles"] = static_cast<double>(mesh->GetTriangleCount());
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
// 708 × 708 quads: 1,002,528 triangles.
BENCHMARK(BM_MeshIncludeWrite)->Arg(708)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the arguments in the folder with HOME there; the exit status, -1 when it failed to run.
int Run(const std::string& folder, std::vector<std::string> args) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0)
            env.emplace_back(*e);
    env.push_back("HOME=" + folder);
    std::vector<char*> argp, envp;
    for (std::string& a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const std::string output = folder + "output.txt";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The seconds of POV-Ray's "Trace Time" statistics line in its output, 0 when there is none.
double TraceSeconds(const std::string& folder) {
    std::ifstream in(folder + "output.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("Trace Time:");
        const size_t open = line.find('(', at);
        if (at != std::string::npos && open != std::string::npos)
            return std::strtod(line.c_str() + open + 1, nullptr);
    }
    return 0.0;
}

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
    if (!exporter.WriteScene(nullptr, QorString(folder.c_str()), "Reference", false)) {
        state.SkipWithError("the export failed");
        return;
    }
    std::vector<std::string> args;
    for (const QorString& arg : exporter.BuildCommandArguments("Reference", false))
        args.push_back(arg.ToStdString());

    QorEngineRenderHost host(global);
    double ours = 0.0, theirs = 0.0, trace = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QorRenderContext context(nullptr, &host);
        if (!context.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), 0.0))
            state.SkipWithError("the frame did not start");
        context.PrepareFrame();
        benchmark::DoNotOptimize(QorCameraRayLoop::RenderImage(context));
        context.EndFrame();
        const auto middle = std::chrono::steady_clock::now();
        if (Run(folder, args) != 0)
            state.SkipWithError("povray failed");
        const auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        theirs += std::chrono::duration<double>(end - middle).count();
        trace += TraceSeconds(folder);
    }
    state.counters["ours_ms"] = 1000.0 * ours / static_cast<double>(state.iterations());
    state.counters["povray_ms"] = 1000.0 * theirs / static_cast<double>(state.iterations());
    state.counters["ratio_to_povray"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["povray_trace_ms"] = 1000.0 * trace / static_cast<double>(state.iterations());
    state.counters["ratio_to_povray_trace"] = trace > 0.0 ? ours / trace : 0.0;
    global.GetHistory().Clear();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReferenceSceneOursAgainstPOVRay)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
