#include "dialogs/debug/CQorEditDebugNodesResources.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorConstrain.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QString Text(const QorString& text) {
    return QString::fromStdString(text.ToStdString());
}

void SetBold(QTreeWidgetItem* item) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
}

QTreeWidgetItem* MakeItem(const QString& text, int kind, const void* object) {
    auto* item = new QTreeWidgetItem({text});
    item->setData(0, CQorEditDebugNodesResources::kKindRole, kind);
    item->setData(0, CQorEditDebugNodesResources::kObjectRole,
                  QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    return item;
}

template <typename T> T* ObjectOf(QTreeWidgetItem* item) {
    return item == nullptr ? nullptr
                           : reinterpret_cast<T*>(item->data(0, CQorEditDebugNodesResources::kObjectRole).value<quintptr>());
}

QLineEdit* AddField(QFormLayout* form, std::map<QString, QLineEdit*>& fields, const char* label) {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    form->addRow(QString::fromLatin1(label), edit);
    fields[QString::fromLatin1(label)] = edit;
    return edit;
}

} // namespace

CQorDebugNodesTreeCtrl::CQorDebugNodesTreeCtrl(CQorEditDebugNodesResources& viewer) : viewer_(viewer) {
    setHeaderHidden(true);
}

void CQorDebugNodesTreeCtrl::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
            viewer_.ShowNodeItem(item);
    }
    QTreeWidget::mousePressEvent(event);
}

CQorDebugResourcesTreeCtrl::CQorDebugResourcesTreeCtrl(CQorEditDebugNodesResources& viewer) : viewer_(viewer) {
    setHeaderHidden(true);
}

void CQorDebugResourcesTreeCtrl::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
            viewer_.ShowResourceItem(item);
    }
    QTreeWidget::mousePressEvent(event);
}

CQorEditDebugNodesResources::CQorEditDebugNodesResources(QorWorld* world, QorResourceManager& resources,
                                                         QWidget* parent)
    : QDialog(parent), world_(world), resourceTable_(resources), nodes_(new CQorDebugNodesTreeCtrl(*this)),
      resources_(new CQorDebugResourcesTreeCtrl(*this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* nodeGroup = new QGroupBox(QStringLiteral("World Nodes"), this);
    (new QVBoxLayout(nodeGroup))->addWidget(nodes_);
    auto* resourceGroup = new QGroupBox(QStringLiteral("All Resources"), this);
    (new QVBoxLayout(resourceGroup))->addWidget(resources_);

    auto* nodeInfo = new QGroupBox(QStringLiteral("Node Info"), this);
    auto* nodeForm = new QFormLayout(nodeInfo);
    for (const char* label : {"ID", "Name", "Parent", "References", "Class", "Type", "Complex", "CSG"})
        AddField(nodeForm, nodeFields_, label);
    for (const char* caption : {"Children", "Surfaces", "Modifiers", "Constrains"}) {
        auto* list = new QListWidget(nodeInfo);
        list->setMaximumHeight(70);
        nodeForm->addRow(QString::fromLatin1(caption), list);
        nodeLists_[QString::fromLatin1(caption)] = list;
    }
    auto* resourceInfo = new QGroupBox(QStringLiteral("Resource Info"), this);
    auto* resourceForm = new QFormLayout(resourceInfo);
    for (const char* label : {"ID", "Name", "Type", "References", "Size"})
        AddField(resourceForm, resourceFields_, label);
    auto* checks = new QHBoxLayout;
    for (const char* caption : {"Private", "Saved", "Deleted"}) {
        auto* check = new QCheckBox(QString::fromLatin1(caption), resourceInfo);
        check->setEnabled(false);
        checks->addWidget(check);
        resourceChecks_[QString::fromLatin1(caption)] = check;
    }
    resourceForm->addRow(checks);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* info = new QVBoxLayout;
    info->addWidget(nodeInfo);
    info->addWidget(resourceInfo);
    info->addWidget(ok, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(nodeGroup, 1);
    layout->addWidget(resourceGroup, 1);
    layout->addLayout(info, 1);
    resize(1000, 600);

    FillNodes();
    FillResources();
    ShowNode(nullptr);
    ShowResource(nullptr);
}

void CQorEditDebugNodesResources::FillNodes() {
    nodes_->clear();
    QTreeWidgetItem* root = MakeItem(QStringLiteral("World Nodes"), kGroupItem, nullptr);
    SetBold(root);
    nodes_->addTopLevelItem(root);
    if (world_ == nullptr)
        return;
    // Sorted by name as bytes first, so the stable sort by rank keeps names in order within a rank.
    std::vector<QorWorldNode*> list = world_->GetNodes(1, true);
    std::stable_sort(list.begin(), list.end(), [](const QorWorldNode* a, const QorWorldNode* b) {
        return a->GetSortRank() < b->GetSortRank();
    });
    for (const QorWorldNode* node : list) {
        QString name = Text(node->GetName());
        if (node->IsHidden())
            name += QLatin1Char('*');
        QTreeWidgetItem* item = MakeItem(name, kNodeItem, node);
        root->addChild(item);
        const QorModifierStack& stack = node->GetStack();
        for (int i = 0; i < stack.GetCount(); ++i) {
            const QorModifierStackEntry* entry = stack.GetEntry(i);
            // Only results that are still filed are listed.
            const QorResource* result = entry != nullptr ? resourceTable_.Find(entry->cachedResultId, false) : nullptr;
            if (result != nullptr)
                item->addChild(MakeItem(Text(result->GetName()), kResourceItem, result));
        }
    }
    root->setExpanded(true);
}

void CQorEditDebugNodesResources::FillResources() {
    static const char* const kGroups[] = {"Unknown", "Camera", "Light",  "Object", "Texture",
                                          "Shader",  "Material", "Curves", "Deleted"};
    resources_->clear();
    QTreeWidgetItem* root = MakeItem(QStringLiteral("Resources"), kGroupItem, nullptr);
    SetBold(root);
    resources_->addTopLevelItem(root);
    for (int kind = 0; kind < 9; ++kind) {
        QTreeWidgetItem* group = MakeItem(QString::fromLatin1(kGroups[kind]), kGroupItem, nullptr);
        SetBold(group);
        root->addChild(group);
        const int count = resourceTable_.GetCount(kind, true);
        for (int i = 0; i < count; ++i) {
            if (const QorResource* resource = resourceTable_.GetByType(kind, i, false, true))
                group->addChild(MakeItem(Text(resource->GetName()), kResourceItem, resource));
        }
    }
    root->setExpanded(true);
}

void CQorEditDebugNodesResources::ShowNodeItem(QTreeWidgetItem* item) {
    const int kind = item->data(0, kKindRole).toInt();
    if (kind == kResourceItem)
        ShowResource(ObjectOf<const QorResource>(item));
    else
        ShowNode(kind == kNodeItem ? ObjectOf<const QorWorldNode>(item) : nullptr);
}

void CQorEditDebugNodesResources::ShowResourceItem(QTreeWidgetItem* item) {
    ShowResource(item->data(0, kKindRole).toInt() == kResourceItem ? ObjectOf<const QorResource>(item) : nullptr);
}

void CQorEditDebugNodesResources::ShowNode(const QorWorldNode* node) {
    for (auto& [caption, list] : nodeLists_)
        list->clear();
    if (node == nullptr) {
        for (auto& [label, field] : nodeFields_)
            field->clear();
        return;
    }
    nodeFields_[QStringLiteral("ID")]->setText(QString::number(node->GetId()));
    nodeFields_[QStringLiteral("Name")]->setText(Text(node->GetName()));
    nodeFields_[QStringLiteral("Parent")]->setText(node->GetParent() != nullptr ? Text(node->GetParent()->GetName())
                                                                                 : QString());
    nodeFields_[QStringLiteral("References")]->setText(QString::number(node->GetRefCount()));
    nodeFields_[QStringLiteral("Class")]->setText(Text(node->GetKindName()));
    nodeFields_[QStringLiteral("Type")]->setText(Text(node->GetRoleName()));
    nodeFields_[QStringLiteral("Complex")]->setText(Text(node->GetTargetModeName()));
    nodeFields_[QStringLiteral("CSG")]->setText(Text(node->GetCSGOperationName()));
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (const QorWorldNode* child = node->GetChild(i))
            nodeLists_[QStringLiteral("Children")]->addItem(Text(child->GetName()));
    }
    auto& surfaces = const_cast<QorWorldNode*>(node)->GetSurfaceInfos();
    for (int i = 0; i < surfaces.GetCount(); ++i) {
        if (const QorSurfaceInfo* surface = surfaces.GetAt(i))
            nodeLists_[QStringLiteral("Surfaces")]->addItem(Text(surface->GetName()));
    }
    const QorModifierStack& stack = node->GetStack();
    for (int i = 0; i < stack.GetCount(); ++i) {
        const QorModifierStackEntry* entry = stack.GetEntry(i);
        if (entry != nullptr && entry->modifier != nullptr)
            nodeLists_[QStringLiteral("Modifiers")]->addItem(Text(entry->modifier->GetName()));
    }
    const QorConstrainManager& constraints = node->GetConstraints();
    for (int i = 0; i < constraints.GetCount(); ++i) {
        if (const QorConstrain* constraint = constraints.GetAt(i))
            nodeLists_[QStringLiteral("Constrains")]->addItem(Text(constraint->GetName()));
    }
}

void CQorEditDebugNodesResources::ShowResource(const QorResource* resource) {
    if (resource == nullptr) {
        for (auto& [label, field] : resourceFields_)
            field->clear();
        for (auto& [caption, check] : resourceChecks_)
            check->setChecked(false);
        return;
    }
    resourceFields_[QStringLiteral("ID")]->setText(QString::number(resource->GetId()));
    resourceFields_[QStringLiteral("Name")]->setText(Text(resource->GetName()));
    resourceFields_[QStringLiteral("Type")]->setText(Text(resource->GetKindName()));
    resourceFields_[QStringLiteral("References")]->setText(QString::number(resource->GetRefCount()));
    resourceFields_[QStringLiteral("Size")]->setText(QString::number(resource->GetSaveSize(0)));
    resourceChecks_[QStringLiteral("Private")]->setChecked(resource->IsHidden());
    resourceChecks_[QStringLiteral("Saved")]->setChecked(resource->IsPersistent());
    resourceChecks_[QStringLiteral("Deleted")]->setChecked(false);
}

QLineEdit* CQorEditDebugNodesResources::GetNodeField(const QString& label) const {
    const auto found = nodeFields_.find(label);
    return found != nodeFields_.end() ? found->second : nullptr;
}

QLineEdit* CQorEditDebugNodesResources::GetResourceField(const QString& label) const {
    const auto found = resourceFields_.find(label);
    return found != resourceFields_.end() ? found->second : nullptr;
}

QListWidget* CQorEditDebugNodesResources::GetNodeList(const QString& caption) const {
    const auto found = nodeLists_.find(caption);
    return found != nodeLists_.end() ? found->second : nullptr;
}

QCheckBox* CQorEditDebugNodesResources::GetResourceCheck(const QString& caption) const {
    const auto found = resourceChecks_.find(caption);
    return found != resourceChecks_.end() ? found->second : nullptr;
}
