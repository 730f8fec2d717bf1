#pragma once

#include <cstdint>

class QorWorldNode;

// A constraint's dependency link to one target node: the id of the owner's outgoing record and the
// node it was made for. The target is always found through the record, so a target whose record
// is gone (the node deleted, the link refused) counts as none. The node id outlives the link, so
// that the link can be made again after an undo step took it away.
class QorConstrainLink {
public:
    // Drops the current link, then links to the node with the name and type; -1 leaves no link.
    // A refused link (a missing node, the owner itself, a loop) keeps the node id and link id -1.
    void Set(QorWorldNode* owner, int32_t nodeId, const char* name, int32_t type);
    // Unlinks and forgets the link id; the node id stays.
    void Remove(QorWorldNode* owner);
    // Forgets the link id without unlinking: the record belongs to another holder.
    void Detach() { linkId = -1; }
    // Links again to the stored node (type 1) unless it is -1.
    void Restore(QorWorldNode* owner, const char* name);

    // The other node of the owner's record; -1 without one.
    int32_t GetTargetId(const QorWorldNode* owner) const;
    // That node when the world finds it (hidden nodes are not found), or null.
    QorWorldNode* GetTarget(const QorWorldNode* owner) const;

    int32_t linkId = -1;
    int32_t nodeId = -1;
};
