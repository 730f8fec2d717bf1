#include "scene/QorMeshKdTree.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kSplitMargin = 1e-14;

double Component(const QorVector& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

void QorMeshKdTree::SetLimits(int32_t depthLimit, int32_t leafSize) {
    depthLimit_ = std::clamp(depthLimit, 1, 32);
    leafSize_ = std::clamp(leafSize, 1, 1024);
}

void QorMeshKdTree::Clear() {
    nodes_.clear();
    references_.clear();
    triangles_ = nullptr;
}

void QorMeshKdTree::Build(const std::vector<QorMeshTriangle>& triangles, bool motion) {
    Clear();
    triangles_ = &triangles;
    if (triangles.empty() || triangles.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return;
    for (int axis = 0; axis < 3; ++axis) {
        min_[axis] = std::numeric_limits<double>::max();
        max_[axis] = -std::numeric_limits<double>::max();
    }
    std::vector<int32_t> all(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        all[i] = static_cast<int32_t>(i);
        const QorVector low = triangles[i].GetMinCorner(motion), high = triangles[i].GetMaxCorner(motion);
        for (int axis = 0; axis < 3; ++axis) {
            min_[axis] = std::min(min_[axis], Component(low, axis));
            max_[axis] = std::max(max_[axis], Component(high, axis));
        }
    }
    references_.reserve(triangles.size());
    BuildNode(all, 0, motion);
}

int32_t QorMeshKdTree::BuildNode(std::vector<int32_t>& group, int32_t depth, bool motion) {
    const int32_t index = static_cast<int32_t>(nodes_.size());
    nodes_.emplace_back();
    const std::vector<QorMeshTriangle>& triangles = *triangles_;
    const int64_t count = static_cast<int64_t>(group.size());
    if (count == 0)
        return index;
    if (count <= leafSize_ || depth > depthLimit_) {
        nodes_[index].first = static_cast<int64_t>(references_.size());
        nodes_[index].count = static_cast<int32_t>(count);
        references_.insert(references_.end(), group.begin(), group.end());
        return index;
    }
    double low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::numeric_limits<double>::max();
        high[axis] = -std::numeric_limits<double>::max();
    }
    for (int32_t reference : group) {
        const QorVector a = triangles[reference].GetMinCorner(motion), b = triangles[reference].GetMaxCorner(motion);
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], Component(a, axis));
            high[axis] = std::max(high[axis], Component(b, axis));
        }
    }
    const double ex = high[0] - low[0], ey = high[1] - low[1], ez = high[2] - low[2];
    int axis = 0;
    if (ey > ex && ey > ez)
        axis = 1;
    else if (ez > ex && ez > ey)
        axis = 2;
    const double split = 0.5 * (low[axis] + high[axis]);
    std::vector<int32_t> below, straddle, above;
    for (int32_t reference : group) {
        const double a = Component(triangles[reference].GetMinCorner(motion), axis);
        const double b = Component(triangles[reference].GetMaxCorner(motion), axis);
        if (b < split - kSplitMargin)
            below.push_back(reference);
        else if (a > split + kSplitMargin)
            above.push_back(reference);
        else
            straddle.push_back(reference);
    }
    group.clear();
    group.shrink_to_fit();
    const int32_t belowChild = BuildNode(below, depth + 1, motion);
    const int32_t straddleChild = BuildNode(straddle, depth + 1, motion);
    const int32_t aboveChild = BuildNode(above, depth + 1, motion);
    QorMeshKdNode& node = nodes_[index];
    node.axis = axis + 1;
    node.split = split;
    node.below = belowChild;
    node.straddle = straddleChild;
    node.above = aboveChild;
    return index;
}

bool QorMeshKdTree::ClipRay(const QorRenderRay& ray, double& t0, double& t1) const {
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    for (int a = 0; a < 3; ++a) {
        if ((o[a] < min_[a] && d[a] < 0.0) || (o[a] > max_[a] && d[a] > 0.0))
            return false;
    }
    for (int a = 0; a < 3; ++a) {
        const double e0 = o[a] + t0 * d[a], e1 = o[a] + t1 * d[a];
        if (d[a] < 0.0) {
            if (e1 < min_[a])
                t1 = (min_[a] - o[a]) / d[a];
            if (e0 > max_[a])
                t0 = (max_[a] - o[a]) / d[a];
        } else {
            if (e1 > max_[a])
                t1 = (max_[a] - o[a]) / d[a];
            if (e0 < min_[a])
                t0 = (min_[a] - o[a]) / d[a];
        }
        if (t0 > t1)
            return false;
    }
    return true;
}

bool QorMeshKdTree::IntersectRay(const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit,
                                 bool nearest) const {
    if (nodes_.empty())
        return false;
    double t0 = 0.0, t1 = std::min(hit.distance, ray.maxDistance);
    if (!ClipRay(ray, t0, t1))
        return false;
    return Traverse(0, surface, ray, hit, nearest, t0, t1);
}

bool QorMeshKdTree::Traverse(int32_t index, const QorSurface* surface, const QorRenderRay& ray, QorRenderHit& hit,
                             bool nearest, double t0, double t1) const {
    const QorMeshKdNode& node = nodes_[static_cast<size_t>(index)];
    if (node.axis == 0) {
        bool found = false;
        const std::vector<QorMeshTriangle>& triangles = *triangles_;
        for (int32_t i = 0; i < node.count; ++i) {
            if (triangles[static_cast<size_t>(references_[static_cast<size_t>(node.first + i)])].Intersect(surface, ray,
                                                                                                           hit, 0)) {
                if (!nearest)
                    return true;
                found = true;
            }
        }
        return found;
    }
    const bool straddleHit = Traverse(node.straddle, surface, ray, hit, nearest, t0, t1);
    if (straddleHit && !nearest)
        return true;
    const int a = node.axis - 1;
    const double o = a == 0 ? ray.origin.x : (a == 1 ? ray.origin.y : ray.origin.z);
    const double d = a == 0 ? ray.direction.x : (a == 1 ? ray.direction.y : ray.direction.z);
    const double s = node.split;
    const double e0 = o + t0 * d, e1 = o + t1 * d;
    // A hit lowers the reach, so the far child is searched only up to it.
    bool last = false;
    if (e0 <= s) {
        if (e1 < s - kSplitMargin) {
            last = Traverse(node.below, surface, ray, hit, nearest, t0, std::min(t1, hit.distance));
        } else {
            const double ts = (s - o) / d;
            if (Traverse(node.below, surface, ray, hit, nearest, t0, ts))
                return true;
            last = Traverse(node.above, surface, ray, hit, nearest, ts, t1);
        }
    } else {
        if (e1 > s + kSplitMargin) {
            last = Traverse(node.above, surface, ray, hit, nearest, t0, t1);
        } else {
            const double ts = (s - o) / d;
            if (Traverse(node.above, surface, ray, hit, nearest, t0, ts))
                return true;
            last = Traverse(node.below, surface, ray, hit, nearest, ts, t1);
        }
    }
    return straddleHit || last;
}

size_t QorMeshKdTree::GetMemoryBytes() const {
    return nodes_.size() * sizeof(QorMeshKdNode) + references_.size() * sizeof(int32_t);
}
