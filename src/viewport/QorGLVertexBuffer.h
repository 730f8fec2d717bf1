#pragma once

#include "raster/QorDisplayStream.h"

#include <cstdint>
#include <utility>
#include <vector>

class QorDrawingSystem;

// One vertex stream of a display mesh on the GPU and its ranges: a run of the buffer that the small
// streams of its layout share (QorGLVertexArena), or one buffer object of its own however long the
// stream (no split, no cap). It draws through the vertex array that every stream of its layout
// shares in the context (vertex arrays are not shared between contexts), pointed at its buffer: a
// mesh costs no vertex array of its own in each of the four views, and the small ones no
// re-pointing either.
class QorGLVertexBuffer {
public:
    enum Layout : int32_t { kLine = 0, kFace = 1, kColor = 2 };

    QorGLVertexBuffer(QorDrawingSystem& system, Layout layout) : system_(system), layout_(layout) {}
    QorGLVertexBuffer(const QorGLVertexBuffer&) = delete;
    QorGLVertexBuffer& operator=(const QorGLVertexBuffer&) = delete;
    ~QorGLVertexBuffer();

    // In the current context. False when the GPU cannot hold the stream: one line is logged and the
    // buffer draws nothing.
    bool Upload(const void* vertices, int32_t count, std::vector<QorRangeEntry> ranges);
    template <typename Vertex> bool Upload(const QorVertexStream<Vertex>& stream) {
        return Upload(stream.vertices.data(), static_cast<int32_t>(stream.vertices.size()), stream.ranges);
    }

    // Rewrites count vertices from first on (the vertices are the stream's from first), in the
    // current context; false outside the buffer.
    bool UpdateRange(const void* vertices, int32_t first, int32_t count);

    // Draws the whole stream, or by its ranges: material entries apply their material object (or
    // put back the material set before the draw), shading entries set smooth or flat, runs draw
    // the next vertices. An empty range list then draws nothing.
    void Draw(unsigned primitive, bool forceSmooth, bool useRanges);

    // Position and colour vertices drawn once from memory: a buffer made for this draw only.
    static void DrawFromMemory(QorDrawingSystem& system, unsigned primitive, const QorColorVertex* vertices,
                               int32_t count);

    int32_t GetVertexCount() const { return count_; }
    int64_t GetByteSize() const;
    bool IsUploaded() const { return Buffer() != 0; }
    // Whether the stream lies in its layout's shared buffer.
    bool IsPlaced() const { return placed_ >= 0; }
    static int32_t Stride(Layout layout);

private:
    bool Bind();
    void DrawRun(unsigned primitive, int32_t first, int32_t count);
    // The buffer the stream is in now (the shared one grows into a new name); 0 for none.
    unsigned Buffer() const;
    void Free();

    QorDrawingSystem& system_;
    Layout layout_;
    unsigned buffer_ = 0;
    // The first vertex of the run in the shared buffer, and the shared buffer's generation; -1 when
    // the stream has a buffer of its own.
    int64_t placed_ = -1;
    uint32_t generation_ = 0;
    // The context that made the buffer: only it deletes it (see QorDrawingSystem::QueueBufferDeletion).
    uint32_t owner_ = 0;
    int32_t count_ = 0;
    std::vector<QorRangeEntry> ranges_;
};
