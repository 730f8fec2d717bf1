#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QorBoundingVolume;
class QorWorldNode;
struct QorRenderNodeCopies;

// The frame's table of what a ray can meet (the render leaves and CSG groups in the order of the
// node tree's walk) with a bounding-box hierarchy over it: a ray passes a far object by a box test
// instead of a node test, a property lookup and a virtual call, so its cost grows with the log of
// the object count rather than the count. Read-only once built; shared by the frame's workers.
//
// Every item keeps its index in the walk's order: where two items are hit at the same distance the
// tracer keeps the one the walk would have met first, so the hierarchy gives the walk's hits.
class QorRenderCopyHierarchy {
public:
    // Which rays see an item, one bit per kind of ray.
    static constexpr uint8_t kSeenByCamera = 1;
    static constexpr uint8_t kSeenBySecondary = 2;
    static constexpr uint8_t kSeenByShadow = 4;

    // An axis-aligned box in render space (x, y, z).
    struct Box {
        double lo[3] = {0.0, 0.0, 0.0};
        double hi[3] = {0.0, 0.0, 0.0};
        void Extend(const Box& other);
    };

    struct Item {
        const QorWorldNode* node = nullptr;
        // The leaf's copies; null: the node is traced by the node walk itself (a CSG group, a leaf
        // without a snapshot).
        const QorRenderNodeCopies* copies = nullptr;
        uint8_t seenBy = 0;
    };

    // An inner node's children are the next node and node `second`; a leaf holds `count` entries
    // of the order table from `first`.
    struct Node {
        Box box;
        int32_t first = 0;
        int32_t count = 0;
        int32_t second = 0;
    };

    static constexpr int32_t kLeafSize = 4;

    // Items must be added in the walk's order. An item without a box (null) is tested by every ray.
    void Add(const Item& item, const Box* box);
    // Builds the hierarchy over the items with boxes: median splits along the widest axis of the
    // box centres, O(n log n).
    void Build();

    // The box of a world-space bounding volume carried into render space, widened a little so that
    // every ray the volume's own test passes also passes the box; false for a volume every ray
    // passes (or one that is not finite).
    static bool BoxOfVolume(const QorBoundingVolume& volume, Box& box);

    int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
    const Item& GetItem(int32_t index) const { return items_[static_cast<size_t>(index)]; }
    const std::vector<int32_t>& GetUnbounded() const { return unbounded_; }
    const std::vector<Node>& GetNodes() const { return nodes_; }
    const std::vector<int32_t>& GetOrder() const { return order_; }

    // Calls visit(index) for every item whose box the ray (origin o, direction d, from 0 to
    // limit()) may touch, nearer boxes first, then for every item without a box, each in the
    // walk's order within a leaf; visit returns true to stop the walk (a shadow's first blocker).
    // limit is asked again after every visit: a nearer hit prunes the boxes behind it.
    template <typename Limit, typename Visit>
    bool Walk(const double o[3], const double d[3], Limit limit, Visit visit) const;

private:
    static bool Enter(const Box& box, const double o[3], const double inv[3], const bool flat[3], double limit,
                      double& entry);
    int32_t BuildRange(int32_t begin, int32_t end, std::vector<Box>& boxes, std::vector<double>& centres);

    std::vector<Item> items_;
    std::vector<Box> boxes_;
    std::vector<int32_t> bounded_;
    std::vector<int32_t> unbounded_;
    std::vector<Node> nodes_;
    std::vector<int32_t> order_;
};

inline bool QorRenderCopyHierarchy::Enter(const Box& box, const double o[3], const double inv[3], const bool flat[3],
                                          double limit, double& entry) {
    double near = 0.0;
    double far = limit;
    for (int a = 0; a < 3; ++a) {
        if (flat[a]) {
            // Parallel to the slab: inside it for the whole ray, or never.
            if (o[a] < box.lo[a] || o[a] > box.hi[a])
                return false;
            continue;
        }
        double t0 = (box.lo[a] - o[a]) * inv[a];
        double t1 = (box.hi[a] - o[a]) * inv[a];
        if (t0 > t1) {
            const double t = t0;
            t0 = t1;
            t1 = t;
        }
        if (t0 > near)
            near = t0;
        if (t1 < far)
            far = t1;
        if (near > far)
            return false;
    }
    entry = near;
    return true;
}

template <typename Limit, typename Visit>
bool QorRenderCopyHierarchy::Walk(const double o[3], const double d[3], Limit limit, Visit visit) const {
    double inv[3];
    bool flat[3];
    for (int a = 0; a < 3; ++a) {
        // A component this small could not leave a slab within any reach a ray has.
        flat[a] = !(d[a] > 1e-200 || d[a] < -1e-200);
        inv[a] = flat[a] ? 0.0 : 1.0 / d[a];
    }
    if (!nodes_.empty()) {
        // As deep as the tree, whose median splits keep it within log2 of the item count.
        int32_t stack[64];
        double entries[64];
        int32_t top = 0;
        double entry = 0.0;
        if (Enter(nodes_[0].box, o, inv, flat, limit(), entry)) {
            stack[top] = 0;
            entries[top++] = entry;
        }
        while (top > 0) {
            --top;
            // A hit found since the node was pushed may lie before its box.
            if (entries[top] > limit())
                continue;
            const int32_t at = stack[top];
            const Node& node = nodes_[static_cast<size_t>(at)];
            if (node.count > 0) {
                for (int32_t i = 0; i < node.count; ++i) {
                    const int32_t item = order_[static_cast<size_t>(node.first + i)];
                    double itemEntry = 0.0;
                    if (node.count > 1 && !Enter(boxes_[static_cast<size_t>(item)], o, inv, flat, limit(), itemEntry))
                        continue;
                    if (visit(item))
                        return true;
                }
                continue;
            }
            const int32_t left = at + 1;
            const int32_t right = node.second;
            const double reach = limit();
            double leftEntry = 0.0, rightEntry = 0.0;
            const bool hitLeft = Enter(nodes_[static_cast<size_t>(left)].box, o, inv, flat, reach, leftEntry);
            const bool hitRight = Enter(nodes_[static_cast<size_t>(right)].box, o, inv, flat, reach, rightEntry);
            // The nearer child is pushed last, so it is taken first.
            if (hitLeft && hitRight && rightEntry < leftEntry) {
                stack[top] = left;
                entries[top++] = leftEntry;
                stack[top] = right;
                entries[top++] = rightEntry;
            } else {
                if (hitRight) {
                    stack[top] = right;
                    entries[top++] = rightEntry;
                }
                if (hitLeft) {
                    stack[top] = left;
                    entries[top++] = leftEntry;
                }
            }
        }
    }
    for (const int32_t item : unbounded_)
        if (visit(item))
            return true;
    return false;
}
