/*
 * Moves vertices by the drag's total vector, scaled by a falloff over distances that are computed
 * once at the drag's begin and then looked up by vertex index.
 */
#include "raster/tools/QorEditorToolMagnet.h"

#include "scene/QorSurfacePolygonal.h"

#include <cmath>

void QorEditorToolMagnet::BeginPolygonal(const QorMatrix& frame, const QorSurfacePolygonal& surface) {
    QorEditorTool::BeginPolygonal(frame, surface);
    // The base call has to come first: it makes the copy that is dereferenced here and carries the
    // seed marks.
    ComputeSelectionDistances(*polygonalCopy_, surface, space == kSpaceEdges, elementMode);
}

void QorEditorToolMagnet::ApplyToVertex(QorEditorView*, QorSurfacePolygonal* output, int32_t index, double, int32_t) {
    if (output == nullptr || polygonalCopy_ == nullptr || index < 0 ||
        index >= static_cast<int32_t>(distances_.size()) || index >= output->GetVertexCount() ||
        index >= polygonalCopy_->GetVertexCount())
        return;
    const double d = distances_[static_cast<size_t>(index)];
    // Drops unreached vertices (-1) and keeps d / range below 1; with range 0 nothing passes, so
    // there is no division by zero.
    if (d < -0.5 || !(d < range))
        return;
    const double f = FalloffFactor(falloff, d / range);
    const QorVector& start = polygonalCopy_->GetVertices()[static_cast<size_t>(index)].position;
    const QorVector moved(start.x + moveVector.x * f, start.y + moveVector.y * f, start.z + moveVector.z * f, start.w);
    if (std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z))
        output->GetVertices()[static_cast<size_t>(index)].position = moved;
}
