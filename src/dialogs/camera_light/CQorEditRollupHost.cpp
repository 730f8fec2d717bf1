/*
 * Stacks parameter pages in a roll-up and ties their lifetime to the host. AddPage enters a page
 * both in the host's own list and in the roll-up; Refresh, GetPage and the destructor work from
 * that list, so its order is the order of the pages on screen.
 */
#include "dialogs/camera_light/CQorEditRollupHost.h"

#include "dialogs/framework/CQorEditParameterDialog.h"
#include "ui/controls/CQorRollupControl.h"

#include <QLayout>
#include <QResizeEvent>

CQorEditRollupHost::CQorEditRollupHost(QorModifier* object, QWidget* parent)
    : CQorEditDialog(parent), object_(object), rollup_(new CQorRollupControl(this)) {
    rollup_->setProperty("controlId", 2);
}

CQorEditRollupHost::~CQorEditRollupHost() {
    Detach();
    // The roll-up gives the pages back before they go, so that it never shows a deleted one.
    rollup_->RemoveAllPages(false);
    // Detach comes before delete, while the page is still whole.
    for (CQorEditParameterDialog* page : pages_) {
        page->Detach();
        delete page;
    }
}

CQorEditParameterDialog* CQorEditRollupHost::GetPage(int32_t index) const {
    // A negative or too large index gives null, so callers can probe without asking for the count.
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void CQorEditRollupHost::AddPage(const QString& title, CQorEditParameterDialog* page) {
    // A page is as tall as its controls: the roll-up scrolls, never the page.
    const QLayout* layout = page->GetContent()->layout();
    // Content without a layout has no height to offer, so the page's own hint stands in.
    const int height = layout != nullptr ? layout->sizeHint().height() : page->sizeHint().height();
    page->setFixedHeight(height);
    pages_.push_back(page);
    rollup_->InsertPage(title, page, false);
}

void CQorEditRollupHost::ExpandFirstPage() {
    // A host without pages has nothing to expand.
    if (!pages_.empty())
        rollup_->ExpandPage(0, true, true, true);
}

void CQorEditRollupHost::Refresh(bool redraw) {
    for (CQorEditParameterDialog* page : pages_)
        page->Refresh(redraw);
    CQorEditDialog::Refresh(redraw);
}

QSize CQorEditRollupHost::sizeHint() const {
    return {260, 520};
}

void CQorEditRollupHost::resizeEvent(QResizeEvent* event) {
    CQorEditDialog::resizeEvent(event);
    const QSize size = event->size();
    // Leaves 2 pixels at the left, 3 at the right and 4 above and below: a 260 by 520 host gives a
    // roll-up of 255 by 512.
    rollup_->setGeometry(2, 4, size.width() - 5, size.height() - 8);
}
