/*
 * Shows a searchable list and remembers the chosen row and id in two fields. AddItem keeps the
 * rows sorted while items_ stays in the order of the calls, so a row number is no index into
 * items_. A click and a search both change the list's selection, and OnSelectionChanged alone
 * turns that into the stored row and id.
 */
#include "dialogs/toolkit/CQorEditList.h"

#include "ui/QorModalRunner.h"
#include "ui/QorQtStrings.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

CQorEditList::CQorEditList(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select..."));
    search_ = new QLineEdit(this);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(search_, &QLineEdit::textChanged, this, &CQorEditList::OnSearchChanged);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CQorEditList::OnSelectionChanged);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QGridLayout(this);
    layout->addWidget(search_, 0, 0);
    layout->addWidget(ok_, 0, 1);
    layout->addWidget(cancel_, 0, 2);
    layout->addWidget(list_, 1, 0, 1, 3);
}

void CQorEditList::SetTitle(const QorString& title) {
    setWindowTitle(ToQString(title));
}

void CQorEditList::AddItem(int32_t id, const QorString& text) {
    items_.push_back({id, text});
    // Sorted as the text is added: ignoring case, then by case, equal texts after the ones there.
    const QString label = ToQString(text);
    int row = 0;
    // Finds the first row that sorts after the label: with "apple" and "Pear" there, "Bob" passes
    // row 0 and is inserted at row 1.
    while (row < list_->count()) {
        const QString other = list_->item(row)->text();
        int order = other.compare(label, Qt::CaseInsensitive);
        if (order == 0)
            order = other.compare(label, Qt::CaseSensitive);
        if (order > 0)
            break;
        ++row;
    }
    auto* item = new QListWidgetItem(label);
    // The id travels with the row, because later insertions can shift the row's number.
    item->setData(Qt::UserRole, id);
    list_->insertItem(row, item);
}

int32_t CQorEditList::GetSelectedId() const {
    if (selectedIndex_ < 0)
        return -1;
    for (const Item& item : items_)
        if (item.id == selectedId_)
            return item.id;
    return -1;
}

bool CQorEditList::Run() {
    return QorModalRunner::Run(*this) == QDialog::Accepted;
}

void CQorEditList::OnSearchChanged(const QString& text) {
    // The rows are sorted, so the first match is also the lowest one. An empty text starts every
    // label, so clearing the field goes to row 0.
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->text().startsWith(text, Qt::CaseInsensitive)) {
            list_->setCurrentRow(row);
            list_->scrollToItem(list_->item(row));
            return;
        }
    }
}

void CQorEditList::OnSelectionChanged() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Both fields are reset together, so GetSelectedId answers -1 as soon as nothing is selected.
    if (selected.isEmpty()) {
        selectedIndex_ = -1;
        selectedId_ = -1;
        return;
    }
    selectedIndex_ = list_->row(selected.front());
    selectedId_ = selected.front()->data(Qt::UserRole).toInt();
}
