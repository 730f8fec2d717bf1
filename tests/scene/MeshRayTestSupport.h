#pragma once

// Rays and hand-placed triangles for the tests of the mesh surface and its search structures.

#include "scene/QorSurfaceMesh.h"

namespace mesh_ray {

inline QorRenderRay MakeRay(double ox, double oy, double oz, double dx, double dy, double dz, double time = 0.0) {
    QorRenderRay ray;
    ray.origin = QorVector(ox, oy, oz, 1.0);
    ray.direction = QorVector(dx, dy, dz, 0.0).Normalized();
    ray.direction.w = 0.0;
    ray.time = time;
    return ray;
}

} // namespace mesh_ray
