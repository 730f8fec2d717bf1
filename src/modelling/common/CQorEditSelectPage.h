#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class CQorPushButton;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;
class QorEditorBridge;
class QorEditorWindow;

// What the Select pages of the modelling editors share: the coordinate, selection-operation and
// whole-kind buttons with their ids, the editor's own element-kind buttons, the "Selected - ..."
// counts, and the dispatch of every click to the handlers. A page adds the rows in its own order
// and says what its kinds and commands do; the counts go out under the page's own name.
class CQorEditSelectPage : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    // Control ids every Select page uses.
    enum : int32_t {
        kLocal = 1919,
        kWorld = 1466,
        kSelectedGroup = 1902,
        kSelectedCount = 1903,
        kTotalCount = 1904,
        kSet = 1932,
        kAdd = 1464,
        kRemove = 1449,
        kToggle = 1465,
        kAll = 1676,
        kNone = 1677,
        kInvert = 1664
    };
    // The editors' UpdateAfterEdit flag for a changed selection.
    static constexpr int32_t kSelectionChanged = 0x4;

    // How a page names its buttons and count fields for tests and the smoke run.
    enum class Naming {
        kCaption,      // buttons by caption, count fields unnamed
        kId,           // buttons, count group and fields by id
        kCaptionAndId, // buttons "caption id", count fields "Selected" and "of"
    };

    struct Kind {
        int32_t id;
        const char* caption;
        int32_t mode;
    };

    CQorPushButton* GetButton(int32_t id) const;
    QString GetSelectedCaption() const;
    int32_t GetSelectedCount() const { return selected_; }
    int32_t GetTotalCount() const { return total_; }

    // The button handlers, also the bus's entry points. By default the page keeps the modes in the
    // editor's bridge, shows them and refreshes the editor.
    virtual void OnCoordinateMode(int32_t mode);
    // Choosing the current kind again turns selection off.
    virtual void OnSelectionMode(int32_t mode);
    virtual void OnSelectionOperation(int32_t operation);
    // 0 all, 1 none, 2 toggle in the current kind.
    virtual void OnSelectCommand(int32_t command) = 0;

    int OnMessage(int32_t, int32_t, intptr_t) override { return 0; }
    QorString GetClientName() const override { return name_; }

protected:
    // sender: the editor, which tells the status tool bar what the page shows.
    CQorEditSelectPage(QorEditorWindow& editor, QorMessageClient& sender, QorEditorBridge& bridge, QWidget* parent,
                       const char* name, Naming naming);

    // The rows, each appended to the page's column. A title puts the row in a group box.
    void AddCoordinateRow();
    // Two kinds share one row; more sit two to a row.
    void AddKindButtons(std::initializer_list<Kind> kinds, const char* title);
    void AddCountRow();
    void AddOperationGroup();
    void AddCommandRow(const char* title);
    QVBoxLayout* Column() const { return column_; }
    // Every button's click goes to OnButton: call once the rows are built.
    void ConnectButtons();
    virtual void OnButton(int32_t id);

    // The pressed looks of the modes as the bridge holds them.
    void PressCoordinateMode();
    void PressSelectionMode();
    void PressSelectionOperation();
    // The pressed look of the coordinate mode, and the world and local switches of the status tool
    // bar through the editor.
    void ShowCoordinateModeTo(int32_t worldMessage, int32_t localMessage);
    // The pressed look of the operation, and the tool bar's Set, Add, Remove and Toggle switches.
    void ShowSelectionOperationTo(const int32_t (&messages)[4]);
    // What the default handlers show after a change: the pressed looks, unless a page tells more.
    virtual void ShowCoordinateMode() { PressCoordinateMode(); }
    virtual void ShowSelectionMode() { PressSelectionMode(); }
    virtual void ShowSelectionOperation() { PressSelectionOperation(); }

    void SetSelectedCaption(const QString& caption);
    // The counts into their fields.
    void ShowCounts();
    // The counts sent on the bus, then shown.
    void SendCounts(int32_t countMessage, int32_t totalMessage);

    QorEditorWindow& window_;
    QorMessageClient& sender_;
    QorEditorBridge& bridge_;
    int32_t selected_ = 0;
    int32_t total_ = 0;

private:
    CQorPushButton* AddButton(int32_t id, const char* caption);

    const char* name_;
    Naming naming_;
    QVBoxLayout* column_ = nullptr;
    std::vector<CQorPushButton*> buttons_;
    std::vector<int32_t> ids_;
    std::vector<Kind> kinds_;
    QGroupBox* selectedGroup_ = nullptr;
    QLineEdit* selectedField_ = nullptr;
    QLineEdit* totalField_ = nullptr;
};
