/*
 * Notes next link ids while held and hands them back to the nodes still registered in the world.
 */
#include "scene/QorLinkJournal.h"

#include "scene/QorDependenciesManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

void QorLinkJournal::Forget() {
    holding_ = false;
    notes_.clear();
}

void QorLinkJournal::Note(int32_t nodeId, int32_t nextId) {
    if (holding_)
        notes_.emplace_back(nodeId, nextId);
}

void QorLinkJournal::GiveBackSince(const QorWorld& world, size_t mark) const {
    // If one node noted 5, 6, 7, its last call passes 5, its number at the mark.
    for (size_t i = notes_.size(); i > mark; --i) {
        const auto& [nodeId, nextId] = notes_[i - 1];
        if (QorWorldNode* node = world.FindRegistered(nodeId))
            node->GetDependencies().GiveBackIds(nextId);
    }
}
