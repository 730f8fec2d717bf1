/*
 * Shows and edits the constraints of the one selected node. Bus messages choose the node through
 * SetNode, and Rebuild then fills the list, from which FillList picks the row and ShowState brings
 * up that constraint's editor, name, filters and buttons. The user's steps act on current_, push
 * an undo record and mostly evaluate the constraints before they ask the views to redraw. current_
 * and currentIndex_ have to name the same constraint whenever a step runs. filling_ marks the
 * code's own changes to the list, so that the list's signals are not taken for the user's.
 */
#include "ui/sidebar/CQorEditSideToolBarConstrains.h"

#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrain.h"
#include "scene/QorConstrainHistory.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/sidebar/QorPageButtonIcons.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kEditorInset = 2;

using Icons = QorPageButtonIcons::Kind;

// In the order of Buttons(): the constructor reads both tables with the same index.
constexpr std::array<Icons, CQorEditSideToolBarConstrains::kButtonCount> kConstrainButtonIcons = {
    Icons::kEnabled, Icons::kRemove, Icons::kDown, Icons::kUp, Icons::kKey};

} // namespace

// A row's place is its button's index in buttons_, so the order has to match kEnable, kRemove,
// kMoveDown, kMoveUp and kKey. The names serve as object names; the buttons show just icons.
const std::array<CQorEditSideToolBarConstrains::ButtonRow, CQorEditSideToolBarConstrains::kButtonCount>&
CQorEditSideToolBarConstrains::Buttons() {
    static const std::array<ButtonRow, kButtonCount> rows = {{
        {"Enable", "Enable or disable this constrain."},
        {"Remove", "Remove the constrain."},
        {"Move Down", "Move the current constrain down."},
        {"Move Up", "Move the current constrain up."},
        {"Key", "Add a new animation key to the current constrain."},
    }};
    return rows;
}

// Indexed by axis, three per group: 0 to 2 translate, 3 to 5 rotate, 6 to 8 scale. Index 4 is
// rotation in Y.
const std::array<const char*, 9>& CQorEditSideToolBarConstrains::FilterTooltips() {
    static const std::array<const char*, 9> tips = {
        "Enable/Disable Translation Filter in X Direction.", "Enable/Disable Translation Filter in Y Direction.",
        "Enable/Disable Translation Filter in Z Direction.", "Enable/Disable Rotation Filter in X Direction.",
        "Enable/Disable Rotation Filter in Y Direction.",    "Enable/Disable Rotation Filter in Z Direction.",
        "Enable/Disable Scale Filter in X Direction.",       "Enable/Disable Scale Filter in Y Direction.",
        "Enable/Disable Scale Filter in Z Direction.",
    };
    return tips;
}

CQorEditSideToolBarConstrains::CQorEditSideToolBarConstrains(QorGlobal& global, QWidget* parent)
    : CQorEditDialog(parent), global_(global) {
    setObjectName(QString::fromLatin1(kClientName));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(3);
    outer->addWidget(new QLabel(QStringLiteral("Constrains Toolbar"), this));

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { OnItemChanged(item); });
    outer->addWidget(list_, 2);

    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    for (int i = 0; i < kButtonCount; ++i) {
        const ButtonRow& entry = Buttons()[static_cast<size_t>(i)];
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setToolTip(QString::fromLatin1(entry.tooltip));
        button->setIcon(QorPageButtonIcons::Icon(kConstrainButtonIcons[static_cast<size_t>(i)]));
        // An auto-default button in a dialog would be pressed by Enter, for instance while the
        // user types a name.
        button->setAutoDefault(false);
        button->setFixedSize(24, 22);
        buttons_[static_cast<size_t>(i)] = button;
        row->addWidget(button);
    }
    connect(buttons_[kEnable], &QPushButton::clicked, this, [this] { OnEnable(); });
    connect(buttons_[kRemove], &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(buttons_[kMoveDown], &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(buttons_[kMoveUp], &QPushButton::clicked, this, [this] { OnMove(false); });
    connect(buttons_[kKey], &QPushButton::clicked, this, [this] { OnKey(); });
    row->addStretch(1);
    outer->addLayout(row);

    auto* filters = new QGridLayout;
    filters->setSpacing(1);
    const char* rowLabels[] = {"T:", "R:", "S:"};
    const char* axisLabels[] = {"X", "Y", "Z"};
    // One number covers group and direction: axis 5 has row 5 / 3 = 1 ("R:") and direction 5 % 3 =
    // 2 ("Z"), so it goes to grid column 3. Column 0 holds the group's label, added with its first
    // axis.
    for (int axis = 0; axis < QorConstrain::kAxisCount; ++axis) {
        if (axis % 3 == 0)
            filters->addWidget(new QLabel(QString::fromLatin1(rowLabels[axis / 3]), this), axis / 3, 0);
        auto* button = new CQorPushButton(QString::fromLatin1(axisLabels[axis % 3]), this, axis);
        button->setObjectName(QString::fromLatin1(rowLabels[axis / 3]) + QString::fromLatin1(axisLabels[axis % 3]));
        button->setToolTip(QString::fromLatin1(FilterTooltips()[static_cast<size_t>(axis)]));
        button->setFixedSize(24, 20);
        connect(button, &CQorPushButton::Notify, this, [this](int id, int) { OnFilter(id); });
        filters_[static_cast<size_t>(axis)] = button;
        filters->addWidget(button, axis / 3, 1 + axis % 3);
    }
    // The empty fifth column takes the spare width, which keeps the buttons together at the left.
    filters->setColumnStretch(4, 1);
    outer->addLayout(filters);

    auto* fields = new QGridLayout;
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("AddList"));
    fields->addWidget(combo_, 0, 0, 1, 2);
    add_ = new QPushButton(QStringLiteral("Add"), this);
    add_->setToolTip(QString::fromLatin1(kAddTooltip));
    add_->setAutoDefault(false);
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    fields->addWidget(add_, 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 0);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Name"));
    // The field's loss of focus is what commits a rename, and eventFilter sees it through this.
    name_->installEventFilter(this);
    fields->addWidget(name_, 1, 1, 1, 2);
    fields->setColumnStretch(1, 1);
    outer->addLayout(fields);

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("EditorFrame"));
    frame_->setFrameShape(QFrame::StyledPanel);
    auto* hosted = new QVBoxLayout(frame_);
    hosted->setContentsMargins(kEditorInset, kEditorInset, kEditorInset, kEditorInset);
    outer->addWidget(frame_, 5);

    Rebuild();
    // Joined last, because the message handlers use the widgets made above.
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBarConstrains::~CQorEditSideToolBarConstrains() {
    global_.GetBus().RemoveClient(this);
    // The child widgets are destroyed after this destructor, by the base class. A signal sent
    // during that time would run a lambda on members that are already gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    DestroyEditor();
}

// The node is looked up by its id on each call, so no node pointer is held between events. Null
// means there is no world, no chosen node or no node with that id; callers treat these alike.
QorConstrainManager* CQorEditSideToolBarConstrains::GetManager() const {
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = world != nullptr && nodeId_ >= 0 ? world->FindNode(nodeId_) : nullptr;
    return node != nullptr ? &node->GetConstraints() : nullptr;
}

// --- The shown constraints ---

void CQorEditSideToolBarConstrains::SetNode(QorWorldNode* node) {
    // An id of -1 stands for no node.
    nodeId_ = node != nullptr ? node->GetId() : -1;
    const QorConstrainManager* manager = GetManager();
    // A newly shown node starts at its first constraint; an empty one has none current.
    current_ = manager != nullptr && manager->GetCount() > 0 ? manager->GetAt(0) : nullptr;
    Rebuild();
}

void CQorEditSideToolBarConstrains::DestroyEditor() {
    if (editor_ == nullptr)
        return;
    // The change may come from the editor's own handler: it goes once that has returned.
    QWidget* editor = editor_;
    // Cleared before Detach, so a call that returns here during it finds no editor and stops.
    // Hiding takes the panel off the screen at once, although the object lives until control is
    // back in the event loop.
    editor_ = nullptr;
    if (auto* dialog = qobject_cast<CQorEditDialog*>(editor))
        dialog->Detach();
    editor->hide();
    editor->deleteLater();
}

// The old editor goes before current_ changes, so it is not left showing a constraint that is no
// longer current. The caller keeps currentIndex_ in step; a null constraint resets it to -1 in
// ShowCurrent.
void CQorEditSideToolBarConstrains::SetCurrent(QorConstrain* constraint) {
    DestroyEditor();
    current_ = constraint;
    ShowCurrent();
}

void CQorEditSideToolBarConstrains::ShowCurrent() {
    if (current_ != nullptr) {
        // A null result leaves the frame empty. The cast from void* holds only if the pointer was
        // a CQorEditDialog* when it became void*, since a pointer to another base of the same
        // object may have a different address.
        if (void* made = current_->CreateEditor(frame_)) {
            // The panel factory hands its panels back as edit dialogs.
            editor_ = static_cast<CQorEditDialog*>(made);
            frame_->layout()->addWidget(editor_);
            editor_->show();
        }
        const QorString& name = current_->GetName();
        name_->setText(QString::fromUtf8(name.GetBuffer(), name.GetLength()));
        SetEnableIcon(current_->IsEnabled());
        ShowFilters(current_);
    } else {
        currentIndex_ = -1;
        // The old value is put back instead of false, so a caller that is itself filling the list
        // keeps its guard. Unguarded, clearSelection would reach OnSelectionChanged, which selects
        // a row again.
        const bool was = filling_;
        filling_ = true;
        list_->clearSelection();
        filling_ = was;
        name_->clear();
        SetEnableIcon(true);
    }
    update();
}

void CQorEditSideToolBarConstrains::SetEnableIcon(bool on) {
    // The icon shows the present state, not what a click would do.
    enabledIcon_ = on;
    buttons_[kEnable]->setIcon(QorPageButtonIcons::Icon(on ? Icons::kEnabled : Icons::kDisabled));
}

void CQorEditSideToolBarConstrains::ShowFilters(const QorConstrain* constraint) {
    // A null constraint shows all the filters released.
    for (int axis = 0; axis < QorConstrain::kAxisCount; ++axis)
        filters_[static_cast<size_t>(axis)]->SetPressedLook(constraint != nullptr && constraint->GetAxisFilter(axis));
}

// One flag covers a group of three filters: axis / 3 is 0 for translate, 1 for rotate and 2 for
// scale.
void CQorEditSideToolBarConstrains::SetFiltersEnabled(bool translate, bool rotate, bool scale) {
    const bool rows[] = {translate, rotate, scale};
    for (int axis = 0; axis < QorConstrain::kAxisCount; ++axis)
        filters_[static_cast<size_t>(axis)]->setEnabled(rows[axis / 3]);
}

void CQorEditSideToolBarConstrains::FillCombo() {
    const QorConstrainDescriptorList& descriptors = QorConstrainManager::GetDescriptors();
    for (int i = 0; i < descriptors.GetCount(); ++i) {
        const QorConstrainDescriptor* descriptor = descriptors.GetAt(i);
        const QorString name = descriptor->GetName();
        // The descriptor's address travels as an integer in the item's data, and OnAdd turns it
        // back into a pointer. The descriptors therefore have to outlive the entries.
        combo_->addItem(QString::fromUtf8(name.GetBuffer(), name.GetLength()),
                        QVariant::fromValue(reinterpret_cast<quintptr>(descriptor)));
    }
    if (combo_->count() > 0)
        combo_->setCurrentIndex(0);
}

// Brings the whole page in line with the node. It keeps the current constraint if the node still
// has it, so it can be called after a move or an outside change without losing the user's place.
void CQorEditSideToolBarConstrains::Rebuild() {
    QorConstrainManager* manager = GetManager();
    QorStructGlobal* editing = global_.GetEditingState();
    // Clearing the list may change its selection, which must not count as the user's choice.
    filling_ = true;
    list_->clear();
    combo_->clear();
    filling_ = false;
    // Without a node everything is disabled and emptied, and the shared editing state drops its
    // constraint too, so it does not go on naming one from the former node.
    if (manager == nullptr) {
        nodeId_ = -1;
        list_->setEnabled(false);
        combo_->setEnabled(false);
        add_->setEnabled(false);
        name_->setEnabled(false);
        for (QPushButton* button : buttons_)
            button->setEnabled(false);
        SetFiltersEnabled(false, false, false);
        ShowFilters(nullptr);
        SetCurrent(nullptr);
        if (editing != nullptr)
            editing->SetEditingConstrain(nullptr);
        return;
    }
    // The constraint may have left the manager since the last call. It is looked up before use,
    // and if it is missing FillList falls back to the first row.
    if (manager->IndexOf(current_) < 0)
        current_ = nullptr;
    FillList(*manager);
    ShowState(*manager);
}

// Sets currentIndex_ but not current_, which ShowState takes from the row. If current_ is the
// third constraint the index is 2, if it is not found the index is 0, and for an empty manager it
// is -1.
void CQorEditSideToolBarConstrains::FillList(const QorConstrainManager& manager) {
    currentIndex_ = -1;
    filling_ = true;
    for (int i = 0; i < manager.GetCount(); ++i) {
        const QorConstrain* constraint = manager.GetAt(i);
        const QorString& name = constraint->GetName();
        auto* item = new QListWidgetItem(QString::fromUtf8(name.GetBuffer(), name.GetLength()));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(constraint->IsEnabled() ? Qt::Checked : Qt::Unchecked);
        list_->addItem(item);
        if (constraint == current_)
            currentIndex_ = i;
    }
    if (list_->count() > 0 && currentIndex_ < 0)
        currentIndex_ = 0;
    // Selected while filling_ is still set: the caller goes on to ShowState itself, and
    // OnSelectionChanged would do the same work.
    if (currentIndex_ >= 0)
        list_->setCurrentRow(currentIndex_);
    filling_ = false;
}

// Needs the list to match the manager row for row and, unless the list is empty, currentIndex_ to
// be a valid row. Both FillList and OnSelectionChanged see to that before the call.
void CQorEditSideToolBarConstrains::ShowState(QorConstrainManager& manager) {
    QorStructGlobal* editing = global_.GetEditingState();
    list_->setEnabled(true);
    if (list_->count() == 0) {
        SetCurrent(nullptr);
        if (editing != nullptr)
            editing->SetEditingConstrain(nullptr);
        name_->setEnabled(false);
        for (QPushButton* button : buttons_)
            button->setEnabled(false);
        SetFiltersEnabled(false, false, false);
        ShowFilters(nullptr);
    } else {
        // Copied because SetCurrent can reach ShowCurrent, which may reset currentIndex_, while
        // the tests for the move buttons still need the row.
        const int index = currentIndex_;
        QorConstrain* constraint = manager.GetAt(index);
        SetCurrent(constraint);
        if (editing != nullptr)
            editing->SetEditingConstrain(constraint);
        name_->setEnabled(true);
        buttons_[kEnable]->setEnabled(true);
        buttons_[kRemove]->setEnabled(true);
        buttons_[kKey]->setEnabled(true);
        SetFiltersEnabled(constraint->UsesTranslateAxes(), constraint->UsesRotateAxes(), constraint->UsesScaleAxes());
        // The ends of the list block one direction each: of three rows, row 0 cannot go up and row
        // 2 cannot go down. A single row can do neither.
        buttons_[kMoveUp]->setEnabled(index != 0);
        buttons_[kMoveDown]->setEnabled(index != list_->count() - 1);
    }
    combo_->setEnabled(true);
    add_->setEnabled(true);
    filling_ = true;
    // FillCombo appends, so without this the types would be listed again on each call.
    combo_->clear();
    filling_ = false;
    FillCombo();
}

// --- The user's steps ---

void CQorEditSideToolBarConstrains::Push(int32_t kind, QorConstrain& constraint, const QorString& newName) {
    // A null record means there is nothing to undo, and no step is pushed.
    if (QorHistoryRecord* record = QorConstrainHistory::MakeRecord(kind, constraint, newName))
        global_.GetHistory().PushUndo(record);
}

void CQorEditSideToolBarConstrains::Send(int32_t message) {
    global_.GetBus().Send(QorString(kClientName), message, QorGlobal::kBroadcastParam, 0);
}

void CQorEditSideToolBarConstrains::OnSelectionChanged() {
    if (filling_)
        return;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // An empty selection counts as row -1.
    const int row = selected.isEmpty() ? -1 : list_->row(selected.front());
    // Stops a repeated report of the same row from destroying and rebuilding its editor.
    if (row == currentIndex_)
        return;
    QorConstrainManager* manager = GetManager();
    if (manager == nullptr)
        return;
    // The rows stay as they are: only what follows the current row changes.
    current_ = row >= 0 ? manager->GetAt(row) : nullptr;
    // A list with rows keeps one current. If the selection is cleared while row 2 of three is
    // current, row is -1, the index becomes 0 and the next block makes the first constraint
    // current and selects it.
    currentIndex_ = current_ != nullptr ? row : (list_->count() > 0 ? 0 : -1);
    if (current_ == nullptr && currentIndex_ == 0) {
        current_ = manager->GetAt(0);
        filling_ = true;
        list_->setCurrentRow(0);
        filling_ = false;
    }
    ShowState(*manager);
    QorFocusActiveView();
}

// The list reports any change of an item here, not just its tick. The row and the tick are read
// now and passed by value, because the item may be gone when the queued call runs.
void CQorEditSideToolBarConstrains::OnItemChanged(QListWidgetItem* item) {
    if (filling_ || item == nullptr)
        return;
    const int row = list_->row(item);
    const bool on = item->checkState() == Qt::Checked;
    // Selecting the row rebuilds the list, which must not happen inside the list's own notification.
    QMetaObject::invokeMethod(
        this,
        [this, row, on] {
            // OnTicked makes the row current, through OnSelectionChanged, before the test below
            // reads currentIndex_. If the row could not be selected or the state already matches,
            // nothing is switched and no undo step is made.
            OnTicked(row);
            if (current_ != nullptr && currentIndex_ == row && current_->IsEnabled() != on)
                SwitchEnabled(on);
        },
        Qt::QueuedConnection);
}

void CQorEditSideToolBarConstrains::OnTicked(int row) {
    // The call was queued, so the list may have become shorter in the meantime.
    if (row < 0 || row >= list_->count() || row == currentIndex_)
        return;
    // A tick does not select its row, but the step acts on the current constraint.
    list_->setCurrentRow(row);
}

// Serves both the Enable button and the tick in the list, and brings constraint, tick and icon to
// the same state.
void CQorEditSideToolBarConstrains::SwitchEnabled(bool on) {
    QorConstrainManager* manager = GetManager();
    if (current_ == nullptr || manager == nullptr)
        return;
    current_->SetEnabled(on);
    Push(on ? QorConstrainHistory::kEnable : QorConstrainHistory::kDisable, *current_);
    // After a tick the item already has this state; after the button it does not. The guard keeps
    // the correction from coming back as another tick.
    if (QListWidgetItem* item = list_->item(currentIndex_)) {
        filling_ = true;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
    }
    // Evaluated before the view update is sent, so the redraw shows the result of the switch.
    manager->EvaluateAll();
    SetEnableIcon(on);
    QorFocusActiveView();
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
}

void CQorEditSideToolBarConstrains::OnEnable() {
    if (current_ == nullptr)
        return;
    const QListWidgetItem* item = list_->item(currentIndex_);
    // The button reverses what the list shows; the constraint's own state is asked just when the
    // row has no item.
    const bool checked = item != nullptr ? item->checkState() == Qt::Checked : current_->IsEnabled();
    SwitchEnabled(!checked);
}

// The order matters: record, unlink and hide, forget in the editing state, close the editor, and
// then leave the manager. By the time of the removal neither current_ nor an editor of this page
// refers to the constraint.
void CQorEditSideToolBarConstrains::OnRemove() {
    QorConstrainManager* manager = GetManager();
    if (current_ == nullptr || manager == nullptr)
        return;
    QorConstrain* constraint = current_;
    // Recorded first, while the constraint still has its links and its place in the manager.
    Push(QorConstrainHistory::kRemove, *constraint);
    // As the history takes a constraint out: unlinked, hidden and forgotten by the views.
    constraint->RemoveLinks();
    constraint->SetHidden(true);
    current_ = nullptr;
    if (QorStructGlobal* editing = global_.GetEditingState())
        editing->ForgetConstrain(constraint);
    DestroyEditor();
    manager->Remove(constraint);
    manager->EvaluateAll();
    // With current_ null the first remaining row becomes current, whichever row was removed; with
    // none left, the page shows its empty state.
    Rebuild();
    QorFocusActiveView();
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    Send(QOR_MESSAGE_ANIMATION_UPDATE);
}

// Needs no range test of its own, because ShowState disables the button that would move past an
// end.
void CQorEditSideToolBarConstrains::OnMove(bool down) {
    QorConstrainManager* manager = GetManager();
    if (current_ == nullptr || manager == nullptr)
        return;
    if (down)
        manager->MoveDown(current_);
    else
        manager->MoveUp(current_);
    Push(down ? QorConstrainHistory::kMoveDown : QorConstrainHistory::kMoveUp, *current_);
    manager->EvaluateAll();
    // The constraint is found again by its pointer, so after a move from row 1 to row 2 it stays
    // current and the move buttons fit its new place.
    Rebuild();
    QorFocusActiveView();
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
}

void CQorEditSideToolBarConstrains::OnKey() {
    if (current_ != nullptr) {
        // The undo state is taken before the keys change.
        current_->RecordUndo();
        current_->SetKeysAtCurrentTime();
        // The page shows the keys; reading it first would write its older values into the constraint.
        if (auto* editor = qobject_cast<CQorEditDialog*>(editor_)) {
            editor->UpdateData(false);
            editor->update();
        }
    }
    QorFocusActiveView();
}

void CQorEditSideToolBarConstrains::OnFilter(int axis) {
    if (current_ == nullptr || axis < 0 || axis >= QorConstrain::kAxisCount)
        return;
    // Recorded before the flip, while the constraint still holds the old filter.
    Push(QorConstrainHistory::kFilter, *current_);
    const bool on = !current_->GetAxisFilter(axis);
    current_->SetAxisFilter(axis, on);
    // The pressed look is set from the new filter value and so follows the constraint, not the
    // click.
    filters_[static_cast<size_t>(axis)]->SetPressedLook(on);
}

// Creates a constraint of the type chosen in the combo box and appends it to the node. An existing
// current constraint stays current after the Rebuild; on a node that had none, the new one takes
// row 0 and becomes current.
void CQorEditSideToolBarConstrains::OnAdd() {
    QorFocusActiveView();
    QorConstrainManager* manager = GetManager();
    if (manager == nullptr || combo_->count() == 0 || combo_->currentIndex() < 0)
        return;
    const auto* descriptor = reinterpret_cast<const QorConstrainDescriptor*>(combo_->currentData().value<quintptr>());
    QorConstrain* constraint = descriptor != nullptr ? descriptor->Create(manager) : nullptr;
    // A missing descriptor or a failed creation ends the step before the manager or the history is
    // touched.
    if (constraint == nullptr)
        return;
    manager->Append(constraint);
    manager->EvaluateAll();
    // Recorded once the constraint is in the manager, so the record is made from its final place.
    Push(QorConstrainHistory::kAdd, *constraint);
    Rebuild();
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
}

void CQorEditSideToolBarConstrains::CommitName() {
    UpdateData(true);
    if (current_ != nullptr) {
        const QorString name(name_->text().toUtf8().constData());
        // The record is made before SetName, while the constraint still has its old name; the new
        // one is passed along.
        Push(QorConstrainHistory::kRename, *current_, name);
        current_->SetName(name);
        // The row keeps its place, tick and selection.
        if (QListWidgetItem* item = list_->item(currentIndex_)) {
            // Changing the text also raises the item's change signal, which would otherwise queue
            // a check of the tick.
            filling_ = true;
            item->setText(name_->text());
            filling_ = false;
        }
        update();
    }
    QorFocusActiveView();
}

bool CQorEditSideToolBarConstrains::eventFilter(QObject* watched, QEvent* event) {
    // Disabling the field while it has the focus makes it lose the focus too. By then it is no
    // longer enabled, so a page that is being emptied commits no name.
    if (watched == name_ && event->type() == QEvent::FocusOut && name_->isEnabled())
        CommitName();
    return CQorEditDialog::eventFilter(watched, event);
}

// --- Bus ---

void CQorEditSideToolBarConstrains::FollowSelection() {
    // The page is for exactly one node: an empty or a multiple selection empties it.
    const QorSelectionManager& selection = global_.GetSelection();
    QorWorld* world = global_.GetWorld();
    // Every node kind has its constraints: targets and helpers are shown as themselves.
    SetNode(world != nullptr && selection.GetCount() == 1 ? world->FindNode(selection.GetAt(0)) : nullptr);
}

int CQorEditSideToolBarConstrains::OnMessage(int32_t id, int32_t, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_RESET:
        // The page's dialogs let go of the node before anything of the scene is freed.
        SetNode(nullptr);
        return 0;
    case QOR_MESSAGE_WORLD_NODE_DELETED:
        // The data is the id of the deleted node; other nodes leave the page as it is. SetNode
        // detaches the editor at once, even though its widget is deleted later.
        if (nodeId_ >= 0 && data == nodeId_) {
            SetNode(nullptr);
            QorFocusActiveView();
        }
        return 1;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
    case QOR_MESSAGE_UI_CONSTRAINS_MANAGER_SET:
        FollowSelection();
        return 1;
    case QOR_MESSAGE_UI_CONSTRAIN_UPDATE:
        // Refreshes the open editor alone; the list, name and buttons keep what they show.
        if (auto* editor = qobject_cast<CQorEditDialog*>(editor_))
            editor->Refresh(true);
        return 1;
    case QOR_MESSAGE_UI_CONSTRAINS_MANAGER_UPDATE:
        // The set of constraints may have changed, so the rows are read anew; the current one is
        // kept if it is still there.
        Rebuild();
        return 0;
    default:
        return 0;
    }
}
