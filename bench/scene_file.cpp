// Saving and opening a scene file of an editable mesh of about 250,000 and 1,000,000 triangles
// (a plane collapsed into an editable resource), with the stages reported apart: the chunk save,
// zlib's compress of the same bytes (the floor of a save), the whole save, the uncompress, the
// chunk layout check, the records' trial read, the scene build (reset and load) and the whole open;
// the open's stages also at 2,000,000 triangles. At 2,000,000 triangles also: the save against a
// synced raw write of the same payload in one run, and the interface thread's time per crash copy,
// each beside the way it was done before (one compress() call on one core; the whole copy on the
// interface thread).

#include "command/QorScriptContext.h"
#include "command/QorScriptLine.h"
#include "command/QorScriptRunner.h"
#include "commands/QorCommandHandlers.h"
#include "commands/QorSceneFileIO.h"
#include "core/QorChunk.h"
#include "core/QorCrashFiles.h"
#include "core/QorSceneFile.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorFile.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifier.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Segments per side of the plane: 2 × n² triangles.
int64_t Segments(int64_t triangles) {
    int64_t n = 1;
    while (2 * n * n < triangles)
        ++n;
    return n;
}

void SetParameter(QorModifier& modifier, const std::string& text) {
    QorList<QorString> lines;
    QorString line(text.c_str());
    lines.Append(&line);
    QorScriptRunner runner;
    runner.Tokenize(lines);
    lines.RemoveAll(false);
    QorScriptLine tokens;
    runner.FoldIntoLine(tokens, 0, runner.GetTokenCount());
    QorScriptContext context(&tokens, false, QorString("None"));
    modifier.SetParameterFromScript(context);
}

// A scene whose plane of the given triangle count is collapsed into an editable resource, so the
// triangles themselves are saved.
struct MeshScene {
    explicit MeshScene(int64_t triangles) : handlers(engine.GetGlobal()) {
        QorGlobal& global = engine.GetGlobal();
        global.CreateDefaultScene();
        global.GetScriptManager().Execute(QorString("create polyPlane"));
        QorWorldNode* plane = global.GetWorld()->FindNodeByName(QorString("Poly Plane 1"), false);
        const std::string n = std::to_string(Segments(triangles));
        SetParameter(*plane->GetStack().GetEntry(0)->modifier, "widthsegments " + n);
        SetParameter(*plane->GetStack().GetEntry(0)->modifier, "depthsegments " + n);
        plane->GetStack().Evaluate();
        plane->GetStack().Collapse(nullptr);
        plane->GetStack().Evaluate();
        chunk = QorSceneFileIO::SaveChunk(global);
        file = QorSceneFile::Wrap(chunk.data(), static_cast<int32_t>(chunk.size()));
        path = "/tmp/vantor_bench_scene_" + std::to_string(getpid()) + ".yvf";
    }
    ~MeshScene() { unlink(path.c_str()); }

    QorEngine engine;
    QorCommandHandlers handlers;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> file;
    std::string path;
};

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// The open's stages also at 2 M triangles, the size a user waits on.
void OpenSizes(benchmark::internal::Benchmark* b) {
    b->Arg(250000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);
}

void Report(benchmark::State& state, const MeshScene& scene) {
    state.counters["chunk_MB"] = static_cast<double>(scene.chunk.size()) / 1e6;
    state.counters["file_MB"] = static_cast<double>(scene.file.size()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scene.chunk.size()));
}

// The chunk as the save and the open's keeping of the scene make it.
void BM_ChunkSave(benchmark::State& state) {
    MeshScene scene(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QorSceneFileIO::WriteChunk(scene.engine.GetGlobal()).Data());
    Report(state, scene);
}
// Also at 2 M triangles: the time a crash copy made on the interface thread would take there before
// any compression.
BENCHMARK(BM_ChunkSave)->Apply(OpenSizes);

void BM_ZlibCompress(benchmark::State& state) {
    MeshScene scene(state.range(0));
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(scene.chunk.size())));
    for (auto _ : state) {
        uLongf length = out.size();
        compress(out.data(), &length, scene.chunk.data(), static_cast<uLong>(scene.chunk.size()));
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, scene);
}
BENCHMARK(BM_ZlibCompress)->Apply(Sizes);

void BM_SaveFile(benchmark::State& state) {
    MeshScene scene(state.range(0));
    for (auto _ : state) {
        if (QorSceneFileIO::Save(scene.engine.GetGlobal(), QorString(scene.path.c_str())) !=
            QorSceneFileIO::SaveResult::kOk)
            state.SkipWithError("the save failed");
    }
    Report(state, scene);
}
BENCHMARK(BM_SaveFile)->Apply(Sizes);

void BM_Uncompress(benchmark::State& state) {
    MeshScene scene(state.range(0));
    std::vector<uint8_t> chunk;
    for (auto _ : state) {
        if (QorSceneFile::Read(scene.file.data(), static_cast<int64_t>(scene.file.size()), chunk) !=
            QorSceneFile::Status::kOk)
            state.SkipWithError("the file did not unwrap");
    }
    Report(state, scene);
}
BENCHMARK(BM_Uncompress)->Apply(OpenSizes);

void BM_ChunkCheck(benchmark::State& state) {
    MeshScene scene(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QorSceneFileIO::IsSceneChunk(scene.chunk));
    Report(state, scene);
}
BENCHMARK(BM_ChunkCheck)->Apply(Sizes);

void BM_SceneBuild(benchmark::State& state) {
    MeshScene scene(state.range(0));
    QorGlobal& global = scene.engine.GetGlobal();
    const QorLoadBuffer buffer(scene.chunk.data(), static_cast<int32_t>(scene.chunk.size()));
    for (auto _ : state) {
        global.Reset();
        if (global.Load(buffer, 0) != static_cast<int>(scene.chunk.size()))
            state.SkipWithError("the scene did not load");
    }
    Report(state, scene);
}
BENCHMARK(BM_SceneBuild)->Apply(OpenSizes);

// The records read into a scene of their own, as an open does before it gives up the open scene.
void BM_RecordCheck(benchmark::State& state) {
    MeshScene scene(state.range(0));
    const QorLoadBuffer buffer(scene.chunk.data(), static_cast<int32_t>(scene.chunk.size()));
    for (auto _ : state) {
        if (!QorGlobal::CanLoad(buffer, 0))
            state.SkipWithError("the records did not read");
    }
    Report(state, scene);
}
BENCHMARK(BM_RecordCheck)->Apply(OpenSizes);

void BM_OpenFile(benchmark::State& state) {
    MeshScene scene(state.range(0));
    QorGlobal& global = scene.engine.GetGlobal();
    QorSceneFileIO::Save(global, QorString(scene.path.c_str()));
    for (auto _ : state) {
        if (QorSceneFileIO::Open(global, QorString(scene.path.c_str())) != QorSceneFileIO::OpenResult::kOk)
            state.SkipWithError("the open failed");
    }
    Report(state, scene);
}
BENCHMARK(BM_OpenFile)->Apply(OpenSizes);

// The 2 M-triangle scene is built once for the benchmarks that need it: building it takes longer
// than they do.
MeshScene& LargeScene() {
    static MeshScene* scene = new MeshScene(2000000);
    return *scene;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Processor time of every thread of the process: a save's work, whatever share of the cores a
// busy machine leaves it.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The payload written as it is, synced: the floor a save of it can reach on this disk.
bool RawSyncedWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    const bool whole = done == bytes.size() && fsync(fd) == 0;
    close(fd);
    return whole;
}

// The save as it was: a fresh chunk, one compress() on one core into a fresh buffer, the file.
bool SaveAsBefore(const QorGlobal& global, const std::string& path, size_t& fileSize) {
    const QorByteBlock chunk = QorSceneFileIO::WriteChunk(global);
    uLongf bound = compressBound(static_cast<uLong>(chunk.Size()));
    std::unique_ptr<uint8_t[]> compressed(new uint8_t[bound]);
    if (compress(compressed.get(), &bound, chunk.Data(), static_cast<uLong>(chunk.Size())) != Z_OK)
        return false;
    std::vector<uint8_t> file(12);
    file.insert(file.end(), compressed.get(), compressed.get() + bound);
    fileSize = file.size();
    return QorWriteWholeFile(path, file.data(), static_cast<int64_t>(file.size()));
}

// File > Save of the 2 M-triangle scene and a synced raw write of its payload, in the same run:
// the goal is a save within 3 times the raw write, in a file within 5 % of the one-call compress's.
void SaveAgainstRawWrite(benchmark::State& state, bool before) {
    MeshScene& scene = LargeScene();
    const std::string raw = scene.path + ".raw";
    double save = 0;
    double saveCpu = 0;
    double rawTime = 0;
    size_t fileSize = 0;
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        bool saved = false;
        if (before) {
            saved = SaveAsBefore(scene.engine.GetGlobal(), scene.path, fileSize);
        } else {
            saved = QorSceneFileIO::Save(scene.engine.GetGlobal(), QorString(scene.path.c_str())) ==
                    QorSceneFileIO::SaveResult::kOk;
            struct stat st;
            fileSize = stat(scene.path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
        }
        save += Seconds(std::chrono::steady_clock::now() - start);
        saveCpu += ProcessCpuSeconds() - cpu;
        start = std::chrono::steady_clock::now();
        const bool written = RawSyncedWrite(raw, scene.chunk);
        rawTime += Seconds(std::chrono::steady_clock::now() - start);
        if (!saved || !written)
            state.SkipWithError("a write failed");
    }
    unlink(raw.c_str());
    const double n = static_cast<double>(state.iterations());
    uLongf oneCall = compressBound(static_cast<uLong>(scene.chunk.size()));
    std::vector<uint8_t> out(oneCall);
    compress(out.data(), &oneCall, scene.chunk.data(), static_cast<uLong>(scene.chunk.size()));
    state.counters["save_s"] = save / n;
    state.counters["save_cpu_s"] = saveCpu / n;
    state.counters["raw_write_s"] = rawTime / n;
    state.counters["save_over_raw"] = save / rawTime;
    state.counters["file_MB"] = static_cast<double>(fileSize) / 1e6;
    state.counters["file_over_one_call"] = static_cast<double>(fileSize) / static_cast<double>(oneCall + 12);
    state.counters["chunk_MB"] = static_cast<double>(scene.chunk.size()) / 1e6;
}

void BM_SaveAgainstRawWrite(benchmark::State& state) {
    SaveAgainstRawWrite(state, false);
}
BENCHMARK(BM_SaveAgainstRawWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SaveAgainstRawWriteBefore(benchmark::State& state) {
    SaveAgainstRawWrite(state, true);
}
BENCHMARK(BM_SaveAgainstRawWriteBefore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The interface thread's time per crash copy of the 2 M-triangle scene (goal: at most 50 ms): it
// only starts the copy; the copy's whole time is reported beside it.
void BM_CrashCopyInterfaceThread(benchmark::State& state) {
    MeshScene& scene = LargeScene();
    double whole = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!QorCrashFiles::StartSnapshot("/tmp"))
            state.SkipWithError("no copy started");
        state.PauseTiming();
        if (!QorCrashFiles::WaitSnapshot())
            state.SkipWithError("the copy failed");
        whole += Seconds(std::chrono::steady_clock::now() - start);
        state.ResumeTiming();
    }
    state.counters["copy_whole_s"] = whole / static_cast<double>(state.iterations());
    state.counters["chunk_MB"] = static_cast<double>(scene.chunk.size()) / 1e6;
}
BENCHMARK(BM_CrashCopyInterfaceThread)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The crash copy as it was: saved and compressed in one call on the interface thread.
void BM_CrashCopyInterfaceThreadBefore(benchmark::State& state) {
    MeshScene& scene = LargeScene();
    for (auto _ : state) {
        std::vector<uint8_t> chunk(static_cast<size_t>(scene.engine.GetGlobal().GetSaveSize(0)), 0);
        scene.engine.GetGlobal().Save(chunk.data(), 0);
        uLongf bound = compressBound(static_cast<uLong>(chunk.size()));
        std::unique_ptr<uint8_t[]> compressed(new uint8_t[bound]);
        compress(compressed.get(), &bound, chunk.data(), static_cast<uLong>(chunk.size()));
        QorCrashCapture::SetSnapshot(0, QorCrashFiles::kSceneName, compressed.get(), bound);
    }
    state.counters["chunk_MB"] = static_cast<double>(scene.chunk.size()) / 1e6;
}
BENCHMARK(BM_CrashCopyInterfaceThreadBefore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
