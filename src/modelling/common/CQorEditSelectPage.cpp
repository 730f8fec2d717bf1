/*
 * Builds the shared parts of a selection page and turns button clicks into changes of the editor's
 * modes. A derived page calls the Add methods in the order it wants its rows, then ConnectButtons;
 * each click then passes through OnButton to a handler. The default handlers keep the modes in the
 * bridge, which the Press and Show methods read back to set the buttons. Buttons and their ids sit
 * in two parallel vectors, through which GetButton finds them, so a row must be added before a
 * method that uses its buttons or fields is called.
 */
#include "modelling/common/CQorEditSelectPage.h"

#include "modelling/common/QorReadOnlyNumber.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorEditorWindow.h"
#include "ui/controls/CQorPushButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The tool bars' state messages carry 1, the counts 255.
constexpr int32_t kSelectPageToolBarParam = 1;
constexpr int32_t kCountParam = 255;

// The position in this array is the operation number stored in the bridge: 0 set, 1 add, 2 remove,
// 3 toggle.
constexpr int32_t kOperationButtons[] = {CQorEditSelectPage::kSet, CQorEditSelectPage::kAdd,
                                         CQorEditSelectPage::kRemove, CQorEditSelectPage::kToggle};

// A row of its own in the column, or inside a group box with the title.
QLayout* AddRow(QWidget* page, QVBoxLayout* column, const char* title, bool grid) {
    // Without a title the layout has no parent until addLayout gives it to the column; with one it
    // belongs to the box.
    QWidget* box = title != nullptr ? new QGroupBox(title, page) : nullptr;
    QLayout* row = nullptr;
    if (grid)
        row = new QGridLayout(box);
    else
        row = new QHBoxLayout(box);
    if (box != nullptr)
        column->addWidget(box);
    else
        column->addLayout(row);
    return row;
}

} // namespace

CQorEditSelectPage::CQorEditSelectPage(QorEditorWindow& editor, QorMessageClient& sender, QorEditorBridge& bridge,
                                       QWidget* parent, const char* name, Naming naming)
    : CQorEditDialog(parent), window_(editor), sender_(sender), bridge_(bridge), name_(name), naming_(naming) {
    // name is also kept as a plain pointer for GetClientName, so the string must outlive the page,
    // as a literal does.
    setObjectName(name);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(4, 4, 4, 4);
    column_->setSpacing(3);
}

CQorPushButton* CQorEditSelectPage::AddButton(int32_t id, const char* caption) {
    auto* button = new CQorPushButton(caption, this, id);
    switch (naming_) {
    case Naming::kCaption:
        button->setObjectName(caption);
        break;
    case Naming::kId:
        button->setObjectName(QString::number(id));
        break;
    case Naming::kCaptionAndId:
        button->setObjectName(QString("%1 %2").arg(caption).arg(id));
        break;
    }
    // Both vectors grow together, so an index means the same button in each.
    buttons_.push_back(button);
    ids_.push_back(id);
    return button;
}

void CQorEditSelectPage::AddCoordinateRow() {
    QLayout* row = AddRow(this, column_, "Coordinate System", false);
    row->addWidget(AddButton(kLocal, "Local"));
    row->addWidget(AddButton(kWorld, "World"));
}

void CQorEditSelectPage::AddKindButtons(std::initializer_list<Kind> kinds, const char* title) {
    QLayout* row = AddRow(this, column_, title, kinds.size() > 2);
    // With more than two kinds, the index gives the grid cell: the third, index 2, goes to row 1,
    // column 0.
    int32_t index = 0;
    for (const Kind& kind : kinds) {
        CQorPushButton* button = AddButton(kind.id, kind.caption);
        if (auto* grid = qobject_cast<QGridLayout*>(row))
            grid->addWidget(button, index / 2, index % 2);
        else
            row->addWidget(button);
        kinds_.push_back(kind);
        ++index;
    }
}

void CQorEditSelectPage::AddCountRow() {
    selectedGroup_ = new QGroupBox("Selected - None", this);
    auto* counts = new QHBoxLayout(selectedGroup_);
    switch (naming_) {
    case Naming::kCaption:
        selectedField_ = QorReadOnlyNumber(selectedGroup_);
        totalField_ = QorReadOnlyNumber(selectedGroup_);
        break;
    case Naming::kId:
        selectedGroup_->setObjectName(QString::number(kSelectedGroup));
        selectedField_ = QorReadOnlyNumber(selectedGroup_, QByteArray::number(kSelectedCount).constData());
        totalField_ = QorReadOnlyNumber(selectedGroup_, QByteArray::number(kTotalCount).constData());
        break;
    case Naming::kCaptionAndId:
        selectedField_ = QorReadOnlyNumber(selectedGroup_, "Selected");
        totalField_ = QorReadOnlyNumber(selectedGroup_, "of");
        break;
    }
    counts->addWidget(selectedField_);
    counts->addWidget(new QLabel("of", selectedGroup_));
    counts->addWidget(totalField_);
    column_->addWidget(selectedGroup_);
}

void CQorEditSelectPage::AddOperationGroup() {
    // The cast holds because grid is true, which makes AddRow return a QGridLayout.
    auto* grid = static_cast<QGridLayout*>(AddRow(this, column_, "Selection Mode", true));
    grid->addWidget(AddButton(kSet, "Set"), 0, 0);
    grid->addWidget(AddButton(kAdd, "Add"), 0, 1);
    grid->addWidget(AddButton(kRemove, "Remove"), 1, 0);
    grid->addWidget(AddButton(kToggle, "Toggle"), 1, 1);
}

void CQorEditSelectPage::AddCommandRow(const char* title) {
    QLayout* row = AddRow(this, column_, title, false);
    row->addWidget(AddButton(kAll, "All"));
    row->addWidget(AddButton(kNone, "None"));
    row->addWidget(AddButton(kInvert, "Toggle"));
}

void CQorEditSelectPage::ConnectButtons() {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // The id is captured by value, since i and id end with the loop. A second call would
        // connect each button again and run its handler twice per click.
        const int32_t id = ids_[i];
        connect(buttons_[i], &CQorPushButton::clicked, this, [this, id] { OnButton(id); });
    }
}

void CQorEditSelectPage::OnButton(int32_t id) {
    switch (id) {
    case kLocal:
        OnCoordinateMode(0);
        return;
    case kWorld:
        OnCoordinateMode(1);
        return;
    case kAll:
        OnSelectCommand(0);
        return;
    case kNone:
        OnSelectCommand(1);
        return;
    case kInvert:
        OnSelectCommand(2);
        return;
    default:
        break;
    }
    // Ids not handled by the switch are looked up among the operations, then among the page's
    // kinds; an id found in neither does nothing.
    for (int32_t i = 0; i < 4; ++i)
        if (id == kOperationButtons[i])
            OnSelectionOperation(i);
    for (const Kind& kind : kinds_)
        if (id == kind.id)
            OnSelectionMode(kind.mode);
}

CQorPushButton* CQorEditSelectPage::GetButton(int32_t id) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (ids_[i] == id)
            return buttons_[i];
    return nullptr;
}

QString CQorEditSelectPage::GetSelectedCaption() const {
    return selectedGroup_->title();
}

void CQorEditSelectPage::SetSelectedCaption(const QString& caption) {
    selectedGroup_->setTitle(caption);
}

void CQorEditSelectPage::ShowCounts() {
    selectedField_->setText(QString::number(selected_));
    totalField_->setText(QString::number(total_));
}

void CQorEditSelectPage::SendCounts(int32_t countMessage, int32_t totalMessage) {
    Send(countMessage, kCountParam, selected_);
    Send(totalMessage, kCountParam, total_);
    ShowCounts();
}

void CQorEditSelectPage::PressCoordinateMode() {
    GetButton(kLocal)->SetPressedLook(bridge_.coordinateMode == 0);
    GetButton(kWorld)->SetPressedLook(bridge_.coordinateMode == 1);
}

void CQorEditSelectPage::PressSelectionMode() {
    for (const Kind& kind : kinds_)
        GetButton(kind.id)->SetPressedLook(bridge_.elementMode == kind.mode);
}

void CQorEditSelectPage::PressSelectionOperation() {
    for (int32_t i = 0; i < 4; ++i)
        GetButton(kOperationButtons[i])->SetPressedLook(bridge_.selectionOperation == i);
}

void CQorEditSelectPage::ShowCoordinateModeTo(int32_t worldMessage, int32_t localMessage) {
    PressCoordinateMode();
    // A mode other than 0 or 1 leaves both buttons unpressed and sends nothing. Mode 1 sends 1 for
    // world and 0 for local.
    const int32_t mode = bridge_.coordinateMode;
    if (mode != 0 && mode != 1)
        return;
    sender_.Send(worldMessage, kSelectPageToolBarParam, mode == 1 ? 1 : 0);
    sender_.Send(localMessage, kSelectPageToolBarParam, mode == 0 ? 1 : 0);
}

// messages must follow the order of kOperationButtons. With operation 2 the four values sent are
// 0, 0, 1, 0.
void CQorEditSelectPage::ShowSelectionOperationTo(const int32_t (&messages)[4]) {
    for (int32_t i = 0; i < 4; ++i) {
        GetButton(kOperationButtons[i])->SetPressedLook(bridge_.selectionOperation == i);
        sender_.Send(messages[i], kSelectPageToolBarParam, bridge_.selectionOperation == i ? 1 : 0);
    }
}

void CQorEditSelectPage::OnCoordinateMode(int32_t mode) {
    // An unchanged mode skips the display, but the editor is still updated below.
    if (bridge_.coordinateMode != mode) {
        bridge_.coordinateMode = mode;
        ShowCoordinateMode();
    }
    window_.UpdateAfterEdit(kSelectionChanged);
}

void CQorEditSelectPage::OnSelectionMode(int32_t mode) {
    // With mode 2 current, choosing 2 gives 0 and choosing 3 gives 3. At 0 no kind button looks
    // pressed, unless a kind has mode 0 itself.
    bridge_.elementMode = bridge_.elementMode == mode ? 0 : mode;
    ShowSelectionMode();
    window_.UpdateAfterEdit(kSelectionChanged);
}

void CQorEditSelectPage::OnSelectionOperation(int32_t operation) {
    // A repeated or out-of-range operation changes nothing. A new one is stored and shown, but
    // unlike the two handlers above this one does not call UpdateAfterEdit.
    if (operation < 0 || operation > 3 || bridge_.selectionOperation == operation)
        return;
    bridge_.selectionOperation = operation;
    ShowSelectionOperation();
}
