#pragma once

#include <cstdint>

// The k-d tree's median selection, shared by the tree and by QorKdTreeLayout so that both arrange
// the same points identically: value(position) reads the coordinate at a position, swap(a, b)
// exchanges two positions. Median-of-three quickselect: afterwards no entry before k is greater
// and no entry after k is smaller than the entry at k.
template <typename Value, typename Swap> void QorKdTreeSelect(int32_t l, int32_t r, int32_t k, Value value, Swap swap) {
    while (r > l) {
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
