/*
 * Keeps a node's constraints in order, gives them their ids, runs them and stores them. All
 * additions pass through Insert, which sets the id, takes the list's reference and announces the
 * change; removals pass through Remove, which gives a reference back. Load and CopyFrom build on
 * that path but have to keep existing ids, so each steers the id counter in its own way. The lock
 * is taken separately for each access to the list, so constraints are evaluated and messages sent
 * without these methods holding it.
 */
#include "scene/QorConstrainManager.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrain.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <unordered_set>
#include <utility>

namespace {

// Id, type code and at least a chunk header.
constexpr int kConstrainManagerMinEntrySize = 16;

// Only the pointers are kept, so a list has to outlive its use here. The first takes precedence
// over the second, and both may be null.
std::atomic<const QorConstrainDescriptorList*> gDescriptors{nullptr};
std::atomic<const QorConstrainDescriptorList*> gBuiltInDescriptors{nullptr};

// Releases what a failed load made. The link ids they read name the node's records, which are
// not theirs to remove.
void ReleaseAll(std::vector<std::pair<int32_t, QorConstrain*>>& loaded) {
    for (auto& entry : loaded) {
        entry.second->DetachLinks();
        // These constraints never went through Insert, so the list's reference was never taken.
        // One is added here for Release to have something to give back.
        entry.second->AddRef();
        entry.second->Release();
    }
    loaded.clear();
}

} // namespace

QorConstrainManager::QorConstrainManager(QorWorldNode* owner) : owner_(owner) {}

QorConstrainManager::~QorConstrainManager() {
    RemoveAll();
}

void QorConstrainManager::SetDescriptors(const QorConstrainDescriptorList* descriptors) {
    gDescriptors.store(descriptors);
}

void QorConstrainManager::SetBuiltInDescriptors(const QorConstrainDescriptorList* descriptors) {
    gBuiltInDescriptors.store(descriptors);
}

const QorConstrainDescriptorList& QorConstrainManager::GetDescriptors() {
    if (const QorConstrainDescriptorList* descriptors = gDescriptors.load())
        return *descriptors;
    if (const QorConstrainDescriptorList* descriptors = gBuiltInDescriptors.load())
        return *descriptors;
    // Lets the function return a valid reference even when neither list has been set.
    static const QorConstrainDescriptorList empty;
    return empty;
}

// --- The list ---

int32_t QorConstrainManager::GetCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return static_cast<int32_t>(constraints_.size());
}

QorConstrain* QorConstrainManager::GetAt(int index) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return index >= 0 && index < static_cast<int>(constraints_.size()) ? constraints_[static_cast<size_t>(index)]
                                                                       : nullptr;
}

QorConstrain* QorConstrainManager::FindById(int32_t id) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (QorConstrain* constraint : constraints_) {
        if (constraint->GetId() == id)
            return constraint;
    }
    return nullptr;
}

int32_t QorConstrainManager::IndexOf(const QorConstrain* constraint) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = std::find(constraints_.begin(), constraints_.end(), constraint);
    return found != constraints_.end() ? static_cast<int32_t>(found - constraints_.begin()) : -1;
}

void QorConstrainManager::Send(int32_t messageId) const {
    // An owner that is missing, or has no world or no bus, makes the message drop silently; the
    // change to the list takes place all the same.
    QorWorld* world = owner_ != nullptr ? owner_->GetWorld() : nullptr;
    QorMessageManager* bus = world != nullptr ? world->GetBus() : nullptr;
    if (bus != nullptr)
        bus->Send(kSenderName, messageId, kBroadcastParam, owner_->GetId());
}

void QorConstrainManager::Insert(QorConstrain* constraint, int index) {
    if (constraint == nullptr)
        return;
    // While loading, the counter stands still and Load moves it itself; otherwise each insertion
    // uses up one id, and ids of removed constraints are not handed out again.
    constraint->SetId(loading_ ? forcedId_ : nextId_++);
    constraint->AddRef();
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // In a list of three, index 1 puts the constraint second, while 3 and also -1 put it at
        // the end.
        if (index >= 0 && index < static_cast<int>(constraints_.size()))
            constraints_.insert(constraints_.begin() + index, constraint);
        else
            constraints_.push_back(constraint);
    }
    Send(QOR_MESSAGE_CONSTRAIN_ADDED);
}

void QorConstrainManager::Append(QorConstrain* constraint) {
    Insert(constraint, GetCount());
}

void QorConstrainManager::Remove(QorConstrain* constraint) {
    if (constraint == nullptr)
        return;
    if (IndexOf(constraint) >= 0) {
        // Sent while the constraint is still in the list, so a receiver can still find it there.
        Send(QOR_MESSAGE_CONSTRAIN_DELETED);
        std::lock_guard<std::recursive_mutex> guard(lock_);
        constraints_.erase(std::find(constraints_.begin(), constraints_.end(), constraint));
    }
    constraint->Release();
}

void QorConstrainManager::RemoveAll() {
    // Works from the end until GetAt(-1) on the empty list returns null, which ends the loop.
    while (QorConstrain* last = GetAt(GetCount() - 1))
        Remove(last);
}

void QorConstrainManager::MoveUp(QorConstrain* constraint) {
    // IndexOf takes the same lock again, which works because the mutex is recursive. Holding it
    // throughout keeps the index valid until the swap.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int32_t index = IndexOf(constraint);
    if (index >= 1)
        std::swap(constraints_[static_cast<size_t>(index)], constraints_[static_cast<size_t>(index - 1)]);
}

void QorConstrainManager::MoveDown(QorConstrain* constraint) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int32_t index = IndexOf(constraint);
    if (index >= 0 && index + 1 < static_cast<int32_t>(constraints_.size()))
        std::swap(constraints_[static_cast<size_t>(index)], constraints_[static_cast<size_t>(index + 1)]);
}

// --- Evaluation and time ---

bool QorConstrainManager::HasKeyAt(double time) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (GetAt(i)->HasKeyAt(time))
            return true;
    }
    return false;
}

void QorConstrainManager::EvaluateAll() {
    // Counts passes, not constraints: an empty list or one with everything disabled still adds
    // one.
    ++evaluationCount_;
    for (int i = 0; i < GetCount(); ++i) {
        QorConstrain* constraint = GetAt(i);
        if (constraint->IsEnabled())
            constraint->Evaluate();
    }
}

void QorConstrainManager::ApplyAtTime(double time) {
    // All animated values are set before the first constraint is evaluated. Disabled constraints
    // take their values too, though EvaluateAll then passes over them.
    for (int i = 0; i < GetCount(); ++i) {
        QorConstrain* constraint = GetAt(i);
        if (constraint->IsAnimated())
            constraint->ApplyAtTime(time);
    }
    EvaluateAll();
}

void QorConstrainManager::ActivateAll() {
    for (int i = 0; i < GetCount(); ++i)
        GetAt(i)->ActivateLinks();
}

void QorConstrainManager::DeactivateAll() {
    for (int i = 0; i < GetCount(); ++i)
        GetAt(i)->DeactivateLinks();
}

// --- Copies ---

void QorConstrainManager::CopyFrom(QorWorldNode* owner, const QorConstrainManager& source) {
    if (&source == this)
        return;
    // The node has already replaced its outgoing links with copies of the source's, under the
    // same ids: the old constraints' ids may now name those copies, so they must not unlink.
    for (int i = 0; i < GetCount(); ++i)
        GetAt(i)->DetachLinks();
    RemoveAll();
    owner_ = owner;
    nextId_ = source.nextId_;
    forcedId_ = source.forcedId_;
    loading_ = false;
    for (int i = 0; i < source.GetCount(); ++i) {
        const QorConstrain* original = source.GetAt(i);
        QorConstrain* clone = original->Clone(this);
        // Append draws an id from the counter, and the line after it puts the original one back.
        // With source ids 2 and 5 and a next id of 6, the clones briefly get 6 and 7, end as 2 and
        // 5, and the counter is set back to 6 after the loop.
        Append(clone);
        clone->SetId(original->GetId());
    }
    // The copies took the source's ids, so the counter goes on from where the source's stands.
    nextId_ = source.nextId_;
    EvaluateAll();
}

QorConstrainManager* QorConstrainManager::Clone(QorWorldNode* owner) const {
    auto* copy = new QorConstrainManager(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// --- Chunk ---

int32_t QorConstrainManager::GetSaveSize(int flags) const {
    // 8 bytes of header and 4 of count; each entry adds 4 for the id and 4 for the type code
    // before its own chunk. Two constraints of 100 bytes make 12 + 2 * 108 = 228.
    int32_t size = 12;
    for (int i = 0; i < GetCount(); ++i)
        size += 8 + GetAt(i)->GetSaveSize(flags);
    return size;
}

int QorConstrainManager::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorConstrainManager::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const QorConstrain* constraint = GetAt(i);
        offset = QorChunk::WriteInt32(buffer, offset, constraint->GetId());
        offset = QorChunk::WriteInt32(buffer, offset, constraint->GetTypeId());
        offset = constraint->Save(buffer, offset);
    }
    return offset;
}

int QorConstrainManager::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kChunkTag, header, chunk, next))
        return next;

    const QorConstrainDescriptorList& descriptors = GetDescriptors();
    std::vector<std::pair<int32_t, QorConstrain*>> loaded;
    std::vector<int32_t> skipped;
    std::unordered_set<int32_t> ids;
    // Load adds to what the list already holds, so a stored id must differ from the present ones
    // as well as from the others in the chunk.
    for (int i = 0; i < GetCount(); ++i)
        ids.insert(GetAt(i)->GetId());
    int32_t count = 0;
    next = QorChunk::ReadCount(chunk, next, count, kConstrainManagerMinEntrySize);
    for (int32_t i = 0; i < count && next >= 0; ++i) {
        int32_t id = 0;
        int32_t typeCode = 0;
        QorChunkHeader entry;
        if ((next = QorChunk::ReadInt32(chunk, next, id)) < 0 ||
            (next = QorChunk::ReadInt32(chunk, next, typeCode)) < 0 || QorChunk::ReadHeader(chunk, next, entry) < 0) {
            next = QOR_LOAD_FAILED;
            break;
        }
        const QorConstrainDescriptor* descriptor = descriptors.FindByTypeId(typeCode);
        QorConstrain* constraint = descriptor != nullptr ? descriptor->Create(this) : nullptr;
        if (constraint == nullptr) {
            skipped.push_back(typeCode);
            next = entry.end;
            continue;
        }
        // Noted before the checks, so that a constraint refused by them is released with the rest.
        loaded.emplace_back(id, constraint);
        // Two constraints of one id could not be told apart by undo records or the side bar; the
        // highest id must leave room for the next one.
        if (!ids.insert(id).second || id == std::numeric_limits<int32_t>::max() ||
            constraint->Load(chunk.Limit(entry.end), next) < 0) {
            next = QOR_LOAD_FAILED;
            break;
        }
        // Goes by the entry's stated length, not by where the constraint stopped reading, so the
        // next entry is found even when some bytes were left over.
        next = entry.end;
    }
    if (next < 0) {
        ReleaseAll(loaded);
        return QOR_LOAD_FAILED;
    }

    loading_ = true;
    // From here on nothing can fail by a bad chunk. A next id of 4 becomes 10 after a loaded id of
    // 9, but stays 4 after a loaded id of 2.
    for (auto& [id, constraint] : loaded) {
        forcedId_ = id;
        Append(constraint);
        nextId_ = std::max(nextId_, id + 1);
    }
    loading_ = false;
    // Replaced only by a load that succeeds; a failed one leaves the earlier codes in place.
    skippedTypeCodes_ = std::move(skipped);
    return header.end;
}
