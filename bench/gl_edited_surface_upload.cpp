// The edited-surface display mesh sent to the GPU (run under Xvfb; on Mesa llvmpipe the "GPU" is
// memory of this process, so the figures are the driver's copies): the three built streams of a
// grid uploaded whole, as after a build, and the ranges one drag step of 100,000 moved vertices
// rewrote, as each later draw sends them. A glFinish ends each iteration, so the copies are done.

#include "raster/QorEditedSurfaceDisplay.h"
#include "support/OffscreenGL.h"
#include "support/ShownGridMesh.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLVertexBuffer.h"

#include <benchmark/benchmark.h>

#include <QOpenGLFunctions_3_3_Core>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace QorEditedSurfaceDisplay;

QorVertexStream<QorLineVertex>& Stream(QorEditedSurfaceMeshData& data, int index) {
    return index == 0 ? data.points : index == 1 ? data.lines : data.triangles;
}

// The whole mesh into new buffers, as the first draw after a build sends it.
void BM_UploadBuiltStreams(benchmark::State& state) {
    bench_support::WithOffscreenGL(state, 0, [&](QorDrawingSystem& system) {
        const auto mesh = bench_support::MakeShownGridMesh(static_cast<int32_t>(state.range(0)));
        QorEditedSurfaceMeshData data;
        Build(*mesh, kEditedSurface, QorEditedSurfaceInputs{}, data);
        for (auto _ : state) {
            std::unique_ptr<QorGLVertexBuffer> buffers[3];
            for (int s = 0; s < 3; ++s) {
                buffers[s] = std::make_unique<QorGLVertexBuffer>(system, QorGLVertexBuffer::kLine);
                buffers[s]->Upload(Stream(data, s));
            }
            system.GL()->glFinish();
        }
        state.SetBytesProcessed(state.iterations() * data.GetVertexBytes());
        state.counters["MB"] = static_cast<double>(data.GetVertexBytes()) / 1e6;
    });
}
BENCHMARK(BM_UploadBuiltStreams)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ranges one drag step of 100,000 vertices on a 1000 × 1000 grid rewrote, sent as sub-data.
void BM_UploadMovedRanges(benchmark::State& state) {
    bench_support::WithOffscreenGL(state, 0, [&](QorDrawingSystem& system) {
        constexpr int32_t kSide = 1000;
        const auto mesh = bench_support::MakeShownGridMesh(kSide);
        const QorEditedSurfaceInputs inputs;
        QorEditedSurfaceMeshData data;
        Build(*mesh, kEditedSurface, inputs, data);
        std::unique_ptr<QorGLVertexBuffer> buffers[3];
        for (int s = 0; s < 3; ++s) {
            buffers[s] = std::make_unique<QorGLVertexBuffer>(system, QorGLVertexBuffer::kLine);
            buffers[s]->Upload(Stream(data, s));
        }
        const int32_t side = static_cast<int32_t>(std::sqrt(100000.0)), first = (kSide + 1 - side) / 2;
        std::vector<int32_t> moved;
        for (int32_t j = first; j < first + side; ++j)
            for (int32_t i = first; i < first + side; ++i)
                moved.push_back(j * (kSide + 1) + i);
        UpdateVertices(*mesh, moved, inputs, data);
        std::vector<std::pair<int32_t, int32_t>> ranges[3];
        int64_t bytes = 0;
        for (int s = 0; s < 3; ++s) {
            ranges[s] = data.touched[s].GetRanges();
            for (const auto& range : ranges[s])
                bytes += range.second * static_cast<int64_t>(sizeof(QorLineVertex));
        }
        for (auto _ : state) {
            for (int s = 0; s < 3; ++s)
                for (const auto& [at, n] : ranges[s])
                    buffers[s]->UpdateRange(Stream(data, s).vertices.data() + at, at, n);
            system.GL()->glFinish();
        }
        state.SetBytesProcessed(state.iterations() * bytes);
        state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    });
}
BENCHMARK(BM_UploadMovedRanges)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
