#pragma once

#include "geometry/QorKdTreeSelect.h"
#include "platform/QorParallelFor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// QorKdTreeSelect with the rounds over a large range cut across the pool, leaving the very same
// order of the points: the top levels of a large tree are one selection each, and one thread
// alone would run them.
//
// A plain round's scans stop at fixed points of the range as it was when the round began: the
// left scan at each point not below the pivot, the right scan at each point not above it, the
// t-th stop of one exchanged with the t-th stop of the other for as long as the two have not met.
// An exchange writes only where both scans have already passed, so the stops are those of the
// values before the round. Counting the stops block by block finds the pairs; the pairs, apart
// from one another, are exchanged on the pool; the last step or two of the scans, where they meet,
// follow from the stops next in line.

namespace QorKdTreeSelectParallelDetail {

// The stops of one round over [l, r] with its pivot, counted by blocks of [l + 1, r].
template <typename Value> class Stops {
public:
    Stops(int32_t l, int32_t r, double pivot, Value& value, int32_t block)
        : l_(l), r_(r), pivot_(pivot), value_(value), block_(block) {
        const int32_t blocks = (r - (l + 1)) / block + 1;
        leftBefore_.assign(static_cast<size_t>(blocks) + 1, 0);
        rightBefore_.assign(static_cast<size_t>(blocks) + 1, 0);
        QorParallel::For(static_cast<size_t>(blocks), 1, [&](size_t first, size_t last) {
            for (size_t b = first; b < last; ++b) {
                const auto [from, to] = BlockRange(static_cast<int32_t>(b));
                int32_t left = 0;
                int32_t right = 0;
                for (int32_t p = from; p <= to; ++p) {
                    left += IsLeftStop(p) ? 1 : 0;
                    right += IsRightStop(p) ? 1 : 0;
                }
                leftBefore_[b + 1] = left;
                rightBefore_[b + 1] = right;
            }
        });
        for (size_t b = 1; b < leftBefore_.size(); ++b) {
            leftBefore_[b] += leftBefore_[b - 1];
            rightBefore_[b] += rightBefore_[b - 1];
        }
    }

    // Where the left scan stops: not below the pivot, in [l + 2, r].
    bool IsLeftStop(int32_t p) const { return p >= l_ + 2 && !(value_(p) < pivot_); }
    // Where the right scan stops: not above the pivot, in [l + 1, r - 1].
    bool IsRightStop(int32_t p) const { return p <= r_ - 1 && !(value_(p) > pivot_); }

    int32_t LeftCount() const { return leftBefore_.back(); }
    int32_t RightCount() const { return rightBefore_.back(); }

    // The t-th stop of the left scan (from 1), r + 1 past the last.
    int32_t Left(int32_t t) const {
        if (t > LeftCount())
            return r_ + 1;
        const int32_t b = BlockOf(leftBefore_, t);
        const auto [from, to] = BlockRange(b);
        int32_t seen = leftBefore_[static_cast<size_t>(b)];
        for (int32_t p = from; p <= to; ++p) {
            if (IsLeftStop(p) && ++seen == t)
                return p;
        }
        return r_ + 1;
    }

    // The t-th stop of the right scan (from 1, counted from r down), l before the last.
    int32_t Right(int32_t t) const {
        if (t > RightCount())
            return l_;
        // The t-th from the right is this one from the left.
        const int32_t u = RightCount() - t + 1;
        const int32_t b = BlockOf(rightBefore_, u);
        const auto [from, to] = BlockRange(b);
        int32_t seen = rightBefore_[static_cast<size_t>(b)];
        for (int32_t p = from; p <= to; ++p) {
            if (IsRightStop(p) && ++seen == u)
                return p;
        }
        return l_;
    }

    // Whether the t-th stops of the two scans have not met: the t-th pair is exchanged.
    bool Before(int32_t t) const {
        const size_t leftBlock = static_cast<size_t>(BlockOf(leftBefore_, t));
        const size_t rightBlock = static_cast<size_t>(BlockOf(rightBefore_, RightCount() - t + 1));
        if (leftBlock != rightBlock)
            return leftBlock < rightBlock;
        return Left(t) < Right(t);
    }

    int32_t NextLeft(int32_t p) const {
        do
            ++p;
        while (value_(p) < pivot_);
        return p;
    }
    int32_t NextRight(int32_t p) const {
        do
            --p;
        while (value_(p) > pivot_);
        return p;
    }

private:
    std::pair<int32_t, int32_t> BlockRange(int32_t b) const {
        const int32_t from = l_ + 1 + b * block_;
        return {from, std::min(r_, from + block_ - 1)};
    }
    // The block that holds the t-th stop counted by `before` (1 <= t <= its count).
    static int32_t BlockOf(const std::vector<int32_t>& before, int32_t t) {
        return static_cast<int32_t>(std::upper_bound(before.begin(), before.end(), t - 1) - before.begin()) - 1;
    }

    int32_t l_;
    int32_t r_;
    double pivot_;
    Value& value_;
    int32_t block_;
    // The stops in the blocks before each block, and in all of them last.
    std::vector<int32_t> leftBefore_;
    std::vector<int32_t> rightBefore_;
};

// A plain round of QorKdTreeSelect over [l, r] after its pivot step, on the pool: the same
// exchanges, and the places {i, j} where its scans end.
template <typename Value, typename Swap>
std::pair<int32_t, int32_t> Round(int32_t l, int32_t r, double pivot, Value& value, Swap& swap, int32_t block) {
    const Stops<Value> stops(l, r, pivot, value, block);
    // The pairs exchanged: the t-th stops while the left one lies before the right one.
    int32_t low = 0;
    int32_t high = std::min(stops.LeftCount(), stops.RightCount());
    while (low < high) {
        const int32_t middle = low + (high - low + 1) / 2;
        if (stops.Before(middle))
            low = middle;
        else
            high = middle - 1;
    }
    const int32_t pairs = low;
    // Where the scans stand after the last exchange, and their next stops, read before any
    // exchange moves a point. The places they stand on then hold points that stop the other scan.
    const int32_t leftAt = pairs > 0 ? stops.Left(pairs) : l + 1;
    const int32_t rightAt = pairs > 0 ? stops.Right(pairs) : r;
    const int32_t left1 = stops.Left(pairs + 1);
    const int32_t right1 = stops.Right(pairs + 1);
    const int32_t left2 = stops.Left(pairs + 2);
    const int32_t right2 = stops.Right(pairs + 2);

    const int32_t chunks = (pairs + block - 1) / block;
    std::vector<std::pair<int32_t, int32_t>> starts(static_cast<size_t>(chunks));
    QorParallel::For(static_cast<size_t>(chunks), 1, [&](size_t first, size_t last) {
        for (size_t c = first; c < last; ++c) {
            const int32_t t = static_cast<int32_t>(c) * block + 1;
            starts[c] = {stops.Left(t), stops.Right(t)};
        }
    });
    QorParallel::For(static_cast<size_t>(chunks), 1, [&](size_t first, size_t last) {
        for (size_t c = first; c < last; ++c) {
            auto [x, y] = starts[c];
            const int32_t count = std::min(block, pairs - static_cast<int32_t>(c) * block);
            for (int32_t t = 0; t < count; ++t) {
                if (t > 0) {
                    x = stops.NextLeft(x);
                    y = stops.NextRight(y);
                }
                swap(x, y);
            }
        }
    });

    // The step after the last exchange: each scan stops at its next stop, or at the place the
    // other scan's last exchange filled.
    const int32_t i = std::min(left1, rightAt);
    const int32_t j = std::max(right1, leftAt);
    if (j < i)
        return {i, j};
    // Both stopped on one point equal to the pivot: the round exchanges it with itself and scans on.
    return {std::min(left2, rightAt), std::max(right2, leftAt)};
}

} // namespace QorKdTreeSelectParallelDetail

// Points a round of a selection must span to be cut across the pool, and the points of a block.
inline constexpr int32_t kQorKdTreeParallelRound = 1 << 16;
inline constexpr int32_t kQorKdTreeParallelBlock = 4096;

// QorKdTreeSelect(l, r, k, value, swap): the same order at the end. Rounds over `from` points or
// more run on the pool in blocks of `block` points; value and swap are then called from several
// threads at once, on different positions.
template <typename Value, typename Swap>
void QorKdTreeSelectParallel(int32_t l, int32_t r, int32_t k, Value value, Swap swap,
                             int32_t from = kQorKdTreeParallelRound, int32_t block = kQorKdTreeParallelBlock) {
    from = std::max(from, 3);
    block = std::max(block, 1);
    // The plain selection's budget: past it, the guided scans take over as they would there. A
    // round on the pool still passes its whole range, where a guided round passes only what it
    // exchanges.
    const int64_t budget = 8 * (int64_t{r} - l + 1) + 64;
    int64_t passed = 0;
    while (int64_t{r} - l + 1 >= from) {
        if (passed > budget) {
            QorKdTreeSelectGuided(l, r, k, value, swap);
            return;
        }
        passed += int64_t{r} - l + 1;
        const double pivot = QorKdTreePivot(l, r, value, swap);
        const auto [i, j] = QorKdTreeSelectParallelDetail::Round(l, r, pivot, value, swap, block);
        swap(l, j);
        if (j <= k)
            l = i;
        if (j >= k)
            r = j - 1;
    }
    QorKdTreeSelect(l, r, k, value, swap);
}
