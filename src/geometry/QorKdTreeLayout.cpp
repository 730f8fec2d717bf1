#include "geometry/QorKdTreeLayout.h"

#include "geometry/QorKdTreeSelect.h"

#include <algorithm>
#include <utility>

void QorKdTreeLayout::Build(QorPointSpan points) {
    const int32_t count = points.size();
    points_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const QorVector& p = points[i];
        points_[static_cast<size_t>(i)] = Point{{p.x, p.y, p.z}, i};
    }
    Arrange(0, count, 0);
    place_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        place_[static_cast<size_t>(points_[static_cast<size_t>(i)].value)] = i;
    built_ = true;
}

// QorKdTree::BuildSubtree on the points themselves rather than on indices to them.
void QorKdTreeLayout::Arrange(int32_t begin, int32_t n, int32_t axis) {
    while (n > 1) {
        const int32_t k = (n - 1) / 2;
        Point* base = points_.data() + begin;
        QorKdTreeSelect(
            0, n - 1, k, [base, axis](int32_t position) { return base[position].c[axis]; },
            [base](int32_t x, int32_t y) { std::swap(base[x], base[y]); });
        const int32_t next = (axis + 1) % 3;
        Arrange(begin, k, next);
        // The upper half in the loop: the recursion stays as deep as the tree.
        begin += k + 1;
        n -= k + 1;
        axis = next;
    }
}

void QorKdTreeLayout::SortInVisitOrder(const QorVector& centre, std::vector<int32_t>& values) {
    if (values.size() < 2)
        return;
    // Down to the smallest subtree that holds them all, which their lowest and highest places
    // decide.
    int32_t lowest = place_[static_cast<size_t>(values[0])];
    int32_t highest = lowest;
    for (const int32_t v : values) {
        lowest = std::min(lowest, place_[static_cast<size_t>(v)]);
        highest = std::max(highest, place_[static_cast<size_t>(v)]);
    }
    int32_t begin = 0;
    int32_t n = static_cast<int32_t>(points_.size());
    int32_t axis = 0;
    for (;;) {
        const int32_t k = (n - 1) / 2;
        const int32_t m = begin + k;
        if (highest < m) {
            n = k;
        } else if (lowest > m) {
            begin = m + 1;
            n -= k + 1;
        } else {
            break;
        }
        axis = (axis + 1) % 3;
    }
    // Below it, each value's path as two bits a level (0 the side searched first, 1 the other,
    // 2 the node itself, which the search reports after both sides): the keys sort as the search
    // visits. 31 levels hold any tree of int32_t points.
    std::vector<std::pair<uint64_t, int32_t>>& keyed = keyed_;
    keyed.clear();
    for (const int32_t v : values) {
        const int32_t place = place_[static_cast<size_t>(v)];
        uint64_t key = 0;
        int32_t b = begin;
        int32_t count = n;
        int32_t level = 0;
        for (int32_t a = axis;; a = (a + 1) % 3, ++level) {
            const int32_t k = (count - 1) / 2;
            const int32_t m = b + k;
            if (place == m) {
                key = (key << 2) | 2;
                break;
            }
            const double c = a == 0 ? centre.x : a == 1 ? centre.y : centre.z;
            const bool aboveFirst = c - points_[static_cast<size_t>(m)].c[a] > 0;
            const bool above = place > m;
            key = (key << 2) | (above == aboveFirst ? 0 : 1);
            if (above) {
                b = m + 1;
                count -= k + 1;
            } else {
                count = k;
            }
        }
        keyed.emplace_back(key << (2 * (31 - level)), v);
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = keyed[i].second;
}
