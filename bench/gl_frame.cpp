// Frames of one 1280 x 720 view showing a large smooth-shaded surface without edges (run under
// Xvfb; on Mesa llvmpipe this is software GL). A frame is the view's whole work: the draw list
// built, cleared, executed and read back.

#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "support/GridMesh.h"
#include "support/OffscreenGL.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLDrawCommands.h"

#include <benchmark/benchmark.h>

#include <QOpenGLFramebufferObject>

static void BM_Frame(benchmark::State& state) {
    bench_support::WithOffscreenGL(state, 24, [&](QorDrawingSystem& system) {
        QorSurfaceInfoList list;
        auto mesh = bench_support::MakeGridMesh(static_cast<int32_t>(state.range(0)), &list);
        auto* record = new QorSurfaceInfo(&list, 1, "grid");
        mesh->SetSurfaceInfoId(list.Add(record));
        system.shadingMode = 2;
        system.edgedFaces = false;
        system.SetCamera(QorVector(0, 0, -100, 1), QorVector(0, 0, 1, 0), QorVector(0, 1, 0, 0), 7.2, 4.05);
        system.SetAmbient(0.3f, 0.3f, 0.3f, 1.0f);
        system.SetDirectionalLight(0, QorVector(0, 0, 1, 0), QorColor{0.7f, 0.7f, 0.7f, 1.0f});
        QOpenGLFramebufferObject target(1280, 720, QOpenGLFramebufferObject::Depth);
        target.bind();
        QOpenGLFunctions_3_3_Core* gl = nullptr;
        auto frame = [&] {
            system.BeginFrame();
            gl = system.GL();
            gl->glViewport(0, 0, 1280, 720);
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            system.AddDrawCommand(new QorGLDrawMaterial(system, 0.8f, 0.8f, 0.8f, 1.0f));
            system.AddDrawCommand(new QorGLDrawSurface(system, mesh.get(), 0));
            system.Execute();
            system.ClearDrawList();
            uint8_t pixel[4];
            // Reading a pixel waits for the frame to finish.
            gl->glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, pixel);
        };
        frame();
        for (auto _ : state)
            frame();
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["triangles"] = static_cast<double>(mesh->GetTriangleCount());
        // Before the mesh its render objects were made for goes.
        system.Release();
    });
}
BENCHMARK(BM_Frame)->Arg(223)->Arg(707)->Unit(benchmark::kMillisecond)->UseRealTime();
