/*
 * Builds a balanced tree over borrowed points and answers radius searches by walking it depth
 * first. Add appends nodes in call order; Build permutes a separate list of indices and writes
 * only axes and links into the nodes, so a node's index stays its order of insertion. FindInRadius
 * starts Visit at root_, which puts node pointers in the caller's array and squared distances in
 * distances_, a buffer the next search overwrites.
 */
#include "geometry/QorKdTree.h"

#include "geometry/QorKdTreeSelect.h"

#include <algorithm>
#include <utility>

QorKdTree::QorKdTree(int32_t capacity) : capacity_(std::max(capacity, 0)) {
    nodes_.resize(static_cast<size_t>(capacity_) + kSpareNodes);
}

QorKdTree::~QorKdTree() = default;

void QorKdTree::Add(const QorVector* point, int32_t value) {
    if (count_ + 1 > capacity_) {
        // Doubling alone would keep a capacity of 0 at 0 for ever.
        const int32_t grown = std::max(capacity_ * 2, count_ + 1);
        // From a capacity of 0, growth goes to 1, 2 and then 4. The resize can move the nodes, so
        // pointers from GetNode, GetRoot or an earlier search may not survive it.
        nodes_.resize(static_cast<size_t>(grown) + kSpareNodes);
        capacity_ = grown;
    }
    QorKdTreeNode& node = nodes_[static_cast<size_t>(count_)];
    node.point = point;
    node.value = value;
    node.axis = 0;
    node.below = QorKdTreeNode::kNone;
    node.above = QorKdTreeNode::kNone;
    ++count_;
}

double QorKdTree::Coordinate(int32_t node, int32_t axis) const {
    const QorVector& p = *nodes_[static_cast<size_t>(node)].point;
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Only the indices in a are exchanged; nodes_ keeps its order.
void QorKdTree::Select(int32_t* a, int32_t l, int32_t r, int32_t k, int32_t axis) const {
    QorKdTreeSelect(
        l, r, k, [&](int32_t position) { return Coordinate(a[position], axis); },
        [a](int32_t x, int32_t y) { std::swap(a[x], a[y]); });
}

int32_t QorKdTree::BuildSubtree(int32_t* entries, int32_t n, int32_t axis) {
    if (n < 1)
        return QorKdTreeNode::kNone;
    // Lower median: 4 entries give k = 1, leaving one below and two above.
    const int32_t k = (n - 1) / 2;
    if (n > 1)
        Select(entries, 0, n - 1, k, axis);
    const int32_t index = entries[k];
    const int32_t next = (axis + 1) % 3;
    QorKdTreeNode& node = nodes_[static_cast<size_t>(index)];
    node.axis = axis;
    // The recursion is as deep as the tree, about log2 of the count: the median split keeps it
    // balanced whatever the order of the points.
    const int32_t below = BuildSubtree(entries, k, next);
    const int32_t above = BuildSubtree(entries + k + 1, n - k - 1, next);
    nodes_[static_cast<size_t>(index)].below = below;
    nodes_[static_cast<size_t>(index)].above = above;
    return index;
}

bool QorKdTree::Build() {
    root_ = QorKdTreeNode::kNone;
    std::vector<int32_t> entries(static_cast<size_t>(count_) + 1);
    for (int32_t i = 0; i < count_; ++i)
        entries[static_cast<size_t>(i)] = i;
    root_ = BuildSubtree(entries.data(), count_, 0);
    distances_.assign(static_cast<size_t>(std::max(count_, kDistanceBufferSize)), 0.0);
    return true;
}

void QorKdTree::Visit(int32_t index, QorKdTreeQuery& query) {
    const QorKdTreeNode& node = nodes_[static_cast<size_t>(index)];
    const QorVector& p = *node.point;
    const double centre = node.axis == 0 ? query.centre.x : node.axis == 1 ? query.centre.y : query.centre.z;
    const double d = centre - (node.axis == 0 ? p.x : node.axis == 1 ? p.y : p.z);
    // A centre exactly on the splitting plane (d = 0) takes the below side first.
    const int32_t nearSide = d > 0 ? node.above : node.below;
    const int32_t farSide = d > 0 ? node.below : node.above;
    if (nearSide != QorKdTreeNode::kNone)
        Visit(nearSide, query);
    // Everything on the far side, and the node itself, is at least |d| away, so none of it can be
    // strictly inside. With a squared radius of 4 and d = 2, 4 >= 4 ends the visit here.
    if (d * d >= query.radiusSquared)
        return;
    if (farSide != QorKdTreeNode::kNone)
        Visit(farSide, query);
    // The node is reported after both its subtrees; QorKdTreeLayout reproduces this order, so
    // moving the test would break their agreement.
    const double dx = query.centre.x - p.x;
    const double dy = query.centre.y - p.y;
    const double dz = query.centre.z - p.z;
    const double distance = dx * dx + dy * dy + dz * dz;
    if (distance < query.radiusSquared) {
        query.results[query.resultCount] = &node;
        distances_[static_cast<size_t>(query.resultCount)] = distance;
        ++query.resultCount;
    }
}

void QorKdTree::FindInRadius(QorKdTreeQuery& query) {
    query.resultCount = 0;
    // An empty or unbuilt tree leaves resultDistances as the caller set it.
    if (root_ == QorKdTreeNode::kNone)
        return;
    query.resultDistances = distances_.data();
    Visit(root_, query);
}

const QorKdTreeNode* QorKdTree::GetNode(int index) const {
    if (index < 0 || index >= count_)
        return nullptr;
    return &nodes_[static_cast<size_t>(index)];
}

const QorKdTreeNode* QorKdTree::GetRoot() const {
    return root_ == QorKdTreeNode::kNone ? nullptr : &nodes_[static_cast<size_t>(root_)];
}

// Walks every node under index, so the cost grows with their number.
int32_t QorKdTree::Depth(int32_t index) const {
    if (index == QorKdTreeNode::kNone)
        return 0;
    const QorKdTreeNode& node = nodes_[static_cast<size_t>(index)];
    return 1 + std::max(Depth(node.below), Depth(node.above));
}

int32_t QorKdTree::GetDepth() const {
    return Depth(root_);
}
