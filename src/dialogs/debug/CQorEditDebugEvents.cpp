/*
 * Shows the event log as a table that can be filtered and trimmed. The log holds both the events
 * and the switch states, and the dialog keeps only widgets and a reference, so the log must
 * outlive it. A click on a switch writes the switches to the log, a delete button removes events
 * from it, and either way the list is then rebuilt from the log.
 */
#include "dialogs/debug/CQorEditDebugEvents.h"

#include "core/QorEvent.h"
#include "core/QorEventManager.h"

#include <QCheckBox>
#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// A caption's position is the switch number given to the log's GetFilter and SetFilter, so
// reordering the captions changes what each box controls. An entry left out would become a null
// pointer at the end.
const std::array<const char*, CQorEditDebugEvents::kSwitchCount> CQorEditDebugEvents::kSwitchCaptions = {
    "Show Message Events", "Show Menu Events", "Show View Redraws", "Show Modifier Events", "Show Error Events",
    "System",              "Resources",        "Nodes",             "Modifiers",            "Surfaces",
    "Selection",           "Shaders",          "Materials",         "Textures",             "Editor Poly",
    "Editor NURBS",        "Editor Curves",    "General UI",        "Status Bar",           "Animation Bar",
    "Status ToolBar",      "Create",           "Windows",
};

namespace {

// Types run from 0 to 4. A further type needs a colour in TypeIcon as well, and Fill skips events
// outside this range.
constexpr int kTypeCount = 5;
// The event's id is kept on its row: other threads may drop old events while the list is shown,
// so a row's index in the log is looked up again before it is used.
constexpr int kIdRole = Qt::UserRole;

// One small mark per event type: message, menu, redraw, modifier, error.
QIcon TypeIcon(int type) {
    // Indexed by type without a check; Fill has already tested the range.
    static const QColor colours[kTypeCount] = {QColor(70, 120, 200), QColor(60, 160, 90), QColor(150, 150, 150),
                                               QColor(200, 140, 40), QColor(200, 50, 50)};
    QPixmap pixmap(18, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colours[type]);
    painter.setPen(colours[type].darker(150));
    if (type == QOR_EVENT_ERROR)
        painter.drawEllipse(3, 2, 12, 12);
    else
        painter.drawRect(3, 2, 12, 12);
    return QIcon(pixmap);
}

// Searches from the front and asks for the count on each pass, as the log can change meanwhile.
// Returns -1 when the event is no longer there.
int IndexOfId(const QorEventManager& log, int32_t id) {
    for (int i = 0; i < log.GetCount(); ++i) {
        if (log.GetEvent(i).GetId() == id)
            return i;
    }
    return -1;
}

} // namespace

CQorEditDebugEvents::CQorEditDebugEvents(QorEventManager& log, QWidget* parent)
    : QDialog(parent), log_(log), list_(new QTreeWidget(this)),
      deleteAbove_(new QPushButton(QStringLiteral("Delete All Events Above"), this)),
      deleteAll_(new QPushButton(QStringLiteral("Delete All Events"), this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setColumnCount(6);
    list_->setHeaderLabels({QStringLiteral("Event Type"), QStringLiteral("Event ID"), QStringLiteral("Time"),
                            QStringLiteral("Event Source"), QStringLiteral("Event Description"),
                            QStringLiteral("Event Data")});
    // One width for each of the six columns, in header order.
    const int widths[] = {75, 55, 60, 210, 330, 80};
    for (int column = 0; column < 6; ++column)
        list_->header()->resizeSection(column, widths[column]);
    list_->setMinimumSize(820, 300);

    auto* grid = new QGridLayout;
    // Switches from 5 on fill three columns of six, going down: switch 12 gets row (12 - 5) % 6 =
    // 1 and column 1 + 7 / 6 = 2.
    for (int i = 0; i < kSwitchCount; ++i) {
        auto* check = new QCheckBox(QString::fromLatin1(kSwitchCaptions[static_cast<size_t>(i)]), this);
        check->setChecked(log_.GetFilter(i) != 0);
        switches_[static_cast<size_t>(i)] = check;
        // The five type switches take the first column, the ranges fill the others.
        if (i < 5)
            grid->addWidget(check, i, 0);
        else
            grid->addWidget(check, (i - 5) % 6, 1 + (i - 5) / 6);
        // The clicked signal does not fire on setChecked, so loading the states above writes
        // nothing back, and code that sets a box must store the change itself.
        connect(check, &QCheckBox::clicked, this, [this] {
            StoreSwitches();
            Fill();
        });
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    // Push buttons in a dialog are auto-default, so a focused delete button would otherwise take
    // over Enter from OK.
    deleteAbove_->setAutoDefault(false);
    deleteAll_->setAutoDefault(false);
    connect(deleteAbove_, &QPushButton::clicked, this, &CQorEditDebugEvents::DeleteAbove);
    connect(deleteAll_, &QPushButton::clicked, this, &CQorEditDebugEvents::DeleteAll);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(deleteAbove_);
    buttons->addWidget(deleteAll_);
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Comes last because the switches and the list must exist, and the list then opens with the
    // filters already in the log.
    Fill();
}

void CQorEditDebugEvents::StoreSwitches() {
    for (int i = 0; i < kSwitchCount; ++i)
        log_.SetFilter(i, switches_[static_cast<size_t>(i)]->isChecked() ? 1 : 0);
}

// Rebuilds the whole list, which drops the selection. Events with a negative id or an unknown type
// are skipped along with the filtered ones.
void CQorEditDebugEvents::Fill() {
    list_->clear();
    QList<QTreeWidgetItem*> rows;
    const int count = log_.GetCount();
    for (int i = 0; i < count; ++i) {
        const QorEvent event = log_.GetEvent(i); // a copy taken under the log's lock
        if (event.GetId() < 0 || event.GetType() < 0 || event.GetType() >= kTypeCount || !log_.IsShown(event))
            continue;
        // Created without a parent and gathered first; the tree takes ownership when all rows are
        // added in one call.
        auto* item = new QTreeWidgetItem;
        item->setIcon(0, TypeIcon(event.GetType()));
        item->setText(0, QString::fromLatin1(event.GetTypeName()));
        item->setText(1, QString::number(event.GetId()));
        item->setText(2, QString::fromStdString(event.GetTime().ToStdString()));
        item->setText(3, QString::fromStdString(event.GetSource().ToStdString()));
        item->setText(4, QString::fromStdString(event.GetDescription().ToStdString()));
        item->setText(5, QString::fromStdString(event.GetData().ToStdString()));
        item->setData(0, kIdRole, event.GetId());
        rows.append(item);
    }
    list_->addTopLevelItems(rows);
}

// Qt does not promise the order of selectedItems, so the topmost row is found by minimum: with
// rows 7 and 4 selected, 4 counts.
void CQorEditDebugEvents::DeleteAbove() {
    int firstRow = INT_MAX;
    for (QTreeWidgetItem* item : list_->selectedItems())
        firstRow = std::min(firstRow, list_->indexOfTopLevelItem(item));
    if (firstRow == INT_MAX || firstRow < 0)
        return;
    // The row number is not the log index when filters hide events. If row 2 shows the event at
    // index 9, nine events go, hidden ones included.
    const int index = IndexOfId(log_, list_->topLevelItem(firstRow)->data(0, kIdRole).toInt());
    // Index 0 means nothing is older, and -1 that the event itself has gone. Neither removes
    // anything, but the list is still refreshed.
    if (index > 0)
        log_.RemoveOldest(index);
    Fill();
}

void CQorEditDebugEvents::DeleteAll() {
    // The amount does not depend on the list, so events hidden by the switches go too.
    log_.RemoveOldest(QorEventManager::kSlotCount);
    Fill();
}
