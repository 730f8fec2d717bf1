#pragma once

#include "geometry/QorPointSpan.h"

#include <cstdint>
#include <vector>

// The nearest of a fixed set of points to any query point, exactly: a k-d tree over copies of the
// points, each subtree a contiguous range with its node at the lower median. Each range is split
// on the axis along which it spreads most, so a flat set (a grid in a plane) is never split across
// a direction in which all its points agree, which would make every search visit both halves.
// Larger sets are also sorted into a grid of cells holding about two points each: a search whose
// first bound already reaches only a few cells scans those, without walking the tree.
class QorNearestPoints {
public:
    // Copies the points; the value of point i is i.
    void Build(QorPointSpan points);
    int32_t GetCount() const { return static_cast<int32_t>(nodes_.size()); }

    // Lowers best to the least squared distance (dx² + dy² + dz², differences of q minus the point)
    // below it and sets nearest to that point's value; both stay when no point is strictly
    // closer. A good first bound (a neighbour's nearest point) saves most of the walk.
    void Nearest(const QorVector& q, double& best, int32_t& nearest) const;

    // The stored copy of point value; for a first bound.
    QorVector GetPoint(int32_t value) const;

private:
    struct Node {
        double c[3];
        int32_t value;
        int32_t axis;
    };
    void Arrange(int32_t begin, int32_t n);
    void Search(int32_t begin, int32_t n, const double (&q)[3], double& best, int32_t& nearest) const;
    void BuildCells();
    // False when the bound reaches too many cells (or there are none): the tree answers then.
    bool SearchCells(const double (&q)[3], double& best, int32_t& nearest) const;

    std::vector<Node> nodes_;
    // The cells: their points in cell order, each cell a range of cellPoints_.
    double low_[3] = {};
    double cellSize_ = 0.0;
    int32_t cellCounts_[3] = {};
    std::vector<int32_t> cellBegin_;
    std::vector<Node> cellPoints_;
    // Where each value sits in nodes_.
    std::vector<int32_t> place_;
};
