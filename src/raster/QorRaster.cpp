/*
 * Paints points, lines and circles into a 32-bit pixel buffer, from positions that run from -1 to
 * 1 across the picture with y upwards. MakeTarget bundles buffer, colour and clip into a Target,
 * which does the writing: the square, solid and circle functions store whole pixels through PutAt,
 * the coverage functions mix colours by the share of a pixel covered. For points over lines,
 * RasterPointBatchCover runs first and fills lastFull; RasterLineCoverageUnder and then
 * RasterPointBatchCoverage read it to skip pixels that a later point replaces. Nothing is kept
 * between calls except what lies in the caller's arrays.
 */
#include "raster/QorRaster.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Far beyond any buffer, yet small enough that index arithmetic in 64 bits never overflows.
constexpr double kFar = 1.0e9;

// Truncates towards zero, so -0.5 and 0.5 both give 0. The comparisons are written negated so that
// NaN fails the first one and comes out as -kFar; a plain cast of NaN or of a huge value would be
// undefined.
int64_t TruncToInt(double value) {
    if (!(value > -kFar))
        return static_cast<int64_t>(-kFar);
    if (!(value < kFar))
        return static_cast<int64_t>(kFar);
    return static_cast<int64_t>(value);
}

// The scale is 254, so 1.0 gives 254 and 0.5 gives 127. The mask keeps a component outside 0 … 1
// from spilling into the neighbouring channel when the bytes are packed.
uint32_t ColourByte(float component) {
    return static_cast<uint32_t>(TruncToInt(static_cast<double>(component) * 254.0)) & 0xFFu;
}

// The first six members are filled by position in MakeTarget, so their order matters. The default
// clip is empty: until ClipBounds has set it, Blend draws nothing.
struct Target {
    uint32_t* pixels;
    int64_t width;
    int64_t height;
    uint32_t red, green, blue;
    // Pixels marked here (0 or more) are left alone: points drawn later cover them fully.
    const int32_t* hidden = nullptr;
    // The clip rectangle Blend keeps to; the whole buffer unless one is given.
    int64_t left = 0, top = 0, right = 0, bottom = 0;

    bool Usable() const { return pixels != nullptr && width > 0 && height > 0; }

    // Pixels are stored as alpha, red, green, blue from the top byte down, with alpha always full.
    void Put(int64_t index) const {
        if (index >= 0 && index < width * height)
            pixels[index] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
    // Row counted upwards from the bottom edge.
    void PutAt(int64_t column, int64_t row) const {
        // Tests column and row separately, because a column past the right edge would otherwise
        // give a valid index in the next row. Only the buffer's edges count here, neither the clip
        // nor hidden. With height 4, row 0 lands in stored row 3.
        if (column >= 0 && column < width && row >= 0 && row < height)
            Put((height - 1 - row) * width + column);
    }
    // Row counted downwards from the top edge, as stored.
    [[gnu::always_inline]] void Blend(int64_t column, int64_t row, double coverage) const {
        // Left and top belong to the clip, right and bottom do not. This test must come before the
        // lookup in hidden, which has one entry per pixel of the buffer.
        if (column < left || column >= right || row < top || row >= bottom)
            return;
        if (hidden != nullptr && hidden[row * width + column] >= 0)
            return;
        BlendAt(row * width + column, coverage);
    }
    // The pixel must lie inside the buffer.
    [[gnu::always_inline]] void BlendAt(int64_t index, double coverage) const {
        // The exact ends of the mix, taken without the arithmetic: lines and points of the editors
        // blend millions of pixels a frame, most of them fully inside or outside the shape.
        if (coverage == 0) {
            // The old colour stays, but alpha is still made full, just as the mix further down
            // would do at coverage 0.
            pixels[index] |= 0xFF000000u;
            return;
        }
        if (coverage == 1) {
            pixels[index] = 0xFF000000u | red << 16 | green << 8 | blue;
            return;
        }
        const uint32_t old = pixels[index];
        if (coverage > 0 && coverage < 1) {
            // Within 0 … 255, so the plain conversion truncates as TruncToInt does.
            const auto blend = [coverage](uint32_t oldByte, uint32_t colourByte) {
                return static_cast<uint32_t>(oldByte * (1.0 - coverage) + colourByte * coverage) & 0xFFu;
            };
            pixels[index] = 0xFF000000u | blend(old >> 16 & 0xFFu, red) << 16 | blend(old >> 8 & 0xFFu, green) << 8 |
                            blend(old & 0xFFu, blue);
            return;
        }
        // Takes coverage outside 0 … 1, which a line width below 1 can produce. The mixed value
        // may then be negative or above 255, so it goes through TruncToInt before the mask cuts it
        // to a byte.
        const auto mix = [coverage](uint32_t oldByte, uint32_t colourByte) {
            return static_cast<uint32_t>(TruncToInt(oldByte * (1.0 - coverage) + colourByte * coverage)) & 0xFFu;
        };
        pixels[index] = 0xFF000000u | mix(old >> 16 & 0xFFu, red) << 16 | mix(old >> 8 & 0xFFu, green) << 8 |
                        mix(old & 0xFFu, blue);
    }
};

// The clip within the buffer, or the whole buffer.
void ClipBounds(const RasterClip* clip, int64_t width, int64_t height, int64_t& left, int64_t& top, int64_t& right,
                int64_t& bottom) {
    left = 0;
    top = 0;
    right = width;
    bottom = height;
    if (clip == nullptr)
        return;
    // Right and bottom are clamped from the already clamped left and top, so a reversed or distant
    // clip becomes empty instead of negative. In a buffer 100 wide, left 120 and right 50 both end
    // at 100.
    left = std::clamp<int64_t>(clip->left, 0, width);
    top = std::clamp<int64_t>(clip->top, 0, height);
    right = std::clamp<int64_t>(clip->right, left, width);
    bottom = std::clamp<int64_t>(clip->bottom, top, height);
}

// Checks nothing itself: callers ask Usable before they draw, since the buffer may be null or the
// size zero.
Target MakeTarget(uint32_t* buffer, int32_t width, int32_t height, float red, float green, float blue,
                  const RasterClip* clip = nullptr) {
    Target target{buffer, width, height, ColourByte(red), ColourByte(green), ColourByte(blue)};
    ClipBounds(clip, width, height, target.left, target.top, target.right, target.bottom);
    return target;
}

bool Finite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// True only when both ends lie beyond the same edge. A line from (-3, 0) to (0, 3) misses the
// picture across a corner and still gives false, which is why LineCoverage asks again after
// clipping. Ends exactly on an edge count as inside.
bool WhollyOutside(double x0, double y0, double x1, double y1) {
    return (x0 < -1 && x1 < -1) || (x0 > 1 && x1 > 1) || (y0 < -1 && y1 < -1) || (y0 > 1 && y1 > 1);
}

// Rounds down rather than towards zero, so the fraction is not negative for positions left of or
// below the picture: -0.25 splits into -1 and 0.75.
void FloorSplit(double value, int64_t& whole, double& fraction) {
    const double floored = std::floor(value);
    whole = TruncToInt(floored);
    fraction = value - floored;
}

// One major-axis step of the coverage line: the band's upper edge enters the first pixel at f, drops by d
// across the step, and the band is wPrime + 1 pixels thick.
void CoverageStep(const Target& target, int64_t column, int64_t row, int64_t nextColumn, int64_t nextRow, double f,
                  double d, double q, double wPrime, int64_t maxRun) {
    // t is the height of the upper edge at the end of the step. If it drops below 0, the edge
    // leaves the first pixel on the way: the first pixel keeps a triangle of area f² / 2d and the
    // second lacks one of t² / 2d, q being 1 / 2d. With f = 0.2 and d = 0.5, t is -0.3, a is 0.04
    // and b is 0.91. Otherwise the first pixel's share is the mean of f and t.
    const double t = f - d;
    double a = 0;
    double b = 0;
    if (t < 0) {
        a = f * f * q;
        b = 1 - t * t * q;
    } else {
        a = (f + t) / 2;
        b = 1;
    }
    // c1 and c2 are the heights of the band's lower edge, at the start and end of the step, above
    // the bottom of the pixel at offset. While c1 is negative the band reaches past that pixel, so
    // the loop fills it and moves on. With width 3, f = 0.75 and d = 0.25 the shares are 0.625, 1,
    // 1 and 0.375, which add up to 3.
    double c1 = f - wPrime;
    double c2 = t - wPrime;
    target.Blend(column, row, a);
    int64_t offset = 1;
    // A band wider than the buffer gains nothing from further pixels.
    for (int64_t run = 0; c1 < 0 && run < maxRun; ++run) {
        target.Blend(column + offset * nextColumn, row + offset * nextRow, b);
        // Only the second pixel can lack the upper edge's triangle; those after it are full.
        b = 1;
        c1 += 1;
        c2 += 1;
        ++offset;
    }
    // The lower edge crosses into one more pixel during the step, so the last share is split over
    // two pixels, with triangles as at the upper edge.
    if (c2 < 0) {
        target.Blend(column + offset * nextColumn, row + offset * nextRow, 1 - c1 * c1 * q);
        target.Blend(column + (offset + 1) * nextColumn, row + (offset + 1) * nextRow, c2 * c2 * q);
    } else {
        target.Blend(column + offset * nextColumn, row + offset * nextRow, 1 - (c1 + c2) / 2);
    }
}

} // namespace

void RasterPointSquare(uint32_t* buffer, int32_t width, int32_t height, double x, double y, int32_t size, float red,
                       float green, float blue) {
    const Target target = MakeTarget(buffer, width, height, red, green, blue);
    // The range test is written so that a NaN position fails it too.
    if (!target.Usable() || size <= 0 || !(x >= -1 && x <= 1 && y >= -1 && y <= 1))
        return;
    const int32_t hwi = width >> 1;
    const int32_t hhi = height >> 1;
    // The start is clamped to 0 but the size is not reduced, so at the left and bottom edges the
    // square is pushed inwards, while at the right and top it is cut. With width 100 and size 6, x
    // = -1 fills columns 0 to 5 and x = 1 fills 97 to 99.
    const int64_t column = std::max<int64_t>(0, TruncToInt(static_cast<float>(hwi) * x) + hwi - size / 2);
    const int64_t row = std::max<int64_t>(0, TruncToInt(static_cast<float>(hhi) * y) + hhi - size / 2);
    const int64_t rows = std::min<int64_t>(size, height - row);
    const int64_t columns = std::min<int64_t>(size, width - column);
    for (int64_t j = 0; j < rows; ++j)
        for (int64_t i = 0; i < columns; ++i)
            target.PutAt(column + i, row + j);
}

namespace {

// The pixels of a coverage point: rows r0 … r1 and columns c0 … c1 of its own numbering (rows upwards,
// columns one to the right of the buffer's), the first and last of each only partly covered.
struct PointSpan {
    // Ends are inclusive, and the fractions tell how far into its end pixel each side of the
    // square falls. With width 100, x = 0 and size 2, the sides lie at 49.5 and 51.5, so c0 is 49,
    // c1 is 51 and the column shares are 0.5, 1 and 0.5.
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    double fx0 = 0, fx1 = 0, fy0 = 0, fy1 = 0;

    bool Make(int32_t width, int32_t height, double x, double y, double size) {
        if (width <= 0 || height <= 0 || !(size > 0) || !std::isfinite(size) ||
            !(x >= -1 && x <= 1 && y >= -1 && y <= 1))
            return false;
        const double u = (x + 1) * (width / 2.0);
        const double v = (y + 1) * (height / 2.0);
        const double s = size / 2;
        FloorSplit(u - s + 0.5, c0, fx0);
        FloorSplit(u + s + 0.5, c1, fx1);
        FloorSplit(v - s + 0.5, r0, fy0);
        FloorSplit(v + s + 0.5, r1, fy1);
        return true;
    }
    // Valid for rows r0 to r1 only; it does not test for others and would answer 1.
    double RowCoverage(int64_t i) const {
        double cy = 1;
        if (i == r0)
            cy = 1 - fy0;
        // Subtracts instead of assigning, so that a point lying within a single row gets fy1 -
        // fy0: sides at 50.25 and 50.75 give 0.5.
        if (i == r1)
            cy -= 1 - fy1;
        return cy;
    }
    double ColumnCoverage(int64_t j) const {
        double cx = 1;
        if (j == c0)
            cx = 1 - fx0;
        if (j == c1)
            cx -= 1 - fx1;
        return cx;
    }
};

// Calls visit(pixel index, coverage) for every pixel of a coverage point inside the buffer.
// The rows (upwards) and columns (one to the right) of a point's numbering that lie inside the clip.
struct PointWindow {
    // Inclusive bounds in the point's own numbering. A clip with left 10 and right 20 gives jMin
    // 11 and jMax 20, which are the buffer's columns 10 to 19.
    int64_t iMin, iMax, jMin, jMax;

    // Width and height must be positive, so callers test them before building a window.
    PointWindow(int32_t width, int32_t height, const RasterClip* clip) {
        int64_t left = 0, top = 0, right = 0, bottom = 0;
        ClipBounds(clip, width, height, left, top, right, bottom);
        // Column positions land one to the left of their number, so row 0 and the right column stay untouched.
        iMin = std::max<int64_t>(1, height - bottom);
        iMax = std::min<int64_t>(height - 1, height - 1 - top);
        jMin = std::max<int64_t>(1, left + 1);
        jMax = std::min<int64_t>(width - 1, right);
    }
};

// A point's span and the rows and columns of it inside the window.
struct PointPixels {
    PointSpan span;
    // The defaults describe an empty range, so loops over them run no step before Make has
    // succeeded.
    int64_t iLo = 0, iHi = -1, jLo = 0, jHi = -1;

    // False when the point covers no pixel of the window.
    bool Make(int32_t width, int32_t height, const PointWindow& window, double x, double y, double size) {
        if (!span.Make(width, height, x, y, size))
            return false;
        iLo = std::max<int64_t>(span.r0, window.iMin);
        iHi = std::min<int64_t>(span.r1, window.iMax);
        jLo = std::max<int64_t>(span.c0, window.jMin);
        jHi = std::min<int64_t>(span.c1, window.jMax);
        // A point wholly outside the window leaves a low bound above its high one, and is dropped
        // here before any pixel index is formed.
        return iLo <= iHi && jLo <= jHi;
    }
};

// Works from the bottom row upwards and hands over the product of the row's and the column's
// share. The indices always lie inside the buffer because the window does, so visitors need no
// bounds test of their own.
template <typename Visit>
void ForPointPixels(int32_t width, int32_t height, const PointWindow& window, double x, double y, double size,
                    Visit visit) {
    PointPixels pixels;
    if (!pixels.Make(width, height, window, x, y, size))
        return;
    const PointSpan& span = pixels.span;
    const int64_t iLo = pixels.iLo, iHi = pixels.iHi, jLo = pixels.jLo, jHi = pixels.jHi;
    // The columns' coverages once for every row of a small point.
    constexpr int64_t kKept = 32;
    double columns[kKept];
    // Up to 32 columns fit the table. A wider point leaves the table unset and computes each share
    // as it goes, so columns may be read only when kept is true.
    const bool kept = jHi - jLo < kKept;
    if (kept)
        for (int64_t j = jLo; j <= jHi; ++j)
            columns[j - jLo] = span.ColumnCoverage(j);
    for (int64_t i = iLo; i <= iHi; ++i) {
        const double cy = span.RowCoverage(i);
        // The -1 turns the point's column numbering into the buffer's. In a buffer of 100 by 80,
        // row 1 and column 1 give 7799 + 1 = 7800, the first pixel of stored row 78.
        const int64_t base = (height - 1 - i) * int64_t{width} - 1;
        for (int64_t j = jLo; j <= jHi; ++j)
            visit(base + j, (kept ? columns[j - jLo] : span.ColumnCoverage(j)) * cy);
    }
}

// Calls mark(pixel index) for every pixel a coverage point covers fully: the rows and columns between
// its partial ends, and an end whose fraction is 0.
template <typename Mark>
void ForPointFullPixels(int32_t width, int32_t height, const PointWindow& window, double x, double y, double size,
                        Mark mark) {
    PointPixels pixels;
    if (!pixels.Make(width, height, window, x, y, size))
        return;
    const PointSpan& span = pixels.span;
    const int64_t iLo = pixels.iLo, iHi = pixels.iHi, jLo = pixels.jLo, jHi = pixels.jHi;
    for (int64_t i = iLo; i <= iHi; ++i) {
        // The comparison with exactly 1 is meant: BlendAt replaces the old colour outright only at
        // that value, and both passes get it from the same functions, so a marked pixel is one
        // that the drawing pass will overwrite.
        if (span.RowCoverage(i) != 1)
            continue;
        const int64_t base = (height - 1 - i) * int64_t{width} - 1;
        for (int64_t j = jLo; j <= jHi; ++j)
            if (span.ColumnCoverage(j) == 1)
                mark(base + j);
    }
}

} // namespace

void RasterPointCoverage(uint32_t* buffer, int32_t width, int32_t height, double x, double y, double size, float red,
                         float green, float blue, const RasterClip* clip) {
    const Target target = MakeTarget(buffer, width, height, red, green, blue);
    if (!target.Usable())
        return;
    // The clip is applied through the window, so the target is made without one and BlendAt can go
    // without Blend's test for each pixel.
    ForPointPixels(width, height, PointWindow(width, height, clip), x, y, size,
                   [&](int64_t index, double coverage) { target.BlendAt(index, coverage); });
}

// Leaves in lastFull the highest number of a point that covers each pixel fully, since later
// points overwrite earlier marks. Other entries keep their value, so the caller fills the array,
// one entry per pixel, with a negative number beforehand.
void RasterPointBatchCover(const RasterPointBatch& batch, int32_t width, int32_t height, int32_t* lastFull,
                           const RasterClip* clip) {
    if (batch.xy == nullptr || lastFull == nullptr || width <= 0 || height <= 0)
        return;
    const PointWindow window(width, height, clip);
    for (int32_t n = 0; n < batch.count; ++n)
        ForPointFullPixels(width, height, window, batch.xy[2 * n], batch.xy[2 * n + 1], batch.size,
                           [&](int64_t index) { lastFull[index] = n; });
}

// Draws the points in order, with the same result as without lastFull. The marks must come from
// the same batch and buffer size, or pixels would be skipped that no later point fills.
void RasterPointBatchCoverage(uint32_t* buffer, int32_t width, int32_t height, const RasterPointBatch& batch,
                              const int32_t* lastFull, const RasterClip* clip) {
    if (batch.xy == nullptr || batch.colour == nullptr || batch.palette == nullptr || batch.paletteSize <= 0)
        return;
    // One target per palette entry, so colours are converted once and not for each point. The test
    // for an empty palette above makes targets[0] valid.
    std::vector<Target> targets;
    for (int32_t k = 0; k < batch.paletteSize; ++k)
        targets.push_back(
            MakeTarget(buffer, width, height, batch.palette[k][0], batch.palette[k][1], batch.palette[k][2]));
    if (!targets[0].Usable())
        return;
    const PointWindow window(width, height, clip);
    for (int32_t n = 0; n < batch.count; ++n) {
        // A colour number beyond the palette takes the last entry: with 3 entries, 7 uses entry 2.
        const Target& target = targets[static_cast<size_t>(std::min<int32_t>(batch.colour[n], batch.paletteSize - 1))];
        // A pixel that a later point covers fully takes that point's colour whatever lay beneath, so a
        // partial blend there is left out; a full one is a plain store, cheaper than asking.
        ForPointPixels(width, height, window, batch.xy[2 * n], batch.xy[2 * n + 1], batch.size,
                       [&](int64_t index, double coverage) {
                           // If point 5 is the last to cover a pixel fully, a partial blend of
                           // point 3 is skipped there, while one of point 7 is drawn over it.
                           if (coverage == 1 || lastFull == nullptr || lastFull[index] <= n)
                               target.BlendAt(index, coverage);
                       });
    }
}

namespace {

// Clips the line to the picture, then walks its longer axis one pixel at a time and lets
// CoverageStep paint the band across it. The walk always goes the way in which f falls, so one
// step function serves all slopes.
void LineCoverage(const Target& target, double x0, double y0, double x1, double y1, double lineWidth, int32_t gap) {
    const int64_t width = target.width;
    const int64_t height = target.height;
    if (!target.Usable() || gap < 0 || !(lineWidth > 0) || !std::isfinite(lineWidth) || !Finite(x0, y0, x1, y1))
        return;
    if ((x0 == x1 && y0 == y1) || WhollyOutside(x0, y0, x1, y1))
        return;
    const double wPrime = lineWidth - 1;
    // Distance between painted steps: a gap of 2 paints every third one.
    const int64_t s = int64_t{gap} + 1;
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    const int64_t w = width;
    const int64_t h = height;
    // Compares the lengths in pixels, not in picture units, so that the slope d used below does
    // not exceed 1. In a 200 by 100 buffer, 0.5 across is 50 pixels and 0.8 up is 40, so x leads;
    // equal lengths go to the y branch.
    const bool xMajor = std::fabs((x1 - x0) * 2 / height) > std::fabs((y1 - y0) * 2 / width);

    if (xMajor) {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const double m = (y1 - y0) / (x1 - x0);
        // Each cut slides the end along the line: an end at (-2, 0) with slope 0.5 moves to (-1,
        // 0.5).
        if (x0 < -1) {
            y0 -= (x0 + 1) * m;
            x0 = -1;
        }
        if (x1 > 1) {
            y1 -= (x1 - 1) * m;
            x1 = 1;
        }
        // These cuts divide by m. A level line needs none of them, as one above or below the
        // picture was rejected earlier.
        if (m != 0) {
            if (y0 < -1) {
                x0 -= (y0 + 1) / m;
                y0 = -1;
            }
            if (y1 < -1) {
                x1 -= (y1 + 1) / m;
                y1 = -1;
            }
            if (y0 > 1) {
                x0 -= (y0 - 1) / m;
                y0 = 1;
            }
            if (y1 > 1) {
                x1 -= (y1 - 1) / m;
                y1 = 1;
            }
        }
        // The y cuts may have pushed x back outside. On a square picture, the line from (-3, 0) to
        // (0, 3) ends up with both x at -2 and is dropped here.
        if (WhollyOutside(x0, y0, x1, y1))
            return;
        // Slope in pixels: in a 200 by 100 buffer m = 1 becomes 0.5 rows per column. A level line
        // has no triangles to measure, so q is 0 instead of a division by zero.
        const double k = m * height / width;
        const double d = std::fabs(k);
        const double q = d > 0 ? 1 / (2 * d) : 0;
        const int64_t px0 = TruncToInt((x0 + 1) * hw);
        const int64_t px1 = TruncToInt((x1 + 1) * hw);
        int64_t top = 0;
        double f = 0;
        int64_t column = 0;
        int64_t step = 0;
        int64_t count = 0;
        // A falling line is walked from its left end and a rising one from its right end, so the
        // band moves down either way. The upper edge lies half the line width above the centre:
        // with height 100, y = 0 and width 3 it is at 51.5, which gives top 51 and f 0.5.
        if (k < 0) {
            FloorSplit((y0 + 1) * hh + wPrime / 2 + 0.5, top, f);
            column = px0 + 1;
            step = s;
            // Rounds up, since the walk starts one column past px0. From 10 to 20 with s = 3 it
            // paints 11, 14, 17 and 20.
            count = px0 < px1 ? (px1 - px0 + s - 1) / s : 0;
        } else {
            FloorSplit((y1 + 1) * hh + wPrime / 2 + 0.5, top, f);
            column = px1;
            step = -s;
            count = px1 >= px0 ? (px1 - px0) / s + 1 : 0;
        }
        int64_t row = h - 1 - top;
        for (int64_t n = 0; n < count; ++n) {
            CoverageStep(target, column, row, 0, 1, f, d, q, wPrime, h + 2);
            f -= s * d;
            column += step;
            // A loop and not a single test, because a gap can drop the edge by several rows at
            // once: f = 0.2, s = 3 and d = 0.5 give -1.3, so the row moves by two and f becomes
            // 0.7.
            while (f < 0) {
                ++row;
                f += 1;
            }
        }
        return;
    }

    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double m = (x1 - x0) / (y1 - y0);
    if (y0 < -1) {
        x0 -= (y0 + 1) * m;
        y0 = -1;
    }
    if (y1 > 1) {
        x1 -= (y1 - 1) * m;
        y1 = 1;
    }
    // A vertical line beyond ±0.99 is pushed off to infinity by the x clip, and so draws nothing.
    const double edge = 0.99;
    if (m == 0 && std::fabs(x0) > edge)
        return;
    // From here on a line with m = 0 lies within the edges, so none of the four divisions meets
    // it.
    if (x0 < -edge) {
        y0 -= (x0 + edge) / m;
        x0 = -edge;
    }
    if (x1 < -edge) {
        y1 -= (x1 + edge) / m;
        x1 = -edge;
    }
    if (x0 > edge) {
        y0 -= (x0 - edge) / m;
        x0 = edge;
    }
    if (x1 > edge) {
        y1 -= (x1 - edge) / m;
        x1 = edge;
    }
    // Dividing by a very small m can overflow, hence the second test for finite ends.
    if (!Finite(x0, y0, x1, y1) || WhollyOutside(x0, y0, x1, y1))
        return;
    const double k = m * width / height;
    const double d = std::fabs(k);
    const double q = d > 0 ? 1 / (2 * d) : 0;
    const int64_t py0 = TruncToInt((y0 + 1) * hh);
    const int64_t py1 = TruncToInt((y1 + 1) * hh);
    int64_t column = 0;
    double r = 0;
    int64_t row = 0;
    int64_t step = 0;
    // The band now starts at its left edge, half the line width left of the centre. With width
    // 100, x = 0 and line width 3 it is at 48.5, so column is 48, r is 0.5 and f, the part to the
    // right of the edge, is 0.5.
    FloorSplit(((k < 0 ? x1 : x0) + 1) * hw - wPrime / 2 - 0.5, column, r);
    // Starts at the end with the smaller x, the upper one when k is negative, so the band only
    // ever moves right and f falls as CoverageStep expects.
    if (k < 0) {
        row = h - 1 - py1;
        step = s;
    } else {
        row = h - 1 - py0;
        step = -s;
    }
    const int64_t count = py0 <= py1 ? (py1 - py0) / s + 1 : 0;
    double f = 1 - r;
    for (int64_t n = 0; n < count; ++n) {
        CoverageStep(target, column, row, 1, 0, f, d, q, wPrime, w + 2);
        f -= s * d;
        row += step;
        while (f < 0) {
            ++column;
            f += 1;
        }
    }
}

} // namespace

// The clip travels in the target, and Blend tests it for each pixel. The line itself is cut only
// at the picture's edges, so a dotted line keeps its rhythm whatever the clip.
void RasterLineCoverage(uint32_t* buffer, int32_t width, int32_t height, double x0, double y0, double x1, double y1,
                        double lineWidth, int32_t gap, float red, float green, float blue, const RasterClip* clip) {
    LineCoverage(MakeTarget(buffer, width, height, red, green, blue, clip), x0, y0, x1, y1, lineWidth, gap);
}

// Skips every pixel whose mark is 0 or more, whichever point set it, so the points must be drawn
// afterwards to fill those pixels. With lastFull null it draws the whole line.
void RasterLineCoverageUnder(uint32_t* buffer, int32_t width, int32_t height, double x0, double y0, double x1,
                             double y1, double lineWidth, float red, float green, float blue, const int32_t* lastFull,
                             const RasterClip* clip) {
    Target target = MakeTarget(buffer, width, height, red, green, blue, clip);
    target.hidden = lastFull;
    LineCoverage(target, x0, y0, x1, y1, lineWidth, 0);
}

void RasterLineSolid(uint32_t* buffer, int32_t width, int32_t height, double x0, double y0, double x1, double y1,
                     int32_t lineWidth, int32_t gap, float red, float green, float blue) {
    const Target target = MakeTarget(buffer, width, height, red, green, blue);
    // A negative gap would walk the same column for ever.
    if (!target.Usable() || lineWidth <= 0 || gap < 0 || !Finite(x0, y0, x1, y1))
        return;
    if ((x0 == x1 && y0 == y1) || WhollyOutside(x0, y0, x1, y1))
        return;
    const int32_t hwi = width >> 1;
    const int32_t hhi = height >> 1;
    // Picks the leading axis in picture units, unlike LineCoverage, which compares pixels.
    if (std::fabs(x1 - x0) > std::fabs(y1 - y0)) {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const double m = (y1 - y0) / (x1 - x0);
        if (x0 < -1) {
            y0 -= (x0 + 1) * m;
            x0 = -1;
        }
        if (x1 > 1) {
            y1 -= (x1 - 1) * m;
            x1 = 1;
        }
        if ((y0 > 1 && y1 > 1) || (y0 < -1 && y1 < -1))
            return;
        const int64_t c0 = std::max<int64_t>(0, TruncToInt(static_cast<float>(hwi) * x0) + hwi);
        const int64_t c1 = std::min<int64_t>(width - 1, TruncToInt(static_cast<float>(hwi) * x1) + hwi);
        // The column of the starting end is left out. Together with the step at the end of the
        // loop, a gap of 2 paints c0 + 1, c0 + 4, c0 + 7 and so on.
        for (int64_t col = c0 + 1; col <= c1; ++col) {
            const int64_t n = col - c0;
            // One column is 2 / width picture units, so the row is worked out afresh from y0 each
            // time and no error builds up. Half the line width is taken off to centre the line:
            // row 50 and width 3 fill 49 to 51.
            const int64_t row = TruncToInt(static_cast<float>(hhi) * (y0 + n * m * 2 / width)) + hhi - lineWidth / 2;
            // Skips the whole column when its lowest pixel is off the buffer, and moves on by one
            // column without the gap. A line running past the top is only cut.
            if (row < 0 || row >= height)
                continue;
            for (int64_t j = 0; j < std::min<int64_t>(lineWidth, height - row); ++j)
                target.PutAt(col, row + j);
            col += gap;
        }
        return;
    }
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The same walk with the axes exchanged: m is now the change in x for each unit of y, and
    // lineWidth spreads across columns.
    const double m = (x1 - x0) / (y1 - y0);
    if (y0 < -1) {
        x0 -= (y0 + 1) * m;
        y0 = -1;
    }
    if (y1 > 1) {
        x1 -= (y1 - 1) * m;
        y1 = 1;
    }
    if ((x0 > 1 && x1 > 1) || (x0 < -1 && x1 < -1))
        return;
    const int64_t r0 = std::max<int64_t>(0, TruncToInt(static_cast<float>(hhi) * y0) + hhi);
    const int64_t r1 = std::min<int64_t>(height - 1, TruncToInt(static_cast<float>(hhi) * y1) + hhi);
    for (int64_t row = r0 + 1; row <= r1; ++row) {
        const int64_t n = row - r0;
        const int64_t col = TruncToInt(static_cast<float>(hwi) * (x0 + n * m * 2 / height)) + hwi - lineWidth / 2;
        if (col < 0 || col >= width)
            continue;
        for (int64_t i = 0; i < std::min<int64_t>(lineWidth, width - col); ++i)
            target.PutAt(col + i, row);
        row += gap;
    }
}

// Radius is in units of half the height on both axes, which keeps the circle round in pixels when
// the buffer is not square.
void RasterCircle(uint32_t* buffer, int32_t width, int32_t height, double centreX, double centreY, double radius,
                  bool doubleRing, int32_t gap, float red, float green, float blue) {
    const Target target = MakeTarget(buffer, width, height, red, green, blue);
    if (!target.Usable() || gap < 0 || !Finite(centreX, centreY, radius, 0))
        return;
    if (centreX + radius < -1 || centreX - radius > 1 || centreY + radius < -1 || centreY - radius > 1)
        return;
    const int32_t hwi = width >> 1;
    const int32_t hhi = height >> 1;
    const int64_t ccx = TruncToInt(static_cast<float>(hwi) * centreX) + hwi;
    const int64_t ccy = TruncToInt(static_cast<float>(hhi) * centreY) + hhi;
    constexpr float kPi = 3.14159265f;
    // The number of steps follows the height of the picture, not the radius: height 200 without a
    // gap gives 314 steps of about 0.02 radians. It is 0 for a height of 1, which must be caught
    // before delta divides by it.
    const int64_t n = TruncToInt(static_cast<float>(hhi) * kPi) / (static_cast<int64_t>(gap) + 1);
    if (n <= 0)
        return;
    const float delta = static_cast<float>(static_cast<int64_t>(gap) + 1) * 2.0f * kPi / static_cast<float>(n);
    const double r1 = hhi * radius;
    // The outer ring is larger by radius pixels: at radius 1 and height 200 the two are 100 and
    // 101.
    const double r2 = (hhi + 1) * radius;
    float angle = 0;
    for (int64_t i = 0; i < n; ++i, angle += delta) {
        // Sine drives x and cosine drives y, so the walk begins at the top of the circle.
        const double sine = std::sin(angle);
        const double cosine = std::cos(angle);
        const int64_t px = TruncToInt(sine * r1) + ccx;
        const int64_t py = TruncToInt(cosine * r1) + ccy;
        // Where the inner ring leaves the buffer, the outer ring's pixel is skipped with it.
        if (px < 0 || px >= width || py < 0 || py >= height)
            continue;
        target.PutAt(px, py);
        if (doubleRing)
            target.PutAt(TruncToInt(sine * r2) + ccx, TruncToInt(cosine * r2) + ccy);
    }
}
