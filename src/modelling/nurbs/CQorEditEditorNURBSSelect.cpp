/*
 * Fills the shared select page with the NURBS modes and reports its state to the tool bars.
 * Refresh counts the elements of the current mode and sends the counts, while the Show methods
 * read the bridge, record there what is shown and send the matching messages. The commands go the
 * other way, from the page to the editor's selection calls. The mode is read from the bridge each
 * time and not kept here, so the page follows a mode set elsewhere once its Show methods run.
 */
#include "modelling/nurbs/CQorEditEditorNURBSSelect.h"

#include "core/QorMessageIds.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "scene/QorEditorBridgeNURBS.h"

namespace {

// The tool bar's state messages carry 1.
constexpr int32_t kNurbsSelectToolBarParam = 1;

} // namespace

// The editor and the shared page each define this constant; the build stops if the two values
// drift apart.
static_assert(CQorEditEditorNURBS::kSelectionChanged == CQorEditSelectPage::kSelectionChanged);

CQorEditEditorNURBSSelect::CQorEditEditorNURBSSelect(CQorEditEditorNURBS& editor, QWidget* parent)
    : CQorEditSelectPage(editor, editor, editor.GetBridge(), parent, "CQorEditEditorNURBSSelect", Naming::kId),
      editor_(editor) {
    AddCoordinateRow();
    AddKindButtons({{kControlPoints, "Control Points", QorNurbsEditSelection::kControlPoints},
                    {kPatches, "Patches", QorNurbsEditSelection::kPatches}},
                   nullptr);
    AddCountRow();
    AddOperationGroup();
    AddCommandRow("Selection");
    ConnectButtons();
    ShowCounts();
}

QString CQorEditEditorNURBSSelect::GetCountText() const {
    // Reads like "3 of 12", from the counts of the last Refresh.
    return QString::number(selected_) + " of " + QString::number(total_);
}

void CQorEditEditorNURBSSelect::OnOK() {
    setFocus(Qt::OtherFocusReason);
}

void CQorEditEditorNURBSSelect::Refresh(bool redraw) {
    const int32_t mode = editor_.GetBridge().elementMode;
    // Cleared first, so that without a surface the page reports 0 of 0 and not the counts of the
    // surface shown before. Both counting functions also give 0 when no mode is on.
    selected_ = 0;
    total_ = 0;
    if (const QorSurfaceNURBS* surface = editor_.GetSurface()) {
        selected_ = QorNurbsEditSelection::CountSelected(*surface, mode);
        total_ = QorNurbsEditSelection::CountTotal(*surface, mode);
    }
    SendCounts(QOR_MESSAGE_MODELING_NURBS_SET_SELECT_COUNT, QOR_MESSAGE_MODELING_NURBS_SET_SELECT_TOTAL);
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorNURBSSelect::ShowCoordinateMode() {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    // Coordinate mode 1 is world, and any other value counts as local here.
    bridge.state.localShown = bridge.coordinateMode == 1 ? 0 : 1;
    ShowCoordinateModeTo(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_WORLD,
                         QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_LOCAL);
}

void CQorEditEditorNURBSSelect::ShowSelectionMode() {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    const int32_t mode = bridge.elementMode;
    PressSelectionMode();
    SetSelectedCaption(mode == QorNurbsEditSelection::kControlPoints ? "Selected - Control Points"
                       : mode == QorNurbsEditSelection::kPatches     ? "Selected - Patches"
                                                                     : "Selected - None");
    // Records only whether a mode is on, not which one.
    bridge.state.elementModeShown = mode != QorNurbsEditSelection::kNone ? 1 : 0;
    // Both messages go out on each call, so the button of the mode just left is released: in patch
    // mode points get 0 and patches 1, and with no mode both get 0.
    editor_.Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_POINTS, kNurbsSelectToolBarParam,
                 mode == QorNurbsEditSelection::kControlPoints ? 1 : 0);
    editor_.Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_PATCHES, kNurbsSelectToolBarParam,
                 mode == QorNurbsEditSelection::kPatches ? 1 : 0);
}

void CQorEditEditorNURBSSelect::ShowSelectionOperation() {
    // Set, add, remove, toggle: the same order as the selection operation numbers 0 to 3 that the
    // context menu marks.
    constexpr int32_t kMessages[] = {
        QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_SET, QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_ADD,
        QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_REMOVE, QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_TOGGLE};
    ShowSelectionOperationTo(kMessages);
}

// Commands 0, 1 and 2 are all, none and toggle; other numbers are ignored. A mode other than
// patches, no mode included, acts on the control points.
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
