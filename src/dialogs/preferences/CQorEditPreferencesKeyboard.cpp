/*
 * Shows the commands in a tree and changes the key and modifiers of the selected one directly in
 * the command table. selected_ is the id of the command chosen in the tree, and bound_ the id of
 * the command that holds the combination now shown, or -1. OnItem loads a command's own
 * combination through Refresh; changing the key or a modifier runs OnCombination, which only looks
 * up the holder. OnAssign and OnClear write to the commands and then call Refresh, and End writes
 * the file.
 */
#include "dialogs/preferences/CQorEditPreferencesKeyboard.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorKeyNames.h"
#include "commands/QorCommandWindow.h"
#include "engine/QorGlobal.h"
#include "ui/controls/CQorPushButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

CQorEditPreferencesKeyboard::CQorEditPreferencesKeyboard(const QorPreferencesContext& context, QWidget* parent)
    : CQorEditPreferencesPage(context, parent) {
    auto* outer = new QVBoxLayout(this);
    auto* all = new QGroupBox(QStringLiteral("Keyboard Shortcuts"));
    outer->addWidget(all);
    auto* allLayout = new QHBoxLayout(all);

    auto* commandFrame = new QGroupBox(QStringLiteral("Command"));
    auto* commandLayout = new QVBoxLayout(commandFrame);
    tree_ = new QTreeWidget;
    tree_->setHeaderHidden(true);
    commandLayout->addWidget(tree_);
    allLayout->addWidget(commandFrame, 2);

    auto* shortcut = new QGroupBox(QStringLiteral("Shortcut"));
    auto* grid = new QGridLayout(shortcut);
    grid->addWidget(new QLabel(QStringLiteral("Key")), 0, 0);
    key_ = new QComboBox;
    // Entry i is key index i; index 0 (no key) reads as a blank.
    const QorKeyNames names;
    // Refresh, OnCombination and OnAssign use the combo's row as the key index, so the entries
    // must not be sorted or skipped.
    for (int i = 0; i < QorKeyNames::kKeyCount; ++i)
        key_->addItem(Text(names.GetKeyName(i)));
    grid->addWidget(key_, 0, 1);
    ctrl_ = new QCheckBox(QStringLiteral("Ctrl"));
    alt_ = new QCheckBox(QStringLiteral("Alt"));
    shift_ = new QCheckBox(QStringLiteral("Shift"));
    auto* modifiers = new QHBoxLayout;
    for (QCheckBox* check : {ctrl_, alt_, shift_})
        modifiers->addWidget(check);
    grid->addLayout(modifiers, 1, 0, 1, 2);
    clear_ = new CQorPushButton(QStringLiteral("Clear Assignment"));
    assign_ = new CQorPushButton(QStringLiteral("Assign Key"));
    clear_->setAutoDefault(false);
    assign_->setAutoDefault(false);
    grid->addWidget(clear_, 2, 0);
    grid->addWidget(assign_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Key's Current Command")), 3, 0, 1, 2);
    holder_ = new QLineEdit;
    holder_->setReadOnly(true);
    grid->addWidget(holder_, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    allLayout->addWidget(shortcut, 1);

    FillTree();
    // itemClicked also fires for the item that is already current, so clicking it again drops a
    // combination not yet assigned and shows the command's own.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnItem(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { OnItem(item); });
    connect(key_, &QComboBox::activated, this, [this] { OnCombination(); });
    for (QCheckBox* check : {ctrl_, alt_, shift_})
        connect(check, &QCheckBox::clicked, this, [this] { OnCombination(); });
    connect(assign_, &QPushButton::clicked, this, [this] { OnAssign(); });
    connect(clear_, &QPushButton::clicked, this, [this] { OnClear(); });
    Refresh();
}

void CQorEditPreferencesKeyboard::End() {
    context_.global.SaveConfig();
    // The window is optional; without one, the file is still written and only the menu notice is
    // left out.
    if (context_.window != nullptr)
        context_.window->MenuChanged(-1);
}

void CQorEditPreferencesKeyboard::FillTree() {
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    AddCommandTree(tree_);
    tree_->setUpdatesEnabled(true);
}

QTreeWidgetItem* CQorEditPreferencesKeyboard::FindCommandItem(int32_t id) const {
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
        // An item needs a parent and a grandparent to count, so the two upper levels are passed
        // over even if their data happens to equal id.
        if ((*it)->parent() != nullptr && (*it)->parent()->parent() != nullptr &&
            (*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    }
    return nullptr;
}

void CQorEditPreferencesKeyboard::Refresh() {
    const QorCommand* command = context_.commands.FindById(selected_);
    const bool found = selected_ >= 0 && command != nullptr;
    if (found) {
        // Setting the controls from code emits neither activated nor clicked, so OnCombination
        // does not run and bound_ becomes the selected command itself.
        key_->setCurrentIndex(command->GetKeyIndex());
        ctrl_->setChecked(command->GetCtrl() != 0);
        alt_->setChecked(command->GetAlt() != 0);
        shift_->setChecked(command->GetShift() != 0);
        bound_ = selected_;
        holder_->setText(command->GetKeyIndex() != 0 ? Text(command->GetCaption()) : QString());
    } else {
        key_->setCurrentIndex(0);
        for (QCheckBox* check : {ctrl_, alt_, shift_})
            check->setChecked(false);
        holder_->clear();
        bound_ = -1;
    }
    // The list type is spelled out because the pointers are of different classes, from which no
    // single element type could be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{key_, ctrl_, alt_, shift_, clear_, assign_})
        control->setEnabled(found);
}

void CQorEditPreferencesKeyboard::OnItem(QTreeWidgetItem* item) {
    selected_ = item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
    Refresh();
}

void CQorEditPreferencesKeyboard::OnCombination() {
    const QorCommand* selected = context_.commands.FindById(selected_);
    const int32_t scope = selected != nullptr ? selected->GetScope() : -1;
    const int keyIndex = key_->currentIndex();
    // Forget the earlier holder first: if the search finds nothing, OnAssign must not take the key
    // from a command that held another combination.
    bound_ = -1;
    // The blank entry is no combination: no command holds it.
    if (keyIndex > 0) {
        const QorCommandTable& table = context_.commands;
        for (int i = 0; i < table.GetCount(); ++i) {
            const QorCommand* command = table.GetAt(i);
            // Commands compete for a combination only within one scope, so the same key can serve
            // a command in another. The selected command is searched too and may turn out to be
            // the holder; if several match, the last in the table is kept.
            if (command->GetScope() == scope && command->GetKeyIndex() == keyIndex &&
                (command->GetCtrl() != 0) == ctrl_->isChecked() && (command->GetAlt() != 0) == alt_->isChecked() &&
                (command->GetShift() != 0) == shift_->isChecked())
                bound_ = command->GetId();
        }
    }
    const QorCommand* holder = bound_ >= 0 ? context_.commands.FindById(bound_) : nullptr;
    holder_->setText(holder != nullptr ? Text(holder->GetCaption()) : QString());
}

void CQorEditPreferencesKeyboard::OnAssign() {
    // The holder is cleared before the key is set. If the selected command holds the combination
    // itself, both pointers mean the same command, and the reverse order would leave it without a
    // key. If command 3 holds it and 7 is selected, 3 ends with key 0 and 7 takes over.
    if (QorCommand* holder = bound_ >= 0 ? context_.commands.FindById(bound_) : nullptr) {
        holder->SetKey(0);
        holder->SetModifiers(false, false, false);
    }
    if (QorCommand* command = selected_ >= 0 ? context_.commands.FindById(selected_) : nullptr) {
        command->SetKey(key_->currentIndex());
        command->SetModifiers(ctrl_->isChecked(), alt_->isChecked(), shift_->isChecked());
        bound_ = selected_;
    }
    Refresh();
}

void CQorEditPreferencesKeyboard::OnClear() {
    if (QorCommand* command = selected_ >= 0 ? context_.commands.FindById(selected_) : nullptr) {
        // Key index 0 means no key, so Refresh then shows the blank entry and an empty holder
        // field.
        command->SetKey(0);
        command->SetModifiers(false, false, false);
        bound_ = selected_;
    }
    Refresh();
}
