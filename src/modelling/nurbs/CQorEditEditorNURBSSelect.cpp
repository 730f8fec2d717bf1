#include "modelling/nurbs/CQorEditEditorNURBSSelect.h"

#include "core/QorMessageIds.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "ui/controls/CQorPushButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The tool bars' state messages carry 1.
constexpr int32_t kToolBarParam = 1;
constexpr int32_t kCountParam = 255;

QLineEdit* ReadOnlyNumber(QWidget* parent, int32_t id) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::number(id));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    return field;
}

} // namespace

CQorEditEditorNURBSSelect::CQorEditEditorNURBSSelect(CQorEditEditorNURBS& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorNURBSSelect");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* coordinates = new QGroupBox("Coordinate System", this);
    auto* coordinateRow = new QHBoxLayout(coordinates);
    coordinateRow->addWidget(AddButton(kLocal, "Local"));
    coordinateRow->addWidget(AddButton(kWorld, "World"));
    layout->addWidget(coordinates);

    auto* modes = new QHBoxLayout;
    modes->addWidget(AddButton(kControlPoints, "Control Points"));
    modes->addWidget(AddButton(kPatches, "Patches"));
    layout->addLayout(modes);

    selectedGroup_ = new QGroupBox("Selected - None", this);
    selectedGroup_->setObjectName(QString::number(kSelectedGroup));
    auto* counts = new QHBoxLayout(selectedGroup_);
    selectedField_ = ReadOnlyNumber(selectedGroup_, kSelectedCount);
    totalField_ = ReadOnlyNumber(selectedGroup_, kTotalCount);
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

    auto* commands = new QGroupBox("Selection", this);
    auto* commandRow = new QHBoxLayout(commands);
    commandRow->addWidget(AddButton(kAll, "All"));
    commandRow->addWidget(AddButton(kNone, "None"));
    commandRow->addWidget(AddButton(kInvert, "Toggle"));
    layout->addWidget(commands);

    for (int32_t i = 0; i < buttonCount_; ++i) {
        const int32_t id = ids_[static_cast<size_t>(i)];
        connect(buttons_[static_cast<size_t>(i)], &CQorPushButton::clicked, this, [this, id] {
            switch (id) {
            case kLocal:
                OnCoordinateMode(0);
                break;
            case kWorld:
                OnCoordinateMode(1);
                break;
            case kControlPoints:
                OnSelectionMode(QorNurbsEditSelection::kControlPoints);
                break;
            case kPatches:
                OnSelectionMode(QorNurbsEditSelection::kPatches);
                break;
            case kSet:
            case kAdd:
            case kRemove:
            case kToggle:
                OnSelectionOperation(id == kSet ? 0 : id == kAdd ? 1 : id == kRemove ? 2 : 3);
                break;
            case kAll:
                OnSelectCommand(0);
                break;
            case kNone:
                OnSelectCommand(1);
                break;
            case kInvert:
                OnSelectCommand(2);
                break;
            default:
                break;
            }
        });
    }
    ShowValues();
}

CQorPushButton* CQorEditEditorNURBSSelect::AddButton(int32_t id, const char* caption) {
    auto* button = new CQorPushButton(caption, this, id);
    button->setObjectName(QString::number(id));
    buttons_[static_cast<size_t>(buttonCount_)] = button;
    ids_[static_cast<size_t>(buttonCount_)] = id;
    ++buttonCount_;
    return button;
}

CQorPushButton* CQorEditEditorNURBSSelect::GetButton(int32_t id) const {
    for (int32_t i = 0; i < buttonCount_; ++i)
        if (ids_[static_cast<size_t>(i)] == id)
            return buttons_[static_cast<size_t>(i)];
    return nullptr;
}

QString CQorEditEditorNURBSSelect::GetSelectedCaption() const {
    return selectedGroup_->title();
}

QString CQorEditEditorNURBSSelect::GetCountText() const {
    return selectedField_->text() + " of " + totalField_->text();
}

void CQorEditEditorNURBSSelect::ShowValues() {
    selectedField_->setText(QString::number(selected_));
    totalField_->setText(QString::number(total_));
}

void CQorEditEditorNURBSSelect::OnOK() {
    setFocus(Qt::OtherFocusReason);
}

void CQorEditEditorNURBSSelect::Refresh(bool redraw) {
    const int32_t mode = editor_.GetBridge().elementMode;
    selected_ = 0;
    total_ = 0;
    if (const QorSurfaceNURBS* surface = editor_.GetSurface()) {
        selected_ = QorNurbsEditSelection::CountSelected(*surface, mode);
        total_ = QorNurbsEditSelection::CountTotal(*surface, mode);
    }
    Send(QOR_MESSAGE_MODELING_NURBS_SET_SELECT_COUNT, kCountParam, selected_);
    Send(QOR_MESSAGE_MODELING_NURBS_SET_SELECT_TOTAL, kCountParam, total_);
    ShowValues();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorNURBSSelect::ShowCoordinateMode() {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    const bool world = bridge.coordinateMode == 1;
    GetButton(kLocal)->SetPressedLook(!world);
    GetButton(kWorld)->SetPressedLook(world);
    bridge.state.localShown = world ? 0 : 1;
    editor_.Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_WORLD, kToolBarParam, world ? 1 : 0);
    editor_.Send(QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_SET_LOCAL, kToolBarParam, world ? 0 : 1);
}

void CQorEditEditorNURBSSelect::ShowSelectionMode() {
    QorEditorBridgeNURBS& bridge = editor_.GetBridge();
    const int32_t mode = bridge.elementMode;
    GetButton(kControlPoints)->SetPressedLook(mode == QorNurbsEditSelection::kControlPoints);
    GetButton(kPatches)->SetPressedLook(mode == QorNurbsEditSelection::kPatches);
    selectedGroup_->setTitle(mode == QorNurbsEditSelection::kControlPoints ? "Selected - Control Points"
                             : mode == QorNurbsEditSelection::kPatches     ? "Selected - Patches"
                                                                           : "Selected - None");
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
    constexpr int32_t kButtons[] = {kSet, kAdd, kRemove, kToggle};
    for (int32_t i = 0; i < 4; ++i) {
        GetButton(kButtons[i])->SetPressedLook(i == operation);
        editor_.Send(kMessages[i], kToolBarParam, i == operation ? 1 : 0);
    }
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
