/*
 * Checks mouse picking from the candidate list up to whole scenes. The first tests feed
 * QorPickList and QorPickTests with hand-made requests, where a request carries the mouse or
 * rectangle in and the measured distance out. The later ones use PickFixture to create nodes,
 * project their world positions to pixels and click there. Several cases sit close to a limit,
 * such as the 12 pixel radius or a stride's threshold, so a changed comparison shows up.
 */
#include "PickTestSupport.h"

#include "raster/QorPickList.h"
#include "raster/QorPickTests.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorObject.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using pick_test::PickFixture;

// An orbit view around the origin from 5 units, 400 x 300 pixels.
struct OrbitView {
    QorViewState state;
    QorViewEye eye;
    OrbitView() {
        state.viewType = QorViewState::kTypeOrbit;
        state.centre = QorVector(5.0, 0.0, 0.0, 1.0);
        // Runs after the view type and centre are set, because the matrices are worked out from
        // them; Math() then builds on the finished state.
        QorViewMath::UpdateViewMatrices(state, eye, 400, 300);
    }
    QorViewMath Math() const { return QorViewMath(state, 400, 300, eye); }
};

} // namespace

TEST(QorPickList, NearestAndFrontmostFirstWinsAndEmpty) {
    QorPickList list;
    EXPECT_EQ(list.FindNearest(), nullptr);
    EXPECT_EQ(list.GetNearestObject(), nullptr);
    // Starting from 7 makes the -1 below meaningful: the empty list has to write the element
    // itself.
    int32_t element = 7, sub = 7;
    list.GetFrontmost(element, sub);
    EXPECT_EQ(element, -1);
    int a = 0, b = 0, c = 0;
    list.AddObject(&a, 5.0, 2.0);
    list.AddObject(&b, 1.0, 2.0);
    list.AddObject(&c, 1.0, 3.0);
    // The nearest goes by distance, where a and b tie at 2.0, and the frontmost by depth, where b
    // and c tie at 1.0. The earlier entry wins both ties.
    EXPECT_EQ(list.GetNearestObject(), &a);
    EXPECT_EQ(list.GetFrontmostObject(), &b);
    // This candidate carries an element and a sub-index but no object. Its depth of 0.5 puts it in
    // front of b, while its distance of 9.0 keeps it from being the nearest.
    list.AddCandidate(4, 9, 0.5, 9.0);
    list.GetFrontmost(element, sub);
    EXPECT_EQ(element, 4);
    EXPECT_EQ(sub, 9);
    // Four entries fill the indices 0 to 3, so 4 lies just past the end and -1 just before the
    // start; both must answer null.
    EXPECT_EQ(list.GetObjectAt(4), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
}

TEST(QorPickTests, TwelvePixelsMissElevenAndFourHitInAPerspectiveView) {
    OrbitView view;
    const QorViewMath math = view.Math();
    const QorPickTests tests(view.state, math);
    const QorVector p(0.3, 0.2, 0.0, 1.0);
    const auto s = math.WorldToScreen(p);
    const struct {
        // The limit itself is a miss: 12 is not below 12, while 11 across and 4 down give the root
        // of 137, about 11.7, and hit.
        int dx, dy;
        bool hit;
    } cases[] = {{12, 0, false}, {11, 4, true}, {0, 12, false}, {0, 11, true}, {0, 0, true}};
    for (const auto& c : cases) {
        QorPickRequest request;
        // The node lies dx right of and dy below the mouse.
        request.InitPoint(math.ScreenToWorld(s[0] - c.dx, s[1] - c.dy), s[0] - c.dx, s[1] - c.dy, 12.0,
                          view.state.zoom.x);
        EXPECT_EQ(tests.PickTestPoint(request, p), c.hit) << c.dx << "," << c.dy;
        // The distance is in world units, and dividing by the zoom gives pixels again. It is
        // checked for misses too, so the point test has to measure before it refuses.
        EXPECT_NEAR(request.distance / view.state.zoom.x, std::hypot(c.dx, c.dy), 1e-9);
    }
}

TEST(QorPickTests, SegmentRuleAndHeronNeverNaN) {
    QorViewState state; // front view, zoom 0.01: 12 pixels are 0.12 world units
    QorViewEye eye;
    const QorViewMath math(state, 400, 300, eye);
    const QorPickTests tests(state, math);
    // The limit here is 0.12 units, so a mouse 0.11 above the long segment hits and one 0.13 above
    // misses. In the first case the ends are 0.2 and 0.15 away, both more than the segment's
    // length of 0.05.
    const struct {
        QorVector a, b, mouse;
        bool hit;
    } cases[] = {
        // On the line but beyond both ends: both ends farther than the segment is long.
        {{0, 0, 0, 1}, {0.05, 0, 0, 1}, {0.2, 0, 0, 1}, false},
        // Exactly on a long segment: a flat triangle, distance 0.
        {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0.3, 0, 0, 1}, true},
        {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0.3, 0.11, 0, 1}, true},
        {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0.3, 0.13, 0, 1}, false},
        // Too short to measure.
        {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, false},
    };
    for (const auto& c : cases) {
        QorPickRequest request;
        request.InitPoint(c.mouse, 0, 0, 12.0, state.zoom.x);
        // Starting from NaN reveals a hit that leaves the distance unwritten.
        request.distance = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(tests.PickTestSegment(request, c.a, c.b), c.hit) << c.mouse.x << "," << c.mouse.y;
        if (c.hit) {
            EXPECT_FALSE(std::isnan(request.distance));
        }
    }
    // Nearly collinear points whose Heron product rounds below zero.
    QorPickRequest request;
    // The root of a negative product would be NaN, and a comparison of NaN with the radius is
    // false, so the hit would be lost. The mouse at 0.1 lies between the ends at about 0.033 and
    // 0.7.
    request.InitPoint(QorVector(0.1, 1e-17, 0, 1), 0, 0, 12.0, state.zoom.x);
    EXPECT_TRUE(tests.PickTestSegment(request, QorVector(0.1 / 3, 0, 0, 1), QorVector(0.7, 0, 0, 1)));
    EXPECT_FALSE(std::isnan(request.distance));
}

TEST(QorPickTests, RectangleIncludesItsBoundsAndDepthFollowsTheViewType) {
    QorViewState state;
    QorViewEye eye;
    state.viewType = QorViewState::kTypeTop;
    const QorViewMath math(state, 400, 300, eye);
    const QorPickTests tests(state, math);
    QorPickRequest request;
    // In the top view the rectangle covers x and z from 0 to 1. Height plays no part, so the point
    // (1, 5, 1) lies on its corner and counts as inside.
    request.InitRect(QorVector(0, 0, 0, 1), QorVector(1, 0, 1, 1), 0, 0, 10, 10);
    EXPECT_TRUE(tests.PickTestPoint(request, QorVector(1, 5, 1, 1)));
    EXPECT_FALSE(tests.PickTestPoint(request, QorVector(1.01, 5, 1, 1)));
    // Crosses the rectangle with both ends outside.
    EXPECT_TRUE(tests.PickTestSegment(request, QorVector(-1, 0, 0.5, 1), QorVector(2, 0, 0.5, 1)));
    // This segment spans the same x range but runs along z = 2, outside the rectangle over its
    // whole length.
    EXPECT_FALSE(tests.PickTestSegment(request, QorVector(-1, 0, 2, 1), QorVector(2, 0, 2, 1)));
    // Top view: the higher point is nearer.
    EXPECT_LT(tests.Depth(QorVector(0, 3, 0, 1)), tests.Depth(QorVector(0, 1, 0, 1)));
}

// The counts come mostly in pairs on both sides of a threshold: 600 elements are all tested, while
// 601 already use every second one.
TEST(QorNodePicking, StridesThinLargeSurfaces) {
    const struct {
        int64_t count;
        int32_t stride;
    } cases[] = {{600, 1},    {601, 2},    {2000, 2},    {2001, 5},     {3000, 5},      {4001, 10},
                 {12001, 30}, {25001, 50}, {100000, 50}, {100001, 200}, {10000000, 200}};
    for (const auto& c : cases)
        EXPECT_EQ(QorNodePicking::Stride(c.count), c.stride) << c.count;
}

TEST_F(PickFixture, ThreeThousandVerticesAreTestedAtEveryFifth) {
    QorWorldNode* node = Create("create polyCube", "Cloud", 0, 0, 0);
    ASSERT_NE(node, nullptr);
    std::vector<QorVector> points;
    // Lays out 50 rows of 60 points. The row number relies on integer division: i = 61 gives
    // column 1 of row 1. All coordinates stay between -1 and 1.
    for (int i = 0; i < 3000; ++i)
        points.emplace_back(-1.0 + (i % 60) / 30.0, -1.0 + (i / 60) / 25.0, 0.0, 1.0);
    auto mesh = mesh_test::MakeMesh(points, {}, {});
    ASSERT_EQ(mesh->GetVertexCount(), 3000);
    const QorViewMath math = host.GetViewMath();
    const QorPickScene scene = PickScene(math);
    QorNodePicking picking(scene);
    QorPickRequest request;
    // The rectangle is far larger than the cloud, so no vertex drops out because of its position
    // and the count depends on the stride alone: 3000 / 5 = 600.
    request.InitRect(QorVector(-5, -5, 0, 1), QorVector(5, 5, 0, 1), 0, 0, 400, 300);
    QorPickList list;
    picking.PickPolygonalSurface(list, request, *node, *mesh, MatrixIdentity());
    EXPECT_EQ(list.GetCount(), 600);
}

TEST_F(PickFixture, NearestTakesTheFirstOfEqualsAndShiftTheFrontmost) {
    // Front view: a smaller z is nearer. The far cube is made first.
    QorWorldNode* far = Create("create polyCube", "Far", 0, 0, 0);
    QorWorldNode* near = Create("create polyCube", "Near", 0, 0, -5);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(near, nullptr);
    const auto s = Screen(far->GetWorldPosition());
    // Around the cube's corners: find a pixel where both answer.
    QorWorldNode* nearest = nullptr;
    QorWorldNode* frontmost = nullptr;
    // Walks a diagonal through the projected centre and stops at the first pixel that answers.
    // Both picks are taken at the same pixel, so they choose among the same candidates.
    for (int dx = -150; dx <= 150 && nearest == nullptr; dx += 3) {
        nearest = Pick(s[0] + dx, s[1] + dx);
        frontmost = Pick(s[0] + dx, s[1] + dx, true);
    }
    // The cubes differ in z alone, which the front view drops, so their distances tie and the one
    // made first wins. By depth the cube at z = -5 is in front.
    EXPECT_EQ(nearest, far);
    EXPECT_EQ(frontmost, near);
}

TEST_F(PickFixture, FiltersTargetsAndOwnViews) {
    QorWorldNode* cube = Create("create polyCube", "Box", -2, 0, 0);
    QorWorldNode* camera = Create("create camera", "Cam", 2, 0, 0);
    QorWorldNode* spot = Create("create lightSpot", "Spot", 0, 2, 0);
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(spot, nullptr);
    ASSERT_GT(camera->GetChildCount(), 0);
    QorWorldNode* target = camera->GetChild(0);
    target->GetTransform().SetTranslate(2, -1.5, 0, 0);
    target->UpdateTransform();
    spot->GetChild(0)->GetTransform().SetTranslate(0, 2, 3, 0);
    spot->GetChild(0)->UpdateTransform();

    // The pixels are read after the targets have been moved, since a position taken earlier would
    // point to the old place.
    const auto c = Screen(camera->GetWorldPosition());
    const auto t = Screen(target->GetWorldPosition());
    const auto l = Screen(spot->GetWorldPosition());
    EXPECT_EQ(Pick(c[0], c[1]), camera);
    // The target is skipped by the walk and answered by its camera.
    EXPECT_EQ(Pick(t[0], t[1]), target);
    EXPECT_EQ(Pick(l[0], l[1]), spot);

    QorDisplayFilter& filter = global.GetEditingState()->selectableFilter;
    QorWorldNode* cubeHit = nullptr;
    const auto b = Screen(cube->GetWorldPosition());
    // Looks for a pixel where the cube answers, going diagonally from its centre for up to 100
    // steps.
    for (int d = 0; d < 100 && cubeHit == nullptr; ++d)
        cubeHit = Pick(b[0] + d, b[1] + d);
    // Without one proven hit on this diagonal, the loop below would pass even if the cube could
    // not be picked at all.
    ASSERT_EQ(cubeHit, cube);
    filter.objects = 0;
    // Goes over the same 100 pixels with objects filtered out; the camera pick that follows shows
    // that other kinds still answer.
    for (int d = 0; d < 100; ++d)
        EXPECT_NE(Pick(b[0] + d, b[1] + d), cube);
    EXPECT_EQ(Pick(c[0], c[1]), camera);
    // Switched on again so that the spotlight part below runs with objects selectable.
    filter.objects = 1;

    // Seen through its own spotlight, the light cannot be picked.
    state.viewType = QorViewState::kTypeSpotlight;
    state.lightNodeId = spot->GetId();
    // The order matters: the eye is looked up from the view type and light id just set, and the
    // matrices are then worked out from that eye.
    eye = QorViewEye::Find(global.GetWorld(), state);
    QorViewMath::UpdateViewMatrices(state, eye, 400, 300);
    // Samples every fourth pixel in both directions, 100 by 75 clicks, and stops at the first one
    // that answers the light.
    for (int x = 0; x < 400; x += 4)
        for (int y = 0; y < 300; y += 4)
            ASSERT_NE(Pick(x, y), spot) << x << "," << y;
}

TEST_F(PickFixture, ANodeWithoutItsTargetIsStillPickedLookingAlongZ) {
    QorWorldNode* camera = Create("create camera", "Lonely", 0, 0, 0);
    ASSERT_NE(camera, nullptr);
    ASSERT_GT(camera->GetChildCount(), 0);
    const auto c = Screen(camera->GetWorldPosition());
    EXPECT_EQ(Pick(c[0], c[1]), camera);
    // Takes away the camera's first child, its target, so the second click at the same pixel has
    // to find the camera without it.
    camera->RemoveChildById(camera->GetChild(0)->GetId(), true);
    EXPECT_EQ(Pick(c[0], c[1]), camera);
    // Its frustum lies one unit along +Z: a click on a corner ray answers the camera too.
    state.viewType = QorViewState::kTypeTop;
    // Aims half a unit along +Z, away from the camera's own position, to reach the lines of its
    // frustum.
    const auto top = Screen(QorVector(0.0, 0.0, 0.5, 1.0));
    EXPECT_EQ(Pick(top[0], top[1]), camera);
}
