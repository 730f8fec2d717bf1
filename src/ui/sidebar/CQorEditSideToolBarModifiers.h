#pragma once

#include "core/QorMessageClient.h"
#include "core/QorString.h"
#include "ui/QorScriptDeferral.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>

class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QorGlobal;
class QorModifier;
class QorModifierStack;
class QorWorldNode;

// The Transformations page: the transformation stack of the selected node (the constructor at row
// 0, the deformers above it) with enable boxes, and below the list the current transformation's
// parameter panel. The page changes only which entry is current; every change of the stack goes
// out as a "tr" command line, so that it is logged and undoable like any other command.
class CQorEditSideToolBarModifiers : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSideToolBarModifiers";

    enum Button {
        kEnable,
        kRemove,
        kCache,
        kEndResult,
        kCollapse,
        kCollapseAll,
        kMoveDown,
        kMoveUp,
        kKey,
        kButtonCount
    };
    // A button's tooltip and the line it sends.
    struct ButtonRow {
        const char* name;
        const char* tooltip;
        const char* line;
    };
    static const std::array<ButtonRow, kButtonCount>& Buttons();
    static constexpr const char* kAddTooltip = "Add a new transformation at the end of the list.";

    // The deformers "Add" can name, and the word each adds.
    struct AddWord {
        const char* descriptor;
        const char* word;
    };
    static const std::array<AddWord, 14>& AddWords();
    // "trAdd " and the descriptor's word; "trAdd " alone for a name outside the table.
    static QorString AddLine(const QorString& descriptorName);

    // Not owned; outlives the page.
    explicit CQorEditSideToolBarModifiers(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditSideToolBarModifiers() override;

    // The stack of the node (none for null) is shown, its current modifier current.
    void SetNode(QorWorldNode* node);
    // The modifier (of the shown stack, or null) becomes current in the page, the stack and the
    // editing state, and its parameter panel is made.
    void SetCurrent(QorModifier* modifier);
    void Rebuild();

    QorModifierStack* GetStack() const;
    int32_t GetNodeId() const { return nodeId_; }
    QorModifier* GetCurrent() const { return current_; }
    int GetCurrentIndex() const { return currentIndex_; }
    // The hosted parameter panel (a widget in the panel frame), or null.
    QWidget* GetPanel() const { return panel_; }
    QFrame* GetPanelFrame() const { return frame_; }

    QListWidget* GetList() const { return list_; }
    QComboBox* GetAddCombo() const { return combo_; }
    QPushButton* GetAddButton() const { return add_; }
    QLineEdit* GetNameEdit() const { return name_; }
    QPushButton* GetButton(Button button) const { return buttons_[button]; }
    // Which picture the enable and cache buttons show.
    bool ShowsEnabledIcon() const { return enabledIcon_; }
    bool ShowsCacheOnIcon() const { return cacheOnIcon_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrent();
    void FillList();
    void FillCombo();
    void EnableAll(bool enable);
    void SetEnableIcon(bool on);
    void SetCacheIcon(bool on);
    void DestroyPanel();
    void Send(Button button);
    void Execute(const QorString& line);
    void OnSelectionChanged();
    void OnItemChanged(QListWidgetItem* item);
    void OnTicked(int row);
    void OnAdd();
    void CommitName();
    void FollowSelection();
    void SendViewUpdate();

    QorGlobal& global_;
    QListWidget* list_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPushButton* add_ = nullptr;
    QLineEdit* name_ = nullptr;
    QFrame* frame_ = nullptr;
    std::array<QPushButton*, kButtonCount> buttons_{};
    QWidget* panel_ = nullptr;

    int32_t nodeId_ = -1;
    QorModifier* current_ = nullptr;
    int currentIndex_ = -1;
    bool filling_ = false;
    bool enabledIcon_ = true;
    bool cacheOnIcon_ = true;
    QorScriptDeferral deferral_{this};
};
