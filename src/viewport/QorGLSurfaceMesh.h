#pragma once

#include "raster/QorGLRenderObject.h"
#include "raster/QorSurfaceMeshData.h"
#include "viewport/QorGLVertexBuffer.h"

#include <optional>

class QorDrawingSystem;
class QorSurface;

// The cached display mesh of one surface (render-object kind 2). Build makes the streams on the
// CPU (BuildSurfaceMesh); they go to the GPU at the first draw, in a view's context, and the CPU
// copy is dropped then. Draw picks what to show by the view's shading mode and the draw flags
// (PlanSurfaceDraw).
class QorGLSurfaceMesh : public QorGLRenderObject {
public:
    QorGLSurfaceMesh(QorDrawingSystem& system, const QorSurface* surface, bool box);
    ~QorGLSurfaceMesh() override;

    // The streams Upload sends: the line streams, the flat faces, the smooth faces.
    enum Streams : uint8_t { kLineStreams = 1, kFlatStream = 2, kSmoothStream = 4, kAllStreams = 7 };

    bool Build() override;
    bool Draw(int32_t flags);
    // Sends those of the streams that are not on the GPU yet (Draw sends what is left). A node's
    // surfaces sent stream by stream lie one after another in the shared buffers, so that their
    // draws of one state in a row join into one call.
    void Upload(uint8_t streams);
    // Every stream sent, or none to send.
    bool IsSent() const { return uploaded_ == kAllStreams || !data_.built; }
    // Asks for the cache lines Draw reads.
    void Prefetch() const {
        const auto* bytes = reinterpret_cast<const char*>(this);
        for (size_t at = 0; at < sizeof(*this); at += 64)
            __builtin_prefetch(bytes + at);
    }

    const QorSurfaceMeshData& GetData() const { return data_; }
    // Whether it was built as the box outline.
    bool IsBox() const { return box_; }
    // Bytes the mesh holds on the GPU once drawn.
    int64_t GetGPUBytes() const;

private:
    QorDrawingSystem& system_;
    const QorSurface* surface_;
    bool box_;
    QorSurfaceMeshData data_;
    // The streams sent, of Streams.
    uint8_t uploaded_ = 0;
    // Held in the mesh itself: a frame reads them for every surface it draws, and apart from the mesh
    // each was a memory access of its own.
    std::optional<QorGLVertexBuffer> points_, edges_, normals_, flatFaces_, smoothFaces_;
};
