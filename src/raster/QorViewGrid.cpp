/*
 * Draws the ortho grid, the perspective grid and the axis tripod through QorViewPrimitives. The
 * grids and the world axes take one of two routes: on the command path they are collected as
 * world-space point pairs and appended as line lists after an identity transform, otherwise each
 * segment is drawn by itself. QorViewMath converts between world space and the normalized range -1
 * to 1. The ortho axis lines and the corner tripod use DrawLine in normalized coordinates on both
 * routes.
 */
#include "raster/QorViewGrid.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "raster/QorViewMath.h"
#include "raster/QorViewPrimitives.h"
#include "scene/QorViewState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QorViewGrid {

namespace {

const QorColor kRed(1, 0, 0, 1);
const QorColor kGreen(0, 1, 0, 1);
const QorColor kBlue(0, 0, 1, 1);

// The grid positions origin + k × step that lie from the last one at or below -1 up to below 1.
std::vector<double> GridPositions(double origin, double step) {
    std::vector<double> positions;
    // The negated comparison also rejects NaN. A negative step has to be refused because the
    // positions would move away from 1 and the loop below would not end.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(origin))
        return positions;
    // With origin 0.1 and step 0.5, -1.1 / 0.5 is -2.2 and floors to -3, giving -1.4, -0.9, -0.4,
    // 0.1 and 0.6. Each position is computed from k, so rounding errors do not add up.
    const double first = std::floor((-1 - origin) / step);
    for (double k = first; origin + k * step < 1; k += 1)
        positions.push_back(origin + k * step);
    return positions;
}

// One family of ortho grid lines: in software each line by itself, with commands one list per direction.
void DrawFamily(QorViewPrimitives& out, const QorViewMath& math, const std::vector<double>& xs,
                const std::vector<double>& ys, double width, bool dotted, const QorColor& color) {
    if (!out.IsCommandPath()) {
        for (double x : xs)
            out.DrawLine(x, -1, x, 1, width, dotted, color);
        for (double y : ys)
            out.DrawLine(-1, y, 1, y, width, dotted, color);
        return;
    }
    // The lists take world points, so the normalized ends are converted back. Ending at 1.01
    // carries each line slightly past the view's edge. Width and dotted are not passed on this
    // route.
    std::vector<QorVector> pairs;
    for (double x : xs) {
        pairs.push_back(math.NormalizedToWorld(x, -1.01));
        pairs.push_back(math.NormalizedToWorld(x, 1.01));
    }
    if (!pairs.empty())
        out.AppendLineList(pairs, color, false, false);
    pairs.clear();
    for (double y : ys) {
        pairs.push_back(math.NormalizedToWorld(-1.01, y));
        pairs.push_back(math.NormalizedToWorld(1.01, y));
    }
    if (!pairs.empty())
        out.AppendLineList(pairs, color, false, false);
}

// Gives the point alongA on axis a and alongB on axis b, times scale. With the x and z axes, 0.95,
// 0.05 and scale 2 it is (1.9, 0, 0.1). The w of 1 makes it a position, although the axes passed
// in are directions with w 0.
QorVector GridPoint(const QorVector& a, const QorVector& b, double alongA, double alongB, double scale) {
    return QorVector((a.x * alongA + b.x * alongB) * scale, (a.y * alongA + b.y * alongB) * scale,
                     (a.z * alongA + b.z * alongB) * scale, 1.0);
}

} // namespace

void DrawOrthoGrid(QorViewPrimitives& out, const QorViewMath& math, const QorViewState& state,
                   const QorStructGrid& grid, const QorColorScheme& scheme) {
    const double d = grid.primaryDensity;
    // A zero, negative or non-finite density draws nothing at all, the axis lines included.
    if (!(d > 0) || !std::isfinite(d))
        return;
    const int32_t n = std::max(grid.primarySubdivisions, QorStructGrid::kSubdivisionsMin);
    const QorVector origin = math.WorldToNormalized(QorVector(0, 0, 0, 1));
    const QorVector steps = math.WorldDeltaToNormalized(QorVector(d, d, d, 0));
    double sx = steps.x;
    double sy = steps.y;
    // In the side view z runs to the left, as the tripod below also has it, so the horizontal step
    // is flipped to suit GridPositions, which returns nothing for a negative step.
    if (state.viewType == QorViewState::kTypeSide)
        sx = -sx;
    const double width = math.GetWidth();
    const double height = math.GetHeight();

    if (out.IsCommandPath())
        out.AppendTransform(MatrixIdentity());
    // The view is 2 normalized units wide, so more than 4 here means subdivision lines over 2
    // pixels apart. At width 800, sx 0.1 and n 10 the value is 8, a gap of 4 pixels. Both
    // directions must pass, or neither is drawn.
    if (width * sx / n > 4 && height * sy / n > 4)
        DrawFamily(out, math, GridPositions(origin.x, sx / n), GridPositions(origin.y, sy / n),
                   grid.subdivisionLineThickness, true, scheme.GetColor(kSubdivisionLines));
    // Never closer than half a pixel.
    sx = std::max(sx, 1 / width);
    // This bounds the number of lines however far the view is zoomed out: a height of 600 gives a
    // step of at least 1/600, so roughly 1200 horizontal lines at most.
    sy = std::max(sy, 1 / height);
    DrawFamily(out, math, GridPositions(origin.x, sx), GridPositions(origin.y, sy), grid.lineThickness, false,
               scheme.GetColor(kPrimaryLines));
    const QorColor axis = scheme.GetColor(kAxisLines);
    // An axis outside the view is skipped.
    if (origin.x >= -1 && origin.x <= 1)
        out.DrawLine(origin.x, -1, origin.x, 1, grid.axisLineThickness, false, axis);
    if (origin.y >= -1 && origin.y <= 1)
        out.DrawLine(-1, origin.y, 1, origin.y, grid.axisLineThickness, false, axis);
}

void DrawPerspectiveGrid(QorViewPrimitives& out, const QorViewMath& math, const QorViewState& state,
                         const QorStructGrid& grid, const QorColorScheme& scheme, bool& tooLargeShown) {
    const double d = grid.primaryDensity;
    if (!(d > 0) || !std::isfinite(d) || !std::isfinite(grid.perspectiveSize))
        return;
    const int64_t n = std::max(grid.primarySubdivisions, QorStructGrid::kSubdivisionsMin);
    // Counts the whole primary cells on each side of the origin; a size that is no multiple of the
    // density is rounded down.
    const double k = std::floor(grid.perspectiveSize / d);
    if (k < 0)
        return;
    // Tested while k is still a double, before the cast to int64_t and before count × count points
    // are allocated below, so a huge size or tiny density stops here.
    if (2 * n * k + 1 > kMaxPerspectiveCount) {
        // The caller keeps the flag between calls, so the message is posted once and again only
        // after a grid within the limit has reset it.
        if (!tooLargeShown)
            out.PostStatus("The grid is too large!", 4);
        tooLargeShown = true;
        return;
    }
    tooLargeShown = false;
    // J is the index of the line through the origin. With density 10, 10 subdivisions and size
    // 100, k is 10, J is 100, count is 201 and the spacing e is 1.
    const int64_t J = n * static_cast<int64_t>(k);
    const int64_t count = 2 * J + 1;
    const double e = d / static_cast<double>(n);
    const bool ball = state.viewType == QorViewState::kTypeBall;

    std::vector<QorVector> world(static_cast<size_t>(count * count));
    std::vector<QorVector> normal(world.size());
    for (int64_t i = 0; i < count; ++i)
        for (int64_t j = 0; j < count; ++j) {
            const double a = static_cast<double>(j - J) * e;
            const double b = static_cast<double>(i - J) * e;
            const size_t at = static_cast<size_t>(i * count + j);
            // The ball view has its grid in the xy plane, the others in the xz plane.
            world[at] = ball ? QorVector(a, b, 0, 1) : QorVector(a, 0, b, 1);
            normal[at] = math.WorldToNormalized(world[at]);
        }
    const auto family = [&](int64_t line) { return line == J ? 2 : (line % n == 0 ? 1 : 0); };
    const QorColor colors[3] = {scheme.GetColor(kSubdivisionLines), scheme.GetColor(kPrimaryLines),
                                scheme.GetColor(kAxisLines)};
    const double widths[3] = {grid.subdivisionLineThickness, grid.lineThickness, grid.axisLineThickness};
    const auto at = [count](int64_t i, int64_t j) { return static_cast<size_t>(i * count + j); };

    if (out.IsCommandPath()) {
        out.AppendTransform(MatrixIdentity());
        // One pass per family, since a line list carries a single colour.
        for (int f = 0; f < 3; ++f) {
            std::vector<QorVector> pairs;
            for (int64_t i = 0; i < count; ++i)
                for (int64_t j = 0; j < count; ++j) {
                    // A segment that steps along j lies on line i and takes its family from i; the
                    // one stepping along i lies on line j. The bounds checks stop at the last row
                    // and column.
                    if (j + 1 < count && family(i) == f) {
                        pairs.push_back(world[at(i, j)]);
                        pairs.push_back(world[at(i, j + 1)]);
                    }
                    if (i + 1 < count && family(j) == f) {
                        pairs.push_back(world[at(i, j)]);
                        pairs.push_back(world[at(i + 1, j)]);
                    }
                }
            out.AppendLineList(pairs, colors[f], false, false);
        }
        return;
    }
    for (int64_t i = 0; i < count; ++i)
        for (int64_t j = 0; j < count; ++j) {
            const QorVector& p = normal[at(i, j)];
            // The w of a normalized point serves as a flag here, below 0.5 for a point behind the
            // camera. Each neighbour is tested as well, so a segment needs both ends in front.
            if (p.w < 0.5)
                continue;
            if (j + 1 < count && normal[at(i, j + 1)].w > 0.5) {
                const QorVector& q = normal[at(i, j + 1)];
                out.DrawLine(p.x, p.y, q.x, q.y, widths[family(i)], false, colors[family(i)]);
            }
            if (i + 1 < count && normal[at(i + 1, j)].w > 0.5) {
                const QorVector& q = normal[at(i + 1, j)];
                out.DrawLine(p.x, p.y, q.x, q.y, widths[family(j)], false, colors[family(j)]);
            }
        }
}

void DrawAxisTripod(QorViewPrimitives& out, const QorViewMath& math, const QorViewState& state) {
    const double width = math.GetWidth();
    const double height = math.GetHeight();
    // Since 2 units span the width, 80 / width is 40 pixels: the tripod's centre sits 40 pixels in
    // from the -1 edges, and its arms are up to 20 pixels long.
    const double cx = 80 / width - 1;
    const double cy = 80 / height - 1;
    const double ux = 40 / width;
    const double uy = 40 / height;
    const QorVector axes[3] = {QorVector(1, 0, 0, 0), QorVector(0, 1, 0, 0), QorVector(0, 0, 1, 0)};
    // Screen direction of each world axis. In the fixed views the axis pointing along the line of
    // sight stays zero, so its arm has no length and its letter falls on the centre.
    double dirs[3][2] = {};
    switch (state.viewType) {
    case QorViewState::kTypeFront:
        dirs[0][0] = 1;
        dirs[1][1] = 1;
        break;
    case QorViewState::kTypeTop:
        dirs[0][0] = 1;
        dirs[2][1] = 1;
        break;
    case QorViewState::kTypeSide:
        dirs[1][1] = 1;
        dirs[2][0] = -1;
        break;
    default:
        for (int a = 0; a < 3; ++a) {
            // The axes have w 0, so the matrix turns them without moving them; dropping z then
            // leaves tilted arms shorter.
            const QorVector v = QorMatrix::Transform(state.viewMatrix, axes[a]);
            dirs[a][0] = v.x;
            dirs[a][1] = v.y;
        }
        break;
    }
    const QorColor colors[3] = {kRed, kGreen, kBlue};

    if (out.IsCommandPath())
        out.AppendTransform(MatrixIdentity());
    // Half the letter size: 5 pixels across and 6 pixels up, whatever the view's proportions.
    const double w = 0.25 * 40 / width;
    const double h = 0.3 * 40 / height;
    for (int a = 0; a < 3; ++a) {
        const double ex = dirs[a][0] * ux;
        const double ey = dirs[a][1] * uy;
        const QorColor& c = colors[a];
        out.DrawLine(cx, cy, cx + ex, cy + ey, 1, false, c);
        // Places the letter beyond the arm's end, 29 pixels from the centre for a full 20-pixel
        // arm.
        const double lx = cx + 1.45 * ex;
        const double ly = cy + 1.45 * ey;
        if (a == 0) {
            out.DrawLine(lx - w, ly + h, lx + w, ly - h, 1, false, c);
            out.DrawLine(lx + w, ly + h, lx - w, ly - h, 1, false, c);
        } else if (a == 1) {
            out.DrawLine(lx - w, ly + h, lx, ly, 1, false, c);
            out.DrawLine(lx + w, ly + h, lx, ly, 1, false, c);
            out.DrawLine(lx, ly, lx, ly - h, 1, false, c);
        } else {
            out.DrawLine(lx - w, ly + h, lx + w, ly + h, 1, false, c);
            out.DrawLine(lx + w, ly + h, lx - w, ly - h, 1, false, c);
            out.DrawLine(lx - w, ly - h, lx + w, ly - h, 1, false, c);
        }
    }

    // The world axes, each with its arrow and letter drawn in the plane of a side axis.
    const double s = math.GetGizmoScale();
    const int32_t type = state.viewType;
    // Picks the axis that spreads each arrowhead and letter, so that they lie in the view plane
    // and are not seen edge-on: the front view pairs x with y, the top view x with z, the side
    // view y with z.
    const int side[3] = {(type == QorViewState::kTypeFront || type == QorViewState::kTypeBall) ? 1 : 2,
                         type == QorViewState::kTypeSide ? 2 : 0, type == QorViewState::kTypeSide ? 1 : 0};
    // The a values run along the axis and the b values across it, in units of the gizmo scale.
    struct Stroke {
        double a0, b0, a1, b1;
    };
    // In each set the first three strokes are the shaft and the two arrowhead sides meeting at 1;
    // the rest form the letter between 1.1 and 1.2.
    const std::vector<Stroke> strokes[3] = {
        {{0, 0, 1, 0}, {1, 0, 0.95, 0.05}, {1, 0, 0.95, -0.05}, {1.1, 0.05, 1.2, -0.05}, {1.1, -0.05, 1.2, 0.05}},
        {{0, 0, 1, 0},
         {1, 0, 0.95, 0.05},
         {1, 0, 0.95, -0.05},
         {1.1, 0, 1.15, 0},
         {1.15, 0, 1.2, 0.05},
         {1.15, 0, 1.2, -0.05}},
        {{0, 0, 1, 0},
         {1, 0, 0.95, 0.05},
         {1, 0, 0.95, -0.05},
         {1.2, 0.05, 1.1, 0.05},
         {1.1, 0.05, 1.2, -0.05},
         {1.2, -0.05, 1.1, -0.05}},
    };
    for (int a = 0; a < 3; ++a) {
        const QorVector& along = axes[a];
        const QorVector& across = axes[side[a]];
        // Here the world axes go out as one list per axis, because each has its own colour.
        if (out.IsCommandPath()) {
            std::vector<QorVector> pairs;
            for (const Stroke& st : strokes[a]) {
                pairs.push_back(GridPoint(along, across, st.a0, st.b0, s));
                pairs.push_back(GridPoint(along, across, st.a1, st.b1, s));
            }
            out.AppendLineList(pairs, colors[a], true, false);
            continue;
        }
        // An end behind the camera drops its segment, as the grid's segments are dropped.
        for (const Stroke& st : strokes[a])
            out.DrawLineWorld(GridPoint(along, across, st.a0, st.b0, s), GridPoint(along, across, st.a1, st.b1, s), 2,
                              false, colors[a]);
    }
}

} // namespace QorViewGrid
