#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

struct QorBooleanTriangle;

// A tree of boxes over a mesh's triangles for the classification's rays and the cutting's search
// for crossing pairs: a ray meets a few dozen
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

    // Calls visit(index) for every triangle of the tree whose padded box comes within margin of
    // the box [minimum, maximum]: a superset of those whose own bounds do.
    template <typename Visit>
    void ForEachNear(const QorVector& minimum, const QorVector& maximum, double margin, Visit&& visit) const {
        if (nodes_.empty())
            return;
        const double lo[3] = {minimum.x, minimum.y, minimum.z};
        const double hi[3] = {maximum.x, maximum.y, maximum.z};
        int32_t stack[128];
        int32_t depth = 0;
        stack[depth++] = 0;
        while (depth > 0) {
            const auto self = stack[--depth];
            const Node& node = nodes_[static_cast<size_t>(self)];
            bool apart = false;
            for (int a = 0; a < 3 && !apart; ++a)
                apart = node.hi[a] + margin < lo[a] || node.lo[a] - margin > hi[a];
            if (apart)
                continue;
            if (node.count > 0) {
                for (int32_t k = node.first; k < node.first + node.count; ++k)
                    visit(items_[static_cast<size_t>(k)]);
                continue;
            }
            stack[depth++] = node.first;
            stack[depth++] = self + 1;
        }
    }

private:
    struct Node {
        double lo[3];
        double hi[3];
        // A leaf: items_[first, first + count). Otherwise count 0, the first child follows the
        // node and the second is at first.
        int32_t first = 0;
        int32_t count = 0;
    };
    // Over items_[begin, end), already in space-filling order; the node's index.
    int32_t BuildNode(int32_t begin, int32_t end);

    std::vector<Node> nodes_;
    std::vector<int32_t> items_;
    // While building, per triangle index: the padded bounds.
    struct Box {
        double lo[3];
        double hi[3];
    };
    std::vector<Box> boxes_;
    // While building, the curve's code of each place of items_.
    std::vector<uint32_t> codes_;
};
