#pragma once

#include "core/QorColor.h"

#include <gtest/gtest.h>

// The colour of an HSV triple with the given alpha, and a component-wise float comparison.
inline QorColor Hsv(float hue, float saturation, float value, float alpha = 1.0f) {
    QorColor color(0.0f, 0.0f, 0.0f, alpha);
    color.SetFromHSV(hue, saturation, value);
    return color;
}

inline void ExpectColor(const QorColor& actual, const QorColor& expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}
