#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <map>

class CQorEditDebugNodesResources;
class QorResource;
class QorResourceManager;
class QorWorld;
class QorWorldNode;
class QLineEdit;
class QListWidget;
class QCheckBox;

// The world's nodes, hidden ones marked "*", each with the results of its stack. A press shows the
// item in the viewer before the tree's own handling.
class CQorDebugNodesTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CQorDebugNodesTreeCtrl(CQorEditDebugNodesResources& viewer);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CQorEditDebugNodesResources& viewer_;
};

// Every resource under its type's group.
class CQorDebugResourcesTreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CQorDebugResourcesTreeCtrl(CQorEditDebugNodesResources& viewer);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CQorEditDebugNodesResources& viewer_;
};

// The nodes of the world and the resource table, with the properties of the pressed item.
class CQorEditDebugNodesResources : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "DEBUG - Nodes & Resources Viewer";
    // What an item of either tree stands for.
    enum ItemKind { kGroupItem = 0, kNodeItem = 1, kResourceItem = 2 };
    static constexpr int kKindRole = Qt::UserRole;
    static constexpr int kObjectRole = Qt::UserRole + 1;

    CQorEditDebugNodesResources(QorWorld* world, QorResourceManager& resources, QWidget* parent = nullptr);

    void FillNodes();
    void FillResources();
    // Shows the item's node or resource; a root or group item clears the group it would fill.
    void ShowNodeItem(QTreeWidgetItem* item);
    void ShowResourceItem(QTreeWidgetItem* item);
    void ShowNode(const QorWorldNode* node);
    void ShowResource(const QorResource* resource);

    QTreeWidget* GetNodeTree() const { return nodes_; }
    QTreeWidget* GetResourceTree() const { return resources_; }
    // The read-only field of "Node Info" or "Resource Info" with that label, or null.
    QLineEdit* GetNodeField(const QString& label) const;
    QLineEdit* GetResourceField(const QString& label) const;
    QListWidget* GetNodeList(const QString& caption) const;
    QCheckBox* GetResourceCheck(const QString& caption) const;

private:
    QorWorld* world_;
    QorResourceManager& resourceTable_;
    CQorDebugNodesTreeCtrl* nodes_;
    CQorDebugResourcesTreeCtrl* resources_;
    std::map<QString, QLineEdit*> nodeFields_;
    std::map<QString, QLineEdit*> resourceFields_;
    std::map<QString, QListWidget*> nodeLists_;
    std::map<QString, QCheckBox*> resourceChecks_;
};
