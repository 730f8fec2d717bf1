// The polygonal editor in the real main window: opened from the Editors page on an editable cube,
// then on a 20 × 20 grid written into the same surface, and dragged in the front view by mouse in
// every element kind and tool mode. Each gesture that changed the surface is one undo step (two
// when its press changed the selection), the surface stays valid, and the Edit menu's Undo and
// Redo give back the saved bytes before and after it.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"

#include "command/QorScriptManager.h"
#include "core/QorEditMenu.h"
#include "core/QorHistoryManager.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/QorMenuBuilder.h"
#include "ui/bars/CQorSizingControlBar.h"
#include "ui/sidebar/CQorEditSideToolBar.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenuBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <string>
#include <vector>

namespace {

using app_test::EditorSmokeFixture;
namespace PSel = QorPolyEditSelection;

class PolyEditorDragSmoke : public EditorSmokeFixture {
protected:
    // The editor of the polygonal surface of the selected node, opened from the Editors page.
    CQorEditEditorPolygonal* OpenEditor() {
        CQorEditSideToolBarEditors* page = ShowEditorsPage();
        if (page == nullptr || OpenEditorOfKind(*page, QStringLiteral("Polygonal")) < 0)
            return nullptr;
        return dynamic_cast<CQorEditEditorPolygonal*>(page->GetEditorWindow());
    }

    void RunMenu(int32_t commandId) {
        for (QAction* action : Frame().menuBar()->findChildren<QAction*>())
            if (QorMenuBuilder::CommandIdOf(action) == commandId) {
                action->trigger();
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no menu entry " << commandId;
    }
};

std::vector<uint8_t> Saved(const QorSurfacePolygonal& surface) {
    std::vector<uint8_t> bytes(static_cast<size_t>(surface.GetSaveSize(0)));
    surface.Save(bytes.data(), 0);
    return bytes;
}

// Every index of every list inside its list.
bool IsValid(const QorSurfacePolygonal& surface) {
    const int32_t v = surface.GetVertexCount();
    const int32_t t = surface.GetTriangleCount();
    const auto in = [](int32_t i, int32_t count) { return i >= 0 && i < count; };
    for (const QorPolyTriangle& triangle : surface.GetTriangles())
        for (int32_t corner : triangle.vertices)
            if (!in(corner, v))
                return false;
    for (const QorPolyFace& face : surface.GetFaces()) {
        for (int32_t k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
            if (!in(face.vertices[k], v))
                return false;
        for (int32_t k = 0; k < (face.IsQuad() ? 2 : 1); ++k)
            if (!in(face.triangles[k], t))
                return false;
    }
    for (const auto* edges : {&surface.GetTriangleEdges(), &surface.GetFaceEdges()})
        for (const QorPolyEdge& edge : *edges)
            if (!in(edge.vertices[0], v) || !in(edge.vertices[1], v))
                return false;
    for (const QorPolyVertex& vertex : surface.GetVertices())
        if (vertex.next >= v)
            return false;
    return true;
}

// 20 × 20 quads over [-1, 1]² in the plane z = 0, facing the front view.
void BuildGrid(QorSurfacePolygonal& surface) {
    constexpr int32_t n = 21;
    surface.AllocateMesh(n * n, 2 * (n - 1) * (n - 1), (n - 1) * (n - 1), 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            vertices[static_cast<size_t>(y * n + x)].Set(QorVector(-1.0 + 0.1 * x, -1.0 + 0.1 * y, 0.0, 1.0),
                                                         QorVector(), 0, 0, 0);
    int32_t triangle = 0;
    int32_t face = 0;
    for (int32_t y = 0; y + 1 < n; ++y)
        for (int32_t x = 0; x + 1 < n; ++x) {
            const int32_t a = y * n + x;
            const int32_t b = a + 1;
            const int32_t c = a + n + 1;
            const int32_t d = a + n;
            surface.GetTriangles()[static_cast<size_t>(triangle)].Set(a, b, c);
            surface.GetTriangles()[static_cast<size_t>(triangle + 1)].Set(a, c, d);
            surface.GetFaces()[static_cast<size_t>(face++)].SetQuad(a, b, c, d, triangle, triangle + 1);
            triangle += 2;
        }
    surface.BuildEdges();
    surface.ComputeTriangleNormals();
    surface.ComputeVertexNormals();
}

TEST_F(PolyEditorDragSmoke, EveryKindAndToolModeDragIsOneUndoStepThroughTheEditMenu) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    QorWorldNode* root = Global().GetWorld()->GetRoot();
    for (int i = 0; i < root->GetChildCount(); ++i)
        root->GetChild(i)->GetTransform().SetVisible(false);
    for (const char* line : {"create polyCube Box", "trcollapseall"})
        ASSERT_TRUE(Global().GetScriptManager().Execute(line)) << line;
    Global().GetSelection().Clear();
    ASSERT_TRUE(Global().GetScriptManager().Execute("select Box"));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Box", false);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(QorSurfaceTool::GetEditableObject(*node), nullptr);
    CQorEditEditorPolygonal* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    QorSurfacePolygonal* surface = editor->GetSurface();
    ASSERT_NE(surface, nullptr);

    QorHistoryManager& history = Global().GetHistory();
    QorStructGlobal& state = *Global().GetEditingState();
    int changed = 0;
    for (const char* fixture : {"cube", "grid"}) {
        if (std::string(fixture) == "grid") {
            BuildGrid(*surface);
            editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
        }
        // The press lands on vertex 0, a corner of its edges, triangles and faces.
        const QorVector corner = QorMatrix::Transform(node->GetWorldMatrix(), surface->GetVertices()[0].position);
        const auto at = view->WorldToScreen(corner);
        const QPoint press(at[0], at[1]);
        const QPoint to(at[0] + 24, at[1] - 12);
        for (int32_t kind : {PSel::kVertices, PSel::kEdges, PSel::kTriangles, PSel::kFaces}) {
            for (int32_t tool : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) {
                SCOPED_TRACE(std::string(fixture) + " kind " + std::to_string(kind) + " tool " + std::to_string(tool));
                editor->GetBridge().elementMode = kind;
                editor->GetBridge().selectionOperation = PSel::kAdd;
                PSel::ApplyToAll(*surface, kind, PSel::kSelectAll);
                editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
                state.SetTool(tool);
                editor->SelectEditorTool();
                const std::vector<uint8_t> before = Saved(*surface);
                const int undos = history.GetUndoCount();
                QTest::mousePress(view->GetPane(), Qt::LeftButton, Qt::NoModifier, press);
                QTest::mouseMove(view->GetPane(), QPoint(press.x() + 12, press.y() - 6));
                QTest::mouseMove(view->GetPane(), to);
                QTest::mouseRelease(view->GetPane(), Qt::LeftButton, Qt::NoModifier, to);
                QCoreApplication::processEvents();
                ASSERT_TRUE(IsValid(*surface));
                const std::vector<uint8_t> after = Saved(*surface);
                const int added = history.GetUndoCount() - undos;
                if (after == before) {
                    EXPECT_EQ(added, 0);
                    continue;
                }
                ++changed;
                // Add on a selected element keeps the selection: the gesture's own record only.
                ASSERT_EQ(added, 1);
                RunMenu(QorEditMenu::kUndoCommandId);
                EXPECT_TRUE(Saved(*surface) == before);
                RunMenu(QorEditMenu::kRedoCommandId);
                EXPECT_TRUE(Saved(*surface) == after);
                RunMenu(QorEditMenu::kUndoCommandId);
                ASSERT_TRUE(Saved(*surface) == before);
            }
        }
    }
    // Move, rotate, scale, normal, magnets and the face operations change the surface at least.
    EXPECT_GE(changed, 20);
}

} // namespace
