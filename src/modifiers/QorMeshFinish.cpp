/*
 * Closes a deformation: seams and normals are settled first, then the bounding volume is refitted
 * to the final positions.
 */
#include "modifiers/QorMeshFinish.h"

#include "core/QorMatrix.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfacePolygonal.h"

void QorMeshFinish::RebuildVolume(QorSurface& surface, const QorSurface& input) {
    QorBoundingVolume* volume = surface.GetBoundingVolume();
    if (volume == nullptr)
        return;
    const QorBoundingVolume* inputVolume = input.GetBoundingVolume();
    // An input without a volume leaves the surface's own volume type in place; only the box is
    // renewed.
    volume->SetFromBox(inputVolume != nullptr ? inputVolume->GetType() : volume->GetType(),
                       surface.GetBoundingBox(MatrixIdentity()));
}

void QorMeshFinish::SettleMovedVertices(QorSurfacePolygonal& surface) {
    surface.AverageLinkedVertices();
    surface.ComputeTriangleNormals();
    surface.ComputeVertexNormals();
}
