#pragma once

// Comparisons of drawn colours and points shared by the display tests.

#include "core/QorColor.h"
#include "core/QorVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace draw_compare {

// Every channel, alpha included, exactly.
inline bool SameRgba(const QorColor& a, const QorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The colour channels exactly, whatever the alpha.
inline bool SameRgb(const QorColor& a, const QorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

inline bool Near(const QorVector& a, const QorVector& b, double tolerance = 1e-9) {
    return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance && std::abs(a.z - b.z) < tolerance;
}

inline void ExpectNear(const QorVector& got, const QorVector& want, double tolerance = 1e-9) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

} // namespace draw_compare
