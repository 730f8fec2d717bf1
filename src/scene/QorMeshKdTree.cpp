#include "scene/QorMeshKdTree.h"

#include "platform/QorThread.h"
#include "platform/QorWorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace {

constexpr double kSplitMargin = 1e-14;
// Relative: a ray's slab distances are each within a few units in the last place.
constexpr double kSlabTolerance = 1e-12;

double MeshKdTreeComponent(const QorVector& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

void QorMeshKdTree::SetLimits(int32_t depthLimit, int32_t leafSize, bool surfaceAreaHeuristic) {
    depthLimit_ = std::clamp(depthLimit, 1, 32);
    leafSize_ = std::clamp(leafSize, 1, 1024);
    surfaceAreaHeuristic_ = surfaceAreaHeuristic;
}

void QorMeshKdTree::Clear() {
    nodes_.clear();
    references_.clear();
    triangles_ = nullptr;
}

namespace {

constexpr uint8_t kBelow = 0;
constexpr uint8_t kStraddle = 1;
constexpr uint8_t kAbove = 2;

constexpr const char* kHelperThread = "Vantor K-d Build";
// Below this many triangles a subtree is built where it is met: a thread would cost more.
constexpr size_t kHelperMinimum = 32768;

std::atomic<int32_t> g_buildHelpers{-1};

int32_t BuildHelpers() {
    const int32_t helpers = g_buildHelpers.load();
    if (helpers >= 0)
        return helpers;
    return std::max(static_cast<int32_t>(std::thread::hardware_concurrency()) - 1, 0);
}

} // namespace

// The bounds of every triangle along each axis, computed once, and a class per triangle for the
// node being split: shared by every thread of one build (sibling subtrees hold different
// triangles, so each writes its own classes). Nodes and references go to the output of the
// thread; a subtree built by a helper thread has an output of its own, numbered from 0, which its
// parent splices in where the subtree would have been built in one thread.
struct QorMeshKdTree::BuildState {
    const std::vector<double>* low = nullptr;
    const std::vector<double>* high = nullptr;
    std::vector<uint8_t>* side = nullptr;
    std::vector<QorMeshKdNode>* nodes = nullptr;
    std::vector<int32_t>* references = nullptr;
    // Helper threads this build may still start.
    std::atomic<int32_t>* helpers = nullptr;
};

namespace {

double Area(double ex, double ey, double ez) {
    return 2.0 * (ex * ey + ey * ez + ez * ex);
}

// A position as a key whose unsigned order is the numbers' order; -0 and +0 are one key, as they
// compare equal. Positions are never NaN here.
uint64_t PositionKey(double position) {
    if (position == 0.0)
        position = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &position, sizeof bits);
    return (bits & 0x8000000000000000ull) != 0 ? ~bits : bits | 0x8000000000000000ull;
}

// A stable sort of events by position: least significant digit first, skipping the digits every
// key shares. The comparison sort it replaces spent most of the build in the three sorts.
void SortByPosition(std::vector<QorMeshKdTree::Event>& events, std::vector<QorMeshKdTree::Event>& spare) {
    constexpr int kBits = 11;
    constexpr int kDigits = (64 + kBits - 1) / kBits;
    constexpr size_t kBuckets = size_t{1} << kBits;
    const size_t n = events.size();
    spare.resize(n);
    if (n < 2)
        return;
    std::vector<uint32_t> counts(kDigits * kBuckets, 0);
    for (const QorMeshKdTree::Event& event : events) {
        const uint64_t key = PositionKey(event.position);
        for (int digit = 0; digit < kDigits; ++digit)
            ++counts[digit * kBuckets + ((key >> (digit * kBits)) & (kBuckets - 1))];
    }
    QorMeshKdTree::Event* from = events.data();
    QorMeshKdTree::Event* to = spare.data();
    for (int digit = 0; digit < kDigits; ++digit) {
        uint32_t* count = &counts[digit * kBuckets];
        const uint64_t first = (PositionKey(from[0].position) >> (digit * kBits)) & (kBuckets - 1);
        if (count[first] == n)
            continue;
        uint32_t start = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const uint32_t c = count[b];
            count[b] = start;
            start += c;
        }
        for (size_t i = 0; i < n; ++i)
            to[count[(PositionKey(from[i].position) >> (digit * kBits)) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != events.data())
        std::copy(from, from + n, events.data());
}

} // namespace

void QorMeshKdTree::SetBuildHelpers(int32_t helpers) {
    g_buildHelpers.store(std::max(helpers, -1));
}

void QorMeshKdTree::Build(const std::vector<QorMeshTriangle>& triangles, bool motion) {
    Clear();
    motion_ = motion;
    triangles_ = &triangles;
    const size_t n = triangles.size();
    if (n == 0 || n > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        return;
    std::vector<double> lows[3], highs[3];
    std::vector<uint8_t> sides(n);
    std::atomic<int32_t> helpers{BuildHelpers()};
    BuildState build;
    build.low = lows;
    build.high = highs;
    build.side = &sides;
    build.nodes = &nodes_;
    build.references = &references_;
    build.helpers = &helpers;
    for (int axis = 0; axis < 3; ++axis) {
        min_[axis] = std::numeric_limits<double>::max();
        max_[axis] = -std::numeric_limits<double>::max();
        lows[axis].resize(n);
        highs[axis].resize(n);
    }
    std::vector<int32_t> all;
    all.reserve(n);
    bool unordered = false;
    for (size_t i = 0; i < n; ++i) {
        if (!triangles[i].IsSearched())
            continue;
        all.push_back(static_cast<int32_t>(i));
        const QorVector low = triangles[i].GetMinCorner(motion), high = triangles[i].GetMaxCorner(motion);
        for (int axis = 0; axis < 3; ++axis) {
            lows[axis][i] = MeshKdTreeComponent(low, axis);
            highs[axis][i] = MeshKdTreeComponent(high, axis);
            if (std::isnan(lows[axis][i]) || std::isnan(highs[axis][i])) {
                unordered = true;
                continue;
            }
            min_[axis] = std::min(min_[axis], lows[axis][i]);
            max_[axis] = std::max(max_[axis], highs[axis][i]);
        }
    }
    if (all.empty())
        return;
    // A corner that is not a number makes its triangle one that is never hit; it takes a point
    // of the box as its bounds, since no order (nor sort) can hold a position that is not a number.
    for (size_t k = 0; unordered && k < all.size(); ++k) {
        const size_t i = static_cast<size_t>(all[k]);
        for (int axis = 0; axis < 3; ++axis) {
            if (std::isnan(lows[axis][i]) || std::isnan(highs[axis][i])) {
                const double inside = min_[axis] <= max_[axis] ? min_[axis] : 0.0;
                lows[axis][i] = highs[axis][i] = inside;
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (min_[axis] > max_[axis])
            min_[axis] = max_[axis] = 0.0;
    }
    // The split search sorts each node's events by position with a merge sort that, of two events
    // at one position, puts the later one in the node's list first. Sorting once by (position,
    // -list index) gives that order, and filtering a sorted list into a child keeps it, since a
    // child's list is its parent's in the same order.
    // The sort's spare buffers are the ones the nodes' lists are later scattered to.
    std::vector<Event> events[3];
    std::vector<Event> eventSpares[3];
    if (surfaceAreaHeuristic_) {
        auto sortAxis = [&](int axis) {
            // Listed from the last triangle's end back to the first one's start, so that a stable
            // sort by position leaves events at one position in that order.
            std::vector<Event>& list = events[axis];
            list.reserve(2 * all.size());
            for (auto i = all.rbegin(); i != all.rend(); ++i) {
                list.push_back(Event{highs[axis][static_cast<size_t>(*i)], *i, 1});
                list.push_back(Event{lows[axis][static_cast<size_t>(*i)], *i, 0});
            }
            SortByPosition(list, eventSpares[axis]);
        };
        // The three axes sort apart.
        std::vector<std::unique_ptr<QorThread>> threads;
        for (int axis = 1; axis < 3 && all.size() >= kHelperMinimum && helpers.load() > 0; ++axis) {
            auto thread = std::make_unique<QorThread>();
            if (!QorWorkerThreads::StartGuarded(*thread, kHelperThread, [&sortAxis, axis] { sortAxis(axis); }))
                break;
            helpers.fetch_sub(1);
            threads.push_back(std::move(thread));
        }
        for (int axis = static_cast<int>(threads.size()) + 1; axis < 3; ++axis)
            sortAxis(axis);
        sortAxis(0);
        for (const std::unique_ptr<QorThread>& thread : threads) {
            thread->Join();
            helpers.fetch_add(1);
        }
    }
    references_.reserve(n);
    nodes_.reserve(2 * n / static_cast<size_t>(leafSize_) + 16);
    // A triangle goes to exactly one child, so the children's lists partition their parent's: each
    // node's lists are one range of two buffers, read from one and scattered in order into the
    // same range of the other, where its children read them. Nothing is allocated per node.
    std::vector<int32_t> groupSpare(all.size());
    Lists lists;
    lists.group = all.data();
    lists.groupSpare = groupSpare.data();
    lists.count = static_cast<int64_t>(all.size());
    for (int axis = 0; axis < 3 && surfaceAreaHeuristic_; ++axis) {
        lists.events[axis] = events[axis].data();
        lists.eventSpares[axis] = eventSpares[axis].data();
    }
    BuildNode(build, lists, 0);
}

int32_t QorMeshKdTree::BuildNode(BuildState& build, const Lists& lists, int32_t depth) {
    const int32_t index = static_cast<int32_t>(build.nodes->size());
    build.nodes->emplace_back();
    const int64_t count = lists.count;
    if (count == 0)
        return index;
    const int32_t* group = lists.group;
    const int64_t eventCount = surfaceAreaHeuristic_ ? 2 * count : 0;
    double low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) {
        if (eventCount > 0) {
            // Sorted: the first event is the lowest minimum, the last the highest maximum.
            low[axis] = lists.events[axis][0].position;
            high[axis] = lists.events[axis][eventCount - 1].position;
        } else {
            low[axis] = std::numeric_limits<double>::max();
            high[axis] = -std::numeric_limits<double>::max();
            for (int64_t k = 0; k < count; ++k) {
                const int32_t reference = group[k];
                low[axis] = std::min(low[axis], build.low[axis][static_cast<size_t>(reference)]);
                high[axis] = std::max(high[axis], build.high[axis][static_cast<size_t>(reference)]);
            }
        }
        // Widened so that rounding in a ray's slab distances never skips a triangle that touches
        // the box's faces.
        const double pad = 1e-9 * (std::fabs(low[axis]) + std::fabs(high[axis]) + (high[axis] - low[axis]));
        (*build.nodes)[index].low[axis] = low[axis] - pad;
        (*build.nodes)[index].high[axis] = high[axis] + pad;
    }
    auto makeLeaf = [&]() {
        (*build.nodes)[index].first = static_cast<int64_t>(build.references->size());
        (*build.nodes)[index].count = static_cast<int32_t>(count);
        build.references->insert(build.references->end(), group, group + count);
        return index;
    };
    if (count <= leafSize_ || depth > depthLimit_)
        return makeLeaf();
    const double ex = high[0] - low[0], ey = high[1] - low[1], ez = high[2] - low[2];
    int axis = 0;
    if (ey > ex && ey > ez)
        axis = 1;
    else if (ez > ex && ez > ey)
        axis = 2;
    double split = 0.5 * (low[axis] + high[axis]);
    if (surfaceAreaHeuristic_) {
        const double area = Area(ex, ey, ez);
        double cut[3] = {ex, ey, ez};
        double best = 1000000.0;
        int64_t left = 0, right = count;
        for (int64_t e = 0; e < eventCount; ++e) {
            const Event& event = lists.events[axis][e];
            if (event.end == 0)
                ++left;
            else
                --right;
            cut[axis] = event.position - low[axis];
            const double areaBelow = Area(cut[0], cut[1], cut[2]);
            cut[axis] = high[axis] - event.position;
            const double areaAbove = Area(cut[0], cut[1], cut[2]);
            const double cost =
                0.3 + (static_cast<double>(left) * areaBelow + static_cast<double>(right) * areaAbove) / area;
            if (cost < best) {
                best = cost;
                split = event.position;
            }
        }
        // Equal to the count still splits; a flat or pointlike box (area 0) never gets a cost.
        if (best > static_cast<double>(count))
            return makeLeaf();
        // Only a node of a million triangles or more can find no cost below the start value; it
        // keeps the middle rather than an unset position.
    }
    int64_t sizes[3] = {0, 0, 0};
    for (int64_t k = 0; k < count; ++k) {
        const int32_t reference = group[k];
        const double a = build.low[axis][static_cast<size_t>(reference)];
        const double b = build.high[axis][static_cast<size_t>(reference)];
        uint8_t side = kStraddle;
        if (b < split - kSplitMargin)
            side = kBelow;
        else if (a > split + kSplitMargin)
            side = kAbove;
        (*build.side)[static_cast<size_t>(reference)] = side;
        ++sizes[side];
    }
    // Each child's lists, in the parent's order, go to its range of the spare buffers.
    const int64_t starts[3] = {0, sizes[kBelow], sizes[kBelow] + sizes[kStraddle]};
    Lists parts[3];
    for (int side = 0; side < 3; ++side) {
        parts[side].count = sizes[side];
        parts[side].group = lists.groupSpare + starts[side];
        parts[side].groupSpare = lists.group + starts[side];
        for (int a = 0; a < 3 && eventCount > 0; ++a) {
            parts[side].events[a] = lists.eventSpares[a] + 2 * starts[side];
            parts[side].eventSpares[a] = lists.events[a] + 2 * starts[side];
        }
    }
    {
        int64_t at[3] = {starts[0], starts[1], starts[2]};
        for (int64_t k = 0; k < count; ++k) {
            const int32_t reference = group[k];
            lists.groupSpare[at[(*build.side)[static_cast<size_t>(reference)]]++] = reference;
        }
    }
    for (int a = 0; a < 3 && eventCount > 0; ++a) {
        int64_t at[3] = {2 * starts[0], 2 * starts[1], 2 * starts[2]};
        const Event* from = lists.events[a];
        Event* to = lists.eventSpares[a];
        for (int64_t e = 0; e < eventCount; ++e)
            to[at[(*build.side)[static_cast<size_t>(from[e].triangle)]]++] = from[e];
    }
    int32_t children[3] = {-1, -1, -1};
    // A large child is built on a helper thread, if one is left, into an output of its own; when
    // one is, its siblings are built here into outputs of their own as well, and all are spliced
    // in child order, numbered as one thread would have numbered them.
    struct Output {
        std::vector<QorMeshKdNode> nodes;
        std::vector<int32_t> references;
    };
    std::unique_ptr<Output> outputs[3];
    std::unique_ptr<QorThread> threads[3];
    bool helped = false;
    for (int side = 0; side < 3; ++side) {
        if (parts[side].count < static_cast<int64_t>(kHelperMinimum))
            continue;
        if (build.helpers->fetch_sub(1) <= 0) {
            build.helpers->fetch_add(1);
            continue;
        }
        outputs[side] = std::make_unique<Output>();
        threads[side] = std::make_unique<QorThread>();
        BuildState own = build;
        own.nodes = &outputs[side]->nodes;
        own.references = &outputs[side]->references;
        const Lists part = parts[side];
        if (QorWorkerThreads::StartGuarded(*threads[side], kHelperThread,
                                           [this, own, part, depth]() mutable { BuildNode(own, part, depth + 1); })) {
            helped = true;
        } else {
            build.helpers->fetch_add(1);
            outputs[side].reset();
            threads[side].reset();
        }
    }
    for (int side = 0; side < 3; ++side) {
        if (outputs[side])
            continue;
        if (!helped) {
            children[side] = BuildNode(build, parts[side], depth + 1);
            continue;
        }
        outputs[side] = std::make_unique<Output>();
        BuildState own = build;
        own.nodes = &outputs[side]->nodes;
        own.references = &outputs[side]->references;
        BuildNode(own, parts[side], depth + 1);
    }
    for (int side = 0; side < 3 && helped; ++side) {
        if (threads[side]) {
            threads[side]->Join();
            build.helpers->fetch_add(1);
        }
        std::vector<QorMeshKdNode>& nodes = *build.nodes;
        std::vector<int32_t>& references = *build.references;
        const int32_t nodeOffset = static_cast<int32_t>(nodes.size());
        const int64_t referenceOffset = static_cast<int64_t>(references.size());
        for (QorMeshKdNode node : outputs[side]->nodes) {
            for (int32_t* link : {&node.below, &node.straddle, &node.above}) {
                if (*link >= 0)
                    *link += nodeOffset;
            }
            if (node.axis == 0 && node.count > 0)
                node.first += referenceOffset;
            nodes.push_back(node);
        }
        references.insert(references.end(), outputs[side]->references.begin(), outputs[side]->references.end());
        children[side] = nodeOffset;
        outputs[side].reset();
    }
    const int32_t belowChild = children[kBelow];
    const int32_t straddleChild = children[kStraddle];
    const int32_t aboveChild = children[kAbove];
    QorMeshKdNode& node = (*build.nodes)[index];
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
    const double inverse[3] = {1.0 / ray.direction.x, 1.0 / ray.direction.y, 1.0 / ray.direction.z};
    return Traverse(0, surface, ray, inverse, hit, nearest, t0, t1);
}

bool QorMeshKdTree::Traverse(int32_t index, const QorSurface* surface, const QorRenderRay& ray, const double inverse[3],
                             QorRenderHit& hit, bool nearest, double t0, double t1) const {
    const QorMeshKdNode& node = nodes_[static_cast<size_t>(index)];
    if (node.axis == 0 && node.count == 0)
        return false;
    // Every hit of this subtree lies inside its box and no farther than the nearest hit so far.
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    t1 = std::min(t1, hit.distance);
    for (int a = 0; a < 3; ++a) {
        if (std::isinf(inverse[a])) {
            if (o[a] < node.low[a] || o[a] > node.high[a])
                return false;
            continue;
        }
        double enter = (node.low[a] - o[a]) * inverse[a], leave = (node.high[a] - o[a]) * inverse[a];
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
    }
    // A flat box (a mesh in a plane) gives an interval of one point, and the root's clip divides
    // where the slabs multiply by the inverse: a few units of rounding must not empty it.
    if (t0 > t1 + kSlabTolerance * std::fabs(t1))
        return false;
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
    const bool straddleHit = Traverse(node.straddle, surface, ray, inverse, hit, nearest, t0, t1);
    if (straddleHit && !nearest)
        return true;
    const int a = node.axis - 1;
    const double d = a == 0 ? ray.direction.x : (a == 1 ? ray.direction.y : ray.direction.z);
    const double s = node.split;
    const double e0 = o[a] + t0 * d, e1 = o[a] + t1 * d;
    bool last = false;
    if (e0 <= s) {
        if (e1 < s - kSplitMargin) {
            last = Traverse(node.below, surface, ray, inverse, hit, nearest, t0, t1);
        } else {
            const double ts = (s - o[a]) / d;
            if (Traverse(node.below, surface, ray, inverse, hit, nearest, t0, ts))
                return true;
            last = Traverse(node.above, surface, ray, inverse, hit, nearest, ts, t1);
        }
    } else {
        if (e1 > s + kSplitMargin) {
            last = Traverse(node.above, surface, ray, inverse, hit, nearest, t0, t1);
        } else {
            const double ts = (s - o[a]) / d;
            if (Traverse(node.above, surface, ray, inverse, hit, nearest, t0, ts))
                return true;
            last = Traverse(node.below, surface, ray, inverse, hit, nearest, ts, t1);
        }
    }
    return straddleHit || last;
}

size_t QorMeshKdTree::GetMemoryBytes() const {
    return nodes_.size() * sizeof(QorMeshKdNode) + references_.size() * sizeof(int32_t);
}
