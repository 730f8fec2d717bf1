#pragma once

#include "core/QorSpanAllocator.h"

#include <cstdint>

class QorDrawingSystem;

// One buffer object that the small display meshes of a vertex layout share, each at its own run
// of vertices: the layout's vertex array stays pointed at it from draw to draw, so a draw costs
// no re-pointing of the attributes (which the driver validates again at every draw after it).
// The buffer grows by doubling, its contents copied on the GPU; a grown buffer has a new name.
class QorGLVertexArena {
public:
    // Streams longer than this keep a buffer of their own: a copy on growth would cost more than
    // the re-pointing it saves.
    static constexpr int32_t kLargestPlaced = 1 << 16;
    static constexpr int64_t kFirstCapacity = 1 << 16;
    static constexpr int64_t kLargestCapacity = int64_t{1} << 30;

    QorGLVertexArena() = default;
    QorGLVertexArena(const QorGLVertexArena&) = delete;
    QorGLVertexArena& operator=(const QorGLVertexArena&) = delete;

    // In the current context: places count vertices of stride bytes and uploads them. The first
    // vertex of the run, or -1 when the stream is too long or the GPU cannot hold the grown buffer.
    int64_t Place(QorDrawingSystem& system, const void* vertices, int32_t count, int32_t stride);
    // A run placed in this generation of the arena; any context, nothing of OpenGL is called.
    void Free(uint32_t generation, int64_t first, int32_t count);
    unsigned GetBuffer() const { return buffer_; }
    // Counts up whenever the arena is emptied, so a run placed before is not freed into it again.
    uint32_t GetGeneration() const { return generation_; }
    int64_t GetCapacity() const { return slots_.GetCapacity(); }
    int64_t GetFreeVertices() const { return slots_.GetFreeSlots(); }
    // Deletes the buffer (a context current) and forgets every run.
    void Release(QorDrawingSystem& system);

private:
    bool Grow(QorDrawingSystem& system, int64_t needed, int32_t stride);

    unsigned buffer_ = 0;
    uint32_t owner_ = 0;
    uint32_t generation_ = 1;
    QorSpanAllocator slots_;
};
