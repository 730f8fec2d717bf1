/*
 * Checks a tessellator that resamples contours where they cross the lines of a grid and fills the
 * result with triangles. Most tests go through one helper, which flattens the contours, runs
 * Triangulate on a new tessellator and keeps the triangles, the resampled outline and the grid
 * lines. Resampling cuts corners, so the filled area is compared with the area of the returned
 * segments and not with that of the input shape. Unusable input is passed to Triangulate directly,
 * to see that its outputs stay untouched.
 */
#include "geometry/QorSegmentTessellator.h"

#include "geometry/ContourTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace contour_test;

// What one run leaves behind. The grid lines are copied in because the tessellator itself ends
// with the helper that fills this.
struct Grid {
    int32_t triangles = 0;
    QorTriangulation result;
    std::vector<QorOutlineSegment> segments;
    std::vector<double> columns, rows;
};

Grid Tessellate(const std::vector<Contour>& contours, int32_t span, bool optimize) {
    const Flat f = Flatten(contours);
    QorSegmentTessellator tessellator;
    Grid run;
    run.triangles = tessellator.Triangulate(static_cast<int32_t>(f.counts.size()), f.counts.data(), f.points.data(),
                                            span, optimize, run.result, run.segments);
    run.columns = tessellator.GetColumnLines();
    run.rows = tessellator.GetRowLines();
    return run;
}

// The area inside the resampled outline: the segments' shoelace sum, loops together.
double OutlineArea(const std::vector<QorOutlineSegment>& segments) {
    // Each term is twice the signed area of the triangle from the origin to one segment, so the
    // order of the segments does not matter. Loops running in opposite directions subtract, and
    // the sign is dropped only after the whole sum.
    double a = 0.0;
    for (const QorOutlineSegment& s : segments)
        a += s.start.x * s.end.y - s.end.x * s.start.y;
    return std::fabs(a) / 2.0;
}

TEST(QorSegmentTessellator, AUnitSquareGetsSpanCellsAndTwoOfMarginEachSide) {
    const Grid run = Tessellate({Square(0, 0, 1)}, 4, false);
    // The step is 0.2567, so the four cells from -0.0133 to 1.0135 cover 1.0268, slightly more
    // than the square. Two further cells on each side make 8 cells and 9 lines.
    const double expected[] = {-0.5268, -0.2701, -0.0133, 0.2434, 0.5001, 0.7568, 1.0135, 1.2702, 1.5269};
    ASSERT_EQ(run.columns.size(), 9u);
    ASSERT_EQ(run.rows.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(run.columns[i], expected[i], 5e-5) << i;
        EXPECT_NEAR(run.rows[i], expected[i], 5e-5) << i;
    }
}

TEST(QorSegmentTessellator, EachEdgeKeepsOnlyItsFirstCrossingSoCornersAreCut) {
    const Grid run = Tessellate({Square(0, 0, 1)}, 4, false);
    ASSERT_GT(run.triangles, 0);
    ASSERT_EQ(run.segments.size(), 4u);
    // The square's sides cross the lines at 0.2434, 0.5001 and 0.7568. Walked counterclockwise,
    // the bottom and right sides meet 0.2434 first, the top and left sides 0.7568. Rows equal
    // columns here, so g and h serve for both axes. The four points enclose about 0.632 of the
    // square's area of 1.
    const double g = run.columns[3], h = run.columns[5];
    const QorVector corners[4] = {P(g, 0), P(1, g), P(h, 1), P(0, h)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(run.segments[i].end.x, corners[i].x, 1e-12) << i;
        EXPECT_NEAR(run.segments[i].end.y, corners[i].y, 1e-12) << i;
        EXPECT_EQ(run.segments[i].end.x, run.segments[(i + 1) % 4].start.x) << "the loop closes";
    }
    EXPECT_NEAR(TotalArea(run.result), OutlineArea(run.segments), 1e-9);
    EXPECT_LT(TotalArea(run.result), 1.0);
}

TEST(QorSegmentTessellator, TheFillCoversItsOwnOutlineWithCounterClockwiseTriangles) {
    // The clockwise disc is the first one with its points reversed: the triangles must come out
    // counterclockwise whichever way the input runs.
    const std::vector<Shape> shapes = {
        {"disc", {Circle(0, 0, 1, 400)}},
        {"clockwise disc", {[] {
             Contour c = Circle(0, 0, 1, 400);
             return Contour(c.rbegin(), c.rend());
         }()}},
        // The hole runs against the outline, so the outline's shoelace sum is the ring's area.
        {"ring",
         {Circle(0, 0, 2, 600),
          [] {
              Contour c = Circle(0, 0, 1, 300);
              return Contour(c.rbegin(), c.rend());
          }()}},
        {"L", {{P(0, 0), P(3, 0), P(3, 1), P(1, 1), P(1, 3), P(0, 3)}}},
        {"comb", {Comb(3, 4.0)}},
    };
    for (const Shape& shape : shapes) {
        for (const int32_t span : {8, 16, 40}) {
            SCOPED_TRACE(shape.name + " span " + std::to_string(span));
            const Grid plain = Tessellate(shape.contours, span, false);
            const Grid merged = Tessellate(shape.contours, span, true);
            ASSERT_GT(plain.triangles, 0);
            ASSERT_TRUE(IndicesSound(plain.result));
            ASSERT_TRUE(IndicesSound(merged.result));
            EXPECT_EQ(plain.result.vertexCount, 3 * plain.triangles) << "no point is shared";
            // The outline of the plain run is the measure for both runs, since merging may change
            // the number of triangles but not the area they cover. The tolerance scales with the
            // area because the shapes differ in size.
            const double outline = OutlineArea(plain.segments);
            EXPECT_NEAR(TotalArea(plain.result), outline, 1e-9 * outline);
            EXPECT_NEAR(TotalArea(merged.result), outline, 1e-9 * outline);
            EXPECT_LE(merged.triangles, plain.triangles);
            for (const Grid* run : {&plain, &merged})
                for (int32_t t = 0; t < run->triangles; ++t)
                    EXPECT_GE(TriangleArea2(run->result, t), -1e-12) << t;
        }
    }
    // A large disc merges into far fewer triangles.
    const Grid plain = Tessellate({Circle(0, 0, 1, 2000)}, 64, false);
    const Grid merged = Tessellate({Circle(0, 0, 1, 2000)}, 64, true);
    // Doubling the merged count demands fewer than half the triangles without rounding from a
    // division.
    EXPECT_LT(merged.triangles * 2, plain.triangles);
}

TEST(QorSegmentTessellator, HolesStayEmpty) {
    const Grid run = Tessellate({Square(0, 0, 8), Square(2, 2, 4, true)}, 16, true);
    ASSERT_GT(run.triangles, 0);
    for (int32_t t = 0; t < run.triangles; ++t) {
        // Takes the three corners of triangle t straight from the vertex array, which relies on
        // each triangle having its own three vertices in a row.
        const QorVector* v = &run.result.vertices[static_cast<size_t>(3 * t)];
        const double cx = (v[0].x + v[1].x + v[2].x) / 3, cy = (v[0].y + v[1].y + v[2].y) / 3;
        // The hole reaches from 2 to 6. The box tested is 0.6 smaller on each side, because the
        // resampled hole has cut corners and triangles may lie a little inside the true edge;
        // cells are about 8 / 16 = 0.5 wide.
        EXPECT_FALSE(cx > 2.6 && cx < 5.4 && cy > 2.6 && cy < 5.4) << cx << ", " << cy;
    }
    EXPECT_NEAR(TotalArea(run.result), OutlineArea(run.segments), 1e-9) << "the ring, the hole's outline taken off";
}

TEST(QorSegmentTessellator, UnusableContoursGiveNothing) {
    // The first two cases have no contour of three points. The last two have three points but no
    // height, or no extent at all.
    const struct {
        const char* name;
        std::vector<Contour> contours;
        int32_t span;
    } cases[] = {
        {"two points", {{P(0, 0), P(1, 1)}}, 8},
        {"all contours short", {{P(0, 0), P(1, 1)}, {P(2, 2)}}, 8},
        {"a horizontal line", {{P(0, 1), P(1, 1), P(2, 1)}}, 8},
        {"one point three times", {{P(1, 1), P(1, 1), P(1, 1)}}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Flat f = Flatten(c.contours);
        QorSegmentTessellator tessellator;
        QorTriangulation result;
        // The 77 here and the one segment at (9, 9) are marks: a call that returns 0 must leave
        // both as they are.
        result.vertexCount = 77;
        std::vector<QorOutlineSegment> segments = {{P(9, 9), P(9, 9)}};
        EXPECT_EQ(tessellator.Triangulate(static_cast<int32_t>(f.counts.size()), f.counts.data(), f.points.data(),
                                          c.span, true, result, segments),
                  0);
        EXPECT_EQ(result.vertexCount, 77) << "nothing written";
        EXPECT_EQ(segments.size(), 1u);
    }
}

TEST(QorSegmentTessellator, ATinyContourWithinOneCellIsDropped) {
    const Grid alone = Tessellate({Square(0, 0, 10)}, 8, false);
    // The small square is 0.05 wide against cells of about 1.25, and lies between two neighbouring
    // lines on both axes, so it has no crossing to resample. Being inside the large square it does
    // not change the bounds, so both runs use the same grid.
    const Grid both = Tessellate({Square(0, 0, 10), Square(5.1, 5.1, 0.05)}, 8, false);
    EXPECT_EQ(both.triangles, alone.triangles);
    EXPECT_NEAR(TotalArea(both.result), TotalArea(alone.result), 1e-9);
}

TEST(QorSegmentTessellator, SpanSegmentsBelowOneCountAsOne) {
    for (int32_t span : {0, -5, 1}) {
        const Grid run = Tessellate({Circle(0, 0, 1, 64)}, span, true);
        // One cell and two of margin on each side make 5 cells, hence 6 lines.
        EXPECT_EQ(run.columns.size(), 6u) << span;
        for (const QorVector& v : run.result.vertices)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    }
}

TEST(QorSegmentTessellator, SeededRandomContoursNeverBreakIt) {
    std::mt19937 random(4110u);
    std::uniform_int_distribution<int> contours(1, 3), points(0, 30), span(1, 40);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    for (int round = 0; round < 300; ++round) {
        // Point counts from 0 to 30 include empty and too short contours, and about one point in
        // four repeats the one before it, which gives edges of no length. The rest fall anywhere,
        // so contours may cross themselves and each other. A round may yield no triangles, so no
        // count is checked.
        std::vector<Contour> shape(static_cast<size_t>(contours(random)));
        for (Contour& c : shape)
            for (int i = points(random); i > 0; --i)
                c.push_back(random() % 4 == 0 && !c.empty() ? c.back() : P(coordinate(random), coordinate(random)));
        const Grid run = Tessellate(shape, span(random), random() % 2 == 0);
        ASSERT_TRUE(IndicesSound(run.result)) << round;
        for (const QorVector& v : run.result.vertices)
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << round;
    }
}

} // namespace
