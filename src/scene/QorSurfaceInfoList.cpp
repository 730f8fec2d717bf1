#include "scene/QorSurfaceInfoList.h"

#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorSurfaceTags.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// An id and a record's header at the least.
constexpr int kMinRecordSize = 4 + QorChunk::kHeaderSize;

} // namespace

QorSurfaceInfoList::QorSurfaceInfoList(QorWorldNode* owner) : owner_(owner) {}

QorSurfaceInfoList::~QorSurfaceInfoList() {
    RemoveAll();
}

int32_t QorSurfaceInfoList::Add(QorSurfaceInfo* record) {
    if (record == nullptr)
        return -1;
    const int32_t id = loading_ != 0 ? forcedId_ : nextId_++;
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    const bool member = record->indexedBy_ == this;
    record->SetId(id);
    record->SetList(this);
    records_.Append(record, id);
    IndexAppended(record);
    if (placesValid_)
        lastPlaces_[id] = Place{records_.GetCount() - 1, record};
    if (member) {
        heldTwice_ = true;
        DropNames();
    } else if (namesValid_) {
        record->place_ = records_.GetCount() - 1;
        NameEntered(*record);
    }
    return id;
}

// --- Name index ---

void QorSurfaceInfoList::DropNames() const {
    names_.clear();
    namesValid_ = false;
}

void QorSurfaceInfoList::NameEntered(QorSurfaceInfo& record) const {
    if (!namesValid_)
        return;
    if (heldTwice_)
        DropNames();
    else
        IndexName(record);
}

void QorSurfaceInfoList::IndexName(QorSurfaceInfo& record) const {
    const auto [found, added] = names_.try_emplace(&record.name_, NameEntry{&record, 1});
    if (added)
        return;
    ++found->second.count;
    if (record.place_ <= found->second.last->place_)
        return;
    // The key is the last record's own name: it moves with the entry to the new last record.
    auto node = names_.extract(found);
    node.key() = &record.name_;
    node.mapped().last = &record;
    names_.insert(std::move(node));
}

void QorSurfaceInfoList::NameLeaving(QorSurfaceInfo& record) const {
    if (!namesValid_)
        return;
    const auto found = heldTwice_ ? names_.end() : names_.find(&record.name_);
    if (found == names_.end()) {
        DropNames();
        return;
    }
    NameEntry& entry = found->second;
    if (entry.last != &record)
        --entry.count;
    else if (entry.count == 1)
        names_.erase(found);
    else
        DropNames(); // the one before it with that name is somewhere earlier: only the order can say
}

void QorSurfaceInfoList::RebuildNames() const {
    names_.clear();
    namesValid_ = true;
    int32_t index = 0;
    records_.ForEach([&](QorSurfaceInfo* record) {
        if (record != nullptr) {
            record->place_ = index;
            IndexName(*record);
        }
        ++index;
    });
}

int32_t QorSurfaceInfoList::LastIndexOfName(const QorString& name) const {
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    if (!namesValid_)
        RebuildNames();
    auto found = names_.find(&name);
    if (found == names_.end())
        return -1;
    const QorSurfaceInfo* last = found->second.last;
    // The answer must still be a member in its place; anything else means a change passed the index by.
    if (last->indexedBy_ == this && last->place_ >= 0 && last->place_ < records_.GetCount())
        return last->place_;
    RebuildNames();
    found = names_.find(&name);
    return found != names_.end() ? found->second.last->place_ : -1;
}

// --- Id index ---

void QorSurfaceInfoList::IndexAppended(QorSurfaceInfo* record) const {
    auto* self = const_cast<QorSurfaceInfoList*>(this);
    // The same record held twice: its place cannot be told apart.
    if (record->indexedBy_ == self)
        indexStale_ = true;
    record->indexedBy_ = self;
    if (indexStale_)
        return;
    IndexEntry& entry = index_[record->id_];
    if (entry.count == 0)
        entry.first = record;
    ++entry.count;
}

void QorSurfaceInfoList::IndexDropped(QorSurfaceInfo* record, int32_t id) const {
    record->indexedBy_ = nullptr;
    if (indexStale_)
        return;
    const auto found = index_.find(id);
    if (found == index_.end()) {
        indexStale_ = true;
        return;
    }
    IndexEntry& entry = found->second;
    if (entry.first != record) {
        --entry.count;
    } else if (entry.count == 1) {
        index_.erase(found);
    } else {
        // The next record of that id is somewhere after it.
        indexStale_ = true;
    }
}

void QorSurfaceInfoList::Renumber(QorSurfaceInfo& record, int32_t id) {
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    const int32_t old = record.id_;
    record.id_ = id;
    if (old != id)
        PlacesChanged();
    if (old == id || indexStale_)
        return;
    IndexDropped(&record, old);
    record.indexedBy_ = this;
    if (indexStale_)
        return;
    IndexEntry& entry = index_[id];
    if (entry.count == 0)
        entry.first = &record;
    else
        indexStale_ = true; // before or after the others of that id: only the order can say
    ++entry.count;
}

void QorSurfaceInfoList::RebuildIndex() const {
    index_.clear();
    auto* self = const_cast<QorSurfaceInfoList*>(this);
    records_.ForEach([&](QorSurfaceInfo* record) {
        if (record == nullptr)
            return;
        record->indexedBy_ = self;
        IndexEntry& entry = index_[record->id_];
        if (entry.count == 0)
            entry.first = record;
        ++entry.count;
    });
    indexStale_ = false;
}

QorSurfaceInfo* QorSurfaceInfoList::WalkForId(int32_t id) const {
    QorSurfaceInfo* found = nullptr;
    records_.ForEach([&](QorSurfaceInfo* record) {
        if (found == nullptr && record != nullptr && record->GetId() == id)
            found = record;
    });
    return found;
}

QorSurfaceInfo* QorSurfaceInfoList::FindById(int32_t id) const {
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    if (indexStale_)
        RebuildIndex();
    const auto found = index_.find(id);
    if (found == index_.end())
        return nullptr;
    QorSurfaceInfo* record = found->second.first;
    // The answer must still be a member with that id; anything else means a change passed the index by.
    if (record != nullptr && record->GetId() == id && record->indexedBy_ == this)
        return record;
    indexStale_ = true;
    return WalkForId(id);
}

int32_t QorSurfaceInfoList::LastIndexOfId(int32_t id) const {
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    if (placesValid_) {
        const auto found = lastPlaces_.find(id);
        if (found == lastPlaces_.end())
            return -1;
        const Place& place = found->second;
        if (place.record->GetId() == id && place.record->indexedBy_ == this)
            return place.index;
    }
    // Read again from the order, one walk for every id.
    lastPlaces_.clear();
    int32_t index = 0;
    records_.ForEach([&](QorSurfaceInfo* record) {
        if (record != nullptr)
            lastPlaces_[record->GetId()] = Place{index, record};
        ++index;
    });
    placesValid_ = true;
    const auto found = lastPlaces_.find(id);
    return found != lastPlaces_.end() ? found->second.index : -1;
}

QorSurfaceInfo* QorSurfaceInfoList::SetAt(int index, QorSurfaceInfo* record) {
    if (record == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    QorSurfaceInfo* old = records_.GetAt(index);
    if (old == nullptr || !records_.SetAt(index, record))
        return nullptr;
    if (record->indexedBy_ == this && record != old)
        heldTwice_ = true;
    IndexDropped(old, old->GetId());
    OrderChanged();
    record->SetList(this);
    record->indexedBy_ = this;
    // Where it stands among records of the same id is the order's to say.
    indexStale_ = true;
    return old;
}

void QorSurfaceInfoList::GiveBackIds(int32_t nextId) {
    if (nextId < 1 || nextId >= nextId_ || loading_ != 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    bool held = false;
    records_.ForEach([&](QorSurfaceInfo* record) { held = held || record->GetId() >= nextId; });
    if (!held)
        nextId_ = nextId;
}

void QorSurfaceInfoList::Remove(QorSurfaceInfo* record) {
    if (record == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    const int32_t id = record->GetId();
    if (!records_.Remove(record, false))
        return;
    OrderChanged();
    IndexDropped(record, id);
    delete record;
}

int32_t QorSurfaceInfoList::RemoveByIds(const std::unordered_set<int32_t>& ids) {
    const std::vector<std::pair<int32_t, QorSurfaceInfo*>> removed = TakeByIds(ids);
    for (const auto& [index, record] : removed)
        delete record;
    return static_cast<int32_t>(removed.size());
}

std::vector<std::pair<int32_t, QorSurfaceInfo*>> QorSurfaceInfoList::TakeByIds(const std::unordered_set<int32_t>& ids) {
    std::vector<std::pair<int32_t, QorSurfaceInfo*>> taken;
    if (ids.empty())
        return taken;
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    // The records that stay are linked into a list of their own, swapped in once whole: one pass,
    // however many go, and a list that runs out of memory meanwhile is left as it was.
    QorList<QorSurfaceInfo> kept;
    int32_t i = 0;
    records_.ForEach([&](QorSurfaceInfo* record) {
        if (ids.count(record->GetId()) != 0)
            taken.emplace_back(i, record);
        else
            kept.Append(record, record->GetId());
        ++i;
    });
    if (taken.empty())
        return taken;
    OrderChanged();
    records_.Swap(kept);
    for (const auto& [index, record] : taken) {
        IndexDropped(record, record->GetId());
        record->GetMapping().CloseEditor();
        record->ReleaseStartSurface();
        record->ReleaseRenderSurface();
        record->ReleaseEndSurface();
    }
    return taken;
}

void QorSurfaceInfoList::InsertTaken(const std::vector<std::pair<int32_t, QorSurfaceInfo*>>& taken) {
    if (taken.empty())
        return;
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    // The new order is linked aside and swapped in once whole: a list that runs out of memory
    // meanwhile is left as it was.
    QorList<QorSurfaceInfo> order;
    size_t next = 0;
    const auto appendTaken = [&] {
        QorSurfaceInfo* record = taken[next++].second;
        order.Append(record, record->GetId());
    };
    records_.ForEach([&](QorSurfaceInfo* record) {
        while (next < taken.size() && taken[next].first <= order.GetCount())
            appendTaken();
        order.Append(record, record->GetId());
    });
    while (next < taken.size())
        appendTaken();
    OrderChanged();
    // A record coming back before one of its id that stayed would be first: only the order can say.
    for (const auto& [index, record] : taken) {
        if (!indexStale_ && index_.count(record->GetId()) != 0)
            indexStale_ = true;
    }
    records_.Swap(order);
    for (const auto& [index, record] : taken) {
        record->SetList(this);
        try {
            IndexAppended(record);
        } catch (const std::bad_alloc&) {
            // The index is a cache: one that could not take the record is read again from the order.
            indexStale_ = true;
        }
    }
}

void QorSurfaceInfoList::RemoveAll() {
    std::lock_guard<std::recursive_mutex> lock(indexLock_);
    index_.clear();
    indexStale_ = false;
    heldTwice_ = false;
    OrderChanged();
    records_.ForEach([](QorSurfaceInfo* record) {
        if (record != nullptr)
            record->indexedBy_ = nullptr;
    });
    records_.RemoveAll(true);
}

void QorSurfaceInfoList::CopyFrom(QorWorldNode* owner, const QorSurfaceInfoList& other) {
    if (&other == this) {
        owner_ = owner;
        return;
    }
    RemoveAll();
    owner_ = owner;
    nextId_ = other.nextId_;
    forcedId_ = other.forcedId_;
    loading_ = 0;
    std::vector<const QorSurfaceInfo*> sources;
    sources.reserve(static_cast<size_t>(other.GetCount()));
    other.ForEach([&](const QorSurfaceInfo* source) {
        if (source != nullptr)
            sources.push_back(source);
    });
    for (const QorSurfaceInfo* source : sources) {
        QorSurfaceInfo* copy = source->Clone(this);
        Add(copy);
        copy->SetId(source->GetId());
    }
}

bool QorSurfaceInfoList::HasKeyAt(double time) const {
    bool keyed = false;
    ForEach([&](const QorSurfaceInfo* record) {
        if (!keyed && record != nullptr && record->HasKeyAt(time))
            keyed = true;
    });
    return keyed;
}

void QorSurfaceInfoList::ApplyAtTime(double time) {
    for (QorSurfaceInfo* record : Snapshot()) {
        if (record != nullptr)
            record->ApplyAtTime(time);
    }
}

std::vector<QorSurfaceInfo*> QorSurfaceInfoList::Snapshot() const {
    std::vector<QorSurfaceInfo*> records;
    records.reserve(static_cast<size_t>(records_.GetCount()));
    ForEach([&](QorSurfaceInfo* record) { records.push_back(record); });
    return records;
}

int32_t QorSurfaceInfoList::GetSaveSize(int flags) const {
    int32_t size = 16;
    ForEach([&](const QorSurfaceInfo* record) { size += 4 + record->GetSaveSize(flags); });
    return size;
}

int QorSurfaceInfoList::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SURFACE_INFO_LIST, QorSurfaceInfoList::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, records_.GetCount());
    ForEach([&](const QorSurfaceInfo* record) {
        offset = QorChunk::WriteInt32(buffer, offset, record->GetId());
        offset = record->Save(buffer, offset);
    });
    return QorChunk::WriteInt32(buffer, offset, nextId_);
}

int QorSurfaceInfoList::Load(const QorLoadBuffer& buffer, int offset) {
    // Every record is read before the list changes, so that damage leaves it as it was.
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SURFACE_INFO_LIST, header, chunk, next))
        return next;
    int32_t count = 0;
    next = QorChunk::ReadCount(chunk, next, count, kMinRecordSize);
    std::vector<std::unique_ptr<QorSurfaceInfo>> records;
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count && next >= 0; ++i) {
        int32_t id = -1;
        next = QorChunk::ReadInt32(chunk, next, id);
        if (next < 0)
            break;
        auto record = std::make_unique<QorSurfaceInfo>(this, 1, "Temp");
        next = record->Load(chunk, next);
        records.push_back(std::move(record));
        ids.push_back(id);
    }
    int32_t nextId = 1;
    next = QorChunk::ReadInt32(chunk, next, nextId);
    if (next < 0)
        return QOR_LOAD_FAILED;

    RemoveAll();
    loading_ = 1;
    for (size_t i = 0; i < records.size(); ++i) {
        forcedId_ = ids[i];
        Add(records[i].release());
    }
    loading_ = 0;
    // A stored next id at or below a stored record id would hand that id out a second time.
    nextId_ = nextId;
    for (int32_t id : ids) {
        if (id >= nextId_ && id < INT32_MAX)
            nextId_ = id + 1;
    }
    return header.end;
}
