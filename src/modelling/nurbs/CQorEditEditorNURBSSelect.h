#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorEditEditorNURBS;

// The Select page of the NURBS editor: the coordinate mode, the selection mode (control points or
// patches) and the selection operation, each told to the status tool bar, and the All, None and
// Toggle commands. Also the bus's entry point for them. Its buttons come with the other pages.
class CQorEditEditorNURBSSelect : public CQorEditDialog {
    Q_OBJECT
public:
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

private:
    CQorEditEditorNURBS& editor_;
    int32_t selected_ = 0;
    int32_t total_ = 0;
};
