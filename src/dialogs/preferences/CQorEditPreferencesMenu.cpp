/*
 * Builds the menu preferences page and edits the engine's live objects: a change on the page goes
 * straight into a QorMenuItem node or a QorCommand, and the trees and fields are then updated to
 * match. User actions arrive in the On... handlers, which change the model, patch the matching
 * tree item and end in RefreshCommand or RefreshEntry. The shared state is the shown tree, the
 * selected node with its parent and index, and the id of the selected command. Tree items hold
 * bare node pointers, so an item has to go before its node does, and the selection is cleared
 * before a tree is replaced.
 */
#include "dialogs/preferences/CQorEditPreferencesMenu.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "commands/QorCommandWindow.h"
#include "engine/QorGlobal.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorPushButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The position is the menu number: the constructor stores it as the combo box item's data, and
// GetMenu and RestoreDefaultMenu receive it from there. The order must therefore match the
// engine's menus.
constexpr const char* kMenuNames[QorGlobal::kMenuCount] = {"Main Menu", "Animation Editor Menu", "View Context Menu",
                                                           "View Secondary Menu", "Outliner (Nodes) Menu"};
// Indexed by the node's kind. Kind 0 has no name, and RefreshEntry reads the array for kinds 1 to
// 5 only, so a new kind needs both an entry here and a wider range there.
constexpr const char* kKindNames[] = {"", "Command", "Separator", "Group", "Category", "Root"};

// The kinds whose tree items are drawn bold.
bool IsHolder(int32_t kind) {
    return kind == QorMenuItem::kGroup || kind == QorMenuItem::kCategory || kind == QorMenuItem::kRoot;
}

// Compares pointers, not names, since several nodes may share a name such as "No Name". Returns -1
// for a null parent or a node that is not its child.
int IndexIn(const QorMenuItem* parent, const QorMenuItem* child) {
    for (int i = 0; parent != nullptr && i < parent->GetChildCount(); ++i) {
        if (parent->GetChild(i) == child)
            return i;
    }
    return -1;
}

} // namespace

// Lays out a grid of two by two boxes, with trees above and the details of the selection below,
// then fills the command tree, connects the signals and shows menu 0. The order matters: the
// refreshes at the end touch every control, so all of them must exist by then.
CQorEditPreferencesMenu::CQorEditPreferencesMenu(const QorPreferencesContext& context, QWidget* parent)
    : CQorEditPreferencesPage(context, parent) {
    auto* outer = new QVBoxLayout(this);
    auto* all = new QGroupBox(QStringLiteral("Menu Preferences"));
    outer->addWidget(all);
    auto* allLayout = new QGridLayout(all);

    auto* commands = new QGroupBox(QStringLiteral("Commands"));
    auto* commandsLayout = new QVBoxLayout(commands);
    commandTree_ = new QTreeWidget;
    commandTree_->setHeaderHidden(true);
    commandsLayout->addWidget(commandTree_);
    allLayout->addWidget(commands, 0, 0);

    auto* items = new QGroupBox(QStringLiteral("Menu Items"));
    auto* itemsLayout = new QVBoxLayout(items);
    auto* chooser = new QHBoxLayout;
    chooser->addWidget(new QLabel(QStringLiteral("Menu:")));
    menus_ = new QComboBox;
    for (int i = 0; i < QorGlobal::kMenuCount; ++i)
        menus_->addItem(QString::fromUtf8(kMenuNames[i]), i);
    chooser->addWidget(menus_, 1);
    restore_ = new CQorPushButton(QStringLiteral("Restore"));
    chooser->addWidget(restore_);
    itemsLayout->addLayout(chooser);
    menuTree_ = new QTreeWidget;
    menuTree_->setHeaderHidden(true);
    itemsLayout->addWidget(menuTree_);
    itemsLayout->addWidget(new QLabel(QString::fromUtf8(kNotSavedNote)));
    allLayout->addWidget(items, 0, 1);

    auto* command = new QGroupBox(QStringLiteral("Command Information"));
    auto* commandForm = new QFormLayout(command);
    category_ = new QLineEdit;
    category_->setReadOnly(true);
    commandName_ = new QLineEdit;
    script_ = new QLineEdit;
    commandForm->addRow(QStringLiteral("Category:"), category_);
    commandForm->addRow(QStringLiteral("Name:"), commandName_);
    commandForm->addRow(QStringLiteral("Script Instruction:"), script_);
    auto* commandButtons = new QHBoxLayout;
    createCommand_ = new CQorPushButton(QStringLiteral("Create New"));
    deleteCommand_ = new CQorPushButton(QStringLiteral("Delete"));
    commandButtons->addWidget(createCommand_);
    commandButtons->addWidget(deleteCommand_);
    commandForm->addRow(commandButtons);
    allLayout->addWidget(command, 1, 0);

    auto* entry = new QGroupBox(QStringLiteral("Menu Entry Information"));
    auto* entryLayout = new QVBoxLayout(entry);
    auto* entryForm = new QFormLayout;
    entryName_ = new QLineEdit;
    entryType_ = new QLineEdit;
    entryType_->setReadOnly(true);
    entryCommand_ = new QLineEdit;
    entryCommand_->setReadOnly(true);
    entryForm->addRow(QStringLiteral("Menu Entry Name:"), entryName_);
    entryForm->addRow(QStringLiteral("Menu Entry Type:"), entryType_);
    entryForm->addRow(QStringLiteral("Menu Command:"), entryCommand_);
    entryLayout->addLayout(entryForm);
    auto* flags = new QHBoxLayout;
    checked_ = new QCheckBox(QStringLiteral("Checked"));
    disabled_ = new QCheckBox(QStringLiteral("Disabled"));
    noDelete_ = new QCheckBox(QStringLiteral("No Delete"));
    for (QCheckBox* check : {checked_, disabled_, noDelete_})
        flags->addWidget(check);
    entryLayout->addLayout(flags);
    auto* entryButtons = new QGridLayout;
    addItem_ = new CQorPushButton(QStringLiteral("Add Item"));
    addGroup_ = new CQorPushButton(QStringLiteral("Add Group"));
    addSeparator_ = new CQorPushButton(QStringLiteral("Add Seperator"));
    showCommand_ = new CQorPushButton(QStringLiteral("Show Cmd"));
    setCommand_ = new CQorPushButton(QStringLiteral("Set Cmd"));
    deleteItem_ = new CQorPushButton(QStringLiteral("Delete"));
    up_ = new CQorPushButton;
    up_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    up_->setToolTip(QStringLiteral("Up"));
    down_ = new CQorPushButton;
    down_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    down_->setToolTip(QStringLiteral("Down"));
    // Row-major order for the button grid, four to a row: up_ has i = 6 and lands in row 1, column
    // 2.
    const CQorPushButton* order[] = {addItem_,    addGroup_,   addSeparator_, showCommand_,
                                     setCommand_, deleteItem_, up_,           down_};
    for (int i = 0; i < 8; ++i)
        entryButtons->addWidget(const_cast<CQorPushButton*>(order[i]), i / 4, i % 4);
    entryLayout->addLayout(entryButtons);
    allLayout->addWidget(entry, 1, 1);

    // Qt makes push buttons in a dialog auto-default, so Enter in a text field could press one of
    // them. This has to run after the layouts are attached, because the widgets are created
    // without a parent and findChildren sees them only once a layout has given them one.
    for (CQorPushButton* button : findChildren<CQorPushButton*>())
        button->setAutoDefault(false);

    FillCommandTree();
    // Two signals feed the same handler: currentItemChanged covers the keyboard, itemClicked
    // covers a click on the item that is already current. A click on another item runs the handler
    // twice with the same result.
    connect(commandTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnCommandItem(item); });
    connect(commandTree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { OnCommandItem(item); });
    connect(menuTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnMenuItem(item); });
    connect(menuTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { OnMenuItem(item); });
    // A double click selects the entry first, because OnShowCommand works on selected_ and not on
    // the item clicked.
    connect(menuTree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        OnMenuItem(item);
        OnShowCommand();
    });
    // The signal activated comes from the user only, not from setCurrentIndex, which is why the
    // constructor loads the first menu itself further down.
    connect(menus_, &QComboBox::activated, this, [this](int index) { OnMenuChosen(index); });
    connect(restore_, &QPushButton::clicked, this, [this] { OnRestore(); });
    connect(entryName_, &QLineEdit::editingFinished, this, [this] { OnEntryName(); });
    // The signal clicked is not sent by setChecked, so RefreshEntry can set the boxes without
    // toggling the flags again.
    connect(checked_, &QCheckBox::clicked, this, [this] { OnToggleFlag(QorMenuItem::kChecked); });
    connect(disabled_, &QCheckBox::clicked, this, [this] { OnToggleFlag(QorMenuItem::kDisabled); });
    // The flag is shown, not stored: the next refresh puts the box back.
    connect(noDelete_, &QCheckBox::clicked, this, [this] { RefreshEntry(); });
    connect(setCommand_, &QPushButton::clicked, this, [this] { OnSetCommand(); });
    connect(showCommand_, &QPushButton::clicked, this, [this] { OnShowCommand(); });
    connect(addItem_, &QPushButton::clicked, this, [this] { OnAdd(QorMenuItem::kCommand); });
    connect(addGroup_, &QPushButton::clicked, this, [this] { OnAdd(QorMenuItem::kGroup); });
    connect(addSeparator_, &QPushButton::clicked, this, [this] { OnAddSeparator(); });
    connect(deleteItem_, &QPushButton::clicked, this, [this] { OnDeleteItem(); });
    connect(up_, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(commandName_, &QLineEdit::editingFinished, this, [this] { OnCommandName(); });
    connect(script_, &QLineEdit::editingFinished, this, [this] { OnScript(); });
    connect(createCommand_, &QPushButton::clicked, this, [this] { OnCreateCommand(); });
    connect(deleteCommand_, &QPushButton::clicked, this, [this] { OnDeleteCommand(); });

    menus_->setCurrentIndex(0);
    shown_ = context_.global.GetMenu(0);
    LoadTree();
    RefreshCommand();
    RefreshEntry();
}

// Edits are already in the engine's objects by now, so nothing is gathered from the controls. The
// window may be absent and is told only when there is one.
void CQorEditPreferencesMenu::End() {
    context_.global.SaveConfig();
    if (context_.window != nullptr)
        context_.window->MenuChanged(-1);
}

// Reads back the address that MakeTreeItem stored as an integer. The item does not own the node,
// so the result is good only as long as the node lives. A null item gives null, which the callers
// treat as no selection.
QorMenuItem* CQorEditPreferencesMenu::NodeOf(const QTreeWidgetItem* item) {
    return item != nullptr ? reinterpret_cast<QorMenuItem*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Signals are blocked so that clearing the tree does not reach OnCommandItem. FindCommandItem
// relies on the shape built here: one root item, its children in category order, and the commands
// below them with their id in UserRole.
void CQorEditPreferencesMenu::FillCommandTree() {
    const QSignalBlocker block(commandTree_);
    commandTree_->clear();
    AddCommandTree(commandTree_);
}

// Builds the item with its whole subtree, calling itself through AddTreeChildren. The result has
// no parent yet: the caller must insert it into a tree, which then owns it. Separators get a line
// of dashes because OnAddSeparator creates them with an empty name.
QTreeWidgetItem* CQorEditPreferencesMenu::MakeTreeItem(QorMenuItem* node) {
    auto* item = new QTreeWidgetItem(
        {node->GetKind() == QorMenuItem::kSeparator ? QString::fromUtf8(kSeparatorText) : Text(node->GetName())});
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    if (IsHolder(node->GetKind()))
        SetBold(item);
    AddTreeChildren(item, node);
    return item;
}

void CQorEditPreferencesMenu::AddTreeChildren(QTreeWidgetItem* parent, const QorMenuItem* node) {
    for (int i = 0; i < node->GetChildCount(); ++i)
        parent->addChild(MakeTreeItem(node->GetChild(i)));
}

// Rebuilds the tree widget from shown_ and expands the top level only. A null shown_ leaves the
// widget empty. It does not touch selected_, so callers clear the selection first and refresh the
// entry panel afterwards.
void CQorEditPreferencesMenu::LoadTree() {
    const QSignalBlocker block(menuTree_);
    menuTree_->clear();
    if (shown_ == nullptr)
        return;
    QTreeWidgetItem* top = MakeTreeItem(shown_);
    menuTree_->addTopLevelItem(top);
    top->setExpanded(true);
}

// Walks the whole tree and compares the stored pointers, so the cost grows with the size of the
// menu. No item stores a null node, so asking for null returns null.
QTreeWidgetItem* CQorEditPreferencesMenu::FindMenuItem(const QorMenuItem* node) const {
    for (QTreeWidgetItemIterator it(menuTree_); *it != nullptr; ++it) {
        if (NodeOf(*it) == node)
            return *it;
    }
    return nullptr;
}

// Goes straight to the category's item by its index and searches only there. It needs the command
// to be in the table still, since the category comes from it: once a command is removed, its item
// can no longer be found this way.
QTreeWidgetItem* CQorEditPreferencesMenu::FindCommandItem(int32_t id) const {
    const QorCommand* command = context_.commands.FindById(id);
    QTreeWidgetItem* root = commandTree_->topLevelItem(0);
    if (command == nullptr || root == nullptr)
        return nullptr;
    QTreeWidgetItem* category = root->child(command->GetCategory());
    for (int i = 0; category != nullptr && i < category->childCount(); ++i) {
        if (category->child(i)->data(0, Qt::UserRole).toInt() == id)
            return category->child(i);
    }
    return nullptr;
}

// Makes a node the selection from code rather than by a click. Signals are blocked while the
// current item moves, so OnMenuItem does not run, and RefreshEntry is called directly instead.
// That call also works out parent_ and index_ anew, which matters after an insertion or a move.
void CQorEditPreferencesMenu::Select(QorMenuItem* node) {
    selected_ = node;
    if (QTreeWidgetItem* item = FindMenuItem(node)) {
        const QSignalBlocker block(menuTree_);
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
        menuTree_->setCurrentItem(item);
    }
    RefreshEntry();
}

// Drops every pointer into the tree and the widget's current item together. The entry panel is
// left as it was, so callers finish with RefreshEntry or Select.
void CQorEditPreferencesMenu::ClearSelection() {
    selected_ = nullptr;
    parent_ = nullptr;
    index_ = -1;
    const QSignalBlocker block(menuTree_);
    menuTree_->setCurrentItem(nullptr);
}

void CQorEditPreferencesMenu::RefreshCommand() {
    const QorCommand* command = command_ >= 0 ? context_.commands.FindById(command_) : nullptr;
    if (command != nullptr) {
        category_->setText(Text(command->GetCategoryName()));
        commandName_->setText(Text(command->GetCaption()));
        script_->setText(Text(command->GetScript()));
    } else {
        category_->clear();
        commandName_->clear();
        script_->clear();
    }
    // Create New is disabled too when no command is selected, because a new command takes its
    // scope and category from the selected one.
    for (QWidget* control : std::initializer_list<QWidget*>{commandName_, script_, createCommand_, deleteCommand_})
        control->setEnabled(command != nullptr);
}

// Brings the entry panel in line with selected_ and is the one place that derives parent_ and
// index_ from it. The enabled states follow the guards in the handlers, so a change to one side
// needs the other checked.
void CQorEditPreferencesMenu::RefreshEntry() {
    const std::initializer_list<QWidget*> controls = {entryName_,  checked_,    disabled_,     noDelete_,
                                                      addItem_,    addGroup_,   addSeparator_, showCommand_,
                                                      setCommand_, deleteItem_, up_,           down_};
    if (selected_ == nullptr) {
        parent_ = nullptr;
        index_ = -1;
        entryName_->clear();
        entryType_->clear();
        entryCommand_->clear();
        for (QCheckBox* check : {checked_, disabled_, noDelete_})
            check->setChecked(false);
        for (QWidget* control : controls)
            control->setEnabled(false);
        return;
    }
    // Read anew on each refresh, because adding, deleting or moving a sibling shifts the index.
    parent_ = selected_->GetParent();
    index_ = IndexIn(parent_, selected_);
    const int32_t kind = selected_->GetKind();
    const bool isCommand = kind == QorMenuItem::kCommand;
    const QorCommand* command = isCommand ? context_.commands.FindById(selected_->GetCommandId()) : nullptr;
    entryName_->setText(Text(selected_->GetName()));
    entryType_->setText(kind >= 1 && kind <= 5 ? QString::fromUtf8(kKindNames[kind]) : QString());
    // Shown as category, two colons and caption. An entry that is not a command, or whose id is no
    // longer in the table, gets the no-command text.
    entryCommand_->setText(command != nullptr ? Text(command->GetCategoryName() + "::" + command->GetCaption())
                                              : QString::fromUtf8(kNoCommandText));
    checked_->setChecked(selected_->HasFlag(QorMenuItem::kChecked));
    disabled_->setChecked(selected_->HasFlag(QorMenuItem::kDisabled));
    noDelete_->setChecked(selected_->HasFlag(QorMenuItem::kNoDelete));

    entryName_->setEnabled(kind != QorMenuItem::kSeparator);
    checked_->setEnabled(isCommand);
    disabled_->setEnabled(isCommand);
    noDelete_->setEnabled(true);
    // The root takes categories only: Add Item is off for it, while Add Group stays on and OnAdd
    // turns the group into a category.
    addItem_->setEnabled(kind != QorMenuItem::kRoot);
    addGroup_->setEnabled(true);
    addSeparator_->setEnabled(kind != QorMenuItem::kRoot && kind != QorMenuItem::kCategory);
    showCommand_->setEnabled(command != nullptr);
    setCommand_->setEnabled(isCommand && command_ >= 0 && context_.commands.FindById(command_) != nullptr);
    deleteItem_->setEnabled(kind != QorMenuItem::kRoot && parent_ != nullptr &&
                            !selected_->HasFlag(QorMenuItem::kNoDelete));
    // With three children, index 0 can only go down, index 2 only up and index 1 both ways. The
    // root has no parent and cannot move.
    up_->setEnabled(parent_ != nullptr && index_ > 0);
    down_->setEnabled(parent_ != nullptr && index_ < parent_->GetChildCount() - 1);
}

void CQorEditPreferencesMenu::OnMenuItem(QTreeWidgetItem* item) {
    selected_ = NodeOf(item);
    RefreshEntry();
}

void CQorEditPreferencesMenu::OnCommandItem(QTreeWidgetItem* item) {
    command_ = item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
    RefreshCommand();
}

// The selection goes first, since selected_ would otherwise point into a menu that is no longer
// shown.
void CQorEditPreferencesMenu::OnMenuChosen(int index) {
    ClearSelection();
    shown_ = context_.global.GetMenu(menus_->itemData(index).toInt());
    LoadTree();
    RefreshEntry();
}

void CQorEditPreferencesMenu::OnRestore() {
    // The old tree goes with every pointer into it.
    ClearSelection();
    {
        const QSignalBlocker block(menuTree_);
        menuTree_->clear();
    }
    // The menu number comes from the combo box item's data, and the tree returned takes the place
    // of the one shown before.
    shown_ = context_.global.RestoreDefaultMenu(menus_->itemData(menus_->currentIndex()).toInt());
    LoadTree();
    RefreshEntry();
}

// Separators have no editable name and are skipped. The typed text goes to the node and its tree
// item, and the refresh then shows the name as the node holds it.
void CQorEditPreferencesMenu::OnEntryName() {
    if (selected_ == nullptr || selected_->GetKind() == QorMenuItem::kSeparator)
        return;
    selected_->SetName(ToQorString(entryName_->text()));
    if (QTreeWidgetItem* item = FindMenuItem(selected_))
        item->setText(0, entryName_->text());
    RefreshEntry();
}

// Flips the flag in the node instead of copying the box. The two agree because RefreshEntry set
// the box from the flag before the click, and the refresh here sets it again.
void CQorEditPreferencesMenu::OnToggleFlag(uint32_t flag) {
    if (selected_ != nullptr)
        selected_->SetFlag(flag, !selected_->HasFlag(flag));
    RefreshEntry();
}

// Only the existence of the command is checked here; that the entry is of the command kind is left
// to the button's enabled state.
void CQorEditPreferencesMenu::OnSetCommand() {
    if (selected_ != nullptr && command_ >= 0 && context_.commands.FindById(command_) != nullptr)
        selected_->SetCommandId(command_);
    RefreshEntry();
}

// Entries created with command id -1, such as new groups, find no command item and leave the
// command panel alone.
void CQorEditPreferencesMenu::OnShowCommand() {
    if (selected_ == nullptr)
        return;
    QTreeWidgetItem* item = FindCommandItem(selected_->GetCommandId());
    if (item == nullptr)
        return;
    {
        const QSignalBlocker block(commandTree_);
        item->parent()->setExpanded(true);
        commandTree_->setCurrentItem(item);
    }
    // Set by hand because the blocked signals kept OnCommandItem from running.
    command_ = selected_->GetCommandId();
    RefreshCommand();
}

// Adds a node inside the selected one when that is a group, category or root, and right after it
// when it is a command or separator. For example, with the command at index 2 of a group selected,
// Add Item puts the new node at index 3 of the same group.
void CQorEditPreferencesMenu::OnAdd(int32_t kind) {
    if (selected_ == nullptr)
        return;
    const int32_t selectedKind = selected_->GetKind();
    if (kind == QorMenuItem::kCommand && selectedKind == QorMenuItem::kRoot)
        return;
    // Groups do not sit directly under the root: a group asked for there becomes a category.
    if (kind == QorMenuItem::kGroup && selectedKind == QorMenuItem::kRoot)
        kind = QorMenuItem::kCategory;
    auto* node = new QorMenuItem(kind, QorString("No Name"), -1, 0);
    const bool after = selectedKind == QorMenuItem::kCommand || selectedKind == QorMenuItem::kSeparator;
    QorMenuItem* parent = after ? selected_->GetParent() : selected_;
    const bool added = after ? parent != nullptr && parent->InsertChildAfter(selected_, node) : parent->AddChild(node);
    // The node belongs to this method until a parent has accepted it, so a refused one is deleted
    // here.
    if (!added) {
        delete node;
        return;
    }
    QTreeWidgetItem* parentItem = FindMenuItem(parent);
    if (parentItem != nullptr) {
        const QSignalBlocker block(menuTree_);
        // The index is looked up after the insertion, so the tree item lands at the same place
        // among its siblings as the node.
        parentItem->insertChild(IndexIn(parent, node), MakeTreeItem(node));
    }
    Select(node);
}

// Unlike OnAdd, it puts the separator after a selected group as its sibling, not inside it. Root
// and category are refused, which matches the button's enabled state.
void CQorEditPreferencesMenu::OnAddSeparator() {
    if (selected_ == nullptr || selected_->GetKind() == QorMenuItem::kRoot ||
        selected_->GetKind() == QorMenuItem::kCategory)
        return;
    QorMenuItem* parent = selected_->GetParent();
    auto* node = new QorMenuItem(QorMenuItem::kSeparator, QorString(""), -1, 0);
    if (parent == nullptr || !parent->InsertChildAfter(selected_, node)) {
        delete node;
        return;
    }
    if (QTreeWidgetItem* parentItem = FindMenuItem(parent)) {
        const QSignalBlocker block(menuTree_);
        parentItem->insertChild(IndexIn(parent, node), MakeTreeItem(node));
    }
    Select(node);
}

void CQorEditPreferencesMenu::OnDeleteItem() {
    if (selected_ == nullptr || selected_->GetKind() == QorMenuItem::kRoot || selected_->GetParent() == nullptr ||
        selected_->HasFlag(QorMenuItem::kNoDelete))
        return;
    // Item, parent and node are kept in locals because ClearSelection resets the fields that lead
    // to them.
    QTreeWidgetItem* item = FindMenuItem(selected_);
    QorMenuItem* parent = selected_->GetParent();
    QorMenuItem* node = selected_;
    ClearSelection();
    {
        const QSignalBlocker block(menuTree_);
        // Deleting the item takes it out of the widget along with its child items. It comes before
        // RemoveChild so that no item is left with a pointer to a removed node.
        delete item;
    }
    parent->RemoveChild(node);
    RefreshEntry();
}

// Swaps the selected node with its neighbour; by is -1 for up and 1 for down. A target outside the
// parent's children changes nothing, so the first entry cannot go up nor the last one down.
void CQorEditPreferencesMenu::OnMove(int by) {
    if (selected_ == nullptr || parent_ == nullptr)
        return;
    const int other = index_ + by;
    if (other < 0 || other >= parent_->GetChildCount() || !parent_->SwapChildren(index_, other))
        return;
    QTreeWidgetItem* parentItem = FindMenuItem(parent_);
    if (parentItem != nullptr) {
        // The two tree items trade places with their subtrees and expansion.
        const QSignalBlocker block(menuTree_);
        // Taking out the later of the two neighbours and putting it back before the earlier one
        // serves both directions. From index 1, up gives low = 0 and moves item 1 to 0; down gives
        // low = 1 and moves item 2 to 1.
        const int low = std::min(index_, other);
        QTreeWidgetItem* later = parentItem->takeChild(low + 1);
        parentItem->insertChild(low, later);
    }
    // The node is the same but its place is not: this makes its item current again and updates
    // index_ for the next move.
    Select(selected_);
}

void CQorEditPreferencesMenu::OnCommandName() {
    QorCommand* command = command_ >= 0 ? context_.commands.FindById(command_) : nullptr;
    if (command == nullptr)
        return;
    command->SetCaption(ToQorString(commandName_->text()));
    if (QTreeWidgetItem* item = FindCommandItem(command_))
        item->setText(0, commandName_->text());
    RefreshCommand();
    // The selected menu entry may use this command and shows its caption, so the entry panel is
    // refreshed as well.
    RefreshEntry();
}

// The entry panel does not show the script, so refreshing the command panel is enough.
void CQorEditPreferencesMenu::OnScript() {
    QorCommand* command = command_ >= 0 ? context_.commands.FindById(command_) : nullptr;
    if (command == nullptr)
        return;
    command->SetScript(ToQorString(script_->text()));
    RefreshCommand();
}

// The selected command serves as the pattern for scope and category; without one nothing is
// created. The new command gets a fresh user id, a placeholder name and an empty script, and
// becomes the selected command, ready for editing.
void CQorEditPreferencesMenu::OnCreateCommand() {
    const QorCommand* selected = command_ >= 0 ? context_.commands.FindById(command_) : nullptr;
    if (selected == nullptr)
        return;
    const int32_t id = context_.commands.GetNextUserCommandId();
    auto* command = new QorCommand(selected->GetScope(), selected->GetCategory(), QorString("No Name"), QorString(""),
                                   0, false, false, false, id);
    context_.commands.Add(command);
    QTreeWidgetItem* root = commandTree_->topLevelItem(0);
    QTreeWidgetItem* category = root != nullptr ? root->child(selected->GetCategory()) : nullptr;
    if (category != nullptr) {
        // Passing the category as parent appends the item to it. The id set next is what
        // FindCommandItem and OnCommandItem read.
        auto* item = new QTreeWidgetItem(category, {Text(command->GetCaption())});
        item->setData(0, Qt::UserRole, id);
        const QSignalBlocker block(commandTree_);
        category->setExpanded(true);
        commandTree_->setCurrentItem(item);
    }
    command_ = id;
    RefreshCommand();
    RefreshEntry();
}

void CQorEditPreferencesMenu::OnDeleteCommand() {
    if (command_ < 0 || context_.commands.FindById(command_) == nullptr)
        return;
    // Looked up before the removal, because FindCommandItem needs the command in the table to know
    // its category.
    QTreeWidgetItem* item = FindCommandItem(command_);
    context_.commands.RemoveById(command_);
    // Reset before the refreshes, so that they show an empty command panel and turn Set Cmd off.
    command_ = -1;
    {
        const QSignalBlocker block(commandTree_);
        delete item;
        commandTree_->setCurrentItem(nullptr);
    }
    RefreshCommand();
    RefreshEntry();
}
