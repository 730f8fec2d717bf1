// Rendering into a view: the picture changes only inside the region, Escape stops the render
// after the rows in hand, closing the window stops the render before anything is torn down,
// pointer input waits out the render, and the title strip's button starts one.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorViewStrip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QTest>

#include <thread>
#include <vector>

namespace {

using app_test::AppFixture;

class CQorEditViewRenderTest : public AppFixture {
protected:
    // The main window shown in software, a lit sphere at the origin and view 0 a front view on it.
    CQorEditView* ShowScene() {
        if (!ShowMainWindow())
            return nullptr;
        Make("create sphere", "Ball", 0.0, 0.0, 0.0);
        Make("create lightpoint", "Bulb", 0.0, 1.0, -5.0);
        CQorEditView* view = Frame().GetViews()[0];
        QorViewState* state = view->GetViewState();
        state->viewType = QorViewState::kTypeFront;
        state->centre = QorVector(0.0, 0.0, 0.0, 1.0);
        state->zoom = QorVector(0.02, 0.02, 0.02, 0.0);
        Painted(*view);
        return view;
    }
    void Make(const std::string& word, const std::string& name, double x, double y, double z) {
        ASSERT_TRUE(Global().GetScriptManager().Execute(QorString((word + " \"" + name + "\"").c_str()))) << word;
        QorWorldNode* node = Global().GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        ASSERT_NE(node, nullptr);
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->UpdateTransform();
    }
    // Redraws the view and waits for the paint.
    static void Painted(CQorEditView& view) {
        const int before = view.GetFrameCounter();
        view.Redraw(true);
        QTRY_VERIFY_WITH_TIMEOUT(view.GetFrameCounter() > before, 5000);
    }
    static QImage Capture(CQorEditView& view) {
        if (auto* gl = dynamic_cast<QOpenGLWidget*>(view.GetPane()))
            return gl->grabFramebuffer();
        return view.GetPane()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(CQorEditViewRenderTest, ARegionRenderChangesOnlyThePixelsOfTheRegion) {
    CQorEditView* view = ShowScene();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsSoftware());
    const QImage before = Capture(*view);
    const int w = view->GetPane()->width();
    const int h = view->GetPane()->height();
    ASSERT_GT(w, 200);
    ASSERT_GT(h, 150);
    const QRect region(QPoint(w / 2 - 60, h / 2 - 40), QPoint(w / 2 + 60, h / 2 + 40));
    view->SetRegionRectangle(region);
    view->RenderView(false, true);
    EXPECT_EQ(view->GetInteractionState(), CQorEditView::kIdle);
    EXPECT_TRUE(view->IsShowingRender());
    const QImage after = Capture(*view);
    ASSERT_EQ(before.size(), after.size());
    int changedInside = 0;
    int changedOutside = 0;
    // The title strip carries the frame counter, which every paint moves on.
    for (int y = QorViewStrip::kStripHeight; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            if (region.contains(x, y))
                ++changedInside;
            else
                ++changedOutside;
        }
    }
    EXPECT_GT(changedInside, region.width() * region.height() / 2);
    EXPECT_EQ(changedOutside, 0);
    // The progress went to the status bar row by row, and back to 0 at the end.
    EXPECT_GE(SendersOf(QOR_MESSAGE_STATUS_PROGRESS).size(), 2u);
    // A redraw request puts the view's own picture back.
    Painted(*view);
    EXPECT_FALSE(view->IsShowingRender());
}

TEST_F(CQorEditViewRenderTest, EscapeStopsTheRenderAfterTheRowsInHand) {
    CQorEditView* view = ShowScene();
    ASSERT_NE(view, nullptr);
    const std::vector<uint32_t> before = view->GetPixels();
    const int w = view->GetPane()->width();
    const int h = view->GetPane()->height();
    ASSERT_EQ(before.size(), static_cast<size_t>(w) * h);
    // Waiting in the queue, the key is seen when the first rows are done.
    QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    view->RenderView(false, false);
    EXPECT_EQ(view->GetInteractionState(), CQorEditView::kIdle);
    const std::vector<uint32_t>& after = view->GetPixels();
    ASSERT_EQ(after.size(), before.size());
    const auto rowChanged = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (before[static_cast<size_t>(y) * w + x] != after[static_cast<size_t>(y) * w + x])
                return true;
        return false;
    };
    // The key is seen at the first poll, inside the first band or right after it: at most one row
    // per worker was in hand when it came.
    const int band = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    ASSERT_LT(band, h);
    for (int y = band; y < h; ++y)
        ASSERT_FALSE(rowChanged(y)) << y;
}

// Rows of the view that differ from the picture before the render.
int ChangedRows(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int w, int h, int from) {
    int changed = 0;
    for (int y = from; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (before[static_cast<size_t>(y) * w + x] != after[static_cast<size_t>(y) * w + x]) {
                ++changed;
                break;
            }
        }
    }
    return changed;
}

TEST_F(CQorEditViewRenderTest, ClosingTheWindowDuringARenderStopsTheRenderFirstAndClosesAfterIt) {
    CQorEditView* view = ShowScene();
    ASSERT_NE(view, nullptr);
    Frame().SetExitConfirmed(true);
    const std::vector<uint32_t> before = view->GetPixels();
    const int w = view->GetPane()->width();
    const int h = view->GetPane()->height();
    // Waiting in the queue, the close is run by the render's first poll.
    QMetaObject::invokeMethod(
        &Frame(), [this] { Frame().close(); }, Qt::QueuedConnection);
    view->RenderView(false, false);
    // The render stopped after the rows in hand, and the window and its views are still there.
    EXPECT_EQ(view->GetInteractionState(), CQorEditView::kIdle);
    EXPECT_TRUE(Frame().isVisible());
    const int band = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    ASSERT_LT(band, h);
    EXPECT_EQ(ChangedRows(before, view->GetPixels(), w, h, band), 0);
    // Once the render has returned the close comes again, and goes through.
    QTRY_VERIFY_WITH_TIMEOUT(!Frame().isVisible(), 5000);
}

TEST_F(CQorEditViewRenderTest, PointerInputDuringARenderIsSwallowed) {
    CQorEditView* view = ShowScene();
    ASSERT_NE(view, nullptr);
    QMenuBar* bar = Frame().menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    const QPoint file = bar->actionGeometry(bar->actions().first()).center();
    // A click on the File menu, waiting in the queue: the render's poll lets it through only to the
    // guard, so no menu opens (and nothing in it can run) while the render reads the scene.
    QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, QPointF(file),
                                                     QPointF(bar->mapToGlobal(file)), Qt::LeftButton, Qt::LeftButton,
                                                     Qt::NoModifier));
    view->RenderView(false, false);
    EXPECT_TRUE(view->IsShowingRender());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Afterwards the same click opens the menu.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, file);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 5000);
    QApplication::activePopupWidget()->close();
}

TEST_F(CQorEditViewRenderTest, TheTitleStripButtonRendersTheView) {
    CQorEditView* view = ShowScene();
    ASSERT_NE(view, nullptr);
    const std::vector<uint32_t> before = view->GetPixels();
    const int w = view->GetPane()->width();
    const int h = view->GetPane()->height();
    QTest::mouseClick(view->GetPane(), Qt::LeftButton, Qt::NoModifier, QPoint(w - 100, 10));
    EXPECT_TRUE(view->IsShowingRender());
    const std::vector<uint32_t>& after = view->GetPixels();
    ASSERT_EQ(after.size(), before.size());
    // The last row too: the whole view was rendered.
    int changed = 0;
    for (int x = 0; x < w; ++x)
        changed += before[static_cast<size_t>(h - 1) * w + x] != after[static_cast<size_t>(h - 1) * w + x] ? 1 : 0;
    EXPECT_GT(changed, 0);
}

} // namespace
