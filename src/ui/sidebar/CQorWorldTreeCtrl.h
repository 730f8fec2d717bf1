#pragma once

#include "ui/controls/CQorMultiTreeView.h"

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
class QorWorldTreeModel;

// The scene's node hierarchy as a tree: it fills itself from the world, keeps its selection in
// step with the engine's, re-parents nodes by dragging one onto another and offers the node
// commands in the "Outliner (Nodes) Menu". Every change it makes to the scene goes out as a
// command line.
//
// The rows come from an item model over the world (QorWorldTreeModel): rows hold node ids, never
// node pointers, so a node deleted before the next rebuild is simply not found. Rows are found
// again by id through a table, so two nodes of one name each keep their own row.
class CQorWorldTreeCtrl : public CQorMultiTreeView {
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

    // Every row anew from the world (one reset of the model): the root row, then the listed nodes
    // below it; the engine's selected nodes are selected and the nodes' expanded flags restored.
    void Rebuild();
    QorWorldTreeModel& GetModel() const { return *model_; }
    // Invalid without a world.
    QModelIndex GetRootItem() const;
    // Invalid when the node has no row.
    QModelIndex ItemOfNode(int32_t id) const;
    // -1 for no row.
    static int32_t NodeIdOf(const QModelIndex& index);
    // The node of the row as the world has it now; null when it is gone.
    QorWorldNode* NodeOf(const QModelIndex& index) const;
    QorWorldNode* GetNodeAt(const QPoint& point) const;
    QorWorldNode* GetNodeAtCursor() const;

    // Shows the engine's selection: the ids in selection order (newest first), the last one
    // also the caret; ids without a row are passed over. Nothing is sent.
    void MirrorSelection(const std::vector<int32_t>& ids);
    // The tree's selected nodes become the engine's selection (the root left out), then the
    // side bar and the views are told and the focus goes back to the view.
    void PushSelection();

    // The drag in progress: the dragged row and the row under the pointer (either may be invalid).
    bool IsDragging() const { return dragging_; }
    QModelIndex GetDragItem() const { return dragItem_; }
    QModelIndex GetDropTarget() const { return dropTarget_; }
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
    void OnNotify(int code, const QModelIndex& index);
    void BeginDrag(const QModelIndex& index);
    void SetDropTarget(const QModelIndex& index);
    void Drop();
    void MoveDragImage(const QPoint& global);
    void Expanded(const QModelIndex& index, bool expanded);
    void ForgetDrag();
    bool CanSwap(const QorWorldNode& node) const;
    void Send(int32_t id);

    QorGlobal& global_;
    const QorCommandTable& commands_;
    QorWorldTreeModel* model_;
    bool filling_ = false;

    bool dragging_ = false;
    // Cut in the destructor: the base classes may still announce while they tear down, when no
    // handler of this part of the object may run.
    QMetaObject::Connection notify_;
    QMetaObject::Connection modelReset_;
    QPersistentModelIndex dragItem_;
    QPersistentModelIndex dropTarget_;
    std::unique_ptr<QLabel> dragImage_;
    QPoint rightPressAt_;
    bool rightPressed_ = false;
};
