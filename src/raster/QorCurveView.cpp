/*
 * Draws animation curves over a grid into a pixel buffer and gathers the labels and pickable spots
 * that go with the picture. World coordinates are time and value; drawing happens in view
 * coordinates, which run from -1 to 1 on both axes with y upwards, and the origin and scale
 * members tie the two together. Render sets the size first, then draws the grid, the channels and
 * the time bar in that order. HitTest afterwards searches the spots recorded by that render, so
 * its answers are indices valid only until the next one.
 */
#include "raster/QorCurveView.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorController.h"
#include "core/QorMath.h"
#include "raster/QorRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// A grid step below this (or a subdivision count below 1), as a hand-edited configuration may
// hold, would make the walk endless: no grid is drawn then.
constexpr double kSmallestStep = 1e-7;
// Sub-grid lines closer than 2 pixels are left out.
constexpr double kSubGridMinPixels = 4.0;
constexpr double kHandleLength = 0.2;
constexpr double kCurvePointSpacing = 0.03;
constexpr double kKeySize = 5.0;
constexpr double kHandleSize = 4.0;
constexpr double kTimeBarWidth = 3.0;

// Calls the function with every grid position axis + n × step within [-1, 1), in increasing order.
// The walk starts one to three steps below -1 and takes at most as many steps as fit in the view, so
// it ends whatever the values; positions are computed from the count rather than summed, so that a
// line on an edge is not lost to rounding.
template <class F> void Walk(double axis, double step, F&& visit) {
    // With axis 0 and step 0.5, first is -3 and the walk starts at -1.5. It visits -1, -0.5, 0 and
    // 0.5, then stops at 1.
    const double first = std::floor((-1.0 - axis) / step) - 1.0;
    // Catches a zero or non-finite step too. Beyond about 9e15 a double no longer holds every
    // whole number, so first + i would stop advancing by one.
    if (!std::isfinite(first) || std::fabs(first) > 1e15)
        return;
    const auto count = static_cast<int64_t>(2.0 / step) + 4;
    for (int64_t i = 0; i < count; ++i) {
        const double at = axis + (first + static_cast<double>(i)) * step;
        if (at >= 1.0)
            break;
        if (at >= -1.0)
            visit(at);
    }
}

} // namespace

QorCurveView::Grid QorCurveView::Grid::From(const QorStructGrid& record) {
    Grid grid;
    // Primary settings go to the time axis, secondary ones to the value axis.
    grid.timeStep = record.primaryDensity;
    grid.valueStep = record.secondaryDensity;
    grid.timeSubdivisions = record.primarySubdivisions;
    grid.valueSubdivisions = record.secondarySubdivisions;
    grid.axisWidth = record.axisLineThickness;
    grid.gridWidth = record.lineThickness;
    grid.subGridWidth = record.subdivisionLineThickness;
    return grid;
}

QorCurveView::Colors QorCurveView::Colors::From(const QorColorScheme& scheme) {
    Colors colors;
    // The order is the rule here: field i takes scheme element kFirstElement + i, so moving an
    // entry recolours the view, and the loop's 12 must match the number of entries.
    QorColor* fields[] = {
        &colors.background,      &colors.text,         &colors.primaryAxes,    &colors.secondaryAxes,
        &colors.subdivisionAxes, &colors.timeBar,      &colors.selectedCurves, &colors.keys,
        &colors.selectedKeys,    &colors.tangentLines, &colors.tangentEnds,    &colors.selectedTangentEnds};
    for (int i = 0; i < 12; ++i)
        *fields[i] = scheme.GetColor(kFirstElement + i);
    return colors;
}

// --- Mapping ---

void QorCurveView::ClientToWorld(int32_t x, int32_t y, double& time, double& value) const {
    // Scales are world units per pixel, measured from the centre. With width 200, scaleTime 0.1
    // and originTime 5, column 150 is 50 pixels right of centre and gives time 10, which
    // WorldToView maps to 0.5.
    const double px = x - width_ / 2;
    // Client rows grow downwards and values upwards, hence the swapped subtraction.
    const double py = height_ / 2 - y;
    time = px * scaleTime + originTime;
    value = py * scaleValue + originValue;
}

void QorCurveView::WorldToView(double time, double value, double& x, double& y) const {
    x = ((time - originTime) / scaleTime) / (width_ * 0.5);
    y = ((value - originValue) / scaleValue) / (height_ * 0.5);
}

void QorCurveView::WorldDeltaToView(double dt, double dv, double& x, double& y) const {
    // A difference has no origin to subtract; otherwise this is the mapping of WorldToView.
    x = (dt / scaleTime) / (width_ * 0.5);
    y = (dv / scaleValue) / (height_ * 0.5);
}

void QorCurveView::PixelDeltaToWorld(double dx, double dy, double& dt, double& dv) const {
    dt = dx * scaleTime;
    dv = dy * scaleValue;
}

void QorCurveView::PixelDeltaToView(double dx, double dy, double& x, double& y) const {
    x = dx / (width_ * 0.5);
    y = dy / (height_ * 0.5);
}

int32_t QorCurveView::HitTest(double x, double y) const {
    constexpr double kPickPixels = 10.0;
    double radius = 0.0;
    double unused = 0.0;
    // The pick distance in view units, taken along the width: 10 pixels in a view 400 wide make
    // 0.05.
    PixelDeltaToView(kPickPixels, 0.0, radius, unused);
    // Each pass covers a range of kinds, and the first pass with a hit wins: a key within reach is
    // chosen even when a tangent end or curve point is nearer. The middle pass relies on the two
    // tangent kinds being adjacent values.
    for (const auto& pass :
         {std::pair{kHitKey, kHitKey}, std::pair{kHitInTangent, kHitOutTangent}, std::pair{kHitCurve, kHitCurve}}) {
        int32_t best = -1;
        double bestDistance = radius;
        for (size_t i = 0; i < hits_.size(); ++i) {
            const HitRecord& hit = hits_[i];
            if (hit.kind < pass.first || hit.kind > pass.second)
                continue;
            const double distance = std::hypot(hit.x - x, hit.y - y);
            // Strictly less, so a spot exactly at the radius is missed and of two equally near the
            // one recorded first stays.
            if (distance < bestDistance) {
                best = static_cast<int32_t>(i);
                bestDistance = distance;
            }
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

int32_t QorCurveView::ViewToColumn(double x) const {
    // Maps -1 to column 0 and 1 to the width itself, one past the last column.
    return static_cast<int32_t>((x + 1.0) * width_ * 0.5);
}

int32_t QorCurveView::ViewToRow(double y) const {
    // The flip puts y = 1 at row 0.
    return static_cast<int32_t>((1.0 - y) * height_ * 0.5);
}

// --- Labels ---

int32_t QorCurveView::Spacing(int32_t n) {
    struct Band {
        int32_t above;
        int32_t below;
        int32_t spacing;
    };
    // Both bounds are exclusive: 7 becomes 10 and 30 becomes 50, while 50 itself matches no band
    // and is returned as it is, as is anything from 100000 up.
    static constexpr Band kBands[] = {
        {50000, 100000, 100000}, {10000, 50000, 50000}, {5000, 10000, 10000}, {1000, 5000, 5000}, {500, 1000, 1000},
        {100, 500, 500},         {50, 100, 100},        {10, 50, 50},         {5, 10, 10},        {1, 5, 5}};
    if (n < 1)
        return 1;
    for (const Band& band : kBands) {
        if (band.above < n && n < band.below)
            return band.spacing;
    }
    return n;
}

std::string QorCurveView::LabelText(double value) {
    char text[32];
    // Six significant digits at most, so large values turn to exponent form: 1234567 gives
    // 1.23457e+06.
    std::snprintf(text, sizeof text, "%.6g", QorMath::RoundTo3Decimals(value));
    std::string result(text);
    // A whole number keeps the point a fixed-point conversion gives it, followed by a zero.
    if (result.find_first_of(".eEin") == std::string::npos)
        result += ".0";
    return result;
}

void QorCurveView::AddLabel(int32_t x, int32_t y, double value, bool centred) {
    // Labels past the limit are dropped silently; time labels are added before value labels, so
    // the latter go first.
    if (static_cast<int32_t>(labels_.size()) >= kMaxLabels)
        return;
    labels_.push_back({x, y, centred, LabelText(value)});
}

// --- Drawing ---

// Lines and marks are blended by the share of each pixel they cover, so curves, handles and
// grid lines of fractional widths keep their place between pixels.
void QorCurveView::Line(double x0, double y0, double x1, double y1, double width, int32_t gap, const QorColor& color) {
    RasterLineCoverage(pixels_.data(), width_, height_, x0, y0, x1, y1, width, gap, color.r, color.g, color.b);
}

void QorCurveView::Mark(double x, double y, double size, const QorColor& color) {
    RasterPointCoverage(pixels_.data(), width_, height_, x, y, size, color.r, color.g, color.b);
}

void QorCurveView::Render(int32_t width, int32_t height, const Grid& grid, const Display& display, const Colors& colors,
                          const Selection& selection, const std::vector<Channel>& channels, double currentTime) {
    labels_.clear();
    if (width < 1 || height < 1)
        return;
    // Stored before anything is drawn, because the mappings divide by the size.
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colors.background.ToARGB());
    hits_.clear();
    DrawGrid(grid, display, colors);
    for (const Channel& channel : channels)
        DrawChannel(channel, display, colors, selection);
    double x = 0.0;
    double y = 0.0;
    // Only x is used; the bar spans the full height whatever the value.
    WorldToView(currentTime, 0.0, x, y);
    Line(x, -1.0, x, 1.0, kTimeBarWidth, 1, colors.timeBar);
}

void QorCurveView::DrawGrid(const Grid& grid, const Display& display, const Colors& colors) {
    // Written as negated comparisons so that a NaN step is rejected as well.
    if (!(grid.timeStep >= kSmallestStep) || !(grid.valueStep >= kSmallestStep) || grid.timeSubdivisions < 1 ||
        grid.valueSubdivisions < 1)
        return;
    double x0 = 0.0;
    double y0 = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    WorldToView(0.0, 0.0, x0, y0);
    WorldDeltaToView(grid.timeStep, grid.valueStep, sx, sy);
    if (!std::isfinite(x0) || !std::isfinite(y0) || !(sx > 0.0) || !(sy > 0.0))
        return;
    const double w = width_;
    const double h = height_;

    if (display.showGrid) {
        const double subX = sx / grid.timeSubdivisions;
        const double subY = sy / grid.valueSubdivisions;
        if (w * subX > kSubGridMinPixels) {
            Walk(x0, subX, [&](double x) { Line(x, -1.0, x, 1.0, grid.subGridWidth, 2, colors.subdivisionAxes); });
        }
        if (h * subY > kSubGridMinPixels) {
            Walk(y0, subY, [&](double y) { Line(-1.0, y, 1.0, y, grid.subGridWidth, 2, colors.subdivisionAxes); });
        }
    }

    // Grid lines at least a pixel apart: the walk of the labels below shares these positions.
    const double lineX = w * sx < 1.0 ? 1.0 / w : sx;
    const double lineY = h * sy < 1.0 ? 1.0 / h : sy;
    const int32_t spacingT = Spacing(static_cast<int32_t>(std::min(128.0 / (w * sx), 1e9)));
    const int32_t spacingV = Spacing(static_cast<int32_t>(std::min(64.0 / (h * sy), 1e9)));
    Walk(x0, lineX, [&](double x) {
        if (display.showGrid)
            Line(x, -1.0, x, 1.0, grid.gridWidth, 0, colors.secondaryAxes);
        if (!display.showCoordinates)
            return;
        // The axis line is labelled with a literal zero, since computing it back from view
        // coordinates could leave a rounding remainder.
        if (std::fabs(x - x0) <= 1e-7) {
            AddLabel(ViewToColumn(x0), height_ - 12, 0.0, true);
        } else {
            // The line's number counted from the axis, rounded to the nearest whole. Counting from
            // the axis rather than the view's edge keeps labels on the same times while the view
            // scrolls.
            const auto k = static_cast<int64_t>(std::fabs((x - x0) / sx) + 0.5);
            if (k % spacingT == 0)
                AddLabel(ViewToColumn(x), height_ - 12, originTime + x * (w * 0.5) * scaleTime, true);
        }
    });
    Walk(y0, lineY, [&](double y) {
        if (display.showGrid)
            Line(-1.0, y, 1.0, y, grid.gridWidth, 0, colors.secondaryAxes);
        if (!display.showCoordinates)
            return;
        if (std::fabs(y - y0) <= 1e-7) {
            AddLabel(4, ViewToRow(y0), 0.0, false);
        } else {
            const auto k = static_cast<int64_t>(std::fabs((y - y0) / sy) + 0.5);
            if (k % spacingV == 0)
                AddLabel(4, ViewToRow(y), originValue + y * (h * 0.5) * scaleValue, false);
        }
    });
    if (display.showGrid) {
        // Drawn after the grid so that the axes lie on top, and only when they fall inside the
        // view.
        if (x0 >= -1.0 && x0 <= 1.0)
            Line(x0, -1.0, x0, 1.0, grid.axisWidth, 0, colors.primaryAxes);
        if (y0 >= -1.0 && y0 <= 1.0)
            Line(-1.0, y0, 1.0, y0, grid.axisWidth, 0, colors.primaryAxes);
    }
}

void QorCurveView::DrawChannel(const Channel& channel, const Display& display, const Colors& colors,
                               const Selection& selection) {
    const QorController* track = channel.track;
    if (track == nullptr || track->GetKeyCount() == 0)
        return;
    // True for a selected key or tangent of this channel too, whereas the curve changes colour
    // only when the channel itself is selected.
    const bool active = selection.kind != kSelectNone && selection.channel == channel.handle;
    const QorColor curveColor = selection.kind == kSelectChannel && active ? colors.selectedCurves : track->GetColor();
    const int32_t count = track->GetKeyCount();
    const double firstTime = track->GetKey(0)->GetTime();
    const double lastTime = track->GetKey(count - 1)->GetTime();
    double xa = 0.0;
    double xb = 0.0;
    double unused = 0.0;
    WorldToView(firstTime, 0.0, xa, unused);
    WorldToView(lastTime, 0.0, xb, unused);
    // Sampling is confined to the part of the key range in view, unless the infinity display
    // widens it to the whole view below.
    xa = std::max(xa, -1.0);
    xb = std::min(xb, 1.0);
    if (display.showInfinity) {
        xa = -1.0;
        xb = 1.0;
    }
    // A key range wholly beyond the view draws and records nothing.
    if (xa > 1.0 || xb < -1.0 || xa > xb)
        return;

    // The sampling step in view units. A zero, negative or NaN quality would keep the loop below
    // from advancing or running, so it falls back to the high setting.
    const double q = display.quality > 0.0 ? display.quality : kQualityHigh;
    double previousX = 0.0;
    double previousY = 0.0;
    bool first = true;
    double accumulated = 0.0;
    for (double x = xa; x <= xb; x += q) {
        const double t = originTime + x * (width_ * 0.5) * scaleTime;
        double px = 0.0;
        double py = 0.0;
        // The clamped evaluation also serves times outside the keys, which the infinity display
        // asks for.
        WorldToView(t, track->EvaluateClamped(t), px, py);
        if (first) {
            previousX = px;
            previousY = py;
            first = false;
        }
        Line(previousX, previousY, px, py, 1.0, 0, curveColor);
        previousX = px;
        previousY = py;
        accumulated += q;
        // Thins the pickable points: at a step of 0.02 every second sample is recorded, since 0.04
        // is the first sum above 0.03. Stretches outside the first and last key are drawn but
        // cannot be picked.
        if (t > firstTime && t < lastTime && accumulated > kCurvePointSpacing) {
            const QorControllerKey* segment = track->GetIntervalKey(t);
            // The spot carries the index of the key whose interval holds t, or -1 when there is
            // none.
            hits_.push_back({px, py, kHitCurve, channel.handle, segment != nullptr ? track->IndexOfKey(segment) : -1});
            accumulated = 0.0;
        }
    }

    const double w = width_;
    const double h = height_;
    for (int32_t k = 0; k < count; ++k) {
        const QorControllerKey* key = track->GetKey(k);
        double px = 0.0;
        double py = 0.0;
        WorldToView(key->GetTime(), key->GetValue(), px, py);
        const bool activeKey = active && selection.key == k;
        // A key is recorded only when its mark is drawn, so hidden keys cannot be picked.
        if (display.keys == kKeysAlways || (display.keys == kKeysActiveChannel && active)) {
            Mark(px, py, kKeySize, selection.kind == kSelectKey && activeKey ? colors.selectedKeys : colors.keys);
            hits_.push_back({px, py, kHitKey, channel.handle, k});
        }
        bool handles = false;
        switch (display.tangents) {
        case kTangentsAlways:
            handles = true;
            break;
        case kTangentsActiveCurve:
            handles = active;
            break;
        case kTangentsActiveKeys:
            // The range test relies on the key and tangent selection kinds being consecutive, so
            // the handles stay up while one of them is selected.
            handles = activeKey && selection.kind >= kSelectKey && selection.kind <= kSelectOutTangent;
            break;
        default:
            break;
        }
        if (!handles)
            continue;
        // One time unit to the left in view coordinates, halved. The slope term in the lambda
        // drops the same factor of 2, and normalising cancels it.
        const double a = -1.0 / (w * scaleTime);
        const auto handle = [&](double slope, double sign, int32_t kind, int32_t selectedKind) {
            double dx = a;
            double dy = -slope / (h * scaleValue);
            // Normalised in view space so that each handle is 0.2 units long whatever the slope or
            // zoom. A slope of 0 gives (-1, 0), which puts the incoming handle 0.2 left of its
            // key.
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length > 0.0) {
                dx /= length;
                dy /= length;
            }
            const double hx = px + sign * kHandleLength * dx;
            const double hy = py + sign * kHandleLength * dy;
            Line(px, py, hx, hy, 1.0, 0, colors.tangentLines);
            const bool chosen = activeKey && selection.kind == selectedKind;
            Mark(hx, hy, kHandleSize, chosen ? colors.selectedTangentEnds : colors.tangentEnds);
            hits_.push_back({hx, hy, kind, channel.handle, k});
        };
        // The direction points back in time, so sign 1 places the incoming handle before the key
        // and -1 the outgoing one after it. Each takes its own slope, so the two need not form a
        // straight line.
        handle(key->GetInSlope(), 1.0, kHitInTangent, kSelectInTangent);
        handle(key->GetOutSlope(), -1.0, kHitOutTangent, kSelectOutTangent);
    }
}
