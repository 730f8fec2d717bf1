#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "command/QorScriptManager.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QorMenuBuilder.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/sidebar/QorNodeNameLine.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

namespace {

constexpr int64_t kConstrainedColor = 0x000080;

CQorWorldTreeCtrl::MenuTracker& Tracker() {
    static CQorWorldTreeCtrl::MenuTracker tracker;
    return tracker;
}

QString NameOf(const QorWorldNode& node) {
    return QString::fromUtf8(node.GetName().GetBuffer(), node.GetName().GetLength());
}

bool IsTargetFree(const QorWorldNode& node) {
    return node.GetTargetMode() == QorWorldNode::kTargetAlone || node.GetTargetMode() == QorWorldNode::kTargetComplex;
}

} // namespace

CQorWorldTreeCtrl::CQorWorldTreeCtrl(QorGlobal& global, const QorCommandTable& commands, QWidget* parent)
    : CQorMultiTree(parent), global_(global), commands_(commands) {
    setObjectName(QStringLiteral("CQorWorldTreeCtrl"));
    setIconSize(QSize(18, 15));
    // Drags are tracked here: the base announces their start, nothing of Qt's drag machinery runs.
    setDragEnabled(true);
    setMouseTracking(false);
    notify_ = connect(this, &CQorMultiTree::Notify, this,
            [this](int code, QTreeWidgetItem* item, bool, bool*) { OnNotify(code, item); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Expanded(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { Expanded(item, false); });
    modelReset_ = connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        dragItem_ = nullptr;
        dropTarget_ = nullptr;
        dragging_ = false;
        dragImage_.reset();
    });
}

CQorWorldTreeCtrl::~CQorWorldTreeCtrl() {
    disconnect(notify_);
    disconnect(modelReset_);
}

void CQorWorldTreeCtrl::SetMenuTracker(MenuTracker tracker) {
    Tracker() = std::move(tracker);
}

// --- Filling ---

int32_t CQorWorldTreeCtrl::NodeIdOf(const QTreeWidgetItem* item) {
    if (item == nullptr)
        return -1;
    const QVariant id = item->data(0, kObjectRole);
    return id.isValid() ? static_cast<int32_t>(id.toLongLong()) : -1;
}

QorWorldNode* CQorWorldTreeCtrl::NodeOf(const QTreeWidgetItem* item) const {
    const int32_t id = NodeIdOf(item);
    QorWorld* world = global_.GetWorld();
    if (id < 0 || world == nullptr)
        return nullptr;
    return world->FindNode(id);
}

QorWorldNode* CQorWorldTreeCtrl::GetNodeAt(const QPoint& point) const {
    return NodeOf(itemAt(point));
}

QorWorldNode* CQorWorldTreeCtrl::GetNodeAtCursor() const {
    return GetNodeAt(viewport()->mapFromGlobal(QCursor::pos()));
}

QTreeWidgetItem* CQorWorldTreeCtrl::MakeItem(const QorWorldNode& node, bool root) {
    const bool constrained = !root && node.GetConstraints().GetCount() > 0;
    QString text = NameOf(node);
    if (constrained)
        text += QLatin1Char('*');
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setIcon(0, QorSideBarIcons::NodeIcon(root ? 0 : node.GetTypeCode()));
    item->setData(0, kObjectRole, QVariant::fromValue<qlonglong>(node.GetId()));
    item->setData(0, kSortRankRole, node.GetSortRank());
    SetItemColor(item, constrained ? kConstrainedColor : 0);
    AddObjectName(NameOf(node), static_cast<quintptr>(node.GetId()));
    const auto id = static_cast<size_t>(node.GetId());
    if (id >= items_.size())
        items_.resize(id + 1, nullptr);
    items_[id] = item;
    return item;
}

void CQorWorldTreeCtrl::FillChildren(QTreeWidgetItem* parentItem, const QorWorldNode& node,
                                     std::vector<QTreeWidgetItem*>& expand, std::vector<QTreeWidgetItem*>& select) {
    const QorSelectionManager& selection = global_.GetSelection();
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const QorWorldNode* child = node.GetChild(i);
        if (child == nullptr || child->IsNotListed() || child->IsHidden())
            continue;
        QTreeWidgetItem* item = MakeItem(*child, false);
        parentItem->addChild(item);
        FillChildren(item, *child, expand, select);
        if (selection.IsSelected(child->GetId()))
            select.push_back(item);
    }
    if (node.IsExpanded())
        expand.push_back(parentItem);
}

void CQorWorldTreeCtrl::Rebuild() {
    filling_ = true;
    clear();
    RemoveAllObjectNames();
    items_.clear();
    root_ = nullptr;
    dragging_ = false;
    dragItem_ = nullptr;
    dropTarget_ = nullptr;
    dragImage_.reset();
    QorWorld* world = global_.GetWorld();
    if (world == nullptr || world->GetRoot() == nullptr) {
        filling_ = false;
        return;
    }
    // Built apart from the view and inserted in one step: a hundred thousand single insertions
    // would each update the view.
    std::vector<QTreeWidgetItem*> expand;
    std::vector<QTreeWidgetItem*> select;
    items_.assign(static_cast<size_t>(std::max(world->GetNextId(), 0)), nullptr);
    ReserveObjectNames(world->GetNodeCount(false));
    root_ = MakeItem(*world->GetRoot(), true);
    FillChildren(root_, *world->GetRoot(), expand, select);
    addTopLevelItem(root_);
    for (QTreeWidgetItem* item : expand)
        item->setExpanded(true);
    root_->setExpanded(true);
    SetItemsSelected(select, true);
    filling_ = false;
}

void CQorWorldTreeCtrl::Expanded(QTreeWidgetItem* item, bool expanded) {
    if (filling_)
        return;
    if (QorWorldNode* node = NodeOf(item))
        node->SetExpanded(expanded);
}

// --- Selection ---

void CQorWorldTreeCtrl::MirrorSelection(const std::vector<int32_t>& ids) {
    SelectAll(false);
    std::vector<QTreeWidgetItem*> items;
    items.reserve(ids.size());
    for (const int32_t id : ids)
        if (QTreeWidgetItem* item = ItemOfNode(id))
            items.push_back(item);
    SetItemsSelected(items, true);
    if (!items.empty())
        FocusItem(items.back());
}

void CQorWorldTreeCtrl::PushSelection() {
    QorSelectionManager& selection = global_.GetSelection();
    selection.Clear();
    for (QTreeWidgetItem* item : GetSelectedList()) {
        const QorWorldNode* node = NodeOf(item);
        if (node != nullptr && node->GetRole() != QorWorldNode::kRoleRoot)
            selection.Add(node->GetId());
    }
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    QorFocusActiveView();
    global_.GetBus().PostStatusText(QorString("Ready"), 0);
}

void CQorWorldTreeCtrl::Send(int32_t id) {
    global_.GetBus().Send(QorString(kClientName), id, QorGlobal::kBroadcastParam, 0);
}

void CQorWorldTreeCtrl::OnNotify(int code, QTreeWidgetItem* item) {
    if (code == kClick) {
        PushSelection();
    } else if (code == kBeginDrag) {
        BeginDrag(item);
        PushSelection();
    }
}

// --- Mouse ---

void CQorWorldTreeCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        rightPressAt_ = at;
        rightPressed_ = true;
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        CQorMultiTree::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    QTreeWidgetItem* item = itemAt(at);
    CQorMultiTree::mousePressEvent(event);
    // A press on an item ends as a click or a drag, each of which hands the selection on.
    if (item == nullptr)
        QorFocusActiveView();
}

void CQorWorldTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        CQorMultiTree::mouseMoveEvent(event);
        return;
    }
    MoveDragImage(event->globalPosition().toPoint());
    SetDropTarget(itemAt(event->position().toPoint()));
    event->accept();
}

void CQorWorldTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && rightPressed_) {
        rightPressed_ = false;
        event->accept();
        setFocus(Qt::MouseFocusReason);
        if (const QorWorldNode* node = GetNodeAt(rightPressAt_))
            ShowMenu(*node, event->position().toPoint());
        else
            QorFocusActiveView();
        return;
    }
    if (dragging_ && event->button() == Qt::LeftButton) {
        event->accept();
        Drop();
        return;
    }
    CQorMultiTree::mouseReleaseEvent(event);
}

void CQorWorldTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        CQorMultiTree::mouseDoubleClickEvent(event);
        return;
    }
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    const int32_t id = NodeIdOf(item);
    CQorMultiTree::mouseDoubleClickEvent(event);
    setFocus(Qt::MouseFocusReason);
    // As a plain press: the item alone is selected and handed on.
    if (item != nullptr) {
        SelectAllIgnore(false, item);
        SelectItem(item);
        FocusItem(item);
        PushSelection();
    }
    if (QorWorld* world = global_.GetWorld(); world != nullptr && world->FindNode(id) != nullptr)
        SelectItem(ItemOfNode(id));
    QorFocusActiveView();
}

// --- Drag and drop ---

void CQorWorldTreeCtrl::BeginDrag(QTreeWidgetItem* item) {
    const QorWorldNode* node = NodeOf(item);
    if (node == nullptr || node->GetTargetMode() == QorWorldNode::kTargetTarget)
        return;
    // The row as drawn now; no drag without its image.
    const QPixmap image = viewport()->grab(visualItemRect(item));
    if (image.isNull())
        return;
    dragImage_ = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragImage_->setAttribute(Qt::WA_ShowWithoutActivating);
    dragImage_->setPixmap(image);
    dragImage_->resize(image.size() / image.devicePixelRatio());
    MoveDragImage(QCursor::pos());
    dragImage_->show();
    dragItem_ = item;
    dropTarget_ = nullptr;
    dragging_ = true;
    viewport()->setCursor(Qt::DragMoveCursor);
}

void CQorWorldTreeCtrl::MoveDragImage(const QPoint& global) {
    if (dragImage_ != nullptr)
        dragImage_->move(global - QPoint(kDragHotSpot, kDragHotSpot));
}

void CQorWorldTreeCtrl::SetDropTarget(QTreeWidgetItem* item) {
    if (item == dropTarget_)
        return;
    if (dropTarget_ != nullptr)
        dropTarget_->setData(0, Qt::BackgroundRole, QVariant());
    dropTarget_ = item;
    if (dropTarget_ != nullptr)
        dropTarget_->setBackground(0, palette().color(QPalette::Highlight).lighter(150));
}

void CQorWorldTreeCtrl::Drop() {
    QTreeWidgetItem* target = dropTarget_;
    QTreeWidgetItem* dragged = dragItem_;
    SetDropTarget(nullptr);
    dragging_ = false;
    dragItem_ = nullptr;
    dragImage_.reset();
    viewport()->unsetCursor();
    if (target == nullptr || target == dragged)
        return;
    const QorWorldNode* node = NodeOf(target);
    QorWorld* world = global_.GetWorld();
    if (node == nullptr || world == nullptr)
        return;
    // "parent" finds its node by name: with two of that name the node could land under the other.
    int named = 0;
    for (const QorWorldNode* other : world->GetNodes(0, false))
        if (other->GetName() == node->GetName())
            ++named;
    const QorString line = QorNodeNameLine::Make("parent", NameOf(*node));
    if (named > 1 || line.IsEmpty()) {
        global_.GetBus().PostStatusText(
            QorString("Another node has the name of the drop target: rename one of them first."), 4);
        return;
    }
    global_.GetScriptManager().Execute(line);
}

// --- Context menu ---

bool CQorWorldTreeCtrl::CanSwap(const QorWorldNode& node) const {
    const QorSelectionManager& selection = global_.GetSelection();
    const int32_t count = selection.GetCount();
    if (count <= 1) {
        if (node.GetRole() == QorWorldNode::kRoleRoot || node.GetParent() == nullptr ||
            node.GetParent()->GetChildCount() < 2)
            return false;
        const QTreeWidgetItem* item = ItemOfNode(node.GetId());
        const QTreeWidgetItem* parent = item != nullptr ? item->parent() : nullptr;
        return parent != nullptr && parent->indexOfChild(const_cast<QTreeWidgetItem*>(item)) + 1 < parent->childCount();
    }
    if (count == 2) {
        QorWorld* world = global_.GetWorld();
        const QorWorldNode* a = world != nullptr ? world->FindNode(selection.GetAt(0)) : nullptr;
        const QorWorldNode* b = world != nullptr ? world->FindNode(selection.GetAt(1)) : nullptr;
        return a != nullptr && b != nullptr && a->GetParent() == b->GetParent();
    }
    return false;
}

void CQorWorldTreeCtrl::PrepareMenu(const QorWorldNode& node) {
    QorMenuItem* tree = global_.GetMenu(kMenuTree);
    if (tree == nullptr)
        return;
    const bool several = global_.GetSelection().GetCount() > 1;
    const bool root = node.GetRole() == QorWorldNode::kRoleRoot;
    const bool leaf = node.GetRole() == QorWorldNode::kRoleLeaf;
    const bool targetFree = IsTargetFree(node);
    const bool helper = node.GetKind() == QorWorldNode::kKindHelper;
    const bool disabled[] = {
        root || !targetFree || several,                                      // delete
        !leaf || several,                                                    // copy
        !targetFree || several,                                              // group
        root || leaf || node.GetChildCount() != 1 || !targetFree || several, // collapse
        !CanSwap(node),                                                      // swap
        !targetFree || several,                                              // csgadd
        !targetFree || several,                                              // csgsub
        !targetFree || several,                                              // csgand
        root || several,                                                     // resetxform
        root || several,                                                     // freezexform
        !leaf,                                                               // parameters
    };
    for (int32_t id = kFirstNodeCommand; id <= kLastNodeCommand; ++id)
        if (QorMenuItem* item = tree->FindById(id))
            item->SetFlag(QorMenuItem::kDisabled, helper || disabled[id - kFirstNodeCommand]);
    const QorStructGlobal* editing = global_.GetEditingState();
    for (int i = 0; i < 4; ++i)
        if (QorMenuItem* item = tree->FindById(kFirstSortCommand + i))
            item->SetFlag(QorMenuItem::kChecked,
                          editing != nullptr && editing->treeSortFlags[static_cast<size_t>(i)] != 0);
}

QMenu* CQorWorldTreeCtrl::BuildMenu(const QorWorldNode& node) {
    PrepareMenu(node);
    QorMenuItem* tree = global_.GetMenu(kMenuTree);
    return tree != nullptr ? QorMenuBuilder::BuildPopupMenu(*tree, commands_) : nullptr;
}

void CQorWorldTreeCtrl::ActOnMenu(int32_t id) {
    if (id <= 0)
        return;
    if (const QorCommand* command = commands_.FindById(id)) {
        QorString description = command->GetCategoryName();
        description.Append(QorString(":"));
        description.Append(command->GetCaption());
        global_.GetEventLog().AddEvent(
            QorEvent(QOR_EVENT_MENU, 0, QorString("CQorEditView"), description, QorString("")));
        global_.GetScriptManager().Execute(command->GetScript());
    }
    QorFocusActiveView();
}

void CQorWorldTreeCtrl::ShowMenu(const QorWorldNode& node, const QPoint& at) {
    std::unique_ptr<QMenu> popup(BuildMenu(node));
    if (popup == nullptr)
        return;
    const QPoint screen = viewport()->mapToGlobal(at);
    const QAction* chosen = Tracker() ? Tracker()(*popup, screen) : popup->exec(screen);
    const int32_t id = QorMenuBuilder::CommandIdOf(chosen);
    popup.reset();
    ActOnMenu(id);
}
