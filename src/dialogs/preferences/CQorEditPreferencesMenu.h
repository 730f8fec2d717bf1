#pragma once

#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include <cstdint>

class CQorPushButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QorMenuItem;

// The "Menus" page: the five menu trees and, beside them, the command table's captions and command
// lines, new commands and their removal. The trees are not saved (they are built afresh at each
// start), the command table is; the page says so. A deleted command leaves the menu items that use
// it in place, showing " --- ".
class CQorEditPreferencesMenu : public CQorEditPreferencesPage {
    Q_OBJECT
public:
    static constexpr int kCategoryCount = 11;
    static constexpr const char* kSeparatorText = "------------------------";
    static constexpr const char* kNoCommandText = " --- ";
    static constexpr const char* kNotSavedNote = "Menu changes last until Vantor ends: the menus are not saved.";

    explicit CQorEditPreferencesMenu(const QorPreferencesContext& context, QWidget* parent = nullptr);

    void End() override;

    QTreeWidget* GetCommandTree() const { return commandTree_; }
    QTreeWidget* GetMenuTree() const { return menuTree_; }
    QComboBox* GetMenus() const { return menus_; }
    QLineEdit* GetEntryName() const { return entryName_; }
    QLineEdit* GetEntryType() const { return entryType_; }
    QLineEdit* GetEntryCommand() const { return entryCommand_; }
    QCheckBox* GetChecked() const { return checked_; }
    QCheckBox* GetDisabled() const { return disabled_; }
    QCheckBox* GetNoDelete() const { return noDelete_; }
    QLineEdit* GetCategory() const { return category_; }
    QLineEdit* GetCommandName() const { return commandName_; }
    QLineEdit* GetScript() const { return script_; }
    CQorPushButton* GetRestore() const { return restore_; }
    CQorPushButton* GetAddItem() const { return addItem_; }
    CQorPushButton* GetAddGroup() const { return addGroup_; }
    CQorPushButton* GetAddSeparator() const { return addSeparator_; }
    CQorPushButton* GetShowCommand() const { return showCommand_; }
    CQorPushButton* GetSetCommand() const { return setCommand_; }
    CQorPushButton* GetDeleteItem() const { return deleteItem_; }
    CQorPushButton* GetUp() const { return up_; }
    CQorPushButton* GetDown() const { return down_; }
    CQorPushButton* GetCreateCommand() const { return createCommand_; }
    CQorPushButton* GetDeleteCommand() const { return deleteCommand_; }

    QorMenuItem* GetShownTree() const { return shown_; }
    QorMenuItem* GetSelectedItem() const { return selected_; }
    int32_t GetSelectedCommand() const { return command_; }
    // The tree item of a node of the shown tree, or of a command; null when there is none.
    QTreeWidgetItem* FindMenuItem(const QorMenuItem* node) const;
    QTreeWidgetItem* FindCommandItem(int32_t id) const;
    static QorMenuItem* NodeOf(const QTreeWidgetItem* item);

private:
    void FillCommandTree();
    void LoadTree();
    void AddTreeChildren(QTreeWidgetItem* parent, const QorMenuItem* node);
    QTreeWidgetItem* MakeTreeItem(QorMenuItem* node);
    void Select(QorMenuItem* node);
    void ClearSelection();
    void RefreshCommand();
    void RefreshEntry();

    void OnMenuItem(QTreeWidgetItem* item);
    void OnCommandItem(QTreeWidgetItem* item);
    void OnMenuChosen(int index);
    void OnRestore();
    void OnEntryName();
    void OnToggleFlag(uint32_t flag);
    void OnSetCommand();
    void OnShowCommand();
    void OnAdd(int32_t kind);
    void OnAddSeparator();
    void OnDeleteItem();
    void OnMove(int by);
    void OnCommandName();
    void OnScript();
    void OnCreateCommand();
    void OnDeleteCommand();

    QTreeWidget* commandTree_ = nullptr;
    QTreeWidget* menuTree_ = nullptr;
    QComboBox* menus_ = nullptr;
    QLineEdit* entryName_ = nullptr;
    QLineEdit* entryType_ = nullptr;
    QLineEdit* entryCommand_ = nullptr;
    QCheckBox* checked_ = nullptr;
    QCheckBox* disabled_ = nullptr;
    QCheckBox* noDelete_ = nullptr;
    QLineEdit* category_ = nullptr;
    QLineEdit* commandName_ = nullptr;
    QLineEdit* script_ = nullptr;
    CQorPushButton* restore_ = nullptr;
    CQorPushButton* addItem_ = nullptr;
    CQorPushButton* addGroup_ = nullptr;
    CQorPushButton* addSeparator_ = nullptr;
    CQorPushButton* showCommand_ = nullptr;
    CQorPushButton* setCommand_ = nullptr;
    CQorPushButton* deleteItem_ = nullptr;
    CQorPushButton* up_ = nullptr;
    CQorPushButton* down_ = nullptr;
    CQorPushButton* createCommand_ = nullptr;
    CQorPushButton* deleteCommand_ = nullptr;

    // The tree on show (owned by the engine) and the selected node in it, with its place.
    QorMenuItem* shown_ = nullptr;
    QorMenuItem* selected_ = nullptr;
    QorMenuItem* parent_ = nullptr;
    int index_ = -1;
    int32_t command_ = -1;
    // Set while the page moves the tree selection itself.
    bool selecting_ = false;
};
