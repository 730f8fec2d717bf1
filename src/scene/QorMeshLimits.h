#pragma once

#include <cstdint>

// What the render settings say about building render meshes: below which triangle counts a mesh
// skips the box test of its bounding volume and its search structure, and the sizes of the grid and
// the k-d tree. The renderer hands them to QorSurfaceMesh before it builds a frame's meshes.
struct QorMeshLimits {
    int32_t boundingVolumeThreshold = 8;
    int32_t accelerationThreshold = 16;
    double gridRatio = 15.0;
    int32_t gridMinimum = 8;
    int32_t gridMaximum = 64;
    int32_t kdLeafSize = 8;
    int32_t kdDepthLimit = 8;
    bool kdSurfaceAreaHeuristic = true;
};
