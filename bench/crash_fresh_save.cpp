// The crash child's fresh save of a large scene: the time from the fork of the crashed process to
// the scene whole on disk (saved, compressed, written, synced and renamed into place), for a plane
// of about 1.6 million triangles collapsed into an editable mesh (321 MB before compression).
// "child heap, all cores": the child as a crash makes it, on memory of its own, compressing on
// threads started by clone; "one thread": the same save compressed on the child's one thread, as
// the child did before it had threads.

#include "commands/QorCommandHandlers.h"
#include "core/QorCrashFiles.h"
#include "core/QorString.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorChildHeap.h"
#include "platform/QorParallelFor.h"
#include "platform/QorRawThreads.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSegments = 895; // 2 × 895² ≈ 1,600,000 triangles

struct LargeScene {
    LargeScene() {
        global.CreateDefaultScene();
        const std::string n = std::to_string(kSegments);
        for (const std::string& word :
             {std::string("create polyPlane"), "trsetvalue widthsegments " + n, "trsetvalue depthsegments " + n})
            global.GetScriptManager().Execute(QorString(word.c_str()));
        QorWorldNode* plane = global.GetWorld()->FindNodeByName(QorString("Poly Plane 1"), false);
        if (plane != nullptr) {
            plane->GetStack().Evaluate();
            plane->GetStack().Collapse(nullptr);
            plane->GetStack().Evaluate();
        }
        // No ready copy is current: the child saves afresh.
        QorCrashFiles::SetChangeStamp([] { return int64_t{1}; });
        char folder[] = "/tmp/vantor-fresh-save-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            this->folder = folder;
    }
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    QorCommandHandlers handlers{global};
    std::string folder;
};

LargeScene& Scene() {
    static LargeScene* scene = new LargeScene;
    return *scene;
}

void BM_CrashFreshSave(benchmark::State& state) {
    const bool ownHeap = state.range(0) != 0;
    LargeScene& scene = Scene();
    if (scene.folder.empty())
        state.SkipWithError("no folder");
    const std::string path = scene.folder + "/" + QorCrashFiles::kSceneName;
    int64_t bytes = 0;
    double cpu = 0;
    for (auto _ : state) {
        unlink(path.c_str());
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            QorParallel::SetThreadCount(1);
            if (ownHeap && !QorChildHeap::Enter())
                _exit(2);
            QorCrashFiles::WriteChildFiles(scene.folder.c_str());
            _exit(0);
        }
        int status = 0;
        rusage used{};
        wait4(child, &status, 0, &used);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu += static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
               static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
        struct stat st;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || stat(path.c_str(), &st) != 0 || st.st_size == 0) {
            state.SkipWithError("the child wrote no scene");
            break;
        }
        bytes = st.st_size;
    }
    state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["cores"] = QorRawThreads::UsableProcessors();
    // The child's processor time per save: against the time taken, how many cores it kept busy.
    state.counters["child CPU s"] = state.iterations() > 0 ? cpu / static_cast<double>(state.iterations()) : 0;
    state.SetLabel(ownHeap ? "child heap, all cores" : "one thread");
}
// The part of it that compression does not shorten: the scene's chunk saved into the child's memory.
void BM_CrashSceneChunkOnly(benchmark::State& state) {
    LargeScene& scene = Scene();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            QorParallel::SetThreadCount(1);
            if (!QorChildHeap::Enter())
                _exit(2);
            std::vector<uint8_t> chunk(static_cast<size_t>(scene.global.GetSaveSize(0)));
            _exit(scene.global.Save(chunk.data(), 0) == static_cast<int>(chunk.size()) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child could not save");
            break;
        }
    }
}
BENCHMARK(BM_CrashSceneChunkOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_CrashFreshSave)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
