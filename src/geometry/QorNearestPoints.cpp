/*
 * Keeps copies of a point set and looks up the one closest to a query. The copies form a k-d tree
 * without child pointers: a range's node sits at a position computed from its length, and the
 * search recomputes the same position. A second copy of larger sets is sorted by grid cell. A
 * query tries the cells first and walks the tree when they decline, both lowering the caller's
 * bound. Building must come before queries, which only read.
 */
#include "geometry/QorNearestPoints.h"

#include "geometry/QorKdTreeSelect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

void QorNearestPoints::Build(QorPointSpan points) {
    const int32_t count = points.size();
    nodes_.resize(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const QorVector& p = points[i];
        nodes_[static_cast<size_t>(i)] = Node{{p.x, p.y, p.z}, i, 0};
    }
    // Arrange permutes nodes_, so the value-to-slot map and the cells are filled only after it.
    // The values are 0 to count - 1, each once, so every entry of place_ is written.
    Arrange(0, count);
    place_.assign(nodes_.size(), 0);
    for (size_t s = 0; s < nodes_.size(); ++s)
        place_[static_cast<size_t>(nodes_[s].value)] = static_cast<int32_t>(s);
    BuildCells();
}

// Each early return leaves cellSize_ at 0, which SearchCells takes to mean that there are no
// cells.
void QorNearestPoints::BuildCells() {
    cellBegin_.clear();
    cellPoints_.clear();
    cellSize_ = 0.0;
    const int32_t count = GetCount();
    if (count < 64)
        return;
    double high[3];
    double magnitude = 0.0;
    for (int a = 0; a < 3; ++a) {
        low_[a] = high[a] = nodes_[0].c[a];
        for (const Node& node : nodes_) {
            low_[a] = std::min(low_[a], node.c[a]);
            high[a] = std::max(high[a], node.c[a]);
        }
        magnitude = std::max({magnitude, std::abs(low_[a]), std::abs(high[a])});
    }
    // The cell's edge from the spread axes' product, so that a cell holds about two points.
    double product = 1.0;
    int spread = 0;
    // An axis without extent would make the product 0, so it is left out of both the product and
    // the root.
    for (int a = 0; a < 3; ++a)
        if (high[a] - low_[a] > 0.0) {
            product *= high[a] - low_[a];
            ++spread;
        }
    if (spread == 0 || !std::isfinite(product))
        return;
    // For 200 points over 10 by 10 in a plane, the product is 100 and spread 2, so the edge is
    // sqrt(100 / 100) = 1.
    const double size = std::pow(product / (0.5 * count), 1.0 / spread);
    // Cells so small against the coordinates that rounding could misplace a point: tree only.
    if (!(size > 1e-9 * magnitude) || !std::isfinite(size))
        return;
    int64_t total = 1;
    for (int a = 0; a < 3; ++a) {
        cellCounts_[a] = static_cast<int32_t>(std::min((high[a] - low_[a]) / size, 1023.0)) + 1;
        total *= cellCounts_[a];
    }
    // Keeps the cell table in proportion to the points: 1000 points allow at most 4064 cells.
    if (total > 4 * static_cast<int64_t>(count) + 64)
        return;
    cellSize_ = size;
    const auto cellOf = [&](const Node& node) {
        int64_t cell = 0;
        for (int a = 2; a >= 0; --a) {
            const auto i = static_cast<int32_t>(
                std::clamp(std::floor((node.c[a] - low_[a]) / cellSize_), 0.0, cellCounts_[a] - 1.0));
            // x varies fastest, so the cells of one row lie side by side in cellPoints_.
            cell = cell * cellCounts_[a] + i;
        }
        return static_cast<size_t>(cell);
    };
    // A counting sort. Counts go one entry up, so that after the running sum cell c spans
    // cellBegin_[c] to cellBegin_[c + 1]: counts 2, 0, 3 give 0, 2, 2, 5.
    cellBegin_.assign(static_cast<size_t>(total) + 1, 0);
    for (const Node& node : nodes_)
        ++cellBegin_[cellOf(node) + 1];
    for (size_t c = 1; c < cellBegin_.size(); ++c)
        cellBegin_[c] += cellBegin_[c - 1];
    // The write positions advance in a copy, which leaves the starts in cellBegin_ intact.
    std::vector<int32_t> fill(cellBegin_.begin(), cellBegin_.end() - 1);
    cellPoints_.resize(nodes_.size());
    for (const Node& node : nodes_)
        cellPoints_[static_cast<size_t>(fill[cellOf(node)]++)] = node;
}

// Every false return comes before the scan, so best and nearest are then unchanged and Search can
// start from them.
bool QorNearestPoints::SearchCells(const double (&q)[3], double& best, int32_t& nearest) const {
    if (cellSize_ <= 0.0 || !(best < std::numeric_limits<double>::infinity()))
        return false;
    // Every point closer than the bound lies within r of q on each axis; a cell more on each side
    // covers what rounding the cell indices might shift.
    const double r = std::sqrt(best);
    int32_t from[3], to[3];
    int64_t cells = 1;
    for (int a = 0; a < 3; ++a) {
        const double lower = std::floor((q[a] - r - low_[a]) / cellSize_) - 1.0;
        const double upper = std::floor((q[a] + r - low_[a]) / cellSize_) + 1.0;
        // Written so that a NaN coordinate fails the test too and goes to the tree.
        if (!(lower <= upper))
            return false;
        // The bound's box misses the cells on this axis: no point is closer.
        if (upper < 0.0 || lower > cellCounts_[a] - 1.0)
            return true;
        from[a] = static_cast<int32_t>(std::max(lower, 0.0));
        to[a] = static_cast<int32_t>(std::min(upper, cellCounts_[a] - 1.0));
        cells *= to[a] - from[a] + 1;
    }
    // A radius of half a cell spans up to 4 cells per axis, 64 in all, and is still scanned; a
    // whole cell can span 125.
    if (cells > 64)
        return false;
    for (int32_t z = from[2]; z <= to[2]; ++z)
        for (int32_t y = from[1]; y <= to[1]; ++y) {
            const int64_t row = (static_cast<int64_t>(z) * cellCounts_[1] + y) * cellCounts_[0];
            const int32_t begin = cellBegin_[static_cast<size_t>(row + from[0])];
            const int32_t end = cellBegin_[static_cast<size_t>(row + to[0]) + 1];
            for (int32_t i = begin; i < end; ++i) {
                const Node& node = cellPoints_[static_cast<size_t>(i)];
                const double dx = q[0] - node.c[0], dy = q[1] - node.c[1], dz = q[2] - node.c[2];
                const double squared = dx * dx + dy * dy + dz * dz;
                if (squared < best) {
                    best = squared;
                    nearest = node.value;
                }
            }
        }
    return true;
}

// Recurses into the lower part and loops on the upper one.
void QorNearestPoints::Arrange(int32_t begin, int32_t n) {
    // The depth is about log2 of the count: each level halves the range.
    while (n > 0) {
        Node* range = nodes_.data() + begin;
        double low[3] = {range[0].c[0], range[0].c[1], range[0].c[2]};
        double high[3] = {low[0], low[1], low[2]};
        for (int32_t i = 1; i < n; ++i)
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], range[i].c[a]);
                high[a] = std::max(high[a], range[i].c[a]);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (high[a] - low[a] > high[axis] - low[axis])
                axis = a;
        // For n = 6, k is 2: two nodes below, three above. Search uses the same formula, so the
        // two must change together.
        const int32_t k = (n - 1) / 2;
        if (n > 1)
            QorKdTreeSelect(
                0, n - 1, k, [&](int32_t position) { return range[position].c[axis]; },
                [range](int32_t x, int32_t y) { std::swap(range[x], range[y]); });
        // Set after the selection, because its swaps move whole nodes, axis included.
        range[k].axis = axis;
        Arrange(begin, k);
        begin += k + 1;
        n -= k + 1;
    }
}

// Reads the layout Arrange left: the node of a range at begin + k, its subtrees on either side.
void QorNearestPoints::Search(int32_t begin, int32_t n, const double (&q)[3], double& best, int32_t& nearest) const {
    while (n > 0) {
        const int32_t k = (n - 1) / 2;
        const Node& node = nodes_[static_cast<size_t>(begin + k)];
        const double dx = q[0] - node.c[0], dy = q[1] - node.c[1], dz = q[2] - node.c[2];
        const double squared = dx * dx + dy * dy + dz * dz;
        if (squared < best) {
            best = squared;
            nearest = node.value;
        }
        const double d = q[node.axis] - node.c[node.axis];
        // The near side first, so that its points tighten the bound before the far side is judged.
        // A point across the split differs from q on the axis at least by d, so its squared
        // distance is no less than d², rounding included.
        if (d > 0) {
            Search(begin + k + 1, n - k - 1, q, best, nearest);
            // With d = 2 and best = 3, the far side begins at squared distance 4 and is skipped.
            // Equality skips it too, since only a strictly closer point counts.
            if (!(d * d < best))
                return;
            n = k;
        } else {
            Search(begin, k, q, best, nearest);
            if (!(d * d < best))
                return;
            begin += k + 1;
            n -= k + 1;
        }
    }
}

// An infinite first bound always goes to the tree. With no points, neither search changes
// anything.
void QorNearestPoints::Nearest(const QorVector& q, double& best, int32_t& nearest) const {
    const double c[3] = {q.x, q.y, q.z};
    if (!SearchCells(c, best, nearest))
        Search(0, static_cast<int32_t>(nodes_.size()), c, best, nearest);
}

// The value must be in 0 to GetCount() - 1; place_ leads to the slot the node was moved to.
QorVector QorNearestPoints::GetPoint(int32_t value) const {
    const Node& node = nodes_[static_cast<size_t>(place_[static_cast<size_t>(value)])];
    return QorVector(node.c[0], node.c[1], node.c[2], 1.0);
}
