// The surface editors as a user works them, in the real main window with OpenGL views: every
// click, drag and key goes to the window at window coordinates, the right-button menus are the
// real popups (answered from a timer: their entries are read, one is clicked or the popup is
// closed), and what the views show is read back as pixels. The engine's surface and the undo
// history say what the gestures did.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "constructors/QorEditableResource.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorHistoryManager.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/CQorEditEditorNURBSTools.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"
#include "modelling/polygonal/CQorEditEditorPolygonalTools.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "modelling/surfacetools/CQorEditSurfaceToolUVWMapping.h"
#include "modelling/surfacetools/CQorEditSurfaceTools.h"
#include "modelling/uv/CQorEditUVEdit.h"
#include "modelling/uv/QorUVEditorWindows.h"
#include "raster/QorUVEditor.h"
#include "ui/controls/CQorImagePreview.h"
#include "raster/QorCurveDisplayMesh.h"
#include "raster/QorEditedSurfaceDisplay.h"
#include "raster/tools/QorEditorTool.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorObject.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceUVUndo.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLDrawCommand.h"
#include "support/UserInput.h"
#include "ui/controls/CQorRollupControl.h"
#include "ui/sidebar/CQorEditSideToolBarCurves.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"

#include <QAbstractButton>
#include <QMenu>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using app_test::BelowTitleStrip;
using app_test::ButtonOf;
using app_test::EditorSmokeFixture;
using app_test::Painted;
using app_test::RightClickMenu;
using app_test::ScreenOf;
using app_test::ShowPage;
using app_test::ShowsColour;
namespace user = vantor_test::user;
namespace PSel = QorPolyEditSelection;

// The side bar's tab of the Surfaces page.
constexpr int kSurfacesTab = 2;
namespace NSel = QorNurbsEditSelection;

// Drives the polygonal, NURBS, curves and UV editors through the real main window with clicks,
// drags and menu choices, then checks the surface data, the undo count and pixels read back from
// the views. A test first calls ShowGLFrontView, which fixes the framing that its screen points
// depend on, then creates and selects a node and opens its editor from the side bar. The gesture
// tests take a state or picture before the drag and compare it after the drag and again after an
// undo. World, selection, history and current tool are shared through Global(), so record and mesh
// counts are compared with a value read just before the gesture.
class EditorsAsAUser : public EditorSmokeFixture {
protected:
    // The main window with OpenGL views, view 0 a wireframe front view at the origin with no grid or
    // axis drawn; null without OpenGL.
    CQorEditView* ShowGLFrontView() {
        if (!ShowActiveMainWindow(1200, 900, false))
            return nullptr;
        QorStructGlobal& editing = *Global().GetEditingState();
        // Grid and axis lines would colour pixels that the tests sample, some of them at the
        // view's centre where the axes cross.
        editing.showFilter.grid = 0;
        editing.showFilter.axis = 0;
        CQorEditView* view = Frame().GetViews()[0];
        QorViewState& state = *view->GetViewState();
        // A software view or another layout order gives null, which the callers assert on. Their
        // drags count on the front view's directions, x to the right and y up.
        if (view->IsSoftware() || state.viewType != QorViewState::kTypeFront)
            return nullptr;
        state.centre = QorVector(0.0, 0.0, 0.0, 1.0);
        state.zoom = QorVector(0.01, 0.01, 0.01, 0.0);
        QorWorldNode* root = Global().GetWorld()->GetRoot();
        // Hides just the nodes that exist now. The node under test is created afterwards and stays
        // visible, so calling this once an editor is open would hide the very thing whose pixels
        // are checked.
        for (int i = 0; i < root->GetChildCount(); ++i)
            root->GetChild(i)->GetTransform().SetVisible(false);
        return view;
    }

    void Run(const std::string& line) {
        // A failed ASSERT in a void helper returns from the helper alone: the test is marked as
        // failed but its next line still runs. The openers therefore check what they find and
        // return null rather than count on the command having worked.
        ASSERT_TRUE(Global().GetScriptManager().Execute(QorString(line.c_str()))) << line;
    }

    // Another view of the layout, of the type, centred on the origin at the front view's zoom; null
    // when the layout has none.
    CQorEditView* FramedView(int32_t type) {
        // The first view of the type wins. A software view of that type is passed over like a
        // missing one, because its picture could not stand for the OpenGL drawing.
        for (CQorEditView* view : Frame().GetViews()) {
            QorViewState* state = view != nullptr ? view->GetViewState() : nullptr;
            if (state == nullptr || state->viewType != type || view->IsSoftware())
                continue;
            // The state is reached through a pointer, so this reframes the view itself. A picture
            // meant as a baseline has to be taken after this call.
            state->centre = QorVector(0.0, 0.0, 0.0, 1.0);
            state->zoom = QorVector(0.01, 0.01, 0.01, 0.0);
            return view;
        }
        return nullptr;
    }

    // Reading the colour from the scheme in use keeps the pixel checks right when a scheme colour
    // changes; a colour written into the tests would not follow it.
    QorColor Scheme(int element) { return Global().GetColorScheme()->GetColor(element); }

    // The polygonal editor on a 2 × 2 × 2 polyCube "Box", opened from the Editors page.
    CQorEditEditorPolygonal* OpenPolygonalOnACube() {
        Run("create polyCube Box");
        Run("trcollapseall");
        // The selection is emptied before the node is selected, so Box alone is selected when the
        // page opens. OpenEditorOfKind clicks the last row of the kind, and a second polygonal
        // surface in the list could be taken instead.
        Global().GetSelection().Clear();
        Run("select Box");
        CQorEditSideToolBarEditors* page = ShowEditorsPage();
        if (page == nullptr || OpenEditorOfKind(*page, QStringLiteral("Polygonal")) < 0)
            return nullptr;
        // The cast gives null when the page hosts no editor or one of another kind, and the tests
        // assert on that. Pending events are run before the return so that work queued by the
        // opening click is done when the test starts.
        auto* editor = dynamic_cast<CQorEditEditorPolygonal*>(page->GetEditorWindow());
        QCoreApplication::processEvents();
        return editor;
    }

    // The NURBS editor on a flat 4 × 4 bicubic sheet over [-0.75, 0.75]² in the node "Edit".
    CQorEditEditorNURBS* OpenNurbsOnASheet() {
        Run("create rawCube Edit");
        QorWorldNode* node = Global().GetWorld()->FindNodeByName("Edit", false);
        QorObject* object = node != nullptr ? QorSurfaceTool::GetEditableObject(*node) : nullptr;
        if (object == nullptr)
            return nullptr;
        // The sheet has to be in the object before the page is shown, because its NURBS row is
        // what gets clicked. Its points lie at -0.75, -0.25, 0.25 and 0.75 along each side, with u
        // as the outer loop, so the first one is the corner (-0.75, -0.75) and the fourth is
        // (-0.75, 0.75).
        AddFlatNurbsSheet(*node, *object);
        Global().GetSelection().Clear();
        Run("select Edit");
        CQorEditSideToolBarEditors* page = ShowEditorsPage();
        if (page == nullptr || OpenEditorOfKind(*page, QStringLiteral("NURBS")) < 0)
            return nullptr;
        auto* editor = dynamic_cast<CQorEditEditorNURBS*>(page->GetEditorWindow());
        QCoreApplication::processEvents();
        return editor;
    }

    // The curves editor on a node "Crv" holding one straight curve through (-0.5, 0), (0, 0), (0.5, 0),
    // opened from the side bar's Curves tab.
    CQorEditEditorCurves* OpenCurvesOnALine() {
        Run("create curves Crv");
        QorWorldNode* node = Global().GetWorld()->FindNodeByName("Crv", false);
        QorCurves* curves = node != nullptr ? QorEditableResource::FindCurves(*node) : nullptr;
        if (curves == nullptr)
            return nullptr;
        auto* curve = new QorCurve();
        // With degree 1 the curve runs in straight segments through its control points, so the
        // points lie on the drawn line.
        curve->SetDegree(1);
        for (int i = 0; i < 3; ++i) {
            QorControlPoint point;
            // For i = 0, 1, 2 this gives x = -0.5, 0 and 0.5. Point 1 is therefore at the origin,
            // the centre of the framed view, where the mesh test clicks.
            point.SetPosition(QorVector(-0.5 + 0.5 * i, 0.0, 0.0, 1.0));
            curve->AddControlPoint(point);
        }
        curves->AddCurve(curve);
        Global().GetSelection().Clear();
        Run("select Crv");
        auto* bar = Frame().findChild<CQorSizingControlBar*>(QStringLiteral("Side ToolBar"));
        auto* side = bar != nullptr ? qobject_cast<CQorEditSideToolBar*>(bar->GetChildWindow()) : nullptr;
        if (side == nullptr)
            return nullptr;
        QTabBar* tabs = side->GetTabs()->tabBar();
        user::Click(tabs, Qt::LeftButton, {}, tabs->tabRect(CQorEditSideToolBarCurves::kPageIndex).center());
        // The cast is unchecked, so kPageIndex has to stay the index of the Curves page in the tab
        // control.
        auto* page =
            static_cast<CQorEditSideToolBarCurves*>(side->GetTabs()->GetPage(CQorEditSideToolBarCurves::kPageIndex));
        CQorEditEditorCurves* editor = nullptr;
        // The predicate stores what it finds while it polls, so the wait ends with the editor set.
        // On a timeout the last cast has left it null, and that null is how the caller learns of
        // the failure; the wait's own result is not needed.
        user::WaitFor([&] { return (editor = qobject_cast<CQorEditEditorCurves*>(page->GetHostedWidget())); });
        QCoreApplication::processEvents();
        return editor;
    }

    // Every view redrawn, each frame waited for.
    void PaintAllViews() {
        // The pictures are dropped; the paints themselves matter, because they bring what the
        // views cache up to date before a test counts mesh builds or overlay commands. Software
        // views are left out.
        for (CQorEditView* view : Frame().GetViews())
            if (view != nullptr && !view->IsSoftware())
                Painted(*view);
    }
};

// Reaches the view's overlay pass, which a paint runs and then executes at once.
class OverlayCommandReader : public CQorEditView {
public:
    using CQorEditView::RunOverlayPass;
};

// The kinds of the draw commands one overlay pass of the view appends, in order, as its last paint
// set the view up; the list is emptied again.
std::vector<int32_t> OverlayCommandKinds(CQorEditView& view, QorDrawingSystem& system) {
    // A pane that is not an OpenGL widget gives an empty list, so a count taken from it is 0.
    auto* pane = dynamic_cast<QOpenGLWidget*>(view.GetPane());
    if (pane == nullptr)
        return {};
    // Outside a paint the widget's context is not current, and the pass may need it. It is
    // released again below, once the list has been read.
    pane->makeCurrent();
    // Commands left from an earlier pass would be counted too, so the list starts empty. The pass
    // is then called through a member pointer: the using-declaration in OverlayCommandReader makes
    // the name accessible, but the pointer still belongs to the base class, so it works on the
    // real view without a reader object or a cast.
    system.ClearDrawList();
    (view.*(&OverlayCommandReader::RunOverlayPass))(&system);
    std::vector<int32_t> kinds;
    // The kinds are copied out as numbers before the list is cleared, so the result does not refer
    // to commands that are gone.
    for (int i = 0; i < system.GetDrawCommandCount(); ++i)
        kinds.push_back(system.GetDrawCommand(i)->GetKind());
    system.ClearDrawList();
    pane->doneCurrent();
    return kinds;
}

int32_t CountOfKind(const std::vector<int32_t>& kinds, int32_t kind) {
    return static_cast<int32_t>(std::count(kinds.begin(), kinds.end(), kind));
}

// Opens three editors one after the other in the same view and right-clicks the same spot each
// time, so the menu that answers depends on the editor that is open and not on the place clicked.
TEST_F(EditorsAsAUser, EveryEditorsMenuOpensFromARightClickInAView) {
    // GTEST_SKIP returns from the test body, so on the offscreen platform no window is shown and
    // no editor opened.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowGLFrontView();
    ASSERT_NE(view, nullptr);
    // 150 pixels right of and below the view's centre, away from the middle where the edited nodes
    // are.
    const QPoint empty(view->GetPane()->width() / 2 + 150, view->GetPane()->height() / 2 + 150);

    CQorEditEditorPolygonal* poly = OpenPolygonalOnACube();
    ASSERT_NE(poly, nullptr);
    // Without a path of entries the call just reads the menu. With one, as further down, it goes
    // through the entries level by level: first the submenu, then the entry in it.
    QStringList entries = RightClickMenu(*view, empty);
    ASSERT_FALSE(entries.isEmpty()) << "no polygonal menu";
    EXPECT_EQ(entries.front(), QStringLiteral("Quick Mode Change"));
    EXPECT_TRUE(entries.contains(QStringLiteral("Editor Mode")));
    // A chosen entry runs: the editor switches to faces.
    RightClickMenu(*view, empty, {QStringLiteral("Editor Mode"), QStringLiteral("Faces")});
    // The mode is read from the editor's bridge, which shows that the entry acted and was not
    // merely clicked.
    EXPECT_EQ(poly->GetBridge().elementMode, PSel::kFaces);
    // The three menus begin with the same entry, so the check of the first entry cannot tell
    // editors apart. Closing this one keeps its menu from answering for the NURBS editor.
    poly->close();
    QCoreApplication::processEvents();

    ASSERT_NE(OpenNurbsOnASheet(), nullptr);
    entries = RightClickMenu(*view, empty);
    ASSERT_FALSE(entries.isEmpty()) << "no NURBS menu";
    EXPECT_EQ(entries.front(), QStringLiteral("Quick Mode Change"));

    ASSERT_NE(OpenCurvesOnALine(), nullptr);
    entries = RightClickMenu(*view, empty);
    ASSERT_FALSE(entries.isEmpty()) << "no curves menu";
    EXPECT_EQ(entries.front(), QStringLiteral("Quick Mode Change"));
    // The UV editor has no right-button menu.
}

// Follows one vertex through a click, a drag and an undo. At each stage it compares the surface's
// data with the colour drawn at the vertex's old and new screen positions, so a change that
// reaches the data but not the display fails as well.
TEST_F(EditorsAsAUser, APolygonalVertexClickedAndDraggedShowsSelectedAndMovedWhileEditing) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowGLFrontView();
    ASSERT_NE(view, nullptr);
    CQorEditEditorPolygonal* editor = OpenPolygonalOnACube();
    ASSERT_NE(editor, nullptr);
    QorSurfacePolygonal* surface = editor->GetSurface();
    ASSERT_NE(surface, nullptr);
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Box", false);
    ASSERT_NE(node, nullptr);
    // The vertex nearest the viewer at the top right corner.
    int32_t corner = -1;
    double best = 0.0;
    for (int32_t v = 0; v < surface->GetVertexCount(); ++v) {
        // The score grows to the right, upwards and towards the viewer, who looks along +z. With
        // corners at ±1, (1, 1, -1) scores 3 and (1, 1, 1) behind it scores 1, although both fall
        // on the same spot of the front view. The first vertex is taken whatever its score, and on
        // a tie the earlier one stays.
        const QorVector p = surface->GetVertices()[static_cast<size_t>(v)].position;
        if (corner < 0 || p.x + p.y - p.z > best) {
            corner = v;
            best = p.x + p.y - p.z;
        }
    }
    ASSERT_GE(corner, 0);
    // The position is read anew on each call, so the same lambda gives the place before the drag,
    // after it and after the undo. Results that must outlast a change are kept as copies, as start
    // and moved are.
    const auto world = [&] {
        return QorMatrix::Transform(node->GetWorldMatrix(),
                                    surface->GetVertices()[static_cast<size_t>(corner)].position);
    };
    // Fixed before anything moves: from now on this is the old place on the screen, and it does
    // not follow the vertex.
    const QPoint from = ScreenOf(*view, world());
    const QorColor selected = Scheme(QorEditedSurfaceDisplay::kSelectedVertices);

    // Vertices from the Select page, then a click on the corner selects it.
    ShowPage(*editor->GetRollup(), CQorEditEditorPolygonal::kPageSelect, *editor->GetSelectPage());
    QAbstractButton* vertices = ButtonOf(*editor->GetSelectPage(), QStringLiteral("Vertices"));
    ASSERT_NE(vertices, nullptr);
    ASSERT_TRUE(user::Reachable(vertices));
    // The kind's button switches it off when it is on.
    if (editor->GetBridge().elementMode != PSel::kVertices)
        user::Click(vertices);
    ASSERT_EQ(editor->GetBridge().elementMode, PSel::kVertices);
    // The selection colour must be absent here first. Otherwise finding it after the click would
    // prove nothing.
    EXPECT_FALSE(ShowsColour(Painted(*view), from, selected));
    user::Click(view->GetPane(), Qt::LeftButton, {}, from);
    ASSERT_TRUE(PSel::IsSelected(surface->GetVertices()[static_cast<size_t>(corner)]));
    const QImage before = Painted(*view);
    EXPECT_TRUE(ShowsColour(before, from, selected)) << "the selected vertex is not drawn selected";

    // Translate from the view's menu, and a drag on the vertex.
    RightClickMenu(*view, from + QPoint(200, 150), {QStringLiteral("Quick Mode Change"), QStringLiteral("Translate")});
    // The drag acts through the tool in the shared editing state, so a menu entry that did not
    // take effect stops the test here and not at a puzzling move check.
    ASSERT_EQ(Global().GetEditingState()->GetTool(), 1);
    QorHistoryManager& history = Global().GetHistory();
    // Counted after the click and the menu choice, so whatever those may have recorded is left out
    // and the difference of 1 belongs to the drag alone.
    const int records = history.GetUndoCount();
    const QorVector start = world();
    // Widget y grows downwards, so -40 is a move up and world y is expected to rise. The 0.1
    // margins below check the direction and a clear move, not an exact distance.
    const QPoint to = from + QPoint(60, -40);
    user::Drag(view->GetPane(), from, to);
    QCoreApplication::processEvents();
    const QorVector moved = world();
    EXPECT_GT(moved.x, start.x + 0.1);
    EXPECT_GT(moved.y, start.y + 0.1);
    EXPECT_EQ(history.GetUndoCount(), records + 1);
    // The gizmo lies over the vertex where it is now.
    EXPECT_FALSE(ShowsColour(Painted(*view), from, selected)) << "the vertex is still drawn where it was";

    history.Undo();
    QCoreApplication::processEvents();
    EXPECT_NEAR(world().x, start.x, 1e-9);
    EXPECT_NEAR(world().y, start.y, 1e-9);
    // The undo is checked in the picture too: the restored numbers alone would not show a display
    // still holding the moved vertex.
    EXPECT_FALSE(ShowsColour(Painted(*view), ScreenOf(*view, moved), selected)) << "the undone move still shows";
}

TEST_F(EditorsAsAUser, ANurbsControlPointClickedAndDraggedShowsSelectedAndMovedWhileEditing) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowGLFrontView();
    ASSERT_NE(view, nullptr);
    CQorEditEditorNURBS* editor = OpenNurbsOnASheet();
    ASSERT_NE(editor, nullptr);
    QorSurfaceNURBS* surface = editor->GetSurface();
    ASSERT_NE(surface, nullptr);
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Edit", false);
    // Point 0 of the grid, the sheet's corner at (-0.75, -0.75): drawn beside the surface, not over it.
    constexpr int32_t kPoint = 0;
    const auto world = [&] {
        return QorMatrix::Transform(node->GetWorldMatrix(),
                                    surface->GetControlPoints()[static_cast<size_t>(kPoint)].GetPosition());
    };
    const QPoint from = ScreenOf(*view, world());
    const QorColor selected = Scheme(QorEditedSurfaceDisplay::kSelectedControlPoints);
    // The mode is set straight on the bridge here; the way through the Select page's buttons is
    // covered by the polygonal tests.
    editor->GetBridge().elementMode = NSel::kControlPoints;
    EXPECT_FALSE(ShowsColour(Painted(*view), from, selected));
    user::Click(view->GetPane(), Qt::LeftButton, {}, from);
    ASSERT_TRUE(NSel::IsSelected(surface->GetControlPoints()[static_cast<size_t>(kPoint)]));
    const QImage before = Painted(*view);
    EXPECT_TRUE(ShowsColour(before, from, selected)) << "the selected point is not drawn selected";

    RightClickMenu(*view, from + QPoint(250, 200), {QStringLiteral("Quick Mode Change"), QStringLiteral("Translate")});
    ASSERT_EQ(Global().GetEditingState()->GetTool(), 1);
    QorHistoryManager& history = Global().GetHistory();
    const int records = history.GetUndoCount();
    const QorVector start = world();
    // Left and down pulls the corner away from the sheet, so its patch sweeps over ground that was
    // outside the old edge at x = -0.75.
    user::Drag(view->GetPane(), from, from + QPoint(-60, 40));
    QCoreApplication::processEvents();
    const QorVector moved = world();
    EXPECT_LT(moved.x, start.x - 0.1);
    EXPECT_EQ(history.GetUndoCount(), records + 1);
    // Left of the sheet's old edge, inside the moved corner's patch; the gizmo lies over the point.
    const QPoint swept =
        ScreenOf(*view, QorMatrix::Transform(node->GetWorldMatrix(), QorVector(-0.85, -0.4, 0.0, 1.0)));
    const QImage after = Painted(*view);
    // pixelColor takes device pixels while screen points are in widget units, so each point is
    // scaled by its own image's ratio: at ratio 2, (100, 50) is read at (200, 100). Comparing with
    // the earlier picture avoids having to know the patch's colour.
    EXPECT_NE(after.pixelColor(swept * after.devicePixelRatio()), before.pixelColor(swept * before.devicePixelRatio()))
        << "the moved patch does not show";
    EXPECT_FALSE(ShowsColour(after, from, selected)) << "the point is still drawn where it was";
    history.Undo();
    QCoreApplication::processEvents();
    EXPECT_NEAR(world().x, start.x, 1e-9);
    // The swept spot must return to exactly its earlier colour, which fails if the patch's display
    // is not rebuilt after the undo.
    const QImage undone = Painted(*view);
    EXPECT_EQ(undone.pixelColor(swept * undone.devicePixelRatio()),
              before.pixelColor(swept * before.devicePixelRatio()))
        << "the undone patch still shows moved";
    EXPECT_FALSE(ShowsColour(undone, ScreenOf(*view, moved), selected)) << "the undone move still shows";
}

// A plane seen face-on from above: the stale node mesh of the edited surface would show its old
// outline, which no other surface hides.
TEST_F(EditorsAsAUser, FacesSelectedFromTheSelectPageExtrudeInTheViewAndUndoInOneStep) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowGLFrontView();
    ASSERT_NE(view, nullptr);
    CQorEditEditorPolygonal* editor = OpenPolygonalOnACube();
    ASSERT_NE(editor, nullptr);
    QorSurfacePolygonal* surface = editor->GetSurface();
    ShowPage(*editor->GetRollup(), CQorEditEditorPolygonal::kPageSelect, *editor->GetSelectPage());
    QAbstractButton* faces = ButtonOf(*editor->GetSelectPage(), QStringLiteral("Faces"));
    ASSERT_NE(faces, nullptr);
    user::Click(faces);
    ASSERT_EQ(editor->GetBridge().elementMode, PSel::kFaces);
    QAbstractButton* all = ButtonOf(*editor->GetSelectPage(), QStringLiteral("All"));
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(user::Reachable(all));
    user::Click(all);
    const int32_t faceCount = surface->GetFaceCount();
    // With every face selected the extrusion has the whole box to work on; a face the All button
    // missed ends the test before the tool is used.
    for (const QorPolyFace& face : surface->GetFaces())
        ASSERT_TRUE(PSel::IsSelected(face));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Box", false);
    ASSERT_NE(node, nullptr);
    const QPoint centre = ScreenOf(*view, node->GetWorldPosition());

    // The Extrude tool from the view's menu; its settings show on the Tools page.
    RightClickMenu(*view, centre + QPoint(250, 200),
                   {QStringLiteral("Quick Mode Change"), QStringLiteral("Extrude Faces")});
    ASSERT_EQ(Global().GetEditingState()->GetTool(), 10);
    CQorEditEditorPolygonalTools* tools = editor->GetToolsPage();
    ASSERT_NE(tools->GetSettings(), nullptr);
    ShowPage(*editor->GetRollup(), CQorEditEditorPolygonal::kPageTools, *tools->GetSettings());
    // A settings panel can exist and still be squeezed to nothing in its rollup page, so its
    // laid-out height is checked as well.
    EXPECT_GT(tools->GetSettings()->height(), 20);

    QorHistoryManager& history = Global().GetHistory();
    const int records = history.GetUndoCount();
    const int32_t vertexCount = surface->GetVertexCount();
    // The faces grow out of the box: the top view's picture changes while the editor is open.
    CQorEditView* top = FramedView(QorViewState::kTypeTop);
    ASSERT_NE(top, nullptr);
    // The strip at the top is cut off because the caption's frame counter changes with every
    // picture, and these images are compared whole. The view has to be framed before this baseline
    // is taken.
    const QImage before = BelowTitleStrip(Painted(*top));
    user::Drag(view->GetPane(), centre, centre + QPoint(0, -60));
    QCoreApplication::processEvents();
    // Growth is enough here, whatever number of faces the tool adds. The exact counts matter after
    // the undo, when faces, vertices and the undo count must all be back where they were after a
    // single step.
    EXPECT_GT(surface->GetFaceCount(), faceCount);
    EXPECT_GT(surface->GetVertexCount(), vertexCount);
    EXPECT_EQ(history.GetUndoCount(), records + 1);
    EXPECT_NE(BelowTitleStrip(Painted(*top)), before) << "the extrusion does not show while editing";
    history.Undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(surface->GetFaceCount(), faceCount);
    EXPECT_EQ(surface->GetVertexCount(), vertexCount);
    EXPECT_EQ(history.GetUndoCount(), records);
    EXPECT_EQ(BelowTitleStrip(Painted(*top)), before) << "the undone extrusion still shows";
}

TEST_F(EditorsAsAUser, APolygonalPlaneDraggedShowsOnlyWhereItIsNowAndBackAfterUndo) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    // Called for its set-up alone: the window, the hidden grid and the hidden older nodes. The
    // test itself works in view 2, which must be the top view, where the plane is seen face-on.
    ASSERT_NE(ShowGLFrontView(), nullptr);
    CQorEditView* view = Frame().GetViews()[2];
    QorViewState& state = *view->GetViewState();
    ASSERT_EQ(state.viewType, QorViewState::kTypeTop);
    ASSERT_FALSE(view->IsSoftware());
    state.centre = QorVector(0.0, 0.0, 0.0, 1.0);
    state.zoom = QorVector(0.01, 0.01, 0.01, 0.0);
    Run("create polyPlane Ground");
    Run("trcollapseall");
    Global().GetSelection().Clear();
    Run("select Ground");
    CQorEditSideToolBarEditors* page = ShowEditorsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_GE(OpenEditorOfKind(*page, QStringLiteral("Polygonal")), 0);
    auto* editor = dynamic_cast<CQorEditEditorPolygonal*>(page->GetEditorWindow());
    ASSERT_NE(editor, nullptr);
    QCoreApplication::processEvents();
    QorSurfacePolygonal* surface = editor->GetSurface();
    ASSERT_NE(surface, nullptr);
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Ground", false);
    ASSERT_NE(node, nullptr);
    // The outline's corners and the middles of its sides, on the screen.
    const auto outline = [&] {
        // The limits start inverted, so the first vertex sets all four. The height is simply that
        // of the last vertex, which is enough for a flat plane.
        double x0 = 1e30, x1 = -1e30, z0 = 1e30, z1 = -1e30, y = 0.0;
        for (const auto& vertex : surface->GetVertices()) {
            const QorVector p = QorMatrix::Transform(node->GetWorldMatrix(), vertex.position);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z), y = p.y;
        }
        const double xm = 0.5 * (x0 + x1), zm = 0.5 * (z0 + z1);
        std::vector<QPoint> points;
        // The order is relied on below: 0 to 3 are the corners, with 0 and 3 opposite each other,
        // and 4 to 7 are the middles of the sides.
        for (const auto& [x, z] :
             {std::pair{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}, {x0, zm}, {x1, zm}, {xm, z0}, {xm, z1}})
            points.push_back(ScreenOf(*view, QorVector(x, y, z, 1.0)));
        return points;
    };
    const std::vector<QPoint> was = outline();
    const QorColor selected = Scheme(QorEditedSurfaceDisplay::kSelectedVertices);

    ShowPage(*editor->GetRollup(), CQorEditEditorPolygonal::kPageSelect, *editor->GetSelectPage());
    QAbstractButton* vertices = ButtonOf(*editor->GetSelectPage(), QStringLiteral("Vertices"));
    ASSERT_NE(vertices, nullptr);
    if (editor->GetBridge().elementMode != PSel::kVertices)
        user::Click(vertices);
    ASSERT_EQ(editor->GetBridge().elementMode, PSel::kVertices);
    QAbstractButton* all = ButtonOf(*editor->GetSelectPage(), QStringLiteral("All"));
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(user::Reachable(all));
    user::Click(all);
    for (const auto& vertex : surface->GetVertices())
        ASSERT_TRUE(PSel::IsSelected(vertex));
    const QImage before = Painted(*view);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ShowsColour(before, was[i], selected)) << "corner " << i;
    // A point on the old outline shows a line; what lies there after the move is the background.
    const QPoint empty(4, view->GetPane()->height() - 4);
    // Sampled near the bottom left corner, away from the plane, so the line test needs no fixed
    // background colour.
    const QColor background = before.pixelColor(empty * before.devicePixelRatio());
    // Whether a pixel next to the point differs from the background.
    const auto onALine = [&](const QImage& image, QPoint at) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Looks at the 3 × 3 pixels around the point, since rounding can put a thin line
                // one pixel off. The channel differences are added up: 10 + 10 + 4 = 24 still
                // passes as background, 10 + 10 + 5 = 25 counts as a line.
                const QColor c = image.pixelColor((at + QPoint(dx, dy)) * image.devicePixelRatio());
                if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                        std::abs(c.blue() - background.blue()) >
                    24)
                    return true;
            }
        return false;
    };
    // Shows that the line test does find the old sides. Without this, the later checks that
    // nothing is left there could pass on a picture in which they were never visible.
    for (size_t i = 4; i < was.size(); ++i)
        ASSERT_TRUE(onALine(before, was[i])) << "side " << i;

    RightClickMenu(*view, empty + QPoint(20, -20), {QStringLiteral("Quick Mode Change"), QStringLiteral("Translate")});
    ASSERT_EQ(Global().GetEditingState()->GetTool(), 1);
    QorHistoryManager& history = Global().GetHistory();
    const int records = history.GetUndoCount();
    const QPoint shift(70, -50);
    // From the gizmo, at the selection's centre.
    const QPoint centre = (was[0] + was[3]) / 2;
    user::Drag(view->GetPane(), centre, centre + shift);
    QCoreApplication::processEvents();
    EXPECT_EQ(history.GetUndoCount(), records + 1);
    const std::vector<QPoint> now = outline();
    // The shift of (70, -50) has a Manhattan length of 120. Asking for more than 60 makes sure
    // that old and new corners are far enough apart for the colour checks not to touch each other.
    ASSERT_GT((now[0] - was[0]).manhattanLength(), 60);
    const QImage after = Painted(*view);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(ShowsColour(after, now[i], selected)) << "moved corner " << i << " not drawn";
        EXPECT_FALSE(ShowsColour(after, was[i], selected)) << "corner " << i << " still drawn where it was";
    }
    // The middles of the old sides that now lie off the moved plane: nothing is drawn there.
    const QRect plane = QRect(now[0], now[3]).normalized().adjusted(-4, -4, 4, 4);
    int leftBehind = 0;
    for (size_t i = 4; i < was.size(); ++i)
        if (!plane.contains(was[i])) {
            ++leftBehind;
            EXPECT_FALSE(onALine(after, was[i])) << "side " << i << " still drawn where it was";
        }
    // Moving right and up uncovers the middles of the old left and bottom sides, while those of
    // the right and top sides end up inside the moved plane. The count also proves that the loop
    // did check something.
    EXPECT_EQ(leftBehind, 2);

    history.Undo();
    QCoreApplication::processEvents();
    const QImage undone = Painted(*view);
    // Both places are checked, since a display could draw the plane back at its old place and
    // still keep the moved one.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(ShowsColour(undone, was[i], selected)) << "undone corner " << i << " not drawn back";
        EXPECT_FALSE(ShowsColour(undone, now[i], selected)) << "undone corner " << i << " still drawn moved";
    }
}

TEST_F(EditorsAsAUser, TheUVEditorOpensFromItsButtonOnTheSurfacesPageAndADragInItsViewIsOneRecord) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    ASSERT_NE(ShowGLFrontView(), nullptr);
    Run("create rawcube Box");
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Box", false);
    ASSERT_NE(node, nullptr);
    QorObject* object = QorSurfaceTool::GetEditableObject(*node);
    ASSERT_NE(object, nullptr);
    Global().GetSelection().Clear();
    Run("select Box");

    auto* bar = Frame().findChild<CQorSizingControlBar*>(QStringLiteral("Side ToolBar"));
    auto* side = qobject_cast<CQorEditSideToolBar*>(bar->GetChildWindow());
    ASSERT_NE(side, nullptr);
    QTabBar* tabs = side->GetTabs()->tabBar();
    user::Click(tabs, Qt::LeftButton, {}, tabs->tabRect(kSurfacesTab).center());
    auto* page = qobject_cast<CQorEditSideToolBarSurfaces*>(side->GetTabs()->GetPage(kSurfacesTab));
    ASSERT_NE(page, nullptr);
    auto* panel = qobject_cast<CQorEditSurfaceTools*>(page->GetToolsPanel());
    ASSERT_NE(panel, nullptr);
    int32_t mappingPage = -1;
    // The page is found by its type, so the test does not depend on the order of the tool pages.
    // The loop stops at the first match, and -1 means there is none.
    for (int i = 0; i < panel->GetPageCount() && mappingPage < 0; ++i)
        if (dynamic_cast<CQorEditSurfaceToolUVWMapping*>(panel->GetToolPage(i)) != nullptr)
            mappingPage = i;
    ASSERT_GE(mappingPage, 0);
    QWidget* mapping = panel->GetToolPage(mappingPage);
    QPushButton* open = ButtonOf<QPushButton>(*mapping, QStringLiteral("Edit UVW Mapping"));
    // The button can exist and still be out of reach in a closed or scrolled-away rollup page. The
    // page that holds the mapping dialog is then brought up and the button looked for again.
    if (open == nullptr || !user::Reachable(open)) {
        CQorRollupControl* rollup = panel->GetRollup();
        ASSERT_NE(rollup, nullptr);
        for (int32_t i = 0; i < rollup->GetPageCount(); ++i)
            if (rollup->GetPage(i)->dialog == mapping)
                ShowPage(*rollup, i, *mapping);
        open = ButtonOf<QPushButton>(*mapping, QStringLiteral("Edit UVW Mapping"));
    }
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(user::Reachable(open));
    user::Click(open);
    CQorEditUVEdit* window = nullptr;
    // The predicate keeps the window it finds. It must also be exposed before the drag, because
    // the mouse events go to its view.
    ASSERT_TRUE(user::WaitFor([&] { return (window = GetOpenUVEditor()) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, vantor_test::kWindowWaitMs));
    QorUVEditor& editor = window->GetEditor();
    // Mode, tool and surface are written straight into the editor's state, so the buttons have to
    // be refreshed afterwards. The surface is named by its info id, and GetCurrentSurface must
    // then resolve it.
    editor.elementMode = QorUVEditor::kSurfaces;
    editor.tool = QorUVEditor::kMove;
    editor.currentSurface = object->GetSurface(0)->GetSurfaceInfoId();
    window->RefreshButtons();
    QorSurface* surface = editor.GetCurrentSurface();
    ASSERT_NE(surface, nullptr);
    auto* poly = dynamic_cast<QorSurfacePolygonal*>(surface);
    ASSERT_NE(poly, nullptr);
    const QorUVViewMapping& m = editor.GetMapping();
    double nx = 0, ny = 0, x = 0, y = 0;
    // A UV position becomes a pixel in two steps, through normalized coordinates. The press is set
    // 2 pixels right of and below the first vertex's pixel.
    m.UVToNormalized(poly->GetVertices()[0].uvw[0].u, poly->GetVertices()[0].uvw[0].v, nx, ny);
    m.NormalizedToPixel(nx, ny, x, y);
    const QPoint from(static_cast<int>(x) + 2, static_cast<int>(y) + 2);
    QWidget* uvView = window->GetView();
    // A captured state can be compared as a whole, so the test notices a change without naming
    // which coordinates should move, and after the undo it demands exact equality.
    const QorSurfaceUVState uvBefore = QorSurfaceUVState::Capture(*surface, 0);
    QorHistoryManager& history = Global().GetHistory();
    const int records = history.GetUndoCount();
    user::Drag(uvView, from, from + QPoint(40, -30));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QorSurfaceUVState::Capture(*surface, 0) == uvBefore);
    EXPECT_EQ(history.GetUndoCount(), records + 1);
    history.Undo();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QorSurfaceUVState::Capture(*surface, 0) == uvBefore);
    window->close();
    // Delivers a deferred delete that closing may have posted. The window, its editor and its view
    // must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST_F(EditorsAsAUser, TheCurvesEditorDrawsItsCurvesAsOneCachedMeshRebuiltOnlyWhenTheSelectionChanges) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowGLFrontView();
    ASSERT_NE(view, nullptr);
    CQorEditEditorCurves* editor = OpenCurvesOnALine();
    ASSERT_NE(editor, nullptr);
    if (editor->GetBridge().elementMode != QorCurvesEditSelection::kPoints)
        editor->SetElementMode(QorCurvesEditSelection::kPoints);
    QorDrawingSystem* system = Global().GetDrawingSystem();
    ASSERT_NE(system, nullptr);

    // One edited-curves command, no command per point or segment.
    const std::vector<int32_t> kinds = OverlayCommandKinds(*view, *system);
    // One command for all the curves shows that they are drawn as a single mesh; drawing the
    // points one by one would show up as point commands in the next check.
    EXPECT_EQ(CountOfKind(kinds, QorGLDrawCommand::kEditedCurves), 1);
    EXPECT_EQ(CountOfKind(kinds, QorGLDrawCommand::kPoints), 0);

    // The mesh reaches the screen: the middle control point in "Control Points".
    const QPoint middle = ScreenOf(*view, QorVector(0.0, 0.0, 0.0, 1.0));
    EXPECT_TRUE(ShowsColour(Painted(*view), middle, Scheme(QorCurveDisplay::kControlPoints)));

    // Redraws build nothing; a click that selects the point builds the mesh once for the four views.
    PaintAllViews();
    // Read after one full round of paints, when each view has had its chance to build. The count
    // is a running total, so only differences from here on mean anything.
    const int64_t builds = system->GetMeshBuildCount();
    PaintAllViews();
    EXPECT_EQ(system->GetMeshBuildCount(), builds);
    user::Click(view->GetPane(), Qt::LeftButton, {}, middle);
    QorCurves* curves = editor->GetCurves();
    ASSERT_NE(curves, nullptr);
    EXPECT_NE(curves->GetCurve(0)->ControlPointAt(1).flags & QorCurvesEditSelection::kSelected, 0u);
    PaintAllViews();
    // Exactly one more: the views share the rebuilt mesh. A mesh built per view would add one for
    // each view, and an old mesh drawn again would add none.
    EXPECT_EQ(system->GetMeshBuildCount(), builds + 1);

    EXPECT_TRUE(ShowsColour(Painted(*view), middle, Scheme(QorCurveDisplay::kSelectedControlPoints)));
}

TEST_F(EditorsAsAUser, ABendToolChosenOnTheToolBarShowsItsGizmoAtOnceInBothSurfaceEditors) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    CQorEditView* view = ShowGLFrontView();
    ASSERT_NE(view, nullptr);
    QorDrawingSystem* system = Global().GetDrawingSystem();
    ASSERT_NE(system, nullptr);
    for (const char* kind : {"Polygonal", "NURBS"}) {
        SCOPED_TRACE(kind);
        QWidget* editor = nullptr;
        // Compared as a std::string, because == on two char pointers would compare addresses and
        // not the text.
        if (std::string(kind) == "Polygonal") {
            CQorEditEditorPolygonal* poly = OpenPolygonalOnACube();
            ASSERT_NE(poly, nullptr);
            poly->SelectAllVertices();
            editor = poly;
        } else {
            CQorEditEditorNURBS* nurbs = OpenNurbsOnASheet();
            ASSERT_NE(nurbs, nullptr);
            nurbs->SelectAllControlPoints();
            editor = nurbs;
        }
        PaintAllViews();
        // The baseline is taken with everything selected but before the tool is chosen, so handles
        // already shown are not credited to the bend tool.
        const int32_t handles = CountOfKind(OverlayCommandKinds(*view, *system), QorGLDrawCommand::kGizmoMesh);

        QWidget* bar = Frame().GetModellingBarDialog();
        ASSERT_NE(bar, nullptr);
        auto* bend = bar->findChild<QAbstractButton*>(QStringLiteral("Bend Tool"));
        ASSERT_NE(bend, nullptr);
        ASSERT_TRUE(user::Reachable(bend));
        // Read before the click, so a frame painted while the click is being handled counts as the
        // redraw waited for.
        const int before = view->GetFrameCounter();
        user::Click(bend);
        EXPECT_EQ(Global().GetEditingState()->GetTool(), 15);
        // The click alone redraws the views, and the frame shows the tool's centre handle.
        EXPECT_TRUE(user::WaitFor([&] { return view->GetFrameCounter() > before; }, 5000));
        EXPECT_GT(CountOfKind(OverlayCommandKinds(*view, *system), QorGLDrawCommand::kGizmoMesh), handles);

        // The tool lives in the shared editing state and would outlast the editor. Left on, its
        // handles would already be in the NURBS round's baseline, and the check for additional
        // ones would fail.
        Global().GetEditingState()->SetTool(0);
        editor->close();
        QCoreApplication::processEvents();
    }
}
