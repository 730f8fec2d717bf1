/*
 * Shows the world's nodes and the filed resources as two trees, with panels that describe the
 * object pressed. Each tree item carries a kind and a raw address; a mouse press hands the item to
 * the dialog, which checks the kind before casting the address back. ShowNode also fills four
 * lists, and choosing a line under Modifiers or Constrains fills the matching panel through
 * ShowObject. The constructor fills the trees once and takes no references on the objects, so
 * these must stay alive while their items can be pressed.
 */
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
#include "ui/QorQtStrings.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

void SetBold(QTreeWidgetItem* item) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
}

// Stores the address as an integer, which makes no base-class adjustment: an object must be read
// back as the same pointer type it was passed in as. The kind is the only record of that type. The
// item has no owner until the caller adds it to a tree.
QTreeWidgetItem* MakeItem(const QString& text, int kind, const void* object) {
    auto* item = new QTreeWidgetItem({text});
    item->setData(0, CQorEditDebugNodesResources::kKindRole, kind);
    item->setData(0, CQorEditDebugNodesResources::kObjectRole,
                  QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    return item;
}

// Gives null both for a missing item and for a heading, whose stored address is null. The caller
// must have checked the kind, since nothing here can.
template <typename T> T* ObjectOf(QTreeWidgetItem* item) {
    return item == nullptr ? nullptr
                           : reinterpret_cast<T*>(item->data(0, CQorEditDebugNodesResources::kObjectRole).value<quintptr>());
}

// The node tree's pictures are the scene tree's, by the same codes.
constexpr int kResultIcon = 19;
constexpr int kRootIcon = 20;

// The label serves as the visible caption and as the key that SetText looks up, so the two must be
// spelled alike. A repeated label within a group would replace the earlier edit in the map. The
// edits get their parent from the form.
void AddFields(QFormLayout* form, std::map<QString, QLineEdit*>& fields, std::initializer_list<const char*> labels) {
    for (const char* label : labels) {
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        form->addRow(QString::fromLatin1(label), edit);
        fields[QString::fromLatin1(label)] = edit;
    }
}

// Puts all the boxes in a single row. They are disabled because they only display state;
// setChecked still works on them.
void AddChecks(QFormLayout* form, std::map<QString, QCheckBox*>& checks, std::initializer_list<const char*> captions) {
    auto* row = new QHBoxLayout;
    for (const char* caption : captions) {
        auto* check = new QCheckBox(QString::fromLatin1(caption));
        check->setEnabled(false);
        row->addWidget(check);
        checks[QString::fromLatin1(caption)] = check;
    }
    form->addRow(row);
}

// The row is -1 when the list has no current line, and the null returned then empties the panel.
template <typename T> const T* ObjectOfLine(const QListWidget* list, int row) {
    const QListWidgetItem* line = row >= 0 ? list->item(row) : nullptr;
    return line == nullptr ? nullptr : reinterpret_cast<const T*>(line->data(Qt::UserRole).value<quintptr>());
}

// Passing the list as parent appends the line to it. The address must be that of the type
// ObjectOfLine is later asked for.
void AddLine(QListWidget* list, const QorString& name, const void* object) {
    auto* line = new QListWidgetItem(ToQString(name), list);
    line->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

} // namespace

// The viewer passes itself while still being constructed, so the reference is only kept here and
// not used.
CQorDebugNodesTreeCtrl::CQorDebugNodesTreeCtrl(CQorEditDebugNodesResources& viewer) : viewer_(viewer) {
    setHeaderHidden(true);
    setIconSize(QSize(18, 15));
}

// The panels follow mouse presses, not the selection: moving with the keys leaves them as they
// are, and so does a press on empty space. Pressing the current item again reads its values
// afresh.
void CQorDebugNodesTreeCtrl::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
            viewer_.ShowNodeItem(item);
    }
    // The base class still has to see the press, or selecting and unfolding items would stop
    // working.
    QTreeWidget::mousePressEvent(event);
}

CQorDebugResourcesTreeCtrl::CQorDebugResourcesTreeCtrl(CQorEditDebugNodesResources& viewer) : viewer_(viewer) {
    setHeaderHidden(true);
}

// Works as in the node tree, except that a press on a heading empties the resource panel.
void CQorDebugResourcesTreeCtrl::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() == Qt::LeftButton) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
            viewer_.ShowResourceItem(item);
    }
    QTreeWidget::mousePressEvent(event);
}

// Builds the widgets first and fills them last. The trees start without a parent and get one from
// the group boxes' layouts.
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
    AddFields(nodeForm, Group("Node Info").fields,
              {"ID", "Name", "Parent", "References", "Class", "Type", "Complex", "CSG"});
    // The caption is also the key under which ShowNode and GetNodeList find the list.
    for (const char* caption : {"Children", "Surfaces", "Modifiers", "Constrains"}) {
        auto* list = new QListWidget(nodeInfo);
        list->setMaximumHeight(70);
        nodeForm->addRow(QString::fromLatin1(caption), list);
        nodeLists_[QString::fromLatin1(caption)] = list;
    }
    // Only Modifiers and Constrains react to a chosen line, because only their lines carry an
    // address. The lists are emptied and refilled but not replaced, so the captured pointers stay
    // valid.
    QListWidget* modifiers = nodeLists_[QStringLiteral("Modifiers")];
    connect(modifiers, &QListWidget::currentRowChanged, this,
            [this, modifiers](int row) { ShowModifier(ObjectOfLine<QorModifier>(modifiers, row)); });
    QListWidget* constraints = nodeLists_[QStringLiteral("Constrains")];
    connect(constraints, &QListWidget::currentRowChanged, this,
            [this, constraints](int row) { ShowConstrain(ObjectOfLine<QorConstrain>(constraints, row)); });

    auto* resourceInfo = new QGroupBox(QStringLiteral("Resource Info"), this);
    auto* resourceForm = new QFormLayout(resourceInfo);
    AddFields(resourceForm, Group("Resource Info").fields, {"ID", "Name", "Type", "References", "Size"});
    AddChecks(resourceForm, Group("Resource Info").checks, {"Private", "Saved", "Deleted"});
    auto* side = new QVBoxLayout;
    side->addWidget(resourceInfo);
    // Both panels have the same fields and boxes, which lets ShowObject fill either.
    for (const char* caption : {"Modifier", "Constrain"}) {
        auto* box = new QGroupBox(QString::fromLatin1(caption), this);
        auto* form = new QFormLayout(box);
        AddFields(form, Group(caption).fields, {"ID", "Name", "References", "Size"});
        AddChecks(form, Group(caption).checks, {"Private", "Enabled", "Animatable"});
        side->addWidget(box);
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    side->addStretch(1);
    side->addWidget(ok, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(nodeGroup, 1);
    layout->addWidget(resourceGroup, 1);
    layout->addWidget(nodeInfo, 1);
    layout->addLayout(side, 1);
    resize(1240, 640);

    // The panels must be complete by now, since the Show calls look their fields and lists up by
    // name. Showing null puts them all in the empty state.
    FillNodes();
    FillResources();
    ShowNode(nullptr);
    ShowResource(nullptr);
}

// Empties the values but keeps the widgets and the map entries.
void CQorEditDebugNodesResources::InfoGroup::Clear() {
    for (auto& [label, field] : fields)
        field->clear();
    for (auto& [caption, check] : checks)
        check->setChecked(false);
}

// The lookup throws std::out_of_range for a label that AddFields did not register in this group.
void CQorEditDebugNodesResources::InfoGroup::SetText(const char* label, const QString& text) {
    fields.at(QString::fromLatin1(label))->setText(text);
}

// Throws for an unregistered caption, as SetText does for a label.
void CQorEditDebugNodesResources::InfoGroup::SetCheck(const char* caption, bool on) {
    checks.at(QString::fromLatin1(caption))->setChecked(on);
}

// Builds a root heading, the nodes under it, and under each node the cached results of its
// modifier stack. Without a world only the heading appears. Clearing deletes the old items, so no
// item pointer may be kept across a refill.
void CQorEditDebugNodesResources::FillNodes() {
    nodes_->clear();
    QTreeWidgetItem* root = MakeItem(QStringLiteral("World Nodes"), kGroupItem, nullptr);
    root->setIcon(0, QorSideBarIcons::NodeIcon(kRootIcon));
    SetBold(root);
    nodes_->addTopLevelItem(root);
    if (world_ == nullptr)
        return;
    // Sorted by name as bytes first, so the stable sort by rank keeps names in order within a rank.
    std::vector<QorWorldNode*> list = world_->GetNodes(1, true);
    // With A at rank 2 and B and C at rank 1, the order becomes B, C, A. A plain sort could swap B
    // and C.
    std::stable_sort(list.begin(), list.end(), [](const QorWorldNode* a, const QorWorldNode* b) {
        return a->GetSortRank() < b->GetSortRank();
    });
    for (const QorWorldNode* node : list) {
        QString name = ToQString(node->GetName());
        // An asterisk after the name marks a hidden node.
        if (node->IsHidden())
            name += QLatin1Char('*');
        QTreeWidgetItem* item = MakeItem(name, kNodeItem, node);
        item->setIcon(0, QorSideBarIcons::NodeIcon(node->GetTypeCode()));
        root->addChild(item);
        const QorModifierStack& stack = node->GetStack();
        for (int i = 0; i < stack.GetCount(); ++i) {
            const QorModifierStackEntry* entry = stack.GetEntry(i);
            // Only results that are still filed are listed.
            const QorResource* result = entry != nullptr ? resourceTable_.Find(entry->cachedResultId, false) : nullptr;
            if (result != nullptr) {
                // Marked as a resource although it hangs under a node, so pressing it fills the
                // resource panel.
                QTreeWidgetItem* line = MakeItem(ToQString(result->GetName()), kResourceItem, result);
                line->setIcon(0, QorSideBarIcons::NodeIcon(kResultIcon));
                item->addChild(line);
            }
        }
    }
    root->setExpanded(true);
}

void CQorEditDebugNodesResources::FillResources() {
    // The position is the kind number passed to the resource table, so the order must not change,
    // and the loop's bound of 9 must match the number of names.
    static const char* const kGroups[] = {"Unknown", "Camera", "Light",  "Object", "Texture",
                                          "Shader",  "Material", "Curves", "Deleted"};
    resources_->clear();
    QTreeWidgetItem* root = MakeItem(QStringLiteral("Resources"), kGroupItem, nullptr);
    SetBold(root);
    resources_->addTopLevelItem(root);
    for (int kind = 0; kind < 9; ++kind) {
        // The heading is added before its resources are counted, so a kind without any still shows
        // an empty group.
        QTreeWidgetItem* group = MakeItem(QString::fromLatin1(kGroups[kind]), kGroupItem, nullptr);
        SetBold(group);
        root->addChild(group);
        const int count = resourceTable_.GetCount(kind, true);
        for (int i = 0; i < count; ++i) {
            if (const QorResource* resource = resourceTable_.GetByType(kind, i, false, true))
                group->addChild(MakeItem(ToQString(resource->GetName()), kResourceItem, resource));
        }
    }
    root->setExpanded(true);
}

// The kind decides how the address is cast. A cached result changes only the resource panel and
// leaves the node shown, while a press on the root heading empties the node panels.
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

// The lists and the two dependent panels are emptied before the null test, so nothing of the
// previous node remains on either path.
void CQorEditDebugNodesResources::ShowNode(const QorWorldNode* node) {
    // The lists are refilled quietly: a line becomes chosen only by the user.
    std::vector<QSignalBlocker> quiet;
    // The blockers live in the vector until the function returns, so they cover the refilling
    // below as well as the clear, which would otherwise report row -1 for a list with a chosen
    // line.
    for (auto& [caption, list] : nodeLists_) {
        quiet.emplace_back(list);
        list->clear();
    }
    // With the lists' signals blocked, nothing else would empty these two panels.
    Group("Modifier").Clear();
    Group("Constrain").Clear();
    InfoGroup& info = Group("Node Info");
    if (node == nullptr) {
        info.Clear();
        return;
    }
    // Every field of the panel is written from here on, with an empty string for a missing parent,
    // so the old values need no clearing. A field added to the panel must be set here too.
    info.SetText("ID", QString::number(node->GetId()));
    info.SetText("Name", ToQString(node->GetName()));
    info.SetText("Parent", node->GetParent() != nullptr ? ToQString(node->GetParent()->GetName()) : QString());
    info.SetText("References", QString::number(node->GetRefCount()));
    info.SetText("Class", ToQString(node->GetKindName()));
    info.SetText("Type", ToQString(node->GetRoleName()));
    info.SetText("Complex", ToQString(node->GetTargetModeName()));
    info.SetText("CSG", ToQString(node->GetCSGOperationName()));
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (const QorWorldNode* child = node->GetChild(i))
            nodeLists_[QStringLiteral("Children")]->addItem(ToQString(child->GetName()));
    }
    // The cast only makes the call possible on a const node; the loop just reads names.
    auto& surfaces = const_cast<QorWorldNode*>(node)->GetSurfaceInfos();
    for (int i = 0; i < surfaces.GetCount(); ++i) {
        if (const QorSurfaceInfo* surface = surfaces.GetAt(i))
            nodeLists_[QStringLiteral("Surfaces")]->addItem(ToQString(surface->GetName()));
    }
    // Entries without a modifier are skipped, so a line's number need not equal its place in the
    // stack. That is why the line carries the address.
    const QorModifierStack& stack = node->GetStack();
    for (int i = 0; i < stack.GetCount(); ++i) {
        const QorModifierStackEntry* entry = stack.GetEntry(i);
        if (entry != nullptr && entry->modifier != nullptr)
            AddLine(nodeLists_[QStringLiteral("Modifiers")], entry->modifier->GetName(), entry->modifier);
    }
    const QorConstrainManager& constraints = node->GetConstraints();
    for (int i = 0; i < constraints.GetCount(); ++i) {
        if (const QorConstrain* constraint = constraints.GetAt(i))
            AddLine(nodeLists_[QStringLiteral("Constrains")], constraint->GetName(), constraint);
    }
}

// Clears first, so a null resource leaves an empty panel.
void CQorEditDebugNodesResources::ShowResource(const QorResource* resource) {
    InfoGroup& info = Group("Resource Info");
    info.Clear();
    if (resource == nullptr)
        return;
    info.SetText("ID", QString::number(resource->GetId()));
    info.SetText("Name", ToQString(resource->GetName()));
    info.SetText("Type", ToQString(resource->GetKindName()));
    info.SetText("References", QString::number(resource->GetRefCount()));
    info.SetText("Size", QString::number(resource->GetSaveSize(0)));
    // The captions differ from the calls behind them: Private shows IsHidden, and Saved shows
    // IsPersistent.
    info.SetCheck("Private", resource->IsHidden());
    info.SetCheck("Saved", resource->IsPersistent());
}

// The flags are read here through the modifier's own type, because ShowObject receives only the
// base class. The null tests matter: null arrives whenever the list has no current line.
void CQorEditDebugNodesResources::ShowModifier(const QorModifier* modifier) {
    ShowObject(Group("Modifier"), modifier, modifier != nullptr && modifier->IsEnabled(),
               modifier != nullptr && modifier->IsAnimated());
}

void CQorEditDebugNodesResources::ShowConstrain(const QorConstrain* constraint) {
    ShowObject(Group("Constrain"), constraint, constraint != nullptr && constraint->IsEnabled(),
               constraint != nullptr && constraint->IsAnimated());
}

// The group must be one built with these four fields and three boxes, as Modifier and Constrain
// are; in another panel a missing name would make the lookup throw.
void CQorEditDebugNodesResources::ShowObject(InfoGroup& group, const QorBaseClass* object, bool enabled,
                                             bool animated) {
    group.Clear();
    if (object == nullptr)
        return;
    group.SetText("ID", QString::number(object->GetId()));
    group.SetText("Name", ToQString(object->GetName()));
    group.SetText("References", QString::number(object->GetRefCount()));
    group.SetText("Size", QString::number(object->GetSaveSize(0)));
    group.SetCheck("Private", object->IsHidden());
    group.SetCheck("Enabled", enabled);
    group.SetCheck("Animatable", animated);
}

// Uses find, so an unknown group or label gives null and adds no entry, where SetText would throw.
QLineEdit* CQorEditDebugNodesResources::GetField(const QString& group, const QString& label) const {
    const auto found = groups_.find(group);
    if (found == groups_.end())
        return nullptr;
    const auto field = found->second.fields.find(label);
    return field != found->second.fields.end() ? field->second : nullptr;
}

// Gives null for an unknown group or caption, like GetField.
QCheckBox* CQorEditDebugNodesResources::GetCheck(const QString& group, const QString& caption) const {
    const auto found = groups_.find(group);
    if (found == groups_.end())
        return nullptr;
    const auto check = found->second.checks.find(caption);
    return check != found->second.checks.end() ? check->second : nullptr;
}

// Knows the four captions from the constructor; another gives null.
QListWidget* CQorEditDebugNodesResources::GetNodeList(const QString& caption) const {
    const auto found = nodeLists_.find(caption);
    return found != nodeLists_.end() ? found->second : nullptr;
}

