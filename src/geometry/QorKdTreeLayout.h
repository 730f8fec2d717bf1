#pragma once

#include "geometry/QorPointSpan.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The arrangement that QorKdTree::Build gives points added in index order, kept as one array in
// which every subtree is a contiguous range with its node at the lower median. It is made by the
// tree's own selection, so it is the same tree on any number of threads; it answers in which order
// a radius search of the tree meets two of its points without running the search.
class QorKdTreeLayout {
public:
    // Arranges the points as a QorKdTree would after Add(&points[i], i) for every i and Build.
    void Build(QorPointSpan points);
    bool IsBuilt() const { return built_; }
    // Sorts the values into the order a radius search from the centre that finds them all
    // reports them: the search walks the subtree on the centre's side of a node first, then the
    // other, then the node itself.
    void SortInVisitOrder(const QorVector& centre, std::vector<int32_t>& values);

private:
    struct Point {
        double c[3];
        int32_t value;
    };
    // A subtree's range of points_ and the axis its node splits.
    struct Subtree {
        int32_t begin = 0;
        int32_t n = 0;
        int32_t axis = 0;
    };
    // Puts the subtree's node at its lower median and returns its place in the range (0 when
    // the range has at most one point).
    int32_t SelectMedian(const Subtree& subtree);
    void Arrange(int32_t begin, int32_t n, int32_t axis);

    std::vector<Point> points_;
    // Where each point's value sits in points_.
    std::vector<int32_t> place_;
    std::vector<std::pair<uint64_t, int32_t>> keyed_;
    bool built_ = false;
};
