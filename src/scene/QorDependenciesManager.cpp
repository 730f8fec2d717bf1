/*
 * Maintains the links between nodes that depend on each other. A link is a pair of records: an
 * outgoing one on the node that depends and an incoming mirror on the node it depends on, each
 * holding the other's node id and record id. Link and Restore end in LinkTo, which refuses cycles
 * and files both records or neither, and Unlink takes both away. Changes travel the other way,
 * from a node through its incoming records to its dependents. Both lists draw their ids from one
 * counter, which has to stay above the ids in use.
 */
#include "scene/QorDependenciesManager.h"

#include "core/QorChunkTags.h"
#include "core/QorMessageManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <new>
#include <unordered_set>

namespace {

constexpr uint16_t kManagerTag = QOR_CHUNK_DEPENDENCIES_FIRST + 0x10;
// A stored record: its id and a record chunk with an empty name.
constexpr int kMinStoredRecord = 4 + 20;

// Holds a record outside the manager's lists until the whole chunk has been read and checked.
struct LoadedRecord {
    int32_t id;
    std::unique_ptr<QorDependency> record;
};

int ReadRecords(const QorLoadBuffer& chunk, int offset, std::vector<LoadedRecord>& records) {
    int32_t count = 0;
    offset = QorChunk::ReadCount(chunk, offset, count, kMinStoredRecord);
    // Stops at the first failed read and hands the negative offset back; Load tests it once, after
    // both lists and the next id.
    for (int32_t i = 0; i < count && offset >= 0; ++i) {
        LoadedRecord loaded{-1, std::make_unique<QorDependency>()};
        offset = QorChunk::ReadInt32(chunk, offset, loaded.id);
        offset = loaded.record->Load(chunk, offset);
        records.push_back(std::move(loaded));
    }
    return offset;
}

} // namespace

QorDependenciesManager::QorDependenciesManager() = default;

// Removes this node's own records only. Mirrors on other nodes stay, so a node that leaves for
// good needs UnlinkAll first.
QorDependenciesManager::~QorDependenciesManager() {
    RemoveAll();
}

QorDependency* QorDependenciesManager::GetOutgoing(int index) const {
    return index >= 0 && index < GetOutgoingCount() ? outgoing_[static_cast<size_t>(index)].get() : nullptr;
}

QorDependency* QorDependenciesManager::GetIncoming(int index) const {
    return index >= 0 && index < GetIncomingCount() ? incoming_[static_cast<size_t>(index)].get() : nullptr;
}

QorDependency* QorDependenciesManager::FindOutgoing(int32_t id) const {
    for (const auto& record : outgoing_) {
        if (record->GetId() == id)
            return record.get();
    }
    return nullptr;
}

QorDependency* QorDependenciesManager::FindIncoming(int32_t id) const {
    for (const auto& record : incoming_) {
        if (record->GetId() == id)
            return record.get();
    }
    return nullptr;
}

// Reserves the slot for one more record, growing 0, 4, 8, 16 and so on. This is the step that may
// run out of memory, and it does so before any id is taken or list changed.
void QorDependenciesManager::MakeRoom(RecordList& list) {
    if (list.size() == list.capacity())
        list.reserve(std::max<size_t>(4, list.capacity() * 2));
}

// Needs MakeRoom first: being noexcept, a push_back that had to allocate and failed would end the
// program. While loading, the record gets the stored id and the counter stands still.
int32_t QorDependenciesManager::Place(RecordList& list, std::unique_ptr<QorDependency> record) noexcept {
    const int32_t id = loading_ ? forcedId_ : nextId_++;
    record->SetId(id);
    list.push_back(std::move(record));
    return id;
}

// Has to run before an id is taken, since it notes the counter's value from before the change.
// Loading notes nothing.
void QorDependenciesManager::NoteNextId() {
    if (loading_ || owner_ == nullptr)
        return;
    if (QorWorld* world = GetWorld())
        world->GetLinkJournal().Note(owner_->GetId(), nextId_);
}

// Files a record under a given id ahead of the first larger one: 3 goes between 2 and 5 in a list
// of 1, 2, 5. The counter only moves up, so with it at 6, id 3 leaves it and id 7 makes it 8.
// Needs MakeRoom first, like Place.
void QorDependenciesManager::PlaceAt(RecordList& list, std::unique_ptr<QorDependency> record, int32_t id) noexcept {
    record->SetId(id);
    auto place = std::find_if(list.begin(), list.end(), [id](const auto& r) { return r->GetId() > id; });
    list.insert(place, std::move(record));
    nextId_ = std::max(nextId_, id + 1);
}

// Takes a record out without a message, for a link that failed halfway. Its number is given back
// only if it was the last one handed out.
void QorDependenciesManager::Unplace(RecordList& list, const QorDependency* record) noexcept {
    auto found = std::find_if(list.begin(), list.end(), [record](const auto& r) { return r.get() == record; });
    if (found == list.end())
        return;
    if (!loading_ && record->GetId() == nextId_ - 1)
        --nextId_;
    list.erase(found);
}

int32_t QorDependenciesManager::File(RecordList& list, std::unique_ptr<QorDependency> record) {
    if (record == nullptr)
        return -1;
    // Room first: a record that cannot be filed uses no id.
    MakeRoom(list);
    NoteNextId();
    const int32_t id = Place(list, std::move(record));
    // Sent once the record is in the list, so that a receiver can find it.
    Send(QOR_MESSAGE_DEPENDENCY_ADDED);
    return id;
}

int32_t QorDependenciesManager::AddOutgoing(std::unique_ptr<QorDependency> record) {
    return File(outgoing_, std::move(record));
}

int32_t QorDependenciesManager::AddIncoming(std::unique_ptr<QorDependency> record) {
    return File(incoming_, std::move(record));
}

// Finds the record by address and deletes it, so the caller's pointer is dead afterwards and
// anything still needed from it must be read before. The id is not handed out again unless
// GiveBackIds lowers the counter.
bool QorDependenciesManager::Remove(RecordList& list, QorDependency* record) {
    auto found = std::find_if(list.begin(), list.end(), [record](const auto& r) { return r.get() == record; });
    if (found == list.end())
        return false;
    // Out of the list before it is deleted and announced, so that a receiver sees the list as it is.
    std::unique_ptr<QorDependency> removed = std::move(*found);
    list.erase(found);
    removed.reset();
    try {
        Send(QOR_MESSAGE_DEPENDENCY_DELETED);
    } catch (const std::bad_alloc&) {
        // Links go in destructors too (a constructor's, its stack collapsed): a listener that ran
        // out misses the notice, and the link is gone all the same.
    }
    return true;
}

void QorDependenciesManager::RemoveOutgoing(QorDependency* record) {
    Remove(outgoing_, record);
}

void QorDependenciesManager::RemoveIncoming(QorDependency* record) {
    Remove(incoming_, record);
}

// Takes the front record afresh each time, because every removal changes the list and is announced
// to listeners.
void QorDependenciesManager::RemoveAll() {
    while (!outgoing_.empty())
        Remove(outgoing_, outgoing_.front().get());
    while (!incoming_.empty())
        Remove(incoming_, incoming_.front().get());
}

QorWorld* QorDependenciesManager::GetWorld() const {
    return owner_ != nullptr ? owner_->GetWorld() : nullptr;
}

// Finds nodes in the scene only; FindLinkedNode below also finds those held out of it, such as
// deleted nodes kept for undo.
QorWorldNode* QorDependenciesManager::FindOtherNode(int32_t id) const {
    QorWorld* world = GetWorld();
    return world != nullptr ? world->FindNode(id, false) : nullptr;
}

QorWorldNode* QorDependenciesManager::FindLinkedNode(int32_t id) const {
    QorWorld* world = GetWorld();
    return world != nullptr ? world->FindRegistered(id) : nullptr;
}

// Does nothing without an owner, a world or a bus. A bus implies an owner, since GetWorld gives
// null without one.
void QorDependenciesManager::Send(int32_t messageId) const {
    QorWorld* world = GetWorld();
    QorMessageManager* bus = world != nullptr ? world->GetBus() : nullptr;
    if (bus != nullptr)
        bus->Send(kSenderName, messageId, kBroadcastParam, owner_->GetId());
}

// Asks whether the owner may depend on the other node. If A depends on B and B on C, linking C to
// A walks from A to B, meets C there and returns true.
bool QorDependenciesManager::WouldCloseCycle(int32_t otherNodeId) const {
    if (owner_ == nullptr)
        return false;
    const int32_t ownerId = owner_->GetId();
    if (otherNodeId == ownerId)
        return true;
    // Walk what the other node depends on; reaching the owner closes the loop.
    std::unordered_set<int32_t> seen{otherNodeId};
    std::vector<int32_t> pending{otherNodeId};
    while (!pending.empty()) {
        QorWorldNode* node = FindOtherNode(pending.back());
        pending.pop_back();
        if (node == nullptr)
            continue;
        const QorDependenciesManager& links = node->GetDependencies();
        for (const auto& record : links.outgoing_) {
            const int32_t next = record->GetOtherNodeId();
            if (next == ownerId)
                return true;
            // Each node is queued once, so nodes reached along several paths are not walked again
            // and the search ends.
            if (seen.insert(next).second)
                pending.push_back(next);
        }
    }
    return false;
}

// Makes a link with new ids to a node in the scene. Returns -1, and the record is destroyed, when
// there is no record, owner or such node, when the node is the owner itself, or when the link
// would close a cycle.
int32_t QorDependenciesManager::Link(std::unique_ptr<QorDependency> record) {
    if (record == nullptr || owner_ == nullptr)
        return -1;
    QorWorldNode* other = FindOtherNode(record->GetOtherNodeId());
    if (other == nullptr || other == owner_)
        return -1;
    return LinkTo(*other, std::move(record));
}

// Unlike Link, also accepts a node held out of the scene; the ids are new.
int32_t QorDependenciesManager::Relink(std::unique_ptr<QorDependency> record) {
    return Restore(std::move(record), -1, -1);
}

// Puts a link back under the two ids it had, one for each side, and refuses if either is taken. An
// id of -1 asks for new ones.
int32_t QorDependenciesManager::Restore(std::unique_ptr<QorDependency> record, int32_t id, int32_t mirrorId) {
    if (record == nullptr || owner_ == nullptr)
        return -1;
    QorWorldNode* other = FindLinkedNode(record->GetOtherNodeId());
    if (other == nullptr || other == owner_)
        return -1;
    if (id >= 0 && (Holds(id) || other->GetDependencies().Holds(mirrorId)))
        return -1;
    if (FindOtherNode(other->GetId()) != nullptr)
        return LinkTo(*other, std::move(record), id, mirrorId);
    // Held out of the scene: both records start switched off, as its delete switched off the rest.
    QorDependency* outgoing = record.get();
    // The raw pointer stays good through the move, since filing moves only the owning pointer.
    // After a failure the record is gone, so the result is tested before the pointer is used.
    const int32_t linked = LinkTo(*other, std::move(record), id, mirrorId);
    if (linked < 0)
        return linked;
    outgoing->SetState(0);
    if (QorDependency* mirror = other->GetDependencies().FindIncoming(outgoing->GetLinkId()))
        mirror->SetState(0);
    return linked;
}

// Callers have checked the owner and found the other node through the world, so both owner_ and
// GetWorld() are set here.
int32_t QorDependenciesManager::LinkTo(QorWorldNode& other, std::unique_ptr<QorDependency> record, int32_t id,
                                       int32_t mirrorId) {
    if (WouldCloseCycle(other.GetId())) {
        if (QorMessageManager* bus = GetWorld()->GetBus())
            bus->PostStatusText(kLinkCycleText, 4);
        return -1;
    }

    // The mirror is a copy of the record that points back at the owner.
    std::unique_ptr<QorDependency> mirror = record->MakeCopy();
    mirror->SetOtherNodeId(owner_->GetId());
    QorDependency* outgoing = record.get();
    QorDependency* incoming = mirror.get();
    QorDependenciesManager& links = other.GetDependencies();
    // Both records are filed, each naming the other, or neither: a record left naming the link id
    // it was copied from would take another link's mirror with it when it goes.
    MakeRoom(outgoing_);
    // Room on both sides and both journal notes come before the first change, and Place and
    // PlaceAt do not throw, so a failure up to here leaves both nodes untouched.
    MakeRoom(links.incoming_);
    NoteNextId();
    links.NoteNextId();
    // Read before any id is taken, so that the catch below can put both counters back: 7 becomes 8
    // in Place and 7 again on failure.
    const int32_t nextBefore = nextId_;
    const int32_t otherNextBefore = links.nextId_;
    // Old ids are used only as a pair; if either is negative, both sides get new ones.
    const bool numbered = id >= 0 && mirrorId >= 0;
    int32_t outgoingId = id;
    int32_t incomingId = mirrorId;
    if (numbered) {
        PlaceAt(outgoing_, std::move(record), id);
        links.PlaceAt(links.incoming_, std::move(mirror), mirrorId);
    } else {
        outgoingId = Place(outgoing_, std::move(record));
        incomingId = links.Place(links.incoming_, std::move(mirror));
    }
    // Set crosswise, which needs both ids to be known: with outgoing record 7 here and incoming
    // record 3 there, the outgoing one names 3 and the incoming one names 7.
    incoming->SetLinkId(outgoingId);
    outgoing->SetLinkId(incomingId);
    try {
        // Both sides are filed and name each other by now, so a receiver of either message sees
        // the complete link.
        Send(QOR_MESSAGE_DEPENDENCY_ADDED);
        links.Send(QOR_MESSAGE_DEPENDENCY_ADDED);
    } catch (...) {
        // The caller never learns the id: the link goes again, numbers and all, unannounced.
        links.Unplace(links.incoming_, incoming);
        Unplace(outgoing_, outgoing);
        nextId_ = nextBefore;
        links.nextId_ = otherNextBefore;
        throw;
    }
    return outgoingId;
}

// The mirror goes first, because finding it takes the node id and link id held by the record. If
// the node or mirror is not found, the record is still removed.
void QorDependenciesManager::Unlink(int32_t id) {
    QorDependency* record = FindOutgoing(id);
    if (record == nullptr)
        return;
    // A deleted node keeps its mirrors for the undo of its delete: this one must not outlive the link.
    if (QorWorldNode* other = FindLinkedNode(record->GetOtherNodeId())) {
        QorDependenciesManager& links = other->GetDependencies();
        if (QorDependency* mirror = links.FindIncoming(record->GetLinkId()))
            links.RemoveIncoming(mirror);
    }
    RemoveOutgoing(record);
}

void QorDependenciesManager::UnlinkGivingBack(int32_t id) {
    const QorDependency* record = FindOutgoing(id);
    if (record == nullptr)
        return;
    // Read before Unlink deletes the record that holds them.
    const int32_t mirrorId = record->GetLinkId();
    QorWorldNode* other = FindLinkedNode(record->GetOtherNodeId());
    Unlink(id);
    // Lowers the counter only if no remaining record has this id or a higher one: with ids 1, 2, 3
    // and the counter at 4, unlinking 3 brings it back to 3, while unlinking 2 leaves it at 4.
    GiveBackIds(id);
    if (other != nullptr && other != owner_)
        other->GetDependencies().GiveBackIds(mirrorId);
}

// Searches from the start after each removal, since Unlink erases from this list and so
// invalidates the iterator.
void QorDependenciesManager::UnlinkAllTo(int32_t nodeId) {
    for (;;) {
        auto found = std::find_if(outgoing_.begin(), outgoing_.end(),
                                  [nodeId](const auto& r) { return r->GetOtherNodeId() == nodeId; });
        if (found == outgoing_.end())
            return;
        Unlink((*found)->GetId());
    }
}

// Ends links in both directions. Those of dependent nodes are ended from their side, where the
// outgoing record is, which also takes the mirror out of incoming_ here; the owner's own links
// follow.
void QorDependenciesManager::UnlinkAll() {
    if (owner_ == nullptr)
        return;
    const int32_t ownerId = owner_->GetId();
    // Each restart follows a removal, so the walk ends.
    size_t index = 0;
    while (index < incoming_.size()) {
        const size_t countBefore = incoming_.size();
        if (QorWorldNode* other = FindLinkedNode(incoming_[index]->GetOtherNodeId()))
            other->GetDependencies().UnlinkAllTo(ownerId);
        // One call can remove several records at different places, so the walk starts over after
        // any removal. A record whose node is not found, or has no matching link, is stepped over
        // and stays.
        index = incoming_.size() != countBefore ? 0 : index + 1;
    }
    while (!outgoing_.empty()) {
        QorDependency* record = outgoing_.front().get();
        // The search includes nodes held out of the scene, so that a deleted node coming back does
        // not bring a mirror of a link that is gone.
        if (QorWorldNode* other = FindLinkedNode(record->GetOtherNodeId())) {
            QorDependenciesManager& links = other->GetDependencies();
            if (QorDependency* mirror = links.FindIncoming(record->GetLinkId()))
                links.RemoveIncoming(mirror);
        }
        RemoveOutgoing(record);
    }
}

void QorDependenciesManager::Follow(QorWorldNode& node, bool withConstraints) {
    if (withConstraints)
        node.FollowConstraints();
    node.GetStack().Evaluate(nullptr);
}

// Evaluates the nodes that depend on the owner, each at most once per pass. A node with two links
// to the owner appears twice in the id list, and its pass mark makes the second turn skip it.
void QorDependenciesManager::EvaluateDependents(bool withConstraints) {
    if (incoming_.empty())
        return;
    QorWorld* world = GetWorld();
    if (world == nullptr)
        return;
    QorWorld::DependencyPass pass(*world);
    owner_->SetDependencyPass(pass.GetId());
    // By id, since an evaluation may change these lists or destroy nodes.
    std::vector<int32_t> dependents;
    dependents.reserve(incoming_.size());
    for (const auto& record : incoming_)
        dependents.push_back(record->GetOtherNodeId());
    for (int32_t id : dependents) {
        QorWorldNode* node = world->FindNode(id, false);
        if (node == nullptr || node->GetDependencyPass() == pass.GetId())
            continue;
        // Marked before the evaluation, so that one leading back to this node within the same pass
        // finds it done.
        node->SetDependencyPass(pass.GetId());
        Follow(*node, withConstraints);
    }
}

void QorDependenciesManager::UpdateDependents() {
    EvaluateDependents(true);
}

void QorDependenciesManager::EvaluateDependentStacks() {
    EvaluateDependents(false);
}

// Switches this node's records to and from nodeId, then evaluates the owner with its constraints,
// since what it depends on may have changed.
void QorDependenciesManager::SetStateForNode(int32_t nodeId, int32_t state) {
    for (const auto& record : outgoing_) {
        if (record->GetOtherNodeId() == nodeId)
            record->SetState(state);
    }
    for (const auto& record : incoming_) {
        if (record->GetOtherNodeId() == nodeId)
            record->SetState(state);
    }
    if (owner_ == nullptr)
        return;
    // Once per pass: a node linked to several nodes of a deleted subtree, or to one node more than
    // once, is evaluated once for the whole delete or undelete.
    QorWorld* world = GetWorld();
    // Without a world there is no pass to count against, so the owner is evaluated at once.
    if (world == nullptr) {
        Follow(*owner_, true);
        return;
    }
    QorWorld::DependencyPass pass(*world);
    if (owner_->GetDependencyPass() == pass.GetId())
        return;
    owner_->SetDependencyPass(pass.GetId());
    Follow(*owner_, true);
}

// Sets both ends of each link: this node's records directly, the other ends through
// SetStateForNode. Nodes held out of the scene are not reached and keep their states. The owner
// itself is not evaluated directly here.
void QorDependenciesManager::SetAllStates(int32_t state) {
    std::vector<int32_t> others;
    for (const RecordList* list : {&outgoing_, &incoming_}) {
        for (const auto& record : *list) {
            record->SetState(state);
            // Lists each node once, as SetStateForNode handles all of its records to the owner in
            // one call.
            if (std::find(others.begin(), others.end(), record->GetOtherNodeId()) == others.end())
                others.push_back(record->GetOtherNodeId());
        }
    }
    if (owner_ == nullptr)
        return;
    for (int32_t id : others) {
        if (QorWorldNode* other = FindOtherNode(id))
            other->GetDependencies().SetStateForNode(owner_->GetId(), state);
    }
}

void QorDependenciesManager::ActivateLinks() {
    SetAllStates(1);
}

void QorDependenciesManager::DeactivateLinks() {
    SetAllStates(0);
}

// Links the owner to the same nodes as the other manager's owner, keeping the record ids. The
// copied links get mirrors of their own on those nodes.
void QorDependenciesManager::CopyFrom(QorWorldNode* owner, const QorDependenciesManager& other) {
    // The outgoing links go with their mirrors, so that no node keeps a mirror of a link that no
    // longer exists; the incoming ones stay, since they belong to the nodes that depend on the
    // owner.
    while (!outgoing_.empty())
        Unlink(outgoing_.front()->GetId());
    // Changed only after the old links are gone, because Unlink finds their nodes through the old
    // owner's world.
    owner_ = owner;
    nextId_ = other.nextId_;
    forcedId_ = other.forcedId_;
    loading_ = false;
    for (const auto& source : other.outgoing_) {
        // Link hands out a passing id from the copied counter, replaced by the source's id below.
        // With source ids 2 and 5 and the counter at 6, the copies first get 6 and 7, then 2 and
        // 5, and the counter ends at 8.
        const int32_t linkedId = Link(source->MakeCopy());
        // A link whose node is not in the scene, is the new owner itself or would close a cycle is
        // left out of the copy.
        if (linkedId < 0)
            continue;
        QorDependency* copy = FindOutgoing(linkedId);
        copy->SetId(source->GetId());
        // The mirror was told the id Link gave; it must name the id the copy keeps.
        if (QorWorldNode* node = FindOtherNode(copy->GetOtherNodeId())) {
            if (QorDependency* mirror = node->GetDependencies().FindIncoming(copy->GetLinkId()))
                mirror->SetLinkId(copy->GetId());
        }
    }
}

// Sets the counter back to nextId, from 1 up to just below its present value, provided no record
// in either list has that id or a higher one. Otherwise nothing changes, so an id in use is not
// handed out twice.
void QorDependenciesManager::GiveBackIds(int32_t nextId) {
    if (nextId < 1 || nextId >= nextId_)
        return;
    for (const RecordList* list : {&outgoing_, &incoming_}) {
        for (const auto& record : *list) {
            if (record->GetId() >= nextId)
                return;
        }
    }
    nextId_ = nextId;
}

// Records to nodes held out of the scene are not written. GetSaveSize, the stored counts and the
// write loop all have to ask this, or the chunk's length and content would disagree.
bool QorDependenciesManager::IsSaved(const QorDependency& record) const {
    const QorWorld* world = GetWorld();
    return world == nullptr || !world->IsHeldOutOfScene(record.GetOtherNodeId());
}

int32_t QorDependenciesManager::GetSaveSize(int flags) const {
    // Header (8), two list counts (4 each) and the next id (4); each saved record adds its id (4)
    // and its own chunk.
    int32_t size = 20;
    for (const RecordList* list : {&outgoing_, &incoming_}) {
        for (const auto& record : *list) {
            if (IsSaved(*record))
                size += 4 + record->GetSaveSize(flags);
        }
    }
    return size;
}

// Writes the outgoing list, the incoming list and the next id, the order in which Load reads them.
int QorDependenciesManager::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kManagerTag, QorDependenciesManager::GetSaveSize(0));
    for (const RecordList* list : {&outgoing_, &incoming_}) {
        const auto saved = std::count_if(list->begin(), list->end(), [this](const auto& r) { return IsSaved(*r); });
        offset = QorChunk::WriteInt32(buffer, offset, static_cast<int32_t>(saved));
        for (const auto& record : *list) {
            if (!IsSaved(*record))
                continue;
            offset = QorChunk::WriteInt32(buffer, offset, record->GetId());
            offset = record->Save(buffer, offset);
        }
    }
    return QorChunk::WriteInt32(buffer, offset, nextId_);
}

// Adds the stored records to those already here. All reading and id checks come before the first
// record is filed, so a damaged chunk or a repeated id leaves the lists as they were. No mirrors
// are made, since each node's chunk stores its own side of a link.
int QorDependenciesManager::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kManagerTag, header, chunk, next))
        return next;
    std::vector<LoadedRecord> outgoing;
    std::vector<LoadedRecord> incoming;
    int32_t storedNextId = 1;
    next = ReadRecords(chunk, next, outgoing);
    next = ReadRecords(chunk, next, incoming);
    next = QorChunk::ReadInt32(chunk, next, storedNextId);
    if (next < 0)
        return QOR_LOAD_FAILED;

    // Ids are one sequence over both lists, and records are found by id.
    std::unordered_set<int32_t> ids;
    for (const auto& existing : outgoing_)
        ids.insert(existing->GetId());
    for (const auto& existing : incoming_)
        ids.insert(existing->GetId());
    int32_t highest = 0;
    for (const std::vector<LoadedRecord>* list : {&outgoing, &incoming}) {
        for (const LoadedRecord& loaded : *list) {
            // Fails on an id used twice in the chunk, in one list or across both, and on one that
            // a record already here has.
            if (!ids.insert(loaded.id).second)
                return QOR_LOAD_FAILED;
            highest = std::max(highest, loaded.id);
        }
    }

    // While this is set, Place uses forcedId_ instead of the counter and NoteNextId does nothing;
    // the added messages are still sent.
    loading_ = true;
    for (LoadedRecord& loaded : outgoing) {
        forcedId_ = loaded.id;
        AddOutgoing(std::move(loaded.record));
    }
    for (LoadedRecord& loaded : incoming) {
        forcedId_ = loaded.id;
        AddIncoming(std::move(loaded.record));
    }
    loading_ = false;
    // Raises a stored counter that is too low: stored 4 with highest id 6 gives 7. At INT32_MAX
    // adding 1 would overflow, so the stored value is taken as it is.
    nextId_ = highest < INT32_MAX ? std::max(storedNextId, highest + 1) : storedNextId;
    return header.end;
}
