#pragma once

#include "core/QorMessageClient.h"
#include "core/QorString.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>

class CQorPushButton;
class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QorConstrain;
class QorConstrainManager;
class QorGlobal;
class QorWorldNode;

// The Constrains page: the selected node's constraints in evaluation order with enable boxes, the
// nine per-axis filter buttons of the current one and its editor below. Unlike the Transformations
// page it changes the constraints itself, each step one undo record of the constraint kinds.
class CQorEditSideToolBarConstrains : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSideToolBarConstrains";

    enum Button { kEnable, kRemove, kMoveDown, kMoveUp, kKey, kButtonCount };
    struct ButtonRow {
        const char* name;
        const char* tooltip;
    };
    static const std::array<ButtonRow, kButtonCount>& Buttons();
    static constexpr const char* kAddTooltip = "Add a new constrain at the end of the list.";
    // The filter buttons' tooltips, in axis order (translation X, Y, Z, rotation, scale).
    static const std::array<const char*, 9>& FilterTooltips();

    // Not owned; outlives the page.
    explicit CQorEditSideToolBarConstrains(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditSideToolBarConstrains() override;

    // The node's constraints are shown (none for null), the first one current.
    void SetNode(QorWorldNode* node);
    // The editor of the given constraint (or none) is shown.
    void SetCurrent(QorConstrain* constraint);
    void Rebuild();

    QorConstrainManager* GetManager() const;
    int32_t GetNodeId() const { return nodeId_; }
    QorConstrain* GetCurrent() const { return current_; }
    int GetCurrentIndex() const { return currentIndex_; }
    QWidget* GetEditor() const { return editor_; }

    QListWidget* GetList() const { return list_; }
    QComboBox* GetAddCombo() const { return combo_; }
    QPushButton* GetAddButton() const { return add_; }
    QLineEdit* GetNameEdit() const { return name_; }
    QPushButton* GetButton(Button button) const { return buttons_[button]; }
    CQorPushButton* GetFilter(int axis) const { return filters_[static_cast<size_t>(axis)]; }
    bool ShowsEnabledIcon() const { return enabledIcon_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrent();
    void FillList(const QorConstrainManager& manager);
    // Everything that follows the current row: its editor, name, filters and the buttons it allows.
    void ShowState(QorConstrainManager& manager);
    void FillCombo();
    void SetFiltersEnabled(bool translate, bool rotate, bool scale);
    void ShowFilters(const QorConstrain* constraint);
    void SetEnableIcon(bool on);
    void DestroyEditor();
    void Push(int32_t kind, QorConstrain& constraint, const QorString& newName = QorString());
    void Send(int32_t message);
    void OnSelectionChanged();
    void OnItemChanged(QListWidgetItem* item);
    void OnTicked(int row);
    void SwitchEnabled(bool on);
    void OnEnable();
    void OnRemove();
    void OnMove(bool down);
    void OnKey();
    void OnFilter(int axis);
    void OnAdd();
    void CommitName();
    void FollowSelection();

    QorGlobal& global_;
    QListWidget* list_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPushButton* add_ = nullptr;
    QLineEdit* name_ = nullptr;
    QFrame* frame_ = nullptr;
    std::array<QPushButton*, kButtonCount> buttons_{};
    std::array<CQorPushButton*, 9> filters_{};
    QWidget* editor_ = nullptr;

    int32_t nodeId_ = -1;
    QorConstrain* current_ = nullptr;
    int currentIndex_ = -1;
    bool filling_ = false;
    bool enabledIcon_ = true;
};
