/*
 * Builds the help, output and error-list pages and registers their widgets with the source page
 * during construction. Qt parentage makes each page own its widget, while the source page receives
 * a plain pointer. Control comes back this way when a row of the error table is clicked: the row's
 * stored line goes to GoToLine.
 */
#include "editors/shader/CQorEditShaderSubPages.h"

#include "editors/shader/CQorEditShaderShaders.h"
#include "ui/codeedit/CQorColorEditControl.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The three channels are equal, so the grey is the same in RGB and BGR order.
constexpr uint32_t kPaneFace = 0xF0F0F0u;

// A read-only pane filling the page, 2 pixels in from its edges.
CQorColorEditControl* MakePane(QWidget& page, int32_t id, int32_t fontTenths) {
    // Constructing the layout on the page installs it there, so the page must not have a layout
    // yet.
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(2, 2, 2, 2);
    // The empty rectangle is enough because the layout sets the geometry.
    auto* pane = new CQorColorEditControl(&page, QRect(), id, 4, fontTenths, false);
    pane->SetSelectionBackgroundColor(0x000000u);
    pane->SetReadOnly(true);
    pane->EmptyUndoBuffer();
    layout->addWidget(pane);
    return pane;
}

} // namespace

CQorEditShaderHelp::CQorEditShaderHelp(CQorEditShaderShaders& owner, QWidget* parent) : QWidget(parent) {
    CQorColorEditControl* pane = MakePane(*this, kControl, 100);
    pane->SetBackgroundColor(kPaneFace);
    owner.SetHelpPane(pane);
}

CQorEditShaderOutput::CQorEditShaderOutput(CQorEditShaderShaders& owner, QWidget* parent) : QWidget(parent) {
    owner.SetOutputPane(MakePane(*this, kControl, 90));
}

CQorEditShaderErrors::CQorEditShaderErrors(CQorEditShaderShaders& owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QString::number(kControl));
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    for (int i = 0; i < 3; ++i) {
        list_->setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromUtf8(kColumns[i])));
        list_->setColumnWidth(i, kWidths[i]);
    }
    layout->addWidget(list_);
    // Qt emits clicked after the press has updated the selection, so OnClick can read the
    // selection and ignore the index.
    connect(list_, &QTableWidget::clicked, this, [this](const QModelIndex&) { OnClick(); });
    owner.SetErrorList(list_);
}

void CQorEditShaderErrors::OnClick() {
    const QList<QTableWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // The order of selectedItems is not relied on: the smallest row number is taken.
    int row = selected.front()->row();
    for (QTableWidgetItem* item : selected)
        row = std::min(row, item->row());
    // The line is read from column 0 whichever cell was clicked; a row without an item there is
    // ignored.
    if (QTableWidgetItem* item = list_->item(row, 0))
        owner_.GoToLine(item->data(Qt::UserRole).toInt());
}
