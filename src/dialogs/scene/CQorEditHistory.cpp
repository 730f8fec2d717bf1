// Before any Qt header: its slots macro would break the record's templates.
#include "core/QorHistoryRecord.h"

#include "dialogs/scene/CQorEditHistory.h"

#include "core/QorHistoryManager.h"
#include "ui/QorQtStrings.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

QTreeWidget* MakeList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Command Type"), QStringLiteral("Command Description")});
    // The header would otherwise stretch the last section over the spare width, and the 160 set
    // for it below would not hold.
    list->header()->setStretchLastSection(false);
    list->header()->resizeSection(0, 30);
    list->header()->resizeSection(1, 130);
    list->header()->resizeSection(2, 160);
    // Grid lines between the cells, as a report list draws them.
    list->setStyleSheet(QStringLiteral("QTreeWidget::item { border: 1px solid #d0d0d0; }"));
    return list;
}

// Adding the list to the layout makes it a child of the group box, so the dialog it was built
// under no longer holds it directly.
QGroupBox* Frame(const char* caption, QTreeWidget* list, QWidget* parent) {
    auto* frame = new QGroupBox(QString::fromLatin1(caption), parent);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(list);
    return frame;
}

// Empties the list first, so it can be filled again. A null record gets no row but does not end
// the loop: with a count of 3 and null at index 1, rows 0 and 1 show records 0 and 2.
void FillList(QTreeWidget& list, int32_t count, const std::function<QorHistoryRecord*(int)>& at) {
    list.clear();
    for (int i = 0; i < count; ++i) {
        const QorHistoryRecord* record = at(i);
        if (record == nullptr)
            continue;
        auto* item = new QTreeWidgetItem(&list);
        item->setText(0, QString::number(record->GetSequence()));
        item->setText(1, ToQString(QorHistoryManager::GetKindName(record->GetKind())));
        item->setText(2, ToQString(record->GetDescription()));
    }
}

} // namespace

CQorEditHistory::CQorEditHistory(QorHistoryManager& history, QWidget* parent)
    : QDialog(parent), history_(history), undo_(MakeList(this)), redo_(MakeList(this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame("Undo Commands", undo_, this));
    layout->addWidget(Frame("Redo Commands", redo_, this));
    resize(380, 420);
    Fill();
}

// Reads both lists afresh from the history. The window does not listen for changes, so a command
// filed while it is open shows up only after another call.
void CQorEditHistory::Fill() {
    FillList(*undo_, history_.GetUndoCount(), [this](int i) { return history_.GetUndoAt(i); });
    FillList(*redo_, history_.GetRedoCount(), [this](int i) { return history_.GetRedoAt(i); });
    update();
}
