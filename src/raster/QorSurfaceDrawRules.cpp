/*
 * Turns the view's mode, the draw flags and the mesh's switches into a plan, settling lines and
 * points first and the face settings only when faces are drawn.
 */
#include "raster/QorSurfaceDrawRules.h"

QorSurfaceDrawPlan PlanSurfaceDraw(const QorSurfaceDrawView& view, int32_t flags, const QorSurfaceDrawMesh& mesh) {
    QorSurfaceDrawPlan plan;
    if (flags == 1 || flags == 2)
        plan.lineColor = QorLineColorSource::kSelectedEdges;
    else if (flags == 4)
        plan.lineColor = QorLineColorSource::kSelectedEdgesSurface;
    const bool wireframe = view.shadingMode == 0;
    plan.points = (wireframe || flags != 0) && !view.laserGrid;
    plan.edges = (wireframe || view.edgedFaces || flags != 0) && !view.laserGrid;
    plan.normals = !view.laserGrid;
    if (wireframe || !mesh.hasFaces)
        return plan;
    plan.faces = true;
    if (mesh.doubleSided)
        plan.cull = QorCullMode::kNone;
    else if (mesh.flipNormals)
        plan.cull = QorCullMode::kCounterClockwise;
    else
        plan.cull = QorCullMode::kClockwise;
    // forceSmooth wins even in flat mode 1: BuildNURBS sets it because it fills only the smooth
    // stream and records no material runs, which also rules out ranges.
    plan.smooth = (mesh.softShading && view.shadingMode != 1) || mesh.forceSmooth;
    plan.useRanges = !mesh.forceSmooth;
    plan.facesInBackground = view.laserGrid;
    return plan;
}
