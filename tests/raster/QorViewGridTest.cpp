/*
 * Draws the view's grids and axis tripod into a recorder instead of onto a screen and examines the
 * recorded calls. QorViewMath and the QorViewGrid functions work from the same state, and the
 * calls are then told apart by colour or by kind. Setting out.commands before drawing switches
 * from one call per line to lists of points, so some tests count lines and others count points,
 * two per segment. Screen coordinates run from -1 to 1, hence the factors 200 and 150 that turn
 * them into pixels of a 400 by 300 view.
 */
#include "raster/QorViewGrid.h"
#include "raster/DrawCompare.h"

#include "QorRecordingPrimitives.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "raster/QorViewMath.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A scheme whose three grid colours are told apart.
QorColorScheme GridScheme() {
    // Only red differs, which is enough for Colored to sort the calls into families.
    QorColorScheme scheme;
    scheme.SetColor(QorViewGrid::kAxisLines, 0.1f, 0, 0, 1);
    scheme.SetColor(QorViewGrid::kPrimaryLines, 0.2f, 0, 0, 1);
    scheme.SetColor(QorViewGrid::kSubdivisionLines, 0.3f, 0, 0, 1);
    return scheme;
}

// The zoom is world units per pixel: at 0.01 a view of 400 by 300 pixels covers 4 by 3 units.
struct FrontView {
    QorViewState state;
    QorViewEye eye;
    QorStructGrid grid;
    QorColorScheme scheme = GridScheme();
    explicit FrontView(double zoom = 0.01) {
        state.viewType = QorViewState::kTypeFront;
        state.zoom = QorVector(zoom, zoom, zoom, 0);
    }
};

// Keeps the drawing order, so within one colour the index tells the vertical lines, drawn first,
// from the horizontal ones.
std::vector<QorRecordingPrimitives::Call> Colored(const QorRecordingPrimitives& out, const QorColor& color) {
    std::vector<QorRecordingPrimitives::Call> found;
    for (const auto& c : out.calls)
        if (draw_compare::SameRgba(c.color, color))
            found.push_back(c);
    return found;
}

} // namespace

TEST(QorViewGrid, FrontViewSpacingInSoftware) {
    FrontView view;
    const QorViewMath math(view.state, 400, 300, view.eye);
    QorRecordingPrimitives out;
    QorViewGrid::DrawOrthoGrid(out, math, view.state, view.grid, view.scheme);

    const auto subdivisions = Colored(out, view.scheme.GetColor(QorViewGrid::kSubdivisionLines));
    const auto primaries = Colored(out, view.scheme.GetColor(QorViewGrid::kPrimaryLines));
    const auto axes = Colored(out, view.scheme.GetColor(QorViewGrid::kAxisLines));
    // Subdivisions are 0.1 units or 10 pixels apart: 400 / 10 = 40 vertical and 300 / 10 = 30
    // horizontal lines.
    ASSERT_EQ(subdivisions.size(), 40u + 30u);
    ASSERT_EQ(primaries.size(), 4u + 4u);
    ASSERT_EQ(axes.size(), 2u);
    // Vertical subdivisions 10 pixels apart and dotted; primaries 100 pixels apart and solid.
    EXPECT_NEAR((subdivisions[1].x0 - subdivisions[0].x0) * 200, 10, 1e-9);
    EXPECT_TRUE(subdivisions[0].dotted);
    EXPECT_NEAR((primaries[1].x0 - primaries[0].x0) * 200, 100, 1e-9);
    // Indexes 0 to 3 are the vertical primaries, so 4 and 5 are the first two horizontal ones,
    // measured by y against half the height.
    EXPECT_NEAR((primaries[5].y0 - primaries[4].y0) * 150, 100, 1e-9);
    EXPECT_FALSE(primaries[0].dotted);
    // The axis lines through the origin, 3 pixels wide; drawn last, over the others.
    EXPECT_EQ(out.calls.back().kind, "line");
    EXPECT_EQ(axes[0].x0, 0);
    EXPECT_EQ(axes[1].y0, 0);
    EXPECT_EQ(axes[0].size, 3);
    // The subdivisions have to come first because later lines cover earlier ones where they cross.
    EXPECT_EQ(out.calls.front().kind, "line");
    EXPECT_TRUE(draw_compare::SameRgba(out.calls.front().color, view.scheme.GetColor(QorViewGrid::kSubdivisionLines)));
}

TEST(QorViewGrid, ZoomedOutGridDropsSubdivisionsAndOffscreenAxes) {
    FrontView view(0.05); // subdivisions 2 pixels apart
    // At 0.05 units per pixel the view is 20 units wide, so a centre at 1000 leaves the origin,
    // and with it both axis lines, far outside.
    view.state.centre = QorVector(1000, 1000, 0, 1);
    const QorViewMath math(view.state, 400, 300, view.eye);
    QorRecordingPrimitives out;
    QorViewGrid::DrawOrthoGrid(out, math, view.state, view.grid, view.scheme);
    EXPECT_TRUE(Colored(out, view.scheme.GetColor(QorViewGrid::kSubdivisionLines)).empty());
    EXPECT_FALSE(Colored(out, view.scheme.GetColor(QorViewGrid::kPrimaryLines)).empty());
    EXPECT_TRUE(Colored(out, view.scheme.GetColor(QorViewGrid::kAxisLines)).empty());
}

TEST(QorViewGrid, FrontViewCommandsAreOneListPerFamilyAndDirection) {
    FrontView view;
    const QorViewMath math(view.state, 400, 300, view.eye);
    QorRecordingPrimitives out;
    out.commands = true;
    QorViewGrid::DrawOrthoGrid(out, math, view.state, view.grid, view.scheme);
    ASSERT_EQ(out.calls.size(), 7u);
    // After the transform come two lists of subdivisions and two of primaries, one per direction,
    // and then the two axes as single lines.
    const char* kinds[] = {"transform", "lines", "lines", "lines", "lines", "line", "line"};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(out.calls[i].kind, kinds[i]) << i;
    EXPECT_EQ(out.calls[0].matrix.m[0][0], 1);
    // 40 vertical subdivisions with two end points each.
    EXPECT_EQ(out.calls[1].pairs.size(), 80u);
    EXPECT_FALSE(out.calls[1].onTop);
}

TEST(QorViewGrid, PerspectiveGridSizesAndFamilyOrder) {
    QorViewState state;
    state.viewType = QorViewState::kTypeBall;
    const QorViewEye eye;
    const QorViewMath math(state, 400, 300, eye);
    const QorColorScheme scheme = GridScheme();
    QorStructGrid grid;

    // Points a side are 2 * size * 10 + 1, with 10 subdivisions to a unit: size 2 gives 41 and
    // size 6 gives 121. Size 13 would need 261 and is refused.
    const struct {
        double size;
        int64_t count; // points a side; 0 when refused
    } cases[] = {{2, 41}, {6, 121}, {13, 0}};
    for (const auto& c : cases) {
        grid.perspectiveSize = c.size;
        QorRecordingPrimitives out;
        out.commands = true;
        // This flag carries from one paint to the next whether the message is already posted, so
        // it has to outlive a single call. It starts afresh for each size.
        bool shown = false;
        QorViewGrid::DrawPerspectiveGrid(out, math, state, grid, scheme, shown);
        if (c.count == 0) {
            // Posted once per change of the condition, not on every paint.
            QorViewGrid::DrawPerspectiveGrid(out, math, state, grid, scheme, shown);
            ASSERT_EQ(out.calls.size(), 1u);
            EXPECT_EQ(out.calls[0].kind, "status");
            EXPECT_EQ(out.calls[0].text, "The grid is too large!");
            EXPECT_EQ(out.calls[0].statusKind, 4);
            continue;
        }
        ASSERT_EQ(out.calls.size(), 4u) << c.size;
        const int elements[] = {QorViewGrid::kSubdivisionLines, QorViewGrid::kPrimaryLines, QorViewGrid::kAxisLines};
        size_t total = 0;
        // Call 0 belongs to no family, so family f is found at f + 1.
        for (int f = 0; f < 3; ++f) {
            EXPECT_TRUE(draw_compare::SameRgba(out.calls[size_t(f) + 1].color, scheme.GetColor(elements[f])));
            total += out.calls[size_t(f) + 1].pairs.size();
        }
        // Two directions of count lines, each cut into count - 1 segments of two points: 2 * 2 *
        // 41 * 40 = 6560 for size 2. The axis family holds one line per direction, 2 * 2 * 40 =
        // 160 points.
        EXPECT_EQ(total, size_t(2 * 2 * c.count * (c.count - 1))) << c.size;
        EXPECT_EQ(out.calls[3].pairs.size(), size_t(2 * 2 * (c.count - 1))) << c.size;
        // From -size to size on the z = 0 plane of the ortho ball.
        const QorVector& first = out.calls[3].pairs.front();
        EXPECT_EQ(first.z, 0);
    }
}

TEST(QorViewGrid, TripodInTheFrontView) {
    FrontView view;
    const QorViewMath math(view.state, 400, 300, view.eye);
    QorRecordingPrimitives out;
    QorViewGrid::DrawAxisTripod(out, math, view.state);
    // The tripod's centre is 40 pixels in from the left and bottom edges; across the width that is
    // 2 * 40 / 400 - 1 = -0.8.
    const double cx = 80.0 / 400 - 1;
    const double cy = 80.0 / 300 - 1;
    const auto lines = out.Of("line");
    // Three axis lines plus the strokes of the letters, two for X and three each for Y and Z. An
    // axis comes before its own letter, which puts the X axis at index 0, Y at 3 and Z at 7.
    ASSERT_EQ(lines.size(), 3u + 2u + 3u + 3u);
    // X: 20 pixels to the right; Y: 20 pixels up; Z: zero length with its letter at the centre.
    EXPECT_NEAR((lines[0].x1 - lines[0].x0) * 200, 20, 1e-9);
    EXPECT_EQ(lines[0].y1, lines[0].y0);
    EXPECT_NEAR((lines[3].y1 - lines[3].y0) * 150, 20, 1e-9);
    const auto& z = lines[7];
    EXPECT_EQ(z.x0, cx);
    EXPECT_EQ(z.x1, cx);
    EXPECT_EQ(z.y1, cy);
    EXPECT_NEAR(lines[8].y0, cy + 0.3 * 40 / 300, 1e-12); // the Z's top stroke, 6 pixels above the centre
    // World axes, 2 pixels wide, in the axis colours, about 96 pixels long.
    const auto world = out.Of("lineWorld");
    ASSERT_EQ(world.size(), 17u);
    EXPECT_EQ(world[0].size, 2);
    EXPECT_EQ(world[0].color.r, 1);
    // The gizmo scale is a length in world units; at 0.01 units per pixel, 96 pixels are about
    // 0.96.
    EXPECT_NEAR(world[0].to.x, math.GetGizmoScale(), 1e-12);
    EXPECT_EQ(world[16].color.b, 1);
}

TEST(QorViewGrid, TripodWorldAxesAreOnTopListsInCommands) {
    FrontView view;
    const QorViewMath math(view.state, 400, 300, view.eye);
    QorRecordingPrimitives out;
    out.commands = true;
    QorViewGrid::DrawAxisTripod(out, math, view.state);
    EXPECT_EQ(out.calls.front().kind, "transform");
    const auto lists = out.Of("lines");
    ASSERT_EQ(lists.size(), 3u);
    // 10 and 12 points are 5 and 6 segments, out of the 17 lines that the tripod draws one by one
    // without commands.
    EXPECT_EQ(lists[0].pairs.size(), 10u);
    EXPECT_EQ(lists[1].pairs.size(), 12u);
    EXPECT_TRUE(lists[2].onTop);
}
