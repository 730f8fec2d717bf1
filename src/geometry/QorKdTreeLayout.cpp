#include "geometry/QorKdTreeLayout.h"

#include "geometry/QorKdTreeSelect.h"
#include "geometry/QorKdTreeSelectParallel.h"
#include "platform/QorParallelFor.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// Points a worker of the pool takes at least; a smaller layout is made on the calling thread.
constexpr int32_t kGrain = 32768;
// The levels whose selections are spread over the pool, one subtree at a time: the root alone (a
// level of two spread cost more than its two subtrees side by side).
constexpr int kSpreadLevels = 1;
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
    if (count < 2 * kGrain || QorParallel::ThreadCount() < 2)
        Arrange(whole);
    else
        ArrangeOnPool(whole);
    // Each value's place is written by that place alone: on the pool, as the values lie scattered.
    place_.resize(static_cast<size_t>(count));
    QorParallel::For(static_cast<size_t>(count), static_cast<size_t>(kGrain), [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            place_[static_cast<size_t>(points_[i].value)] = static_cast<int32_t>(i);
    });
    built_ = true;
}

// Each subtree is a range of its own, and the selection on a range reads nothing outside it, so
// the layout is the one Arrange makes alone, however the subtrees are shared out. The root's
// selection, which no other runs beside, spreads its rounds over the pool to the same order. Below
// it the subtrees are tasks the pool's threads take, the largest first: a large subtree is split
// and its halves put back, a small one made whole. The cost of a selection varies far more than
// its size (a pole's equal coordinates exchange every point), so threads that waited at each level
// for its slowest subtree spent most of the layout idle.
void QorKdTreeLayout::ArrangeOnPool(const Subtree& whole) {
    std::vector<Subtree> level{whole};
    for (int round = 0; round < kSpreadLevels; ++round) {
        std::vector<Subtree> below;
        for (const Subtree& subtree : level) {
            if (subtree.wanted <= 1 || subtree.n <= 1)
                continue;
            const auto [low, high] = Split(subtree, SelectMedian(subtree, true));
            below.push_back(low);
            below.push_back(high);
        }
        level = std::move(below);
    }
    const auto smaller = [](const Subtree& a, const Subtree& b) { return a.n < b.n; };
    std::vector<Subtree> pending;
    for (const Subtree& subtree : level) {
        pending.push_back(subtree);
        std::push_heap(pending.begin(), pending.end(), smaller);
    }
    std::mutex lock;
    std::condition_variable changed;
    int32_t busy = 0;
    bool failed = false;
    auto work = [&](size_t, size_t) {
        for (;;) {
            Subtree subtree;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return failed || !pending.empty() || busy == 0; });
                if (failed || pending.empty())
                    return;
                std::pop_heap(pending.begin(), pending.end(), smaller);
                subtree = pending.back();
                pending.pop_back();
                ++busy;
            }
            try {
                if (subtree.n >= kGrain && subtree.wanted > 1) {
                    const auto [low, high] = Split(subtree, SelectMedian(subtree));
                    const std::lock_guard<std::mutex> hold(lock);
                    for (const Subtree& half : {low, high}) {
                        pending.push_back(half);
                        std::push_heap(pending.begin(), pending.end(), smaller);
                    }
                } else {
                    Arrange(subtree);
                }
            } catch (...) {
                // The others stop taking tasks; the loop throws it again.
                const std::lock_guard<std::mutex> hold(lock);
                failed = true;
                --busy;
                changed.notify_all();
                throw;
            }
            const std::lock_guard<std::mutex> hold(lock);
            --busy;
            changed.notify_all();
        }
    };
    QorParallel::For(static_cast<size_t>(QorParallel::ThreadCount()), 1, work);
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
