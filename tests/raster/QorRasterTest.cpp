/*
 * Pins the exact pixel values that the point, line and circle functions write into a 32-bit
 * buffer. Positions run from -1 to 1 on both axes and map to 0 to width or height, so 0 is 4 in an
 * 8-pixel buffer. The first tests compare small canvases with values worked out by hand. The later
 * ones draw seeded random shapes and compare two ways of drawing the same scene, or look for stray
 * writes in the memory around the buffer. Canvas owns the pixels and turns them into rows, columns
 * and counts that the expectations can name.
 */
#include "raster/QorRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr uint32_t kWhite = 0xFFFEFEFEu;   // colour 1.0 is stored as 254
// The set top byte makes such a pixel non-zero, so Canvas reports it as written although its
// colour is still black.
constexpr uint32_t kTouched = 0xFF000000u; // blended with coverage 0 on a clear buffer

// A pixel buffer stored row by row from the top, the layout the drawing functions receive through
// data(). The three queries below take non-zero as written, so they only make sense on a canvas
// whose fill is 0.
struct Canvas {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
    Canvas(int32_t w, int32_t h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    uint32_t* data() { return pixels.data(); }
    // Row counted upwards from the bottom, as the drawing functions count it.
    uint32_t At(int32_t column, int32_t row) const { return pixels[size_t((height - 1 - row) * width + column)]; }
    // The distinct columns holding a written pixel. The set is sorted, so begin and rbegin give
    // the leftmost and rightmost column; both need a canvas that is not blank.
    std::set<int32_t> Columns() const {
        std::set<int32_t> columns;
        for (int32_t i = 0; i < width * height; ++i)
            if (pixels[size_t(i)] != 0)
                columns.insert(i % width);
        return columns;
    }
    // Index i lies i / width rows below the top, and the subtraction turns that into the upward
    // count of At: in an 8 by 8 canvas index 28 is row 8 - 1 - 3 = 4.
    std::set<int32_t> RowsFromBottom() const {
        std::set<int32_t> rows;
        for (int32_t i = 0; i < width * height; ++i)
            if (pixels[size_t(i)] != 0)
                rows.insert(height - 1 - i / width);
        return rows;
    }
    // Counts pixels, not draws: a pixel hit twice counts once, and one blended with coverage 0
    // counts too.
    int32_t Written() const {
        int32_t count = 0;
        for (uint32_t p : pixels)
            count += p != 0;
        return count;
    }
};

} // namespace

TEST(QorRaster, WhiteIsStoredAs254AndOnlyThatPixelIsWritten) {
    Canvas canvas(8, 8);
    RasterPointSquare(canvas.data(), 8, 8, 0, 0, 1, 1, 1, 1);
    EXPECT_EQ(canvas.pixels[28], kWhite); // column 4, row 4 from the bottom
    EXPECT_EQ(canvas.Written(), 1);
    // Drawn over the white pixel, so the expected value also shows that a square point replaces
    // the old colour instead of blending. 0.25 is stored as 0x3F, which is 63: the fraction is
    // dropped, not rounded up to 64.
    RasterPointSquare(canvas.data(), 8, 8, 0, 0, 1, 0.5f, 0.25f, 0);
    EXPECT_EQ(canvas.pixels[28], 0xFF7F3F00u);
}

TEST(QorRaster, CoverageBlendsOldAndNewPerChannelAndSetsTheTopByte) {
    // u = 3.5: columns 3 and 4 at 0.5 each, stored one to the left; v = 3 whole: row 3 full, row 4 with 0.
    Canvas canvas(8, 8, 0x00000064u);
    // Half coverage gives red 254 × 0.5 = 127 (0x7F) and blue 100 × 0.5 = 50 (0x32). Coverage 0
    // keeps the blue at 100 (0x64) but still sets the top byte, which is how row 4 differs from
    // the untouched neighbours checked last.
    RasterPointCoverage(canvas.data(), 8, 8, -0.125, -0.25, 1, 1, 0, 0);
    EXPECT_EQ(canvas.At(2, 3), 0xFF7F0032u);
    EXPECT_EQ(canvas.At(3, 3), 0xFF7F0032u);
    EXPECT_EQ(canvas.At(2, 4), 0xFF000064u);
    EXPECT_EQ(canvas.At(3, 4), 0xFF000064u);
    EXPECT_EQ(canvas.At(4, 3), 0x00000064u);
    EXPECT_EQ(canvas.At(1, 3), 0x00000064u);
}

TEST(QorRaster, CoveragePointAtWholeAndHalfPositions) {
    Canvas whole(8, 8);
    // At a whole position one pixel takes the full coverage, and the next column and row are still
    // visited with coverage 0. That makes 2 × 2 = 4 written pixels, only one of them white.
    RasterPointCoverage(whole.data(), 8, 8, -0.25, -0.25, 1, 1, 1, 1); // u = v = 3
    EXPECT_EQ(whole.At(2, 3), kWhite);
    EXPECT_EQ(whole.At(3, 3), kTouched);
    EXPECT_EQ(whole.Written(), 4);

    Canvas beyond(8, 8);
    // The centre decides: x = 1.0001 maps to u = 8.0004, and although a size of 4 would reach back
    // to about column 6, nothing is drawn. The next two calls do the same for sizes 0 and -2.
    RasterPointCoverage(beyond.data(), 8, 8, 1.0001, 0, 4, 1, 1, 1);
    RasterPointCoverage(beyond.data(), 8, 8, 0, 0, 0, 1, 1, 1);
    RasterPointCoverage(beyond.data(), 8, 8, 0, 0, -2, 1, 1, 1);
    EXPECT_EQ(beyond.Written(), 0);

    // Neither the bottom row nor the right column is ever written.
    Canvas corner(8, 8);
    // Exactly 1 and -1 are still accepted, unlike 1.0001 above, so the part of this point that
    // falls inside the buffer is drawn.
    RasterPointCoverage(corner.data(), 8, 8, 1, -1, 3, 1, 1, 1);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(corner.At(i, 0), 0u);
        EXPECT_EQ(corner.At(7, i), 0u);
    }
    EXPECT_GT(corner.Written(), 0);
}

TEST(QorRaster, HorizontalCoverageLineFillsOrSplitsRows) {
    Canvas centred(8, 8);
    // A line of width 1 centred on 3.5 covers row 3 completely and only touches row 4. Centred on
    // 4 it covers half of each row, and 254 × 0.5 = 127 gives 0x7F per channel. Both write two
    // rows of eight pixels, hence the count of 16.
    RasterLineCoverage(centred.data(), 8, 8, -1, -0.125, 1, -0.125, 1, false, 1, 1, 1); // v = 3.5
    Canvas split(8, 8);
    RasterLineCoverage(split.data(), 8, 8, -1, 0, 1, 0, 1, false, 1, 1, 1); // v = 4
    for (int32_t column = 0; column < 8; ++column) {
        EXPECT_EQ(centred.At(column, 3), kWhite) << column;
        EXPECT_EQ(centred.At(column, 4), kTouched) << column;
        EXPECT_EQ(split.At(column, 3), 0xFF7F7F7Fu) << column;
        EXPECT_EQ(split.At(column, 4), 0xFF7F7F7Fu) << column;
    }
    EXPECT_EQ(centred.Written(), 16);
    EXPECT_EQ(split.Written(), 16);
}

TEST(QorRaster, DottedCoverageLinesSkipEveryOtherColumnOrRow) {
    Canvas across(8, 8);
    // The argument after the width is a gap count, as the next test shows with 2 and 3; true
    // converts to 1, so one column is skipped after each one drawn.
    RasterLineCoverage(across.data(), 8, 8, -1, -0.125, 1, -0.125, 1, true, 1, 1, 1);
    EXPECT_EQ(across.Columns(), (std::set<int32_t>{0, 2, 4, 6}));

    // 45 degrees in pixels is y-major: the rows alternate.
    Canvas diagonal(16, 16);
    // The ends map to 4 and 12 in a 16-pixel buffer. Both end rows belong to the line: 9 rows when
    // solid, and every other one from row 4, so 5, when dotted.
    RasterLineCoverage(diagonal.data(), 16, 16, -0.5, -0.5, 0.5, 0.5, 1, true, 1, 1, 1);
    EXPECT_EQ(diagonal.RowsFromBottom(), (std::set<int32_t>{4, 6, 8, 10, 12}));
    Canvas solid(16, 16);
    RasterLineCoverage(solid.data(), 16, 16, -0.5, -0.5, 0.5, 0.5, 1, false, 1, 1, 1);
    EXPECT_EQ(solid.RowsFromBottom(), (std::set<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(QorRaster, CoverageLineGapLightsOneStepInGapPlusOne) {
    Canvas third(9, 9);
    // Gap 2 repeats every 3 columns: 0, 3 and 6 of the 9.
    RasterLineCoverage(third.data(), 9, 9, -1, 0, 1, 0, 1, 2, 1, 1, 1);
    EXPECT_EQ(third.Columns(), (std::set<int32_t>{0, 3, 6}));
    Canvas column(16, 16);
    // A vertical line steps along rows, so the gap applies to them: 16 rows with a period of 4
    // leave 4.
    RasterLineCoverage(column.data(), 16, 16, 0.0625, -1, 0.0625, 1, 1, 3, 1, 1, 1);
    EXPECT_EQ(column.RowsFromBottom().size(), 4u);
    Canvas none(8, 8);
    RasterLineCoverage(none.data(), 8, 8, -1, 0, 1, 0, 1, -1, 1, 1, 1);
    EXPECT_EQ(none.Written(), 0) << "a negative gap draws nothing";
}

TEST(QorRaster, CoverageLineIsClippedToTheBuffer) {
    Canvas clipped(8, 8);
    // The line runs past both sides, and cutting it at the edges must give the same pixels as a
    // line that ends exactly there, coverage included.
    RasterLineCoverage(clipped.data(), 8, 8, -2, 0, 2, 0, 1, false, 1, 1, 1);
    Canvas inside(8, 8);
    RasterLineCoverage(inside.data(), 8, 8, -1, 0, 1, 0, 1, false, 1, 1, 1);
    EXPECT_EQ(clipped.pixels, inside.pixels);

    Canvas left(8, 8);
    // Both ends lie left of the buffer, so no part of the line survives the clipping.
    RasterLineCoverage(left.data(), 8, 8, -3, 0, -1.5, 0.5, 1, false, 1, 1, 1);
    EXPECT_EQ(left.Written(), 0);
}

TEST(QorRaster, FallingAndRisingLinesCoverDifferentColumns) {
    Canvas rising(16, 16);
    // Both lines span x = 4 to 12 in pixels and differ only in direction, yet the falling one
    // starts at column 5. The expectations pin that asymmetry, so a change that makes the two
    // cases symmetrical fails here.
    RasterLineCoverage(rising.data(), 16, 16, -0.5, -0.25, 0.5, 0.25, 1, false, 1, 1, 1);
    EXPECT_EQ(*rising.Columns().begin(), 4);
    EXPECT_EQ(*rising.Columns().rbegin(), 12);
    Canvas falling(16, 16);
    RasterLineCoverage(falling.data(), 16, 16, -0.5, 0.25, 0.5, -0.25, 1, false, 1, 1, 1);
    EXPECT_EQ(*falling.Columns().begin(), 5);
    EXPECT_EQ(*falling.Columns().rbegin(), 12);
}

TEST(QorRaster, SquarePointAtTheEdgeIsMovedInwards) {
    Canvas canvas(16, 16);
    // x = -1 is column 0, where a centred size of 5 would need columns -2 to 2. The square is
    // shifted to 0 to 4 rather than cut, so all 25 pixels remain; row 8 needs no shift and gives 6
    // to 10.
    RasterPointSquare(canvas.data(), 16, 16, -1, 0, 5, 1, 1, 1);
    EXPECT_EQ(canvas.Written(), 25);
    EXPECT_EQ(canvas.Columns(), (std::set<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(canvas.RowsFromBottom(), (std::set<int32_t>{6, 7, 8, 9, 10}));
}

TEST(QorRaster, SolidLineWidthsAndGaps) {
    // Each case lists the expected columns and rows for a horizontal line through row 4. Column 0
    // is missing in all of them although the line starts at x = -1, and width 3 adds one row on
    // either side.
    const struct {
        int32_t lineWidth;
        int32_t gap;
        std::set<int32_t> columns;
        std::set<int32_t> rows;
    } cases[] = {
        {1, 0, {1, 2, 3, 4, 5, 6, 7}, {4}},
        {1, 1, {1, 3, 5, 7}, {4}},
        {3, 0, {1, 2, 3, 4, 5, 6, 7}, {3, 4, 5}},
    };
    for (const auto& c : cases) {
        Canvas canvas(8, 8);
        RasterLineSolid(canvas.data(), 8, 8, -1, 0, 1, 0, c.lineWidth, c.gap, 1, 1, 1);
        EXPECT_EQ(canvas.Columns(), c.columns) << c.lineWidth << " " << c.gap;
        EXPECT_EQ(canvas.RowsFromBottom(), c.rows) << c.lineWidth << " " << c.gap;
        EXPECT_EQ(canvas.At(1, 4), kWhite);
    }
}

TEST(QorRaster, CircleStartsAtTheTopAndIsRoundInPixels) {
    Canvas canvas(32, 16);
    // The radius is measured against half the height: 0.75 × 8 = 6 pixels. Against half the width
    // it would be 12, and the circle would reach column 28 instead of staying within 22.
    RasterCircle(canvas.data(), 32, 16, 0, 0, 0.75, false, 0, 1, 1, 1);
    EXPECT_EQ(canvas.At(16, 14), kWhite); // the first dot, radius 6 above the centre (16, 8)
    // The extent to the right matches the extent downwards although the buffer is twice as wide.
    const std::set<int32_t> columns = canvas.Columns();
    const std::set<int32_t> rows = canvas.RowsFromBottom();
    EXPECT_EQ(*columns.rbegin() - 16, 8 - *rows.begin());
    EXPECT_EQ(16 - *columns.begin(), 8 - *rows.begin());
    EXPECT_LE(*columns.rbegin(), 22);

    Canvas ring(32, 16);
    // With the flag set, further dots are drawn around the same circle, so more pixels must be
    // written than by the plain one.
    RasterCircle(ring.data(), 32, 16, 0, 0, 0.75, true, 0, 1, 1, 1);
    EXPECT_EQ(ring.At(16, 14), kWhite);
    EXPECT_EQ(ring.At(16, 8 + 6), kWhite); // the outer ring's first dot at (hhi + 1) × radius = 6.75
    EXPECT_GT(ring.Written(), canvas.Written());
}

TEST(QorRaster, RefusedArgumentsDrawNothing) {
    // One canvas serves all the calls and is checked once at the end, so a single pixel from any
    // of them fails the test.
    Canvas canvas(8, 8);
    RasterLineCoverage(canvas.data(), 8, 8, 0.2, 0.2, 0.2, 0.2, 1, false, 1, 1, 1); // degenerate
    RasterLineSolid(canvas.data(), 8, 8, 0.2, 0.2, 0.2, 0.2, 1, 0, 1, 1, 1);        // degenerate
    RasterLineCoverage(canvas.data(), 8, 8, -1, 0, 1, 0, 0, false, 1, 1, 1);        // width 0
    RasterLineSolid(canvas.data(), 8, 8, -1, 0, 1, 0, 0, 0, 1, 1, 1);               // width 0
    RasterLineSolid(canvas.data(), 8, 8, -1, 0, 1, 0, 1, -1, 1, 1, 1);              // negative gap
    RasterCircle(canvas.data(), 8, 8, 0, 0, 0.5, false, -1, 1, 1, 1);               // negative gap
    RasterPointSquare(canvas.data(), 8, 8, 0, 0, 0, 1, 1, 1);                       // size 0
    // Must return without touching the null buffer; a write here would crash the test instead of
    // failing an expectation.
    RasterPointSquare(nullptr, 8, 8, 0, 0, 1, 1, 1, 1);
    // The product overflows to infinity, so this checks that an end which is not finite is
    // refused.
    RasterLineCoverage(canvas.data(), 8, 8, -1, 0, 1, 1e308 * 10, 1, false, 1, 1, 1); // infinite end
    EXPECT_EQ(canvas.Written(), 0);
}

// Random shapes, many far off the buffer or absurdly wide, must leave the guard words around it untouched.
TEST(QorRaster, NeverWritesOutsideTheBuffer) {
    constexpr uint32_t kGuard = 0x5A5A5A5Au;
    // Words on each side of the buffer. The largest buffer is 24 × 24 = 576 pixels, so a stray
    // write up to 170 full rows away still lands on a guard word and is seen.
    constexpr size_t kSlack = 4096;
    std::mt19937 random(20261212);
    std::uniform_real_distribution<double> position(-3, 3);
    std::uniform_real_distribution<double> size(-2, 40);
    for (int32_t round = 0; round < 400; ++round) {
        const int32_t width = 1 + int32_t(random() % 24);
        const int32_t height = 1 + int32_t(random() % 24);
        std::vector<uint32_t> memory(kSlack * 2 + size_t(width * height), kGuard);
        uint32_t* buffer = memory.data() + kSlack;
        std::fill(buffer, buffer + width * height, 0u);
        const double x0 = position(random), y0 = position(random), x1 = position(random), y1 = position(random);
        // The range includes sizes that must be refused: the conversion to int32_t truncates
        // towards zero, so -1.5 becomes -1 and 0.5 becomes 0.
        const double s = size(random);
        RasterPointSquare(buffer, width, height, x0, y0, int32_t(s), 1, 1, 1);
        RasterPointCoverage(buffer, width, height, x0, y0, s, 1, 1, 1);
        RasterLineSolid(buffer, width, height, x0, y0, x1, y1, int32_t(s), int32_t(random() % 4), 1, 1, 1);
        RasterLineCoverage(buffer, width, height, x0, y0, x1, y1, s, random() % 2 == 0, 1, 1, 1);
        RasterCircle(buffer, width, height, x0, y0, s / 10, true, int32_t(random() % 4), 1, 1, 1);
        // Walks inwards from both ends of the memory at once. The buffer itself is not compared,
        // since drawing there is allowed.
        for (size_t i = 0; i < kSlack; ++i) {
            ASSERT_EQ(memory[i], kGuard) << round;
            ASSERT_EQ(memory[memory.size() - 1 - i], kGuard) << round;
        }
    }
}

// Dense points over lines, as the UV editor draws a mesh's vertices over its edges: the batch with its
// full-cover marks, and the lines that skip the marked pixels, give exactly the pixels of drawing each
// line and then each point one by one.
TEST(QorRaster, PointBatchOverLinesEqualsPointsDrawnOneByOne) {
    // The fixed seed makes a failing round repeatable, so the round number in the message is
    // enough to find it again.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> position(-1.2, 1.2);
    std::uniform_real_distribution<double> shade(0.0, 1.0);
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t width = 8 + int32_t(random() % 40);
        const int32_t height = 8 + int32_t(random() % 40);
        const int32_t count = 1 + int32_t(random() % 200);
        // Whole and half pixel sizes: partial ends, and ends of fraction 0.
        const double size = 0.5 * double(1 + random() % 14);
        std::vector<double> xy(static_cast<size_t>(count) * 2);
        std::vector<uint8_t> colour(static_cast<size_t>(count));
        for (int32_t n = 0; n < count; ++n) {
            // Some points on exact pixel positions, the others anywhere.
            const bool snapped = random() % 3 == 0;
            for (int k = 0; k < 2; ++k) {
                const double side = k == 0 ? width : height;
                const double p = position(random);
                // Snapping rounds in pixels and maps back: with side 8, p = 0.3 gives 5.2, rounds
                // to 5 and becomes 5 / 4 - 1 = 0.25. Such points reach the case where a partial
                // end has fraction 0, which random positions would hardly ever hit.
                xy[size_t(2 * n + k)] = snapped ? std::round((p + 1) * side / 2) / (side / 2) - 1 : p;
            }
            colour[size_t(n)] = uint8_t(random() % 3);
        }
        const float palette[3][3] = {{float(shade(random)), 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.2f, 0.9f, 0.0f}};
        struct Line {
            double x0, y0, x1, y1, width;
        };
        std::vector<Line> lines;
        for (int32_t n = 0; n < 30; ++n)
            lines.push_back(
                {position(random), position(random), position(random), position(random), 0.5 + shade(random) * 3});
        const uint32_t fill = 0xFF102030u;
        Canvas expected(width, height, fill);
        for (const Line& l : lines)
            RasterLineCoverage(expected.data(), width, height, l.x0, l.y0, l.x1, l.y1, l.width, 0, 0.3f, 0.6f, 0.9f);
        // Points are blended in index order, and where they overlap the result depends on that
        // order, so the batch has to keep it.
        for (int32_t n = 0; n < count; ++n) {
            const float* c = palette[colour[size_t(n)]];
            RasterPointCoverage(expected.data(), width, height, xy[size_t(2 * n)], xy[size_t(2 * n + 1)], size, c[0],
                                c[1], c[2]);
        }
        // The batch receives raw pointers into xy and colour, so both vectors must stay alive and
        // keep their size until the last draw.
        RasterPointBatch batch;
        batch.xy = xy.data();
        batch.colour = colour.data();
        batch.palette = palette;
        batch.paletteSize = 3;
        batch.count = count;
        batch.size = size;
        // One entry per pixel, handed over filled with -1. The marks have to be made before the
        // lines, which read them to skip pixels, and the same array then goes to the batch that
        // draws on top.
        std::vector<int32_t> lastFull(static_cast<size_t>(width) * static_cast<size_t>(height), -1);
        RasterPointBatchCover(batch, width, height, lastFull.data());
        Canvas actual(width, height, fill);
        for (const Line& l : lines)
            RasterLineCoverageUnder(actual.data(), width, height, l.x0, l.y0, l.x1, l.y1, l.width, 0.3f, 0.6f, 0.9f,
                                    lastFull.data());
        RasterPointBatchCoverage(actual.data(), width, height, batch, lastFull.data());
        ASSERT_EQ(actual.pixels, expected.pixels) << round;
        // Without the marks the batch draws what the single points draw.
        Canvas plain(width, height, fill);
        for (const Line& l : lines)
            RasterLineCoverage(plain.data(), width, height, l.x0, l.y0, l.x1, l.y1, l.width, 0, 0.3f, 0.6f, 0.9f);
        RasterPointBatchCoverage(plain.data(), width, height, batch, nullptr);
        ASSERT_EQ(plain.pixels, expected.pixels) << round;
        // Guards against an empty pass: if nothing were drawn at all, the comparisons above would
        // hold as well.
        EXPECT_NE(actual.pixels, Canvas(width, height, fill).pixels);
    }
}

// A clipped drawing writes the pixels inside its clip exactly as the whole drawing does, and no other: the
// UV editor draws again only the part of its view that a drag step changed.
TEST(QorRaster, ClippedDrawingEqualsTheWholeDrawingInsideTheClip) {
    std::mt19937 random(1412);
    std::uniform_real_distribution<double> position(-1.3, 1.3);
    std::uniform_real_distribution<double> shade(0.0, 1.0);
    for (int32_t round = 0; round < 80; ++round) {
        const int32_t width = 6 + int32_t(random() % 40);
        const int32_t height = 6 + int32_t(random() % 40);
        // Clips partly or wholly outside the buffer, and empty ones.
        RasterClip clip;
        // Starts between -5 and width + 4, and right adds 0 to width + 3, so a sum of 0 gives an
        // empty clip. The uint32_t casts keep the remainder unsigned; the 5 is subtracted only
        // after the conversion back to int32_t.
        clip.left = int32_t(random() % uint32_t(width + 10)) - 5;
        clip.top = int32_t(random() % uint32_t(height + 10)) - 5;
        clip.right = clip.left + int32_t(random() % uint32_t(width + 4));
        clip.bottom = clip.top + int32_t(random() % uint32_t(height + 4));
        const int32_t count = 1 + int32_t(random() % 120);
        const double size = 0.5 * double(1 + random() % 12);
        std::vector<double> xy(static_cast<size_t>(count) * 2);
        std::vector<uint8_t> colour(static_cast<size_t>(count));
        for (int32_t n = 0; n < count; ++n) {
            xy[size_t(2 * n)] = position(random);
            xy[size_t(2 * n + 1)] = position(random);
            colour[size_t(n)] = uint8_t(random() % 2);
        }
        const float palette[2][3] = {{float(shade(random)), 0.5f, 1.0f}, {1.0f, 0.25f, 0.0f}};
        RasterPointBatch batch;
        batch.xy = xy.data();
        batch.colour = colour.data();
        batch.palette = palette;
        batch.paletteSize = 2;
        batch.count = count;
        batch.size = size;
        // The gap of 0 to 2 matters here: a dotted line must keep its rhythm under a clip. If the
        // count started at the clip's edge, other columns would light up than in the whole
        // drawing.
        struct Line {
            double x0, y0, x1, y1, width;
            int32_t gap;
        };
        std::vector<Line> lines;
        for (int32_t n = 0; n < 20; ++n)
            lines.push_back({position(random), position(random), position(random), position(random),
                             0.5 + shade(random) * 3, int32_t(random() % 3)});
        // Draws the complete scene in a fixed order, so the canvases differ only by the clip; null
        // means no clip.
        const auto draw = [&](Canvas& canvas, const RasterClip* c) {
            // Fresh for each call, because marks made under one clip must not reach a drawing with
            // another.
            std::vector<int32_t> lastFull(static_cast<size_t>(width) * static_cast<size_t>(height), -1);
            RasterPointBatchCover(batch, width, height, lastFull.data(), c);
            for (const Line& l : lines) {
                RasterLineCoverage(canvas.data(), width, height, l.x0, l.y0, l.x1, l.y1, l.width, l.gap, 0.3f, 0.6f,
                                   0.9f, c);
                // Swapping x and y yields a second set of lines from the same numbers, so plain
                // and mark-skipping lines overlap in one scene.
                RasterLineCoverageUnder(canvas.data(), width, height, l.y0, l.x0, l.y1, l.x1, l.width, 0.8f, 0.1f, 0.4f,
                                        lastFull.data(), c);
            }
            RasterPointBatchCoverage(canvas.data(), width, height, batch, lastFull.data(), c);
            for (int32_t n = 0; n < count; n += 7)
                RasterPointCoverage(canvas.data(), width, height, xy[size_t(2 * n + 1)], xy[size_t(2 * n)], size + 1,
                                    0.1f, 1.0f, 0.1f, c);
        };
        const uint32_t fill = 0xFF102030u;
        Canvas whole(width, height, fill);
        draw(whole, nullptr);
        Canvas part(width, height, fill);
        draw(part, &clip);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Left and top are inside, right and bottom are not. The clip's y counts down from
                // the top like the pixel index, not upwards like Canvas::At.
                const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                const size_t i = size_t(y * width + x);
                ASSERT_EQ(part.pixels[i], inside ? whole.pixels[i] : fill)
                    << "round " << round << " pixel " << x << ", " << y;
            }
        // A clip over the whole buffer is no clip.
        const RasterClip all{0, 0, width, height};
        Canvas full(width, height, fill);
        draw(full, &all);
        ASSERT_EQ(full.pixels, whole.pixels) << round;
        EXPECT_NE(whole.pixels, Canvas(width, height, fill).pixels);
    }
}
