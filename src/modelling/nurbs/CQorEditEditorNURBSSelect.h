#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>

class CQorEditEditorNURBS;
class CQorPushButton;
class QGroupBox;
class QLineEdit;

// The Select page of the NURBS editor: the coordinate mode, the selection mode (control points or
// patches) and the selection operation as pressed buttons, each told to the status tool bar, the
// All, None and Toggle commands, and the counts of the mode, which go out under the page's own
// name. Also the bus's entry point for them.
class CQorEditEditorNURBSSelect : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    // Control ids.
    enum : int32_t {
        kLocal = 1919,
        kWorld = 1466,
        kControlPoints = 1949,
        kPatches = 1882,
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

    CQorEditEditorNURBSSelect(CQorEditEditorNURBS& editor, QWidget* parent);

    void Refresh(bool redraw) override;
    void ShowCoordinateMode();
    void ShowSelectionMode();
    void ShowSelectionOperation();

    void OnCoordinateMode(int32_t mode);
    // Choosing the current mode again turns selection off.
    void OnSelectionMode(int32_t mode);
    void OnSelectionOperation(int32_t operation);
    // 0 all, 1 none, 2 toggle in the current mode.
    void OnSelectCommand(int32_t command);

    int32_t GetSelectedCount() const { return selected_; }
    int32_t GetTotalCount() const { return total_; }
    CQorPushButton* GetButton(int32_t id) const;
    QString GetSelectedCaption() const;
    QString GetCountText() const;

    int OnMessage(int32_t, int32_t, intptr_t) override { return 0; }
    QorString GetClientName() const override { return "CQorEditEditorNURBSSelect"; }

protected:
    void OnOK() override;

private:
    CQorPushButton* AddButton(int32_t id, const char* caption);
    void ShowValues();

    CQorEditEditorNURBS& editor_;
    std::array<CQorPushButton*, 13> buttons_{};
    std::array<int32_t, 13> ids_{};
    int32_t buttonCount_ = 0;
    QGroupBox* selectedGroup_ = nullptr;
    QLineEdit* selectedField_ = nullptr;
    QLineEdit* totalField_ = nullptr;
    int32_t selected_ = 0;
    int32_t total_ = 0;
};
