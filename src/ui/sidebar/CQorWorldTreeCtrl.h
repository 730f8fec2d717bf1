#pragma once

#include "ui/controls/CQorMultiTree.h"

#include <QLabel>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QorCommandTable;
class QorGlobal;
class QorMenuItem;
class QorWorldNode;

// The scene's node hierarchy as a tree: it fills itself from the world, keeps its selection in
// step with the engine's, re-parents nodes by dragging one onto another and offers the node
// commands in the "Outliner (Nodes) Menu". Every change it makes to the scene goes out as a
// command line.
//
// Items hold node ids, never node pointers: a node deleted before the next rebuild is simply not
// found. Items are found again by id through a hash, so two nodes of one name each keep their own
// item.
class CQorWorldTreeCtrl : public CQorMultiTree {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorWorldTreeCtrl";
    // The node commands whose entries the menu greys, and the sort switches it ticks.
    static constexpr int32_t kFirstNodeCommand = 0x3000;
    static constexpr int32_t kLastNodeCommand = 0x300A;
    static constexpr int32_t kFirstSortCommand = 0x3010;
    static constexpr int kMenuTree = 4;

    // Neither is owned; both outlive the tree.
    CQorWorldTreeCtrl(QorGlobal& global, const QorCommandTable& commands, QWidget* parent = nullptr);
    ~CQorWorldTreeCtrl() override;

    // Every item anew from the world: the root item, then the listed nodes below it; the
    // engine's selected nodes are selected and the nodes' expanded flags restored.
    void Rebuild();
    QTreeWidgetItem* GetRootItem() const { return root_; }
    // Null when the node has no item.
    QTreeWidgetItem* ItemOfNode(int32_t id) const {
        return id >= 0 && id < static_cast<int32_t>(items_.size()) ? items_[static_cast<size_t>(id)] : nullptr;
    }
    // -1 for no item.
    static int32_t NodeIdOf(const QTreeWidgetItem* item);
    // The node of the item as the world has it now; null when it is gone.
    QorWorldNode* NodeOf(const QTreeWidgetItem* item) const;
    QorWorldNode* GetNodeAt(const QPoint& point) const;
    QorWorldNode* GetNodeAtCursor() const;

    // Shows the engine's selection: the ids in selection order (newest first), the last one
    // also the caret; ids without an item are passed over. Nothing is sent.
    void MirrorSelection(const std::vector<int32_t>& ids);
    // The tree's selected nodes become the engine's selection (the root left out), then the
    // side bar and the views are told and the focus goes back to the view.
    void PushSelection();

    // The drag in progress: the dragged item and the item under the pointer (either may be null).
    bool IsDragging() const { return dragging_; }
    QTreeWidgetItem* GetDragItem() const { return dragItem_; }
    QTreeWidgetItem* GetDropTarget() const { return dropTarget_; }
    // The image of the dragged row that follows the pointer during a drag; null otherwise.
    const QWidget* GetDragImage() const { return dragImage_.get(); }
    // Where the pointer holds the image, in the image's own coordinates.
    static constexpr int kDragHotSpot = -15;

    // The menu for the node: the entries' disabled and checked marks are set on the engine's menu
    // tree, then a popup is built from it (owned by the caller; null without the tree).
    void PrepareMenu(const QorWorldNode& node);
    QMenu* BuildMenu(const QorWorldNode& node);
    // Runs the chosen entry (0 or -1: none chosen, nothing happens).
    void ActOnMenu(int32_t id);
    // Build, track at the client point, act.
    void ShowMenu(const QorWorldNode& node, const QPoint& at);
    // What tracks a popup at a screen point and answers the chosen action (null: dismissed). The
    // default runs the menu's own loop; tests install one that answers at once. Empty restores it.
    using MenuTracker = std::function<QAction*(QMenu&, const QPoint&)>;
    static void SetMenuTracker(MenuTracker tracker);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void FillChildren(QTreeWidgetItem* parentItem, const QorWorldNode& node, std::vector<QTreeWidgetItem*>& expand,
                      std::vector<QTreeWidgetItem*>& select);
    QTreeWidgetItem* MakeItem(const QorWorldNode& node, bool root);
    void OnNotify(int code, QTreeWidgetItem* item);
    void BeginDrag(QTreeWidgetItem* item);
    void SetDropTarget(QTreeWidgetItem* item);
    void Drop();
    void MoveDragImage(const QPoint& global);
    void Expanded(QTreeWidgetItem* item, bool expanded);
    bool CanSwap(const QorWorldNode& node) const;
    void Send(int32_t id);

    QorGlobal& global_;
    const QorCommandTable& commands_;
    QTreeWidgetItem* root_ = nullptr;
    // By node id: the world hands out ids counting up from 0, so a table is the cheapest hash.
    std::vector<QTreeWidgetItem*> items_;
    bool filling_ = false;

    bool dragging_ = false;
    // Cut in the destructor: the base classes reset the model and announce their selection while
    // they tear down, when no handler of this part of the object may run.
    QMetaObject::Connection notify_;
    QMetaObject::Connection modelReset_;
    QTreeWidgetItem* dragItem_ = nullptr;
    QTreeWidgetItem* dropTarget_ = nullptr;
    std::unique_ptr<QLabel> dragImage_;
    QPoint rightPressAt_;
    bool rightPressed_ = false;
};
