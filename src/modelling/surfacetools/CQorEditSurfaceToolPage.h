#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>
#include <vector>

class CQorEditSurfaceTools;
class QorSurfaceTool;

// The common ground of the surface tool pages: each is made by its tool's panel, hands every action
// to its tool and shows the tool's or the selected records' values. While a page fills its
// controls the global edit-focus flag is up, and every change handler returns at once then, so the
// notifications the filling causes change nothing.
class CQorEditSurfaceToolPage : public CQorEditDialog {
    Q_OBJECT
public:
    CQorEditSurfaceToolPage(QorSurfaceTool& tool, CQorEditSurfaceTools* panel, QWidget* parent);

    QorSurfaceTool& GetTool() const { return tool_; }
    CQorEditSurfaceTools* GetPanel() const { return panel_; }

    // The values again, under the edit-focus flag.
    void Refresh(bool redraw) override;
    // A value typed into a field that still has the focus is committed, as its focus-out would,
    // while the selection is still the one the page was filled for; otherwise it is dropped.
    virtual void CommitPending() {}
    // The page is on its way out: no signal of its controls reaches it (or its tool) any more.
    void Disconnect();

protected:
    // Writes the values into the controls.
    virtual void Fill() = 0;
    // Fill with the edit-focus flag raised (left alone when someone holds it already).
    void FillLocked();
    // Whether a handler must return at once.
    bool IsLocked() const;
    bool IsSelectionAsFilled() const;
    static void FocusView();

private:
    std::vector<int32_t> SelectedIds() const;

    QorSurfaceTool& tool_;
    CQorEditSurfaceTools* panel_;
    std::vector<int32_t> filledFor_;
};
