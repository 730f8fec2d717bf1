/*
 * Checks how QorViewMath converts between client pixels, view positions measured from the pane's
 * middle, normalised coordinates and world points for the different view types. The usual path is
 * to fill a QorViewState and a QorViewEye, let UpdateViewMatrices write the matrices into the
 * state where the view projects through them, and then build a QorViewMath from state, pane size
 * and eye. That order matters, because camera and orbit views convert with what the update stored.
 * Many expected values rest on the record's defaults, a centre at the origin and 0.01 world units
 * per pixel. The last two tests feed zero sizes, zero zooms and degenerate axes and look mainly
 * for finite results.
 */
#include "raster/QorViewMath.h"
#include "raster/DrawCompare.h"

#include "scene/QorViewState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace {

// Everything but the type stays at its default, and the expected numbers depend on that: at a zoom
// of 0.01 a shift of 100 pixels is 1 world unit.
QorViewState Record(int32_t type) {
    QorViewState state;
    state.viewType = type;
    return state;
}

// A camera at (0, 0, -10) looking at the origin, with the record its paint would set.
struct CameraView {
    QorViewEye eye;
    QorViewState state = Record(QorViewState::kTypeCamera);

    explicit CameraView(int width = 400, int height = 300) {
        eye.found = true;
        eye.hasTarget = true;
        eye.name = "Camera";
        eye.position = QorVector(0.0, 0.0, -10.0, 1.0);
        eye.target = QorVector(0.0, 0.0, 0.0, 1.0);
        // The look-at matrix has to be ready before the update below, which takes it from the eye.
        // found, hasTarget and a non-zero angle are needed as well, or the state would keep the
        // matrices it had.
        eye.viewMatrix = MatrixLookAt(eye.position, eye.target, eye.up, 0.0);
        QorViewMath::UpdateViewMatrices(state, eye, width, height);
    }
};

} // namespace

TEST(QorViewMath, AxisViewsMapClientPixelsToTheWorldAndBack) {
    // On a 400 by 300 pane the middle is (200, 150), and pixel y grows downward while the world
    // axis shown vertically grows upward. In the side view right is -z, so pixel (100, 250), 100
    // left of and 100 below the middle, gives z = 1 and y = -1.
    const struct {
        int32_t type;
        int x, y;
        QorVector world;
    } cases[] = {
        {QorViewState::kTypeFront, 200, 150, {0, 0, 0}}, {QorViewState::kTypeFront, 300, 150, {1, 0, 0}},
        {QorViewState::kTypeFront, 200, 50, {0, 1, 0}},  {QorViewState::kTypeTop, 300, 150, {1, 0, 0}},
        {QorViewState::kTypeTop, 200, 50, {0, 0, 1}},    {QorViewState::kTypeSide, 300, 150, {0, 0, -1}},
        {QorViewState::kTypeSide, 200, 50, {0, 1, 0}},   {QorViewState::kTypeSide, 100, 250, {0, -1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.x << "," << c.y);
        const QorViewState state = Record(c.type);
        const QorViewEye eye;
        const QorViewMath math(state, 400, 300, eye);
        const QorVector world = math.ScreenToWorld(c.x, c.y);
        draw_compare::ExpectNear(world, c.world);
        // A w of 1 marks a position. The coordinate along the line of sight can't come from a
        // pixel, so it is taken from the centre, which is 0 here.
        EXPECT_EQ(world.w, 1.0);
        const std::array<int, 2> back = math.WorldToScreen(world);
        EXPECT_EQ(back[0], c.x);
        EXPECT_EQ(back[1], c.y);
    }
}

TEST(QorViewMath, CentreAndZoomMoveTheMapping) {
    QorViewState state = Record(QorViewState::kTypeFront);
    state.centre = QorVector(5.0, -2.0, 7.0, 1.0);
    // Unequal zooms reveal a swapped axis. A front view scales with x and y, so the 2.0 in z must
    // not show up in any result below.
    state.zoom = QorVector(0.5, 0.25, 2.0, 0.0);
    const QorViewEye eye;
    const QorViewMath math(state, 401, 301, eye);
    // W >> 1 and H >> 1 drop the odd pixel.
    draw_compare::ExpectNear(math.ScreenToWorld(200, 150), {5.0, -2.0, 7.0});
    // 10 pixels right at 0.5 is 5, so x = 5 + 5 = 10; 10 pixels up at 0.25 is 2.5, so y = -2 + 2.5
    // = 0.5. z stays at the centre's 7.
    draw_compare::ExpectNear(math.ScreenToWorld(210, 140), {10.0, 0.5, 7.0});
    // The point's z of 3 differs from the centre's 7 without effect, since depth is dropped and
    // the view position has z 0.
    draw_compare::ExpectNear(math.WorldToView({10.0, 0.5, 3.0, 1.0}), {10.0, 10.0, 0.0});
    // Truncation toward zero on both sides of the centre.
    EXPECT_EQ(math.WorldToScreen({5.9, -2.0, 0.0, 1.0})[0], 201);
    // (4.1 - 5) / 0.5 = -1.8 becomes -1, which gives pixel 199; rounding down would give 198.
    EXPECT_EQ(math.WorldToScreen({4.1, -2.0, 0.0, 1.0})[0], 199);
    // A point far off a close zoom stays a representable pixel position.
    EXPECT_EQ(math.WorldToScreen({1e30, -2.0, 0.0, 1.0})[0], 200 + QorViewMath::kMaxScreen);
}

TEST(QorViewMath, DeltasPerViewType) {
    // The second argument of ScreenDeltaToWorld counts upward, unlike the y of ScreenToWorld, so
    // 30 gives +0.3 on the vertical axis. In the side view 20 pixels to the right are -0.2 in z,
    // and WorldDeltaToView has to undo that sign to get +20 back.
    const struct {
        int32_t type;
        QorVector screenDelta;
        QorVector viewDelta;
    } cases[] = {
        {QorViewState::kTypeFront, {0.2, 0.3, 0.0, 1}, {20, 30, 0}},
        {QorViewState::kTypeTop, {0.2, 0.0, 0.3, 1}, {20, 30, 0}},
        {QorViewState::kTypeSide, {0.0, 0.3, -0.2, 1}, {20, 30, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const QorViewState state = Record(c.type);
        const QorViewEye eye;
        const QorViewMath math(state, 400, 300, eye);
        const QorVector delta = math.ScreenDeltaToWorld(20.0, 30.0);
        draw_compare::ExpectNear(delta, c.screenDelta);
        EXPECT_EQ(delta.w, 1.0);
        draw_compare::ExpectNear(math.WorldDeltaToView(delta), c.viewDelta);
        // Half the pane is the unit: 20 / 200 = 0.1 and 30 / 150 = 0.2, the same for the three
        // axis views.
        draw_compare::ExpectNear(math.WorldDeltaToNormalized(delta), {0.1, 0.2, 0.0});
    }
    // The perspective and ball views give a direction (w 0) in the plane of the screen.
    QorViewState ball = Record(QorViewState::kTypeBall);
    const QorViewEye eye;
    const QorViewMath math(ball, 400, 300, eye);
    const QorVector delta = math.ScreenDeltaToWorld(100.0, 0.0);
    draw_compare::ExpectNear(delta, {1.0, 0.0, 0.0});
    EXPECT_EQ(delta.w, 0.0);
    // The ball view has no pixel result for a world delta: even (1, 1, 1) comes back as zero, so a
    // caller can't use this for a round trip here.
    draw_compare::ExpectNear(math.WorldDeltaToView({1, 1, 1, 0}), {0, 0, 0});
}

TEST(QorViewMath, NormalisedCoordinates) {
    const QorViewState state = Record(QorViewState::kTypeFront);
    const QorViewEye eye;
    const QorViewMath math(state, 400, 300, eye);
    // View positions are divided by half the pane, 200 and 150, with y upward in both systems: 100
    // / 200 = 0.5 and -75 / 150 = -0.5.
    draw_compare::ExpectNear(math.ViewToNormalized(100.0, -75.0), {0.5, -0.5, 0.0});
    draw_compare::ExpectNear(math.NormalizedToView(0.5, -0.5), {100.0, -75.0, 0.0});
    // The top right corner is 200 and 150 pixels from the middle, which at 0.01 per pixel is (2,
    // 1.5).
    draw_compare::ExpectNear(math.NormalizedToWorld(1.0, 1.0), {2.0, 1.5, 0.0});
    draw_compare::ExpectNear(math.WorldToNormalized({-2.0, 1.5, 0.0, 1.0}), {-1.0, 1.0, 0.0});
    draw_compare::ExpectNear(math.NormalizedDeltaToWorld(1.0, 0.0), {2.0, 0.0, 0.0});
}

TEST(QorViewMath, ZoomGizmoDirectionAndFreeAxesPerType) {
    // An axis view locks the axis it looks along and has a fixed direction, while ball, camera,
    // spotlight and orbit views return the record's own. A type of 8 is answered like kTypeNone:
    // zoom 0, direction +z and all axes free.
    const struct {
        int32_t type;
        double zoom;
        QorVector direction;
        std::array<bool, 3> free;
    } cases[] = {
        {QorViewState::kTypeNone, 0.0, {0, 0, 1}, {true, true, true}},
        {QorViewState::kTypeFront, 0.01, {0, 0, 1}, {true, true, false}},
        {QorViewState::kTypeTop, 0.01, {0, -1, 0}, {true, false, true}},
        {QorViewState::kTypeSide, 0.01, {1, 0, 0}, {false, true, true}},
        {QorViewState::kTypeBall, 0.01, {0.6, 0, 0.8}, {true, true, true}},
        {QorViewState::kTypeCamera, 0.01, {0.6, 0, 0.8}, {true, true, true}},
        {QorViewState::kTypeSpotlight, 0.01, {0.6, 0, 0.8}, {true, true, true}},
        {QorViewState::kTypeOrbit, 0.01, {0.6, 0, 0.8}, {true, true, true}},
        {8, 0.0, {0, 0, 1}, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QorViewState state = Record(c.type);
        // This vector has length 1 and fits none of the axis views, so a view that wrongly
        // returned the record's direction would be noticed.
        state.direction = QorVector(0.6, 0.0, 0.8, 0.0);
        const QorViewEye eye;
        const QorViewMath math(state, 400, 300, eye);
        EXPECT_NEAR(math.GetZoom(), c.zoom, 1e-15);
        // The gizmo scale is 96 pixels' worth of world units, 0.96 at a zoom of 0.01, and 0 where
        // the type has no zoom.
        EXPECT_NEAR(math.GetGizmoScale(), c.zoom * 96.0, 1e-13);
        draw_compare::ExpectNear(math.GetViewDirection(), c.direction);
        EXPECT_EQ(math.GetFreeAxes(), c.free);
    }
}

TEST(QorViewMath, IsNearerPerType) {
    CameraView camera;
    camera.eye.position = QorVector(0.0, 0.0, 10.0, 1.0); // looking down -z at the origin
    // Axis, ball and orbit views compare how far the points lie along the viewing direction, and
    // the smaller value is nearer. The top view looks along -y, so y = 2 beats y = 1. kTypeNone
    // has no depth order and answers false.
    const struct {
        int32_t type;
        QorVector a, b;
        bool nearer;
    } cases[] = {
        {QorViewState::kTypeFront, {0, 0, -1, 1}, {0, 0, 1, 1}, true},
        {QorViewState::kTypeFront, {0, 0, 1, 1}, {0, 0, -1, 1}, false},
        {QorViewState::kTypeTop, {0, 2, 0, 1}, {0, 1, 0, 1}, true},
        {QorViewState::kTypeSide, {-1, 0, 0, 1}, {1, 0, 0, 1}, true},
        {QorViewState::kTypeBall, {-1, 0, -1, 1}, {1, 0, 1, 1}, true},
        {QorViewState::kTypeOrbit, {1, 0, 1, 1}, {-1, 0, -1, 1}, false},
        // Toward the eye at +z from its target: the larger z is nearer.
        {QorViewState::kTypeCamera, {0, 0, 5, 1}, {0, 0, 1, 1}, true},
        {QorViewState::kTypeSpotlight, {0, 0, 1, 1}, {0, 0, 5, 1}, false},
        {QorViewState::kTypeNone, {0, 0, -1, 1}, {0, 0, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        QorViewState state = Record(c.type);
        // The camera row must not use this direction: along (1, 0, 1) the point at z = 5 would be
        // the farther one, yet for the eye at z = 10 it is nearer. The length isn't 1, which
        // doesn't matter as the comparison depends on order alone.
        state.direction = QorVector(1.0, 0.0, 1.0, 0.0);
        const QorViewMath math(state, 400, 300, camera.eye);
        EXPECT_EQ(math.IsNearer(c.a, c.b), c.nearer);
    }
}

TEST(QorViewMath, CameraProjectionFollowsTheLinearAngleRule) {
    // The shorter side keeps the 45 degrees and the longer side's angle grows with the aspect
    // ratio. At 400 by 300 the x angle is 45 * 4 / 3 = 60, so m00 = 110 / 60 = 1.833 and m11 = 110
    // / 45 = 2.444; a portrait pane swaps the two. An empty pane counts as square, which avoids a
    // division by zero.
    const struct {
        int width, height;
        double m00, m11;
    } cases[] = {
        {400, 300, 110.0 / (45.0 * 4.0 / 3.0), 110.0 / 45.0},
        {300, 400, 110.0 / 45.0, 110.0 / (45.0 * 4.0 / 3.0)},
        {0, 0, 110.0 / 45.0, 110.0 / 45.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        CameraView view(c.width, c.height);
        EXPECT_NEAR(view.state.projectionMatrix.m[0][0], c.m00, 1e-12);
        EXPECT_NEAR(view.state.projectionMatrix.m[1][1], c.m11, 1e-12);
        // These terms map depth 0.1 to 0 and depth 100 to 1: at 0.1 the sum is 10 / 99.9 - 10 /
        // 99.9 = 0, and at 100 it is 9990 / 99.9 = 100, divided by a w of 100. The 1 in the last
        // row is what puts the depth into w.
        EXPECT_NEAR(view.state.projectionMatrix.m[2][2], 100.0 / 99.9, 1e-12);
        EXPECT_NEAR(view.state.projectionMatrix.m[2][3], -10.0 / 99.9, 1e-12);
        EXPECT_EQ(view.state.projectionMatrix.m[3][2], 1.0);
        EXPECT_EQ(view.state.nearDistance, 0.1);
        draw_compare::ExpectNear(view.state.direction, {0, 0, 1});
    }
    // The spotlight's rule is 90 / cone angle with its own near and far.
    CameraView spot;
    spot.state.viewType = QorViewState::kTypeSpotlight;
    spot.eye.angle = 30.0;
    spot.eye.nearPlane = 0.1;
    spot.eye.farPlane = 1024.0;
    // The constructor has already filled the matrices by the camera rule, so they must be computed
    // again after the type and planes change. On a square pane both terms are 90 / 30 = 3.
    QorViewMath::UpdateViewMatrices(spot.state, spot.eye, 300, 300);
    EXPECT_NEAR(spot.state.projectionMatrix.m[0][0], 3.0, 1e-12);
    EXPECT_NEAR(spot.state.projectionMatrix.m[1][1], 3.0, 1e-12);
}

TEST(QorViewMath, CameraViewProjectsAndHidesWhatIsBehind) {
    CameraView view;
    const QorViewMath math(view.state, 400, 300, view.eye);
    const std::array<int, 2> centre = math.WorldToScreen({0.0, 0.0, 0.0, 1.0});
    EXPECT_EQ(centre[0], 200);
    EXPECT_EQ(centre[1], 150);
    // The eye is at z = -10, so this point lies 10 units behind it. Dividing by its negative depth
    // would mirror it into the picture; instead the pixel is (-1, -1) and the other conversions
    // return w 0, which callers must test before using x and y.
    const std::array<int, 2> behind = math.WorldToScreen({0.0, 0.0, -20.0, 1.0});
    EXPECT_EQ(behind[0], -1);
    EXPECT_EQ(behind[1], -1);
    EXPECT_EQ(math.WorldToView({0.0, 0.0, -20.0, 1.0}).w, 0.0);
    EXPECT_EQ(math.WorldToNormalized({0.0, 0.0, -20.0, 1.0}).w, 0.0);

    // The point under a view position lies one unit before the eye and projects back onto it
    // (up to the depth offset of the projection).
    draw_compare::ExpectNear(math.ViewToWorld(0.0, 0.0), {0.0, 0.0, -9.0});
    for (const auto& p : {std::array<double, 2>{100.0, 0.0}, {0.0, -60.0}, {-150.0, 120.0}}) {
        const QorVector world = math.ViewToWorld(p[0], p[1]);
        const QorVector back = math.WorldToView(world);
        EXPECT_EQ(back.w, 1.0);
        // The tolerance grows with the distance from the middle, 0.2 pixels at 100, and the 1e-9
        // keeps it above zero for a coordinate of 0.
        EXPECT_NEAR(back.x, p[0], std::fabs(p[0]) * 2e-3 + 1e-9);
        EXPECT_NEAR(back.y, p[1], std::fabs(p[1]) * 2e-3 + 1e-9);
    }
    // Right of the centre is +x for a camera looking down +z.
    EXPECT_GT(math.ViewToWorld(100.0, 0.0).x, 0.0);
    EXPECT_GT(math.ViewToWorld(0.0, 100.0).y, 0.0);
}

TEST(QorViewMath, CameraWithoutTargetOrNodeKeepsItsMatrices) {
    CameraView view;
    const QorMatrix projection = view.state.projectionMatrix;
    const QorViewState before = view.state;
    // Each round takes away one thing the camera update needs: the target, the node, or a usable
    // angle. The eye also gets a new angle and view matrix first, so an update that went ahead
    // would be visible.
    for (int missing = 0; missing < 3; ++missing) {
        QorViewEye eye = view.eye;
        eye.angle = 90.0;
        eye.viewMatrix = MatrixIdentity();
        if (missing == 0)
            eye.hasTarget = false;
        else if (missing == 1)
            eye.found = false;
        else
            eye.angle = 0.0;
        QorViewMath::UpdateViewMatrices(view.state, eye, 400, 300);
        // With the 90 degree angle this term would be 110 / 120 = 0.917 instead of 1.833, and the
        // identity matrix would put 0 in the view matrix's depth offset below.
        EXPECT_EQ(view.state.projectionMatrix.m[0][0], projection.m[0][0]);
        EXPECT_EQ(view.state.viewMatrix.m[2][3], before.viewMatrix.m[2][3]);
        EXPECT_EQ(view.state.nearDistance, before.nearDistance);
    }
}

TEST(QorViewMath, OrbitTurnsAroundItsNodeOrTheOrigin) {
    QorViewState state = Record(QorViewState::kTypeOrbit);
    state.centre = QorVector(5.0, 0.0, 0.0, 1.0); // x is the distance
    QorViewEye none;
    QorViewMath::UpdateViewMatrices(state, none, 400, 300);
    // The shorter side has the factor 2 and the longer one is reduced by the aspect ratio: 2 * 300
    // / 400 = 1.5.
    EXPECT_NEAR(state.projectionMatrix.m[0][0], 1.5, 1e-12);
    EXPECT_NEAR(state.projectionMatrix.m[1][1], 2.0, 1e-12);
    EXPECT_EQ(state.nearDistance, 0.1);
    const QorViewMath math(state, 400, 300, none);
    // The middle of the pane maps to the orbit centre moved back along the view direction by the
    // distance: (0, 0, 0) - 5 * (0, 0, 1).
    draw_compare::ExpectNear(math.ViewToWorld(0.0, 0.0), {0.0, 0.0, -5.0});
    const std::array<int, 2> origin = math.WorldToScreen({0.0, 0.0, 0.0, 1.0});
    EXPECT_EQ(origin[0], 200);
    EXPECT_EQ(origin[1], 150);

    QorViewEye node;
    node.found = true;
    node.position = QorVector(1.0, 2.0, 3.0, 1.0);
    // The matrices depend on the orbit centre, so they are rebuilt once the node's position
    // replaces the origin. The middle then maps to (1, 2, 3 - 5), and the node itself appears at
    // the middle.
    QorViewMath::UpdateViewMatrices(state, node, 400, 300);
    const QorViewMath around(state, 400, 300, node);
    draw_compare::ExpectNear(around.ViewToWorld(0.0, 0.0), {1.0, 2.0, -2.0});
    EXPECT_EQ(around.WorldToScreen({1.0, 2.0, 3.0, 1.0})[0], 200);
}

TEST(QorViewMath, OrthoBallUsesItsOwnAxes) {
    QorViewState state = Record(QorViewState::kTypeBall);
    // The screen's right follows from up × direction = (0, 0, 1) × (0, -1, 0) = (1, 0, 0), so
    // right is +x and up is +z. Both vectors have to be set, as either alone leaves the picture's
    // turn open.
    state.direction = QorVector(0.0, -1.0, 0.0, 0.0);
    state.up = QorVector(0.0, 0.0, 1.0, 0.0);
    const QorViewEye eye;
    QorViewMath::UpdateViewMatrices(state, eye, 400, 300);
    const QorViewMath math(state, 400, 300, eye);
    // Looking down like the top view: the same mapping.
    draw_compare::ExpectNear(math.ScreenToWorld(300, 150), {1.0, 0.0, 0.0});
    draw_compare::ExpectNear(math.ScreenToWorld(200, 50), {0.0, 0.0, 1.0});
    draw_compare::ExpectNear(math.WorldToView({1.0, 0.0, 1.0, 1.0}), {100.0, 100.0, 0.0});
}

// A zero zoom or a minimised pane never gives infinities or NaNs, and the record keeps its zoom.
TEST(QorViewMath, ZeroZoomAndZeroSizeStayFinite) {
    // The range includes 8, which falls back like kTypeNone, so an unknown type in a record is
    // covered too.
    for (int32_t type = 0; type <= 8; ++type) {
        SCOPED_TRACE(type);
        CameraView camera(0, 0);
        QorViewState state = Record(type);
        state.zoom = QorVector(0.0, 0.0, 0.0, 0.0);
        // The matrices are preset from a filled camera, so the projecting calls have something
        // usable even for a type whose update leaves them alone.
        state.viewMatrix = camera.state.viewMatrix;
        state.projectionMatrix = camera.state.projectionMatrix;
        QorViewMath::UpdateViewMatrices(state, camera.eye, 0, 0);
        const QorViewMath math(state, 0, 0, camera.eye);
        const QorVector results[] = {
            math.ScreenToWorld(3, 4),
            math.NormalizedToWorld(0.5, 0.5),
            math.ScreenDeltaToWorld(1, 1),
            math.WorldToView({1, 2, 3, 1}),
            math.WorldToNormalized({1, 2, 3, 1}),
            math.WorldDeltaToView({1, 2, 3, 0}),
            math.WorldDeltaToNormalized({1, 2, 3, 0}),
            math.ViewToNormalized(3, 4),
            math.ViewToWorld(3, 4),
        };
        for (const QorVector& v : results) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w));
        }
        // The guard against dividing by zero works on the side: the record isn't corrected and
        // GetZoom still returns 0. A caller that divides by GetZoom needs its own check.
        EXPECT_EQ(state.zoom.x, 0.0);
        EXPECT_EQ(math.GetZoom(), 0.0);
    }
}

// Records as a damaged or hand-edited scene could hold them (zooms of 0, tiny or huge, degenerate
// axes, any size): screen mappings never give infinities or NaNs.
TEST(QorViewMath, RandomRecordsStayFinite) {
    // The fixed seed makes a failing round come back on the same build, and the assertion prints
    // its number. Adding or reordering draws changes the records that follow.
    std::mt19937 random(24);
    std::uniform_int_distribution<int> type(0, 8), size(0, 4000), pick(0, 4);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // pick is used as the index here, so its range of 0 to 4 must match the five entries.
    const double zooms[] = {0.0, 1e-300, 0.01, 1e6, -0.5};
    for (int round = 0; round < 2000; ++round) {
        QorViewState state = Record(type(random));
        state.zoom = QorVector(zooms[pick(random)], zooms[pick(random)], zooms[pick(random)], 0.0);
        // About one round in five gets a zero direction; the next line as often makes up equal to
        // the direction, where their cross product vanishes and no right axis can be derived.
        state.direction = pick(random) == 0 ? QorVector() : QorVector(unit(random), unit(random), unit(random), 0.0);
        state.up = pick(random) == 0 ? state.direction : QorVector(unit(random), unit(random), unit(random), 0.0);
        state.centre = QorVector(unit(random) * 100, unit(random) * 100, unit(random) * 100, 1.0);
        QorViewEye eye;
        eye.found = pick(random) != 0;
        eye.hasTarget = pick(random) != 0;
        eye.position = QorVector(unit(random), unit(random), unit(random), 1.0);
        // An eye placed on its own target gives the look-at matrix no direction to work with.
        eye.target = pick(random) == 0 ? eye.position : QorVector(unit(random), unit(random), unit(random), 1.0);
        // The angle is either 0, for which a camera update is skipped, or between 1 and 180
        // degrees.
        eye.angle = pick(random) == 0 ? 0.0 : 1.0 + 179.0 * std::fabs(unit(random));
        eye.viewMatrix = MatrixLookAt(eye.position, eye.target, eye.up, 0.0);
        const int width = size(random), height = size(random);
        QorViewMath::UpdateViewMatrices(state, eye, width, height);
        const QorViewMath math(state, width, height, eye);
        const QorVector p(unit(random) * 10, unit(random) * 10, unit(random) * 10, 1.0);
        const std::array<int, 2> screen = math.WorldToScreen(p);
        const QorVector results[] = {math.ScreenToWorld(width / 3, height / 3), math.WorldToNormalized(p),
                                     math.ScreenDeltaToWorld(3.0, -2.0), math.WorldDeltaToNormalized(p)};
        for (const QorVector& v : results) {
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
                << round << " type " << state.viewType;
        }
        // The limit applies to the offset from the middle, and half the width is added afterwards,
        // hence the allowance of width. Widening to 64 bits first keeps abs defined for the lowest
        // int.
        EXPECT_LE(std::abs(static_cast<int64_t>(screen[0])), QorViewMath::kMaxScreen + width);
    }
}
