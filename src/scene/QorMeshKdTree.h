#pragma once

#include "scene/QorMeshTriangle.h"

#include <cstdint>
#include <vector>

// One node of a mesh k-d tree. A leaf (axis 0) lists its triangles; an inner node splits along
// axis 1 x, 2 y or 3 z at split, and keeps the triangles that cross the plane in a third child, so
// every triangle sits in exactly one node.
struct QorMeshKdNode {
    int32_t axis = 0;
    // Into the tree's node array; -1 for none.
    int32_t below = -1;
    int32_t straddle = -1;
    int32_t above = -1;
    double split = 0.0;
    // The box of the node's triangles, widened a little: a ray searches the node only over the part
    // of its interval inside it, which gives the same hits as searching it over the whole interval
    // (the straddle child in particular covers only a thin slab around the split).
    double low[3] = {0.0, 0.0, 0.0};
    double high[3] = {0.0, 0.0, 0.0};
    // Into the tree's triangle reference array (leaves only).
    int64_t first = 0;
    int32_t count = 0;
};

// The ternary k-d tree of one render mesh, over triangles the mesh owns and keeps alive. Splits
// are chosen by the surface-area heuristic or at the middle of the node's box.
class QorMeshKdTree {
public:
    // Depth clamped to 1..32, leaf size to 1..1024.
    void SetLimits(int32_t depthLimit, int32_t leafSize, bool surfaceAreaHeuristic = true);
    // With motion, moving triangles take part by their swept bounds.
    void Build(const std::vector<QorMeshTriangle>& triangles, bool motion);
    // Threads that may build subtrees of a large mesh beside the calling one, -1 for one fewer than
    // the processors (the default); the tree is the same for any number.
    static void SetBuildHelpers(int32_t helpers);
    void Clear();

    // Nearest hit (nearest true) or any hit within hit.distance.
    bool IntersectRay(const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit, bool nearest) const;
    // Clips [t0, t1] to the tree's box; false when the ray misses it.
    bool ClipRay(const QorRenderRay& ray, double& t0, double& t1) const;

    bool IsEmpty() const { return nodes_.empty(); }
    bool IsMotion() const { return motion_; }
    int32_t GetDepthLimit() const { return depthLimit_; }
    int32_t GetLeafSize() const { return leafSize_; }
    bool GetSurfaceAreaHeuristic() const { return surfaceAreaHeuristic_; }
    const std::vector<QorMeshKdNode>& GetNodes() const { return nodes_; }
    const std::vector<int32_t>& GetReferences() const { return references_; }
    size_t GetMemoryBytes() const;

    // A split candidate of the heuristic: a triangle's minimum (start) or maximum along the axis.
    struct Event {
        double position;
        int32_t triangle;
        int32_t end;
    };

private:
    struct BuildState;
    // A node's triangles and its events along each axis (sorted by position), with the same ranges
    // of the spare buffers its children's lists are written to.
    struct Lists {
        int32_t* group = nullptr;
        int32_t* groupSpare = nullptr;
        int64_t count = 0;
        Event* events[3] = {nullptr, nullptr, nullptr};
        Event* eventSpares[3] = {nullptr, nullptr, nullptr};
    };
    int32_t BuildNode(BuildState& build, const Lists& lists, int32_t depth);
    bool Traverse(int32_t node, const QorSurface* surface, const QorRenderRay& ray, const double inverse[3],
                  QorRenderHit& hit, bool nearest, double t0, double t1) const;

    const std::vector<QorMeshTriangle>* triangles_ = nullptr;
    std::vector<QorMeshKdNode> nodes_;
    std::vector<int32_t> references_;
    double min_[3] = {0.0, 0.0, 0.0};
    double max_[3] = {0.0, 0.0, 0.0};
    int32_t depthLimit_ = 8;
    int32_t leafSize_ = 8;
    bool surfaceAreaHeuristic_ = true;
    bool motion_ = false;
};
