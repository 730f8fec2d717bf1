// Rendering into a view: the quick settings, the rectangle, the camera of each view type, and the
// pixels a render writes, stops at and leaves alone.

#include "constructors/QorModifierCtrSphere.h"
#include "core/QorCancel.h"
#include "render/QorViewRenderer.h"
#include "render/TraceTestSupport.h"
#include "scene/QorCamera.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using trace_test::TraceScene;
using Bounds = QorViewRenderer::Bounds;

// Exercises QorViewRenderer against a started engine and checks both the camera a view produces
// and the packed pixels a render leaves. Two tests call its static rules directly; the others go
// through a fixture that either starts a frame and reads the context, or renders into a buffer
// prefilled with this sentinel. A pixel still holding the sentinel was never written, which is how
// the region, stop and missing-camera tests see what a render touched. Escape is simulated through
// the static QorCancel flag, so a test that sets it clears it again before it ends.
constexpr uint32_t kUntouched = 0x12345678u;

bool SameBounds(const Bounds& a, const Bounds& b) {
    return a.firstColumn == b.firstColumn && a.firstRow == b.firstRow && a.lastColumn == b.lastColumn &&
           a.lastRow == b.lastRow;
}

// Bounds are inclusive, so a 400 × 300 view ends at column 399 and row 299. Equal edges still
// count as no width or height: {10, 10, 10, 50} gives the whole view, not a strip one column wide.
TEST(QorViewRendererRules, RectangleIsPulledInsideOrGivesTheWholeView) {
    const struct {
        Bounds in;
        Bounds out;
    } cases[] = {
        // Dragged right to left and bottom to top: first above last, so the whole view.
        {{300, 200, 100, 50}, {0, 0, 399, 299}},
        {{-5, -3, 100, 50}, {0, 0, 100, 50}},
        {{10, 20, 500, 400}, {10, 20, 399, 299}},
        // No width, or no height.
        {{10, 10, 10, 50}, {0, 0, 399, 299}},
        {{10, 10, 50, 10}, {0, 0, 399, 299}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        const Bounds b = QorViewRenderer::ClampRectangle(c.in, 400, 300);
        EXPECT_TRUE(SameBounds(b, c.out)) << c.in.firstColumn << "," << c.in.firstRow << " -> " << b.firstColumn << ","
                                          << b.firstRow << "," << b.lastColumn << "," << b.lastRow;
    }
}

TEST(QorViewRendererRules, ProgressIsTheRowShareTruncated) {
    EXPECT_EQ(QorViewRenderer::ProgressPercent(0, 300), 0);
    // 2 of 300 rows is 0.67 percent and gives 0; likewise 299 rows are 99.67 percent and give 99,
    // so 100 is not shown before the last row is done.
    EXPECT_EQ(QorViewRenderer::ProgressPercent(2, 300), 0);
    EXPECT_EQ(QorViewRenderer::ProgressPercent(150, 300), 50);
    EXPECT_EQ(QorViewRenderer::ProgressPercent(299, 300), 99);
    // A view without rows gives 0 instead of dividing by zero.
    EXPECT_EQ(QorViewRenderer::ProgressPercent(5, 0), 0);
}

// Offers two ways in: Render() for pixels, and StartView() for the camera a view sets up. Both
// build the quick settings anew from the user's current ones, so a test changes Settings() or the
// view before calling them.
class ViewRenderTest : public TraceScene {
protected:
    // A lit sphere of radius 1 at the origin, seen from the front view with a zoom of 0.1 units per
    // pixel: it covers the middle 20 pixels of a 40 × 30 view.
    void BuildScene() {
        Sphere("Ball", 0.0, 0.0, 0.0, 1.0);
        // The front view looks along +z, so a bulb at z -5 stands on the viewer's side and lights
        // the half of the sphere that is seen.
        Light("lightpoint", "Bulb", 0.0, 1.0, -5.0);
        view.viewType = QorViewState::kTypeFront;
        view.centre = QorVector(0.0, 0.0, 0.0, 1.0);
        view.zoom = QorVector(0.1, 0.1, 0.1, 0.0);
    }
    // Returns the buffer whether or not the render succeeded; the outcome goes into the rendered
    // member, which the next call overwrites. The thread count matters to tests that look at
    // bands, as a band holds at most one row per worker.
    std::vector<uint32_t> Render(int32_t width, int32_t height, const Bounds& bounds, bool selectedOnly = false,
                                 const QorViewRenderer::RowsDone& rowsDone = nullptr, int32_t threads = 3) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kUntouched);
        settings = QorViewRenderer::MakeSettings(Settings(), width, height, selectedOnly);
        const QorViewRenderer::Scene scene{settings.get(), &Environment(), global.GetWorld(), &host, 0.0};
        rendered = QorViewRenderer(threads).Render(scene, view, pixels.data(), width, height, bounds, rowsDone);
        return pixels;
    }
    // Starts a frame without tracing anything. The context is meaningful only if started is true,
    // so callers assert that before reading it.
    QorRenderContext& StartView(int32_t width, int32_t height) {
        settings = QorViewRenderer::MakeSettings(Settings(), width, height, false);
        started = context.StartFrameForView(settings.get(), &Environment(), global.GetWorld(), view, 0.0);
        return context;
    }
    // The camera sits at the origin of its own space; w = 1 makes the matrix's translation count,
    // which gives its world position.
    static QorVector Eye(const QorRenderContext& c) {
        return QorMatrix::Transform(c.GetCameraToWorld(), QorVector(0.0, 0.0, 0.0, 1.0));
    }
    // The world point one unit along the view's axis.
    static QorVector Ahead(const QorRenderContext& c) {
        return QorMatrix::Transform(c.GetCameraToWorld(), QorVector(0.0, 0.0, 1.0, 1.0));
    }

    QorViewState view;
    // Held here because the context receives a raw pointer and tests go on reading it after
    // StartView() has returned.
    std::unique_ptr<QorRenderSettings> settings;
    bool rendered = false;
    bool started = false;
};

TEST_F(ViewRenderTest, SettingsAreTheQuickVariantOfTheUsers) {
    QorRenderSettings& user = Settings();
    // The switches set here are the opposite of what the quick copy must hold, so a plain copy
    // would fail. Gamma is the exception: it has to be carried over.
    user.SetGamma(2.2);
    user.SetGI(true);
    user.SetMedia(true);
    user.SetFocusBlur(true);
    user.SetMotionBlur(true);
    user.SetFog(true);
    user.SetPostProcessing(true);
    user.SetShadows(false);
    user.SetSoftShadows(true);
    user.SetSecondaryRays(false);
    user.SetMaxRays(12);
    const std::unique_ptr<QorRenderSettings> copy = QorViewRenderer::MakeSettings(user, 400, 300, true);
    EXPECT_EQ(copy->GetWidth(), 400);
    EXPECT_EQ(copy->GetHeight(), 300);
    EXPECT_TRUE(copy->GetShadows());
    EXPECT_FALSE(copy->GetSoftShadows());
    EXPECT_TRUE(copy->GetSecondaryRays());
    EXPECT_EQ(copy->GetMaxRays(), 4);
    EXPECT_FALSE(copy->GetGI());
    EXPECT_FALSE(copy->GetMedia());
    EXPECT_FALSE(copy->GetFocusBlur());
    EXPECT_FALSE(copy->GetMotionBlur());
    EXPECT_FALSE(copy->GetFog());
    EXPECT_FALSE(copy->GetPostProcessing());
    EXPECT_TRUE(copy->GetSelectionOnly());
    EXPECT_DOUBLE_EQ(copy->GetGamma(), 2.2);
    // The user's own record is left as it was.
    EXPECT_TRUE(user.GetGI());
    EXPECT_EQ(user.GetMaxRays(), 12);
    EXPECT_FALSE(user.GetSelectionOnly());
}

TEST_F(ViewRenderTest, AxisViewsLookFromAThousandUnitsWithTheZoom) {
    // Three different coordinates, so that a view mixing up its axes shows. The front, top and
    // side views put the eye at a fixed 1000 units on their own axis and ignore the centre there,
    // while the ball view steps back from the centre: 4 - 1000 = -996.
    view.centre = QorVector(2.0, 3.0, 4.0, 1.0);
    view.zoom = QorVector(2.0, 2.0, 2.0, 0.0);
    view.direction = QorVector(0.0, 0.0, 1.0, 0.0);
    view.up = QorVector(0.0, 1.0, 0.0, 0.0);
    const struct {
        int32_t type;
        QorVector eye;
        QorVector ahead;
    } cases[] = {
        {QorViewState::kTypeFront, {2.0, 3.0, -1000.0}, {2.0, 3.0, -999.0}},
        {QorViewState::kTypeTop, {2.0, 1000.0, 4.0}, {2.0, 999.0, 4.0}},
        {QorViewState::kTypeSide, {-1000.0, 3.0, 4.0}, {-999.0, 3.0, 4.0}},
        {QorViewState::kTypeBall, {2.0, 3.0, -996.0}, {2.0, 3.0, -995.0}},
    };
    for (const auto& c : cases) {
        view.viewType = c.type;
        QorRenderContext& ctx = StartView(400, 300);
        ASSERT_TRUE(started) << c.type;
        const QorVector eye = Eye(ctx);
        const QorVector ahead = Ahead(ctx);
        EXPECT_NEAR(eye.x, c.eye.x, 1e-6) << c.type;
        EXPECT_NEAR(eye.y, c.eye.y, 1e-6) << c.type;
        EXPECT_NEAR(eye.z, c.eye.z, 1e-6) << c.type;
        EXPECT_NEAR(ahead.x, c.ahead.x, 1e-6) << c.type;
        EXPECT_NEAR(ahead.y, c.ahead.y, 1e-6) << c.type;
        EXPECT_NEAR(ahead.z, c.ahead.z, 1e-6) << c.type;
        // Zoom 2: at 1000 units one pixel covers 2 units.
        EXPECT_DOUBLE_EQ(ctx.GetPixelScaleX(), 0.002) << c.type;
        EXPECT_DOUBLE_EQ(ctx.GetPixelScaleY(), 0.002) << c.type;
        EXPECT_DOUBLE_EQ(ctx.GetNearPlane(), 0.1);
        EXPECT_DOUBLE_EQ(ctx.GetFarPlane(), 2000.0);
        EXPECT_DOUBLE_EQ(ctx.GetHalfWidth(), 200.0);
        EXPECT_DOUBLE_EQ(ctx.GetHalfHeight(), 150.0);
        // The target's depth is the eye's, not the centre's: -1000 for the front view, although
        // the centre lies at z 4.
        EXPECT_NEAR(ctx.GetCameraTarget().z, c.eye.z, 1e-9) << c.type;
    }
}

TEST_F(ViewRenderTest, OrbitWithoutItsNodeTurnsAboutTheOrigin) {
    view.viewType = QorViewState::kTypeOrbit;
    // An id meant to match no node: the frame must still start, with the origin in place of the
    // missing node.
    view.orbitNodeId = 987654;
    view.centre = QorVector(10.0, 0.0, 0.0, 1.0);
    view.direction = QorVector(0.0, 0.0, 1.0, 0.0);
    view.up = QorVector(0.0, 1.0, 0.0, 0.0);
    QorRenderContext& ctx = StartView(300, 400);
    ASSERT_TRUE(started);
    EXPECT_NEAR(Eye(ctx).z, -11.0, 1e-9);
    EXPECT_NEAR(Ahead(ctx).z, -10.0, 1e-9);
    // Taller than wide: s is the half width.
    EXPECT_DOUBLE_EQ(ctx.GetPixelScaleX(), 0.5 / 150.0);
}

TEST_F(ViewRenderTest, CameraViewTakesTheCamerasMatrixAndField) {
    QorWorldNode* node = global.GetWorld()->FindNode(Settings().GetCamera(), false);
    ASSERT_NE(node, nullptr);
    const auto* camera = dynamic_cast<const QorCamera*>(node->GetCameraResource());
    ASSERT_NE(camera, nullptr);
    view.viewType = QorViewState::kTypeCamera;
    view.cameraNodeId = node->GetId();
    QorRenderContext& ctx = StartView(400, 300);
    ASSERT_TRUE(started);
    // Asking the camera itself for the matrix keeps the test independent of where the default
    // scene places it.
    const QorMatrix expected = camera->GetViewMatrix(node);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_DOUBLE_EQ(ctx.GetCameraMatrix().m[r][c], expected.m[r][c]);
    EXPECT_DOUBLE_EQ(ctx.GetPixelScaleY(), camera->GetFovVertical() / (150.0 * 110.0));
    EXPECT_DOUBLE_EQ(ctx.GetNearPlane(), camera->GetNearPlane());
    // The target is read from the camera node's first child, so a missing child must end the test
    // before it is dereferenced.
    ASSERT_NE(node->GetChild(0), nullptr);
    EXPECT_DOUBLE_EQ(ctx.GetCameraTarget().x, node->GetChild(0)->GetWorldPosition().x);
}

// Covers a view of no type, a camera id and a light id that find no node, and an unknown type.
// Each must make Render() return false with the buffer as it was, so a caller can keep its old
// picture.
TEST_F(ViewRenderTest, AViewWithoutACameraRendersNothing) {
    const struct {
        int32_t type;
        int32_t camera;
        int32_t light;
    } cases[] = {{QorViewState::kTypeNone, -1, -1},
                 {QorViewState::kTypeCamera, 987654, -1},
                 {QorViewState::kTypeSpotlight, -1, 987654},
                 {42, -1, -1}};
    for (const auto& c : cases) {
        view.viewType = c.type;
        view.cameraNodeId = c.camera;
        view.lightNodeId = c.light;
        const std::vector<uint32_t> pixels = Render(8, 6, QorViewRenderer::WholeView(8, 6));
        EXPECT_FALSE(rendered) << c.type;
        for (uint32_t p : pixels)
            ASSERT_EQ(p, kUntouched) << c.type;
    }
}

TEST_F(ViewRenderTest, AFullViewRenderSetsEveryPixel) {
    BuildScene();
    const std::vector<uint32_t> pixels = Render(400, 300, QorViewRenderer::WholeView(400, 300));
    ASSERT_TRUE(rendered);
    size_t set = 0;
    // The conditional takes the whole && expression as its test, so a pixel adds 1 only if it was
    // written and its top byte is 0xFF.
    for (uint32_t p : pixels)
        set += p != kUntouched && (p >> 24) == 0xFFu ? 1 : 0;
    EXPECT_EQ(set, 120000u);
}

TEST_F(ViewRenderTest, ARegionRenderWritesOnlyTheRegion) {
    BuildScene();
    // Both ends belong to the region: 16 columns by 12 rows. With three workers that takes at
    // least four bands.
    const Bounds region{12, 9, 27, 20};
    std::vector<std::pair<int32_t, int32_t>> bands;
    const std::vector<uint32_t> pixels = Render(40, 30, region, false, [&](int32_t first, int32_t last) {
        bands.emplace_back(first, last);
        return true;
    });
    ASSERT_TRUE(rendered);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const bool inside = x >= 12 && x <= 27 && y >= 9 && y <= 20;
            // Compares in both directions: a gap inside the region fails as well as a pixel
            // written outside it.
            EXPECT_EQ(pixels[static_cast<size_t>(y) * 40 + x] != kUntouched, inside) << x << "," << y;
        }
    }
    // Bands of at most one row per worker, in order, covering the region's rows once.
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().first, 9);
    EXPECT_EQ(bands.back().second, 20);
    for (size_t i = 0; i < bands.size(); ++i) {
        EXPECT_LE(bands[i].second - bands[i].first + 1, 3);
        if (i > 0) {
            EXPECT_EQ(bands[i].first, bands[i - 1].second + 1);
        }
    }
    // The sphere in the middle is lit: it is not the background of the corners.
    EXPECT_NE(pixels[15 * 40 + 20], pixels[9 * 40 + 12]);
}

TEST_F(ViewRenderTest, StoppingAfterTheFirstBandLeavesTheRestUntouched) {
    BuildScene();
    int calls = 0;
    const std::vector<uint32_t> pixels = Render(
        40, 30, QorViewRenderer::WholeView(40, 30), false,
        [&](int32_t, int32_t) {
            ++calls;
            // Returning false ends the render, but the band just reported is already in the
            // buffer. With two workers that is rows 0 and 1, hence the y < 2 below.
            return false;
        },
        2);
    EXPECT_EQ(calls, 1);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            EXPECT_EQ(pixels[static_cast<size_t>(y) * 40 + x] != kUntouched, y < 2) << x << "," << y;
}

TEST_F(ViewRenderTest, AnEscapeFromBeforeTheRenderIsForgotten) {
    BuildScene();
    // Render() must drop this stale request when it starts. If it survived, the first callback
    // would return false and calls would stop at 1.
    QorCancel::Set();
    int calls = 0;
    Render(40, 30, QorViewRenderer::WholeView(40, 30), false, [&](int32_t, int32_t) {
        ++calls;
        return !QorCancel::IsCancelRequested();
    });
    // 30 rows in bands of three.
    EXPECT_EQ(calls, 10);
    QorCancel::Clear();
}

// About a million triangles searched without a structure: every ray tests each of them, so a band
// of rows takes far longer than the poll interval, and only the polls inside a band can stop the
// render soon. Escape comes from another thread while the first band runs.
TEST_F(ViewRenderTest, EscapeStopsAHeavySceneInsideABand) {
    BuildScene();
    QorWorldNode* heavy = Create("polysphere", "Heavy", 0.0, 0.0, 0.0);
    auto* sphere = Constructor<QorModifierCtrSphere>(heavy);
    sphere->radius = 3.0;
    // 700 × 700 segments give roughly 490,000 quads, or twice as many triangles.
    sphere->verticalSegments = 700;
    sphere->horizontalSegments = 700;
    // The new radius and segment counts reach the mesh only through an evaluation, so this comes
    // before the result object is looked up.
    heavy->GetStack().Evaluate();
    auto* object =
        dynamic_cast<QorObject*>(global.GetResourceManager().Find(heavy->GetStack().GetFinalResultId(), false));
    ASSERT_NE(object, nullptr);
    for (int i = 0; i < object->GetSurfaceCount(); ++i) {
        QorSurfaceInfo* record = object->GetSurface(i)->GetSurfaceInfo();
        ASSERT_NE(record, nullptr);
        record->SetPolyQualityMode(QorSurfaceInfo::kQualityFixed);
        // Fixed quality with no subdivision keeps the mesh at its own triangle count, and
        // structure 0 below makes each ray test them all.
        record->SetPolySubdivisions(0);
        record->SetRaySearchStructure(0);
    }

    QorCancel::Clear();
    std::thread escape;
    std::atomic<int64_t> escapeAt{0};
    // Plain integers, and polls also decides who starts the thread, so this relies on the
    // callbacks not running at the same time.
    int32_t bands = 0;
    int32_t polls = 0;
    // A steady clock never jumps back, so times taken on two threads can be subtracted.
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // The fixture's Render() has no parameter for the poll callback, so the call is spelled out
    // here.
    std::vector<uint32_t> pixels(40 * 30, kUntouched);
    settings = QorViewRenderer::MakeSettings(Settings(), 40, 30, false);
    const QorViewRenderer::Scene scene{settings.get(), &Environment(), global.GetWorld(), &host, 0.0};
    const bool done = QorViewRenderer(3).Render(
        scene, view, pixels.data(), 40, 30, QorViewRenderer::WholeView(40, 30),
        [&](int32_t, int32_t) {
            ++bands;
            return true;
        },
        [&] {
            // The first poll comes while the first band runs: the key is pressed a little later.
            if (polls++ == 0) {
                escape = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    // Noted before the flag is set, so the latency includes all of the time the
                    // render needs to react.
                    escapeAt.store(now());
                    QorCancel::Set();
                });
            }
            return !QorCancel::IsCancelRequested();
        });
    // Taken before the join, which would otherwise count towards the latency.
    const int64_t stoppedAt = now();
    // Destroying a joinable thread terminates the program, and joining before Clear() keeps a late
    // Set() from leaking into the next test. The check covers a render that never polled and so
    // started no thread.
    if (escape.joinable())
        escape.join();
    QorCancel::Clear();
    // A cancelled render still returns true; false is for a view that has no camera.
    EXPECT_TRUE(done);
    // The first band never ended: the first poll after the key saw it, and stopped the workers
    // after the pixels in hand.
    EXPECT_EQ(bands, 0);
    EXPECT_GE(polls, 1);
    // An abandoned band leaves nothing behind, even though some of its pixels had been traced.
    for (uint32_t p : pixels)
        ASSERT_EQ(p, kUntouched);
    ASSERT_GT(escapeAt.load(), 0);
    const double latency = static_cast<double>(stoppedAt - escapeAt.load()) / 1000.0;
    // Reported rather than checked against a limit, since it depends on the machine.
    RecordProperty("EscapeToStopMilliseconds", std::to_string(latency));
    std::cout << "[ heavy view render ] Escape to stop: " << latency << " ms after " << polls << " polls\n";
}

TEST_F(ViewRenderTest, SelectedOnlyWithNothingSelectedShowsOnlyTheBackground) {
    BuildScene();
    global.GetSelection().Clear();
    const std::vector<uint32_t> all = Render(40, 30, QorViewRenderer::WholeView(40, 30));
    const std::vector<uint32_t> selected = Render(40, 30, QorViewRenderer::WholeView(40, 30), true);
    const uint32_t background = all[0];
    // Guards the loop below: if the sphere did not show in the full render, an all-background
    // picture would prove nothing.
    EXPECT_NE(all[15 * 40 + 20], background);
    for (uint32_t p : selected)
        ASSERT_EQ(p, background);
}

TEST_F(ViewRenderTest, ThePictureDoesNotDependOnTheWorkerCount) {
    BuildScene();
    // One worker renders row by row and three share bands of up to three rows, so equality shows
    // that neither the split nor the timing reaches a pixel.
    const std::vector<uint32_t> one = Render(40, 30, QorViewRenderer::WholeView(40, 30), false, nullptr, 1);
    const std::vector<uint32_t> three = Render(40, 30, QorViewRenderer::WholeView(40, 30), false, nullptr, 3);
    EXPECT_EQ(one, three);
}

} // namespace
