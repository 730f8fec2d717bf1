/*
 * Gives the surface tool pages their shared fill, lock and selection checks. FillLocked raises the
 * global edit-focus flag around a page's Fill and then remembers the selected ids; handlers ask
 * IsLocked, and pages compare the ids before committing late input.
 */
#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"

#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceSelection.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/controls/QorActiveViewFocus.h"

CQorEditSurfaceToolPage::CQorEditSurfaceToolPage(QorSurfaceTool& tool, CQorEditSurfaceTools* panel, QWidget* parent)
    : CQorEditDialog(parent), tool_(tool), panel_(panel) {}

void CQorEditSurfaceToolPage::Refresh(bool redraw) {
    if (!IsDetached())
        FillLocked();
    CQorEditDialog::Refresh(redraw);
}

// Detach comes first, so IsLocked already holds while the connections of all nested children to
// this page are cut.
void CQorEditSurfaceToolPage::Disconnect() {
    Detach();
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// Only a flag raised here is lowered here, so a fill inside someone else's edit leaves theirs up.
void CQorEditSurfaceToolPage::FillLocked() {
    QorStructGlobal* editing = QorStructGlobal::Global();
    const bool raise = editing != nullptr && !editing->HasEditFocus();
    if (raise)
        editing->SetEditFocus(true, false);
    Fill();
    filledFor_ = SelectedIds();
    if (raise)
        editing->SetEditFocus(false, false);
}

bool CQorEditSurfaceToolPage::IsLocked() const {
    const QorStructGlobal* editing = QorStructGlobal::Global();
    return IsDetached() || (editing != nullptr && editing->HasEditFocus());
}

// A null record counts as -1, which keeps the list as long as the selection. Order matters in the
// comparison: 3, 5 differs from 5, 3.
std::vector<int32_t> CQorEditSurfaceToolPage::SelectedIds() const {
    std::vector<int32_t> ids;
    const QorSurfaceSelection* selection = tool_.GetSelection();
    const int32_t count = selection != nullptr ? selection->GetSelectedCount() : 0;
    for (int i = 0; i < count; ++i) {
        const QorSurfaceInfo* record = selection->GetSelected(i);
        ids.push_back(record != nullptr ? record->GetId() : -1);
    }
    return ids;
}

bool CQorEditSurfaceToolPage::IsSelectionAsFilled() const {
    return SelectedIds() == filledFor_;
}

void CQorEditSurfaceToolPage::FocusView() {
    QorFocusActiveView();
}
