#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"

#include "core/QorMessageIds.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "ui/controls/CQorPushButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The tool bar's state messages carry 1, the enabling of element operations 255.
constexpr int32_t kToolBarParam = 1;
constexpr int32_t kEnableParam = 255;

// Disabled first whatever the kind, then the kind's own enabled.
constexpr int32_t kElementOperations[] = {
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_DELETE,    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_DELETE_ISOLATED,
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_COLOR,     QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_WELD,
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_SEPARATE,  QOR_MESSAGE_MODELING_POLY_ENABLE_EDGE_DELETE,
    QOR_MESSAGE_MODELING_POLY_ENABLE_EDGE_LOOP_CUT,    QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_DELETE,
    QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_EXTRACT,    QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_FLATTEN,
    QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_FLIP_NORMAL, QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_SPLIT,
};

struct KindRow {
    const char* caption;
    int32_t firstEnabled;
    int32_t enabledCount;
};
// By selection mode 1 to 4; edges leave the caption to Refresh.
constexpr KindRow kKindRows[] = {
    {"Selected - Vertices", 0, 5},
    {nullptr, 5, 2},
    {"Selected - Triangles", 0, 0},
    {"Selected - Faces", 7, 5},
};

constexpr int32_t kKindButtons[] = {CQorEditEditorPolygonalSelect::kVertices, CQorEditEditorPolygonalSelect::kEdges,
                                    CQorEditEditorPolygonalSelect::kTriangles, CQorEditEditorPolygonalSelect::kFaces};
constexpr int32_t kOperationButtons[] = {CQorEditEditorPolygonalSelect::kSet, CQorEditEditorPolygonalSelect::kAdd,
                                         CQorEditEditorPolygonalSelect::kRemove,
                                         CQorEditEditorPolygonalSelect::kToggle};

QLineEdit* ReadOnlyNumber(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    return field;
}

} // namespace

CQorEditEditorPolygonalSelect::CQorEditEditorPolygonalSelect(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorPolygonalSelect");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* coordinates = new QGroupBox("Coordinate System", this);
    auto* coordinateRow = new QHBoxLayout(coordinates);
    coordinateRow->addWidget(AddButton(kLocal, "Local"));
    coordinateRow->addWidget(AddButton(kWorld, "World"));
    layout->addWidget(coordinates);

    auto* kinds = new QGridLayout;
    kinds->addWidget(AddButton(kVertices, "Vertices"), 0, 0);
    kinds->addWidget(AddButton(kEdges, "Edges"), 0, 1);
    kinds->addWidget(AddButton(kTriangles, "Triangles"), 1, 0);
    kinds->addWidget(AddButton(kFaces, "Faces"), 1, 1);
    layout->addLayout(kinds);

    selectedGroup_ = new QGroupBox("Selected - None", this);
    auto* counts = new QHBoxLayout(selectedGroup_);
    selectedField_ = ReadOnlyNumber(selectedGroup_);
    totalField_ = ReadOnlyNumber(selectedGroup_);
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

    auto* item = new QGroupBox("Selected Item", this);
    auto* itemRow = new QHBoxLayout(item);
    itemRow->addWidget(new QLabel("Current Selection:", item));
    itemField_ = ReadOnlyNumber(item);
    itemRow->addWidget(itemField_);
    layout->addWidget(item);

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
            case kVertices:
                OnSelectionMode(1);
                break;
            case kEdges:
                OnSelectionMode(2);
                break;
            case kTriangles:
                OnSelectionMode(3);
                break;
            case kFaces:
                OnSelectionMode(4);
                break;
            case kSet:
                OnSelectionOperation(0);
                break;
            case kAdd:
                OnSelectionOperation(1);
                break;
            case kRemove:
                OnSelectionOperation(2);
                break;
            case kToggle:
                OnSelectionOperation(3);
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

CQorPushButton* CQorEditEditorPolygonalSelect::AddButton(int32_t id, const char* caption) {
    auto* button = new CQorPushButton(caption, this, id);
    button->setObjectName(caption);
    buttons_[static_cast<size_t>(buttonCount_)] = button;
    ids_[static_cast<size_t>(buttonCount_)] = id;
    ++buttonCount_;
    return button;
}

CQorPushButton* CQorEditEditorPolygonalSelect::GetButton(int32_t id) const {
    for (int32_t i = 0; i < buttonCount_; ++i)
        if (ids_[static_cast<size_t>(i)] == id)
            return buttons_[static_cast<size_t>(i)];
    return nullptr;
}

QString CQorEditEditorPolygonalSelect::GetSelectedCaption() const {
    return selectedGroup_->title();
}

void CQorEditEditorPolygonalSelect::SendThroughEditor(int32_t id, int32_t param, intptr_t data) {
    editor_.Send(id, param, data);
}

void CQorEditEditorPolygonalSelect::ShowValues() {
    selectedField_->setText(QString::number(selected_));
    totalField_->setText(QString::number(total_));
    itemField_->setText(QString::number(item_));
}

void CQorEditEditorPolygonalSelect::Refresh(bool redraw) {
    const QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    QorPolyEditSelection::Counts counts;
    if (const QorSurfacePolygonal* surface = editor_.GetSurface())
        counts = QorPolyEditSelection::Count(*surface, bridge.elementMode);
    selected_ = counts.selected;
    total_ = counts.total;
    item_ = counts.item;
    if (bridge.elementMode == QorPolyEditSelection::kEdges)
        selectedGroup_->setTitle("Selected - Edges");
    Send(QOR_MESSAGE_MODELING_POLY_SET_SELECT_COUNT, kEnableParam, selected_);
    Send(QOR_MESSAGE_MODELING_POLY_SET_SELECT_TOTAL, kEnableParam, total_);
    ShowValues();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalSelect::ShowCoordinateMode() {
    QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    GetButton(kLocal)->SetPressedLook(false);
    GetButton(kWorld)->SetPressedLook(false);
    if (bridge.coordinateMode == 0) {
        GetButton(kLocal)->SetPressedLook(true);
        bridge.state.localShown = 1;
        SendThroughEditor(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_WORLD, kToolBarParam, 0);
        SendThroughEditor(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_LOCAL, kToolBarParam, 1);
    } else if (bridge.coordinateMode == 1) {
        GetButton(kWorld)->SetPressedLook(true);
        bridge.state.localShown = 0;
        SendThroughEditor(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_WORLD, kToolBarParam, 1);
        SendThroughEditor(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_LOCAL, kToolBarParam, 0);
    }
    ShowValues();
}

void CQorEditEditorPolygonalSelect::ShowSelectionMode() {
    QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    for (int32_t id : kKindButtons)
        GetButton(id)->SetPressedLook(false);
    for (int32_t id : kElementOperations)
        SendThroughEditor(id, kEnableParam, 0);
    const int32_t mode = bridge.elementMode;
    if (mode < 0 || mode > 4)
        return;
    if (mode == 0) {
        selectedGroup_->setTitle("Selected - None");
    } else {
        const KindRow& row = kKindRows[mode - 1];
        if (row.caption != nullptr)
            selectedGroup_->setTitle(row.caption);
        GetButton(kKindButtons[mode - 1])->SetPressedLook(true);
    }
    bridge.state.elementModeShown = mode != 0 ? 1 : 0;
    constexpr int32_t kKindMessages[] = {
        QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_VERTICES, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_EDGES,
        QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_TRIANGLES, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_FACES};
    for (int32_t k = 0; k < 4; ++k)
        SendThroughEditor(kKindMessages[k], kToolBarParam, mode == k + 1 ? 1 : 0);
    if (mode != 0) {
        const KindRow& row = kKindRows[mode - 1];
        for (int32_t i = 0; i < row.enabledCount; ++i)
            SendThroughEditor(kElementOperations[row.firstEnabled + i], kEnableParam, 1);
    }
    ShowValues();
}

void CQorEditEditorPolygonalSelect::ShowSelectionOperation() {
    const int32_t operation = editor_.GetBridge().selectionOperation;
    if (operation < 0 || operation > 3)
        return;
    constexpr int32_t kMessages[] = {
        QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_SET, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_ADD,
        QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_REMOVE, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_TOGGLE};
    for (int32_t i = 0; i < 4; ++i) {
        GetButton(kOperationButtons[i])->SetPressedLook(i == operation);
        SendThroughEditor(kMessages[i], kToolBarParam, i == operation ? 1 : 0);
    }
}

void CQorEditEditorPolygonalSelect::OnCoordinateMode(int32_t mode) {
    QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    if (bridge.coordinateMode != mode) {
        bridge.coordinateMode = mode;
        ShowCoordinateMode();
    }
    editor_.UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
}

void CQorEditEditorPolygonalSelect::OnSelectionMode(int32_t mode) {
    QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    bridge.elementMode = bridge.elementMode == mode ? 0 : mode;
    ShowSelectionMode();
    editor_.UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
}

void CQorEditEditorPolygonalSelect::OnSelectionOperation(int32_t operation) {
    QorEditorBridgePolygonal& bridge = editor_.GetBridge();
    if (bridge.selectionOperation == operation)
        return;
    bridge.selectionOperation = operation;
    ShowSelectionOperation();
}

void CQorEditEditorPolygonalSelect::OnSelectCommand(int32_t command) {
    // Plain calls: GCC's undefined-behaviour checker misreads a table of member-function pointers.
    const int32_t mode = editor_.GetBridge().elementMode;
    if (command < 0 || command > 2 || mode < 1 || mode > 4)
        return;
    CQorEditEditorPolygonal& e = editor_;
    switch (command * 4 + mode - 1) {
    case 0:
        e.SelectAllVertices();
        break;
    case 1:
        e.SelectAllEdges();
        break;
    case 2:
        e.SelectAllTriangles();
        break;
    case 3:
        e.SelectAllFaces();
        break;
    case 4:
        e.UnselectAllVertices();
        break;
    case 5:
        e.UnselectAllEdges();
        break;
    case 6:
        e.UnselectAllTriangles();
        break;
    case 7:
        e.UnselectAllFaces();
        break;
    case 8:
        e.ToggleAllVertices();
        break;
    case 9:
        e.ToggleAllEdges();
        break;
    case 10:
        e.ToggleAllTriangles();
        break;
    default:
        e.ToggleAllFaces();
        break;
    }
}
