#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

struct QorBooleanTriangle;

// A tree of boxes over a mesh's triangles for the classification's rays: a ray meets a few dozen
// boxes where a walk through a uniform grid over a surface meets hundreds of cells and their
// triangles. The boxes are padded beyond rounding, so every triangle whose ray test can succeed is
// tested, and each triangle sits in one leaf, so it is tested once.
class QorBooleanBoxTree {
public:
    static constexpr int32_t kLeafSize = 4;

    void Clear();
    // Over the given triangles of the mesh (their bounds must be set).
    void Build(const std::vector<QorBooleanTriangle>& triangles, std::vector<int32_t> indices);
    bool IsEmpty() const { return nodes_.empty(); }
    // The triangles among the tree's that the ray from origin along direction crosses. Reads
    // nothing but the tree and the triangles, so rays may be cast from several threads at once.
    int32_t CountHits(const std::vector<QorBooleanTriangle>& triangles, const QorVector& origin,
                      const QorVector& direction) const;

private:
    struct Node {
        double lo[3];
        double hi[3];
        // A leaf: items_[first, first + count). Otherwise count 0, the first child follows the
        // node and the second is at first.
        int32_t first = 0;
        int32_t count = 0;
    };
    int32_t BuildNode(const std::vector<QorBooleanTriangle>& triangles, int32_t begin, int32_t end);

    std::vector<Node> nodes_;
    std::vector<int32_t> items_;
    std::vector<double> centres_;
};
