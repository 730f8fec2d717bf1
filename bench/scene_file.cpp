// Saving and opening a scene file of an editable mesh of about 250,000 and 1,000,000 triangles
// (a plane collapsed into an editable resource), with the stages reported apart: the chunk save,
// zlib's compress of the same bytes (the floor of a save), the whole save, the uncompress, the
// chunk layout check, the scene build (reset and load) and the whole open; the open's stages also at
// 2,000,000 triangles.

#include "command/QorScriptContext.h"
#include "command/QorScriptLine.h"
#include "command/QorScriptRunner.h"
#include "commands/QorCommandHandlers.h"
#include "commands/QorSceneFileIO.h"
#include "core/QorChunk.h"
#include "core/QorSceneFile.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifier.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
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
BENCHMARK(BM_ChunkSave)->Apply(Sizes);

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

} // namespace
