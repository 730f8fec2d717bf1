// The words that act on every surface of one object, as a script runs them, on an object of N
// one-face surfaces (an OBJ of N groups, each a surface with its own record): "tradd bend",
// "trupdate", "trremove" and "tradd mapping" at N = 5,000, 15,000 and 45,000, "trcollapse" after a
// bend at N = 1,000, 3,000 and 9,000 and at the larger sizes, and a redraw of the object in a view (the surfaces drawn
// as display commands and as the software picture's lines) at the larger sizes. Each figure is the least of a few runs
// of the word alone, in seconds; the ratios between sizes show how it grows (linear: 3). VANTOR_BENCH_MAX_SURFACES caps
// the sizes measured (for a build where the words do not yet grow linearly), VANTOR_BENCH_RUNS the runs per figure.

#include "commands/QorCommandHandlers.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "raster/QorNodeDisplay.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewPrimitives.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string GroupsOBJ(int groups) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int g = 0; g < groups; ++g)
        text += "g G" + std::to_string(g) + "\nf 1 2 3\n";
    return text;
}

// The least of this many runs is the figure (VANTOR_BENCH_RUNS, 3 when unset).
int Runs() {
    const char* runs = std::getenv("VANTOR_BENCH_RUNS");
    return runs != nullptr && std::atoi(runs) > 0 ? std::atoi(runs) : 3;
}

int MaxSurfaces() {
    const char* cap = std::getenv("VANTOR_BENCH_MAX_SURFACES");
    return cap != nullptr ? std::atoi(cap) : 0;
}

// A started engine with the word handlers, holding one imported object of `surfaces` surfaces,
// selected.
struct Scene {
    explicit Scene(int surfaces) : global(engine.GetGlobal()), handlers(global) {
        global.CreateDefaultScene();
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("vantor_bench_surface_records_" + std::to_string(surfaces) + ".obj");
        { std::ofstream(path, std::ios::binary) << GroupsOBJ(surfaces); }
        imported = Run("importobj -file \"" + path.string() + "\"");
        std::filesystem::remove(path);
        if (!imported)
            std::fprintf(stderr, "importobj failed\n");
        // The node that holds the records, wherever the import put it.
        std::vector<QorWorldNode*> open = {global.GetWorld()->GetRoot()};
        int most = 0;
        while (!open.empty() && node == nullptr) {
            QorWorldNode* at = open.back();
            open.pop_back();
            most = std::max(most, at->GetSurfaceInfos().GetCount());
            if (at->GetSurfaceInfos().GetCount() >= surfaces)
                node = at;
            for (int i = 0; i < at->GetChildCount(); ++i)
                open.push_back(at->GetChild(i));
        }
        if (node == nullptr)
            std::fprintf(stderr, "no node of %d records (at most %d)\n", surfaces, most);
        if (node != nullptr)
            imported = imported && Run("select \"" + std::string(node->GetName().GetBuffer()) + "\"");
    }
    ~Scene() { global.GetHistory().Clear(); }
    bool Run(const std::string& line) { return global.GetScriptManager().Execute(QorString(line.c_str())); }
    bool Ready() const { return imported && node != nullptr; }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
    QorWorldNode* node = nullptr;
    bool imported = false;
};

// Counts what a redraw hands the view; a surface's display command looks its record up as the
// drawing system's does, to see whether its buffers must be built again.
class CountingPrimitives : public QorViewPrimitives {
public:
    explicit CountingPrimitives(bool commands) : commands_(commands) {}
    bool IsCommandPath() const override { return commands_; }
    void DrawPoint(double, double, double, const QorColor&) override { ++calls; }
    void DrawPointWorld(const QorVector&, double, const QorColor&) override { ++calls; }
    void DrawLine(double, double, double, double, double, bool, const QorColor&) override { ++calls; }
    void DrawLineWorld(const QorVector&, const QorVector&, double, bool, const QorColor&) override { ++calls; }
    void AppendTransform(const QorMatrix&) override { ++calls; }
    void AppendLineList(const std::vector<QorVector>&, const QorColor&, bool, bool) override { ++calls; }
    void AppendMaterial(int32_t, int32_t) override { ++calls; }
    void AppendSurface(const QorSurface&, const QorSurfaceInfo* record, int32_t, bool) override {
        calls += record != nullptr && record->IsChanged() ? 2 : 1;
    }
    void PostStatus(const QorString&, int32_t) override {}

    int64_t calls = 0;

private:
    bool commands_;
};

struct Word {
    const char* name;
    // Words run before the one timed, on the same scene.
    std::vector<std::string> before;
    // The word timed; empty: a redraw of the object.
    std::string line;
    int size;
};

const Word kWords[] = {
    {"tradd bend", {}, "tradd bend", 5000},
    {"trupdate", {"tradd bend"}, "trupdate", 5000},
    {"trremove", {"tradd bend"}, "trremove", 5000},
    {"tradd mapping", {}, "tradd mapping", 5000},
    {"trcollapse", {"tradd bend"}, "trcollapse", 1000},
    {"trcollapse", {"tradd bend"}, "trcollapse", 5000},
    {"redraw, display commands", {}, "", 5000},
    {"redraw, software lines", {}, "", 5000},
};

// Wall and processor seconds (all the process's threads): on a loaded machine the processor time is
// the steadier figure.
struct Seconds {
    double wall = -1.0;
    double processor = -1.0;
};

class Stopwatch {
public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), processor_(ProcessorNow()) {}
    Seconds Read() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(),
                ProcessorNow() - processor_};
    }

private:
    static double ProcessorNow() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
    }
    std::chrono::steady_clock::time_point wall_;
    double processor_;
};

Seconds Redraw(Scene& scene, bool commands) {
    const QorResource* object =
        scene.global.GetResourceManager().Find(scene.node->GetStack().GetDisplayedResultId(), false);
    if (object == nullptr)
        return {};
    QorOverlayScene view;
    view.world = scene.global.GetWorld();
    view.resources = &scene.global.GetResourceManager();
    CountingPrimitives out(commands);
    const Stopwatch watch;
    QorNodeDisplay::DrawObjectNode(out, view, *scene.node, *object, QorOverlayPass::kSelected);
    const Seconds seconds = watch.Read();
    benchmark::DoNotOptimize(out.calls);
    return seconds;
}

// The least of Runs() runs of the word, each on a scene of its own; negative when it failed.
Seconds TimeWord(const Word& word, int surfaces, int index) {
    Seconds best;
    for (int run = 0, runs = Runs(); run < runs; ++run) {
        Scene scene(surfaces);
        if (!scene.Ready())
            return {};
        for (const std::string& line : word.before) {
            if (!scene.Run(line)) {
                std::fprintf(stderr, "%s failed\n", line.c_str());
                return {};
            }
        }
        Seconds seconds;
        if (word.line.empty()) {
            seconds = Redraw(scene, index == 6);
        } else {
            const Stopwatch watch;
            const bool done = scene.Run(word.line);
            seconds = watch.Read();
            if (!done) {
                std::fprintf(stderr, "%s failed\n", word.line.c_str());
                return {};
            }
        }
        if (seconds.wall < 0.0)
            return {};
        best.wall = run == 0 ? seconds.wall : std::min(best.wall, seconds.wall);
        best.processor = run == 0 ? seconds.processor : std::min(best.processor, seconds.processor);
    }
    return best;
}

void BM_SurfaceRecords(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const Word& word = kWords[index];
    const int cap = MaxSurfaces();
    Seconds figures[3];
    for (auto _ : state) {
        int size = word.size;
        for (Seconds& figure : figures) {
            if (cap > 0 && size > cap)
                break;
            figure = TimeWord(word, size, index);
            if (figure.wall < 0.0)
                state.SkipWithError("the word failed");
            size *= 3;
        }
    }
    state.SetLabel(std::string(word.name) + ", N = " + std::to_string(word.size));
    const char* const sizes[] = {"N", "3N", "9N"};
    for (int s = 0; s < 3; ++s) {
        state.counters[std::string("s_") + sizes[s]] = std::max(figures[s].wall, 0.0);
        state.counters[std::string("cpu_") + sizes[s]] = std::max(figures[s].processor, 0.0);
    }
    const auto ratio = [](double a, double b) { return a > 0.0 && b > 0.0 ? b / a : 0.0; };
    state.counters["3N/N"] = ratio(figures[0].wall, figures[1].wall);
    state.counters["9N/3N"] = ratio(figures[1].wall, figures[2].wall);
    state.counters["cpu_3N/N"] = ratio(figures[0].processor, figures[1].processor);
    state.counters["cpu_9N/3N"] = ratio(figures[1].processor, figures[2].processor);
}

BENCHMARK(BM_SurfaceRecords)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
