#include "geometry/QorBooleanBoxTree.h"

#include "geometry/QorBooleanMesh.h"

#include <algorithm>
#include <cmath>

namespace {

double Axis(const QorVector& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Beyond the rounding of a ray test's hit point, for coordinates up to the engine's bound.
double PadFor(double magnitude) {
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
    build_.resize(triangles.size());
    for (int32_t i : items_) {
        const QorBooleanTriangle& t = triangles[static_cast<size_t>(i)];
        Item& item = build_[static_cast<size_t>(i)];
        for (int a = 0; a < 3; ++a) {
            const double lo = Axis(t.minimum, a), hi = Axis(t.maximum, a);
            const double pad = PadFor(std::max(std::fabs(lo), std::fabs(hi)));
            item.lo[a] = lo - pad;
            item.hi[a] = hi + pad;
            item.centre[a] = 0.5 * (lo + hi);
        }
    }
    nodes_.reserve(2 * items_.size() / kLeafSize + 2);
    BuildNode(0, static_cast<int32_t>(items_.size()));
    build_.clear();
    build_.shrink_to_fit();
}

int32_t QorBooleanBoxTree::BuildNode(int32_t begin, int32_t end) {
    const auto index = static_cast<int32_t>(nodes_.size());
    nodes_.emplace_back();
    Node node;
    double centreLo[3], centreHi[3];
    for (int a = 0; a < 3; ++a) {
        node.lo[a] = centreLo[a] = INFINITY;
        node.hi[a] = centreHi[a] = -INFINITY;
    }
    for (int32_t k = begin; k < end; ++k) {
        const Item& item = build_[static_cast<size_t>(items_[static_cast<size_t>(k)])];
        for (int a = 0; a < 3; ++a) {
            node.lo[a] = std::min(node.lo[a], item.lo[a]);
            node.hi[a] = std::max(node.hi[a], item.hi[a]);
            centreLo[a] = std::min(centreLo[a], item.centre[a]);
            centreHi[a] = std::max(centreHi[a], item.centre[a]);
        }
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (centreHi[a] - centreLo[a] > centreHi[axis] - centreLo[axis])
            axis = a;
    if (end - begin <= kLeafSize || !(centreHi[axis] > centreLo[axis])) {
        node.first = begin;
        node.count = end - begin;
        nodes_[static_cast<size_t>(index)] = node;
        return index;
    }
    const int32_t middle = begin + (end - begin) / 2;
    std::nth_element(items_.begin() + begin, items_.begin() + middle, items_.begin() + end,
                     [this, axis](int32_t p, int32_t q) {
                         const double cp = build_[static_cast<size_t>(p)].centre[axis];
                         const double cq = build_[static_cast<size_t>(q)].centre[axis];
                         return cp < cq || (cp == cq && p < q);
                     });
    BuildNode(begin, middle);
    node.first = BuildNode(middle, end);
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
    for (int a = 0; a < 3; ++a)
        inverse[a] = d[a] != 0.0 ? 1.0 / d[a] : 0.0;
    auto meets = [&](const Node& node) {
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
