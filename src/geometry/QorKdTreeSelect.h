#pragma once

#include "geometry/QorKdTreeScanTree.h"

#include <cstdint>
#include <optional>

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

// A round's pivot: the median of three at l, m and r, with a[l + 1] <= pivot <= a[r] after, so that
// both ends stop the round's scans. swap is the caller's exchange (the guided rounds keep their
// scan tree in step through it).
template <typename Value, typename Swap> double QorKdTreePivot(int32_t l, int32_t r, Value& value, Swap& swap) {
    const int32_t m = (l + r) / 2;
    if (value(m) > value(r))
        swap(m, r);
    if (value(l) > value(r))
        swap(l, r);
    if (value(m) > value(l))
        swap(m, l);
    swap(m, l + 1);
    return value(l);
}

// The selection's rounds with the scans guided by a QorKdTreeScanTree: the same comparisons that
// stop a scan and the same exchanges in the same order, so the same order of the points at the end.
// A round costs its exchanges times the logarithm of the range rather than the range. A round that
// exchanged a thirty-second of its points or more (a range of equal values, as the coincident
// points of a pole, exchanges every point) makes the next one run plainly: an exchange costs the
// tree a few dozen reads and writes, more than the scan it saves past that share. The tree is made
// again, over the range left, for the next guided round.
template <typename Value, typename Swap>
void QorKdTreeSelectGuided(int32_t l, int32_t r, int32_t k, Value value, Swap swap) {
    if (r <= l)
        return;
    // Empty while the rounds run plainly.
    std::optional<QorKdTreeScanTree<Value>> scan;
    auto exchange = [&](int32_t x, int32_t y) {
        swap(x, y);
        if (scan)
            scan->Exchanged(x, y);
    };
    bool plain = false;
    while (r > l) {
        if (r == l + 1) {
            if (value(l) > value(r))
                swap(l, r);
            return;
        }
        if (!plain && !scan)
            scan.emplace(l, r, value);
        int64_t exchanged = 0;
        int32_t i = l + 1;
        int32_t j = r;
        const double pivot = QorKdTreePivot(l, r, value, exchange);
        for (;;) {
            // Where there is no tree, or it finds no stop (a pivot that is not a number stops at
            // once), the plain scan goes on as it always did.
            const int32_t next = scan ? scan->NextNotBelow(i + 1, pivot) : -1;
            if (next >= 0) {
                i = next;
            } else {
                do
                    ++i;
                while (value(i) < pivot);
            }
            const int32_t previous = scan ? scan->PreviousNotAbove(j - 1, pivot) : -1;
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
            ++exchanged;
        }
        exchange(l, j);
        plain = 32 * exchanged >= int64_t{r} - l + 1;
        if (plain)
            scan.reset();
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
        const double pivot = QorKdTreePivot(l, r, value, swap);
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
