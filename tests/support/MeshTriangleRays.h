#pragma once

#include "scene/QorMeshTriangle.h"

#include <vector>

// The answer the mesh structures must give: every triangle tried in order. For the nearest hit the
// hit keeps the closest; otherwise the first hit answers.
inline bool TryEveryTriangle(const std::vector<QorMeshTriangle>& triangles, const QorRenderRay& ray, QorRenderHit& hit,
                             bool nearest) {
    bool found = false;
    for (const QorMeshTriangle& triangle : triangles) {
        if (triangle.Intersect(nullptr, ray, hit, 0)) {
            if (!nearest)
                return true;
            found = true;
        }
    }
    return found;
}
