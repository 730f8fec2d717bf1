/*
 * Shows the world's nodes as rows and turns mouse input on them into selection changes and command
 * lines. Clicks and the start of a drag arrive as notifications from the base view and hand the
 * selection to the engine; once a drag runs, the move and release handlers here steer it until the
 * drop builds a "parent" line. The right button is handled apart from the base: press notes the
 * point, release opens the menu. Messages and scripts sent from here may lead to a rebuild, so
 * state is settled before they go out and nodes are looked up again by id.
 */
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
#include "ui/sidebar/QorWorldTreeModel.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

namespace {

// One tracker shared by all trees. Being a function-local static, it is built on first use, so it
// can be installed before any tree exists.
CQorWorldTreeCtrl::MenuTracker& Tracker() {
    static CQorWorldTreeCtrl::MenuTracker tracker;
    return tracker;
}

QString NameOf(const QorWorldNode& node) {
    return QString::fromUtf8(node.GetName().GetBuffer(), node.GetName().GetLength());
}

// Both modes count as free here and decide which menu entries are greyed. BeginDrag uses a looser
// test: it turns away kTargetTarget alone.
bool IsTargetFree(const QorWorldNode& node) {
    return node.GetTargetMode() == QorWorldNode::kTargetAlone || node.GetTargetMode() == QorWorldNode::kTargetComplex;
}

} // namespace

CQorWorldTreeCtrl::CQorWorldTreeCtrl(QorGlobal& global, const QorCommandTable& commands, QWidget* parent)
    : CQorMultiTreeView(parent), global_(global), commands_(commands), model_(new QorWorldTreeModel(global, this)) {
    setObjectName(QStringLiteral("CQorWorldTreeCtrl"));
    setIconSize(QSize(18, 15));
    setModel(model_);
    // Drags are tracked here: the base announces their start, nothing of Qt's drag machinery runs.
    setDragEnabled(true);
    // Without tracking, Qt delivers move events only while a button is held. That is enough, since
    // a drag lives between press and release.
    setMouseTracking(false);
    notify_ = connect(this, &CQorMultiTreeView::Notify, this,
                      [this](int code, const QModelIndex& index) { OnNotify(code, index); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { Expanded(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { Expanded(index, false); });
    // A reset invalidates persistent indexes, so a running drag would lose its row. It is ended
    // just before the rows go, whoever resets the model.
    modelReset_ = connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ForgetDrag(); });
}

CQorWorldTreeCtrl::~CQorWorldTreeCtrl() {
    disconnect(notify_);
    disconnect(modelReset_);
}

void CQorWorldTreeCtrl::SetMenuTracker(MenuTracker tracker) {
    Tracker() = std::move(tracker);
}

// --- Filling ---

QModelIndex CQorWorldTreeCtrl::GetRootItem() const {
    return model_->RootIndex();
}

QModelIndex CQorWorldTreeCtrl::ItemOfNode(int32_t id) const {
    return model_->IndexOfNode(id);
}

// Also -1 when the row's model gives no value for the id role, so callers can treat "no row" and
// "row without a node" alike.
int32_t CQorWorldTreeCtrl::NodeIdOf(const QModelIndex& index) {
    const QVariant id = index.isValid() ? index.data(QorWorldTreeModel::kNodeIdRole) : QVariant();
    return id.isValid() ? static_cast<int32_t>(id.toLongLong()) : -1;
}

// Looks the node up afresh on each call. Keep the index or the id rather than the pointer across
// anything that can change the world.
QorWorldNode* CQorWorldTreeCtrl::NodeOf(const QModelIndex& index) const {
    const int32_t id = NodeIdOf(index);
    QorWorld* world = global_.GetWorld();
    if (id < 0 || world == nullptr)
        return nullptr;
    return world->FindNode(id);
}

// The point is in viewport coordinates, as indexAt expects; screen positions have to be mapped
// first, as GetNodeAtCursor does.
QorWorldNode* CQorWorldTreeCtrl::GetNodeAt(const QPoint& point) const {
    return NodeOf(indexAt(point));
}

QorWorldNode* CQorWorldTreeCtrl::GetNodeAtCursor() const {
    return GetNodeAt(viewport()->mapFromGlobal(QCursor::pos()));
}

// Ends a drag without running a command, unlike Drop. The cursor is reset only if a drag was on,
// because BeginDrag is what set it.
void CQorWorldTreeCtrl::ForgetDrag() {
    if (dragging_)
        viewport()->unsetCursor();
    dragging_ = false;
    dragItem_ = QPersistentModelIndex();
    dropTarget_ = QPersistentModelIndex();
    dragImage_.reset();
}

void CQorWorldTreeCtrl::Rebuild() {
    // expand() emits expanded, which leads to Expanded. The flag stops that handler from writing
    // the restored state back into the nodes.
    filling_ = true;
    // One reset of the model: the view forgets its rows, their open state and the selection, and
    // lays out again only what it shows on its next paint.
    model_->Rebuild();
    // Without a root there is nothing to open or select. The flag has to be cleared on this way
    // out too, or later opening and closing by the user would no longer reach the nodes.
    if (!GetRootItem().isValid()) {
        filling_ = false;
        return;
    }
    const QorSelectionManager& selection = global_.GetSelection();
    // Gathered during the walk and applied in one call after it, so the selection does not change
    // while the rows are being visited.
    std::vector<QModelIndex> select;
    const QModelIndex root = GetRootItem();
    model_->ForEachRow([&](const QModelIndex& index, const QorWorldNode& node) {
        // Before the next layout the view only notes what is open.
        if (node.IsExpanded() && model_->rowCount(index) > 0)
            expand(index);
        // The root is left unselected here just as PushSelection leaves it out of the engine's
        // selection.
        if (index != root && selection.IsSelected(node.GetId()))
            select.push_back(index);
    });
    // The root is opened whatever its own flag says. As filling_ is still set, the node's stored
    // flag keeps its value.
    expand(root);
    SetItemsSelected(select, true);
    filling_ = false;
}

// Stores the user's opening or closing in the node, which is where the next Rebuild reads it from.
// A row whose node is gone is ignored.
void CQorWorldTreeCtrl::Expanded(const QModelIndex& index, bool expanded) {
    if (filling_)
        return;
    if (QorWorldNode* node = NodeOf(index))
        node->SetExpanded(expanded);
}

// --- Selection ---

void CQorWorldTreeCtrl::MirrorSelection(const std::vector<int32_t>& ids) {
    SelectAll(false);
    std::vector<QModelIndex> rows;
    rows.reserve(ids.size());
    for (const int32_t id : ids)
        if (const QModelIndex row = ItemOfNode(id); row.isValid())
            rows.push_back(row);
    SetItemsSelected(rows, true);
    // The caret goes to the last id that has a row: for ids 7, 3, 9 where 9 has none, rows holds
    // those of 7 and 3, and 3 gets the caret.
    if (!rows.empty())
        FocusItem(rows.back());
}

// Replaces the engine's selection rather than adding to it, so with no selected rows the engine's
// selection ends up empty.
void CQorWorldTreeCtrl::PushSelection() {
    QorSelectionManager& selection = global_.GetSelection();
    selection.Clear();
    for (const QModelIndex& index : GetSelectedList()) {
        const QorWorldNode* node = NodeOf(index);
        if (node != nullptr && node->GetRole() != QorWorldNode::kRoleRoot)
            selection.Add(node->GetId());
    }
    // Sent after the selection is complete, so that receivers reading it do not meet the
    // half-filled state between Clear and the last Add.
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    QorFocusActiveView();
    global_.GetBus().PostStatusText(QorString("Ready"), 0);
}

void CQorWorldTreeCtrl::Send(int32_t id) {
    global_.GetBus().Send(QorString(kClientName), id, QorGlobal::kBroadcastParam, 0);
}

void CQorWorldTreeCtrl::OnNotify(int code, const QModelIndex& index) {
    if (code == kClick) {
        PushSelection();
    } else if (code == kBeginDrag) {
        // The drag is set up first because PushSelection sends messages: if one of them leads to a
        // model reset, ForgetDrag finds the drag and ends it. The selection is pushed even when
        // BeginDrag refuses the row.
        BeginDrag(index);
        PushSelection();
    }
}

// --- Mouse ---

void CQorWorldTreeCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The base does not see the right button, so opening the menu leaves the selection as it is.
    // The point is kept because the release may come over another row.
    if (event->button() == Qt::RightButton) {
        rightPressAt_ = at;
        rightPressed_ = true;
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        CQorMultiTreeView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Looked up before the base handles the press, so the test below is about the row that was
    // under the pointer at that moment.
    const QModelIndex index = indexAt(at);
    CQorMultiTreeView::mousePressEvent(event);
    // A press on a row ends as a click or a drag, each of which hands the selection on.
    if (!index.isValid())
        QorFocusActiveView();
}

void CQorWorldTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    // During a drag the moves are kept from the base, which would otherwise go on treating them as
    // its own selecting or dragging.
    if (!dragging_) {
        CQorMultiTreeView::mouseMoveEvent(event);
        return;
    }
    // The image is a top-level window and is placed in screen coordinates, while the row under the
    // pointer is found in viewport coordinates.
    MoveDragImage(event->globalPosition().toPoint());
    SetDropTarget(indexAt(event->position().toPoint()));
    event->accept();
}

void CQorWorldTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // A right release counts only after a right press on this tree; a stray one goes to the base.
    if (event->button() == Qt::RightButton && rightPressed_) {
        rightPressed_ = false;
        event->accept();
        setFocus(Qt::MouseFocusReason);
        // The node is the one under the press, but the menu opens where the button was released.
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
    CQorMultiTreeView::mouseReleaseEvent(event);
}

void CQorWorldTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        CQorMultiTreeView::mouseDoubleClickEvent(event);
        return;
    }
    // Persistent, because the base handler runs before the index is used again and may change
    // rows. The id is kept besides, as it outlasts even a model reset.
    const QPersistentModelIndex index(indexAt(event->position().toPoint()));
    const int32_t id = NodeIdOf(index);
    CQorMultiTreeView::mouseDoubleClickEvent(event);
    setFocus(Qt::MouseFocusReason);
    // As a plain press: the row alone is selected and handed on.
    if (index.isValid()) {
        // The other rows are deselected one group at a time instead of clearing everything, so the
        // clicked row itself stays out of the removal.
        std::vector<QModelIndex> others = GetSelectedList();
        others.erase(std::remove(others.begin(), others.end(), QModelIndex(index)), others.end());
        SetItemsSelected(others, false);
        SelectItem(index);
        FocusItem(index);
        PushSelection();
    }
    // PushSelection sends messages, and a rebuild in answer would have replaced the rows. Looking
    // the row up by id selects the node's present row, provided the node still exists.
    if (QorWorld* world = global_.GetWorld(); world != nullptr && world->FindNode(id) != nullptr)
        SelectItem(ItemOfNode(id));
    QorFocusActiveView();
}

// --- Drag and drop ---

void CQorWorldTreeCtrl::BeginDrag(const QModelIndex& index) {
    const QorWorldNode* node = NodeOf(index);
    if (node == nullptr || node->GetTargetMode() == QorWorldNode::kTargetTarget)
        return;
    // The row as drawn now; no drag without its image.
    const QPixmap image = viewport()->grab(visualRect(index));
    if (image.isNull())
        return;
    // A window without a parent, so it can leave the tree's area; the unique_ptr is its sole
    // owner.
    dragImage_ = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // The image moves along close to the pointer. Letting mouse events through keeps it from
    // taking those meant for the tree.
    dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragImage_->setAttribute(Qt::WA_ShowWithoutActivating);
    dragImage_->setPixmap(image);
    // The grabbed pixmap is measured in device pixels, the label in logical ones: at a ratio of 2,
    // a 400 × 30 pixmap gives a 200 × 15 label.
    dragImage_->resize(image.size() / image.devicePixelRatio());
    MoveDragImage(QCursor::pos());
    dragImage_->show();
    // State is set only after the early returns above, so dragging_ being true means that the row
    // and its image are there.
    dragItem_ = index;
    dropTarget_ = QPersistentModelIndex();
    dragging_ = true;
    viewport()->setCursor(Qt::DragMoveCursor);
}

// The hot spot is negative, which puts the image below and to the right: with the pointer at (100,
// 100) its corner lands at (115, 115), leaving the row under the pointer visible.
void CQorWorldTreeCtrl::MoveDragImage(const QPoint& global) {
    if (dragImage_ != nullptr)
        dragImage_->move(global - QPoint(kDragHotSpot, kDragHotSpot));
}

void CQorWorldTreeCtrl::SetDropTarget(const QModelIndex& index) {
    // Moves within one row end here, so the model is told only when the target changes.
    if (QModelIndex(dropTarget_) == index)
        return;
    dropTarget_ = index;
    model_->SetHighlight(index, palette().color(QPalette::Highlight).lighter(150));
}

// Copies target and dragged row, clears the whole drag state, and only then decides whether to run
// anything. Dropping on empty space or on the dragged row itself therefore still cleans up, but
// runs no command.
void CQorWorldTreeCtrl::Drop() {
    const QModelIndex target = dropTarget_;
    const QModelIndex dragged = dragItem_;
    const QorWorldNode* node = target.isValid() && target != dragged ? NodeOf(target) : nullptr;
    SetDropTarget(QModelIndex());
    dragging_ = false;
    dragItem_ = QPersistentModelIndex();
    dragImage_.reset();
    viewport()->unsetCursor();
    QorWorld* world = global_.GetWorld();
    if (node == nullptr || world == nullptr)
        return;
    // "parent" finds its node by name: with two of that name the node could land under the other.
    int named = 0;
    for (const QorWorldNode* other : world->GetNodes(0, false))
        if (other->GetName() == node->GetName())
            ++named;
    // An empty line means that the name holds a double quote or a line break; it is refused before
    // anything is executed.
    const QorString line = QorNodeNameLine::Make("parent", NameOf(*node));
    if (named > 1 || line.IsEmpty()) {
        global_.GetBus().PostStatusText(
            QorString("Another node has the name of the drop target: rename one of them first."), 4);
        return;
    }
    // The line names the target alone. The selection was handed to the engine when the drag began,
    // and the drag state is already clear should the command rebuild the tree.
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
        const QModelIndex row = ItemOfNode(node.GetId());
        const QModelIndex parent = row.parent();
        // There must be a row after this one under the same parent: of three rows, 0 and 1 pass,
        // while row 2 fails because 2 + 1 is not below 3.
        return parent.isValid() && row.row() + 1 < model_->rowCount(parent);
    }
    if (count == 2) {
        QorWorld* world = global_.GetWorld();
        const QorWorldNode* a = world != nullptr ? world->FindNode(selection.GetAt(0)) : nullptr;
        const QorWorldNode* b = world != nullptr ? world->FindNode(selection.GetAt(1)) : nullptr;
        return a != nullptr && b != nullptr && a->GetParent() == b->GetParent();
    }
    return false;
}

// The marks stay on the engine's menu tree from one popup to the next, so they are set anew, on or
// off, for the node at hand each time.
void CQorWorldTreeCtrl::PrepareMenu(const QorWorldNode& node) {
    QorMenuItem* tree = global_.GetMenu(kMenuTree);
    if (tree == nullptr)
        return;
    const bool several = global_.GetSelection().GetCount() > 1;
    const bool root = node.GetRole() == QorWorldNode::kRoleRoot;
    const bool leaf = node.GetRole() == QorWorldNode::kRoleLeaf;
    const bool targetFree = IsTargetFree(node);
    const bool helper = node.GetKind() == QorWorldNode::kKindHelper;
    // One entry per command id from kFirstNodeCommand to kLastNodeCommand, in id order: id 0x3003
    // reads index 3, collapse. Adding or moving a command means changing this list and the range
    // together.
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
    // Sort command 0x3010 + i shows treeSortFlags[i]. Without an editing state all four are
    // unticked.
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

// A positive id that the table does not know runs nothing, but the focus still returns to the
// view.
void CQorWorldTreeCtrl::ActOnMenu(int32_t id) {
    if (id <= 0)
        return;
    if (const QorCommand* command = commands_.FindById(id)) {
        QorString description = command->GetCategoryName();
        description.Append(QorString(":"));
        description.Append(command->GetCaption());
        // Logged before the script runs, so the entry precedes whatever events the script adds.
        // The description has the form "category:caption".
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
    // The chosen action may belong to the popup, so its id is read before the popup is destroyed.
    // The popup is gone before the command runs, and node is not used after the menu closes.
    const int32_t id = QorMenuBuilder::CommandIdOf(chosen);
    popup.reset();
    ActOnMenu(id);
}
