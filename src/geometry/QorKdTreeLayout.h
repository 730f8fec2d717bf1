#pragma once

#include "geometry/QorPointSpan.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <utility>
#include <vector>

// The arrangement that QorKdTree::Build gives points added in index order, kept as one array in
// which every subtree is a contiguous range with its node at the lower median. It is made by the
// tree's own selection, so it is the same tree on any number of threads; it answers in which order
// a radius search of the tree meets two of its points without running the search.
class QorKdTreeLayout {
public:
    // The layout's records come from `memory`.
    explicit QorKdTreeLayout(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : points_(memory), place_(memory) {}

    // Arranges the points as a QorKdTree would after Add(&points[i], i) for every i and Build.
    // With `wanted` (one flag a point), only subtrees that hold two wanted points or more are
    // arranged within their range, and only wanted points may be sorted afterwards: a wanted point
    // alone in a subtree is ordered against the others by the nodes above it, and the points that
    // no search meets cost no selection once they are apart from the wanted ones.
    void Build(QorPointSpan points, const std::vector<uint8_t>* wanted = nullptr);
    // Takes the records for a later Build of `count` points from the memory now, before other
    // steps take what a caller's shared memory holds; they are not touched until then.
    void Reserve(int32_t count) { points_.reserve(static_cast<size_t>(count)); }
    bool IsBuilt() const { return built_; }
    // Sorts the values (each once) into the order a radius search from the centre that finds them
    // all reports them: the search walks the subtree on the centre's side of a node first, then
    // the other, then the node itself.
    void SortInVisitOrder(const QorVector& centre, std::vector<int32_t>& values);

private:
    // Left unset by a resize: Build writes every record once.
    struct Point {
        Point() {}
        Point(double x, double y, double z, int32_t v, int32_t w) : c{x, y, z}, value(v), wanted(w) {}
        double c[3];
        int32_t value;
        // Whether a search may look for this point's place (the padding of the record).
        int32_t wanted;
    };
    // A subtree's range of points_, the axis its node splits and how many wanted points it holds.
    struct Subtree {
        int32_t begin = 0;
        int32_t n = 0;
        int32_t axis = 0;
        int32_t wanted = 0;
    };
    // Puts the subtree's node at its lower median and returns its place in the range (0 when
    // the range has at most one point); spread over the pool when `spread`, to the same order.
    int32_t SelectMedian(const Subtree& subtree, bool spread = false);
    // The subtrees below a node placed by SelectMedian at k, with their wanted points counted.
    std::pair<Subtree, Subtree> Split(const Subtree& subtree, int32_t k) const;
    void Arrange(Subtree subtree);
    // Arrange on the pool's threads, to the same order.
    void ArrangeOnPool(const Subtree& whole);
    // Appends the values whose places lie in [first, last) (ascending, all in the subtree) in the
    // order of the search from the centre.
    void Visit(const Subtree& subtree, const int32_t* first, const int32_t* last, const QorVector& centre,
               std::vector<int32_t>& values) const;

    std::pmr::vector<Point> points_;
    // Where each point's value sits in points_.
    std::pmr::vector<int32_t> place_;
    std::vector<int32_t> places_;
    // One flag a place, for SortInVisitOrder.
    std::vector<uint8_t> marked_;
    bool built_ = false;
};
