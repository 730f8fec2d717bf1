/*
 * Shows one node's modifier stack as a checkable list, with buttons, a combo for adding, a name
 * field and the current modifier's own panel. Bus messages choose the node or ask for a rebuild;
 * Rebuild refills the controls from the stack and goes through SetCurrent, which swaps the panel.
 * User actions travel the other way, as script lines whose effect comes back as a message. The
 * page keeps the node's id rather than a pointer and looks the stack up again through GetStack,
 * while filling_ mutes the list's handlers during the page's own changes.
 */
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"

#include "command/QorScriptManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/sidebar/QorNodeNameLine.h"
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

#include <string>

namespace {

// The parameter panel sits this far inside its frame.
constexpr int kPanelInset = 2;

using Icons = QorPageButtonIcons::Kind;

// Indexed by the Button enum, so the order must match it: entry 6 is kDown for kMoveDown and entry
// 7 is kUp for kMoveUp. kEnabled and kCacheOn are only the starting pictures, which SetEnableIcon
// and SetCacheIcon replace.
constexpr std::array<Icons, CQorEditSideToolBarModifiers::kButtonCount> kModifierButtonIcons = {
    Icons::kEnabled,     Icons::kRemove, Icons::kCacheOn, Icons::kEndResult, Icons::kCollapse,
    Icons::kCollapseAll, Icons::kDown,   Icons::kUp,      Icons::kKey};

} // namespace

const std::array<CQorEditSideToolBarModifiers::ButtonRow, CQorEditSideToolBarModifiers::kButtonCount>&
CQorEditSideToolBarModifiers::Buttons() {
    // The rows follow the Button enum as well, since the constructor takes the tooltip and Send
    // the line by that index. A row too few would still compile and leave null pointers in the
    // last entry.
    static const std::array<ButtonRow, kButtonCount> rows = {{
        {"Enable", "Enable or disable this transformation.", "trEnable -toggle"},
        {"Remove", "Remove the transformation.", "trRemove"},
        {"Cache", "Cache the intermediate output of the transformations.", "trCache -toggle"},
        {"End Result", "Toggle betwen showing the intermediate output and the end result.", "trEndResult -toggle"},
        {"Collapse", "Collapse the list to the current transformation.", "trCollapse"},
        {"Collapse All", "Collapse the whole transformation list.", "trCollapseAll"},
        {"Move Down", "Move the current transformation down.", "trMoveDown"},
        {"Move Up", "Move the current transformation up.", "trMoveUp"},
        {"Key", "Add a new animation key to the current transformation.", "trKey"},
    }};
    return rows;
}

const std::array<CQorEditSideToolBarModifiers::AddWord, 14>& CQorEditSideToolBarModifiers::AddWords() {
    // The first string is compared with the descriptor's name as a whole, so it has to keep the
    // registry's exact spelling; the second is what the command line carries.
    static const std::array<AddWord, 14> words = {{
        {"Bend", "bend"},
        {"Displacement", "displacement"},
        {"Mapping (Projected Textures)", "mapping"},
        {"Mirror", "mirror"},
        {"Noise", "noise"},
        {"Skew", "skew"},
        {"Squeeze", "squeeze"},
        {"Stretch", "stretch"},
        {"Subdivide (Smooth)", "subdivide"},
        {"Taper", "taper"},
        {"Tessellate", "tessellate"},
        {"Tessellate NURBS", "tessellatenurbs"},
        {"Twist", "twist"},
        {"XForm", "xform"},
    }};
    return words;
}

QorString CQorEditSideToolBarModifiers::AddLine(const QorString& descriptorName) {
    QorString line("trAdd ");
    const std::string name = descriptorName.ToStdString();
    for (const AddWord& row : AddWords()) {
        // The match is exact, case included: "Subdivide (Smooth)" gives "trAdd subdivide", while
        // "Subdivide" alone matches no row.
        if (name == row.descriptor) {
            line.Append(QorString(row.word));
            break;
        }
    }
    return line;
}

CQorEditSideToolBarModifiers::CQorEditSideToolBarModifiers(QorGlobal& global, QWidget* parent)
    : CQorEditDialog(parent), global_(global) {
    setObjectName(QString::fromLatin1(kClientName));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(3);
    outer->addWidget(new QLabel(QStringLiteral("Transformations Toolbar"), this));

    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list also announces changes made by code, so both handlers return at once while filling_
    // is set.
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
        button->setIcon(QorPageButtonIcons::Icon(kModifierButtonIcons[static_cast<size_t>(i)]));
        // In a Qt dialog an auto-default button can be pressed by Enter typed in another field,
        // which here would run a command.
        button->setAutoDefault(false);
        button->setFixedSize(24, 22);
        // These two show a flag of the stack by staying pressed; kEnable shows its state by its
        // icon instead.
        if (i == kCache || i == kEndResult)
            button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, i] { Send(static_cast<Button>(i)); });
        buttons_[static_cast<size_t>(i)] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    outer->addLayout(row);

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
    name_->setValidator(new QorNodeNameValidator(name_));
    // The typed name is taken when the field loses the focus, which eventFilter watches for.
    name_->installEventFilter(this);
    fields->addWidget(name_, 1, 1, 1, 2);
    fields->setColumnStretch(1, 1);
    outer->addLayout(fields);

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("PanelFrame"));
    frame_->setFrameShape(QFrame::StyledPanel);
    auto* hosted = new QVBoxLayout(frame_);
    hosted->setContentsMargins(kPanelInset, kPanelInset, kPanelInset, kPanelInset);
    outer->addWidget(frame_, 5);

    // The list, combo, buttons and frame must all exist by now, as Rebuild touches each of them.
    // nodeId_ is still -1, so the page starts empty and disabled until a message or SetNode names
    // a node.
    Rebuild();
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBarModifiers::~CQorEditSideToolBarModifiers() {
    // Off the bus first, so that no message reaches a page that is being taken apart.
    global_.GetBus().RemoveClient(this);
    // The controls go with the base class and may still announce a change then.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // Detaches and hides the panel while this object is still whole. The panel sits in frame_ and
    // is deleted with it; Qt then drops the pending deleteLater.
    DestroyPanel();
}

// Looks the node up by id at each call, so a node the world no longer finds gives null rather than
// a dangling pointer. Callers must expect null, and -1 is not looked up at all.
QorModifierStack* CQorEditSideToolBarModifiers::GetStack() const {
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = world != nullptr && nodeId_ >= 0 ? world->FindNode(nodeId_) : nullptr;
    return node != nullptr ? &node->GetStack() : nullptr;
}

// --- The shown stack ---

void CQorEditSideToolBarModifiers::SetNode(QorWorldNode* node) {
    // The stack's own current entry is taken over, so a node selected again comes back with the
    // entry that was current in it.
    nodeId_ = node != nullptr ? node->GetId() : -1;
    current_ = node != nullptr ? node->GetStack().GetCurrent() : nullptr;
    Rebuild();
}

void CQorEditSideToolBarModifiers::DestroyPanel() {
    if (panel_ == nullptr)
        return;
    // The change may come from the panel's own handler: it goes once that has returned.
    QWidget* panel = panel_;
    // Cleared before the calls below, so that whatever they set off finds no panel and a nested
    // call returns at once.
    panel_ = nullptr;
    if (auto* dialog = qobject_cast<CQorEditDialog*>(panel))
        dialog->Detach();
    panel->hide();
    panel->deleteLater();
}

void CQorEditSideToolBarModifiers::SetCurrent(QorModifier* modifier) {
    // The old panel edits the previous modifier, so it goes first. The page, the stack and the
    // editing state then agree on the new one before ShowCurrent makes its panel.
    DestroyPanel();
    current_ = modifier;
    if (QorModifierStack* stack = GetStack()) {
        stack->SetCurrent(modifier);
        stack->UpdateDisplayedResult();
    }
    if (QorStructGlobal* editing = global_.GetEditingState())
        editing->SetEditingModifier(modifier);
    ShowCurrent();
}

// Shows current_, but does not work out its row: currentIndex_ must already be right, since the
// button rules read it. FillList sets it on the way through Rebuild, and OnSelectionChanged sets
// it before calling SetCurrent.
void CQorEditSideToolBarModifiers::ShowCurrent() {
    if (current_ != nullptr) {
        // A modifier may have no panel; panel_ then stays null and the frame empty.
        if (void* made = current_->CreateEditPanel(frame_)) {
            // The panel factory hands its panels back as edit dialogs.
            panel_ = static_cast<CQorEditDialog*>(made);
            frame_->layout()->addWidget(panel_);
            panel_->show();
        }
        const QorString& name = current_->GetName();
        name_->setText(QString::fromUtf8(name.GetBuffer(), name.GetLength()));
        SetEnableIcon(current_->IsEnabled());
        const QorModifierStack* stack = GetStack();
        // Row 0 is the constructor, which can be neither switched off, removed nor moved. Row 1
        // cannot move up, as it would land ahead of the constructor. In a list of three, row 1 can
        // therefore only move down and row 2 only up.
        buttons_[kEnable]->setEnabled(currentIndex_ != 0);
        buttons_[kRemove]->setEnabled(currentIndex_ != 0);
        buttons_[kMoveDown]->setEnabled(true);
        buttons_[kMoveUp]->setEnabled(true);
        if (currentIndex_ == 0) {
            buttons_[kMoveDown]->setEnabled(false);
            buttons_[kMoveUp]->setEnabled(false);
        } else if (currentIndex_ == 1) {
            buttons_[kMoveUp]->setEnabled(false);
        }
        // The last row has nowhere further down to go. With two rows, row 1 is both the first
        // deformer and the last row, so both move buttons end up disabled.
        if (stack == nullptr || currentIndex_ >= list_->count() - 1)
            buttons_[kMoveDown]->setEnabled(false);
    } else {
        currentIndex_ = -1;
        // The former value is put back rather than false, so that a caller already filling the
        // list stays muted after this.
        const bool was = filling_;
        filling_ = true;
        list_->clearSelection();
        filling_ = was;
        name_->clear();
        SetEnableIcon(true);
        buttons_[kEnable]->setEnabled(false);
    }
    update();
}

// Overwrites the state of every button, so Rebuild calls it first and makes its exceptions
// afterwards.
void CQorEditSideToolBarModifiers::EnableAll(bool enable) {
    list_->setEnabled(enable);
    combo_->setEnabled(enable);
    add_->setEnabled(enable);
    name_->setEnabled(enable);
    for (QPushButton* button : buttons_)
        button->setEnabled(enable);
}

void CQorEditSideToolBarModifiers::SetEnableIcon(bool on) {
    enabledIcon_ = on;
    buttons_[kEnable]->setIcon(QorPageButtonIcons::Icon(on ? Icons::kEnabled : Icons::kDisabled));
}

void CQorEditSideToolBarModifiers::SetCacheIcon(bool on) {
    cacheOnIcon_ = on;
    buttons_[kCache]->setIcon(QorPageButtonIcons::Icon(on ? Icons::kCacheOn : Icons::kCacheOff));
}

// Expects the list to be empty already. Afterwards currentIndex_ is the row of current_, or 0 if
// current_ is not among the entries, or -1 for a missing or empty stack.
void CQorEditSideToolBarModifiers::FillList() {
    const QorModifierStack* stack = GetStack();
    currentIndex_ = -1;
    // Setting the current row below selects it and fires the selection signal, which must not pass
    // for a click by the user.
    filling_ = true;
    for (int i = 0; stack != nullptr && i < stack->GetCount(); ++i) {
        const QorModifier* modifier = stack->GetEntry(i)->modifier;
        const QorString& name = modifier->GetName();
        auto* item = new QListWidgetItem(QString::fromUtf8(name.GetBuffer(), name.GetLength()));
        // The items are not editable, so a name can be changed only in the name field; the box
        // stands for the modifier's enabled state.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(modifier->IsEnabled() ? Qt::Checked : Qt::Unchecked);
        list_->addItem(item);
        if (modifier == current_)
            currentIndex_ = i;
    }
    if (list_->count() > 0 && currentIndex_ < 0)
        currentIndex_ = 0;
    if (currentIndex_ >= 0)
        list_->setCurrentRow(currentIndex_);
    filling_ = false;
}

void CQorEditSideToolBarModifiers::FillCombo() {
    // Each item carries its descriptor's address as an integer, which OnAdd casts back, so a
    // descriptor must stay alive for as long as the combo lists it.
    const QorModifierRegistry& registry = global_.GetModifierRegistry();
    for (int i = 0; i < registry.GetCount(); ++i) {
        const QorModifierDescriptor* descriptor = registry.GetAt(i);
        // Skipped entries make combo rows and registry indices differ: with a constructor at index
        // 0, registry index 1 becomes row 0. The item's data, not its row, identifies the
        // descriptor.
        if (descriptor == nullptr || descriptor->IsConstructor())
            continue;
        const QorString name = descriptor->GetName();
        combo_->addItem(QString::fromUtf8(name.GetBuffer(), name.GetLength()),
                        QVariant::fromValue(reinterpret_cast<quintptr>(descriptor)));
    }
    if (combo_->count() > 0)
        combo_->setCurrentIndex(0);
}

// Refills the page in one of three ways: without a stack everything is disabled, an object node
// gets the full set of controls, and other nodes get a reduced one. current_ survives only if the
// stack still holds it.
void CQorEditSideToolBarModifiers::Rebuild() {
    QorModifierStack* stack = GetStack();
    // Clearing the list can drop its selection; unmuted, OnSelectionChanged would take that for
    // the user's choice and change the stack's current entry.
    filling_ = true;
    list_->clear();
    combo_->clear();
    filling_ = false;
    if (stack == nullptr) {
        nodeId_ = -1;
        EnableAll(false);
        buttons_[kCache]->setChecked(false);
        buttons_[kEndResult]->setChecked(false);
        // This also removes the panel and clears the editing modifier in the global state, so
        // neither keeps referring to an entry of a stack that is gone.
        SetCurrent(nullptr);
        SetEnableIcon(true);
        SetCacheIcon(true);
        return;
    }
    // A modifier the stack no longer holds must not match a new one at its old address.
    if (stack->IndexOf(current_) < 0)
        current_ = stack->GetCurrent();
    const QorWorldNode* node = stack->GetOwner();
    // Reads currentIndex_ when it is called, so it gives the right entry only after FillList has
    // run.
    const auto rowModifier = [&]() -> QorModifier* {
        const QorModifierStackEntry* entry = stack->GetEntry(currentIndex_);
        return entry != nullptr ? entry->modifier : nullptr;
    };
    if (node != nullptr && node->GetKind() == QorWorldNode::kKindObject) {
        EnableAll(true);
        // setChecked does not emit clicked, so showing the flags here sends no command.
        buttons_[kCache]->setChecked(stack->IsCachingResults());
        buttons_[kEndResult]->setChecked(stack->IsShowingEndResult());
        FillList();
        if (list_->count() == 0) {
            SetCurrent(nullptr);
            // Without a modifier ShowCurrent turns off only kEnable, and the rest would keep what
            // EnableAll gave them. Cache and End Result stay usable because they show flags of the
            // stack, not of an entry.
            for (Button button : {kEnable, kRemove, kCollapse, kCollapseAll, kMoveDown, kMoveUp, kKey})
                buttons_[button]->setEnabled(false);
            name_->setEnabled(false);
        } else {
            SetCurrent(rowModifier());
        }
        if (currentIndex_ == 0) {
            buttons_[kRemove]->setEnabled(false);
            buttons_[kMoveDown]->setEnabled(false);
            buttons_[kMoveUp]->setEnabled(false);
        } else if (currentIndex_ == 1) {
            buttons_[kMoveUp]->setEnabled(false);
        }
        // An empty list is covered too: currentIndex_ is -1 and the count less one is also -1, so
        // Move Down goes off.
        if (currentIndex_ >= list_->count() - 1)
            buttons_[kMoveDown]->setEnabled(false);
        SetCacheIcon(stack->IsCachingResults());
        // Only object nodes get modifiers to choose from; for the other kinds the combo stays
        // empty and OnAdd returns early.
        FillCombo();
        return;
    }
    // Cameras, lights, curves and groups: their stack is listed, named and keyed only.
    EnableAll(false);
    list_->setEnabled(true);
    name_->setEnabled(true);
    buttons_[kKey]->setEnabled(true);
    FillList();
    if (list_->count() == 0) {
        SetCurrent(nullptr);
        // With no entry there is nothing to name or key, so the controls enabled above go off
        // again.
        name_->setEnabled(false);
        buttons_[kKey]->setEnabled(false);
    } else {
        SetCurrent(rowModifier());
    }
}

// --- The user's actions ---

void CQorEditSideToolBarModifiers::Execute(const QorString& line) {
    // If this takes the focus from the name field, the typed name is committed there, so the
    // rename runs ahead of this line.
    QorFocusActiveView();
    global_.GetScriptManager().Execute(line);
}

void CQorEditSideToolBarModifiers::Send(Button button) {
    // Qt has already flipped a checkable button when clicked arrives, so the toggle below takes
    // that back: a raised Cache button is down on entry and raised again before its line is sent.
    QPushButton* pushed = buttons_[button];
    // The pushed look follows the stack's flag, which the command's rebuild shows.
    if (pushed->isCheckable())
        pushed->setChecked(!pushed->isChecked());
    // The command acts on the current entry, which is the constructor here. ShowCurrent disables
    // the button for this row as well.
    if (button == kEnable && currentIndex_ == 0)
        return;
    Execute(QorString(Buttons()[button].line));
}

void CQorEditSideToolBarModifiers::OnAdd() {
    if (combo_->count() == 0 || combo_->currentIndex() < 0)
        return;
    const auto* descriptor = reinterpret_cast<const QorModifierDescriptor*>(combo_->currentData().value<quintptr>());
    if (descriptor == nullptr)
        return;
    // A registered modifier without a row in AddWords goes out as "trAdd " with no word after it.
    Execute(AddLine(descriptor->GetName()));
}

void CQorEditSideToolBarModifiers::SendViewUpdate() {
    global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

void CQorEditSideToolBarModifiers::OnSelectionChanged() {
    if (filling_)
        return;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // An empty selection counts as row -1. If the stack has no entry for the row, the page ends up
    // with no current modifier.
    const int row = selected.isEmpty() ? -1 : list_->row(selected.front());
    if (row == currentIndex_)
        return;
    // Must be set before SetCurrent, because ShowCurrent decides by it which buttons are enabled.
    currentIndex_ = row;
    const QorModifierStack* stack = GetStack();
    const QorModifierStackEntry* entry = stack != nullptr ? stack->GetEntry(row) : nullptr;
    SetCurrent(entry != nullptr ? entry->modifier : nullptr);
    QorFocusActiveView();
    // Choosing another entry runs no command, so the page asks for the view update itself.
    SendViewUpdate();
}

void CQorEditSideToolBarModifiers::OnItemChanged(QListWidgetItem* item) {
    if (filling_ || item == nullptr)
        return;
    // The row number is handed on instead of the item, which a rebuild may delete before the
    // queued call runs.
    const int row = list_->row(item);
    // The command rebuilds the list, which must not happen inside the list's own notification.
    QMetaObject::invokeMethod(
        this, [this, row] { OnTicked(row); }, Qt::QueuedConnection);
}

// Ticking row 3 while row 1 is current first goes through setCurrentRow, whose signal runs
// OnSelectionChanged and makes entry 3 current in the stack; only then is the enable line sent.
void CQorEditSideToolBarModifiers::OnTicked(int row) {
    // The list may have become shorter since the call was queued.
    if (row < 0 || row >= list_->count())
        return;
    // A tick does not select its row, but the command acts on the current entry.
    if (row != currentIndex_)
        list_->setCurrentRow(row);
    QorFocusActiveView();
    if (row == 0) {
        // The constructor cannot be switched off.
        filling_ = true;
        // Unmuted, putting the tick back would be announced as another change and queue a further
        // OnTicked for row 0.
        list_->item(0)->setCheckState(Qt::Checked);
        filling_ = false;
        return;
    }
    // The line toggles the modifier instead of passing the box's state, so box and modifier must
    // have agreed before the tick.
    global_.GetScriptManager().Execute(QorString(Buttons()[kEnable].line));
}

void CQorEditSideToolBarModifiers::CommitName() {
    UpdateData(true);
    const QorString line = QorNodeNameLine::Make("trRename", name_->text());
    // An empty line from Make means there is nothing to send.
    if (!line.IsEmpty())
        global_.GetScriptManager().Execute(line);
    QorFocusActiveView();
}

bool CQorEditSideToolBarModifiers::eventFilter(QObject* watched, QEvent* event) {
    // A field that is disabled while it has the focus loses it too, as when EnableAll(false) runs.
    // No name may be committed then, since there may be no modifier left to take it.
    if (watched == name_ && event->type() == QEvent::FocusOut && name_->isEnabled())
        CommitName();
    return CQorEditDialog::eventFilter(watched, event);
}

// --- Bus ---

void CQorEditSideToolBarModifiers::FollowSelection() {
    const QorSelectionManager& selection = global_.GetSelection();
    QorWorld* world = global_.GetWorld();
    // Exactly one selected node is followed; with none or several the page shows nothing.
    QorWorldNode* node = world != nullptr && selection.GetCount() == 1 ? world->FindNode(selection.GetAt(0)) : nullptr;
    // A selected target is replaced by its parent, whose stack is shown instead; a helper that is
    // not a target has its page emptied.
    if (node != nullptr && node->GetTargetMode() == QorWorldNode::kTargetTarget)
        node = node->GetParent();
    else if (node != nullptr && node->GetKind() == QorWorldNode::kKindHelper)
        node = nullptr;
    SetNode(node);
}

int CQorEditSideToolBarModifiers::OnMessage(int32_t id, int32_t, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_RESET:
        // The page's dialogs let go of the node before anything of the scene is freed.
        SetNode(nullptr);
        return 0;
    case QOR_MESSAGE_WORLD_NODE_DELETED:
        // data is the deleted node's id. The first test keeps an id of -1 from matching a page
        // that shows no node.
        if (nodeId_ >= 0 && data == nodeId_) {
            SetNode(nullptr);
            QorFocusActiveView();
        }
        return 1;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
    case QOR_MESSAGE_UI_MODIFIERS_MANAGER_SET:
        // Both messages give the deferral the same id, as they ask for the same work.
        deferral_.Run(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, [this] { FollowSelection(); });
        return 1;
    case QOR_MESSAGE_UI_MODIFIER_UPDATE:
        // Shown again only: reading the page first would write its older values into the modifier.
        deferral_.Run(id, [this] {
            // panel_ is read when this runs, not when the message arrived, so a panel replaced in
            // between is not touched.
            if (auto* dialog = qobject_cast<CQorEditDialog*>(panel_)) {
                dialog->UpdateData(false);
                dialog->update();
                dialog->Refresh(true);
            }
        });
        return 1;
    case QOR_MESSAGE_UI_MODIFIERS_MANAGER_UPDATE:
        deferral_.Run(id, [this] { Rebuild(); });
        return 0;
    default:
        return 0;
    }
}
