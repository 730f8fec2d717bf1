#pragma once

#include "viewport/QorDrawingSystem.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace bench_support {

// Runs body with a current OpenGL 3.3 core context on an offscreen surface (under Xvfb: Mesa's
// software GL) and a drawing system made on it; the benchmark is skipped when either cannot be had.
template <typename Body> void WithOffscreenGL(benchmark::State& state, int depthBits, Body&& body) {
    int argc = 1;
    char name[] = "bench_gl";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    if (depthBits > 0)
        format.setDepthBufferSize(depthBits);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    {
        QorDrawingSystem system;
        if (!system.Create(0)) {
            state.SkipWithError("no OpenGL 3.3");
            return;
        }
        body(system);
        system.Release();
    }
    context.doneCurrent();
}

} // namespace bench_support
