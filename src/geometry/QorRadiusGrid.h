#pragma once

#include "geometry/QorPointSpan.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

// Which points lie closer than a fixed distance to a given one of them, by sorting the points into
// cubic cells no smaller than the distance and searching the 27 cells around a point. The test is
// the k-d tree's, term for term (squared differences of centre minus point, strictly below the
// squared distance), so both find the same sets.
class QorRadiusGrid {
public:
    // The grid's records and the scratch of its build come from `memory`.
    explicit QorRadiusGrid(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : points_(memory), cells_(memory), slotOf_(memory) {}

    // False, with nothing built, when a coordinate or the distance is not finite, or the distance
    // is not above 0: the cells cannot be formed.
    bool Build(QorPointSpan points, double distance);

    // Calls found(j, place) for every point j (i itself included) within the distance of point i,
    // in the grid's order, except those for which skip(j, place) is true: a caller that already
    // has no use for j saves the distance test. A point's place is its index in the grid's order,
    // in which near points lie close together; the points alone in their 27 cells come last.
    template <typename Skip, typename Found> void Search(int32_t i, Skip skip, Found found) const {
        const int32_t place = slotOf_[static_cast<size_t>(i)].place;
        if (slotOf_[static_cast<size_t>(i)].cell == kAlone) {
            // The point's own distance, 0, is tested as any other's.
            if (!skip(i, place) && 0.0 < radiusSquared_)
                found(i, place);
            return;
        }
        const Cell& cell = cells_[static_cast<size_t>(slotOf_[static_cast<size_t>(i)].cell)];
        const Point& centre = points_[static_cast<size_t>(place)];
        for (int column = 0; column < kColumns; ++column) {
            const int32_t end = cell.columnEnd[column];
            for (int32_t s = cell.columnBegin[column]; s < end; ++s) {
                const Point& p = points_[static_cast<size_t>(s)];
                if (skip(p.value, s))
                    continue;
                const double dx = centre.x - p.x;
                const double dy = centre.y - p.y;
                const double dz = centre.z - p.z;
                if (dx * dx + dy * dy + dz * dz < radiusSquared_)
                    found(p.value, s);
            }
        }
    }

    int32_t GetPlace(int32_t i) const { return slotOf_[static_cast<size_t>(i)].place; }
    // No other point lies in point i's 27 cells, so none is within the distance.
    bool IsAlone(int32_t i) const { return slotOf_[static_cast<size_t>(i)].cell == kAlone; }
    // The most points a search from a point with neighbours in its 27 cells passes (0 when no point
    // has): a caller with work only where a search finds three points knows when it has none.
    int64_t GetLargestSpan() const { return largestSpan_; }
    // How many points a search from point i passes: a caller weighs the grid against a tree by it.
    int64_t GetSearchSpan(int32_t i) const {
        if (slotOf_[static_cast<size_t>(i)].cell == kAlone)
            return 1;
        const Cell& cell = cells_[static_cast<size_t>(slotOf_[static_cast<size_t>(i)].cell)];
        int64_t span = 0;
        for (int column = 0; column < kColumns; ++column)
            span += cell.columnEnd[column] - cell.columnBegin[column];
        return span;
    }

private:
    static constexpr int kColumns = 9;
    // The cell of a point with no other point in its 27 cells: it has no record in points_.
    static constexpr int32_t kAlone = -1;
    // Left unset by a resize, as Slot below.
    struct Point {
        Point() {}
        Point(double px, double py, double pz, int32_t v) : x(px), y(py), z(pz), value(v) {}
        double x, y, z;
        int32_t value;
    };
    // The points of the nine columns of cells around a cell, each three cells deep, as ranges of
    // points_.
    struct Cell {
        int32_t columnBegin[kColumns];
        int32_t columnEnd[kColumns];
    };

    // The points sorted by cell, but those alone in their 27 cells, which take the places after.
    std::pmr::vector<Point> points_;
    std::pmr::vector<Cell> cells_;
    // Each point's cell (kAlone without one) and place, side by side: the points are met in the
    // cells' order, and one write a point touches one line of memory rather than two. Left unset
    // until then: the build writes every point's once, and does not clear millions first.
    struct Slot {
        Slot() {}
        Slot(int32_t c, int32_t p) : cell(c), place(p) {}
        int32_t cell;
        int32_t place;
    };
    std::pmr::vector<Slot> slotOf_;
    double radiusSquared_ = 0.0;
    int64_t largestSpan_ = 0;
};
