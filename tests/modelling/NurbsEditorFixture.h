#pragma once

// The NURBS editor open offscreen on a NURBS sheet added to an editable object, over the real
// engine, its bus and its undo history. The sheet is two 3 × 3 patches of degree 2 sharing a
// column of points: points (u, v) at (100 u, 100 v, 0), u 0 .. 2, v 0 .. 4, index 5 u + v; patch
// 0 holds v 0 .. 2, patch 1 v 2 .. 4, so the points 2, 7 and 12 belong to both.

#include "ShiftKeyInput.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "command/QorKeyState.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/CQorEditEditorNURBSSelect.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorObject.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorRollupControl.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace modelling_test {

using commands_test::CommandsFixture;

// The undo descriptions carry the object's name before " - ", so the tests match their ends.
inline bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class NurbsEditor : public CommandsFixture {
protected:
    static constexpr double kSpacing = 100.0;

    NurbsEditor() {
        for (const char* line : {"create polyCube Box", "trcollapseall"})
            EXPECT_TRUE(Run(line).done) << line;
        QorWorldNode* node = Node();
        auto* sheet = new QorSurfaceNURBS(&node->GetSurfaceInfos());
        BuildTwoPatches(*sheet);
        sheet->SetSurfaceInfoId(node->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, QorSurface::kNURBS, "Sheet")));
        Object()->AddSurface(sheet);
        global.GetHistory().Clear();
        global.GetHistory().SetDepth(256);
        QorEditorTools::Install(global);
        global.GetKeyState().SetInput(&shift);
        bridge = dynamic_cast<QorEditorBridgeNURBS*>(global.GetEditorBridge(QorEditorBridge::kKindNURBS));
        Open();
        listener->messages.clear();
    }
    ~NurbsEditor() override {
        Close();
        global.GetKeyState().SetInput(nullptr);
    }

    // Two patches of degree 2 over a 3 × 5 grid, sharing the column v = 2.
    static void BuildTwoPatches(QorSurfaceNURBS& surface, const std::function<double(int, int)>& height = {}) {
        surface.ClearPatches();
        surface.FreeControlPoints();
        for (int u = 0; u < 3; ++u) {
            for (int v = 0; v < 5; ++v) {
                QorControlPoint point;
                point.SetPosition(QorVector(kSpacing * u, kSpacing * v, height ? height(u, v) : 0.0, 1.0));
                surface.GetControlPoints().push_back(point);
            }
        }
        for (int first : {0, 2}) {
            auto* patch = new QorNURBSPatch(&surface);
            patch->SetDegreeU(2);
            patch->SetDegreeV(2);
            patch->AllocateControlGrid(3, 3);
            for (int u = 0; u < 3; ++u)
                for (int v = 0; v < 3; ++v)
                    patch->SetControlIndex(u, v, 5 * u + first + v);
            surface.AddPatch(patch);
        }
    }

    QorWorldNode* Node() const { return global.GetWorld()->FindNodeByName("Box", false); }
    QorObject* Object() const { return QorSurfaceTool::GetEditableObject(*Node()); }
    QorSurfaceNURBS* Surface() const {
        QorObject* object = Object();
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
            if (auto* surface = dynamic_cast<QorSurfaceNURBS*>(object->GetSurface(i)))
                return surface;
        return nullptr;
    }
    void Open() {
        ASSERT_NE(Node(), nullptr);
        ASSERT_NE(Surface(), nullptr);
        editor = std::make_unique<CQorEditEditorNURBS>(*bridge, Node(), Surface());
        editor->resize(220, 700);
        editor->show();
        QApplication::processEvents();
        global.OpenEditor(QorEditorBridge::kKindNURBS, editor.get(), Node()->GetId(), Surface()->GetSurfaceInfoId());
    }
    void Close() {
        if (editor != nullptr)
            global.CloseEditor();
        editor.reset();
    }

    int Count(int32_t id) const {
        int n = 0;
        for (const auto& m : listener->messages)
            n += m.id == id ? 1 : 0;
        return n;
    }
    std::vector<uint8_t> Saved() const {
        const QorSurfaceNURBS* surface = Surface();
        std::vector<uint8_t> bytes(static_cast<size_t>(surface->GetSaveSize(0)));
        surface->Save(bytes.data(), 0);
        return bytes;
    }
    int Undos() { return global.GetHistory().GetUndoCount(); }
    std::string NewestUndo() {
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        return record != nullptr ? record->GetDescription().ToStdString() : std::string();
    }
    // The selected points or patches of the edited surface.
    std::set<int32_t> Selected(int32_t mode) const {
        namespace S = QorNurbsEditSelection;
        std::set<int32_t> selected;
        const QorSurfaceNURBS& surface = *Surface();
        if (mode == S::kControlPoints) {
            for (int32_t i = 0; i < surface.GetControlPointCount(); ++i)
                if (S::IsSelected(*surface.GetControlPoint(i)))
                    selected.insert(i);
        } else {
            for (int32_t i = 0; i < surface.GetPatchCount(); ++i)
                if (S::IsSelected(*surface.GetPatch(i)))
                    selected.insert(i);
        }
        return selected;
    }
    // Only these elements of the mode are selected, the other mode's none; then shown again.
    void Preselect(int32_t mode, const std::set<int32_t>& elements) {
        namespace S = QorNurbsEditSelection;
        S::ApplyToAll(*Surface(), S::kControlPoints, S::kUnselectAll);
        S::ApplyToAll(*Surface(), S::kPatches, S::kUnselectAll);
        for (int32_t i : elements)
            S::ApplyToElement(*Surface(), mode, i, S::kAdd);
        editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
        listener->messages.clear();
    }
    void SetModes(int32_t mode, int32_t operation, int32_t tool) {
        bridge->elementMode = mode;
        bridge->selectionOperation = operation;
        QorStructGlobal::Global()->SetTool(tool);
        editor->SelectEditorTool();
    }
    // The view brings an open editor up to date after the history performed one of its records.
    void RefreshAfterHistory() { editor->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(QorEditorHistory::kNURBS)); }

    QorEditorBridgeNURBS* bridge = nullptr;
    ShiftKey shift;
    std::unique_ptr<CQorEditEditorNURBS> editor;
};

} // namespace modelling_test
