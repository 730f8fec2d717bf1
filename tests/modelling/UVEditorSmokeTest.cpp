// The UV editor in the real window: opened by the side bar's Surfaces page ("Edit UVW Mapping") for an
// editable Object with a polygonal and a NURBS surface, and driven in its view by QTest presses, drags
// and releases in every element mode with every tool. Each gesture that changes the layout or the
// selection leaves one record, whose undo gives the surface back.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"
#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "modelling/surfacetools/CQorEditSurfaceToolUVWMapping.h"
#include "modelling/surfacetools/CQorEditSurfaceTools.h"
#include "modelling/uv/CQorEditUVEdit.h"
#include "modelling/uv/QorUVEditorWindows.h"
#include "raster/UVEditorFixture.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceUVUndo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/bars/CQorSizingControlBar.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/sidebar/CQorEditSideToolBar.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

using app_test::AppFixture;

// Opens the UV editor by clicking through the side bar and drags in its view once for each pair of
// element mode and tool. SetUp starts the application, Run builds the scene by script, At turns a
// UV position into a view point and Drag plays the gesture there. The test compares the surface's
// UV state and the undo count before and after each drag, and undoes a change before going on. The
// window must have its final size before At is used, since the mapping depends on it.
class UVEditorSmoke : public AppFixture {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the test does not go on with
    // an application that did not start.
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
    // The script's result is not looked at here. A command that failed shows up later, as with the
    // check that the node Box exists.
    void Run(const char* line) {
        QorString result("Success");
        Global().GetScriptManager().ExecuteWithResult(QorString(line), result);
    }
    // The view point of a UV position.
    static QPoint At(CQorEditUVEdit& window, double u, double v) {
        // The editor's present mapping is asked at each call, in two stages, from UV to normalized
        // and from there to pixels. The casts drop the fraction before 2 is added, so 40.7 becomes
        // 42.
        const QorUVViewMapping& m = window.GetEditor().GetMapping();
        double nx = 0, ny = 0, x = 0, y = 0;
        m.UVToNormalized(u, v, nx, ny);
        m.NormalizedToPixel(nx, ny, x, y);
        return QPoint(static_cast<int>(x) + 2, static_cast<int>(y) + 2);
    }
    static void Drag(QWidget* view, QPoint from, QPoint to) {
        QTest::mouseMove(view, from);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // Four even steps: a drag by (24, -12) passes (6, -3), (12, -6) and (18, -9) on its way.
        // The move events are built by hand to report the left button as held, and sendEvent has
        // the view handle each one before the next is sent.
        for (int i = 1; i <= 4; ++i) {
            const QPoint p = from + (to - from) * i / 4;
            QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
};

TEST_F(UVEditorSmoke, EveryModeAndToolDragsInTheViewWithOneRecordPerChangingGesture) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    Run("create rawcube Box");
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Box", false);
    ASSERT_NE(node, nullptr);
    QorObject* object = QorSurfaceTool::GetEditableObject(*node);
    ASSERT_NE(object, nullptr);
    QorSurfaceInfoList& records = node->GetSurfaceInfos();
    auto* nurbs = new QorSurfaceNURBS(&records);
    // The record is added first because its id links the surface to it. Only then does the object
    // take the surface, link its surfaces to the node and have the stack evaluated.
    nurbs->SetSurfaceInfoId(records.Add(new QorSurfaceInfo(&records, QorSurface::kNURBS, "N")));
    uv_test::AddPatch(*nurbs);
    object->AddSurface(nurbs);
    object->LinkSurfacesToNode();
    node->GetStack().Evaluate();
    Global().GetHistory().Clear();
    Run("select Box");

    auto* bar = qobject_cast<CQorEditSideToolBar*>(
        Frame().findChild<CQorSizingControlBar*>(QStringLiteral("Side ToolBar"))->GetChildWindow());
    ASSERT_NE(bar, nullptr);
    CQorSideBarTabCtrl* tabs = bar->GetTabs();
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    auto* page = qobject_cast<CQorEditSideToolBarSurfaces*>(tabs->GetPage(2));
    ASSERT_NE(page, nullptr);
    auto* panel = qobject_cast<CQorEditSurfaceTools*>(page->GetToolsPanel());
    ASSERT_NE(panel, nullptr);
    // The page is looked up by its type and the button by its text, so the test does not depend on
    // their places in the panel.
    CQorEditSurfaceToolUVWMapping* mapping = nullptr;
    for (int i = 0; i < panel->GetPageCount() && mapping == nullptr; ++i)
        mapping = dynamic_cast<CQorEditSurfaceToolUVWMapping*>(panel->GetToolPage(i));
    ASSERT_NE(mapping, nullptr);
    QPushButton* open = nullptr;
    for (QPushButton* button : mapping->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Edit UVW Mapping"))
            open = button;
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    CQorEditUVEdit* window = GetOpenUVEditor();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), &Frame());
    window->resize(760, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, vantor_test::kWindowWaitMs));
    QorUVEditor& editor = window->GetEditor();
    QWidget* view = window->GetView();
    const int32_t cubeId = object->GetSurface(0)->GetSurfaceInfoId();
    QorHistoryManager& history = Global().GetHistory();

    int changing = 0;
    // Both loops count through the enumerators as integers, so the modes and the tools must each
    // keep consecutive values.
    for (int32_t mode = QorUVEditor::kSurfaces; mode <= QorUVEditor::kPatches; ++mode) {
        for (int32_t tool = QorUVEditor::kSelector; tool <= QorUVEditor::kScale; ++tool) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " tool " << tool);
            editor.elementMode = mode;
            editor.tool = tool;
            // Patch mode works on the NURBS surface and the other modes on the cube, which is the
            // object's first surface.
            editor.currentSurface = mode == QorUVEditor::kPatches ? nurbs->GetSurfaceInfoId() : cubeId;
            window->RefreshButtons();
            QorSurface* surface = editor.GetCurrentSurface();
            ASSERT_NE(surface, nullptr);
            // The press lands on an element of the current surface.
            double u = 0.5, v = 0.5;
            // On the cube the press is aimed at the first vertex's UV position. The NURBS surface
            // keeps the middle of the layout, (0.5, 0.5).
            if (auto* poly = dynamic_cast<QorSurfacePolygonal*>(surface)) {
                u = poly->GetVertices()[0].uvw[0].u;
                v = poly->GetVertices()[0].uvw[0].v;
            }
            const QorSurfaceUVState before = QorSurfaceUVState::Capture(*surface, 0);
            const int records = history.GetUndoCount();
            Drag(view, At(*window, u, v), At(*window, u, v) + QPoint(24, -12));
            // Whether a pair of mode and tool changes something is read from the surface, not
            // listed in advance. The undo count must agree: one record for the whole gesture in
            // spite of its four moves, and none when the state is the same.
            const bool changed = !(QorSurfaceUVState::Capture(*surface, 0) == before);
            EXPECT_EQ(history.GetUndoCount(), records + (changed ? 1 : 0));
            if (!changed)
                continue;
            ++changing;
            // Besides checking the record, the undo gives the next pair the same layout to start
            // from.
            history.Undo();
            EXPECT_TRUE(QorSurfaceUVState::Capture(*surface, 0) == before);
        }
    }
    // Without a minimum the test would also pass if no drag reached the view, since an unchanged
    // surface with no record satisfies the checks in the loop.
    EXPECT_GE(changing, 12);
    window->close();
    // Runs the pending deferred deletions now, as the event loop is not running here, so that the
    // closed window is gone before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GetOpenUVEditor(), nullptr);
}

} // namespace
