#include "engine/QorHistoryAgent.h"

#include "constructors/QorEditableResource.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLight.h"
#include "core/QorAnimatable.h"
#include "core/QorHistoryKinds.h"
#include "engine/QorGlobal.h"
#include "core/QorEvent.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageManager.h"
#include "core/QorStructAnimation.h"
#include "scene/QorConstrainHistory.h"
#include "scene/QorCurves.h"
#include "scene/QorLight.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorEnviormentHistory.h"
#include "scene/QorLightFXHistory.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodePropertiesHistory.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorTransformKeyUndo.h"
#include "scene/QorTransformUndo.h"
#include "scenetools/QorSurfaceMoveRecord.h"
#include "scenetools/QorSurfaceTool.h"

#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr int32_t kBroadcastParam = 255;

bool IsNodeKind(int32_t kind) {
    return (kind >= QorHistoryKind::kNodeCreate && kind <= QorHistoryKind::kNodeChangeProperties) ||
           (kind >= QorHistoryKind::kSurfacesPropertiesChange && kind <= QorHistoryKind::kDetachSurfaces);
}

bool IsToolKind(int32_t kind) {
    return kind >= QorHistoryKind::kToolAlign && kind <= QorHistoryKind::kToolMerge;
}

static_assert(QorEditorHistory::kCurves == QorHistoryKind::kCurveEditorChange &&
              QorEditorHistory::kPolygonal == QorHistoryKind::kPolyEditorChange &&
              QorEditorHistory::kNURBS == QorHistoryKind::kNURBSEditorChange);

// The surface and curves editors' records (kinds 66 to 68): restores and returns the opposite
// record, or null when it was dropped (logged). node is the record's target while it is alive.
// It sends nothing: the editing pages refresh an open editor or the views.
QorHistoryRecord* PerformEditor(QorGlobal& global, QorHistoryRecord& record, QorWorldNode* node) {
    QorHistoryRecord* opposite = nullptr;
    const char* reason = "its surface or saved copy is missing or of another kind";
    if (record.GetKind() != QorEditorHistory::kCurves) {
        opposite = QorEditorHistory::PerformSurface(record);
    } else if (QorCurves* present = node != nullptr ? QorEditableResource::FindCurves(*node) : nullptr) {
        opposite = QorEditorHistory::PerformCurves(record, *present);
        reason = "it holds no saved Curves";
    } else {
        reason = "the node has no editable Curves";
    }
    // Restoring into nothing would lose the step silently: the record goes, and says so.
    if (opposite == nullptr)
        global.GetEventLog().AddEvent(QorEvent(QOR_EVENT_ERROR, 0, QorString("QorHistoryAgent"),
                                               "Record dropped: " + record.GetDescription() + " (" + reason + ")",
                                               QorString()));
    return opposite;
}

// The interface updates a kind sends once it is performed, each list written once.
struct Notices {
    const int32_t* ids;
    int count;
};

template <size_t N> constexpr Notices Of(const int32_t (&ids)[N]) {
    return {ids, static_cast<int>(N)};
}

constexpr int32_t kTreeSideView[] = {QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_SIDE_BAR_UPDATE,
                                     QOR_MESSAGE_UI_VIEW_UPDATE};
constexpr int32_t kTreeSideViewAnimation[] = {QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_SIDE_BAR_UPDATE,
                                              QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_ANIMATION_UPDATE};
constexpr int32_t kSideView[] = {QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE};
constexpr int32_t kSideViewAnimation[] = {QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE,
                                          QOR_MESSAGE_ANIMATION_UPDATE};
constexpr int32_t kView[] = {QOR_MESSAGE_UI_VIEW_UPDATE};
constexpr int32_t kSurfaceProperties[] = {QOR_MESSAGE_UI_SURFACES_LIST, QOR_MESSAGE_UI_SURFACES_TOOLS_REBUILD,
                                          QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_SURFACE_CHANGED};
constexpr int32_t kSurfaceMapping[] = {QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE,
                                       QOR_MESSAGE_SURFACE_CHANGED, QOR_MESSAGE_ANIMATION_UPDATE};
constexpr int32_t kSurfaceQuality[] = {QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE,
                                       QOR_MESSAGE_SURFACE_CHANGED};
constexpr int32_t kSurfacesDeleted[] = {QOR_MESSAGE_UI_SURFACES_LIST, QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE,
                                        QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE,
                                        QOR_MESSAGE_SURFACE_CHANGED};
constexpr int32_t kSurfacesMoved[] = {QOR_MESSAGE_UI_SURFACES_LIST,     QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE,
                                      QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_SIDE_BAR_UPDATE,
                                      QOR_MESSAGE_UI_VIEW_UPDATE,       QOR_MESSAGE_SURFACE_CHANGED};
constexpr int32_t kXFormView[] = {QOR_MESSAGE_UI_XFORM_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE};

constexpr int32_t kEnviorment[] = {QOR_MESSAGE_ANIMATION_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE};

constexpr int32_t kConstraintNotices[] = {QOR_MESSAGE_UI_CONSTRAINS_MANAGER_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE,
                                          QOR_MESSAGE_ANIMATION_UPDATE};

Notices NoticesOf(int32_t kind) {
    if (QorConstrainHistory::Handles(kind))
        return Of(kConstraintNotices);
    // The editing pages bring an open editor up to date, or redraw the views, themselves.
    if (QorEditorHistory::Handles(kind))
        return {nullptr, 0};
    if (QorEnviormentHistory::Handles(kind))
        return Of(kEnviorment);
    switch (kind) {
    case QorHistoryKind::kNodeDelete:
        return Of(kTreeSideViewAnimation);
    case QorHistoryKind::kNodeChangeColor:
    case QorHistoryKind::kNodeChangeXForm:
    case QorHistoryKind::kNodeFreezeXForm:
    case QorHistoryKind::kNodeResetXForm:
    case QorModifierStackHistory::kRemove:
    case QorModifierStackHistory::kChange:
    case QorLightFXHistory::kLightFXChange:
        return Of(kSideViewAnimation);
    case QorHistoryKind::kNodeChangeProperties:
        return Of(kView);
    case QorHistoryKind::kSurfacesPropertiesChange:
        return Of(kSurfaceProperties);
    case QorHistoryKind::kSurfacesMappingChange:
        return Of(kSurfaceMapping);
    case QorHistoryKind::kSurfacesQualityChange:
        return Of(kSurfaceQuality);
    case QorHistoryKind::kAttachSurfaces:
    case QorHistoryKind::kDetachSurfaces:
        return Of(kSurfacesMoved);
    case QorHistoryKind::kDeleteSurfaces:
        return Of(kSurfacesDeleted);
    case QorHistoryKind::kToolAlign:
    case QorHistoryKind::kToolXForm:
        return Of(kXFormView);
    default:
        return QorModifierStackHistory::Handles(kind) ? Of(kSideView) : Of(kTreeSideView);
    }
}

// The type of the light whose constructor a transformation record edits; -1 for any other record.
int32_t LightTypeOf(const QorHistoryRecord& record) {
    const auto* node = dynamic_cast<const QorWorldNode*>(record.GetTarget());
    if (node == nullptr || record.GetKind() != QorModifierStackHistory::kChange || record.GetIdCount() < 1)
        return -1;
    const QorModifierStackEntry* entry = node->GetStack().FindEntryById(record.GetId(0));
    const auto* constructor = entry != nullptr ? dynamic_cast<const QorModifierCtrLight*>(entry->modifier) : nullptr;
    const QorLight* light = constructor != nullptr ? constructor->GetLight() : nullptr;
    return light != nullptr ? light->GetType() : -1;
}

// Takes the node out of its parent's child list, announced; the node keeps its parent pointer, so
// that redoing puts it back where it was.
void Detach(QorWorldNode* node) {
    QorWorldNode* parent = node->GetParent();
    if (parent == nullptr)
        return;
    parent->RemoveChildById(node->GetId(), false);
    node->SetParent(parent);
}

void Attach(QorWorldNode* node, QorWorldNode* parent) {
    if (parent == nullptr)
        return;
    parent->AddChild(node);
    node->SetParent(parent);
}

int IndexIn(const QorWorldNode* node, const QorWorldNode* parent) {
    return parent != nullptr ? parent->IndexOfChild(node) : -1;
}

// Puts the node back at the index it had (int 0; clipped to the list): an undo puts the tree back
// in its order. A record without the index appends.
void AttachAt(QorWorldNode* node, QorWorldNode* parent, const QorHistoryRecord& record) {
    if (parent == nullptr || record.GetIntCount() < 1) {
        Attach(node, parent);
        return;
    }
    parent->InsertChild(record.GetInt(0), node);
    node->SetParent(parent);
    node->UpdateTransform();
}

bool IsChildOf(const QorWorldNode* node, const QorWorldNode* parent) {
    return parent != nullptr && parent->IndexOfChild(node) >= 0;
}

// Out of the scene, as a delete leaves a node: detached, hidden, its links switched off until it
// comes back. One dependency pass, so that each node that depends on the subtree is evaluated once,
// without it.
void Hide(QorWorldNode* node) {
    std::optional<QorWorld::DependencyPass> pass;
    if (QorWorld* world = node->GetWorld())
        pass.emplace(*world);
    Detach(node);
    node->SetHidden(true);
    node->DeactivateLinks();
}

// Back in the scene under parent (at the child index the record holds, int 0, when one is given),
// its links switched on again. Visible first, so that the nodes that depend on the subtree find it
// when they are evaluated, each once.
void ShowIn(QorWorldNode* node, QorWorldNode* parent, const QorHistoryRecord* record) {
    std::optional<QorWorld::DependencyPass> pass;
    if (QorWorld* world = node->GetWorld())
        pass.emplace(*world);
    node->SetHidden(false);
    // A delete refused for memory before it took the node out leaves it in place: putting it in
    // again would list it twice.
    if (IsChildOf(node, parent))
        node->SetParent(parent);
    else if (record != nullptr)
        AttachAt(node, parent, *record);
    else
        Attach(node, parent);
    node->ActivateLinks();
}

void Show(QorWorldNode* node, QorWorldNode* parent) {
    ShowIn(node, parent, nullptr);
}

void ShowAt(QorWorldNode* node, QorWorldNode* parent, const QorHistoryRecord& record) {
    ShowIn(node, parent, &record);
}

QorString NameOf(const QorWorldNode* node) {
    return node != nullptr ? node->GetName() : QorString();
}

} // namespace

QorHistoryAgent::QorHistoryAgent(QorGlobal& global, QorMessageManager* bus) : global_(global), bus_(bus) {
    if (bus_ != nullptr)
        bus_->AddClient(this);
    global_.GetHistory().SetNewRecordHook([](QorHistoryRecord& record) {
        QorModifierStackHistory::NoteCurrentEntry(record);
        // A colour step holds the colour before it; the history takes the one it set before
        // anything else can change it.
        if (record.GetKind() == QorHistoryKind::kNodeChangeColor && record.GetDependencyLinkCount() == 1)
            record.SetOpen(true);
        // The collapse word records the group before it goes: its place among its siblings is
        // where the undo puts it back.
        if (record.GetKind() == QorHistoryKind::kNodeCollapse && record.GetIntCount() == 0) {
            if (const int index = IndexIn(record.GetNode(0), record.GetNode(1)); index >= 0)
                record.SetInt(0, index);
        }
        // A new group records the node it takes in before it moves: the undo puts that node back
        // at its place.
        if (record.GetKind() == QorHistoryKind::kNodeCreateGroup && record.GetIntCount() == 0) {
            if (const int index = IndexIn(record.GetNode(1), record.GetNode(2)); index >= 0)
                record.SetInt(0, index);
        }
    });
    global_.GetHistory().SetSealHook([this](QorHistoryRecord& record) { return Close(record); });
    // A word changes the scene without a step of its own: the edit before it ends there.
    global_.GetScriptManager().SetBeforeLineHook([this] { global_.GetHistory().SealNewest(); });
}

QorHistoryAgent::~QorHistoryAgent() {
    global_.GetScriptManager().SetBeforeLineHook(nullptr);
    global_.GetHistory().SetSealHook(nullptr);
    global_.GetHistory().SetNewRecordHook(nullptr);
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

int QorHistoryAgent::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id == QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE) {
        ApplyChangedKeys();
        return 0;
    }
    if (id != QOR_MESSAGE_UNDOREDO)
        return 0;
    if (data != 0)
        Perform(*reinterpret_cast<QorHistoryRecord*>(data));
    return 1;
}

bool QorHistoryAgent::Performs(int32_t kind) {
    return IsNodeKind(kind) || IsToolKind(kind) || QorEditorHistory::Handles(kind) ||
           QorModifierStackHistory::Handles(kind) || QorConstrainHistory::Handles(kind) ||
           QorLightFXHistory::Handles(kind) || QorEnviormentHistory::Handles(kind);
}

bool QorHistoryAgent::Close(QorHistoryRecord& record) {
    if (QorModifierStackHistory::Handles(record.GetKind()))
        return QorModifierStackHistory::Close(record);
    if (record.GetKind() == QorHistoryKind::kNodeChangeColor) {
        const auto* node = dynamic_cast<const QorWorldNode*>(record.GetTarget());
        if (node == nullptr || record.GetDependencyLinkCount() < 1)
            return true;
        const QorColor was = record.GetDependencyLink(0);
        const QorColor now = node->GetColor();
        if (was.r == now.r && was.g == now.g && was.b == now.b && was.a == now.a)
            return false;
        record.SetDependencyLink(1, now);
        return true;
    }
    if (record.GetKind() == QorHistoryKind::kNodeChangeProperties)
        return QorNodePropertiesHistory::Close(record);
    if (QorLightFXHistory::Handles(record.GetKind()))
        return QorLightFXHistory::Close(record);
    if (QorConstrainHistory::Handles(record.GetKind()))
        return QorConstrainHistory::Close(record);
    if (QorTransformKeyUndo::Holds(record)) {
        const auto* node = dynamic_cast<const QorWorldNode*>(record.GetTarget());
        return node == nullptr || QorTransformKeyUndo::Close(record, *node);
    }
    if (record.GetKind() == QorTransformUndo::kKind)
        return QorTransformUndo::Close(record);
    if (QorEnviormentHistory::Handles(record.GetKind()))
        return global_.GetEnvironment() == nullptr || QorEnviormentHistory::Close(record, *global_.GetEnvironment());
    return true;
}

void QorHistoryAgent::Perform(QorHistoryRecord& record) {
    const int32_t kind = record.GetKind();
    bool performed = false;
    // A light's type decides whether its target shows in the scene tree.
    const int32_t lightType = LightTypeOf(record);
    bool treeChanged = false;
    if (IsNodeKind(kind)) {
        performed = PerformNode(record);
    } else if (IsToolKind(kind)) {
        performed = PerformTool(record);
    } else if (QorModifierStackHistory::Handles(kind)) {
        // The stack builds the opposite record and restores; a record whose modifier is gone gives
        // none. The opposite is pushed before the stack evaluates: an evaluation that runs out is
        // taken back through it.
        const QorHistoryRecord* opposite =
            QorModifierStackHistory::Perform(record, [this, &record](QorHistoryRecord* made) { Push(record, made); });
        performed = opposite != nullptr;
        treeChanged = performed && LightTypeOf(record) != lightType;
    } else if (QorLightFXHistory::Handles(kind)) {
        QorHistoryRecord* opposite = QorLightFXHistory::Perform(record);
        if (opposite != nullptr)
            Push(record, opposite);
        performed = opposite != nullptr;
    } else if (QorEnviormentHistory::Handles(kind)) {
        QorHistoryRecord* opposite = global_.GetEnvironment() != nullptr
                                         ? QorEnviormentHistory::Perform(record, *global_.GetEnvironment())
                                         : nullptr;
        if (opposite != nullptr)
            Push(record, opposite);
        performed = opposite != nullptr;
    } else if (QorConstrainHistory::Handles(kind)) {
        QorHistoryRecord* opposite = QorConstrainHistory::Perform(record);
        if (opposite != nullptr)
            Push(record, opposite);
        performed = opposite != nullptr;
    } else if (QorEditorHistory::Handles(kind)) {
        QorHistoryRecord* opposite =
            PerformEditor(global_, record, Alive(dynamic_cast<QorWorldNode*>(record.GetTarget())));
        if (opposite != nullptr)
            Push(record, opposite);
        performed = opposite != nullptr;
    }
    if (performed) {
        const Notices notices = treeChanged ? Of(kTreeSideViewAnimation) : NoticesOf(kind);
        SendAll(notices.ids, notices.count);
    }
}

void QorHistoryAgent::Push(QorHistoryRecord& performed, QorHistoryRecord* opposite) {
    QorHistoryManager& history = global_.GetHistory();
    if (performed.GetRedoFlag() != 0)
        history.PushUndo(opposite);
    else
        history.PushRedo(opposite);
}

void QorHistoryAgent::SendAll(const int32_t* ids, int count) {
    if (bus_ == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        bus_->SendFromClient(this, ids[i], kBroadcastParam, 0);
}

void QorHistoryAgent::ApplyChangedKeys() {
    const QorStructAnimation* animation = global_.GetAnimation();
    if (animation == nullptr)
        return;
    // The undone or redone keys only: another value the user set and has not keyed stays.
    global_.ApplyChangedKeys(animation->GetCurrentTime());
    if (QorWorld* world = global_.GetWorld())
        world->GetRoot()->UpdateTransform();
}

QorWorldNode* QorHistoryAgent::Alive(QorWorldNode* node) const {
    if (node == nullptr || node->GetWorld() != global_.GetWorld() || node->GetRole() == QorWorldNode::kRoleDeleted)
        return nullptr;
    return node;
}

bool QorHistoryAgent::PerformNode(QorHistoryRecord& record) {
    const int32_t kind = record.GetKind();
    const bool redo = record.GetRedoFlag() != 0;
    QorWorld* world = global_.GetWorld();
    QorSelectionManager& selection = global_.GetSelection();
    QorWorldNode* target = Alive(dynamic_cast<QorWorldNode*>(record.GetTarget()));
    QorWorldNode* held = Alive(record.GetNode(0));

    switch (kind) {
    case QorHistoryKind::kNodeCreate:
    case QorHistoryKind::kNodeCopy: {
        if (held == nullptr)
            return false;
        auto* opposite = new QorHistoryRecord(kind, record.GetDescription());
        opposite->SetNode(0, held);
        Push(record, opposite);
        if (!redo) {
            Hide(held);
        } else {
            // A created node goes back under the root, a copy under the parent it was made in.
            Show(held, kind == QorHistoryKind::kNodeCreate ? world->GetRoot() : held->GetParent());
            selection.SelectOnly(held->GetId());
        }
        return true;
    }
    case QorHistoryKind::kNodeDelete: {
        if (held == nullptr)
            return false;
        auto* opposite = new QorHistoryRecord(QorHistoryKind::kNodeUndelete, "Undelete " + held->GetName());
        opposite->SetNode(0, held);
        Push(record, opposite);
        ShowAt(held, held->GetParent(), record);
        selection.SelectOnly(held->GetId());
        return true;
    }
    case QorHistoryKind::kNodeUndelete: {
        if (held == nullptr)
            return false;
        auto* opposite = new QorHistoryRecord(QorHistoryKind::kNodeDelete, "Delete " + held->GetName());
        opposite->SetNode(0, held);
        if (const int index = IndexIn(held, held->GetParent()); index >= 0)
            opposite->SetInt(0, index);
        Push(record, opposite);
        Hide(held);
        return true;
    }
    case QorHistoryKind::kNodeChangeName: {
        if (target == nullptr)
            return false;
        const QorString heldName = record.GetString(0);
        auto* opposite = new QorHistoryRecord(QorHistoryKind::kNodeChangeName,
                                              "Change Name to " + (redo ? heldName : target->GetName()));
        opposite->SetTarget(target);
        opposite->SetString(0, target->GetName());
        Push(record, opposite);
        target->SetName(heldName);
        return true;
    }
    case QorHistoryKind::kNodeChangeColor: {
        if (target == nullptr)
            return false;
        auto* opposite = new QorHistoryRecord(QorHistoryKind::kNodeChangeColor, "Change Color of " + target->GetName());
        opposite->SetTarget(target);
        opposite->SetDependencyLink(0, target->GetColor());
        Push(record, opposite);
        // With the colour the step set (link 1), only the parts it changed go back.
        QorColor colour = record.GetDependencyLink(0);
        if (record.GetDependencyLinkCount() > 1) {
            const QorColor was = colour;
            const QorColor set = record.GetDependencyLink(1);
            colour = target->GetColor();
            for (float QorColor::*part : {&QorColor::r, &QorColor::g, &QorColor::b, &QorColor::a})
                if (was.*part != set.*part)
                    colour.*part = was.*part;
        }
        target->SetColor(colour);
        opposite->SetDependencyLink(1, colour);
        return true;
    }
    case QorHistoryKind::kNodeChangeXForm: {
        // A drag of several nodes holds each in node slot i with transform, tracks and colour i;
        // a single-node record holds only the target and slot 0.
        std::vector<QorWorldNode*> nodes;
        if (record.GetNodeCount() == 0) {
            nodes.push_back(target);
        } else {
            for (int i = 0; i < record.GetNodeCount(); ++i)
                nodes.push_back(Alive(record.GetNode(i)));
        }
        if (QorTransformKeyUndo::Holds(record)) {
            // A key step holds the keys it set, not copies: one node.
            if (nodes[0] == nullptr)
                return false;
            QorHistoryRecord* opposite = QorTransformKeyUndo::MakeOpposite(record, target, *nodes[0]);
            Push(record, opposite);
            QorTransformKeyUndo::PutBack(record, *nodes[0]);
            nodes[0]->UpdateTransform();
            QorTransformKeyUndo::TakeAfter(*opposite, *nodes[0]);
            return true;
        }
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == nullptr || record.GetTransform(static_cast<int>(i)) == nullptr)
                return false;
        // The same text as the record performed, so that Undo and Redo name the user's step.
        auto* opposite = new QorHistoryRecord(QorHistoryKind::kNodeChangeXForm, record.GetDescription());
        opposite->SetTarget(target != nullptr ? target : nodes[0]);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const int slot = static_cast<int>(i);
            if (record.GetNodeCount() > 0)
                opposite->SetNode(slot, nodes[i]);
            opposite->SetTransform(slot, nodes[i]->GetTransform().Clone());
            opposite->SetAnimatable(slot, nodes[i]->GetColorTracks().Clone());
            opposite->SetDependencyLink(slot, nodes[i]->GetColor());
        }
        Push(record, opposite);
        for (size_t i = 0; i < nodes.size(); ++i) {
            QorTransformUndo::PutBack(record, static_cast<int>(i), *nodes[i]);
            nodes[i]->UpdateTransform();
        }
        QorTransformUndo::TakeAfter(*opposite, nodes);
        return true;
    }
    case QorHistoryKind::kNodeMove: {
        QorWorldNode* to = Alive(record.GetNode(2));
        if (held == nullptr || to == nullptr)
            return false;
        QorWorldNode* from = held->GetParent();
        auto* opposite =
            new QorHistoryRecord(QorHistoryKind::kNodeMove, "Move " + held->GetName() + " to " + NameOf(from));
        opposite->SetNode(0, held);
        opposite->SetNode(1, to);
        opposite->SetNode(2, from);
        if (const int index = IndexIn(held, from); index >= 0)
            opposite->SetInt(0, index);
        Push(record, opposite);
        // Out of the old list first, so that no list holds it twice and each finds it in a step.
        held->AddRef();
        if (from != nullptr && from != to)
            from->RemoveChildById(held->GetId(), true);
        AttachAt(held, to, record);
        held->Release();
        selection.SelectOnly(held->GetId());
        return true;
    }
    case QorHistoryKind::kNodeSwap: {
        QorWorldNode* a = held;
        QorWorldNode* b = Alive(record.GetNode(1));
        if (a == nullptr || b == nullptr || a->GetParent() == nullptr || a->GetParent() != b->GetParent())
            return false;
        QorWorldNode* parent = a->GetParent();
        const int at = parent->IndexOfChild(a);
        const int bt = parent->IndexOfChild(b);
        if (at < 0 || bt < 0)
            return false;
        auto* opposite =
            new QorHistoryRecord(QorHistoryKind::kNodeSwap, "Swap " + a->GetName() + " <-> " + b->GetName());
        opposite->SetNode(0, a);
        opposite->SetNode(1, b);
        Push(record, opposite);
        parent->ReplaceChild(at, b);
        parent->ReplaceChild(bt, a);
        return true;
    }
    case QorHistoryKind::kNodeCollapse: {
        QorWorldNode* g = held;
        QorWorldNode* p = Alive(record.GetNode(1));
        QorWorldNode* c = Alive(record.GetNode(2));
        if (g == nullptr || p == nullptr || c == nullptr)
            return false;
        auto* opposite = new QorHistoryRecord(QorHistoryKind::kNodeCollapse, record.GetDescription());
        opposite->SetNode(0, g);
        opposite->SetNode(1, p);
        opposite->SetNode(2, c);
        if (const int index = IndexIn(g, p); index >= 0)
            opposite->SetInt(0, index);
        Push(record, opposite);
        if (!redo) {
            // A collapse taken back because memory ran out part way may have left the group in
            // its place or the child in the group: what is already back stays.
            if (IndexIn(c, p) >= 0)
                p->RemoveChildById(c->GetId(), true);
            if (IndexIn(g, p) < 0)
                AttachAt(g, p, record);
            if (IndexIn(c, g) < 0)
                Attach(c, g);
            g->ActivateLinks();
            g->SetHidden(false);
            selection.SelectOnly(g->GetId());
        } else {
            c->AddRef();
            g->RemoveChildById(c->GetId(), true);
            Attach(c, p);
            c->Release();
            Hide(g);
        }
        // The child changed parents: its place in the world, and the nodes that follow it, too.
        p->UpdateTransform();
        return true;
    }
    case QorHistoryKind::kNodeFreezeXForm: {
        QorWorldNode* clone = record.GetNode(1);
        if (held == nullptr || clone == nullptr)
            return false;
        // Held until the history holds it: a push that runs out lets it go.
        auto opposite =
            std::make_unique<QorHistoryRecord>(QorHistoryKind::kNodeFreezeXForm, "Freeze XForm " + held->GetName());
        opposite->SetNode(0, held);
        opposite->SetNode(1, clone);
        Push(record, opposite.get());
        opposite.release();
        // Freezing changes only the transform and the parent matrix. They are exchanged with the
        // clone's, which the opposite step hands back in turn: a new clone would take a new id, and
        // a half-done exchange could not be taken back. Copying the whole clone back would give the
        // stack and its links new ids, which links and later records still name.
        held->SwapPlacement(*clone);
        held->UpdateTransform();
        return true;
    }
    case QorHistoryKind::kNodeResetXForm: {
        if (target == nullptr || (!redo && record.GetTransform(0) == nullptr))
            return false;
        auto* opposite = new QorHistoryRecord(QorHistoryKind::kNodeResetXForm, "Reset XForm " + target->GetName());
        opposite->SetTarget(target);
        opposite->SetTransform(0, target->GetTransform().Clone());
        Push(record, opposite);
        QorNodeXForm& transform = target->GetTransform();
        if (!redo) {
            transform.CopyFrom(*record.GetTransform(0));
        } else {
            transform.SetTranslate(0.0, 0.0, 0.0, 0.0);
            transform.SetRotate(0.0, 0.0, 0.0, 0.0);
            transform.SetPivot(0.0, 0.0, 0.0, 0.0);
            transform.SetScale(1.0, 1.0, 1.0, 0.0);
            transform.UpdateMatrices();
        }
        target->UpdateTransform();
        return true;
    }
    case QorHistoryKind::kNodeCreateGroup: {
        QorWorldNode* g = held;
        QorWorldNode* m = Alive(record.GetNode(1));
        QorWorldNode* p = Alive(record.GetNode(2));
        if (g == nullptr || m == nullptr || p == nullptr)
            return false;
        auto* opposite = new QorHistoryRecord(QorHistoryKind::kNodeCreateGroup, record.GetDescription());
        opposite->SetNode(0, g);
        opposite->SetNode(1, m);
        opposite->SetNode(2, p);
        if (const int index = IndexIn(m, p); index >= 0)
            opposite->SetInt(0, index);
        Push(record, opposite);
        const bool leaf = m->GetRole() == QorWorldNode::kRoleLeaf;
        if (!redo) {
            // The hidden group must not keep listing the node: when its record goes, the group's
            // end would deselect the node and announce it deleted although it lives on under p.
            if (leaf) {
                // Out of the group first: a node in two lists at once would lose its sibling links.
                m->AddRef();
                g->RemoveChildById(m->GetId(), true);
                AttachAt(m, p, record);
                m->Release();
            }
            Hide(g);
        } else {
            Attach(g, p);
            if (leaf) {
                m->SetParent(g);
                p->RemoveChildById(m->GetId(), false);
                if (!IsChildOf(m, g))
                    g->AddChild(m);
                m->SetParent(g);
            }
            g->ActivateLinks();
            g->SetHidden(false);
            selection.SelectOnly(g->GetId());
        }
        return true;
    }
    case QorHistoryKind::kNodeChangeProperties: {
        if (target == nullptr || record.GetModifierCopy(0) == nullptr)
            return false;
        QorNodeProperties* properties = QorNodePropertiesHistory::Restored(record, target->GetProperties());
        auto* opposite =
            new QorHistoryRecord(QorHistoryKind::kNodeChangeProperties, "Properties Change of " + target->GetName());
        opposite->SetTarget(target);
        QorNodeProperties* live = target->GetProperties();
        if (live != nullptr)
            opposite->SetModifierCopy(0, live->Clone());
        opposite->SetModifierCopy(1, properties->Clone());
        Push(record, opposite);
        if (live != nullptr && live->GetKindCode() == properties->GetKindCode()) {
            // Copied in place: the node's open properties window keeps its record and shows the values.
            live->CopyFrom(*properties);
            delete properties;
        } else {
            target->SetProperties(properties);
            live = properties;
        }
        if (const QorNodeProperties* before = opposite->GetModifierCopy(0))
            live->ShowChange(*target, *before);
        return true;
    }
    case QorHistoryKind::kSurfacesPropertiesChange: {
        if (target == nullptr)
            return false;
        QorSurfaceInfoList& infos = target->GetSurfaceInfos();
        auto* opposite =
            new QorHistoryRecord(QorHistoryKind::kSurfacesPropertiesChange, "Surface(s) Properties Change");
        opposite->SetTarget(target);
        for (int i = 0; i < infos.GetCount(); ++i) {
            QorSurfaceInfo* copy = infos.GetAt(i)->Clone(&infos);
            copy->SetId(infos.GetAt(i)->GetId());
            copy->SetOwnedByRecord(true);
            opposite->SetSurfaceInfo(i, copy);
        }
        Push(record, opposite);
        for (int i = 0; i < infos.GetCount() && i < record.GetSurfaceInfoCount(); ++i) {
            const QorSurfaceInfo* copy = record.GetSurfaceInfo(i);
            if (copy == nullptr)
                continue;
            QorSurfaceInfo* live = infos.GetAt(i);
            live->CopyFrom(*copy);
            live->SetOwnedByRecord(false);
            live->SetId(copy->GetId());
        }
        return true;
    }
    case QorHistoryKind::kSurfacesMappingChange:
    case QorHistoryKind::kSurfacesQualityChange: {
        if (target == nullptr || record.GetSurfaceInfo(0) == nullptr)
            return false;
        const int32_t id = record.GetId(0);
        QorSurfaceInfoList& infos = target->GetSurfaceInfos();
        QorSurfaceInfo* live = infos.FindById(id);
        if (live == nullptr)
            return false;
        auto* opposite = new QorHistoryRecord(kind, kind == QorHistoryKind::kSurfacesMappingChange
                                                        ? "Surface Mapping Change"
                                                        : "Surface Render Quality Change");
        opposite->SetTarget(target);
        opposite->SetId(0, id);
        QorSurfaceInfo* copy = live->Clone(&infos);
        copy->SetId(id);
        copy->SetOwnedByRecord(true);
        opposite->SetSurfaceInfo(0, copy);
        // A channel copy also keeps the surface as it was: it goes back into the editable Object.
        const QorSurface* saved = kind == QorHistoryKind::kSurfacesMappingChange ? record.GetSurface(0) : nullptr;
        QorObject* object = saved != nullptr ? QorSurfaceTool::GetEditableObject(*target) : nullptr;
        QorSurface* surface = object != nullptr ? object->FindSurfaceByInfoId(id) : nullptr;
        if (surface != nullptr && surface->GetKind() == saved->GetKind()) {
            opposite->SetSurface(0, surface->Clone());
        } else {
            surface = nullptr;
        }
        Push(record, opposite);
        live->CopyFrom(*record.GetSurfaceInfo(0));
        live->SetOwnedByRecord(false);
        live->SetId(id);
        if (surface != nullptr) {
            const bool hidden = surface->IsHidden();
            surface->CopyFrom(*saved);
            surface->SetHidden(hidden);
            surface->SetGeometryChanged(true);
            surface->SetSecondChanged(true);
            target->GetStack().Evaluate();
        }
        return true;
    }
    case QorHistoryKind::kAttachSurfaces:
    case QorHistoryKind::kDeleteSurfaces:
    case QorHistoryKind::kDetachSurfaces: {
        QorWorldNode* detached = kind == QorHistoryKind::kDetachSurfaces ? Alive(record.GetNode(1)) : nullptr;
        if (target == nullptr ||
            (record.GetSurfaceCount() > 0 && QorSurfaceTool::GetEditableObject(*target) == nullptr) ||
            (kind == QorHistoryKind::kDetachSurfaces && detached == nullptr))
            return false;
        static const char* const kNames[] = {"Attach Surfaces", "Delete Surfaces", "Detach Surfaces"};
        auto* opposite = new QorHistoryRecord(kind, kNames[kind - QorHistoryKind::kAttachSurfaces]);
        opposite->SetTarget(target);
        if (detached != nullptr)
            opposite->SetNode(1, detached);
        Push(record, opposite);
        // The record holds only what the step changed in the editable Object and its records.
        QorSurfaceMoveRecord::Perform(record, *target, *opposite);
        target->UpdateTransform();
        QorWorldNode* selected = target;
        if (detached != nullptr) {
            // Its Object leaves the scene's resources with it, and comes back with it.
            if (!redo) {
                Hide(detached);
            } else {
                Attach(detached, detached->GetParent());
                detached->SetHidden(false);
                detached->ActivateLinks();
                selected = detached;
            }
        }
        selection.SelectOnly(selected->GetId());
        return true;
    }
    default:
        return false;
    }
}

bool QorHistoryAgent::PerformTool(QorHistoryRecord& record) {
    const int32_t kind = record.GetKind();
    const bool redo = record.GetRedoFlag() != 0;
    std::vector<QorWorldNode*> nodes;
    for (int i = 0; i < record.GetNodeCount(); ++i) {
        QorWorldNode* node = Alive(record.GetNode(i));
        if (node == nullptr)
            return false;
        nodes.push_back(node);
    }
    if (nodes.empty())
        return false;
    auto* opposite = new QorHistoryRecord(kind, record.GetDescription());
    for (size_t i = 0; i < nodes.size(); ++i)
        opposite->SetNode(static_cast<int>(i), nodes[i]);

    if (kind == QorHistoryKind::kToolAlign || kind == QorHistoryKind::kToolXForm) {
        for (size_t i = 0; i < nodes.size(); ++i)
            opposite->SetTransform(static_cast<int>(i), nodes[i]->GetTransform().Clone());
        Push(record, opposite);
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (const QorNodeXForm* transform = record.GetTransform(static_cast<int>(i)))
                nodes[i]->GetTransform().CopyFrom(*transform);
            nodes[i]->UpdateTransform();
        }
        return true;
    }
    // A source the tool moved comes with its earlier transform: it is swapped, never taken out.
    std::vector<bool> moved(nodes.size(), false);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (record.GetTransform(static_cast<int>(i)) != nullptr) {
            moved[i] = true;
            opposite->SetTransform(static_cast<int>(i), nodes[i]->GetTransform().Clone());
        }
    }
    Push(record, opposite);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (moved[i]) {
            nodes[i]->GetTransform().CopyFrom(*record.GetTransform(static_cast<int>(i)));
            nodes[i]->UpdateTransform();
        }
    }
    QorSelectionManager& selection = global_.GetSelection();
    // A node made by a tool goes back under the parent it was taken from (a merged node inside a
    // group stays in the group) while that parent is still in the scene, else under the root.
    auto parentOf = [&](const QorWorldNode* node) {
        QorWorldNode* parent = Alive(node->GetParent());
        return parent != nullptr && !parent->IsHidden() ? parent : global_.GetWorld()->GetRoot();
    };
    if (kind == QorHistoryKind::kToolBoolean || kind == QorHistoryKind::kToolMerge) {
        QorWorldNode* node = nodes[0];
        if (!redo) {
            Hide(node);
        } else {
            Show(node, parentOf(node));
            selection.SelectOnly(node->GetId());
        }
    } else {
        if (redo)
            selection.Clear();
        for (size_t i = 0; i < nodes.size(); ++i) {
            QorWorldNode* node = nodes[i];
            if (moved[i])
                continue;
            if (!redo) {
                Hide(node);
            } else {
                Show(node, parentOf(node));
                selection.Add(node->GetId());
            }
        }
    }
    return true;
}
