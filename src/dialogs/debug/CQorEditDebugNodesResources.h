#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <map>

class CQorEditDebugNodesResources;
class QorBaseClass;
class QorConstrain;
class QorModifier;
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

// The nodes of the world and the resource table, with the properties of the pressed item in four
// groups: "Node Info", "Resource Info", and "Modifier" and "Constrain" for the line chosen in the
// node's lists.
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
    void ShowModifier(const QorModifier* modifier);
    void ShowConstrain(const QorConstrain* constraint);

    QTreeWidget* GetNodeTree() const { return nodes_; }
    QTreeWidget* GetResourceTree() const { return resources_; }
    // The read-only field or check box with that label in the group with that caption, or null.
    QLineEdit* GetField(const QString& group, const QString& label) const;
    QCheckBox* GetCheck(const QString& group, const QString& caption) const;
    QLineEdit* GetNodeField(const QString& label) const { return GetField(QStringLiteral("Node Info"), label); }
    QLineEdit* GetResourceField(const QString& label) const { return GetField(QStringLiteral("Resource Info"), label); }
    QCheckBox* GetResourceCheck(const QString& caption) const {
        return GetCheck(QStringLiteral("Resource Info"), caption);
    }
    // "Children", "Surfaces", "Modifiers" or "Constrains" of "Node Info", or null.
    QListWidget* GetNodeList(const QString& caption) const;

private:
    struct InfoGroup {
        std::map<QString, QLineEdit*> fields;
        std::map<QString, QCheckBox*> checks;
        void Clear();
        void SetText(const char* label, const QString& text);
        void SetCheck(const char* caption, bool on);
    };
    InfoGroup& Group(const char* caption) { return groups_[QString::fromLatin1(caption)]; }
    // ID, Name, References, Size and "Private", shared by the modifier and constraint groups.
    void ShowObject(InfoGroup& group, const QorBaseClass* object, bool enabled, bool animated);

    QorWorld* world_;
    QorResourceManager& resourceTable_;
    CQorDebugNodesTreeCtrl* nodes_;
    CQorDebugResourcesTreeCtrl* resources_;
    std::map<QString, InfoGroup> groups_;
    std::map<QString, QListWidget*> nodeLists_;
};
