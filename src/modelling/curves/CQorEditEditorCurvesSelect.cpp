/*
 * Fills a selection page with the curves editor's kinds, modes and counts. The On handlers hand
 * each choice to the editor without keeping it here, and ShowModes reads the modes back from the
 * editor's bridge to set the pressed looks and the title. Refresh works the counts out afresh,
 * sends them and then calls ShowModes.
 */
#include "modelling/curves/CQorEditEditorCurvesSelect.h"

#include "core/QorMessageIds.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"

namespace CS = QorCurvesEditSelection;

namespace {

// Indexed by the bridge's elementMode, so the order has to follow the numbering of the modes, with
// none at 0.
constexpr const char* kModeTitles[] = {"Selected - None", "Selected - Control Points", "Selected - Knots",
                                       "Selected - Spans", "Selected - Curves"};

} // namespace

CQorEditEditorCurvesSelect::CQorEditEditorCurvesSelect(CQorEditEditorCurves& editor, QWidget* parent)
    : CQorEditSelectPage(editor, editor, editor.GetBridge(), parent, "CQorEditEditorCurvesSelect",
                         Naming::kCaptionAndId),
      editor_(editor) {
    AddCoordinateRow();
    AddKindButtons({{kPoints, "Control Points", CS::kPoints},
                    {kKnots, "Knots", CS::kKnots},
                    {kSpans, "Spans", CS::kSpans},
                    {kCurves, "Curves", CS::kCurves}},
                   "Selection");
    AddCountRow();
    AddOperationGroup();
    AddCommandRow(nullptr);
    ConnectButtons();
    // Comes last, since it presses buttons that the Add calls above have to create first.
    ShowModes();
}

void CQorEditEditorCurvesSelect::OnButton(int32_t id) {
    if (!editor_.IsClosing())
        CQorEditSelectPage::OnButton(id);
}

void CQorEditEditorCurvesSelect::OnCoordinateMode(int32_t mode) {
    editor_.SetCoordinateMode(mode);
}

void CQorEditEditorCurvesSelect::OnSelectionMode(int32_t mode) {
    editor_.SetElementMode(mode);
}

void CQorEditEditorCurvesSelect::OnSelectionOperation(int32_t operation) {
    editor_.SetSelectionOperation(operation);
}

void CQorEditEditorCurvesSelect::OnSelectCommand(int32_t command) {
    editor_.RunSelectCommand(command == 0 ? CS::kSelectAll : command == 1 ? CS::kUnselectAll : CS::kToggleAll);
}

void CQorEditEditorCurvesSelect::ShowModes() {
    PressCoordinateMode();
    PressSelectionMode();
    PressSelectionOperation();
    const int32_t mode = editor_.GetBridge().elementMode;
    // A mode outside 0 to 4 takes the title for none instead of reading past the table.
    SetSelectedCaption(kModeTitles[mode >= 0 && mode <= 4 ? mode : 0]);
}

void CQorEditEditorCurvesSelect::Refresh(bool redraw) {
    const int32_t mode = editor_.GetBridge().elementMode;
    const QorCurves* curves = editor_.GetCurves();
    selected_ = 0;
    total_ = 0;
    // Curves mode counts curves and needs no current one; the other modes count elements of the
    // current curve, and without it both counts stay 0.
    if (curves != nullptr && mode == CS::kCurves) {
        selected_ = CS::CountSelected(*curves, editor_.GetCurrentCurve(), mode);
        total_ = curves->GetCurveCount();
    } else if (curves != nullptr && curves->GetCurve(editor_.GetCurrentCurve()) != nullptr) {
        selected_ = CS::CountSelected(*curves, editor_.GetCurrentCurve(), mode);
        total_ = CS::ElementCount(*curves->GetCurve(editor_.GetCurrentCurve()), mode);
    }
    SendCounts(QOR_MESSAGE_MODELING_CURVES_SET_SELECT_COUNT, QOR_MESSAGE_MODELING_CURVES_SET_SELECT_TOTAL);
    ShowModes();
    CQorEditDialog::Refresh(redraw);
}
