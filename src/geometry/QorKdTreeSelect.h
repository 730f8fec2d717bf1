#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

// The k-d tree's median selection, shared by the tree and by QorKdTreeLayout so that both arrange
// the same points identically: value(position) reads the coordinate at a position, swap(a, b)
// exchanges two positions. Median-of-three quickselect: afterwards no entry before k is greater
// and no entry after k is smaller than the entry at k.
//
// The order it leaves the points in decides the tree, and so the order of every radius search and
// the welded rings that scene files store: a faster selection must leave exactly this order. Some
// orders make the median of three a poor pivot again and again (the coordinates of a revolved
// surface's rings, a pole of equal coordinates beside them), and the plain scans then pass most
// of the range for each few points they move: quadratic. Past a linear budget the same rounds go
// on with scans that skip to the next point they stop at (QorKdTreeSelectGuided).

// The least and greatest value of each block of 16 points of a range, and of every power-of-two
// run of blocks, kept as points are exchanged: where the next point not below or not above a
// pivot lies, in logarithmic time, with a small tree that a large selection can afford. The scans
// inside a block test the points themselves; a value that is not a number stops both scans, so
// in a block's summary it counts as the greatest and as the least.
template <typename Value> class QorKdTreeScanTree {
public:
    QorKdTreeScanTree(int32_t first, int32_t last, Value value) : value_(value), first_(first), last_(last) {
        const int32_t blocks = (last - first) / kBlock + 1;
        while (leaves_ < blocks)
            leaves_ *= 2;
        high_.assign(2 * static_cast<size_t>(leaves_), -std::numeric_limits<double>::infinity());
        low_.assign(2 * static_cast<size_t>(leaves_), std::numeric_limits<double>::infinity());
        for (int32_t b = 0; b < blocks; ++b)
            Summarise(b);
        for (int32_t i = leaves_ - 1; i >= 1; --i)
            Update(i);
    }

    // After the points at a and b were exchanged.
    void Exchanged(int32_t a, int32_t b) {
        const int32_t x = (a - first_) / kBlock;
        const int32_t y = (b - first_) / kBlock;
        Refresh(x);
        if (y != x)
            Refresh(y);
    }

    // The first position from `from` on, within the range, whose value is not below the pivot;
    // -1 when there is none.
    int32_t NextNotBelow(int32_t from, double pivot) const {
        if (from < first_ || from > last_)
            return -1;
        const int32_t block = (from - first_) / kBlock;
        const int32_t found = FirstNotBelowIn(from, BlockEnd(block), pivot);
        if (found >= 0)
            return found;
        int32_t i = leaves_ + block;
        for (;;) {
            if (i % 2 == 0 && high_[static_cast<size_t>(i + 1)] >= pivot) {
                ++i;
                break;
            }
            i /= 2;
            if (i <= 1)
                return -1;
        }
        while (i < leaves_) {
            i *= 2;
            if (!(high_[static_cast<size_t>(i)] >= pivot))
                ++i;
        }
        const int32_t next = i - leaves_;
        return first_ + next * kBlock > last_ ? -1 : FirstNotBelowIn(first_ + next * kBlock, BlockEnd(next), pivot);
    }

    // The last position from `from` back, within the range, whose value is not above the pivot;
    // -1 when there is none.
    int32_t PreviousNotAbove(int32_t from, double pivot) const {
        if (from < first_ || from > last_)
            return -1;
        const int32_t block = (from - first_) / kBlock;
        const int32_t found = LastNotAboveIn(from, first_ + block * kBlock, pivot);
        if (found >= 0)
            return found;
        int32_t i = leaves_ + block;
        for (;;) {
            if (i % 2 == 1 && low_[static_cast<size_t>(i - 1)] <= pivot) {
                --i;
                break;
            }
            i /= 2;
            if (i <= 1)
                return -1;
        }
        while (i < leaves_) {
            i = 2 * i + 1;
            if (!(low_[static_cast<size_t>(i)] <= pivot))
                --i;
        }
        const int32_t previous = i - leaves_;
        return LastNotAboveIn(BlockEnd(previous), first_ + previous * kBlock, pivot);
    }

private:
    static constexpr int32_t kBlock = 16;

    int32_t BlockEnd(int32_t block) const { return std::min(last_, first_ + block * kBlock + kBlock - 1); }

    int32_t FirstNotBelowIn(int32_t from, int32_t to, double pivot) const {
        for (int32_t p = from; p <= to; ++p)
            if (!(value_(p) < pivot))
                return p;
        return -1;
    }

    int32_t LastNotAboveIn(int32_t from, int32_t to, double pivot) const {
        for (int32_t p = from; p >= to; --p)
            if (!(value_(p) > pivot))
                return p;
        return -1;
    }

    void Summarise(int32_t block) {
        double high = -std::numeric_limits<double>::infinity();
        double low = std::numeric_limits<double>::infinity();
        for (int32_t p = first_ + block * kBlock, end = BlockEnd(block); p <= end; ++p) {
            const double v = value_(p);
            if (std::isnan(v)) {
                high = std::numeric_limits<double>::infinity();
                low = -std::numeric_limits<double>::infinity();
                break;
            }
            high = v > high ? v : high;
            low = v < low ? v : low;
        }
        high_[static_cast<size_t>(leaves_ + block)] = high;
        low_[static_cast<size_t>(leaves_ + block)] = low;
    }

    void Refresh(int32_t block) {
        Summarise(block);
        for (int32_t i = (leaves_ + block) / 2; i >= 1; i /= 2)
            Update(i);
    }

    void Update(int32_t i) {
        const size_t a = 2 * static_cast<size_t>(i);
        high_[static_cast<size_t>(i)] = high_[a] < high_[a + 1] ? high_[a + 1] : high_[a];
        low_[static_cast<size_t>(i)] = low_[a + 1] < low_[a] ? low_[a + 1] : low_[a];
    }

    Value value_;
    int32_t first_ = 0;
    int32_t last_ = 0;
    int32_t leaves_ = 1;
    std::vector<double> high_;
    std::vector<double> low_;
};

// The selection's rounds with the scans guided by a QorKdTreeScanTree: the same comparisons that
// stop a scan and the same exchanges in the same order, so the same order of the points at the end.
// A round costs its exchanges times the logarithm of the range rather than the range.
template <typename Value, typename Swap>
void QorKdTreeSelectGuided(int32_t l, int32_t r, int32_t k, Value value, Swap swap) {
    if (r <= l)
        return;
    QorKdTreeScanTree<Value> scan(l, r, value);
    auto exchange = [&](int32_t x, int32_t y) {
        swap(x, y);
        scan.Exchanged(x, y);
    };
    while (r > l) {
        if (r == l + 1) {
            if (value(l) > value(r))
                swap(l, r);
            return;
        }
        const int32_t m = (l + r) / 2;
        if (value(m) > value(r))
            exchange(m, r);
        if (value(l) > value(r))
            exchange(l, r);
        if (value(m) > value(l))
            exchange(m, l);
        exchange(m, l + 1);
        const double pivot = value(l);
        int32_t i = l + 1;
        int32_t j = r;
        for (;;) {
            // Where the tree finds no stop (a pivot that is not a number stops at once), the
            // plain scan goes on as it always did.
            const int32_t next = scan.NextNotBelow(i + 1, pivot);
            if (next >= 0) {
                i = next;
            } else {
                do
                    ++i;
                while (value(i) < pivot);
            }
            const int32_t previous = scan.PreviousNotAbove(j - 1, pivot);
            if (previous >= 0) {
                j = previous;
            } else {
                do
                    --j;
                while (value(j) > pivot);
            }
            if (j < i)
                break;
            exchange(i, j);
        }
        exchange(l, j);
        if (j <= k)
            l = i;
        if (j >= k)
            r = j - 1;
    }
}

template <typename Value, typename Swap> void QorKdTreeSelect(int32_t l, int32_t r, int32_t k, Value value, Swap swap) {
    // The points the plain rounds may pass before the guided scans take over: a few times the
    // range, which an ordinary selection stays well within.
    const int64_t budget = 8 * (int64_t{r} - l + 1) + 64;
    int64_t passed = 0;
    while (r > l) {
        if (passed > budget) {
            QorKdTreeSelectGuided(l, r, k, value, swap);
            return;
        }
        passed += int64_t{r} - l + 1;
        if (r == l + 1) {
            if (value(l) > value(r))
                swap(l, r);
            return;
        }
        const int32_t m = (l + r) / 2;
        if (value(m) > value(r))
            swap(m, r);
        if (value(l) > value(r))
            swap(l, r);
        if (value(m) > value(l))
            swap(m, l);
        // Now a[l + 1] <= pivot <= a[r]: both ends stop the scans below.
        swap(m, l + 1);
        const double pivot = value(l);
        int32_t i = l + 1;
        int32_t j = r;
        for (;;) {
            do
                ++i;
            while (value(i) < pivot);
            do
                --j;
            while (value(j) > pivot);
            if (j < i)
                break;
            swap(i, j);
        }
        swap(l, j);
        if (j <= k)
            l = i;
        if (j >= k)
            r = j - 1;
    }
}
