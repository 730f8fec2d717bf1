#pragma once

#include "raster/QorEditedSurfaceDisplay.h"
#include "raster/QorGLRenderObject.h"
#include "viewport/QorGLVertexBuffer.h"

#include <memory>
#include <vector>

class QorDrawingSystem;
class QorSurface;

// The cached display mesh of the surface open in a surface editor (render-object kind 3), built for
// one mode (QorEditedSurfaceDisplay). Unlike the node's mesh it keeps its streams on the CPU: the
// editors rewrite moved elements and changed colours in place, and the next draw sends only the
// rewritten ranges (the whole stream when more than a quarter of it changed). Drawn in the
// surface's own coordinates under the world transform set before it.
class QorGLEditedSurfaceMesh : public QorGLRenderObject {
public:
    static constexpr float kPointSize = 4.0f;
    static constexpr float kSmoothPointSize = 6.0f;

    QorGLEditedSurfaceMesh(QorDrawingSystem& system, QorSurface* surface, int32_t mode);
    ~QorGLEditedSurfaceMesh() override;

    bool Build() override;
    bool Draw();

    // What the editors call after changing the surface (see QorEditedSurfaceDisplay): false when
    // the mesh must be built again, which the next kind-3 command does once the surface is marked
    // for it. A successful geometry update leaves the surface's rebuild mark cleared.
    bool UpdateVertices(const std::vector<int32_t>& indices, const QorPolyLocalNormals::ChangedPlaces* known = nullptr);
    bool UpdatePatches(const std::vector<int32_t>& indices);
    bool UpdateColors();

    const QorSurface* GetSurface() const { return surface_; }
    int32_t GetMode() const { return mode_; }
    const QorEditedSurfaceDisplay::QorEditedSurfaceMeshData& GetData() const { return data_; }
    int64_t GetGPUBytes() const;
    // Bytes sent to the GPU since the build: a test of the partial uploads.
    int64_t GetUploadedBytes() const { return uploadedBytes_; }

private:
    void Upload();
    QorEditedSurfaceDisplay::QorEditedSurfaceInputs Inputs() const;

    QorDrawingSystem& system_;
    QorSurface* surface_;
    int32_t mode_;
    QorEditedSurfaceDisplay::QorEditedSurfaceMeshData data_;
    bool uploaded_ = false;
    int64_t uploadedBytes_ = 0;
    std::unique_ptr<QorGLVertexBuffer> buffers_[3];
};
