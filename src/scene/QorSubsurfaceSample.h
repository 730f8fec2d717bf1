#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

// One subsurface sample point of a render mesh: where it lies (render space), the normal of its
// triangle, the irradiance the frame measured there, its share of the surface's area (negative
// while relaxation has frozen it) and its triangle.
struct QorSubsurfaceSample {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float irradiance[3] = {0.0f, 0.0f, 0.0f};
    float area = 0.0f;
    int32_t triangle = -1;
    int32_t spare = 0;
};

// One node of the sample octree. An inner node (count -1) names up to eight children by index
// (-1 where a child is empty); a leaf holds `count` samples, listed from `first` in the octree's
// sample order. The aggregates are the area-weighted irradiance, the irradiance-weighted position
// and the summed area of everything below.
struct QorSubsurfaceNode {
    int32_t children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t first = 0;
    int32_t count = 0;
    float irradiance[3] = {0.0f, 0.0f, 0.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
    float area = 0.0f;

    bool IsInner() const { return count < 0; }
};

// An octree over a set of samples: its nodes (the root first), the sample indices of its leaves and
// the box of the sample positions. The samples themselves stay with their owner.
struct QorSubsurfaceOctree {
    // Beyond this depth a node stays a leaf however many samples share it.
    static constexpr int32_t kMaxDepth = 24;
    static constexpr int32_t kLeafSize = 8;

    std::vector<QorSubsurfaceNode> nodes;
    std::vector<int32_t> order;
    QorVector minimum{0.0, 0.0, 0.0, 1.0};
    QorVector maximum{0.0, 0.0, 0.0, 1.0};

    bool Empty() const { return nodes.empty(); }
    // The child's half of the box, bit 0 of k choosing the upper x half, bit 1 y, bit 2 z.
    static void ChildBox(int k, const QorVector& minimum, const QorVector& maximum, QorVector& childMinimum,
                         QorVector& childMaximum);
};
