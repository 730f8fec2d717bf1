#pragma once

#include "viewport/QorDrawingSystem.h"

// Puts the drawing state back as it was when the guard was made, however the command ends.
class QorGLStateGuard {
public:
    explicit QorGLStateGuard(QorDrawingSystem& system) : system_(system), saved_(system.State()) {}
    QorGLStateGuard(const QorGLStateGuard&) = delete;
    QorGLStateGuard& operator=(const QorGLStateGuard&) = delete;
    ~QorGLStateGuard() { system_.State() = saved_; }

private:
    QorDrawingSystem& system_;
    QorGLDeviceState saved_;
};
