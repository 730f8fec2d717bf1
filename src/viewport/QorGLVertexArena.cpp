/*
 * Hands out runs of vertices inside one shared buffer object and uploads each mesh into its run. A
 * request that finds no free span makes the buffer grow and is then tried once more; a run keeps
 * its first vertex through growth, since the old contents are copied to the same offsets. The
 * bookkeeping counts vertices, not bytes, so one arena must be used with a single stride. Emptying
 * it starts a new generation, which turns late frees of older runs into no-ops.
 */
#include "viewport/QorGLVertexArena.h"

#include "viewport/QorDrawingSystem.h"

#include <algorithm>

int64_t QorGLVertexArena::Place(QorDrawingSystem& system, const void* vertices, int32_t count, int32_t stride) {
    QOpenGLFunctions_3_3_Core* gl = system.GL();
    if (gl == nullptr || count <= 0 || count > kLargestPlaced || stride <= 0)
        return -1;
    int64_t first = slots_.Allocate(count);
    if (first < 0) {
        if (!Grow(system, count, stride))
            return -1;
        first = slots_.Allocate(count);
        if (first < 0)
            return -1;
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * stride), static_cast<GLsizeiptr>(count) * stride,
                        vertices);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return first;
}

void QorGLVertexArena::Free(uint32_t generation, int64_t first, int32_t count) {
    if (generation == generation_)
        slots_.Free(first, count);
}

bool QorGLVertexArena::Grow(QorDrawingSystem& system, int64_t needed, int32_t stride) {
    QOpenGLFunctions_3_3_Core& gl = *system.GL();
    const int64_t old = slots_.GetCapacity();
    // The added part alone can hold the needed run, however fragmented the old part is: from 65536
    // vertices, a request for 1000 gives max(131072, 65536, 66536) = 131072.
    const int64_t capacity = std::max({old * 2, kFirstCapacity, old + needed});
    // A draw names its first vertex as a GLint.
    if (capacity > kLargestCapacity)
        return false;
    const auto bytes = static_cast<GLsizeiptr>(capacity) * stride;
    // Errors left by earlier calls are drained first, or the check after glBufferData would blame
    // this allocation for them.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    unsigned grown = 0;
    gl.glGenBuffers(1, &grown);
    gl.glBindBuffer(GL_ARRAY_BUFFER, grown);
    gl.glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Nothing of the arena has changed yet, so a failed allocation leaves the old buffer and its
    // runs usable.
    if (gl.glGetError() != GL_NO_ERROR) {
        gl.glDeleteBuffers(1, &grown);
        return false;
    }
    if (buffer_ != 0) {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, buffer_);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, grown);
        gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, static_cast<GLsizeiptr>(old) * stride);
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        // The vertex arrays still pointed at the old name point again at their next draw: the new
        // name differs from it while both live.
        system.QueueBufferDeletion(owner_, buffer_);
    }
    buffer_ = grown;
    owner_ = system.GetContextKey();
    slots_.Grow(capacity);
    return true;
}

void QorGLVertexArena::Release(QorDrawingSystem& system) {
    if (buffer_ != 0)
        system.QueueBufferDeletion(owner_, buffer_);
    buffer_ = 0;
    owner_ = 0;
    slots_.Reset();
    ++generation_;
}
