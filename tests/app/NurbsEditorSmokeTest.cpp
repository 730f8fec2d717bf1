// The NURBS editor in the real main window: opened from the Editors page on an editable object
// holding a 4 × 4 bicubic patch and a closed cylinder patch, then dragged in the front view by
// mouse in every tool mode, for control points and for patches. Each gesture that changed the
// surface is one undo step, and undoing it gives the saved bytes back.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"

#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"

#include <QCoreApplication>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace {

using app_test::EditorSmokeFixture;
namespace NSel = QorNurbsEditSelection;

class NurbsEditorSmoke : public EditorSmokeFixture {
protected:
    // A patch of nu × nv new points made by position(u, v).
    template <typename F> static void AddPatch(QorSurfaceNURBS& surface, int nu, int nv, int typeU, F&& position) {
        const int first = surface.GetControlPointCount();
        for (int u = 0; u < nu; ++u) {
            for (int v = 0; v < nv; ++v) {
                QorControlPoint point;
                point.SetPosition(position(u, v));
                surface.GetControlPoints().push_back(point);
            }
        }
        auto* patch = new QorNURBSPatch(&surface);
        patch->SetKnotTypeU(typeU);
        patch->AllocateControlGrid(nu, nv);
        for (int u = 0; u < nu; ++u)
            for (int v = 0; v < nv; ++v)
                patch->SetControlIndex(u, v, first + u * nv + v);
        surface.AddPatch(patch);
    }
    QorSurfaceNURBS* Sheet() {
        QorWorldNode* node = Global().GetWorld()->FindNodeByName("Edit", false);
        QorObject* object = node != nullptr ? QorSurfaceTool::GetEditableObject(*node) : nullptr;
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
            if (auto* surface = dynamic_cast<QorSurfaceNURBS*>(object->GetSurface(i)))
                return surface;
        return nullptr;
    }
    std::vector<uint8_t> Saved() {
        const QorSurfaceNURBS* surface = Sheet();
        std::vector<uint8_t> bytes(static_cast<size_t>(surface->GetSaveSize(0)));
        surface->Save(bytes.data(), 0);
        return bytes;
    }
};

TEST_F(NurbsEditorSmoke, EveryToolModeDragsPointsAndPatchesAsOneUndoStep) {
    CQorEditView* view = ShowFrontView();
    ASSERT_NE(view, nullptr);
    QorWorldNode* root = Global().GetWorld()->GetRoot();
    for (int i = 0; i < root->GetChildCount(); ++i)
        root->GetChild(i)->GetTransform().SetVisible(false);
    ASSERT_TRUE(Global().GetScriptManager().Execute("create rawCube Edit"));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Edit", false);
    ASSERT_NE(node, nullptr);
    QorObject* object = QorSurfaceTool::GetEditableObject(*node);
    ASSERT_NE(object, nullptr);
    auto* sheet = new QorSurfaceNURBS(&node->GetSurfaceInfos());
    AddPatch(*sheet, 4, 4, QorNURBSPatch::kClampedKnots,
             [](int u, int v) { return QorVector(-0.75 + 0.5 * u, -0.75 + 0.5 * v, 0.0, 1.0); });
    AddPatch(*sheet, 4, 4, QorNURBSPatch::kClosedKnots, [](int u, int v) {
        const double a = u * 3.14159265358979 / 2.0;
        return QorVector(1.5 + 0.3 * std::cos(a), -0.75 + 0.5 * v, 0.3 * std::sin(a), 1.0);
    });
    sheet->SetSurfaceInfoId(node->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, QorSurface::kNURBS, "Sheet")));
    object->AddSurface(sheet);
    node->GetStack().Evaluate();
    // Chosen again, so that the side bar lists the new surface.
    Global().GetSelection().Clear();
    ASSERT_TRUE(Global().GetScriptManager().Execute("select Edit"));

    CQorEditSideToolBarEditors* page = ShowEditorsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_GE(OpenEditorOfKind(*page, QStringLiteral("NURBS")), 0);
    auto* editor = dynamic_cast<CQorEditEditorNURBS*>(page->GetEditorWindow());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetSurface(), Sheet());

    QorHistoryManager& history = Global().GetHistory();
    QorStructGlobal& state = *Global().GetEditingState();
    // The press lands on point 5 of the bicubic patch, a sample of that patch as well.
    const auto at = view->WorldToScreen(QorVector(-0.25, -0.25, 0.0, 1.0));
    const QPoint press(at[0], at[1]);
    const QPoint to(at[0] + 24, at[1] - 12);
    int changed = 0;
    for (int32_t mode : {NSel::kControlPoints, NSel::kPatches}) {
        for (int32_t tool : {1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(tool));
            editor->GetBridge().elementMode = mode;
            mode == NSel::kPatches ? editor->SelectAllPatches() : editor->SelectAllControlPoints();
            // Add on a selected element keeps the selection as it is.
            editor->GetBridge().selectionOperation = NSel::kAdd;
            state.SetTool(tool);
            editor->SelectEditorTool();
            const std::vector<uint8_t> before = Saved();
            const int undos = history.GetUndoCount();
            QTest::mousePress(view->GetPane(), Qt::LeftButton, Qt::NoModifier, press);
            QTest::mouseMove(view->GetPane(), QPoint(press.x() + 12, press.y() - 6));
            QTest::mouseMove(view->GetPane(), to);
            QTest::mouseRelease(view->GetPane(), Qt::LeftButton, Qt::NoModifier, to);
            if (Saved() == before) {
                EXPECT_EQ(history.GetUndoCount(), undos);
                continue;
            }
            ++changed;
            ASSERT_EQ(history.GetUndoCount(), undos + 1);
            const std::string name = CQorEditEditorNURBS::DragRecordName(tool);
            EXPECT_NE(history.GetUndoAt(0)->GetDescription().ToStdString().find(" - " + name), std::string::npos)
                << history.GetUndoAt(0)->GetDescription().ToStdString();
            history.Undo();
            QCoreApplication::processEvents();
            EXPECT_EQ(Saved(), before);
        }
    }
    // Move, rotate, scale and move normal change the surface in both modes at least.
    EXPECT_GE(changed, 8);
}

} // namespace
