#include "engine/QorHistoryAgent.h"

#include "core/QorAnimatable.h"
#include "engine/QorGlobal.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageManager.h"
#include "core/QorStructAnimation.h"
#include "scene/QorConstrainHistory.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <iterator>
#include <vector>

namespace {

constexpr int32_t WT = QOR_MESSAGE_UI_WORLD_TREE_UPDATE;
constexpr int32_t SB = QOR_MESSAGE_UI_SIDE_BAR_UPDATE;
constexpr int32_t VU = QOR_MESSAGE_UI_VIEW_UPDATE;
constexpr int32_t AU = QOR_MESSAGE_ANIMATION_UPDATE;
constexpr int32_t XU = QOR_MESSAGE_UI_XFORM_UPDATE;
constexpr int32_t SL = QOR_MESSAGE_UI_SURFACES_LIST;
constexpr int32_t SR = QOR_MESSAGE_UI_SURFACES_TOOLS_REBUILD;
constexpr int32_t ST = QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE;
constexpr int32_t SC = QOR_MESSAGE_SURFACE_CHANGED;

constexpr int32_t kBroadcastParam = 255;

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
    if (parent == nullptr)
        return -1;
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        if (parent->GetChild(i) == node)
            return i;
    }
    return -1;
}

// Appends, then walks the node back to the index it had: an undo puts the tree back in its order.
// A record without the index (int 0) appends.
void AttachAt(QorWorldNode* node, QorWorldNode* parent, const QorHistoryRecord& record) {
    Attach(node, parent);
    if (parent == nullptr || record.GetIntCount() < 1)
        return;
    const int index = record.GetInt(0);
    for (int at = parent->GetChildCount() - 1; at > index && at > 0; --at) {
        QorWorldNode* before = parent->GetChild(at - 1);
        // Both stay referenced while they trade places.
        node->AddRef();
        before->AddRef();
        parent->ReplaceChild(at - 1, node);
        parent->ReplaceChild(at, before);
        node->Release();
        before->Release();
    }
    node->UpdateTransform();
}

bool IsChildOf(const QorWorldNode* node, const QorWorldNode* parent) {
    if (parent == nullptr)
        return false;
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        if (parent->GetChild(i) == node)
            return true;
    }
    return false;
}

QorString NameOf(const QorWorldNode* node) {
    return node != nullptr ? node->GetName() : QorString();
}

} // namespace

QorHistoryAgent::QorHistoryAgent(QorGlobal& global, QorMessageManager* bus) : global_(global), bus_(bus) {
    if (bus_ != nullptr)
        bus_->AddClient(this);
}

QorHistoryAgent::~QorHistoryAgent() {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

int QorHistoryAgent::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id == QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE) {
        ApplyCurrentTime();
        return 0;
    }
    if (id != QOR_MESSAGE_UNDOREDO)
        return 0;
    if (data != 0)
        Perform(*reinterpret_cast<QorHistoryRecord*>(data));
    return 1;
}

bool QorHistoryAgent::Performs(int32_t kind) {
    return (kind >= 5 && kind <= 18) || QorModifierStackHistory::Handles(kind) || (kind >= 31 && kind <= 36) ||
           QorConstrainHistory::Handles(kind) || (kind >= 69 && kind <= 75);
}

void QorHistoryAgent::Perform(QorHistoryRecord& record) {
    const int32_t kind = record.GetKind();
    if ((kind >= 5 && kind <= 18) || (kind >= 31 && kind <= 36))
        PerformNode(record);
    else if (kind >= 69 && kind <= 75)
        PerformTool(record);
    else if (QorModifierStackHistory::Handles(kind)) {
        // The stack builds the opposite record and restores; a record whose modifier is gone gives
        // none.
        QorHistoryRecord* opposite = QorModifierStackHistory::Perform(record);
        if (opposite == nullptr)
            return;
        Push(record, opposite);
        const bool animated = kind == QorModifierStackHistory::kRemove || kind == QorModifierStackHistory::kChange;
        const int32_t messages[] = {SB, VU, AU};
        SendAll(messages, animated ? 3 : 2);
    } else if (QorConstrainHistory::Handles(kind)) {
        QorHistoryRecord* opposite = QorConstrainHistory::Perform(record);
        if (opposite == nullptr)
            return;
        Push(record, opposite);
        const int32_t messages[] = {QOR_MESSAGE_UI_CONSTRAINS_MANAGER_UPDATE, VU, AU};
        SendAll(messages, 3);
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

void QorHistoryAgent::ApplyCurrentTime() {
    const QorStructAnimation* animation = global_.GetAnimation();
    if (animation == nullptr)
        return;
    const double time = animation->GetCurrentTime();
    global_.SetTime(time);
    if (QorWorld* world = global_.GetWorld()) {
        world->ApplyAtTime(time);
        world->GetRoot()->UpdateTransform();
    }
}

QorWorldNode* QorHistoryAgent::Alive(QorWorldNode* node) const {
    if (node == nullptr || node->GetWorld() != global_.GetWorld() || node->GetRole() == QorWorldNode::kRoleDeleted)
        return nullptr;
    return node;
}

void QorHistoryAgent::PerformNode(QorHistoryRecord& record) {
    const int32_t kind = record.GetKind();
    const bool redo = record.GetRedoFlag() != 0;
    QorWorld* world = global_.GetWorld();
    QorSelectionManager& selection = global_.GetSelection();
    QorWorldNode* target = Alive(dynamic_cast<QorWorldNode*>(record.GetTarget()));
    QorWorldNode* held = Alive(record.GetNode(0));

    switch (kind) {
    case 5:
    case 14: {
        if (held == nullptr)
            return;
        auto* opposite = new QorHistoryRecord(kind, record.GetDescription());
        opposite->SetNode(0, held);
        Push(record, opposite);
        if (!redo) {
            Detach(held);
            held->SetHidden(true);
            held->DeactivateLinks();
        } else {
            if (kind == 5) {
                Attach(held, world->GetRoot());
                held->ActivateLinks();
                held->SetHidden(false);
            } else {
                held->ActivateLinks();
                held->SetHidden(false);
                Attach(held, held->GetParent());
            }
            selection.SelectOnly(held->GetId());
        }
        const int32_t messages[] = {WT, SB, VU};
        SendAll(messages, 3);
        return;
    }
    case 6: {
        if (held == nullptr)
            return;
        auto* opposite = new QorHistoryRecord(7, "Undelete " + held->GetName());
        opposite->SetNode(0, held);
        Push(record, opposite);
        held->ActivateLinks();
        held->SetHidden(false);
        AttachAt(held, held->GetParent(), record);
        selection.SelectOnly(held->GetId());
        const int32_t messages[] = {WT, SB, VU, AU};
        SendAll(messages, 4);
        return;
    }
    case 7: {
        if (held == nullptr)
            return;
        auto* opposite = new QorHistoryRecord(6, "Delete " + held->GetName());
        opposite->SetNode(0, held);
        if (const int index = IndexIn(held, held->GetParent()); index >= 0)
            opposite->SetInt(0, index);
        Push(record, opposite);
        Detach(held);
        held->SetHidden(true);
        held->DeactivateLinks();
        const int32_t messages[] = {WT, SB, VU};
        SendAll(messages, 3);
        return;
    }
    case 8: {
        if (target == nullptr)
            return;
        const QorString heldName = record.GetString(0);
        auto* opposite = new QorHistoryRecord(8, "Change Name to " + (redo ? heldName : target->GetName()));
        opposite->SetTarget(target);
        opposite->SetString(0, target->GetName());
        Push(record, opposite);
        target->SetName(heldName);
        const int32_t messages[] = {WT, SB, VU};
        SendAll(messages, 3);
        return;
    }
    case 9: {
        if (target == nullptr)
            return;
        auto* opposite = new QorHistoryRecord(9, "Change Color of " + target->GetName());
        opposite->SetTarget(target);
        opposite->SetDependencyLink(0, target->GetColor());
        Push(record, opposite);
        target->SetColor(record.GetDependencyLink(0));
        const int32_t messages[] = {SB, VU, AU};
        SendAll(messages, 3);
        return;
    }
    case 10: {
        if (target == nullptr || record.GetTransform(0) == nullptr)
            return;
        auto* opposite = new QorHistoryRecord(10, "XForm " + target->GetName());
        opposite->SetTarget(target);
        opposite->SetTransform(0, target->GetTransform().Clone());
        opposite->SetAnimatable(0, target->GetColorTracks().Clone());
        opposite->SetDependencyLink(0, target->GetColor());
        Push(record, opposite);
        target->GetTransform().CopyFrom(*record.GetTransform(0));
        if (const QorAnimatable* tracks = record.GetAnimatable(0))
            target->GetColorTracks().CopyFrom(*tracks);
        if (record.GetDependencyLinkCount() > 0)
            target->SetColor(record.GetDependencyLink(0));
        target->UpdateTransform();
        const int32_t messages[] = {SB, VU, AU};
        SendAll(messages, 3);
        return;
    }
    case 11: {
        QorWorldNode* to = Alive(record.GetNode(2));
        if (held == nullptr || to == nullptr)
            return;
        QorWorldNode* from = held->GetParent();
        auto* opposite = new QorHistoryRecord(11, "Move " + held->GetName() + " to " + NameOf(from));
        opposite->SetNode(0, held);
        opposite->SetNode(1, to);
        opposite->SetNode(2, from);
        if (const int index = IndexIn(held, from); index >= 0)
            opposite->SetInt(0, index);
        Push(record, opposite);
        AttachAt(held, to, record);
        if (from != nullptr && from != to)
            from->RemoveChildById(held->GetId(), true);
        selection.SelectOnly(held->GetId());
        const int32_t messages[] = {WT, SB, VU};
        SendAll(messages, 3);
        return;
    }
    case 12: {
        QorWorldNode* a = held;
        QorWorldNode* b = Alive(record.GetNode(1));
        if (a == nullptr || b == nullptr || a->GetParent() == nullptr || a->GetParent() != b->GetParent())
            return;
        QorWorldNode* parent = a->GetParent();
        int at = -1;
        int bt = -1;
        for (int i = 0; i < parent->GetChildCount(); ++i) {
            if (parent->GetChild(i) == a)
                at = i;
            if (parent->GetChild(i) == b)
                bt = i;
        }
        if (at < 0 || bt < 0)
            return;
        auto* opposite = new QorHistoryRecord(12, "Swap " + a->GetName() + " <-> " + b->GetName());
        opposite->SetNode(0, a);
        opposite->SetNode(1, b);
        Push(record, opposite);
        parent->ReplaceChild(at, b);
        parent->ReplaceChild(bt, a);
        const int32_t messages[] = {WT, SB, VU};
        SendAll(messages, 3);
        return;
    }
    case 13: {
        QorWorldNode* g = held;
        QorWorldNode* p = Alive(record.GetNode(1));
        QorWorldNode* c = Alive(record.GetNode(2));
        if (g == nullptr || p == nullptr || c == nullptr)
            return;
        auto* opposite = new QorHistoryRecord(13, record.GetDescription());
        opposite->SetNode(0, g);
        opposite->SetNode(1, p);
        opposite->SetNode(2, c);
        Push(record, opposite);
        if (!redo) {
            p->RemoveChildById(c->GetId(), true);
            Attach(g, p);
            Attach(c, g);
            g->ActivateLinks();
            g->SetHidden(false);
            selection.SelectOnly(g->GetId());
        } else {
            Attach(c, p);
            g->RemoveChildById(c->GetId(), true);
            Detach(g);
            g->SetHidden(true);
            g->DeactivateLinks();
        }
        const int32_t messages[] = {WT, SB, VU};
        SendAll(messages, 3);
        return;
    }
    case 15: {
        QorWorldNode* clone = record.GetNode(1);
        if (held == nullptr || clone == nullptr)
            return;
        QorWorldNode* fresh = held->Clone();
        fresh->SetHidden(true);
        fresh->DeactivateLinks();
        auto* opposite = new QorHistoryRecord(15, "Freeze XForm " + held->GetName());
        opposite->SetNode(0, held);
        opposite->SetNode(1, fresh);
        Push(record, opposite);
        // The clone is hidden; the node it restores is not.
        const bool hidden = held->IsHidden();
        held->CopyFrom(*clone);
        held->SetHidden(hidden);
        held->UpdateTransform();
        const int32_t messages[] = {SB, VU, AU};
        SendAll(messages, 3);
        return;
    }
    case 16: {
        if (target == nullptr || (!redo && record.GetTransform(0) == nullptr))
            return;
        auto* opposite = new QorHistoryRecord(16, "Reset XForm " + target->GetName());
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
        const int32_t messages[] = {SB, VU, AU};
        SendAll(messages, 3);
        return;
    }
    case 17: {
        QorWorldNode* g = held;
        QorWorldNode* m = Alive(record.GetNode(1));
        QorWorldNode* p = Alive(record.GetNode(2));
        if (g == nullptr || m == nullptr || p == nullptr)
            return;
        auto* opposite = new QorHistoryRecord(17, record.GetDescription());
        opposite->SetNode(0, g);
        opposite->SetNode(1, m);
        opposite->SetNode(2, p);
        Push(record, opposite);
        const bool leaf = m->GetRole() == QorWorldNode::kRoleLeaf;
        if (!redo) {
            if (leaf)
                Attach(m, p);
            Detach(g);
            g->SetHidden(true);
            g->DeactivateLinks();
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
        const int32_t messages[] = {WT, SB, VU};
        SendAll(messages, 3);
        return;
    }
    case 18: {
        QorNodeProperties* properties = record.GetModifierCopy(0);
        if (target == nullptr || properties == nullptr)
            return;
        auto* opposite = new QorHistoryRecord(18, "Properties Change of " + target->GetName());
        opposite->SetTarget(target);
        if (target->GetProperties() != nullptr)
            opposite->SetModifierCopy(0, target->GetProperties()->Clone());
        Push(record, opposite);
        // The node takes the record's copy over; the record lets go of it.
        record.SetModifierCopy(0, nullptr);
        target->SetProperties(properties);
        const int32_t messages[] = {VU};
        SendAll(messages, 1);
        return;
    }
    case 31: {
        if (target == nullptr)
            return;
        QorSurfaceInfoList& infos = target->GetSurfaceInfos();
        auto* opposite = new QorHistoryRecord(31, "Surface(s) Properties Change");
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
        const int32_t messages[] = {SL, SR, VU, SC};
        SendAll(messages, 4);
        return;
    }
    case 32:
    case 33: {
        if (target == nullptr || record.GetSurfaceInfo(0) == nullptr)
            return;
        const int32_t id = record.GetId(0);
        QorSurfaceInfoList& infos = target->GetSurfaceInfos();
        QorSurfaceInfo* live = infos.FindById(id);
        if (live == nullptr)
            return;
        auto* opposite =
            new QorHistoryRecord(kind, kind == 32 ? "Surface Mapping Change" : "Surface Render Quality Change");
        opposite->SetTarget(target);
        opposite->SetId(0, id);
        QorSurfaceInfo* copy = live->Clone(&infos);
        copy->SetId(id);
        copy->SetOwnedByRecord(true);
        opposite->SetSurfaceInfo(0, copy);
        Push(record, opposite);
        live->CopyFrom(*record.GetSurfaceInfo(0));
        live->SetOwnedByRecord(false);
        live->SetId(id);
        if (kind == 32) {
            const int32_t messages[] = {ST, VU, SC, AU};
            SendAll(messages, 4);
        } else {
            const int32_t messages[] = {ST, VU, SC};
            SendAll(messages, 3);
        }
        return;
    }
    case 34:
    case 35:
    case 36: {
        QorWorldNode* clone = record.GetNode(0);
        QorWorldNode* detached = kind == 36 ? Alive(record.GetNode(1)) : nullptr;
        if (target == nullptr || clone == nullptr || (kind == 36 && detached == nullptr))
            return;
        static const char* const kNames[] = {"Attach Surfaces", "Delete Surfaces", "Detach Surfaces"};
        QorWorldNode* fresh = target->Clone();
        fresh->SetHidden(true);
        auto* opposite = new QorHistoryRecord(kind, kNames[kind - 34]);
        opposite->SetTarget(target);
        opposite->SetNode(0, fresh);
        if (detached != nullptr)
            opposite->SetNode(1, detached);
        Push(record, opposite);
        const bool hidden = target->IsHidden();
        target->CopyFrom(*clone);
        target->SetHidden(hidden);
        target->UpdateTransform();
        QorWorldNode* selected = target;
        if (detached != nullptr) {
            if (!redo) {
                Detach(detached);
                detached->SetHidden(true);
            } else {
                Attach(detached, detached->GetParent());
                detached->SetHidden(false);
                selected = detached;
            }
        }
        selection.SelectOnly(selected->GetId());
        if (kind == 35) {
            const int32_t messages[] = {SL, ST, SB, VU, SC};
            SendAll(messages, 5);
        } else {
            const int32_t messages[] = {SL, ST, WT, SB, VU, SC};
            SendAll(messages, 6);
        }
        return;
    }
    default:
        return;
    }
}

void QorHistoryAgent::PerformTool(QorHistoryRecord& record) {
    const int32_t kind = record.GetKind();
    const bool redo = record.GetRedoFlag() != 0;
    std::vector<QorWorldNode*> nodes;
    for (int i = 0; i < record.GetNodeCount(); ++i) {
        QorWorldNode* node = Alive(record.GetNode(i));
        if (node == nullptr)
            return;
        nodes.push_back(node);
    }
    if (nodes.empty())
        return;
    auto* opposite = new QorHistoryRecord(kind, record.GetDescription());
    for (size_t i = 0; i < nodes.size(); ++i)
        opposite->SetNode(static_cast<int>(i), nodes[i]);

    if (kind == 69 || kind == 72) {
        for (size_t i = 0; i < nodes.size(); ++i)
            opposite->SetTransform(static_cast<int>(i), nodes[i]->GetTransform().Clone());
        Push(record, opposite);
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (const QorNodeXForm* transform = record.GetTransform(static_cast<int>(i)))
                nodes[i]->GetTransform().CopyFrom(*transform);
            nodes[i]->UpdateTransform();
        }
        const int32_t messages[] = {XU, VU};
        SendAll(messages, 2);
        return;
    }
    Push(record, opposite);
    QorSelectionManager& selection = global_.GetSelection();
    if (kind == 70 || kind == 75) {
        QorWorldNode* node = nodes[0];
        if (!redo) {
            Detach(node);
            node->SetHidden(true);
            node->DeactivateLinks();
        } else {
            Attach(node, global_.GetWorld()->GetRoot());
            node->ActivateLinks();
            node->SetHidden(false);
            selection.SelectOnly(node->GetId());
        }
    } else {
        if (redo)
            selection.Clear();
        for (QorWorldNode* node : nodes) {
            if (!redo) {
                Detach(node);
                node->SetHidden(true);
                node->DeactivateLinks();
            } else {
                Attach(node, global_.GetWorld()->GetRoot());
                node->ActivateLinks();
                node->SetHidden(false);
                selection.Add(node->GetId());
            }
        }
    }
    const int32_t messages[] = {WT, SB, VU};
    SendAll(messages, 3);
}
