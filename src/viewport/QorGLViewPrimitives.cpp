#include "viewport/QorGLViewPrimitives.h"

#include "raster/QorViewMath.h"
#include "viewport/QorDrawingSystem.h"
#include "scene/QorCurves.h"
#include "viewport/QorGLDrawCommands.h"
#include "viewport/QorGLGizmoMesh.h"

#include <cstring>

void QorGLViewPrimitives::DrawPoint(double x, double y, double size, const QorColor& color) {
    DrawPointWorld(math_.NormalizedToWorld(x, y), size, color);
}

void QorGLViewPrimitives::DrawPointWorld(const QorVector& point, double size, const QorColor& color) {
    system_.AddDrawCommand(new QorGLDrawPoints(system_, &point, 1, 1, color.r, color.g, color.b, color.a, size));
}

void QorGLViewPrimitives::DrawLine(double x0, double y0, double x1, double y1, double, bool, const QorColor& color) {
    DrawLineWorld(math_.NormalizedToWorld(x0, y0), math_.NormalizedToWorld(x1, y1), 1, false, color);
}

void QorGLViewPrimitives::DrawLineWorld(const QorVector& from, const QorVector& to, double, bool,
                                        const QorColor& color) {
    const QorVector pair[2] = {from, to};
    system_.AddDrawCommand(new QorGLDrawLines(system_, pair, 2, 1, color.r, color.g, color.b, color.a, false, false));
}

void QorGLViewPrimitives::AppendTransform(const QorMatrix& world) {
    // The walk sets a node's transform again before each of its surfaces; when the list sets it
    // already (to the same bits), the command would change nothing.
    const auto* last = static_cast<const QorGLDrawTransform*>(system_.GetLastWorldCommand());
    if (last != nullptr && std::memcmp(&last->GetMatrix(), &world, sizeof(QorMatrix)) == 0)
        return;
    system_.AddDrawCommand(new QorGLDrawTransform(system_, QorGLDrawTransform::kWorld, world));
}

void QorGLViewPrimitives::AppendLineList(const std::vector<QorVector>& pairs, const QorColor& color, bool onTop,
                                         bool seeThrough) {
    if (pairs.size() < 2)
        return;
    system_.AddDrawCommand(new QorGLDrawLines(system_, pairs, static_cast<int32_t>(pairs.size() / 2), color.r, color.g,
                                              color.b, color.a, onTop, seeThrough));
}

void QorGLViewPrimitives::AppendGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                                          const QorVector& viewDirection, const QorColor& color, bool seeThrough) {
    system_.AddDrawCommand(new QorGLGizmoMesh(system_, shape, position, transform, viewDirection, color, seeThrough));
}

void QorGLViewPrimitives::AppendCurves(const QorCurves& curves, const QorColor& nodeColor, bool showStartPoints,
                                       bool selected) {
    system_.AddDrawCommand(new QorGLDrawMaterial(system_, nodeColor.r, nodeColor.g, nodeColor.b, 1.0f));
    // The display object's id and the changed flag are the drawing's cache of the resource, not its data.
    system_.AddDrawCommand(
        new QorGLDrawCurves(system_, const_cast<QorCurves*>(&curves), nodeColor, showStartPoints, selected));
}

void QorGLViewPrimitives::AppendEditedSurface(QorSurface* surface, int32_t mode) {
    if (surface != nullptr)
        system_.AddDrawCommand(new QorGLDrawEditedSurface(system_, surface, mode));
}

void QorGLViewPrimitives::AppendMaterial(int32_t nodeId, int32_t materialId) {
    system_.AddDrawCommand(new QorGLDrawMaterial(system_, nodeId, materialId));
}

void QorGLViewPrimitives::AppendNodeMaterial(const QorWorldNode& node, int32_t materialId) {
    // A node's surfaces of one material ask for it one after the other: the material the list sets
    // last, made for the same node and material within this walk, is already the one they are drawn in.
    const auto* last = static_cast<const QorGLDrawMaterial*>(system_.GetLastMaterialCommand());
    if (last != nullptr && last->GetNode() == &node && last->GetNodeId() == node.GetId() &&
        last->GetMaterialId() == materialId)
        return;
    system_.AddDrawCommand(new QorGLDrawMaterial(system_, node, materialId));
}

void QorGLViewPrimitives::AppendColorMaterial(const QorColor& color) {
    system_.AddDrawCommand(new QorGLDrawMaterial(system_, color.r, color.g, color.b, color.a));
}

void QorGLViewPrimitives::AppendSurface(const QorSurface& surface, const QorSurfaceInfo* info, int32_t highlight,
                                        bool asBox) {
    // The display slot and the changed flags are the drawing's cache of the surface, not its data.
    system_.AddDrawCommand(new QorGLDrawSurface(system_, const_cast<QorSurface*>(&surface),
                                                const_cast<QorSurfaceInfo*>(info), highlight, asBox ? 1 : 0));
}

void QorGLViewPrimitives::AppendEditedCurves(QorCurves* curves) {
    if (curves != nullptr)
        system_.AddDrawCommand(new QorGLDrawEditedCurves(system_, curves));
}
