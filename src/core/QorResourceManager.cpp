/*
 * Files reference-counted resources under integer ids and finds them by id, by name, or by kind
 * and index. File and Unfile keep the id buckets, the name index and the kind lists in step for a
 * single resource, pausing the reader threads first; Add, Replace, Remove and Load work through
 * them and announce the change on the message bus. Clear and Swap change the indexes in bulk. Load
 * reads the whole chunk before it files the records, so a damaged one can be dropped again. New
 * resources and parameter blocks come from registered factories, with the base classes as
 * fallback.
 */
#include "core/QorResourceManager.h"

#include "core/QorChunkTags.h"
#include "core/QorMessageIds.h"
#include "core/QorReaderPause.h"
#include "core/QorReserveMore.h"
#include "core/QorResource.h"
#include "core/QorResourceParameters.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <unordered_set>

namespace {

constexpr int32_t kFirstRegisteredKind = QorResource::kCamera;
constexpr int32_t kLastRegisteredKind = QorResource::kCurves;

// Indexed by kind itself. The entries are atomic, so a lookup on one thread during a registration
// on another reads either the old pointer or the new one.
std::array<std::atomic<QorResourceFactory>, kLastRegisteredKind + 1> g_kindFactories{};
std::array<std::atomic<QorResourceFixUp>, kLastRegisteredKind + 1> g_kindFixUps{};
// Indexed by (tag - 0x1400) / 0x10: the blocks 0x1410, 0x1420 and 0x1430.
std::array<std::atomic<QorParameterBlockFactory>, 4> g_blockFactories{};

// A tag outside these three gives -1, which makes RegisterParameterBlock refuse it and
// CreateParameterBlock fall back to the base block.
int BlockIndex(uint16_t tag) {
    switch (tag) {
    case QOR_CHUNK_TEXTURE_FILTER_PARAMETERS:
        return 1;
    case QOR_CHUNK_SHADER_DATA:
        return 2;
    case QOR_CHUNK_MATERIAL_DATA:
        return 3;
    default:
        return -1;
    }
}

// A record's smallest form: id, kind and a chunk header.
constexpr int kMinRecordSize = 16;

} // namespace

QorResourceManager::QorResourceManager(QorMessageManager* bus)
    : bus_(bus), sender_("QorResourceManager"), buckets_(static_cast<size_t>(kBucketCount)) {}

QorResourceManager::~QorResourceManager() {
    Clear();
}

// Negative ids share bucket 0. For the others the mask keeps the low 14 bits: id 0 gives 1131, id
// 1 gives 114268 & 0x3FFF = 15964. The multiplier is odd, so 16,384 consecutive ids fall into as
// many different buckets. FindByName chooses among equal names by bucket order, so another formula
// would change its answers.
int32_t QorResourceManager::GetBucket(int32_t id) {
    if (id < 0)
        return 0;
    return static_cast<int32_t>((static_cast<uint32_t>(id) * 113137u + 1131u) & 0x3FFFu);
}

int32_t QorResourceManager::Add(QorResource* resource) {
    if (resource == nullptr)
        return -1;
    // An Add made while a record is being read gets that record's id instead of a fresh one. The
    // resource is noted, so that a Load that fails later can take it out again.
    if (loading_) {
        const int32_t id = AddWithId(resource, forcedId_);
        if (resource->manager_ == this)
            addedWhileLoading_.push_back(resource);
        return id;
    }
    // A refused word's result is filed again under an id a result lost in the word.
    if ((reuseFreed_ || ReuseInTakeBack::Active()) && !resource->IsPersistent()) {
        // The lowest lost id goes first: after 7 and 5 were freed, the next two results get 5 and
        // then 7. When the lowest is in use again, the result takes a fresh id below.
        const auto lowest = std::min_element(freedResults_.begin(), freedResults_.end());
        if (lowest != freedResults_.end() && FindFiled(*lowest) == nullptr) {
            const int32_t id = *lowest;
            const int32_t filed = AddWithId(resource, id);
            // An id whose filing was refused stays in the list for a later result.
            if (filed == id)
                freedResults_.erase(lowest);
            return filed;
        }
    }
    // Ids are never handed out twice: once the last one is gone, nothing more is filed.
    if (nextId_ == INT32_MAX)
        return -1;
    // Counted up before the filing is announced, so a listener that adds a resource of its own
    // during the notice gets a different id. A resource that AddWithId refuses uses up its id as
    // well.
    const int32_t id = nextId_++;
    return AddWithId(resource, id);
}

// Notes nest. Each one keeps the limit and the reuse flag of the note around it and puts them back
// at its end, so notes must end in the reverse order of their making. The limit is the next id at
// this moment: Remove notes only ids below it, not those of resources added since.
QorResourceManager::FreedResultsNote::FreedResultsNote(QorResourceManager& manager)
    : manager_(manager), below_(manager.nextId_), outerBelow_(manager.freedBelow_), outerReuse_(manager.reuseFreed_) {
    size_t filed = 0;
    for (const QorRankedList<QorResource>& list : manager.kindLists_)
        filed += static_cast<size_t>(list.GetCount());
    // Only ids filed now are noted: this is room for every one of them. Grown by doubling: each line
    // of a long script takes a note while the run's own note keeps what its lines freed.
    QorReserveMore(manager.freedResults_, filed);
    // Changed only after the reservation, which can throw: the destructor does not run for a
    // constructor that failed, so nothing would set the count and the limit back.
    ++manager.freedNotes_;
    manager.freedBelow_ = below_;
}

QorResourceManager::FreedResultsNote::~FreedResultsNote() {
    manager_.reuseFreed_ = outerReuse_;
    manager_.freedBelow_ = outerBelow_;
    // The freed ids are kept until the outermost note ends, so an outer note can still reuse what
    // was lost under an inner one.
    if (--manager_.freedNotes_ == 0)
        manager_.freedResults_.clear();
}

void QorResourceManager::FreedResultsNote::Reuse() {
    manager_.reuseFreed_ = true;
}

namespace {
// Main thread only, as the history is.
thread_local int gReuseInTakeBack = 0;
} // namespace

// A count rather than a flag, so that the end of an inner scope does not switch reuse off for the
// outer one.
QorResourceManager::ReuseInTakeBack::ReuseInTakeBack() {
    ++gReuseInTakeBack;
}

QorResourceManager::ReuseInTakeBack::~ReuseInTakeBack() {
    --gReuseInTakeBack;
}

bool QorResourceManager::ReuseInTakeBack::Active() {
    return gReuseInTakeBack > 0;
}

// Takes the id as given: it does not check that the id is free, nor move nextId_, which Load and
// TakeFiled do for themselves. A resource filed in another manager is refused with -1, because a
// resource has room for the place of one filing only.
int32_t QorResourceManager::AddWithId(QorResource* resource, int32_t id) {
    if (resource == nullptr || (resource->manager_ != nullptr && resource->manager_ != this))
        return -1;
    // Filed once only: an earlier filing goes and its reference is the new one's. A fresh one
    // takes its reference once filed, so that a filing that runs out of memory leaves it to the
    // caller as it was given.
    const bool wasFiled = resource->manager_ == this;
    if (wasFiled)
        Unfile(resource);
    File(resource, id);
    if (!wasFiled)
        resource->AddRef();
    try {
        Send(QOR_MESSAGE_RESOURCE_ADDED, id);
    } catch (const std::bad_alloc&) {
        // A listener that ran out misses the notice; the resource is filed all the same.
    }
    return id;
}

QorResource* QorResourceManager::FindFiled(int32_t id) const {
    if (id < 0)
        return nullptr;
    const std::vector<BucketEntry>& bucket = buckets_[static_cast<size_t>(GetBucket(id))];
    // Searched from the back, so that of two entries with the same id the one filed last is found.
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
        if (it->id == id)
            return it->resource;
    }
    return nullptr;
}

// An id not filed here is looked for in the outer manager, which may ask its own in turn; a
// resource filed here hides an outer one of the same id. Without addReference the pointer is only
// borrowed and lasts as long as somebody else holds the resource.
QorResource* QorResourceManager::Find(int32_t id, bool addReference) const {
    QorResource* found = FindFiled(id);
    if (found == nullptr)
        return outer_ != nullptr ? outer_->Find(id, addReference) : nullptr;
    if (addReference)
        found->AddRef();
    return found;
}

// The outer manager is not owned and must outlive its use here. Ids handed out from now on start
// at firstId or above: with nextId_ at 1 and firstId 1000, the next Add gives 1000. A next id that
// is already higher stays, and Clear goes back to firstId_.
void QorResourceManager::SetOuter(const QorResourceManager* outer, int32_t firstId) {
    outer_ = outer;
    firstId_ = std::max(firstId, 1);
    nextId_ = std::max(nextId_, firstId_);
}

void QorResourceManager::IndexName(QorResource* resource) {
    const QorString& name = resource->GetName();
    const std::string_view key(name.GetBuffer(), static_cast<size_t>(name.GetLength()));
    // Found without making a string: a name whose room was made ahead costs no allocation.
    auto named = names_.find(key);
    if (named == names_.end())
        named = names_.emplace(std::string(key), std::vector<QorResource*>()).first;
    named->second.push_back(resource);
    // The position is kept in the resource so that UnindexName can take it out without searching a
    // long list of equal names.
    resource->nameSlot_ = named->second.size() - 1;
}

// The name must be the one the resource was indexed under; after a rename that is the previous
// name, which Renamed passes in.
void QorResourceManager::UnindexName(QorResource* resource, const QorString& name) {
    auto found = names_.find(std::string_view(name.GetBuffer(), static_cast<size_t>(name.GetLength())));
    if (found == names_.end())
        return;
    std::vector<QorResource*>& named = found->second;
    const size_t slot = resource->nameSlot_;
    // A position that holds another resource means this one is not indexed under the name, and the
    // list is left alone.
    if (slot >= named.size() || named[slot] != resource)
        return;
    // The last entry fills the gap: taking A out of A, B, C leaves C, B, with C's position
    // corrected to 0. The order may change freely, because FindByName goes by the buckets and not
    // by this list.
    named[slot] = named.back();
    named[slot]->nameSlot_ = slot;
    named.pop_back();
    if (named.empty())
        names_.erase(found);
}

void QorResourceManager::Renamed(QorResource* resource, const QorString& previous) {
    // A resource filed under id -1 is in no bucket and so not in the name index either; there is
    // nothing to move.
    if (resource->manager_ != this || !resource->inBucket_)
        return;
    QorReaderPause::PauseAll();
    UnindexName(resource, previous);
    IndexName(resource);
}

// Unlike Find, this does not ask the outer manager.
QorResource* QorResourceManager::FindByName(const QorString& name, bool addReference) const {
    // The last match in bucket order. The index of names gives the last bucket holding a match
    // without a walk of all 16,384 buckets (nearly all empty) or of every resource, which every
    // material lookup of an import made.
    int32_t lastBucket = -1;
    auto named = names_.find(std::string_view(name.GetBuffer(), static_cast<size_t>(name.GetLength())));
    if (named != names_.end())
        for (const QorResource* resource : named->second)
            lastBucket = std::max(lastBucket, GetBucket(resource->filedId_));
    QorResource* found = nullptr;
    if (lastBucket >= 0) {
        // Walked to its end on purpose: among equal names in this bucket the one filed last is
        // returned.
        for (const BucketEntry& entry : buckets_[static_cast<size_t>(lastBucket)]) {
            if (entry.resource->GetName() == name)
                found = entry.resource;
        }
    }
    if (found != nullptr && addReference)
        found->AddRef();
    return found;
}

// Returns the kind's cursor, emptied first if the kind's list or any visibility has changed since
// it was set. The caller must hold cursorLock_ and pass a valid kind. The visibility count is
// shared by the kinds, so hiding a light also restarts the walk of the cameras.
QorResourceManager::VisibleCursor& QorResourceManager::CurrentCursor(int32_t kind) const {
    VisibleCursor& cursor = visibleCursors_[static_cast<size_t>(kind)];
    const uint64_t listChanges = kindLists_[static_cast<size_t>(kind)].GetChangeCount();
    const uint64_t visibilityChanges = visibilityChanges_.load(std::memory_order_relaxed);
    if (cursor.listChanges != listChanges || cursor.visibilityChanges != visibilityChanges) {
        cursor = VisibleCursor();
        cursor.listChanges = listChanges;
        cursor.visibilityChanges = visibilityChanges;
    }
    return cursor;
}

int32_t QorResourceManager::GetCount(int32_t kind, bool includeHidden) const {
    const QorRankedList<QorResource>* list = KindList(kind);
    if (list == nullptr)
        return 0;
    if (includeHidden)
        return list->GetCount();
    std::lock_guard<std::mutex> lock(cursorLock_);
    VisibleCursor& cursor = CurrentCursor(kind);
    // A negative count means not known yet. It is filled in here, or by GetByType when a walk
    // reaches the end of the list.
    if (cursor.count < 0) {
        int32_t count = 0;
        list->ForEach([&count](const QorResource* resource) {
            if (!resource->IsHidden())
                ++count;
        });
        cursor.count = count;
    }
    return cursor.count;
}

QorResource* QorResourceManager::GetByType(int32_t kind, int32_t index, bool addReference, bool includeHidden) const {
    const QorRankedList<QorResource>* list = KindList(kind);
    if (list == nullptr || index < 0)
        return nullptr;
    QorResource* found = nullptr;
    if (includeHidden) {
        found = list->GetAt(index);
    } else {
        std::lock_guard<std::mutex> lock(cursorLock_);
        VisibleCursor& cursor = CurrentCursor(kind);
        if (cursor.index >= 0 && index == cursor.index) {
            // Once the number of visible resources is known, an index at or past it gives null
            // without another walk.
            found = list->GetSlot(cursor.slot);
        } else if (cursor.count < 0 || index < cursor.count) {
            // From the cursor when it lies before the index, else from the head.
            int32_t visible = 0;
            int32_t slot = 0;
            // With the cursor on index 4 in slot 9, a request for index 6 goes on at slot 10 with
            // visible number 5. Asking for 0, 1, 2 and so on therefore passes over the list once
            // in total, not once per call.
            if (cursor.index >= 0 && index > cursor.index) {
                visible = cursor.index + 1;
                slot = cursor.slot + 1;
            }
            for (const int32_t slots = list->GetSlotCount(); slot < slots; ++slot) {
                QorResource* resource = list->GetSlot(slot);
                if (resource == nullptr || resource->IsHidden())
                    continue;
                if (visible == index) {
                    found = resource;
                    break;
                }
                ++visible;
            }
            if (found != nullptr) {
                cursor.index = index;
                cursor.slot = slot;
            } else {
                // The walk ran off the end, so visible is now the full number of visible
                // resources, also when it started from the cursor.
                cursor.count = visible;
            }
        }
    }
    if (found != nullptr && addReference)
        found->AddRef();
    return found;
}

// The pointers carry no references, and the list is a snapshot: later filings or changes of
// visibility do not show in it.
std::vector<QorResource*> QorResourceManager::GetVisible(int32_t kind) const {
    std::vector<QorResource*> visible;
    if (const QorRankedList<QorResource>* list = KindList(kind)) {
        visible.reserve(static_cast<size_t>(list->GetCount()));
        list->ForEach([&visible](QorResource* resource) {
            if (!resource->IsHidden())
                visible.push_back(resource);
        });
    }
    return visible;
}

bool QorResourceManager::Replace(QorResource* resource, int32_t id) {
    if (resource == nullptr || (resource->manager_ != nullptr && resource->manager_ != this))
        return false;
    QorResource* old = nullptr;
    for (const BucketEntry& entry : buckets_[static_cast<size_t>(GetBucket(id))]) {
        if (entry.id == id) {
            old = entry.resource;
            break;
        }
    }
    if (old == nullptr)
        return false;

    // Filing the same resource again moves it to the list of its present kind, if that has
    // changed. The extra reference keeps it alive while listeners hear of the deletion; after the
    // Release the manager's own reference carries over to the new filing.
    if (resource == old) {
        resource->AddRef();
        Send(QOR_MESSAGE_RESOURCE_DELETED, id);
        Unfile(old);
        old->Release();
        File(resource, id);
        Send(QOR_MESSAGE_RESOURCE_ADDED, id);
        return true;
    }
    // One filed here under another id leaves it, held meanwhile; a fresh one takes its reference
    // once filed, so that a filing that runs out of memory leaves it to the caller as it was given.
    const bool moved = resource->manager_ == this;
    // The reference of the earlier filing becomes that of the new one, which is why only a fresh
    // resource gets an AddRef further down.
    if (moved) {
        resource->AddRef();
        Unfile(resource);
        resource->Release();
    }
    // Sent while the old resource is still filed, so a listener can look it up under the id;
    // Remove sends its notice only after the resource has left.
    Send(QOR_MESSAGE_RESOURCE_DELETED, id);
    // The new one is filed before the old one leaves: a filing that runs out of memory leaves the
    // old one under the id, where its stage finds it, rather than the id lost to both.
    try {
        File(resource, id);
    } catch (const std::bad_alloc&) {
        // The deletion has already been announced, so listeners are told that the id is there
        // again before the error goes on to the caller.
        try {
            Send(QOR_MESSAGE_RESOURCE_ADDED, id);
        } catch (const std::bad_alloc&) {
            // A listener that ran out misses the notice; the old one is filed all the same.
        }
        throw;
    }
    if (!moved)
        resource->AddRef();
    Unfile(old);
    old->Release();
    Send(QOR_MESSAGE_RESOURCE_ADDED, id);
    return true;
}

bool QorResourceManager::Remove(int32_t id) {
    // Only resources filed here are removed; one that Find would get from the outer manager gives
    // false.
    QorResource* resource = FindFiled(id);
    if (resource == nullptr)
        return false;
    // Reserved when the note was taken: noting takes no memory.
    if (freedNotes_ > 0 && id < freedBelow_ && !resource->IsPersistent() &&
        freedResults_.size() < freedResults_.capacity())
        freedResults_.push_back(id);
    Unfile(resource);
    // Out of the manager whatever the notice meets: the removal is whole before anyone hears of it.
    const struct Releaser {
        QorResource* held;
        ~Releaser() { held->Release(); }
    } release{resource};
    // The resource lives through this notice: the reference is dropped when release leaves the
    // scope, also when a listener throws.
    Send(QOR_MESSAGE_RESOURCE_DELETED, id);
    return true;
}

// Deletes the resource whatever its reference count, and sends no notice. Setting the kind first
// does not mislead Unfile, which goes by the filedKind_ stored at filing.
void QorResourceManager::Detach(QorResource* resource) {
    if (resource == nullptr)
        return;
    resource->SetKind(QorResource::kDeleted);
    Unfile(resource);
    delete resource;
}

// For a resource that is in no manager; a filed one must go through Detach, or the lists would
// keep a pointer to freed memory.
bool QorResourceManager::DestroyResource(QorResource* resource) {
    if (resource != nullptr) {
        resource->SetKind(QorResource::kDeleted);
        delete resource;
    }
    return true;
}

// Must count exactly what Save writes: 8 bytes of header and 4 for the next id, 4 per kind list
// for its count, and for each visible persistent resource 8 for id and kind plus its own chunk. A
// resource of 100 bytes thus adds 108. The sum is kept in 64 bits so that it cannot wrap before
// the check at the end.
int32_t QorResourceManager::GetSaveSize(int flags) const {
    int64_t size = 12;
    bool storable = true;
    for (const QorRankedList<QorResource>& list : kindLists_) {
        size += 4;
        list.ForEach([&size, &storable, flags](const QorResource* resource) {
            if (!resource->IsHidden() && resource->IsPersistent()) {
                const int32_t own = resource->GetSaveSize(flags);
                storable = storable && own >= 0;
                size += 8 + int64_t{own};
            }
        });
    }
    // -1 when the chunk cannot be stored, never a wrapped size.
    return storable && size <= INT32_MAX ? static_cast<int32_t>(size) : -1;
}

int QorResourceManager::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_RESOURCE_MANAGER, QorResourceManager::GetSaveSize(0));
    for (int32_t kind = 0; kind < kKindListCount; ++kind) {
        const QorRankedList<QorResource>& list = kindLists_[static_cast<size_t>(kind)];
        // The count stands before the records in the chunk, so the list is walked twice; both
        // walks must apply the same test, or Load would read the wrong number of records.
        int32_t count = 0;
        list.ForEach([&count](const QorResource* resource) {
            if (!resource->IsHidden() && resource->IsPersistent())
                ++count;
        });
        offset = QorChunk::WriteInt32(buffer, offset, count);
        list.ForEach([&offset, buffer, kind](const QorResource* resource) {
            if (resource->IsHidden() || !resource->IsPersistent())
                return;
            // Id and kind are taken from the filing, not from the resource, whose own values may
            // have changed since. One whose kind was out of range sits in list 0 and is stored as
            // kind 0.
            offset = QorChunk::WriteInt32(buffer, offset, resource->filedId_);
            offset = QorChunk::WriteInt32(buffer, offset, kind);
            const QorChunk::WriteOwner owner(resource);
            offset = resource->Save(buffer, offset);
        });
    }
    return QorChunk::WriteInt32(buffer, offset, GetSavedNextId());
}

// Saves the visible persistent resources one after another to the start of the same buffer, each
// over the one before, so no complete chunk is left at the end. Those with a size of 0 or less are
// passed over.
void QorResourceManager::SaveEachResource(std::vector<uint8_t>& scratch) const {
    for (const QorRankedList<QorResource>& list : kindLists_) {
        list.ForEach([&scratch](const QorResource* resource) {
            if (resource->IsHidden() || !resource->IsPersistent())
                return;
            const int32_t size = resource->GetSaveSize(0);
            if (size <= 0)
                return;
            // The buffer only grows: starting empty, sizes of 100, 40 and 300 allocate twice.
            if (scratch.size() < static_cast<size_t>(size)) {
                // Released first: the old and the new block are never held together.
                std::vector<uint8_t>().swap(scratch);
                scratch.resize(static_cast<size_t>(size));
            }
            const QorChunk::WriteOwner owner(resource);
            resource->Save(scratch.data(), 0);
        });
    }
}

// Lowers nextId_ only if no id from the new value up is in use. Going from 20 back to 15 is
// refused when a resource is filed at 15 or above, or when persistentHigh_ is at least 15; that
// mark also covers persistent resources that have since been removed.
void QorResourceManager::GiveBackIds(int32_t nextId) {
    if (nextId < firstId_ || nextId >= nextId_ || nextId <= persistentHigh_)
        return;
    for (const std::vector<BucketEntry>& bucket : buckets_) {
        for (const BucketEntry& entry : bucket) {
            if (entry.id >= nextId)
                return;
        }
    }
    nextId_ = nextId;
}

// Ids of temporary resources do not raise the stored value: with persistentHigh_ at 12, temporary
// resources at 13 to 30 and nextId_ at 31, it is 13. The buckets are searched as well because a
// resource may have become persistent after it was filed, which persistentHigh_ does not know yet.
int32_t QorResourceManager::GetSavedNextId() const {
    int32_t high = persistentHigh_;
    for (const std::vector<BucketEntry>& bucket : buckets_) {
        for (const BucketEntry& entry : bucket) {
            if (entry.resource->IsPersistent())
                high = std::max(high, entry.id);
        }
    }
    return std::min(nextId_, std::max(high, 0) + 1);
}

// Reads one kind list into records without filing anything itself. On failure the records read so
// far stay in the vector, and Load destroys them.
int QorResourceManager::ReadGroup(const QorLoadBuffer& chunk, int offset, std::vector<LoadedRecord>& records,
                                  std::unordered_set<int32_t>& ids) {
    int32_t count = 0;
    offset = QorChunk::ReadCount(chunk, offset, count, kMinRecordSize);
    if (offset < 0)
        return QOR_LOAD_FAILED;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        int32_t kind = 0;
        offset = QorChunk::ReadInt32(chunk, offset, id);
        offset = QorChunk::ReadInt32(chunk, offset, kind);
        QorChunkHeader header;
        if (offset < 0 || QorChunk::ReadHeader(chunk, offset, header) < 0)
            return QOR_LOAD_FAILED;
        // A stored id that is filed already or stored twice would break the id table; the last
        // id leaves none for the next Add.
        if (id == INT32_MAX || FindFiled(id) != nullptr || (id >= 0 && !ids.insert(id).second))
            return QOR_LOAD_FAILED;

        // Set before the resource is created, because its construction or its Load may call Add,
        // which then uses this id.
        forcedId_ = id;
        QorResource* resource = CreateResource(kind, world_);
        // Noted before it is loaded, so that a resource whose own Load fails is destroyed with the
        // others.
        records.push_back({id, resource});
        if (resource->Load(chunk.Limit(header.end), offset) < 0)
            return QOR_LOAD_FAILED;
        // The next record starts where this one's header says it ends, however much of the chunk
        // the resource has read.
        offset = header.end;
    }
    return offset;
}

int QorResourceManager::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_RESOURCE_MANAGER, header, chunk, next))
        return next;
    std::vector<LoadedRecord> records;
    std::unordered_set<int32_t> ids;
    loading_ = true;
    addedWhileLoading_.clear();
    // Resources filed by the records' own loading can raise this mark, so a failed load has to put
    // it back.
    const int32_t persistentHighBefore = persistentHigh_;
    for (int32_t kind = 0; kind < kKindListCount && next >= 0; ++kind)
        next = ReadGroup(chunk, next, records, ids);
    int32_t storedNextId = 1;
    next = QorChunk::ReadInt32(chunk, next, storedNextId);
    // Switched off before anything is announced on either path below: a listener that adds a
    // resource must get a fresh id, not that of the last record.
    loading_ = false;
    forcedId_ = -1;

    std::vector<QorResource*> added;
    // Moved to a local list first, because Unfile erases from addedWhileLoading_ and would
    // otherwise change the list that is walked below.
    added.swap(addedWhileLoading_);
    if (next < 0) {
        for (const LoadedRecord& record : records)
            DestroyResource(record.resource);
        // What the records' own loading filed goes again, announced as it came.
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            QorResource* resource = *it;
            if (resource->manager_ != this)
                continue;
            const int32_t id = resource->filedId_;
            Unfile(resource);
            Send(QOR_MESSAGE_RESOURCE_DELETED, id);
            resource->Release();
        }
        persistentHigh_ = persistentHighBefore;
        return QOR_LOAD_FAILED;
    }

    // Set before filing, so that a receiver of the announcements that adds gets a fresh id.
    int32_t highest = 0;
    for (const LoadedRecord& record : records)
        highest = std::max(highest, record.id);
    for (const std::vector<BucketEntry>& bucket : buckets_) {
        for (const BucketEntry& entry : bucket)
            highest = std::max(highest, entry.id);
    }
    // Set from the file but kept above every id in use: a stored next id of 10 with a highest id
    // of 14 gives 15.
    nextId_ = std::max({storedNextId, highest + 1, 1});
    // Every id below the stored next id may be named by the file.
    persistentHigh_ = std::max(persistentHigh_, nextId_ - 1);

    for (const LoadedRecord& record : records)
        AddWithId(record.resource, record.id);
    return header.end;
}

// Resources that belong to a third world keep it. With a null from, those without a world are
// given one.
void QorResourceManager::MoveToWorld(const QorWorldLookup* from, QorWorldLookup* to) {
    for (const QorRankedList<QorResource>& list : kindLists_) {
        list.ForEach([from, to](QorResource* resource) {
            if (resource->GetWorld() == from)
                resource->SetWorld(to);
        });
    }
}

// Moves the filed resources of the other manager here under their old ids, together with the
// references it held, and returns the ids in rising order. Nothing is announced; AnnounceIds does
// that afterwards. The caller must make sure that none of the ids is filed here already.
std::vector<int32_t> QorResourceManager::TakeFiled(QorResourceManager& from) {
    std::vector<QorResource*> moving;
    for (const QorRankedList<QorResource>& list : from.kindLists_)
        list.ForEach([&moving](QorResource* resource) { moving.push_back(resource); });
    // Gathered kind by kind, then sorted, so that within a kind list the newcomers stand in the
    // order of their ids.
    std::sort(moving.begin(), moving.end(),
              [](const QorResource* a, const QorResource* b) { return a->filedId_ < b->filedId_; });
    std::vector<int32_t> ids;
    ids.reserve(moving.size());

    // Room first, for every bucket, name and kind list the resources go into.
    std::vector<uint32_t> perBucket(static_cast<size_t>(kBucketCount), 0);
    std::array<size_t, kKindListCount> perKind{};
    // The keys point into the resources' own names, which must not change while this map is in
    // use.
    std::unordered_map<std::string_view, size_t> perName;
    for (const QorResource* resource : moving) {
        if (resource->inBucket_) {
            ++perBucket[static_cast<size_t>(GetBucket(resource->filedId_))];
            const QorString& name = resource->GetName();
            ++perName[std::string_view(name.GetBuffer(), static_cast<size_t>(name.GetLength()))];
        }
        // The present kind with the same fallback as in File, not filedKind_: room must be made in
        // the list that File is going to choose.
        const int32_t kind = resource->GetKind();
        ++perKind[static_cast<size_t>(kind >= 0 && kind < kKindListCount ? kind : QorResource::kUnknown)];
    }
    for (size_t bucket = 0; bucket < perBucket.size(); ++bucket)
        if (perBucket[bucket] > 0)
            QorReserveMore(buckets_[bucket], perBucket[bucket]);
    for (const auto& [name, count] : perName) {
        auto named = names_.find(name);
        if (named == names_.end())
            named = names_.emplace(std::string(name), std::vector<QorResource*>()).first;
        QorReserveMore(named->second, count);
    }
    for (size_t kind = 0; kind < perKind.size(); ++kind)
        if (perKind[kind] > 0)
            kindLists_[kind].Reserve(perKind[kind]);

    // Nothing below allocates.
    QorReaderPause::PauseAll();
    for (QorResource* resource : moving) {
        const int32_t id = resource->filedId_;
        // Overwrites the resource's place in the old manager without unfiling it there; the old
        // manager's lists still hold it until they are emptied as a whole below.
        File(resource, id);
        ids.push_back(id);
        // For the largest id the sum would overflow; nextId_ then stays at INT32_MAX, where Add
        // files nothing more.
        nextId_ = std::max(nextId_, id < INT32_MAX ? id + 1 : id);
    }
    // Ids that the other manager handed out and lost again are not given out here either.
    nextId_ = std::max(nextId_, from.nextId_);
    // Emptied without a Release, since the references now belong to this manager.
    for (std::vector<BucketEntry>& bucket : from.buckets_)
        bucket.clear();
    from.names_.clear();
    for (QorRankedList<QorResource>& list : from.kindLists_)
        list.RemoveAll();
    from.addedWhileLoading_.clear();
    return ids;
}

void QorResourceManager::AnnounceIds(const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
        Send(QOR_MESSAGE_RESOURCE_ADDED, id);
}

// Only the contents and the id counters change sides; the bus, the outer manager, firstId_ and the
// noted freed ids stay where they are. Swapping the kind lists raises their change counts, so the
// visible cursors of both managers start again.
void QorResourceManager::Swap(QorResourceManager& other) noexcept {
    QorReaderPause::PauseAll();
    buckets_.swap(other.buckets_);
    names_.swap(other.names_);
    for (size_t kind = 0; kind < kindLists_.size(); ++kind)
        kindLists_[kind].Swap(other.kindLists_[kind]);
    std::swap(nextId_, other.nextId_);
    std::swap(persistentHigh_, other.persistentHigh_);
    std::swap(forcedId_, other.forcedId_);
    std::swap(loading_, other.loading_);
    addedWhileLoading_.swap(other.addedWhileLoading_);
    // The stored slots stay right because whole lists were exchanged; only the link back to the
    // manager has to be corrected.
    for (QorResourceManager* manager : {this, &other}) {
        for (const QorRankedList<QorResource>& list : manager->kindLists_)
            list.ForEach([manager](QorResource* resource) { resource->manager_ = manager; });
    }
}

void QorResourceManager::AnnounceFiled() {
    if (bus_ == nullptr)
        return;
    std::vector<int32_t> ids;
    for (const QorRankedList<QorResource>& list : kindLists_)
        list.ForEach([&ids](QorResource* resource) { ids.push_back(resource->filedId_); });
    // By id, not by pointer: a receiver may take resources out while it hears of them.
    for (int32_t id : ids)
        Send(QOR_MESSAGE_RESOURCE_ADDED, id);
}

void QorResourceManager::FixUpAfterLoad() {
    const QorResourceFixUp fixUp = g_kindFixUps[QorResource::kObject].load();
    if (fixUp == nullptr)
        return;
    // Collected before the first fix-up runs, so that one which files or hides objects does not
    // disturb the walk.
    std::vector<QorResource*> visible;
    kindLists_[QorResource::kObject].ForEach([&visible](QorResource* resource) {
        if (!resource->IsHidden())
            visible.push_back(resource);
    });
    for (QorResource* resource : visible)
        fixUp(resource);
}

void QorResourceManager::Clear() {
    QorReaderPause::PauseAll();
    // A release can destroy a resource, whose Detach would change the lists being walked: every
    // resource is first taken out, then released.
    std::vector<QorResource*> filed;
    for (QorRankedList<QorResource>& list : kindLists_) {
        list.ForEach([&filed](QorResource* resource) { filed.push_back(resource); });
        list.RemoveAll();
    }
    for (std::vector<BucketEntry>& bucket : buckets_)
        bucket.clear();
    names_.clear();
    for (QorResource* resource : filed) {
        // With no manager set, a resource destroyed by the release below is simply deleted instead
        // of going through Detach, and one that others still hold can be filed elsewhere.
        resource->manager_ = nullptr;
        resource->inBucket_ = false;
        resource->filedKind_ = -1;
        resource->filedSlot_ = -1;
    }
    nextId_ = firstId_;
    persistentHigh_ = 0;
    forcedId_ = -1;
    // The ids start again: none a result lost before stands for anything now.
    freedResults_.clear();
    loading_ = false;
    addedWhileLoading_.clear();
    // Comes last: whatever a destroyed resource sets off finds the manager already empty and
    // reset. No deletion notices are sent.
    for (QorResource* resource : filed)
        resource->Release();
}

bool QorResourceManager::RegisterKind(int32_t kind, QorResourceFactory factory, QorResourceFixUp fixUp) {
    if (kind < kFirstRegisteredKind || kind > kLastRegisteredKind)
        return false;
    g_kindFactories[static_cast<size_t>(kind)].store(factory);
    // A null factory withdraws the kind, and its fix-up goes with it.
    g_kindFixUps[static_cast<size_t>(kind)].store(factory != nullptr ? fixUp : nullptr);
    return true;
}

bool QorResourceManager::RegisterParameterBlock(uint16_t tag, QorParameterBlockFactory factory) {
    const int index = BlockIndex(tag);
    if (index < 0)
        return false;
    g_blockFactories[static_cast<size_t>(index)].store(factory);
    return true;
}

// A kind outside 1 to 7, one without a factory, or a factory that returns null gives a base
// resource of kind 0. ReadGroup can therefore use the result without a null check, and an unknown
// kind in a file does not stop the load.
QorResource* QorResourceManager::CreateResource(int32_t kind, QorWorldLookup* world) {
    if (kind >= kFirstRegisteredKind && kind <= kLastRegisteredKind) {
        if (QorResourceFactory factory = g_kindFactories[static_cast<size_t>(kind)].load()) {
            if (QorResource* resource = factory(world))
                return resource;
        }
    }
    return new QorResource();
}

// Falls back to a base block in the same way, so the result is not null; the caller owns it until
// SetParameters takes it over.
QorResourceParameters* QorResourceManager::CreateParameterBlock(uint16_t tag) {
    const int index = BlockIndex(tag);
    if (index >= 0) {
        if (QorParameterBlockFactory factory = g_blockFactories[static_cast<size_t>(index)].load()) {
            if (QorResourceParameters* block = factory())
                return block;
        }
    }
    return new QorResourceParameters();
}

// Neither takes a reference nor sends a notice; the callers see to both. The resource must not be
// in this manager's lists at this point, or it would stand in them twice.
void QorResourceManager::File(QorResource* resource, int32_t id) {
    // The worker threads that read the lists stop before any list changes.
    QorReaderPause::PauseAll();
    // Every list makes its room first, the name index last of what may fail: a filing that runs
    // out of memory leaves the manager and the resource as they were.
    const bool inBucket = id != -1;
    const int32_t kind = resource->GetKind();
    const int32_t filedKind = (kind >= 0 && kind < kKindListCount) ? kind : QorResource::kUnknown;
    // Id -1 means no bucket and no entry in the name index: such a resource is reached only by
    // kind and index.
    std::vector<BucketEntry>* bucket = inBucket ? &buckets_[static_cast<size_t>(GetBucket(id))] : nullptr;
    if (bucket != nullptr)
        QorReserveMore(*bucket, 1);
    kindLists_[static_cast<size_t>(filedKind)].Reserve(1);
    resource->SetId(id);
    if (inBucket)
        IndexName(resource);
    resource->manager_ = this;
    resource->filedId_ = id;
    resource->inBucket_ = inBucket;
    if (resource->IsPersistent())
        persistentHigh_ = std::max(persistentHigh_, id);
    if (bucket != nullptr)
        bucket->push_back({id, resource});
    // Stored because the resource's kind may be changed while it is filed, and Unfile still has to
    // find the right list.
    resource->filedKind_ = filedKind;
    resource->filedSlot_ = kindLists_[static_cast<size_t>(filedKind)].Append(resource);
}

// Does not drop the manager's reference; the caller releases it or carries it over to a new
// filing.
void QorResourceManager::Unfile(QorResource* resource) {
    if (resource->manager_ != this)
        return;
    QorReaderPause::PauseAll();
    // Catches a resource that became persistent after it was filed: its id must stay covered once
    // it has left the buckets.
    if (resource->IsPersistent())
        persistentHigh_ = std::max(persistentHigh_, resource->filedId_);
    if (resource->inBucket_) {
        std::vector<BucketEntry>& bucket = buckets_[static_cast<size_t>(GetBucket(resource->filedId_))];
        bucket.erase(std::remove_if(bucket.begin(), bucket.end(),
                                    [resource](const BucketEntry& entry) { return entry.resource == resource; }),
                     bucket.end());
        UnindexName(resource, resource->GetName());
    }
    if (resource->filedKind_ >= 0) {
        QorRankedList<QorResource>& list = kindLists_[static_cast<size_t>(resource->filedKind_)];
        list.RemoveSlot(resource->filedSlot_);
        // Closing the holes moves elements, so their stored slots have to follow. With 2 elements
        // left in 5 slots the 3 holes outnumber them, and the elements get slots 0 and 1; a stale
        // filedSlot_ would later remove the wrong resource.
        list.CompactIfSparse([](QorResource* moved, int32_t slot) { moved->filedSlot_ = slot; });
    }
    resource->manager_ = nullptr;
    resource->inBucket_ = false;
    resource->filedKind_ = -1;
    resource->filedSlot_ = -1;
    // A resource taken out during a load must leave this list too, or a failed Load would touch it
    // after it may have been destroyed.
    if (!addedWhileLoading_.empty())
        addedWhileLoading_.erase(std::remove(addedWhileLoading_.begin(), addedWhileLoading_.end(), resource),
                                 addedWhileLoading_.end());
}

QorRankedList<QorResource>* QorResourceManager::KindList(int32_t kind) {
    return (kind >= 0 && kind < kKindListCount) ? &kindLists_[static_cast<size_t>(kind)] : nullptr;
}

const QorRankedList<QorResource>* QorResourceManager::KindList(int32_t kind) const {
    return (kind >= 0 && kind < kKindListCount) ? &kindLists_[static_cast<size_t>(kind)] : nullptr;
}

// Without a bus the manager works the same but silently.
void QorResourceManager::Send(int32_t id, int32_t data) {
    if (bus_ != nullptr)
        bus_->Send(sender_, id, kBroadcastParam, data);
}
