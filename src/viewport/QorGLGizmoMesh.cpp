/*
 * Builds a shape's triangles from the stored parameters on each execution and draws them straight
 * from memory, so no GPU buffer is kept between frames. The shape's vertices are passed on as
 * line-command vertices by a pointer cast, which the layout checks below guard.
 */
#include "viewport/QorGLGizmoMesh.h"

#include "raster/QorDisplayStream.h"
#include "raster/QorGizmoShapes.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLStateGuard.h"
#include "viewport/QorGLVertexBuffer.h"

#include <cstddef>

// The shapes' vertices go to the GPU as the position and colour layout of the line commands.
static_assert(sizeof(QorGizmoShapes::Vertex) == sizeof(QorColorVertex));
static_assert(offsetof(QorGizmoShapes::Vertex, color) == offsetof(QorColorVertex, color));

// The preference is read once here, so changing it later does not affect a command already made.
QorGLGizmoMesh::QorGLGizmoMesh(QorDrawingSystem& system, int32_t shape, const QorVector& position,
                               const QorMatrix& transform, const QorVector& viewDirection, const QorColor& color,
                               bool seeThrough)
    : QorGLDrawCommand(system), shape_(shape), position_(position), transform_(transform),
      viewDirection_(viewDirection), color_(color),
      seeThrough_(seeThrough && QorDrawingSystem::UsesHelperTransparency()) {}

bool QorGLGizmoMesh::Execute() {
    QorGizmoShapes::Placement placement;
    placement.position = position_;
    placement.transform = transform_;
    placement.viewDirection = viewDirection_;
    placement.color = color_;
    const std::vector<QorGizmoShapes::Vertex> vertices = QorGizmoShapes::Build(shape_, placement);
    // Leaves before the device state is touched when the shape yields no triangles.
    if (vertices.empty())
        return false;
    // This points into the local vector, which must stay alive and unchanged until the last draw
    // below.
    const auto* data = reinterpret_cast<const QorColorVertex*>(vertices.data());
    const auto count = static_cast<int32_t>(vertices.size());
    QorGLStateGuard guard(system_);
    QorGLDeviceState& state = system_.State();
    state.lighting = false;
    state.smooth = true;
    state.cull = QorCullMode::kNone;
    state.specularEnable = false;
    state.texture = 0;
    QorGLVertexBuffer::DrawFromMemory(system_, GL_TRIANGLES, data, count);
    if (seeThrough_) {
        // The first pass draws with the depth test as it stood. This one ignores depth and blends
        // by alpha, so it also covers the parts already visible.
        state.alphaBlend = true;
        state.blendSourceAlpha = true;
        state.depthAlways = true;
        QorGLVertexBuffer::DrawFromMemory(system_, GL_TRIANGLES, data, count);
    }
    return true;
}
