#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

// What a triangulator of planar contours hands back: its points (x, y in the plane, z and w as
// they came) and three vertex indices per triangle, each below the vertex count. A record that no
// triangulator filled is empty.
struct QorTriangulation {
    std::vector<QorVector> vertices;
    std::vector<int32_t> triangles;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
};

// One edge of a contour outline: start and end point.
struct QorOutlineSegment {
    QorVector start;
    QorVector end;
};
