/*
 * Snapshots the next link id of each registered node that a subtree's outgoing links point to,
 * then passes those ids back to the nodes still registered.
 */
#include "scene/QorLinkNumbers.h"

#include "scene/QorDependenciesManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>

QorLinkNumbers QorLinkNumbers::Read(const QorWorldNode& subtree) {
    QorLinkNumbers read;
    const QorWorld* world = subtree.GetWorld();
    // A subtree outside a world gives an empty snapshot, for which GiveBack does nothing.
    if (world == nullptr)
        return read;
    std::vector<int32_t> others;
    std::vector<const QorWorldNode*> pending{&subtree};
    while (!pending.empty()) {
        const QorWorldNode* node = pending.back();
        pending.pop_back();
        const QorDependenciesManager& links = node->GetDependencies();
        for (int i = 0; i < links.GetOutgoingCount(); ++i)
            others.push_back(links.GetOutgoing(i)->GetOtherNodeId());
        for (int i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
    }
    // Sorted first because unique drops only adjacent repeats: 7, 3, 7 becomes 3, 7, one entry per
    // node.
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    for (const int32_t id : others) {
        if (const QorWorldNode* other = world->FindRegistered(id))
            read.numbers_.emplace_back(id, other->GetDependencies().GetNextId());
    }
    return read;
}

void QorLinkNumbers::GiveBack(const QorWorld& world) const {
    for (const auto& [nodeId, nextId] : numbers_) {
        // Found by id again, as a node may have left the world since Read.
        if (QorWorldNode* node = world.FindRegistered(nodeId))
            node->GetDependencies().GiveBackIds(nextId);
    }
}
