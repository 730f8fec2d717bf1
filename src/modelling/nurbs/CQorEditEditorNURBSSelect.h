#pragma once

#include "modelling/common/CQorEditSelectPage.h"

#include <cstdint>

class CQorEditEditorNURBS;

// The Select page of the NURBS editor: the coordinate mode, the selection mode (control points or
// patches) and the selection operation as pressed buttons, each told to the status tool bar, the
// All, None and Toggle commands, and the counts of the mode, which go out under the page's own
// name. Also the bus's entry point for them.
class CQorEditEditorNURBSSelect : public CQorEditSelectPage {
    Q_OBJECT
public:
    // Control ids beside the shared ones.
    enum : int32_t { kControlPoints = 1949, kPatches = 1882 };

    CQorEditEditorNURBSSelect(CQorEditEditorNURBS& editor, QWidget* parent);

    void Refresh(bool redraw) override;
    void ShowCoordinateMode() override;
    void ShowSelectionMode() override;
    void ShowSelectionOperation() override;

    void OnSelectCommand(int32_t command) override;

    QString GetCountText() const;

protected:
    void OnOK() override;

private:
    CQorEditEditorNURBS& editor_;
};
