#include "geometry/QorKdTreeLayout.h"

#include "geometry/QorKdTreeSelect.h"
#include "platform/QorParallelFor.h"

#include <algorithm>
#include <utility>

namespace {

// Points a worker of the pool takes at least; a smaller layout is made on the calling thread.
constexpr int32_t kGrain = 32768;
// The levels split one round at a time before the subtrees below are made whole: 64 subtrees
// keep eight threads busy, and the rounds cost about two passes over the points.
constexpr int kSplitLevels = 6;

} // namespace

void QorKdTreeLayout::Build(QorPointSpan points) {
    const int32_t count = points.size();
    // Filled in order rather than resized first: a million points' records are not written twice.
    points_.clear();
    points_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const QorVector& p = points[i];
        points_.push_back(Point{{p.x, p.y, p.z}, i});
    }
    if (count < 2 * kGrain || QorParallel::ThreadCount() < 2) {
        Arrange(0, count, 0);
    } else {
        // Each subtree is a range of its own: the ranges of one level are split at once, and the
        // subtrees below the last level made whole on the pool's threads. The selection on a range
        // reads nothing outside it, so the layout is the one Arrange makes alone.
        std::vector<Subtree> level{Subtree{0, count, 0}};
        for (int round = 0; round < kSplitLevels; ++round) {
            std::vector<Subtree> below(2 * level.size());
            QorParallel::For(level.size(), 1, [&](size_t first, size_t last) {
                for (size_t r = first; r < last; ++r) {
                    const Subtree& subtree = level[r];
                    const int32_t k = SelectMedian(subtree);
                    const int32_t next = (subtree.axis + 1) % 3;
                    below[2 * r] = Subtree{subtree.begin, k, next};
                    below[2 * r + 1] = Subtree{subtree.begin + k + 1, subtree.n > 0 ? subtree.n - k - 1 : 0, next};
                }
            });
            level = std::move(below);
        }
        QorParallel::For(level.size(), 1, [&](size_t first, size_t last) {
            for (size_t r = first; r < last; ++r)
                Arrange(level[r].begin, level[r].n, level[r].axis);
        });
    }
    place_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        place_[static_cast<size_t>(points_[static_cast<size_t>(i)].value)] = i;
    built_ = true;
}

int32_t QorKdTreeLayout::SelectMedian(const Subtree& subtree) {
    if (subtree.n <= 1)
        return 0;
    const int32_t k = (subtree.n - 1) / 2;
    Point* base = points_.data() + subtree.begin;
    const int32_t axis = subtree.axis;
    QorKdTreeSelect(
        0, subtree.n - 1, k, [base, axis](int32_t position) { return base[position].c[axis]; },
        [base](int32_t x, int32_t y) { std::swap(base[x], base[y]); });
    return k;
}

// QorKdTree::BuildSubtree on the points themselves rather than on indices to them.
void QorKdTreeLayout::Arrange(int32_t begin, int32_t n, int32_t axis) {
    while (n > 1) {
        const int32_t k = SelectMedian(Subtree{begin, n, axis});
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
