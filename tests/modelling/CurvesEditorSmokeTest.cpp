// The curves editor in the real window: opened by the side bar's Curves page through the program's
// factory, and driven in a front view by QTest presses, drags and releases in every element mode
// and tool. Each gesture that changes the curves leaves one record, whose undo gives the Curves'
// bytes back.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "command/QorScriptManager.h"
#include "constructors/QorEditableResource.h"
#include "core/QorHistoryManager.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/bars/CQorSizingControlBar.h"
#include "ui/sidebar/CQorEditSideToolBar.h"
#include "ui/sidebar/CQorEditSideToolBarCurves.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QTabBar>
#include <QTest>

#include <vector>

namespace {

using app_test::AppFixture;
namespace CSel = QorCurvesEditSelection;

// Drives the curves editor in the running program's window with simulated mouse input and checks
// its undo bookkeeping. The fixture starts the program, runs script lines, finds the node Crv and
// its curves anew on each call, and saves those curves to bytes for comparison. UseCurves places
// the curves by pixel, so the presses of the test can be worked out in pixels too. The test opens
// the editor by a click on the side bar's tab, then goes through 4 modes and 8 tools, 32 gestures
// in all. A gesture that leaves one record is undone before the next begins, so later rounds start
// from the same geometry.
class CurvesSmoke : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
    // The result text is not handed back, so a caller has to check the effect itself, as the test
    // does by asking for Curves() after the create line.
    void Run(const char* line) {
        QorString result("Success");
        Global().GetScriptManager().ExecuteWithResult(QorString(line), result);
    }
    QorCurves* Curves() {
        QorWorldNode* node = Global().GetWorld()->FindNodeByName("Crv", false);
        return node != nullptr ? QorEditableResource::FindCurves(*node) : nullptr;
    }
    // Needs the node Crv with its curves to exist, since the pointer is used unchecked. The buffer
    // gets its length from GetSaveSize before Save fills it.
    std::vector<uint8_t> Saved() {
        std::vector<uint8_t> bytes(static_cast<size_t>(Curves()->GetSaveSize(0)));
        Curves()->Save(bytes.data(), 0);
        return bytes;
    }
    CQorEditView* FrontView() {
        for (CQorEditView* view : Frame().GetViews())
            if (view != nullptr && view->isVisible() && view->GetViewRecord().viewType == QorViewState::kTypeFront)
                return view;
        return nullptr;
    }
    // Two open curves in the middle of the view, a row of four points each, 40 pixels apart.
    void UseCurves(CQorEditView& view) {
        QorCurves& curves = *Curves();
        curves.ClearCurves();
        // The points stand at -60, -20, 20 and 60 pixels from the centre across, the two rows at
        // -30 and 30 down. Degree 1 makes the curve run straight between its points, so a press
        // halfway between two of them lies on the span.
        const QPoint centre(view.width() / 2, view.height() / 2 + 10);
        for (int row = 0; row < 2; ++row) {
            auto* curve = new QorCurve();
            curve->SetDegree(1);
            for (int i = 0; i < 4; ++i) {
                QorControlPoint point;
                point.SetPosition(view.ScreenToWorld(centre.x() - 60 + 40 * i, centre.y() - 30 + 60 * row));
                curve->AddControlPoint(point);
            }
            curves.AddCurve(curve);
        }
    }
    QPoint ScreenOf(CQorEditView& view, const QorVector& p) {
        const std::array<int32_t, 2> at = view.WorldToScreen(p);
        return QPoint(at[0], at[1]);
    }
};

TEST_F(CurvesSmoke, EveryModeAndToolDragsInTheRealViewWithOneRecordPerGesture) {
    Frame().show();
    // The window is up before the curves are placed, because UseCurves reads the view's size and
    // its screen mapping.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    Run("create curves Crv");
    ASSERT_NE(Curves(), nullptr);
    CQorEditView* view = FrontView();
    ASSERT_NE(view, nullptr);
    UseCurves(*view);

    auto* bar = qobject_cast<CQorEditSideToolBar*>(
        Frame().findChild<CQorSizingControlBar*>(QStringLiteral("Side ToolBar"))->GetChildWindow());
    ASSERT_NE(bar, nullptr);
    CQorSideBarTabCtrl* tabs = bar->GetTabs();
    Run("select Crv");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                      tabs->tabBar()->tabRect(CQorEditSideToolBarCurves::kPageIndex).center());
    auto* page = static_cast<CQorEditSideToolBarCurves*>(tabs->GetPage(CQorEditSideToolBarCurves::kPageIndex));
    auto* editor = qobject_cast<CQorEditEditorCurves*>(page->GetHostedWidget());
    ASSERT_NE(editor, nullptr);
    auto& bridge = editor->GetBridge();
    ASSERT_EQ(Global().GetActiveBridge(), &bridge);
    QorStructGlobal* editing = Global().GetEditingState();
    QorHistoryManager& history = Global().GetHistory();

    int changedGestures = 0;
    for (int32_t mode : {CSel::kPoints, CSel::kKnots, CSel::kSpans, CSel::kCurves}) {
        for (int32_t tool : {0, 1, 2, 3, 4, 6, 13, 14}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " tool " << tool);
            // Curve 0 current with its last element selected (the end point, for Add Point).
            bridge.elementMode = mode;
            editing->SetTool(0);
            CSel::SetCurrentCurve(*Curves(), 0);
            QorCurve& curve = *Curves()->GetCurve(0);
            // Curves mode has no element list of its own here, so a point of the current curve is
            // selected instead.
            const int32_t kind = mode == CSel::kCurves ? CSel::kPoints : mode;
            // Sets or clears the flag of every element, so nothing selected in an earlier round
            // stays. With four points only index 3 ends up selected.
            for (int i = 0; i < CSel::ElementCount(curve, kind); ++i)
                CSel::SetElementSelected(curve, kind, i, i == CSel::ElementCount(curve, kind) - 1);
            editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
            editing->SetTool(tool);
            QApplication::processEvents();

            // Press on the second point (Add Point: beside the curve; Insert Point: mid-span).
            const QorVector a = curve.GetControlPoint(1).GetPosition();
            const QorVector b = curve.GetControlPoint(2).GetPosition();
            QPoint press = ScreenOf(*view, a);
            // Curve 0 ends 60 pixels right of the centre, so this press falls 90 pixels right of
            // it and 15 above the row, clear of the curve.
            if (tool == 13)
                press = ScreenOf(*view, curve.GetControlPoint(curve.GetControlPointCount() - 1).GetPosition()) +
                        QPoint(30, -15);
            if (tool == 14)
                press = (ScreenOf(*view, a) + ScreenOf(*view, b)) / 2;
            // Taken after the selection and the tool are set, so that only what the gesture itself
            // does counts as a change.
            const std::vector<uint8_t> before = Saved();
            const int undos = history.GetUndoCount();
            QTest::mousePress(view, Qt::LeftButton, {}, press);
            QTest::mouseMove(view, press + QPoint(6, 4));
            QTest::mouseMove(view, press + QPoint(12, 8));
            QTest::mouseRelease(view, Qt::LeftButton, {}, press + QPoint(12, 8));
            QApplication::processEvents();

            const bool changed = Saved() != before;
            const int added = history.GetUndoCount() - undos;
            // A gesture may leave a record without changing the bytes, but never two records; one
            // that changes the bytes must leave exactly one.
            EXPECT_LE(added, 1);
            if (changed) {
                ++changedGestures;
                EXPECT_EQ(added, 1);
            }
            if (added == 1) {
                Run("undo");
                QApplication::processEvents();
                EXPECT_EQ(Saved(), before);
            }
        }
    }
    // Moves, turns, scales, slides and the added and inserted points changed the curves.
    EXPECT_GE(changedGestures, 12);
    editing->SetTool(0);
}

} // namespace
