#include "geometry/QorKdTreeLayout.h"

#include "geometry/QorKdTreeSelect.h"
#include "geometry/QorKdTreeSelectParallel.h"
#include "platform/QorParallelFor.h"

#include <algorithm>
#include <utility>

namespace {

// Points a worker of the pool takes at least; a smaller layout is made on the calling thread.
constexpr int32_t kGrain = 32768;
// The levels split one round at a time before the subtrees below are made whole: 64 subtrees
// keep eight threads busy, and the rounds cost about two passes over the points.
constexpr int kSplitLevels = 6;
// Values to sort, as a share of the points, from which their places are marked and read off in
// order rather than sorted: a sort costs a few dozen steps a value, a pass one step a point.
constexpr size_t kMarkedShare = 32;

} // namespace

void QorKdTreeLayout::Build(QorPointSpan points, const std::vector<uint8_t>* wanted) {
    const int32_t count = points.size();
    // Each record written once (the resize leaves them unset), block by block on the pool: the
    // points' own records lie far apart. Each block counts its wanted points apart.
    points_.clear();
    points_.resize(static_cast<size_t>(count));
    const auto blocks = static_cast<size_t>((int64_t{count} + kGrain - 1) / kGrain);
    std::vector<int32_t> wantedIn(blocks, 0);
    QorParallel::For(blocks, 1, [&](size_t first, size_t last) {
        for (size_t b = first; b < last; ++b) {
            const auto begin = static_cast<int32_t>(b) * kGrain;
            const int32_t end = std::min(count, begin + kGrain);
            int32_t n = 0;
            for (int32_t i = begin; i < end; ++i) {
                const QorVector& p = points[i];
                const int32_t w = wanted == nullptr || (*wanted)[static_cast<size_t>(i)] != 0 ? 1 : 0;
                n += w;
                points_[static_cast<size_t>(i)] = Point(p.x, p.y, p.z, i, w);
            }
            wantedIn[b] = n;
        }
    });
    int32_t wantedCount = 0;
    for (const int32_t n : wantedIn)
        wantedCount += n;
    const Subtree whole{0, count, 0, wantedCount};
    if (count < 2 * kGrain || QorParallel::ThreadCount() < 2) {
        Arrange(whole);
    } else {
        // Each subtree is a range of its own: the ranges of one level are split at once, and the
        // subtrees below the last level made whole on the pool's threads. The selection on a range
        // reads nothing outside it, so the layout is the one Arrange makes alone. The root's
        // selection, which no other runs beside, spreads its rounds over the pool to the same
        // order; below it the subtrees side by side keep the threads busy (spreading theirs as
        // well cost more than it saved: each round waits for its slowest block).
        std::vector<Subtree> level{whole};
        for (int round = 0; round < kSplitLevels; ++round) {
            std::vector<Subtree> below(2 * level.size());
            const bool spread = level.size() == 1;
            auto split = [&](size_t first, size_t last) {
                for (size_t r = first; r < last; ++r) {
                    const Subtree& subtree = level[r];
                    if (subtree.wanted <= 1 || subtree.n <= 1)
                        continue;
                    const auto [low, high] = Split(subtree, SelectMedian(subtree, spread));
                    below[2 * r] = low;
                    below[2 * r + 1] = high;
                }
            };
            if (spread)
                split(0, level.size());
            else
                QorParallel::For(level.size(), 1, split);
            level = std::move(below);
        }
        QorParallel::For(level.size(), 1, [&](size_t first, size_t last) {
            for (size_t r = first; r < last; ++r)
                Arrange(level[r]);
        });
    }
    // Each value's place is written by that place alone: on the pool, as the values lie scattered.
    place_.resize(static_cast<size_t>(count));
    QorParallel::For(static_cast<size_t>(count), static_cast<size_t>(kGrain), [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            place_[static_cast<size_t>(points_[i].value)] = static_cast<int32_t>(i);
    });
    built_ = true;
}

int32_t QorKdTreeLayout::SelectMedian(const Subtree& subtree, bool spread) {
    if (subtree.n <= 1)
        return 0;
    const int32_t k = (subtree.n - 1) / 2;
    Point* base = points_.data() + subtree.begin;
    const int32_t axis = subtree.axis;
    const auto value = [base, axis](int32_t position) { return base[position].c[axis]; };
    const auto swap = [base](int32_t x, int32_t y) { std::swap(base[x], base[y]); };
    if (spread)
        QorKdTreeSelectParallel(0, subtree.n - 1, k, value, swap);
    else
        QorKdTreeSelect(0, subtree.n - 1, k, value, swap);
    return k;
}

std::pair<QorKdTreeLayout::Subtree, QorKdTreeLayout::Subtree> QorKdTreeLayout::Split(const Subtree& subtree,
                                                                                     int32_t k) const {
    const int32_t next = (subtree.axis + 1) % 3;
    int32_t low = 0;
    if (subtree.wanted == subtree.n) {
        low = k;
    } else {
        const Point* base = points_.data() + subtree.begin;
        for (int32_t i = 0; i < k; ++i)
            low += base[i].wanted;
    }
    const int32_t node = subtree.n > 0 ? points_[static_cast<size_t>(subtree.begin + k)].wanted : 0;
    return {Subtree{subtree.begin, k, next, low},
            Subtree{subtree.begin + k + 1, subtree.n > 0 ? subtree.n - k - 1 : 0, next, subtree.wanted - low - node}};
}

// QorKdTree::BuildSubtree on the points themselves rather than on indices to them.
void QorKdTreeLayout::Arrange(Subtree subtree) {
    while (subtree.n > 1 && subtree.wanted > 1) {
        const auto [low, high] = Split(subtree, SelectMedian(subtree));
        Arrange(low);
        // The upper half in the loop: the recursion stays as deep as the tree.
        subtree = high;
    }
}

void QorKdTreeLayout::SortInVisitOrder(const QorVector& centre, std::vector<int32_t>& values) {
    if (values.size() < 2)
        return;
    // By place, each subtree's values then lie side by side, and the walk down the tree splits
    // them at each node: the side the search takes first, the other, the node itself.
    std::vector<int32_t>& places = places_;
    places.clear();
    const auto count = static_cast<int32_t>(points_.size());
    if (values.size() < static_cast<size_t>(count) / kMarkedShare) {
        for (const int32_t v : values)
            places.push_back(place_[static_cast<size_t>(v)]);
        std::sort(places.begin(), places.end());
    } else {
        // Many values (a pole's million): each place marked, and read off in order by one pass
        // over the places, rather than sorted. The values are distinct, and so are their places.
        marked_.assign(static_cast<size_t>(count), 0);
        for (const int32_t v : values)
            marked_[static_cast<size_t>(place_[static_cast<size_t>(v)])] = 1;
        for (int32_t p = 0; p < count; ++p) {
            if (marked_[static_cast<size_t>(p)] != 0)
                places.push_back(p);
        }
    }
    values.clear();
    Visit(Subtree{0, static_cast<int32_t>(points_.size()), 0, 0}, places.data(), places.data() + places.size(), centre,
          values);
}

void QorKdTreeLayout::Visit(const Subtree& subtree, const int32_t* first, const int32_t* last, const QorVector& centre,
                            std::vector<int32_t>& values) const {
    if (first == last)
        return;
    const int32_t k = (subtree.n - 1) / 2;
    const int32_t m = subtree.begin + k;
    const int32_t next = (subtree.axis + 1) % 3;
    const Subtree low{subtree.begin, k, next, 0};
    const Subtree high{m + 1, subtree.n - k - 1, next, 0};
    const int32_t* middle = std::lower_bound(first, last, m);
    const int32_t* above = middle != last && *middle == m ? middle + 1 : middle;
    const int a = subtree.axis;
    const double c = a == 0 ? centre.x : a == 1 ? centre.y : centre.z;
    if (c - points_[static_cast<size_t>(m)].c[a] > 0) {
        Visit(high, above, last, centre, values);
        Visit(low, first, middle, centre, values);
    } else {
        Visit(low, first, middle, centre, values);
        Visit(high, above, last, centre, values);
    }
    if (above != middle)
        values.push_back(points_[static_cast<size_t>(m)].value);
}
