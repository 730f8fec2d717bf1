/*
 * Checks the triangles and outlines made from contours under the odd rule, where a region with an
 * odd winding number is filled. Triangulate and Outline flatten the contours into one array of
 * points with a count for each contour and run a fresh tessellator, so no state passes between
 * calls. The results are held against figures found without the tessellator: areas from
 * RegionArea, perimeters, and centroids tested against the contours. LoopSizes retraces an outline
 * to see that its loops close.
 */
#include "geometry/QorPolygonTessellator.h"

#include "geometry/ContourTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace contour_test;

int32_t Triangulate(const std::vector<Contour>& contours, QorTriangulation& result) {
    const Flat f = Flatten(contours);
    QorPolygonTessellator tessellator;
    return tessellator.Triangulate(static_cast<int32_t>(f.counts.size()), f.counts.data(), f.points.data(), result);
}

std::vector<QorOutlineSegment> Outline(const std::vector<Contour>& contours) {
    const Flat f = Flatten(contours);
    QorPolygonTessellator tessellator;
    std::vector<QorOutlineSegment> segments;
    tessellator.Outline(static_cast<int32_t>(f.counts.size()), f.counts.data(), f.points.data(), segments);
    return segments;
}

// Exact, with w left out: neighbouring segments of a loop are expected to carry the very same
// corner.
bool Same(const QorVector& a, const QorVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The loops of an outline: each segment starts where the one before ended, until a segment
// returns to its loop's first point.
std::vector<int> LoopSizes(const std::vector<QorOutlineSegment>& segments, bool& joined) {
    std::vector<int> sizes;
    joined = true;
    size_t first = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > first && !Same(segments[i].start, segments[i - 1].end))
            joined = false;
        if (Same(segments[i].end, segments[first].start)) {
            sizes.push_back(static_cast<int>(i - first + 1));
            first = i + 1;
        }
    }
    // Segments left over belong to a loop that never returned to its start. With no segments at
    // all, first is 0 and equals the size, so joined stays true.
    if (first != segments.size())
        joined = false;
    return sizes;
}

std::vector<Shape> Shapes() {
    return {
        {"square", {Square(0, 0, 2)}},
        {"square with a square hole", {Square(0, 0, 4), Square(1, 1, 2, true)}},
        {"hole wound the same way", {Square(0, 0, 4), Square(1, 1, 2)}},
        {"concave L", {{P(0, 0), P(3, 0), P(3, 1), P(1, 1), P(1, 3), P(0, 3)}}},
        {"comb", {Comb(12, 5.0)}},
        {"spiral", {Spiral(200, 3.0)}},
        {"collinear points", {{P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(3, 1), P(3, 2), P(1.5, 2), P(0, 2), P(0, 1)}}},
        {"clockwise square", {Square(-1, -1, 2, true)}},
        {"two disjoint discs", {Circle(0, 0, 1, 48), Circle(5, 0, 1, 48)}},
    };
}

double RegionArea(const Shape& s) {
    // The shapes' contours are nested, never crossing: the odd region alternates by depth.
    double area = 0.0;
    for (size_t i = 0; i < s.contours.size(); ++i) {
        // Depth counts the other contours around this one's first corner, which can stand for the
        // whole contour since none cross. For the 4 by 4 square with a 2 by 2 hole the depths are
        // 0 and 1, giving 16 - 4 = 12; two discs side by side both have depth 0 and add.
        int depth = 0;
        for (size_t j = 0; j < s.contours.size(); ++j)
            if (j != i && InsideOdd({s.contours[j]}, s.contours[i][0].x, s.contours[i][0].y))
                ++depth;
        area += (depth % 2 == 0 ? 1.0 : -1.0) * std::fabs(SignedArea(s.contours[i]));
    }
    return area;
}

TEST(QorTriangulation, AFreshRecordIsEmpty) {
    QorTriangulation record;
    EXPECT_TRUE(record.vertices.empty());
    EXPECT_TRUE(record.triangles.empty());
    EXPECT_EQ(record.vertexCount, 0);
    EXPECT_EQ(record.triangleCount, 0);
    EXPECT_TRUE(IndicesSound(record));
}

TEST(QorPolygonTessellator, FillsExactlyTheOddWindingRegion) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        QorTriangulation r;
        const int32_t n = Triangulate(shape.contours, r);
        ASSERT_GT(n, 0);
        EXPECT_EQ(n, r.triangleCount);
        ASSERT_TRUE(IndicesSound(r));
        const double expected = RegionArea(shape);
        EXPECT_NEAR(TotalArea(r), expected, 1e-9 * expected);
        // A gap and an overlap could cancel in the total area, so each triangle's centroid is
        // tested too; it lies strictly inside a triangle that has any area, away from the edges.
        for (int32_t t = 0; t < n; ++t) {
            const QorVector& a = r.vertices[static_cast<size_t>(r.triangles[static_cast<size_t>(3 * t)])];
            const QorVector& b = r.vertices[static_cast<size_t>(r.triangles[static_cast<size_t>(3 * t + 1)])];
            const QorVector& c = r.vertices[static_cast<size_t>(r.triangles[static_cast<size_t>(3 * t + 2)])];
            const double cx = (a.x + b.x + c.x) / 3.0, cy = (a.y + b.y + c.y) / 3.0;
            // A triangle squeezed flat can have its centroid on the boundary, where the inside
            // test could go either way.
            if (std::fabs(TriangleArea2(r, t)) > 1e-12) {
                EXPECT_TRUE(InsideOdd(shape.contours, cx, cy)) << "triangle " << t << " at " << cx << ", " << cy;
            }
        }
    }
}

TEST(QorPolygonTessellator, TrianglesRunAgainstTheContoursWinding) {
    // The tessellator emits counter-clockwise triangles about the normal it finds; the record
    // holds them reversed, so a counter-clockwise outline gives clockwise triangles and the other
    // way round.
    for (const bool clockwise : {false, true}) {
        QorTriangulation r;
        ASSERT_GT(Triangulate({Square(0, 0, 1, clockwise)}, r), 0);
        for (int32_t t = 0; t < r.triangleCount; ++t)
            EXPECT_EQ(TriangleArea2(r, t) > 0, clockwise) << t;
    }
}

TEST(QorPolygonTessellator, ASingleTriangleComesBackReversed) {
    QorTriangulation r;
    ASSERT_EQ(Triangulate({{P(0, 0), P(1, 0), P(0, 1)}}, r), 1);
    EXPECT_EQ(r.vertexCount, 3);
    EXPECT_LT(TriangleArea2(r, 0), 0.0);
    std::vector<int32_t> sorted = r.triangles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2}));
}

TEST(QorPolygonTessellator, CrossingEdgesAddPointsAfterTheInputWithWOne) {
    // A figure eight: its two lobes cross at (1, 0.5).
    QorTriangulation r;
    // With w at 7, a kept w can be told from the 1 given to added points. The lobes wind in
    // opposite directions, +1 and -1, both odd, so both are filled: one triangle each, of area
    // 0.5, meeting at the new index 4.
    const Contour eight = {QorVector(0, 0, 0, 7), QorVector(2, 1, 0, 7), QorVector(2, 0, 0, 7), QorVector(0, 1, 0, 7)};
    ASSERT_EQ(Triangulate({eight}, r), 2);
    ASSERT_EQ(r.vertexCount, 5);
    EXPECT_EQ(r.vertices[0].w, 7.0) << "input points keep their w";
    EXPECT_NEAR(r.vertices[4].x, 1.0, 1e-12);
    EXPECT_NEAR(r.vertices[4].y, 0.5, 1e-12);
    EXPECT_EQ(r.vertices[4].w, 1.0);
    int uses = 0;
    for (int32_t i : r.triangles)
        uses += i == 4 ? 1 : 0;
    EXPECT_EQ(uses, 2);
    EXPECT_NEAR(TotalArea(r), 1.0, 1e-12) << "both lobes";
}

TEST(QorPolygonTessellator, ShortContoursAreSteppedOver) {
    QorTriangulation r;
    // The short contour sits between the squares because its points still take up places in the
    // flat array: stepping over it must also move past them, or the hole would be read from (9, 9)
    // on. That leaves 4 + 4 vertices and an area of 16 - 4 = 12.
    const std::vector<Contour> contours = {Square(0, 0, 4), {P(9, 9), P(8, 8)}, Square(1, 1, 2, true)};
    ASSERT_GT(Triangulate(contours, r), 0);
    EXPECT_EQ(r.vertexCount, 8) << "the two-point contour is not fed";
    EXPECT_NEAR(TotalArea(r), 12.0, 1e-12) << "the hole after it is still a hole";

    QorTriangulation none;
    EXPECT_EQ(Triangulate({{P(0, 0), P(1, 1)}}, none), 0);
    EXPECT_EQ(none.vertexCount, 0);
    EXPECT_TRUE(Outline({{P(0, 0), P(1, 1)}}).empty());
}

TEST(QorPolygonTessellator, ErrorsAndUnusablePointsGiveNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value 1e200 is finite, so a test for finite coordinates alone would let the first case
    // through.
    const std::vector<std::pair<const char*, Contour>> cases = {
        {"coordinate beyond the tessellator's range", {P(0, 0), P(1e200, 0), P(0, 1)}},
        {"not a number", {P(0, 0), P(nan, 0), P(0, 1)}},
        {"infinite", {P(0, 0), P(std::numeric_limits<double>::infinity(), 0), P(0, 1)}},
    };
    for (const auto& [name, contour] : cases) {
        SCOPED_TRACE(name);
        QorTriangulation r;
        r.vertexCount = 99;
        EXPECT_EQ(Triangulate({contour}, r), 0);
        EXPECT_EQ(r.vertexCount, 99) << "the result is left untouched";
        EXPECT_TRUE(Outline({contour}).empty());
    }
}

TEST(QorPolygonTessellator, OutlinesAreClosedLoopsAlongTheBoundary) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const std::vector<QorOutlineSegment> segments = Outline(shape.contours);
        bool joined = false;
        const std::vector<int> loops = LoopSizes(segments, joined);
        EXPECT_TRUE(joined);
        // Comparing the total length with the perimeter shows up a missing or doubled edge,
        // whether or not collinear points are merged: the square with a square hole must give 16 +
        // 8 = 24.
        double length = 0.0, perimeter = 0.0;
        for (const QorOutlineSegment& s : segments)
            length += std::hypot(s.end.x - s.start.x, s.end.y - s.start.y);
        for (const Contour& c : shape.contours)
            perimeter += Perimeter(c);
        EXPECT_NEAR(length, perimeter, 1e-9 * perimeter);
        EXPECT_EQ(loops.size(), shape.contours.size());
    }
    bool joined = false;
    EXPECT_EQ(LoopSizes(Outline({Square(0, 0, 4), Square(1, 1, 2, true)}), joined), (std::vector<int>{4, 4}));
}

TEST(QorPolygonTessellator, SeededRandomContoursNeverBreakIt) {
    // Self-crossing, repeated, collinear and zero-area contours, as real curves give them.
    std::mt19937 random(20240511);
    // Contours may be empty or have fewer than three points, and the 7 by 7 grid from 0 to 3 has
    // just 49 places, so repeats and straight runs are frequent.
    std::uniform_int_distribution<int> contours(1, 4), points(0, 12), grid(0, 6);
    for (int round = 0; round < 400; ++round) {
        std::vector<Contour> shape(static_cast<size_t>(contours(random)));
        for (Contour& c : shape)
            for (int i = points(random); i > 0; --i)
                c.push_back(P(grid(random) * 0.5, grid(random) * 0.5));
        QorTriangulation r;
        const int32_t n = Triangulate(shape, r);
        // No triangles is a fair result here, for instance when each contour is too short or
        // encloses no area.
        if (n > 0) {
            ASSERT_TRUE(IndicesSound(r)) << round;
            for (const QorVector& v : r.vertices)
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << round;
        }
        // The value of joined is not asserted: this asks only that outlining such contours, and
        // walking the result, runs to its end.
        bool joined = false;
        LoopSizes(Outline(shape), joined);
    }
}

} // namespace
