// Renders a scene to an image with no window: the scene file is opened (or the default scene is
// kept), command lines may change it, and the first frame of the render settings is rendered on
// the worker pool and written to the output file, whose extension picks the format. The render's
// log, its time and its ray count are printed. For tests and benchmarks only; it is not installed.
//
//   render_scene [SCENE] [-c LINE ...] [--threads N] [--size WxH] [--aa] -o OUTPUT
//
// The exit status is 0 when the image was written, 1 when the render or the write failed, 2 on
// bad usage or a scene that could not be opened.

#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderOutput.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderStatistics.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: render_scene [SCENE] [-c LINE ...] [--threads N] [--size WxH] [--aa] -o OUTPUT\n");
    return 2;
}

bool RunLine(QorGlobal& global, const std::string& line) {
    QorString result("Success");
    const bool done = global.GetScriptManager().ExecuteWithResult(QorString(line), result);
    if (!done)
        std::fprintf(stderr, "%s: %s\n", line.c_str(), result.ToStdString().c_str());
    return done;
}

} // namespace

int main(int argc, char** argv) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers(global);
    global.CreateDefaultScene();
    QorRenderSettings& settings = *global.GetRenderSettings();

    std::string output;
    int32_t threads = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-o" && hasValue) {
            output = argv[++i];
        } else if (arg == "-c" && hasValue) {
            if (!RunLine(global, argv[++i]))
                return 2;
        } else if (arg == "--threads" && hasValue) {
            threads = std::atoi(argv[++i]);
        } else if (arg == "--size" && hasValue) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2)
                return Usage();
            settings.SetWidth(w);
            settings.SetHeight(h);
        } else if (arg == "--aa") {
            settings.SetAAEnable(true);
        } else if (!arg.empty() && arg[0] != '-') {
            if (!RunLine(global, "open -file \"" + arg + "\""))
                return 2;
        } else {
            return Usage();
        }
    }
    if (output.empty())
        return Usage();

    // One frame, kept in memory and written here under the name asked for: the current one with
    // Single Frame on, else the first of the range, as Rendering > Render... starts.
    settings.SetNoSave(true);
    if (!settings.GetSingleFrame())
        settings.SetEndFrame(settings.GetStartFrame());
    QorEngineRenderHost host(global);
    QorRenderJob job(settings.GetWidth(), settings.GetHeight(), &host);
    const auto start = std::chrono::steady_clock::now();
    const bool rendered = QorRenderHeadless::Render(
        {&settings, global.GetEnvironment(), global.GetWorld(), &host}, threads,
        [](const QorString& line) { std::printf("%s\n", line.ToStdString().c_str()); }, &job);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!rendered) {
        std::fprintf(stderr, "The render failed.\n");
        return 1;
    }
    const QorRenderStatistics::Counters counters = job.GetStatistics();
    std::printf("Rendered in %.3f s, %lld primary rays\n", seconds,
                static_cast<long long>(counters[QorRenderStatistics::kPrimaryRays]));
    if (!QorRenderOutput::SaveImage(output, job.GetImages(), nullptr)) {
        std::fprintf(stderr, "Could not write %s\n", output.c_str());
        return 1;
    }
    std::printf("Wrote %s (%dx%d)\n", output.c_str(), job.GetWidth(), job.GetHeight());
    return 0;
}
