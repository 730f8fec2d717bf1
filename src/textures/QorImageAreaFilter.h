#pragma once

#include <cmath>
#include <cstdint>

// The area filter of the image textures (HDR, OpenEXR, height map, movie): a square window of
// half-side size around (u, v) over a width × height grid, each cell weighted by how much of it
// the window covers and by the filter's fall-off with the distance |dx| + |dy| from the centre.
// Cells outside the grid wrap around it, so the window tiles across the edges.
namespace QorImageAreaFilter {

// How the window's first and last cell are found from its edges.
enum class Bounds {
    // Truncated toward zero, measured from the cell's corner.
    kTruncate,
    // The integer part of edge + 4, minus 4; measured from the cell's centre.
    kShiftedFloor,
};

// A window that covers the grid more often than this, or holds more cells than kMaxCells (a
// filter size set by script far beyond the picture), is not walked.
constexpr double kMaxCover = 16.0;
constexpr int64_t kMaxCells = int64_t(1) << 26;

inline int32_t Wrap(int64_t index, int32_t size) {
    const int64_t r = index % size;
    return static_cast<int32_t>(r < 0 ? r + size : r);
}

// The part of cell k that the window [low, high] covers along one axis.
inline double Coverage(double low, double high, int64_t k) {
    const double a = low - static_cast<double>(k);
    double c = a > 0.0 ? 1.0 - a : 1.0;
    const double b = high - static_cast<double>(k);
    if (b < 1.0)
        c -= 1.0 - b;
    return c < 0.0 ? 0.0 : c;
}

// 2 quadratic, 3 quartic, 4 Gaussian, else box; negative (and NaN) weights count as 0.
inline double FallOff(int32_t filterType, double coverage, double r) {
    double weight = coverage;
    switch (filterType) {
    case 2:
        weight *= 1.0 - r * r;
        break;
    case 3:
        weight *= 1.0 - r * r * r * r;
        break;
    case 4:
        weight *= std::exp(-r * r / 0.3);
        break;
    default:
        break;
    }
    return weight > 0.0 ? weight : 0.0;
}

inline double Edge(double value, Bounds bounds) {
    if (bounds == Bounds::kTruncate)
        return std::trunc(value);
    return std::trunc(value + 4.0) - 4.0;
}

// Calls visit(column, row, weight) for each cell of the window, column and row already wrapped
// into the grid, and answers true. False, visiting nothing, for an empty grid or a window that is
// not a number or too large to walk.
template <typename Visit>
bool Walk(int32_t width, int32_t height, double u, double v, int32_t filterType, double size, Bounds bounds,
          Visit&& visit) {
    if (width <= 0 || height <= 0)
        return false;
    const double x0 = (u - size) * width;
    const double x1 = (u + size) * width;
    const double y0 = (v - size) * height;
    const double y1 = (v + size) * height;
    constexpr double kFar = 1e15;
    if (!(std::fabs(x0) < kFar && std::fabs(x1) < kFar && std::fabs(y0) < kFar && std::fabs(y1) < kFar))
        return false;
    const double firstColumn = Edge(x0, bounds);
    const double lastColumn = Edge(x1, bounds);
    const double firstRow = Edge(y0, bounds);
    const double lastRow = Edge(y1, bounds);
    if (lastColumn < firstColumn || lastRow < firstRow)
        return true;
    const double cells = (lastColumn - firstColumn + 1.0) * (lastRow - firstRow + 1.0);
    const double gridCells = (static_cast<double>(width) + 1.0) * (static_cast<double>(height) + 1.0);
    if (cells > kMaxCover * gridCells || cells > static_cast<double>(kMaxCells))
        return false;
    const double centreX = (x0 + x1) / 2.0;
    const double centreY = (y0 + y1) / 2.0;
    const double offset = bounds == Bounds::kShiftedFloor ? 0.5 : 0.0;
    const double radius = size * std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    for (auto j = static_cast<int64_t>(firstRow); j <= static_cast<int64_t>(lastRow); ++j) {
        const double coverageY = Coverage(y0, y1, j);
        const double dy = std::fabs(static_cast<double>(j) + offset - centreY);
        const int32_t row = Wrap(j, height);
        for (auto i = static_cast<int64_t>(firstColumn); i <= static_cast<int64_t>(lastColumn); ++i) {
            const double r = (std::fabs(static_cast<double>(i) + offset - centreX) + dy) / radius;
            visit(Wrap(i, width), row, FallOff(filterType, Coverage(x0, x1, i) * coverageY, r));
        }
    }
    return true;
}

} // namespace QorImageAreaFilter
