/*
 * Makes points and checks vectors and boxes against expected coordinates within one shared
 * tolerance, and tells whether a vector, matrix or box is free of NaN and infinity. The
 * expectations report through GoogleTest, while the IsFinite overloads return a bool, so callers
 * can combine them.
 */
#pragma once

// Points, boxes and matrices of the node tests: made and compared the same way in every file.

#include "core/QorBoundingBox.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace node_geometry {

// With w = 1 a matrix's translation moves the point.
inline QorVector Point(double x, double y, double z) {
    return QorVector(x, y, z, 1.0);
}

constexpr double kTolerance = 1e-9;

inline void ExpectVector(const QorVector& actual, double x, double y, double z, double tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

inline void ExpectBox(const QorBoundingBox& box, const QorVector& minimum, const QorVector& maximum) {
    // The corners are compared only for a valid box; the ASSERT returns from this helper, not from
    // the test.
    ASSERT_TRUE(box.IsValid());
    node_geometry::ExpectVector(box.GetMinimum(), minimum.x, minimum.y, minimum.z);
    node_geometry::ExpectVector(box.GetMaximum(), maximum.x, maximum.y, maximum.z);
}

// Every coordinate a finite number.
inline bool IsFinite(const QorVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

inline bool IsFinite(const QorMatrix& matrix) {
    for (const auto& row : matrix.m) {
        for (double value : row) {
            if (!std::isfinite(value))
                return false;
        }
    }
    return true;
}

// The w of the corners is left out.
inline bool IsFinite(const QorBoundingBox& box) {
    const QorVector& a = box.GetMinimum();
    const QorVector& b = box.GetMaximum();
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) && std::isfinite(b.y) &&
           std::isfinite(b.z);
}

} // namespace node_geometry
