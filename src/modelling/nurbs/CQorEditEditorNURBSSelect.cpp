#include "modelling/nurbs/CQorEditEditorNURBSSelect.h"

#include "core/QorMessageIds.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "scene/QorEditorBridgeNURBS.h"

namespace {

// The tool bars' state messages carry 1.
constexpr int32_t kToolBarParam = 1;
constexpr int32_t kCountParam = 255;

} // namespace

CQorEditEditorNURBSSelect::CQorEditEditorNURBSSelect(CQorEditEditorNURBS& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorNURBSSelect");
    setMinimumHeight(8);
}

void CQorEditEditorNURBSSelect::Refresh(bool redraw) {
    const int32_t mode = editor_.GetBridge().elementMode;
    selected_ = 0;
    total_ = 0;
    if (const QorSurfaceNURBS* surface = editor_.GetSurface()) {
        selected_ = QorNurbsEditSelection::CountSelected(*surface, mode);
        total_ = QorNurbsEditSelection::CountTotal(*surface, mode);
    }
    editor_.Send(QOR_MESSAGE_MODELING_NURBS_SET_SELECT_COUNT, kCountParam, selected_);
    editor_.Send(QOR_MESSAGE_MODELING_NURBS_SET_SELECT_TOTAL, kCountParam, total_);
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorNURBSSelect::ShowCoordinateMode() {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    const bool world = bridge.coordinateMode == 1;
    bridge.state.localShown = world ? 0 : 1;
    editor_.Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_WORLD, kToolBarParam, world ? 1 : 0);
    editor_.Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_LOCAL, kToolBarParam, world ? 0 : 1);
}

void CQorEditEditorNURBSSelect::ShowSelectionMode() {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    const int32_t mode = bridge.elementMode;
    bridge.state.elementModeShown = mode != QorNurbsEditSelection::kNone ? 1 : 0;
    editor_.Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_POINTS, kToolBarParam,
                 mode == QorNurbsEditSelection::kControlPoints ? 1 : 0);
    editor_.Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_PATCHES, kToolBarParam,
                 mode == QorNurbsEditSelection::kPatches ? 1 : 0);
}

void CQorEditEditorNURBSSelect::ShowSelectionOperation() {
    const int32_t operation = editor_.GetBridge().selectionOperation;
    constexpr int32_t kMessages[] = {
        QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_SET, QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_ADD,
        QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_REMOVE, QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_TOGGLE};
    for (int32_t i = 0; i < 4; ++i)
        editor_.Send(kMessages[i], kToolBarParam, i == operation ? 1 : 0);
}

void CQorEditEditorNURBSSelect::OnCoordinateMode(int32_t mode) {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    if (bridge.coordinateMode != mode) {
        bridge.coordinateMode = mode;
        ShowCoordinateMode();
    }
    editor_.UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
}

void CQorEditEditorNURBSSelect::OnSelectionMode(int32_t mode) {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    bridge.elementMode = bridge.elementMode == mode ? QorNurbsEditSelection::kNone : mode;
    ShowSelectionMode();
    editor_.UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
}

void CQorEditEditorNURBSSelect::OnSelectionOperation(int32_t operation) {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    if (operation < 0 || operation > 3 || bridge.selectionOperation == operation)
        return;
    bridge.selectionOperation = operation;
    ShowSelectionOperation();
}

void CQorEditEditorNURBSSelect::OnSelectCommand(int32_t command) {
    // Plain calls: the sanitizer misreads tables of member-function pointers.
    const bool patches = editor_.GetBridge().elementMode == QorNurbsEditSelection::kPatches;
    switch (command) {
    case 0:
        patches ? editor_.SelectAllPatches() : editor_.SelectAllControlPoints();
        break;
    case 1:
        patches ? editor_.UnselectAllPatches() : editor_.UnselectAllControlPoints();
        break;
    case 2:
        patches ? editor_.ToggleAllPatches() : editor_.ToggleAllControlPoints();
        break;
    default:
        break;
    }
}
