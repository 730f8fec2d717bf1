#pragma once

#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include <cstdint>

class CQorPushButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QorCommand;

// The "Keyboard Shortcuts" page: a key and Ctrl, Alt and Shift for each command of the table. A
// combination belongs to one command of a scope: assigning it takes it from the command of the same
// scope that held it, without a question. The menus show the new shortcuts once the dialog ends.
class CQorEditPreferencesKeyboard : public CQorEditPreferencesPage {
    Q_OBJECT
public:
    static constexpr int kCategoryCount = 11;

    explicit CQorEditPreferencesKeyboard(const QorPreferencesContext& context, QWidget* parent = nullptr);

    void End() override;

    QTreeWidget* GetTree() const { return tree_; }
    QComboBox* GetKey() const { return key_; }
    QCheckBox* GetCtrl() const { return ctrl_; }
    QCheckBox* GetAlt() const { return alt_; }
    QCheckBox* GetShift() const { return shift_; }
    CQorPushButton* GetClear() const { return clear_; }
    CQorPushButton* GetAssign() const { return assign_; }
    QLineEdit* GetHolderText() const { return holder_; }
    int32_t GetSelected() const { return selected_; }
    int32_t GetBound() const { return bound_; }
    // The command's tree item, null when the tree has none.
    QTreeWidgetItem* FindCommandItem(int32_t id) const;

private:
    void FillTree();
    void Refresh();
    void OnItem(QTreeWidgetItem* item);
    void OnCombination();
    void OnAssign();
    void OnClear();

    QTreeWidget* tree_ = nullptr;
    QComboBox* key_ = nullptr;
    QCheckBox* ctrl_ = nullptr;
    QCheckBox* alt_ = nullptr;
    QCheckBox* shift_ = nullptr;
    CQorPushButton* clear_ = nullptr;
    CQorPushButton* assign_ = nullptr;
    QLineEdit* holder_ = nullptr;
    int32_t selected_ = -1;
    // The command that holds the combination shown, -1 for none.
    int32_t bound_ = -1;
};
