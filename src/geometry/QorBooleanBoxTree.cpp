/*
 * Builds a flat binary tree of padded boxes over a set of mesh triangles and counts the triangles
 * a ray hits. Build pads the bounds, sorts the triangles along a Z-order curve through their box
 * centres and lets BuildNode split that order recursively. CountHits walks the node array with a
 * small stack and leaves the exact answer to each triangle's own ray test. The tree keeps indices,
 * not triangles, so CountHits must be given the array the tree was built from, in the same order.
 */
#include "geometry/QorBooleanBoxTree.h"

#include "geometry/QorBooleanMesh.h"
#include "geometry/QorVectorAxis.h"
#include "platform/QorLargePages.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Beyond the rounding of a ray test's hit point, for coordinates up to the engine's bound.
double PadFor(double magnitude) {
    // The fixed part gives thickness to flat boxes near zero; the other part grows with the
    // coordinate, as double rounding does. At 1000 the pad is 1.1e-6.
    return 1e-7 + 1e-9 * magnitude;
}

} // namespace

void QorBooleanBoxTree::Clear() {
    nodes_.clear();
    items_.clear();
}

void QorBooleanBoxTree::Build(const std::vector<QorBooleanTriangle>& triangles, std::vector<int32_t> indices) {
    Clear();
    items_ = std::move(indices);
    if (items_.empty())
        return;
    // The items in the order of a curve through the cells of a fine lattice over their centres:
    // halving that order gives compact halves, with one sort instead of a partition per level.
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    // Indexed by triangle index, not by place in items_, so it must span the whole mesh even when
    // few indices are given.
    if (boxes_.size() < triangles.size()) {
        boxes_.clear();
        QorLargePages::Reserve(boxes_, triangles.size());
        boxes_.resize(triangles.size());
    }
    for (int32_t i : items_) {
        const QorBooleanTriangle& t = triangles[static_cast<size_t>(i)];
        Box& box = boxes_[static_cast<size_t>(i)];
        for (int a = 0; a < 3; ++a) {
            const double l = QorVectorAxis(t.minimum, a), h = QorVectorAxis(t.maximum, a);
            const double pad = PadFor(std::max(std::fabs(l), std::fabs(h)));
            box.lo[a] = l - pad;
            box.hi[a] = h + pad;
            // These bounds enclose the box centres, not the boxes, so the lattice below is spread
            // over just the range the centres use.
            lo[a] = std::min(lo[a], 0.5 * (l + h));
            hi[a] = std::max(hi[a], 0.5 * (l + h));
        }
    }
    std::vector<uint64_t> keys;
    QorLargePages::Fill(keys, items_.size(), uint64_t{0});
    for (size_t k = 0; k < items_.size(); ++k) {
        const QorBooleanTriangle& t = triangles[static_cast<size_t>(items_[k])];
        uint64_t code = 0;
        uint32_t cell[3];
        for (int a = 0; a < 3; ++a) {
            const double extent = hi[a] - lo[a];
            // When all centres share a coordinate the extent is 0, and the test avoids dividing by
            // it.
            const double f = extent > 0.0
                                 ? (0.5 * (QorVectorAxis(t.minimum, a) + QorVectorAxis(t.maximum, a)) - lo[a]) / extent
                                 : 0.0;
            cell[a] = static_cast<uint32_t>(std::clamp(f, 0.0, 1.0) * 1023.0);
        }
        // Interleaves the three 10-bit cells into 30 bits, highest bits first and x before y
        // before z. Cell (1, 0, 1) becomes binary 101, which is 5.
        for (int bit = 9; bit >= 0; --bit)
            for (int a = 0; a < 3; ++a)
                code = code << 1 | ((cell[a] >> bit) & 1U);
        // With the index in the low half, one sort orders by code and breaks ties by index, so the
        // order does not depend on the sort's handling of equal codes.
        keys[k] = code << 32 | static_cast<uint32_t>(items_[k]);
    }
    std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k < items_.size(); ++k)
        items_[k] = static_cast<int32_t>(keys[k] & 0xFFFFFFFFULL);
    codes_.resize(keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        codes_[k] = static_cast<uint32_t>(keys[k] >> 32);
    // An estimate: splits by code can leave leaves with fewer than kLeafSize triangles, so nodes_
    // may still grow past it.
    QorLargePages::Reserve(nodes_, 2 * items_.size() / kLeafSize + 2);
    BuildNode(0, static_cast<int32_t>(items_.size()));
    boxes_.clear();
    boxes_.shrink_to_fit();
    codes_.clear();
    codes_.shrink_to_fit();
}

int32_t QorBooleanBoxTree::BuildNode(int32_t begin, int32_t end) {
    const auto index = static_cast<int32_t>(nodes_.size());
    // The slot is taken before the children are built, so the left child lands at index + 1, where
    // the walks look for it. It is filled through the index at the end because the recursion can
    // reallocate nodes_.
    nodes_.emplace_back();
    Node node;
    if (end - begin <= kLeafSize) {
        for (int a = 0; a < 3; ++a) {
            node.lo[a] = INFINITY;
            node.hi[a] = -INFINITY;
        }
        for (int32_t k = begin; k < end; ++k) {
            const Box& box = boxes_[static_cast<size_t>(items_[static_cast<size_t>(k)])];
            for (int a = 0; a < 3; ++a) {
                node.lo[a] = std::min(node.lo[a], box.lo[a]);
                node.hi[a] = std::max(node.hi[a], box.hi[a]);
            }
        }
        node.first = begin;
        node.count = end - begin;
        nodes_[static_cast<size_t>(index)] = node;
        return index;
    }
    // Split where the highest bit the range's codes differ in turns to 1, so each half holds
    // whole cells of the curve; a range of one code is halved.
    int32_t middle = begin + (end - begin) / 2;
    const uint32_t first = codes_[static_cast<size_t>(begin)], last = codes_[static_cast<size_t>(end - 1)];
    if (first != last) {
        // For codes from 4 to 7 the highest differing bit is 2 and the prefix is 4: codes 4 and 5
        // go left, 6 and 7 right. The first code falls left and the last right, so neither half is
        // empty and the recursion ends.
        const uint32_t bit = uint32_t{1} << (31 - std::countl_zero(first ^ last));
        const uint32_t prefix = first & ~(bit - 1);
        middle = static_cast<int32_t>(
            std::partition_point(codes_.begin() + begin, codes_.begin() + end,
                                 [prefix, bit](uint32_t code) { return (code & ~(bit - 1)) == prefix; }) -
            codes_.begin());
    }
    const int32_t left = BuildNode(begin, middle);
    const int32_t right = BuildNode(middle, end);
    // These references are taken after both recursive calls, since either call could move the
    // array.
    const Node& l = nodes_[static_cast<size_t>(left)];
    const Node& r = nodes_[static_cast<size_t>(right)];
    for (int a = 0; a < 3; ++a) {
        node.lo[a] = std::min(l.lo[a], r.lo[a]);
        node.hi[a] = std::max(l.hi[a], r.hi[a]);
    }
    node.first = right;
    node.count = 0;
    nodes_[static_cast<size_t>(index)] = node;
    return index;
}

int32_t QorBooleanBoxTree::CountHits(const std::vector<QorBooleanTriangle>& triangles, const QorVector& origin,
                                     const QorVector& direction) const {
    if (nodes_.empty())
        return 0;
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    double inverse[3];
    // The 0 for a parallel axis is a filler that meets does not use; it tests such an axis by
    // position alone.
    for (int a = 0; a < 3; ++a)
        inverse[a] = d[a] != 0.0 ? 1.0 / d[a] : 0.0;
    auto meets = [&](const Node& node) {
        // Starting at 0 leaves out boxes wholly behind the origin.
        double t0 = 0.0, t1 = INFINITY;
        for (int a = 0; a < 3; ++a) {
            if (d[a] == 0.0) {
                if (o[a] < node.lo[a] || o[a] > node.hi[a])
                    return false;
                continue;
            }
            double ta = (node.lo[a] - o[a]) * inverse[a], tb = (node.hi[a] - o[a]) * inverse[a];
            if (ta > tb)
                std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        return t0 <= t1;
    };
    int32_t hits = 0;
    // Each level adds at most one waiting node. There are at most 30 levels split by code bits and
    // about 29 more by halving equal codes, well under 128.
    int32_t stack[128];
    int32_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& node = nodes_[static_cast<size_t>(stack[--depth])];
        if (!meets(node))
            continue;
        if (node.count > 0) {
            for (int32_t k = node.first; k < node.first + node.count; ++k)
                if (triangles[static_cast<size_t>(items_[static_cast<size_t>(k)])].RayHits(origin, direction))
                    ++hits;
            continue;
        }
        const auto self = static_cast<int32_t>(&node - nodes_.data());
        stack[depth++] = node.first;
        stack[depth++] = self + 1;
    }
    return hits;
}
