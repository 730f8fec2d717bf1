/*
 * Drives pan and zoom drags in the front view with synthetic mouse events, from press through move
 * to release or loss of focus. A press makes the navigator active and changes the cursor, moves
 * alter the live view state, and the end of the drag must restore the idle state, the pointer and
 * the mouse grab. Effects of a move are awaited with a timeout, while those of a press, release or
 * focus loss are checked at once.
 */
#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "app/CQorViewNavigator.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"

#include <QFocusEvent>
#include <QTest>

#include <vector>

namespace {

using app_test::AppFixture;

// The status bar's side: the position reports of the drag (quiet messages are not logged).
class PositionReports : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        // Other messages pass by unread, since data is taken as a vector only for this id and
        // param. The vector is copied, so the list does not depend on the sender's storage.
        if (id == QOR_MESSAGE_STATUS_XYZ && param == 1)
            last.push_back(*reinterpret_cast<const QorVector*>(data));
        return 0;
    }
    QorString GetClientName() const override { return "PositionReports"; }
    std::vector<QorVector> last;
};

class CQorViewNavigatorTest : public AppFixture {
protected:
    // The front view of the shown window, its pointer free to wrap nowhere near the test's moves.
    CQorEditView* ShowFrontView() {
        CQorEditView* view = AppFixture::ShowFrontView();
        if (view != nullptr)
            view->GetNavigator().SetWorkArea(QorScreenArea{-100000, -100000, 200000, 200000});
        return view;
    }
};

} // namespace

TEST_F(CQorViewNavigatorTest, AltDragPansTheFrontViewByTheScreenDelta) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    QWidget* pane = view->GetPane();
    QorViewState& state = *view->GetViewState();
    state.centre = QorVector(1.0, 2.0, 3.0, 1.0);
    // A copy, because state refers to the live view state that the drag changes.
    const QorViewState before = state;
    const QorViewEye eye;
    // The x delta is negated because the centre moves against the pointer: at 0.01 per pixel,
    // (-30, 20) gives a step of (-0.3, 0.2).
    const QorVector step = QorViewMath(before, view->width(), view->height(), eye).ScreenDeltaToWorld(-30.0, 20.0);

    QTest::mousePress(pane, Qt::LeftButton, Qt::AltModifier, QPoint(200, 150));
    EXPECT_TRUE(view->GetNavigator().IsActive());
    EXPECT_EQ(view->GetViewCursor(), 42);
    PositionReports reports;
    // Joined after the press, so only reports from the move onwards are collected.
    Global().GetBus().AddClient(&reports);
    QTest::mouseMove(pane, QPoint(230, 170));
    QTRY_COMPARE_WITH_TIMEOUT(state.centre.x, before.centre.x + step.x, 2000);
    EXPECT_DOUBLE_EQ(state.centre.y, before.centre.y + step.y);
    EXPECT_DOUBLE_EQ(state.centre.z, before.centre.z + step.z);
    // Front view at 0.01 per pixel: 30 pixels right, 20 down move the centre left and up.
    EXPECT_NEAR(state.centre.x, 0.7, 1e-12);
    EXPECT_NEAR(state.centre.y, 2.2, 1e-12);
    // The client lives on the stack and has to leave the bus before it goes out of scope.
    Global().GetBus().RemoveClient(&reports);
    // The report is the whole drag's move, as pixels right and down.
    ASSERT_EQ(reports.last.size(), 1u);
    // Here x keeps the pointer's direction, so the report is (0.3, 0.2) where the centre moved by
    // (-0.3, 0.2).
    const QorVector total = QorViewMath(before, view->width(), view->height(), eye).ScreenDeltaToWorld(30.0, 20.0);
    EXPECT_DOUBLE_EQ(reports.last[0].x, total.x);
    EXPECT_DOUBLE_EQ(reports.last[0].y, total.y);

    // Alt is needed to start the drag but not to end it.
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, QPoint(230, 170));
    EXPECT_FALSE(view->GetNavigator().IsActive());
    EXPECT_EQ(view->GetViewCursor(), 0);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(CQorViewNavigatorTest, TitleZoomButtonHidesThePointerUntilRelease) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    QWidget* pane = view->GetPane();
    QorViewState& state = *view->GetViewState();
    const Qt::CursorShape shape = pane->cursor().shape();
    // Starting from 1 makes the value after the drag equal to the zoom factor itself.
    Global().GetEditingState()->secondScaleFactor = 1.0;

    const QPoint zoomButton(view->width() - 10, 5);
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, zoomButton);
    EXPECT_EQ(view->GetInteractionState(), CQorEditView::kNavigateZoom);
    EXPECT_EQ(pane->cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(pane, zoomButton + QPoint(0, 100));
    // 100 pixels down multiply the zoom by 1.3, from 0.01 to 0.013, and the second scale factor
    // follows by the same ratio.
    QTRY_COMPARE_WITH_TIMEOUT(state.zoom.x, 0.013, 2000);
    EXPECT_NEAR(Global().GetEditingState()->secondScaleFactor, 1.3, 1e-12);

    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, zoomButton + QPoint(0, 100));
    EXPECT_EQ(view->GetInteractionState(), CQorEditView::kIdle);
    EXPECT_EQ(pane->cursor().shape(), shape);
}

TEST_F(CQorViewNavigatorTest, LosingTheFocusMidDragEndsItAndShowsThePointer) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    QWidget* pane = view->GetPane();
    const Qt::CursorShape shape = pane->cursor().shape();
    // A press 46 pixels in from the right edge of the title starts a pan, where 10 pixels in
    // starts a zoom.
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 46, 5));
    ASSERT_EQ(view->GetInteractionState(), CQorEditView::kNavigatePan);
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // The event is delivered directly to the view, not the pane that got the press, and handled
    // before the call returns, so no wait is needed.
    QApplication::sendEvent(view, &lost);
    EXPECT_FALSE(view->GetNavigator().IsActive());
    EXPECT_EQ(view->GetInteractionState(), CQorEditView::kIdle);
    EXPECT_EQ(pane->cursor().shape(), shape);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The release that follows belongs to no drag.
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 46, 5));
    EXPECT_EQ(view->GetInteractionState(), CQorEditView::kIdle);
}
