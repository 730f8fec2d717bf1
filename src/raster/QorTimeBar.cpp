/*
 * Turns a visible window, an animation range and a playback range into line segments, paints them,
 * and maps pointer positions back to frames. LayOut settles the geometry and gives each line a
 * colour element; Render only looks those colours up and rasterises, so it never needs the State.
 * For the mouse, the u from PointerToU goes into TimeAtU or ZoomAtU. Nothing is kept between
 * calls, so the caller holds the window.
 */
#include "raster/QorTimeBar.h"

#include "core/QorConfigColorScheme.h"
#include "raster/QorRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QorTimeBar {

namespace {

// The ruler runs from -0.97 to 0.97 and the strip from -0.98 to 0.98. Both are symmetric about 0,
// which is why the code below can negate the left end to get the right one.
constexpr double kRulerLeft = -0.97;
constexpr double kRulerWidth = 1.94;
constexpr double kStripLeft = -0.98;
constexpr double kStripWidth = 1.96;
constexpr double kMarkBottom = -0.5;
constexpr double kMarkTop = 0.2;
constexpr double kStripY = -0.8;

// Truncation towards zero, held to the 32-bit range.
int64_t Trunc(double value) {
    // NaN passes through comparisons unnoticed and has no integer value, so it is caught before
    // the cast.
    if (std::isnan(value))
        return 0;
    const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
    return static_cast<int64_t>(std::fmax(-limit - 1, std::fmin(limit, value)));
}

Line Horizontal(double x0, double x1, double y, int32_t element, bool dotted = false) {
    return Line{x0, y, x1, y, 3.0, dotted, element};
}

} // namespace

Layout LayOut(const State& state, int32_t width, int32_t height, const std::vector<uint8_t>& keyed) {
    Layout layout;
    if (width < 1 || height < 1)
        return layout;
    layout.width = width;
    layout.height = height;

    const int64_t first = Trunc(state.first);
    const int64_t last = Trunc(state.last);
    const double span = static_cast<double>(last - first);
    const int64_t current = Trunc(state.current);
    // A window whose ends truncate to one frame has no tick spacing: only the axis and strip show.
    if (span > 0) {
        layout.marks.reserve(static_cast<size_t>(last - first + 1));
        for (int64_t i = first; i <= last; ++i) {
            // The marks and the keyed flags both count from the first visible frame, so k is the
            // index and i the frame number. In a window 0 to 100, frame 50 lies at 50 / 100 * 1.94
            // - 0.97 = 0, the middle.
            const int64_t k = i - first;
            const double x = static_cast<double>(k) / span * kRulerWidth + kRulerLeft;
            const bool tenth = i % 10 == 0;
            Mark mark;
            mark.frame = static_cast<int32_t>(i);
            mark.line = Line{x, kMarkBottom, x, kMarkTop, tenth ? 3.0 : 1.0, false, kFrameMark};
            if (static_cast<size_t>(k) < keyed.size() && keyed[static_cast<size_t>(k)] != 0) {
                mark.line.element = kKeyMark;
                mark.line.width = 3.0;
            }
            // Tested after the key flag so that the current frame keeps its own colour and width
            // even when it is keyed.
            if (i == current) {
                mark.line.element = kCurrentMark;
                mark.line.width = 4.0;
            }
            layout.marks.push_back(mark);
            // x + 1 spans 0 to 2, so half of it times the width is a pixel column: x = 0 in a 400
            // pixel image gives 200, plus the offset of 2.
            if (tenth && layout.labels.size() < kMaxLabels)
                layout.labels.push_back({2 + static_cast<int32_t>(Trunc((x + 1) * width / 2)), std::to_string(i)});
        }
    }

    layout.lines.push_back(Line{-0.98, kMarkBottom, 0.98, kMarkBottom, 3.0, false, kAxis});
    const double range = state.end - state.start;
    auto p = [&](double v) { return (v - state.start) / range * kStripWidth + kStripLeft; };
    // The strip's lines share one y, so their order decides which shows on top: the whole range
    // lies lowest and the current frame highest.
    layout.lines.push_back(Horizontal(kStripLeft, -kStripLeft, kStripY, kWholeRange, true));
    layout.lines.push_back(Horizontal(p(state.first), p(state.last), kStripY, kVisibleWindow));
    layout.lines.push_back(Horizontal(p(state.playbackStart), p(state.playbackEnd), kStripY, kPlaybackRange));
    // The overlap runs from the later start to the earlier end. For a range 0 to 200, window 0 to
    // 100 and playback 50 to 200, it goes from -0.49 to 0; without overlap a is not below b and no
    // line is added.
    const double a = std::fmax(p(state.first), p(state.playbackStart));
    const double b = std::fmin(p(state.last), p(state.playbackEnd));
    if (a < b)
        layout.lines.push_back(Horizontal(a, b, kStripY, kVisiblePlayback));
    layout.lines.push_back(Horizontal(p(state.current - 0.5), p(state.current + 0.5), kStripY, kCurrentMark));
    return layout;
}

void Render(const Layout& layout, const QorColorScheme& scheme, uint32_t* pixels) {
    if (pixels == nullptr || layout.width < 1 || layout.height < 1)
        return;
    const uint32_t background = scheme.GetColor(kBackground).ToARGB();
    const size_t count = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    std::fill(pixels, pixels + count, background);
    auto draw = [&](const Line& line) {
        const QorColor color = scheme.GetColor(line.element);
        RasterLineCoverage(pixels, layout.width, layout.height, line.x0, line.y0, line.x1, line.y1, line.width,
                           line.dotted, color.r, color.g, color.b);
    };
    for (const Mark& mark : layout.marks)
        draw(mark.line);
    // The lines follow the marks, so the axis is painted over the lower ends of the frame marks.
    for (const Line& line : layout.lines)
        draw(line);
}

bool PointerToU(double x, double left, double right, double& u) {
    // Being strict on both sides, the test also turns away NaN and an empty bar, so the division
    // below never has a zero width.
    if (!(left < x && x < right))
        return false;
    u = (x - left) / ((right - left) / 2) - 1;
    return true;
}

double TimeAtU(double u, double first, double last) {
    if (u < kRulerLeft)
        return first;
    if (u > -kRulerLeft)
        return last;
    // For times from zero up, the added half and the truncation round to the nearest frame: u =
    // 0.5 in a window 0 to 100 gives 76.27, hence 76.
    return static_cast<double>(Trunc((last - first) * (u - kRulerLeft) / kRulerWidth + 0.5 + first));
}

void ZoomAtU(double u, double start, double end, double& first, double& last) {
    double c = start + (end - start) * (u - kRulerLeft) / kRulerWidth + 0.5;
    if (u < kRulerLeft)
        c = start;
    else if (u > -kRulerLeft)
        c = end;
    first = start;
    last = end;
    if (end - start > kWindowFrames) {
        first = c - kWindowFrames / 2;
        last = c + kWindowFrames / 2;
        // Pushing one end in cannot push the other out, because this branch runs only for ranges
        // wider than the window. In a range 0 to 1000, u = -0.9 centres on about 36.6, and the
        // window becomes 0 to 100.
        if (first < start) {
            first = start;
            last = start + kWindowFrames;
        }
        if (last > end) {
            first = end - kWindowFrames;
            last = end;
        }
    }
}

void KeepWindowInside(double start, double end, double& first, double& last) {
    if (first < start) {
        first = start;
        last = start + kWindowFrames;
    }
    if (last > end) {
        first = end - kWindowFrames;
        last = end;
        // A range shorter than kWindowFrames ends up shown whole: for a range 0 to 60, the window
        // -10 to 90 first becomes 0 to 100, then -40 to 60, and here 0 to 60.
        if (first < start)
            first = start;
    }
}

} // namespace QorTimeBar
