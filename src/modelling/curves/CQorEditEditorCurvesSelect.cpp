#include "modelling/curves/CQorEditEditorCurvesSelect.h"

#include "core/QorMessageIds.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "modelling/curves/QorCurvesPageControls.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "ui/controls/CQorPushButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace S = QorCurvesEditSelection;

namespace {

constexpr int32_t kCountParam = 255;

constexpr int32_t kModeButtons[] = {CQorEditEditorCurvesSelect::kPoints, CQorEditEditorCurvesSelect::kKnots,
                                    CQorEditEditorCurvesSelect::kSpans, CQorEditEditorCurvesSelect::kCurves};
constexpr int32_t kOperationButtons[] = {CQorEditEditorCurvesSelect::kSet, CQorEditEditorCurvesSelect::kAdd,
                                         CQorEditEditorCurvesSelect::kRemove, CQorEditEditorCurvesSelect::kToggle};
constexpr const char* kModeTitles[] = {"Selected - None", "Selected - Control Points", "Selected - Knots",
                                       "Selected - Spans", "Selected - Curves"};

} // namespace

CQorEditEditorCurvesSelect::CQorEditEditorCurvesSelect(CQorEditEditorCurves& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorCurvesSelect");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* coordinates = new QGroupBox("Coordinate System", this);
    auto* coordinateRow = new QHBoxLayout(coordinates);
    coordinateRow->addWidget(AddButton(kLocal, "Local"));
    coordinateRow->addWidget(AddButton(kWorld, "World"));
    layout->addWidget(coordinates);

    auto* modes = new QGroupBox("Selection", this);
    auto* modeGrid = new QGridLayout(modes);
    modeGrid->addWidget(AddButton(kPoints, "Control Points"), 0, 0);
    modeGrid->addWidget(AddButton(kKnots, "Knots"), 0, 1);
    modeGrid->addWidget(AddButton(kSpans, "Spans"), 1, 0);
    modeGrid->addWidget(AddButton(kCurves, "Curves"), 1, 1);
    layout->addWidget(modes);

    selectedGroup_ = new QGroupBox(kModeTitles[0], this);
    auto* counts = new QHBoxLayout(selectedGroup_);
    selectedField_ = QorCurvesPageControls::ReadOnlyNumber(selectedGroup_, "Selected");
    totalField_ = QorCurvesPageControls::ReadOnlyNumber(selectedGroup_, "of");
    counts->addWidget(selectedField_);
    counts->addWidget(new QLabel("of", selectedGroup_));
    counts->addWidget(totalField_);
    layout->addWidget(selectedGroup_);

    auto* operations = new QGroupBox("Selection Mode", this);
    auto* operationGrid = new QGridLayout(operations);
    operationGrid->addWidget(AddButton(kSet, "Set"), 0, 0);
    operationGrid->addWidget(AddButton(kAdd, "Add"), 0, 1);
    operationGrid->addWidget(AddButton(kRemove, "Remove"), 1, 0);
    operationGrid->addWidget(AddButton(kToggle, "Toggle"), 1, 1);
    layout->addWidget(operations);

    auto* commands = new QHBoxLayout;
    commands->addWidget(AddButton(kAll, "All"));
    commands->addWidget(AddButton(kNone, "None"));
    commands->addWidget(AddButton(kInvert, "Toggle"));
    layout->addLayout(commands);

    for (int32_t i = 0; i < buttonCount_; ++i) {
        const int32_t id = ids_[static_cast<size_t>(i)];
        connect(buttons_[static_cast<size_t>(i)], &CQorPushButton::clicked, this, [this, id] { OnButton(id); });
    }
    ShowModes();
}

CQorPushButton* CQorEditEditorCurvesSelect::AddButton(int32_t id, const char* caption) {
    auto* button = new CQorPushButton(caption, this, id);
    button->setObjectName(QString("%1 %2").arg(caption).arg(id));
    buttons_[static_cast<size_t>(buttonCount_)] = button;
    ids_[static_cast<size_t>(buttonCount_)] = id;
    ++buttonCount_;
    return button;
}

CQorPushButton* CQorEditEditorCurvesSelect::GetButton(int32_t id) const {
    for (int32_t i = 0; i < buttonCount_; ++i)
        if (ids_[static_cast<size_t>(i)] == id)
            return buttons_[static_cast<size_t>(i)];
    return nullptr;
}

QString CQorEditEditorCurvesSelect::GetSelectedCaption() const {
    return selectedGroup_->title();
}

void CQorEditEditorCurvesSelect::OnButton(int32_t id) {
    if (editor_.IsClosing())
        return;
    switch (id) {
    case kLocal:
        editor_.SetCoordinateMode(0);
        break;
    case kWorld:
        editor_.SetCoordinateMode(1);
        break;
    case kAll:
        editor_.RunSelectCommand(S::kSelectAll);
        break;
    case kNone:
        editor_.RunSelectCommand(S::kUnselectAll);
        break;
    case kInvert:
        editor_.RunSelectCommand(S::kToggleAll);
        break;
    default:
        for (int32_t k = 0; k < 4; ++k) {
            if (id == kModeButtons[k])
                editor_.SetElementMode(k + 1);
            if (id == kOperationButtons[k])
                editor_.SetSelectionOperation(k);
        }
        break;
    }
}

void CQorEditEditorCurvesSelect::ShowModes() {
    const QorEditorBridgeCurves& bridge = editor_.GetBridge();
    GetButton(kLocal)->SetPressedLook(bridge.coordinateMode == 0);
    GetButton(kWorld)->SetPressedLook(bridge.coordinateMode == 1);
    const int32_t mode = bridge.elementMode;
    for (int32_t k = 0; k < 4; ++k) {
        GetButton(kModeButtons[k])->SetPressedLook(mode == k + 1);
        GetButton(kOperationButtons[k])->SetPressedLook(bridge.selectionOperation == k);
    }
    selectedGroup_->setTitle(kModeTitles[mode >= 0 && mode <= 4 ? mode : 0]);
}

void CQorEditEditorCurvesSelect::Refresh(bool redraw) {
    const int32_t mode = editor_.GetBridge().elementMode;
    const QorCurves* curves = editor_.GetCurves();
    selected_ = 0;
    total_ = 0;
    if (curves != nullptr && mode == S::kCurves) {
        selected_ = S::CountSelected(*curves, editor_.GetCurrentCurve(), mode);
        total_ = curves->GetCurveCount();
    } else if (curves != nullptr && curves->GetCurve(editor_.GetCurrentCurve()) != nullptr) {
        selected_ = S::CountSelected(*curves, editor_.GetCurrentCurve(), mode);
        total_ = S::ElementCount(*curves->GetCurve(editor_.GetCurrentCurve()), mode);
    }
    Send(QOR_MESSAGE_MODELING_CURVES_SET_SELECT_COUNT, kCountParam, selected_);
    Send(QOR_MESSAGE_MODELING_CURVES_SET_SELECT_TOTAL, kCountParam, total_);
    selectedField_->setText(QString::number(selected_));
    totalField_->setText(QString::number(total_));
    ShowModes();
    CQorEditDialog::Refresh(redraw);
}
