/*
 * Checks what a view does when it paints, is refreshed, gets the focus, loses the node it shows or
 * has the pointer moved over it. The frame counter serves as the clock: a test notes it, asks for
 * a redraw and waits for it to rise before reading pixels or the event log. State is changed
 * directly in the view record and the editing state, and the result is read from the view's title,
 * its captured picture or the redraw events. Some tests need OpenGL panes and skip on the
 * offscreen platform, while others run on the software path.
 */
#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "core/QorConfigRecords.h"
#include "core/QorEvent.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/CQorEditStatusBar.h"
#include "viewport/QorViewStrip.h"
#include "support/UserInput.h"

#include <QOpenGLWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

using app_test::AppFixture;
namespace user = vantor_test::user;

// The fixture does not start the application by itself: each test does so, directly or through a
// helper, because the choice of software views is made at the start.
class CQorEditViewTest : public AppFixture {
protected:
    // The main window shown, each view painted at least once.
    void ShowAndPaint(bool software = false) {
        ASSERT_TRUE(Start({}, software));
        Frame().resize(1000, 800);
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
        // The QTRY macros run the event loop while they wait, which is what lets the paints
        // happen. On a timeout they return from the enclosing function, so they fit only in
        // functions returning void.
        for (CQorEditView* view : Frame().GetViews())
            QTRY_VERIFY_WITH_TIMEOUT(view->GetFrameCounter() > 0, 5000);
    }
    QorWorldNode* DefaultCamera() { return Global().GetWorld()->FindNodeByName(QorGlobal::kDefaultCameraName, false); }
    // An OpenGL pane is read through its framebuffer, other panes through grab(). Both render the
    // pane anew, so a filter changed just before shows up without a Redraw call. The image is in
    // device pixels, not logical ones.
    static QImage Capture(CQorEditView& view) {
        if (auto* gl = dynamic_cast<QOpenGLWidget*>(view.GetPane()))
            return gl->grabFramebuffer();
        return view.GetPane()->grab().toImage();
    }
    // The colour of the right border line, halfway down, in device pixels.
    static QColor RightBorder(CQorEditView& view) {
        const QImage image = Capture(view);
        return image.pixelColor(image.width() - 1, image.height() / 2);
    }
    // Shared by the OpenGL and the software test. It relies on ShowAndPaint having run and on view
    // 0 being the active one, which it asserts before comparing colours.
    void ExpectBorders() {
        // The centre probe wants the bare background: no grid lines, axes or helpers over it.
        Global().GetEditingState()->showFilter.grid = 0;
        Global().GetEditingState()->showFilter.axis = 0;
        Global().GetEditingState()->showFilter.lights = 0;
        Global().GetEditingState()->showFilter.cameras = 0;
        CQorEditView* active = Frame().GetViews()[0];
        CQorEditView* other = Frame().GetViews()[1];
        ASSERT_EQ(Global().GetEditingState()->activeView, active->GetViewState()->viewIndex);
        EXPECT_TRUE(active->IsActive());
        EXPECT_FALSE(other->IsActive());
        EXPECT_EQ(RightBorder(*active), QorViewStrip::kActiveBorder);
        EXPECT_EQ(RightBorder(*other), QorViewStrip::kInactiveBorder);
        // The strip's top row is the menu colour; below it the picture's background.
        const QImage image = Capture(*active);
        EXPECT_EQ(image.pixelColor(image.width() / 2, 0), QGuiApplication::palette().color(QPalette::Button));
        const QColor background = image.pixelColor(image.width() / 2, image.height() / 2);
        // The background may be off by 2 levels, which leaves room for rounding; the border and
        // strip colours must match exactly.
        EXPECT_NEAR(background.red(), CQorEditView::BackgroundColor().red(), 2);
    }
    std::vector<QorEvent> RedrawEvents() {
        std::vector<QorEvent> events;
        QorEventManager& log = Global().GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i)
            if (log.GetEvent(i).GetType() == QOR_EVENT_REDRAW)
                events.push_back(log.GetEvent(i));
        return events;
    }
};

// A bare view on the software path whose overlay pass notes the busy word.
class ProbeView : public CQorEditView {
public:
    using CQorEditView::CQorEditView;
    // Starts at a value that says the pass has not run yet, so a view that never paints cannot
    // pass for one that painted.
    int32_t busyDuringPass = -1;
    int passes = 0;

protected:
    // The word has to be read in here: by the time a paint has returned it is free again. The base
    // class pass still runs, so the picture is drawn as usual.
    void RunOverlayPass(QorDrawingSystem* system) override {
        busyDuringPass = QorGlobal::Get()->GetBusyState();
        ++passes;
        CQorEditView::RunOverlayPass(system);
    }
};

} // namespace

TEST_F(CQorEditViewTest, TitlesPerViewType) {
    ASSERT_TRUE(Start());
    CQorEditView* view = Frame().GetViews()[0];
    QorViewState* state = view->GetViewState();
    ASSERT_NE(state, nullptr);
    QorWorldNode* camera = DefaultCamera();
    ASSERT_NE(camera, nullptr);
    state->cameraNodeId = camera->GetId();
    // With -1 there is no node to orbit, and the title falls back to "World Origin".
    state->orbitNodeId = -1;
    // Type 6 expects "Spotlight: " with nothing after it, because the record names no light; type
    // 5 takes the name of the camera node set above.
    const struct {
        int32_t type;
        const char* title;
    } cases[] = {
        {0, "EMPTY"},       {1, "X-Y (Front)"},         {2, "X-Z (Top)"},
        {3, "Z-Y (Side)"},  {4, "Ortho-Ball"},          {5, "Camera: Default Camera"},
        {6, "Spotlight: "}, {7, "Orbit: World Origin"},
    };
    for (const auto& c : cases) {
        view->SetViewType(c.type);
        EXPECT_EQ(view->GetTitle().toStdString(), c.title) << c.type;
    }
    // The type is still 7 from the last case. Changing the id alone is enough, as the title is
    // worked out from the record when it is asked for.
    state->orbitNodeId = camera->GetId();
    EXPECT_EQ(view->GetTitle().toStdString(), "Orbit: Default Camera");
}

TEST_F(CQorEditViewTest, EveryPaintLogsARedrawAndTheFirstIsFrameZero) {
    ShowAndPaint();
    const std::vector<QorEvent> events = RedrawEvents();
    ASSERT_FALSE(events.empty());
    const QorEvent* first = nullptr;
    // The source reads "index : title". The views may paint in any order, so the first event whose
    // source begins with "0 : " is picked; rfind from position 0 tests just the beginning.
    for (const QorEvent& event : events)
        if (first == nullptr && event.GetSource().ToStdString().rfind("0 : ", 0) == 0)
            first = &event;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCode(), 0);
    EXPECT_EQ(first->GetSource().ToStdString(), "0 : X-Y (Front)");
    // The event carries the number from before the counter moves on: after this first paint the
    // counter is already above 0.
    EXPECT_EQ(first->GetDescription().ToStdString(), "Frame: 0");
    EXPECT_EQ(first->GetData().ToStdString(), "");
    int32_t frames = 0;
    for (CQorEditView* view : Frame().GetViews())
        frames += view->GetFrameCounter();
    // One event for each counted frame: views painted 1, 1, 2 and 1 times must have logged 5. No
    // event loop runs between copying the log and adding up the counters, so no paint can slip in
    // between.
    EXPECT_EQ(static_cast<int32_t>(events.size()), frames);
    EXPECT_EQ(Global().GetBusyState(), QorGlobal::kBusyFree);
}

TEST_F(CQorEditViewTest, TheActiveViewHasTheRedBorderWithOpenGL) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    ShowAndPaint(false);
    ASSERT_FALSE(Frame().GetViews()[0]->IsSoftware());
    ExpectBorders();
}

// A shaded object leaves culling and depth state behind in OpenGL; the layer over it must still
// be whole.
TEST_F(CQorEditViewTest, TheLayerIsWholeOverAShadedScene) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    ShowAndPaint(false);
    QorString result;
    ASSERT_TRUE(Global().GetScriptManager().ExecuteWithResult(QorString("create polytorus"), result));
    CQorEditView* camera = Frame().GetViews()[3];
    // The test depends on a shaded picture, so it stops here if view 3 starts in another mode.
    ASSERT_EQ(camera->GetViewState()->shadingMode, 2);
    const int before = camera->GetFrameCounter();
    camera->Redraw(true);
    QTRY_VERIFY_WITH_TIMEOUT(camera->GetFrameCounter() > before, 3000);
    const QImage image = Capture(*camera);
    // Three heights on the border and three places along the strip, because one probe could miss a
    // shape that is only partly lost. The inactive colour is expected since view 3 is not the
    // active view.
    for (int y : {image.height() / 4, image.height() / 2, 3 * image.height() / 4})
        EXPECT_EQ(image.pixelColor(image.width() - 1, y), QorViewStrip::kInactiveBorder) << y;
    for (int x : {image.width() / 2, image.width() - 10, image.width() - 60})
        EXPECT_EQ(image.pixelColor(x, 0), QGuiApplication::palette().color(QPalette::Button)) << x;
}

// Outside a surface editor the laser grid shading draws the wireframe picture; on the OpenGL path it
// once drew nothing at all.
TEST_F(CQorEditViewTest, LaserGridOutsideAnEditorShowsTheWireframePicture) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    ShowAndPaint(false);
    QorStructGlobal& editing = *Global().GetEditingState();
    editing.showFilter.grid = 0;
    editing.showFilter.axis = 0;
    CQorEditView* view = Frame().GetViews()[3];
    ASSERT_FALSE(view->IsSoftware());
    // Sets the shading, waits for a frame painted with it and returns the picture without the
    // title strip, so that two results can be compared as whole images.
    const auto picture = [&](int32_t shading) {
        view->GetViewState()->shadingMode = shading;
        const int before = view->GetFrameCounter();
        view->Redraw(true);
        // QTRY_VERIFY cannot be used here: it returns without a value, and this lambda returns an
        // image. A timeout is recorded and the capture still goes on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetFrameCounter() > before; }, 5000));
        // Below the title strip, which counts the frames.
        const QImage image = Capture(*view).convertToFormat(QImage::Format_RGB32);
        // The cut is 30 logical pixels; at a device-pixel ratio of 2 that is 60 rows of the image.
        const int strip = static_cast<int>(30 * image.devicePixelRatio());
        return image.copy(0, strip, image.width(), image.height() - strip);
    };
    // The picture without the torus is the baseline. Without it, a mode that drew nothing at all
    // could still pass, as two blank pictures are equal.
    const QImage empty = picture(0);
    QorString result;
    ASSERT_TRUE(Global().GetScriptManager().ExecuteWithResult(QorString("create polytorus"), result));
    const QImage wireframe = picture(0);
    EXPECT_NE(wireframe, empty) << "the torus shows";
    // Mode 3 must match mode 0 pixel for pixel, with the same torus in the scene.
    EXPECT_EQ(picture(3), wireframe);
}

TEST_F(CQorEditViewTest, TheActiveViewHasTheRedBorderInSoftware) {
    ShowAndPaint(true);
    ASSERT_TRUE(Frame().GetViews()[0]->IsSoftware());
    ExpectBorders();
}

TEST_F(CQorEditViewTest, DeletingTheShownCameraTurnsTheViewIntoAFrontView) {
    ShowAndPaint();
    CQorEditView* view = Frame().GetViews()[3];
    QorViewState* state = view->GetViewState();
    QorWorldNode* camera = DefaultCamera();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(state->viewType, QorViewState::kTypeCamera);
    ASSERT_EQ(state->cameraNodeId, camera->GetId());
    EXPECT_EQ(view->GetTitle().toStdString(), "Camera: Default Camera");
    // The camera view looks at its target: it lies at the centre of the client.
    const QorViewMath math = view->GetViewMath();
    ASSERT_GT(camera->GetChildCount(), 0);
    const std::array<int, 2> target = math.WorldToScreen(camera->GetChild(0)->GetWorldPosition());
    // One pixel of tolerance, because screen positions are whole numbers and half of an odd size
    // is rounded.
    EXPECT_NEAR(target[0], math.GetWidth() / 2, 1);
    EXPECT_NEAR(target[1], math.GetHeight() / 2, 1);

    // Another node's deletion changes nothing; the message is never claimed.
    EXPECT_EQ(view->OnMessage(QOR_MESSAGE_WORLD_NODE_DELETED, 0, camera->GetId() + 1000), 0);
    EXPECT_EQ(state->viewType, QorViewState::kTypeCamera);
    const int32_t id = camera->GetId();
    // Here the message comes from the real deletion, by way of the world; the other cases below
    // call OnMessage directly.
    Global().GetWorld()->GetRoot()->RemoveChildById(id, false);
    EXPECT_EQ(state->viewType, QorViewState::kTypeFront);
    EXPECT_EQ(state->cameraNodeId, -1);
    EXPECT_EQ(view->GetTitle().toStdString(), "X-Y (Front)");

    // The same for a spotlight and an orbit view.
    state->viewType = QorViewState::kTypeSpotlight;
    // No node with this id is needed: the view compares the id in the message with the one in its
    // record.
    state->lightNodeId = 77;
    EXPECT_EQ(view->OnMessage(QOR_MESSAGE_WORLD_NODE_DELETED, 0, 77), 0);
    EXPECT_EQ(state->viewType, QorViewState::kTypeFront);
    EXPECT_EQ(state->lightNodeId, -1);
    state->viewType = QorViewState::kTypeOrbit;
    state->orbitNodeId = 78;
    // The orbit view falls back to the front view too, just as the camera and spotlight views do.
    EXPECT_EQ(view->OnMessage(QOR_MESSAGE_WORLD_NODE_DELETED, 0, 78), 0);
    EXPECT_EQ(state->viewType, QorViewState::kTypeFront);
}

TEST_F(CQorEditViewTest, AFrozenViewIgnoresRefreshesButRepaintsWhenForced) {
    ShowAndPaint();
    CQorEditView* view = Frame().GetViews()[1];
    // Refreshes repaint a view that is not frozen, and are answered.
    int before = view->GetFrameCounter();
    EXPECT_EQ(view->OnMessage(QOR_MESSAGE_UI_REFRESH, 0, 0), 1);
    QTRY_VERIFY_WITH_TIMEOUT(view->GetFrameCounter() > before, 3000);

    view->GetViewState()->freeze = 1;
    // Lets paints already requested finish before the count is taken; otherwise a late one would
    // look like a repaint of the frozen view.
    QTest::qWait(100);
    before = view->GetFrameCounter();
    Global().GetBus().Send("Test", QOR_MESSAGE_UI_REFRESH, 255, 0);
    // A frozen view still answers 1. Freezing stops the repaint, not the reply.
    EXPECT_EQ(view->OnMessage(QOR_MESSAGE_UI_VIEW_UPDATE, 0, 0), 1);
    // There is no event to wait for when nothing should happen, so the test gives a wrong repaint
    // 300 ms to show itself.
    QTest::qWait(300);
    EXPECT_EQ(view->GetFrameCounter(), before);
    view->Redraw(true);
    QTRY_VERIFY_WITH_TIMEOUT(view->GetFrameCounter() > before, 3000);
}

TEST_F(CQorEditViewTest, FocusMakesTheViewActiveAndTellsTheStatusBar) {
    ShowAndPaint();
    // Qt gives a widget the focus only while its window is active, so setFocus() would have no
    // effect to observe without this.
    if (!vantor_test::user::Activate(&Frame()))
        GTEST_SKIP() << "no window can be activated here";
    CQorEditView* view = Frame().GetViews()[2];
    const int32_t index = view->GetViewState()->viewIndex;
    // If this view were active already, the waits below would pass without the focus having done
    // anything.
    ASSERT_NE(Global().GetEditingState()->activeView, index);
    const size_t before = SendersOf(QOR_MESSAGE_STATUS_FOCUS).size();
    view->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(Global().GetEditingState()->activeView, index, 3000);
    EXPECT_GT(SendersOf(QOR_MESSAGE_STATUS_FOCUS).size(), before);
    EXPECT_EQ(SendersOf(QOR_MESSAGE_STATUS_FOCUS).back(), "CQorEditView");
    // Each try captures the pane again, so the wait ends once the new border colour is in the
    // picture. The next line checks that the former active view has dropped its own.
    QTRY_COMPARE_WITH_TIMEOUT(RightBorder(*view), QColor(200, 64, 64), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(RightBorder(*Frame().GetViews()[0]), QColor(128, 128, 128), 3000);
}

TEST_F(CQorEditViewTest, ThePaintHoldsTheBusyWordAndAnEmptyPaneIsNotPainted) {
    ASSERT_TRUE(Start());
    // Declared before the view, so that it outlives it: the view works on this record and not on a
    // copy held by the frame.
    QorViewState state;
    ProbeView view(&Global().GetBus());
    view.Bind(&state);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, vantor_test::kWindowWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(view.GetFrameCounter() > 0, 3000);
    EXPECT_EQ(view.busyDuringPass, QorGlobal::kBusyPainting);
    EXPECT_EQ(Global().GetBusyState(), QorGlobal::kBusyFree);
    // The software picture is the background, scaled by 254.
    ASSERT_EQ(view.GetPixels().size(), static_cast<size_t>(view.GetPane()->width() * view.GetPane()->height()));

    // A paint waits while the render thread holds the word.
    Global().SetBusyState(QorGlobal::kBusyRendering);
    std::atomic<bool> released{false};
    std::thread render([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The flag is set before the word is freed. In the other order, the paint could get
        // through and return while the flag was still false.
        released = true;
        Global().SetBusyState(QorGlobal::kBusyFree);
    });
    // repaint() paints before it returns, unlike update(), so the flag being true afterwards shows
    // that the paint waited for the word.
    view.GetPane()->repaint();
    EXPECT_TRUE(released.load());
    render.join();
    EXPECT_EQ(Global().GetBusyState(), QorGlobal::kBusyFree);

    // A zero-sized pane: no event, no frame, the word given back.
    const int frames = view.GetFrameCounter();
    const size_t events = RedrawEvents().size();
    // Painted by a direct call, since Qt sends no paint event to a widget of zero size.
    QWidget empty;
    empty.resize(0, 0);
    view.PaintView(empty, nullptr);
    EXPECT_EQ(view.GetFrameCounter(), frames);
    EXPECT_EQ(RedrawEvents().size(), events);
    EXPECT_EQ(Global().GetBusyState(), QorGlobal::kBusyFree);
    // Detaches the record while both objects still exist.
    view.Bind(nullptr);
}

TEST_F(CQorEditViewTest, HoverLabelShowsAtTickTenAndGoesAtFortyUnlessThePointerMoves) {
    ASSERT_TRUE(Start());
    CQorEditView* view = Frame().GetViews()[0];
    // With the view's own timer stopped, ticks come only from the calls below, and the counts are
    // exact.
    view->GetTimer().stop();
    view->BeginHover(QStringLiteral("Box"), 40, 40);
    // Nine ticks show nothing and the tenth shows the label. The loop after that makes 29 calls,
    // up to tick 39, and the next call is tick 40, which hides it and ends the hover.
    for (int tick = 1; tick < 10; ++tick)
        view->OnTimer();
    EXPECT_FALSE(view->IsHoverShown());
    view->OnTimer();
    EXPECT_TRUE(view->IsHoverShown());
    for (int tick = 11; tick < 40; ++tick)
        view->OnTimer();
    EXPECT_TRUE(view->IsHoverShown());
    view->OnTimer();
    EXPECT_FALSE(view->IsHoverShown());
    EXPECT_FALSE(view->IsHoverPending());

    // Moving more than 8 pixels restarts the count; small moves do not.
    view->BeginHover(QStringLiteral("Box"), 40, 40);
    for (int tick = 0; tick < 8; ++tick)
        view->OnTimer();
    // 20 pixels away, so the count starts again. Eight ticks before and two after make ten in all,
    // which would have shown the label without the restart; eight more bring the new count to ten.
    view->PointerMoved(60, 40);
    view->OnTimer();
    view->OnTimer();
    EXPECT_FALSE(view->IsHoverShown());
    EXPECT_TRUE(view->IsHoverPending());
    for (int tick = 0; tick < 8; ++tick)
        view->OnTimer();
    EXPECT_TRUE(view->IsHoverShown());

    view->BeginHover(QStringLiteral("Box"), 40, 40);
    for (int tick = 0; tick < 8; ++tick)
        view->OnTimer();
    // Only 5 and 4 pixels away, so the count goes on, and 8 + 2 ticks reach the tenth.
    view->PointerMoved(45, 44);
    view->OnTimer();
    view->OnTimer();
    EXPECT_TRUE(view->IsHoverShown());
    // A far move hides a label that is showing.
    view->PointerMoved(200, 200);
    EXPECT_FALSE(view->IsHoverShown());
}

// The pointer moved with no button held, as a user moves it over the window: over a node the idle
// cursor becomes the pointing hand, the status bar's X/Y/Z follow, and after the rest time the
// node's name shows beside the pointer, drawn only while "Enable ToolTips in Views" is on.
TEST_F(CQorEditViewTest, PointerMovesWithoutAButtonFollowTheNodeAndShowItsName) {
    ASSERT_TRUE(ShowActiveMainWindow(1000, 800, true));
    CQorEditView* view = Frame().GetViews()[0];
    QorStructGlobal& editing = *Global().GetEditingState();
    editing.showFilter.grid = 0;
    editing.showFilter.axis = 0;
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("create polyCube Box")));
    // Clears the selection, so that the cube is not shown as selected while the test looks for the
    // label's white pixels.
    ASSERT_TRUE(Global().GetScriptManager().Execute(QorString("select -none")));
    QorViewState& state = *view->GetViewState();
    state.viewType = QorViewState::kTypeFront;
    state.centre = QorVector(0.0, 0.0, 0.0, 1.0);
    state.zoom = QorVector(0.03, 0.03, 0.03, 0.0);
    QWidget* pane = view->GetPane();
    const QPoint centre(pane->width() / 2, pane->height() / 2);
    CQorEditStatusBar& status = *Frame().GetStatusBar();
    // Counts pure white pixels in the square of 20 by 20 logical pixels above and to the right of
    // the given point, where the label's text is drawn. The redraw comes first, so that the
    // label's current state is in the picture.
    const auto whiteAbove = [&](QPoint at) {
        const int before = view->GetFrameCounter();
        view->Redraw(true);
        EXPECT_TRUE(user::WaitFor([&] { return view->GetFrameCounter() > before; }, 5000));
        const QImage image = Capture(*view);
        // The loops run in logical pixels and the image is in device pixels, so each position is
        // scaled before it is read.
        const double ratio = image.devicePixelRatio();
        int white = 0;
        for (int y = at.y() - 20; y < at.y(); ++y)
            for (int x = at.x(); x < at.x() + 20; ++x)
                white +=
                    image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)) == QColor(Qt::white);
        return white;
    };
    for (const bool tooltips : {true, false}) {
        SCOPED_TRACE(tooltips);
        // The setting affects only the drawing. With it off, IsHoverShown() must still become true
        // below, while the picture stays without the label.
        Global().GetPreferences()->viewTooltips = tooltips ? 1 : 0;
        // Away from the cube first: the plain cursor and no label.
        user::Move(pane, QPoint(40, pane->height() - 40));
        ASSERT_TRUE(user::WaitFor([&] { return view->GetViewCursor() == 0; }));
        const double awayX = status.GetValue(CQorEditStatusBar::kX);
        const double awayY = status.GetValue(CQorEditStatusBar::kY);
        EXPECT_FALSE(view->IsHoverShown());

        user::Move(pane, centre);
        ASSERT_TRUE(user::WaitFor([&] { return view->GetViewCursor() == 1; })) << "no pointing hand over the cube";
        EXPECT_GT(status.GetValue(CQorEditStatusBar::kX), awayX);
        EXPECT_GT(status.GetValue(CQorEditStatusBar::kY), awayY);
        EXPECT_FALSE(view->IsHoverShown()) << "shown before the rest time";
        ASSERT_TRUE(user::WaitFor([&] { return view->IsHoverShown(); }, 5000));
        // Checked both ways: more than 20 white pixels with the setting on, and no more than 20
        // with it off.
        EXPECT_EQ(whiteAbove(centre) > 20, tooltips);
    }
}

TEST_F(CQorEditViewTest, CursorsFollowTheToolAndTheNavigation) {
    ASSERT_TRUE(Start());
    CQorEditView* view = Frame().GetViews()[0];
    EXPECT_EQ(view->GetViewCursor(), 0);
    EXPECT_TRUE(view->IsOwnCursor());
    // True stands for a pointer over something to pick: cursor 1, the pointing hand.
    view->UpdateToolCursor(true);
    EXPECT_EQ(view->GetViewCursor(), 1);
    EXPECT_EQ(view->GetPane()->cursor().shape(), Qt::PointingHandCursor);
    // 42 is shown with a stock Qt shape and so is not an own cursor, while 41 is one.
    view->SetViewCursor(42);
    EXPECT_FALSE(view->IsOwnCursor());
    EXPECT_EQ(view->GetPane()->cursor().shape(), Qt::SizeAllCursor);
    view->SetViewCursor(41);
    EXPECT_TRUE(view->IsOwnCursor());
    // A number without a cursor is ignored, and the previous one, 41, stays.
    view->SetViewCursor(500);
    EXPECT_EQ(view->GetViewCursor(), 41);
}

// At a device-pixel ratio of 2 the maths stay in logical pixels while the picture has twice the
// pixels each way; run again in a child process with Qt scaling by 2.
TEST_F(CQorEditViewTest, AtRatioTwoTheMathsStayLogicalAndThePictureDoubles) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    // Qt reads the scale factor when the application starts, so it cannot be changed in this
    // process. The parent starts the test program again with the variable set; the child finds "2"
    // here and goes on to the checks, so it starts no further child.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QStringLiteral("2")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter selects this test and the two border tests, which covers the border colours
        // at ratio 2 on both the OpenGL and the software path.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CQorEditViewTest.AtRatioTwo*:CQorEditViewTest.*RedBorder*")});
        ASSERT_TRUE(child.waitForFinished(app_test::kChildRunMs));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // The exit code is not enough, because a skipped test does not make it fail. Three passed
        // tests mean that all three really ran.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << output.toStdString();
        return;
    }
    ShowAndPaint();
    CQorEditView* view = Frame().GetViews()[0];
    QWidget* pane = view->GetPane();
    // Stops here if the scaling did not take effect, since the checks below assume exactly 2.
    ASSERT_EQ(pane->devicePixelRatioF(), 2.0);
    const QImage image = Capture(*view);
    EXPECT_EQ(image.width(), 2 * pane->width());
    const QorViewMath math = view->GetViewMath();
    EXPECT_EQ(math.GetWidth(), pane->width());
    EXPECT_EQ(math.GetHeight(), pane->height());
    // The record's centre lies under the logical client centre.
    const std::array<int, 2> centre = math.WorldToScreen(view->GetViewState()->centre);
    EXPECT_EQ(centre[0], pane->width() / 2);
    EXPECT_EQ(centre[1], pane->height() / 2);
    // The right border must reach the last device column, not stop at the logical width halfway
    // across the image.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() / 2), QorViewStrip::kActiveBorder);
}
