// The crash child's fresh save of a large scene: the time from the fork of the crashed process to
// the scene whole on disk (saved, compressed, written, synced and renamed into place), for a plane
// of about 1.6 million triangles collapsed into an editable mesh (321 MB before compression).
// "child heap, all cores": the child as a crash makes it, on memory of its own, compressing on
// threads started by clone; "one thread": the same save compressed on the child's one thread, as
// the child did before it had threads.
// BM_CrashSignalToFreshScene: the whole crash as the user meets it, from the signal to the fresh
// scene with the last edit renamed into place, in a forked image of this process with the crash
// capture armed, a ready copy made before the edit and the handler writing it, the report and the
// dump meanwhile. "load" is the one-minute load average when the benchmark began.

#include "commands/QorCommandHandlers.h"
#include "core/QorChunk.h"
#include "core/QorCrashFiles.h"
#include "core/QorString.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "core/QorSceneFile.h"
#include "platform/QorChildHeap.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorParallelFor.h"
#include "platform/QorRawThreads.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mman.h>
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

// The large scene with a ready copy made before an edit (a cube "Marker" made by a script line), in a
// folder of its own: a crash saves the scene afresh.
struct EditedScene {
    EditedScene() {
        LargeScene& scene = Scene();
        char made[] = "/tmp/vantor-signal-to-scene-XXXXXX";
        if (mkdtemp(made) == nullptr)
            return;
        QorCrashFiles::SetChangeStamp([] { return Stamp().load(); });
        if (!QorCrashFiles::TakeSnapshot(made))
            return;
        Stamp() = 2;
        scene.global.GetScriptManager().Execute(QorString("create polyCube \"Marker\""));
        if (scene.global.GetWorld()->FindNodeByName(QorString("Marker"), false) != nullptr)
            folder = made;
    }
    static std::atomic<int64_t>& Stamp() {
        static std::atomic<int64_t> stamp{1};
        return stamp;
    }
    std::string folder;
};

int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The rename of a crash child's fresh scene over the crash scene (a partial file of another process
// than crasher, moved to the scene's name): its time, or 0 when the crasher ended without one. ready:
// the time of the ready copy's rename (crasher's own partial file), 0 when none came first.
int64_t AwaitFreshScene(int events, pid_t crasher, int64_t& ready) {
    const std::string own = std::string(QorCrashFiles::kSceneName) + "." + std::to_string(crasher) + ".partial";
    uint32_t cookie = 0;
    uint32_t readyCookie = 0;
    ready = 0;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        pollfd p{events, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) {
            if (waitpid(crasher, nullptr, WNOHANG) != 0)
                return 0;
            continue;
        }
        const ssize_t got = read(events, buffer, sizeof(buffer));
        for (ssize_t at = 0; got > 0 && at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? event->name : "";
            if ((event->mask & IN_MOVED_FROM) != 0 && name.rfind(QorCrashFiles::kSceneName, 0) == 0)
                (name != own ? cookie : readyCookie) = event->cookie;
            if ((event->mask & IN_MOVED_TO) != 0 && readyCookie != 0 && event->cookie == readyCookie)
                ready = MonotonicNs();
            if ((event->mask & IN_MOVED_TO) != 0 && cookie != 0 && event->cookie == cookie &&
                name == QorCrashFiles::kSceneName)
                return MonotonicNs();
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

void BM_CrashSignalToFreshScene(benchmark::State& state) {
    static EditedScene* edited = new EditedScene;
    if (edited->folder.empty()) {
        state.SkipWithError("no ready copy or no edit");
        return;
    }
    const std::string folder = edited->folder;
    const double load = LoadAverage();
    auto* signalled = static_cast<std::atomic<int64_t>*>(
        mmap(nullptr, sizeof(std::atomic<int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (signalled == MAP_FAILED) {
        state.SkipWithError("no shared word");
        return;
    }
    double cpu = 0;
    double readyTotal = 0;
    int readyCount = 0;
    for (auto _ : state) {
        const int events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(events, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
        signalled->store(0);
        const pid_t crasher = fork();
        if (crasher == 0) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (!QorCrashCapture::Install(folder))
                _exit(2);
            QorCrashFiles::Arm();
            signalled->store(MonotonicNs());
            raise(SIGSEGV);
            _exit(3);
        }
        int64_t ready = 0;
        const int64_t whole = crasher > 0 ? AwaitFreshScene(events, crasher, ready) : 0;
        close(events);
        int status = 0;
        rusage used{};
        while (crasher > 0 && wait4(crasher, &status, 0, &used) < 0 && errno == EINTR) {
        }
        // The crashed process's and its child's, which it waited for.
        cpu += static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
               static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
        if (ready > 0) {
            readyTotal += static_cast<double>(ready - signalled->load()) / 1e9;
            ++readyCount;
        }
        if (whole == 0 || signalled->load() == 0) {
            state.SkipWithError("the crash wrote no fresh scene");
            break;
        }
        state.SetIterationTime(static_cast<double>(whole - signalled->load()) / 1e9);
    }
    munmap(signalled, sizeof(std::atomic<int64_t>));
    // The scene in place holds the edit.
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> root;
    std::ifstream in(folder + "/" + QorCrashFiles::kSceneName, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    QorEngine engine;
    if (!QorSceneFile::Unwrap(bytes.data(), static_cast<int64_t>(bytes.size()), root) ||
        engine.GetGlobal().Load(QorLoadBuffer(root.data(), static_cast<int32_t>(root.size())), 0) !=
            static_cast<int>(root.size()) ||
        engine.GetGlobal().GetWorld()->FindNodeByName(QorString("Marker"), false) == nullptr)
        state.SkipWithError("the crash scene does not hold the edit");
    state.counters["load"] = load;
    state.counters["crash CPU s"] = state.iterations() > 0 ? cpu / static_cast<double>(state.iterations()) : 0;
    // The ready copy in place (before the fresh scene), from the signal.
    state.counters["ready copy s"] = readyCount > 0 ? readyTotal / readyCount : 0;
    state.counters["file MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_CrashSignalToFreshScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
