#pragma once

#include <cstdint>
#include <utility>

// A triangle's three corners in ascending order, by three exchanges (a library sort of three calls
// out): the order in which edge lists and corner tables list a triangle's vertex pairs.
inline void QorPolySortCorners(const int32_t* corners, int32_t* sorted) {
    int32_t a = corners[0];
    int32_t b = corners[1];
    int32_t c = corners[2];
    if (b < a)
        std::swap(a, b);
    if (c < b)
        std::swap(b, c);
    if (b < a)
        std::swap(a, b);
    sorted[0] = a;
    sorted[1] = b;
    sorted[2] = c;
}
