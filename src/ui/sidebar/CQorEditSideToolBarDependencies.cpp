/*
 * Lists the links of one node in two tables and lets a double click move the selection along a
 * link. The page keeps the node's id, not a pointer, and looks it up in the world at each use, so
 * a node that is gone simply yields no manager. Side bar updates set the node through SetNode and
 * Refresh, while dependency messages only rebuild the rows through FillLists.
 */
#include "ui/sidebar/CQorEditSideToolBarDependencies.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorDependenciesManager.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/QorActiveViewFocus.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The last width is only a starting value, since the last column stretches over the space that is
// left.
constexpr int kColumnWidths[CQorEditSideToolBarDependencies::kColumnCount] = {25, 90, 100};
const char* const kColumnTitles[CQorEditSideToolBarDependencies::kColumnCount] = {"ID", "Node Name", "Description"};
// The other node's id, on column 0 of each row.
constexpr int kNodeRole = Qt::UserRole;

} // namespace

// Both tables must exist before Refresh, which uses them unchecked. Joining the bus comes last, so
// no message meets a half-built page.
CQorEditSideToolBarDependencies::CQorEditSideToolBarDependencies(QorGlobal& global, QWidget* parent)
    : CQorEditDialog(parent), global_(global) {
    setObjectName(QString::fromLatin1(kClientName));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(3, 2, 3, 2);
    outer->setSpacing(3);
    outer->addWidget(new QLabel(QStringLiteral("Dependencies Toolbar"), this));
    inputs_ = MakeList(QStringLiteral("Node Inputs"), this);
    outputs_ = MakeList(QStringLiteral("Node Outputs"), this);
    Refresh();
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBarDependencies::~CQorEditSideToolBarDependencies() {
    global_.GetBus().RemoveClient(this);
    // The children are deleted later, by the QWidget base destructor, when this part of the object
    // is already gone. Cutting their connections keeps a late signal from calling into it.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

QTableWidget* CQorEditSideToolBarDependencies::MakeList(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(5, 4, 5, 4);
    auto* list = new QTableWidget(0, kColumnCount, group);
    list->setObjectName(title);
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    // The style's minimum would widen the narrow id column.
    list->horizontalHeader()->setMinimumSectionSize(16);
    for (int column = 0; column < kColumnCount; ++column) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(kColumnTitles[column]));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list->setHorizontalHeaderItem(column, header);
        list->setColumnWidth(column, kColumnWidths[column]);
    }
    list->horizontalHeader()->setStretchLastSection(true);
    connect(list, &QTableWidget::cellDoubleClicked, this, [this, list](int, int) { OnDoubleClick(list); });
    layout->addWidget(list);
    // The cast is unchecked: parent must already have a QVBoxLayout, as the constructor sets up.
    // Equal stretch of 1 gives both groups the same share of the height.
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(group, 1);
    return list;
}

// Null without a world, with id -1, or when the id no longer resolves. The manager belongs to the
// node, so fetch it again rather than keep it.
QorDependenciesManager* CQorEditSideToolBarDependencies::GetManager() const {
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = world != nullptr && nodeId_ >= 0 ? world->FindNode(nodeId_) : nullptr;
    return node != nullptr ? &node->GetDependencies() : nullptr;
}

void CQorEditSideToolBarDependencies::SetNode(QorWorldNode* node) {
    nodeId_ = node != nullptr ? node->GetId() : -1;
    Refresh();
}

void CQorEditSideToolBarDependencies::Refresh() {
    const bool shown = GetManager() != nullptr;
    if (shown) {
        FillLists();
    } else {
        // Forgetting an id that no longer resolves keeps a later node with the same id from
        // showing up here unasked.
        nodeId_ = -1;
        inputs_->setRowCount(0);
        outputs_->setRowCount(0);
    }
    inputs_->setEnabled(shown);
    outputs_->setEnabled(shown);
}

// Both tables are emptied first, so repeated calls add no duplicate rows. The enabled state is
// left to Refresh.
void CQorEditSideToolBarDependencies::FillLists() {
    inputs_->setRowCount(0);
    outputs_->setRowCount(0);
    const QorDependenciesManager* manager = GetManager();
    const QorWorld* world = global_.GetWorld();
    if (manager == nullptr || world == nullptr)
        return;
    const auto add = [world](QTableWidget* list, const QorDependency* record) {
        const QorWorldNode* other = record != nullptr ? world->FindNode(record->GetOtherNodeId()) : nullptr;
        // A link to a node that is gone or hidden has no row.
        if (other == nullptr || other->IsHidden())
            return;
        const int row = list->rowCount();
        list->insertRow(row);
        auto* id = new QTableWidgetItem(QString::number(other->GetId()));
        id->setData(kNodeRole, other->GetId());
        list->setItem(row, 0, id);
        list->setItem(row, 1, new QTableWidgetItem(ToQString(other->GetName())));
        list->setItem(row, 2, new QTableWidgetItem(ToQString(record->GetName())));
    };
    // The directions look swapped but are not: an outgoing record names a node this one takes
    // input from, so it goes under inputs.
    for (int i = 0; i < manager->GetOutgoingCount(); ++i)
        add(inputs_, manager->GetOutgoing(i));
    for (int i = 0; i < manager->GetIncomingCount(); ++i)
        add(outputs_, manager->GetIncoming(i));
}

// Only the item in column 0 carries the node id. The node is looked up again because it may have
// gone since the rows were filled; the root is not selectable from here.
void CQorEditSideToolBarDependencies::OnDoubleClick(QTableWidget* list) {
    const QList<QTableWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const QTableWidgetItem* id = list->item(selected.front()->row(), 0);
    QorWorld* world = global_.GetWorld();
    QorWorldNode* other = id != nullptr && world != nullptr ? world->FindNode(id->data(kNodeRole).toInt()) : nullptr;
    if (other == nullptr || other->GetRole() == QorWorldNode::kRoleRoot)
        return;
    // The selection changes before the messages go out, because receivers read it when they handle
    // them.
    global_.GetSelection().SelectOnly(other->GetId());
    const QorString sender(kClientName);
    global_.GetBus().Send(sender, QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QorGlobal::kBroadcastParam, 0);
    global_.GetBus().Send(sender, QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

int CQorEditSideToolBarDependencies::OnMessage(int32_t id, int32_t, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_RESET:
        SetNode(nullptr);
        return 0;
    case QOR_MESSAGE_WORLD_NODE_DELETED:
        // The test for a non-negative id keeps an empty page, whose id is -1, from matching a
        // message that carries -1.
        if (nodeId_ >= 0 && data == nodeId_) {
            SetNode(nullptr);
            QorFocusActiveView();
        }
        return 1;
    case QOR_MESSAGE_DEPENDENCY_ADDED:
    case QOR_MESSAGE_DEPENDENCY_DELETED:
    case QOR_MESSAGE_DEPENDENCY_CHANGED:
        if (GetManager() != nullptr)
            FillLists();
        return 0;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE: {
        const QorSelectionManager& selection = global_.GetSelection();
        QorWorld* world = global_.GetWorld();
        // An empty selection, or one of two or more nodes, clears the page.
        SetNode(world != nullptr && selection.GetCount() == 1 ? world->FindNode(selection.GetAt(0)) : nullptr);
        return 1;
    }
    default:
        return 0;
    }
}
