#pragma once

#include "viewport/QorDrawingSystem.h"

// Puts the drawing state's settings back as they were when the guard was made, however the command
// ends. The transforms and the lights, which no guarded command sets, are not copied: a frame makes
// a guard per surface drawn, and they are most of the state's size.
class QorGLStateGuard {
public:
    explicit QorGLStateGuard(QorDrawingSystem& system) : system_(system), saved_(system.State()) {}
    QorGLStateGuard(const QorGLStateGuard&) = delete;
    QorGLStateGuard& operator=(const QorGLStateGuard&) = delete;
    ~QorGLStateGuard() { static_cast<QorGLRenderSettings&>(system_.State()) = saved_; }

private:
    QorDrawingSystem& system_;
    QorGLRenderSettings saved_;
};
