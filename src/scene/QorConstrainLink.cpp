/*
 * Holds a node's dependency on another node as two ids: the node wanted and the link made for it.
 * Set drops the old link first; Remove keeps the node id, which lets Restore rebuild the link
 * later.
 */
#include "scene/QorConstrainLink.h"

#include "core/QorDependency.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <memory>

void QorConstrainLink::Set(QorWorldNode* owner, int32_t node, const char* name, int32_t type) {
    Remove(owner);
    nodeId = node;
    if (owner == nullptr || node < 0)
        return;
    linkId = owner->GetDependencies().Link(std::make_unique<QorDependency>(node, name, type));
}

void QorConstrainLink::Remove(QorWorldNode* owner) {
    if (owner != nullptr && linkId >= 0)
        owner->GetDependencies().Unlink(linkId);
    linkId = -1;
}

void QorConstrainLink::Restore(QorWorldNode* owner, const char* name) {
    if (nodeId < 0)
        return;
    Set(owner, nodeId, name, QorDependency::kTypeConstraint);
}

// The target is read from the dependency record, not from nodeId, so a removed link gives -1 even
// while nodeId is still set.
int32_t QorConstrainLink::GetTargetId(const QorWorldNode* owner) const {
    if (owner == nullptr || linkId < 0)
        return -1;
    const QorDependency* record = owner->GetDependencies().FindOutgoing(linkId);
    return record != nullptr ? record->GetOtherNodeId() : -1;
}

QorWorldNode* QorConstrainLink::GetTarget(const QorWorldNode* owner) const {
    const int32_t id = GetTargetId(owner);
    QorWorld* world = owner != nullptr ? owner->GetWorld() : nullptr;
    return id >= 0 && world != nullptr ? world->FindNode(id, false) : nullptr;
}
