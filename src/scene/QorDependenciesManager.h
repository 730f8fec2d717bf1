#pragma once

#include "core/QorChunk.h"
#include "core/QorDependency.h"
#include "core/QorString.h"

#include <cstdint>
#include <memory>
#include <vector>

class QorWorld;
class QorWorldNode;

// The links of one world node, embedded in it: outgoing records for the nodes it depends on,
// incoming records for the nodes that depend on it. Every link is held twice, once in each node,
// and the two records name each other by link id; a node that moves or is evaluated makes every
// node that depends on it evaluate again.
//
// Messages go out on the owner's world's bus under "QorDependenciesManager", param 255, data =
// the owner's id: QOR_MESSAGE_DEPENDENCY_ADDED when a record enters either list,
// QOR_MESSAGE_DEPENDENCY_DELETED when one leaves it.
//
// Chains of links never loop: Link refuses a link that would make a node depend on itself, and
// since a file may still hold such a chain, one pass of re-evaluation evaluates each node at most
// once.
//
// Chunk 0x4110: header | outgoing count i32 | per record: id i32, its chunk 0x4100 | incoming
// count i32 | the same | next id i32.
class QorDependenciesManager {
public:
    static constexpr int32_t kBroadcastParam = 255;

    QorDependenciesManager();
    QorDependenciesManager(const QorDependenciesManager&) = delete;
    QorDependenciesManager& operator=(const QorDependenciesManager&) = delete;
    // RemoveAll.
    ~QorDependenciesManager();

    QorWorldNode* GetOwner() const { return owner_; }
    void SetOwner(QorWorldNode* owner) { owner_ = owner; }

    // File the record under the forced id while loading, otherwise under the next id; announce it.
    // Return the id.
    int32_t AddOutgoing(std::unique_ptr<QorDependency> record);
    int32_t AddIncoming(std::unique_ptr<QorDependency> record);
    int32_t GetOutgoingCount() const { return static_cast<int32_t>(outgoing_.size()); }
    int32_t GetIncomingCount() const { return static_cast<int32_t>(incoming_.size()); }
    // Null outside 0 .. count - 1.
    QorDependency* GetOutgoing(int index) const;
    QorDependency* GetIncoming(int index) const;
    // The first record with the id, or null.
    QorDependency* FindOutgoing(int32_t id) const;
    QorDependency* FindIncoming(int32_t id) const;

    // Makes the owner depend on the record's other node: files the record as outgoing and its
    // mirror as incoming in the other node, each naming the other's id. Returns the outgoing id,
    // or -1 with nothing filed and nothing sent when the other node is missing or hidden, is the
    // owner, or already depends on the owner through its own links (then the refusal is also
    // posted as an error status text, kLinkCycleText).
    int32_t Link(std::unique_ptr<QorDependency> record);
    // Link again, for a source given back by an undo: also to a node held out of the scene (deleted),
    // whose links stay switched off until its delete is undone, as the delete left every other.
    int32_t Relink(std::unique_ptr<QorDependency> record);
    // Relink under the numbers the link had when an undo or redo took it down: the record as `id`
    // here, its mirror as `mirrorId` in the other node, each where its number places it in its list
    // (before the first record of a higher number, as links made in turn lie), and each node's next
    // number raised above it. -1 with nothing filed when a number is held already or Relink would
    // refuse the link.
    int32_t Restore(std::unique_ptr<QorDependency> record, int32_t id, int32_t mirrorId);
    // True when the node of the id depends on the owner, directly or through other nodes, so that
    // a link from the owner to it would close a loop.
    bool WouldCloseCycle(int32_t otherNodeId) const;
    // Removes the outgoing record of the id and its mirror in the other node, in the scene or held
    // out of it; an unknown id does nothing, and a missing other node or mirror leaves just the
    // local record to remove.
    void Unlink(int32_t id);
    // Unlink, for the undo of the edit that made the link: the two numbers it took, here and in the
    // other node, are given out again (GiveBackIds), so that the nodes save as before the edit.
    void UnlinkGivingBack(int32_t id);
    // Unlink of every outgoing record whose other node is the id.
    void UnlinkAllTo(int32_t nodeId);
    // Takes the record out of its list, deletes it and announces it; a record of another list
    // does nothing.
    void RemoveOutgoing(QorDependency* record);
    void RemoveIncoming(QorDependency* record);
    // Every outgoing, then every incoming record, each announced; the other nodes keep theirs.
    void RemoveAll();
    // When the owner is destroyed: the nodes that depend on it drop their links to it (and so the
    // mirrors here), then every outgoing link is removed with its mirror. Records whose other node
    // no longer exists stay until RemoveAll.
    void UnlinkAll();

    // After the owner moved: every node that depends on it evaluates its constraints (its world
    // matrix follows at once, QorWorldNode::FollowConstraints), then its transformation stack.
    void UpdateDependents();
    // After the owner's stack was evaluated: every node that depends on it evaluates its stack.
    void EvaluateDependentStacks();
    // Every record of either list whose other node is the id takes the state; then the owner
    // evaluates its constraints and its stack, unless it was evaluated already in the current
    // dependency pass.
    void SetStateForNode(int32_t nodeId, int32_t state);
    // Every record takes state 1 (0), and its other node sets the same state on its records
    // naming the owner.
    void ActivateLinks();
    void DeactivateLinks();
    // Unlinks every outgoing record (announced, with its mirror), takes the owner and the other's
    // next and forced ids, then links a copy of each of the other's outgoing records from the new
    // owner, keeping its id; a copy that cannot be linked is dropped. Incoming records are neither
    // copied nor removed: they belong to the nodes that depend on the owner.
    void CopyFrom(QorWorldNode* owner, const QorDependenciesManager& other);

    int32_t GetNextId() const { return nextId_; }
    // The ids from `nextId` on, numbered for links that a refused word made and took down, are
    // given out again: the node saves as before the word. Nothing when a record still holds one.
    void GiveBackIds(int32_t nextId);
    bool IsLoading() const { return loading_; }

    // A record whose other node is held out of the scene (deleted, or made by an edit since undone)
    // is left out: the file names no node it does not hold. The record stays, for the redo.
    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. The whole chunk is read before
    // anything is filed: damage (a count or a record beyond the chunk, an id stored twice) fails
    // with QOR_LOAD_FAILED and changes nothing. The other nodes are not looked up. The next id
    // becomes the stored one, or one above the highest loaded id when that is higher.
    int Load(const QorLoadBuffer& buffer, int offset);

    static constexpr const char* kSenderName = "QorDependenciesManager";
    static constexpr const char* kLinkCycleText = "The link was refused: the node would depend on itself.";

private:
    using RecordList = std::vector<std::unique_ptr<QorDependency>>;

    int32_t File(RecordList& list, std::unique_ptr<QorDependency> record);
    // Room for one more record, so that Place cannot fail.
    static void MakeRoom(RecordList& list);
    // The next id, before Place takes it, noted in the world's link journal: a refused gesture
    // gives it back. Throws, before anything changed, when memory runs out.
    void NoteNextId();
    // Files the record under the next id (the forced one while loading), unannounced.
    int32_t Place(RecordList& list, std::unique_ptr<QorDependency> record) noexcept;
    // Files the record under the id, before the first record of a higher id, unannounced; the next
    // id rises above it.
    void PlaceAt(RecordList& list, std::unique_ptr<QorDependency> record, int32_t id) noexcept;
    // Takes a placed record out again, unannounced, and its id with it when it was the last given.
    void Unplace(RecordList& list, const QorDependency* record) noexcept;
    // Whether a record of either list holds the id.
    bool Holds(int32_t id) const { return FindOutgoing(id) != nullptr || FindIncoming(id) != nullptr; }
    bool IsSaved(const QorDependency& record) const;
    bool Remove(RecordList& list, QorDependency* record);
    void Send(int32_t messageId) const;
    QorWorld* GetWorld() const;
    QorWorldNode* FindOtherNode(int32_t id) const;
    // Files the record and its mirror in the other node (checked by the caller), unless the link
    // would close a loop.
    // With numbers (both 0 or more), the two records are filed under them (PlaceAt).
    int32_t LinkTo(QorWorldNode& other, std::unique_ptr<QorDependency> record, int32_t id = -1, int32_t mirrorId = -1);
    // In the scene or not: a link's two records go together even while one end is deleted.
    QorWorldNode* FindLinkedNode(int32_t id) const;
    // Evaluates each node that depends on the owner once in the current pass.
    void EvaluateDependents(bool withConstraints);
    static void Follow(QorWorldNode& node, bool withConstraints);
    void SetAllStates(int32_t state);

    QorWorldNode* owner_ = nullptr;
    RecordList outgoing_;
    RecordList incoming_;
    int32_t nextId_ = 1;
    int32_t forcedId_ = -1;
    bool loading_ = false;
};
