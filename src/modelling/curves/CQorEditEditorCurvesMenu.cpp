// The curves editor's right-button menu: built fresh at each opening, shown, and its choice run.

#include "modelling/curves/CQorEditEditorCurves.h"

#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "engine/QorGlobal.h"
#include "modelling/curves/QorCurvesContextMenu.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "raster/QorEditorView.h"
#include "raster/QorViewContextMenu.h"
#include "scene/QorCurve.h"
#include "scene/QorCurveEditOperations.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorStructGlobal.h"
#include "ui/QorContextMenuRun.h"

#include <QPoint>
#include <QWidget>

namespace M = QorCurvesContextMenu;
namespace Op = QorCurveEditOperations;

// Returns true in every case, also when the click is ignored because the editor is not ready, is
// closing or got no view.
bool CQorEditEditorCurves::ViewRButtonUp(QorEditorView* view, const QorViewEvent& event) {
    if (!ready_ || closing_ || view == nullptr)
        return true;
    // The menu opens at the click: the view's own point carried to the screen.
    QPoint global(event.x, event.y);
    if (auto* widget = dynamic_cast<QWidget*>(view))
        global = widget->mapToGlobal(global);
    ShowContextMenu(view, global.x(), global.y());
    return true;
}

// Builds the tree and prepares it twice: the view's part first, if a view, the globals and a world
// exist, then the editor's own entries from a snapshot of its state. The caller supplies viewMenu
// because RunMenuCommand needs the same prepared object once the user has chosen.
std::unique_ptr<QorMenuItem> CQorEditEditorCurves::BuildContextMenu(QorEditorView* view, QorViewContextMenu& viewMenu) {
    std::unique_ptr<QorMenuItem> tree = M::BuildTree();
    QorGlobal* global = QorGlobal::Get();
    QorStructGlobal* editing = QorStructGlobal::Global();
    if (view != nullptr && global != nullptr && editing != nullptr && global->GetWorld() != nullptr)
        viewMenu.Prepare(*tree, view->GetViewRecord(), *editing, *global->GetWorld());

    M::State state;
    if (editing != nullptr) {
        state.tool = editing->GetTool();
        state.pivotLocked = editing->pivotLock != 0;
        state.showAxis = editing->showFilter.axis != 0;
    }
    state.coordinateMode = bridge_.coordinateMode;
    state.elementMode = bridge_.elementMode;
    state.selectionOperation = bridge_.selectionOperation;
    state.showSelected = bridge_.state.showSelected;
    state.showUnselected = bridge_.state.showUnselected;
    state.quality = bridge_.state.displayQuality;
    // Without a current curve the curve fields keep their defaults and hasCurve is not set here.
    if (const QorCurve* curve = CurrentCurve()) {
        state.hasCurve = true;
        state.degree = curve->GetDegree();
        state.parametrization = curve->GetParametrization();
        state.knotType = curve->GetKnotType();
        state.pointCount = curve->GetControlPointCount();
        state.point = Op::SingleSelectedPoint(*curve);
        // The weight is read only for a single selected point; a negative index stands for none or
        // several and must not be used to look up a point.
        if (state.point >= 0)
            state.weight = curve->ControlPointAt(state.point).weight;
        state.knot = Op::SingleSelectedKnot(*curve);
        state.knotDownFree = Op::CanStepKnot(*curve, -1);
        state.knotUpFree = Op::CanStepKnot(*curve, 1);
    }
    M::Prepare(*tree, state);
    return tree;
}

// Popup returns the chosen id, and the tree is released before the command runs, since the id is
// all that is needed from it. viewMenu has to live on until RunMenuCommand is done.
void CQorEditEditorCurves::ShowContextMenu(QorEditorView* view, int32_t globalX, int32_t globalY) {
    QorViewContextMenu viewMenu;
    std::unique_ptr<QorMenuItem> tree = BuildContextMenu(view, viewMenu);
    const int32_t id = QorContextMenuRun::Popup(*tree, QorGetCommandTable(), QPoint(globalX, globalY));
    tree.reset();
    RunMenuCommand(view, viewMenu, id);
}

// Sends an id to one of three places: the editor's own commands from kLocal to kLast, then the
// view's menu, then the general command table. An id of 0 or less runs nothing, and closing_ is
// tested here too because the menu was open since ViewRButtonUp tested it.
void CQorEditEditorCurves::RunMenuCommand(QorEditorView* view, const QorViewContextMenu& viewMenu, int32_t id) {
    if (id <= 0 || closing_)
        return;
    if (id >= M::kLocal && id <= M::kLast) {
        switch (id) {
        case M::kLocal:
        case M::kWorld:
            // Where a setter takes a number, it is the id's distance from the first id of its
            // block, so kLocal gives mode 0. The ids within a block must keep their order.
            SetCoordinateMode(id - M::kLocal);
            return;
        case M::kSelectAll:
        case M::kSelectNone:
        case M::kSelectToggle:
            RunSelectCommand(id - M::kSelectAll);
            return;
        case M::kPointIndexUp:
        case M::kPointIndexDown:
            StepPoint(id == M::kPointIndexUp ? 1 : -1);
            return;
        case M::kWeightUp:
        case M::kWeightDown:
            // One step doubles or halves the weight, so a step up followed by a step down gives
            // the old weight again: 1 to 2 and back to 1.
            ScaleWeight(id == M::kWeightUp ? 2.0 : 0.5);
            return;
        case M::kPointsDelete:
            DeletePoints();
            return;
        case M::kPointsSplit:
            SplitPoints();
            return;
        case M::kKnotIndexUp:
        case M::kKnotIndexDown:
            StepKnot(id == M::kKnotIndexUp ? 1 : -1);
            return;
        case M::kKnotDelete:
            DeleteKnot();
            return;
        case M::kInsertCenter:
            InsertCenterPoints();
            return;
        case M::kSplitCurves:
            SplitCurves();
            return;
        case M::kDegreeUp:
        case M::kDegreeDown:
            StepDegree(id == M::kDegreeUp ? 1 : -1);
            return;
        case M::kCurvesDelete:
            DeleteCurves();
            return;
        case M::kReverse:
            ReverseCurves();
            return;
        case M::kFlatten:
            FlattenCurves();
            return;
        case M::kAttachMove:
        case M::kAttachBridge:
            // The bridge setting must be in place before the attach starts. The pages are
            // refreshed in between so that the "Bridge Curves" box shows the choice made in the
            // menu.
            SetBridgeCurves(id == M::kAttachBridge);
            RefreshPages(true);
            StartAttach();
            return;
        default:
            break;
        }
        // Element modes count from 1, hence the added 1: the third entry, kModePoints + 2, sets
        // mode 3. The blocks below count from 0, so kDisplaySwitch + 7 toggles switch 7.
        if (id >= M::kModePoints && id < M::kModePoints + 4)
            SetElementMode(id - M::kModePoints + 1);
        else if (id >= M::kOperationSet && id < M::kOperationSet + 4)
            SetSelectionOperation(id - M::kOperationSet);
        else if (id >= M::kUniform && id < M::kUniform + 3)
            SetParametrization(id - M::kUniform);
        else if (id >= M::kOpen && id < M::kOpen + 3)
            SetKnotType(id - M::kOpen);
        else if (id >= M::kDisplaySwitch && id < M::kDisplaySwitch + 10)
            ToggleDisplaySwitch(id - M::kDisplaySwitch);
        else if (id >= M::kQualityLow && id <= M::kLast)
            SetDisplayQuality(id - M::kQualityLow);
        // An id in the editor's range that matches no block ends here and is not offered to the
        // view's menu or the command table.
        return;
    }
    QorGlobal* global = QorGlobal::Get();
    QorViewState* record = view != nullptr ? view->GetEditableViewRecord() : nullptr;
    // Starts as kCommand, so that without a view or its record the id still goes to the command
    // table.
    QorViewContextMenu::Outcome outcome = QorViewContextMenu::kCommand;
    if (record != nullptr)
        outcome = viewMenu.Choose(id, *record, global != nullptr ? &global->GetSelection() : nullptr);
    // Only Choose can give this outcome, and it runs only with a record taken from the view, so
    // view is not null here.
    if (outcome == QorViewContextMenu::kViewChanged) {
        view->Redraw(true);
        return;
    }
    // Any other outcome of Choose needs no further work and runs no command.
    if (outcome == QorViewContextMenu::kCommand)
        QorContextMenuRun::RunCommand(QorGetCommandTable(), id, "CQorEditEditorCurves");
}
