// Assimp 5's OBJ import of the files bench_obj_import reads (same generator, same sizes), for the
// ratios of the closing figures: the raw parse (no post-processing), the parse with triangulation,
// welding of identical vertices and smooth normals (the work our import does), and assimp's
// realtime preset. Peak memory: the peak resident size over the import, per triangle. A peer
// measured beside the program, never linked into it; built only when scripts/bench has installed
// libassimp-dev.

#include "../support/ObjGrid.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void Import(benchmark::State& state, bool full, unsigned flags) {
    const std::string& path = bench_obj::GridFile(state.range(0), full);
    double peakBytesPerTriangle = 0.0;
    int64_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = bench_obj::ResetPeak();
        state.ResumeTiming();

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, flags);
        if (scene == nullptr) {
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        benchmark::DoNotOptimize(scene);

        state.PauseTiming();
        const long peak = bench_obj::ReadStatusKb("VmHWM");
        triangles = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
            for (unsigned f = 0; f < scene->mMeshes[m]->mNumFaces; ++f)
                triangles +=
                    scene->mMeshes[m]->mFaces[f].mNumIndices >= 3 ? scene->mMeshes[m]->mFaces[f].mNumIndices - 2 : 0;
        peakBytesPerTriangle = triangles > 0 ? 1024.0 * static_cast<double>(peak - before) / triangles : 0.0;
        importer.FreeScene();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * bench_obj::FileBytes(path)));
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["peak_B_per_tri"] = peakBytesPerTriangle;
}

constexpr unsigned kWeldNormals = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals;

void BM_AssimpRawFull(benchmark::State& state) {
    Import(state, true, 0);
}
void BM_AssimpRawPositions(benchmark::State& state) {
    Import(state, false, 0);
}
void BM_AssimpWeldNormalsFull(benchmark::State& state) {
    Import(state, true, kWeldNormals);
}
void BM_AssimpWeldNormalsPositions(benchmark::State& state) {
    Import(state, false, kWeldNormals);
}
void BM_AssimpRealtimeFastPositions(benchmark::State& state) {
    Import(state, false, aiProcessPreset_TargetRealtime_Fast);
}

} // namespace

BENCHMARK(BM_AssimpRawFull)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpRawPositions)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AssimpWeldNormalsFull)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpWeldNormalsPositions)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AssimpRealtimeFastPositions)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(2);
