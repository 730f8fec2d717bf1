/*
 * Builds boxes from two corners, point by point or box by box, and checks how validity steers the
 * rest. A default box is invalid although its corners read as the origin, so growing and querying
 * must ask for validity before they use the corners. Growing takes the minimum and maximum of each
 * axis, while w keeps the first value it was given. The borders belong to the box in both queries.
 */
#include "core/QorBoundingBox.h"

#include <gtest/gtest.h>

namespace {

// Exact equality is enough here: the expected corners are input values picked per axis, not
// computed, so there is no rounding to allow for.
void ExpectCorner(const QorVector& v, double x, double y, double z, double w) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
}

TEST(QorBoundingBox, EmptyBoxIsInvalidAtOrigin) {
    const QorBoundingBox box;
    EXPECT_FALSE(box.IsValid());
    ExpectCorner(box.GetMinimum(), 0, 0, 0, 1);
    ExpectCorner(box.GetMaximum(), 0, 0, 0, 1);
    // An empty box contains nothing, not even the origin its corners sit at.
    EXPECT_FALSE(box.Contains(0, 0, 0));
}

TEST(QorBoundingBox, CornerConstructorIsValid) {
    const QorBoundingBox box(QorVector(-1, -2, -3, 1), QorVector(1, 2, 3, 1));
    EXPECT_TRUE(box.IsValid());
    ExpectCorner(box.GetMinimum(), -1, -2, -3, 1);
    ExpectCorner(box.GetMaximum(), 1, 2, 3, 1);
}

// The first point is the whole box, even far from the origin: the empty box's corners do not
// take part.
TEST(QorBoundingBox, FirstPointIsTheWholeBox) {
    QorBoundingBox box;
    box.AddPoint(5, 6, 7);
    EXPECT_TRUE(box.IsValid());
    ExpectCorner(box.GetMinimum(), 5, 6, 7, 1);
    ExpectCorner(box.GetMaximum(), 5, 6, 7, 1);

    box.AddPoint(4, 8, 7);
    box.AddPoint(6, 6, -1);
    // From 5, 6, 7 the point 4, 8, 7 lowers x and raises y, then 6, 6, -1 raises x and lowers z.
    ExpectCorner(box.GetMinimum(), 4, 6, -1, 1);
    ExpectCorner(box.GetMaximum(), 6, 8, 7, 1);
}

TEST(QorBoundingBox, VectorPointKeepsOnlyTheFirstW) {
    QorBoundingBox box;
    box.AddPoint(QorVector(1, 1, 1, 0.5));
    box.AddPoint(QorVector(2, 2, 2, 9.0));
    ExpectCorner(box.GetMinimum(), 1, 1, 1, 0.5);
    ExpectCorner(box.GetMaximum(), 2, 2, 2, 0.5);
}

TEST(QorBoundingBox, AddBoxIgnoresInvalidAndNull) {
    QorBoundingBox box;
    box.AddBox(QorBoundingBox());
    box.AddBox(nullptr);
    EXPECT_FALSE(box.IsValid());

    const QorBoundingBox a(QorVector(1, 1, 1, 1), QorVector(2, 2, 2, 1));
    box.AddBox(&a);
    EXPECT_TRUE(box.IsValid());
    ExpectCorner(box.GetMinimum(), 1, 1, 1, 1);
    ExpectCorner(box.GetMaximum(), 2, 2, 2, 1);

    box.AddBox(QorBoundingBox());
    ExpectCorner(box.GetMinimum(), 1, 1, 1, 1);

    box.AddBox(QorBoundingBox(QorVector(-3, 1.5, 0, 1), QorVector(0, 1.5, 5, 1)));
    ExpectCorner(box.GetMinimum(), -3, 1, 0, 1);
    ExpectCorner(box.GetMaximum(), 2, 2, 5, 1);
}

TEST(QorBoundingBox, ContainsIncludesBorders) {
    const QorBoundingBox box(QorVector(0, 0, 0, 1), QorVector(1, 2, 3, 1));
    struct Case {
        double x, y, z;
        bool inside;
    } const cases[] = {
        {0, 0, 0, true},       {1, 2, 3, true},        {0.5, 1, 1.5, true},
        {-0.001, 1, 1, false}, {0.5, 2.001, 1, false}, {0.5, 1, 3.5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.Contains(c.x, c.y, c.z), c.inside) << c.x << " " << c.y << " " << c.z;
}

TEST(QorBoundingBox, IntersectsCountsTouchingBorders) {
    const QorBoundingBox box(QorVector(0, 0, 0, 1), QorVector(1, 1, 1, 1));
    EXPECT_TRUE(box.Intersects(QorBoundingBox(QorVector(1, 1, 1, 1), QorVector(2, 2, 2, 1))));
    // A thin bar that pierces the box along y: neither box has a corner inside the other, so the
    // overlap shows only when the intervals are compared per axis.
    EXPECT_TRUE(box.Intersects(QorBoundingBox(QorVector(0.5, -1, 0.5, 1), QorVector(0.6, 2, 0.6, 1))));
    EXPECT_FALSE(box.Intersects(QorBoundingBox(QorVector(1.01, 0, 0, 1), QorVector(2, 1, 1, 1))));
    EXPECT_FALSE(box.Intersects(QorBoundingBox(QorVector(0, 0, -2, 1), QorVector(1, 1, -0.5, 1))));
    // The corners of an empty box sit at the origin, a corner of this box, so only validity makes
    // both directions false.
    EXPECT_FALSE(box.Intersects(QorBoundingBox()));
    EXPECT_FALSE(QorBoundingBox().Intersects(box));
}

} // namespace
