#pragma once

#include <cstdint>

// The k-d tree's median selection as first written, kept as the oracle of its faster form: the
// value of a place and the swap of two places are the caller's.
template <typename Value, typename Swap>
void OracleQuickselect(int32_t l, int32_t r, int32_t k, Value value, Swap swap) {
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
