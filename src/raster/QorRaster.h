#pragma once

#include <cstdint>

// Drawing into a caller's 32-bit pixel buffer (bytes blue, green, red, 0xFF; rows top first) without a
// graphics device. Positions are normalised view coordinates, -1 … 1 with y upwards. The functions keep no
// state, allocate nothing and never write outside the buffer: a pixel that falls outside it is dropped.
// Colour components 0 … 1 are stored as trunc(c × 254), so 1.0 is 254.

// A rectangle of the buffer (columns left … right - 1, rows top … bottom - 1, rows top first) that the
// coverage functions given one write alone. Inside it, pixels come out as without it, so a part of a
// picture can be drawn again on its own.
struct RasterClip {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// An unblended square of size × size pixels, moved inwards at the buffer's edges rather than cut.
void RasterPointSquare(uint32_t* buffer, int32_t width, int32_t height, double x, double y, int32_t size, float red,
                       float green, float blue);
// A square of a fractional size blended by the share of each pixel it covers.
void RasterPointCoverage(uint32_t* buffer, int32_t width, int32_t height, double x, double y, double size, float red,
                         float green, float blue, const RasterClip* clip = nullptr);
// Many coverage points of one size, each with an entry of a small palette (red, green, blue).
struct RasterPointBatch {
    // x and y of each point, normalised.
    const double* xy = nullptr;
    const uint8_t* colour = nullptr;
    const float (*palette)[3] = nullptr;
    int32_t paletteSize = 0;
    int32_t count = 0;
    double size = 1.0;
};
// Marks in lastFull (one entry a pixel, the caller fills it with -1) the last point of the batch that
// covers each pixel fully. Nothing drawn before that point shows there, so the drawing can skip it.
void RasterPointBatchCover(const RasterPointBatch& batch, int32_t width, int32_t height, int32_t* lastFull,
                           const RasterClip* clip = nullptr);
// The batch's points in order, the same pixels as RasterPointCoverage one after another; with lastFull
// (from RasterPointBatchCover, or null) a point leaves out the pixels a later one covers fully.
void RasterPointBatchCoverage(uint32_t* buffer, int32_t width, int32_t height, const RasterPointBatch& batch,
                              const int32_t* lastFull, const RasterClip* clip = nullptr);
// An unblended line lineWidth pixels thick, skipping gap columns (or rows) after each drawn one.
void RasterLineSolid(uint32_t* buffer, int32_t width, int32_t height, double x0, double y0, double x1, double y1,
                     int32_t lineWidth, int32_t gap, float red, float green, float blue);
// An anti-aliased line of a fractional width that lights one column (or row) in gap + 1 along its main
// direction: gap 0 is solid, 1 dotted (a bool still reads so), 2 every third. A negative gap draws nothing.
void RasterLineCoverage(uint32_t* buffer, int32_t width, int32_t height, double x0, double y0, double x1, double y1,
                        double lineWidth, int32_t gap, float red, float green, float blue,
                        const RasterClip* clip = nullptr);
// A solid RasterLineCoverage under a point batch still to come: the pixels lastFull marks are left as
// they are, since the batch covers them fully.
void RasterLineCoverageUnder(uint32_t* buffer, int32_t width, int32_t height, double x0, double y0, double x1,
                             double y1, double lineWidth, float red, float green, float blue, const int32_t* lastFull,
                             const RasterClip* clip = nullptr);
// Unblended dots on a circle whose radius is measured in half heights, so it is round in pixels; the first
// dot is at the top and the walk goes clockwise, gap dots being left out between two drawn ones.
void RasterCircle(uint32_t* buffer, int32_t width, int32_t height, double centreX, double centreY, double radius,
                  bool doubleRing, int32_t gap, float red, float green, float blue);
