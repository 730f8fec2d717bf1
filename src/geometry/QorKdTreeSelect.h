#pragma once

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

// The least and greatest value of every power-of-two block of a range, kept as points are
// exchanged: where the next point not below or not above a pivot lies, in logarithmic time. A
// value that is not a number stops both scans, so it counts as the greatest and as the least.
class QorKdTreeScanTree {
public:
    template <typename Value> QorKdTreeScanTree(int32_t first, int32_t last, Value value) : first_(first) {
        const int32_t n = last - first + 1;
        while (leaves_ < n)
            leaves_ *= 2;
        high_.assign(2 * static_cast<size_t>(leaves_), -std::numeric_limits<double>::infinity());
        low_.assign(2 * static_cast<size_t>(leaves_), std::numeric_limits<double>::infinity());
        count_ = n;
        for (int32_t p = 0; p < n; ++p) {
            const double v = value(first + p);
            const bool number = !std::isnan(v);
            high_[static_cast<size_t>(leaves_ + p)] = number ? v : std::numeric_limits<double>::infinity();
            low_[static_cast<size_t>(leaves_ + p)] = number ? v : -std::numeric_limits<double>::infinity();
        }
        for (int32_t i = leaves_ - 1; i >= 1; --i)
            Update(i);
    }

    void Swap(int32_t a, int32_t b) {
        const int32_t x = leaves_ + a - first_;
        const int32_t y = leaves_ + b - first_;
        std::swap(high_[static_cast<size_t>(x)], high_[static_cast<size_t>(y)]);
        std::swap(low_[static_cast<size_t>(x)], low_[static_cast<size_t>(y)]);
        for (int32_t i = x / 2; i >= 1; i /= 2)
            Update(i);
        for (int32_t i = y / 2; i >= 1; i /= 2)
            Update(i);
    }

    // The first position from `from` on, within the range, whose value is not below the pivot;
    // -1 when there is none.
    int32_t NextNotBelow(int32_t from, double pivot) const {
        if (from < first_ || from - first_ >= count_)
            return -1;
        int32_t i = leaves_ + from - first_;
        if (!(high_[static_cast<size_t>(i)] >= pivot)) {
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
        }
        const int32_t p = i - leaves_;
        return p < count_ ? first_ + p : -1;
    }

    // The last position from `from` back, within the range, whose value is not above the pivot;
    // -1 when there is none.
    int32_t PreviousNotAbove(int32_t from, double pivot) const {
        if (from < first_ || from - first_ >= count_)
            return -1;
        int32_t i = leaves_ + from - first_;
        if (!(low_[static_cast<size_t>(i)] <= pivot)) {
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
        }
        return first_ + (i - leaves_);
    }

private:
    void Update(int32_t i) {
        const size_t a = 2 * static_cast<size_t>(i);
        high_[static_cast<size_t>(i)] = high_[a] < high_[a + 1] ? high_[a + 1] : high_[a];
        low_[static_cast<size_t>(i)] = low_[a + 1] < low_[a] ? low_[a + 1] : low_[a];
    }

    int32_t first_ = 0;
    int32_t count_ = 0;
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
    QorKdTreeScanTree scan(l, r, value);
    auto exchange = [&](int32_t x, int32_t y) {
        swap(x, y);
        scan.Swap(x, y);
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
