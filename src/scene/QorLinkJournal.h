#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class QorWorld;

// The link numbers (next dependency ids, saved with each node) the scene's nodes gave out while a
// gesture was guarded: each node's number before a link took it, oldest first. A gesture refused
// whole gives them back from its mark on, so its nodes save as before it, whichever operation
// linked them (a copy, a pick, a merge, an undo's clone). Nothing is noted while none is held.
class QorLinkJournal {
public:
    // From now on every number taken is noted, until Forget. A mark reads GetCount: it allocates
    // nothing.
    void Hold() { holding_ = true; }
    // No mark is held any longer: the notes go and noting stops.
    void Forget();
    size_t GetCount() const { return notes_.size(); }

    // Said before the node takes its next link number; memory that runs out throws before anything
    // changed.
    void Note(int32_t nodeId, int32_t nextId);
    // Newest first, each noted number from `mark` on given back where no record of its node holds
    // one of them still.
    void GiveBackSince(const QorWorld& world, size_t mark) const;

private:
    bool holding_ = false;
    // Node id, its next link id before the link.
    std::vector<std::pair<int32_t, int32_t>> notes_;
};
