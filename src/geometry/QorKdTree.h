#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

// One point of a k-d tree: the caller's point (not a copy) with the caller's value, and the
// split axis and children that Build gives it. Children are kept as indices into the tree's node
// array, so that an array grown by a late Add never leaves a dangling link.
struct QorKdTreeNode {
    static constexpr int32_t kNone = -1;

    const QorVector* point = nullptr;
    int32_t value = 0;
    // 0 x, 1 y, 2 z.
    int32_t axis = 0;
    // Coordinates not greater on the axis.
    int32_t below = kNone;
    // Coordinates not smaller on the axis.
    int32_t above = kNone;
};

// One radius search. The caller supplies the results array with room for every point of the
// tree; the search fills it in the order of its depth-first walk (not sorted) and points the
// distances at the tree's buffer, which holds the squared distance of every result.
struct QorKdTreeQuery {
    QorVector centre;
    const QorKdTreeNode** results = nullptr;
    const double* resultDistances = nullptr;
    int32_t resultCount = 0;
    double radiusSquared = 0.0;
};

// A three-dimensional k-d tree over points that the caller owns: which stored points lie strictly
// closer than a radius to a query point. Calling order: construct, Add every point, Build once,
// then search any number of times. The points must stay in place and unchanged while the tree
// lives. A point added after Build is not searched until the next Build.
class QorKdTree {
public:
    // Nodes beyond the capacity figure that the array always has room for.
    static constexpr int32_t kSpareNodes = 128;
    // The least size of the distances buffer.
    static constexpr int32_t kDistanceBufferSize = 4096;

    // Sized for the expected number of points; a negative capacity counts as 0.
    explicit QorKdTree(int32_t capacity);
    QorKdTree(const QorKdTree&) = delete;
    QorKdTree& operator=(const QorKdTree&) = delete;
    ~QorKdTree();

    void Add(const QorVector* point, int32_t value);
    // Links the nodes into a balanced tree, each level split at the lower median of its axis.
    bool Build();
    // Every point whose squared distance to the centre is strictly below the squared radius. Not
    // const: the distances go to the tree's own buffer, so one tree serves one search at a time.
    void FindInRadius(QorKdTreeQuery& query);

    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    // The number of nodes the array has room for: capacity + 128.
    int32_t GetRoom() const { return static_cast<int32_t>(nodes_.size()); }
    const QorKdTreeNode* GetNode(int index) const;
    // Null before Build and for an empty tree.
    const QorKdTreeNode* GetRoot() const;
    // Levels of the built tree; 0 when empty.
    int32_t GetDepth() const;

private:
    int32_t BuildSubtree(int32_t* entries, int32_t n, int32_t axis);
    void Select(int32_t* entries, int32_t l, int32_t r, int32_t k, int32_t axis) const;
    void Visit(int32_t index, QorKdTreeQuery& query);
    int32_t Depth(int32_t index) const;
    double Coordinate(int32_t node, int32_t axis) const;

    std::vector<QorKdTreeNode> nodes_;
    int32_t root_ = QorKdTreeNode::kNone;
    // Sized at Build to hold a distance for every node, so a search never runs out of it.
    std::vector<double> distances_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};
