#pragma once

#include "core/QorChunk.h"
#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdint>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QorSurfaceInfo;
class QorWorldNode;

// The per-surface settings records of a world node, which owns one list. The list owns its
// records and gives each an id: from 1 upward, never twice, except that a list being read files
// every record under the id stored with it.
//
// An index beside the order (id -> first record with the id) answers FindById at once. It follows
// every change the list makes and every id a member record takes (QorSurfaceInfo::SetId tells the
// list); an answer it cannot vouch for falls back to the walk. A second index, by name, answers
// LastIndexOfName the same way: it follows appends and every name a member record takes
// (QorSurfaceInfo::SetName, CopyFrom and Load tell the list), and is read again in one walk after
// any other change to the order.
//
// Chunk 0x2110: header | count i32 | per record: id i32, its chunk 0x2120 | next id i32.
class QorSurfaceInfoList {
public:
    explicit QorSurfaceInfoList(QorWorldNode* owner = nullptr);
    QorSurfaceInfoList(const QorSurfaceInfoList&) = delete;
    QorSurfaceInfoList& operator=(const QorSurfaceInfoList&) = delete;
    // Deletes every record.
    virtual ~QorSurfaceInfoList();

    QorWorldNode* GetOwner() const { return owner_; }
    void SetOwner(QorWorldNode* owner) { owner_ = owner; }

    // Takes over the record and returns its id: the forced id while loading, else the next id.
    int32_t Add(QorSurfaceInfo* record);
    int32_t GetCount() const { return records_.GetCount(); }
    // Null outside 0 .. count - 1.
    QorSurfaceInfo* GetAt(int index) const { return records_.GetAt(index); }
    // The first record with the id; null when none.
    QorSurfaceInfo* FindById(int32_t id) const;
    // Holds the lock of the lookups until the lock given back goes: FindById calls of this thread
    // meanwhile take it again at no cost, so a view that finds the records of all of a node's
    // surfaces takes it once per node rather than once per surface. Nothing else may be done under it.
    std::unique_lock<std::recursive_mutex> HoldLookups() const {
        return std::unique_lock<std::recursive_mutex>(indexLock_);
    }
    // The index of the last record with the id; -1 when none.
    int32_t LastIndexOfId(int32_t id) const;
    // The index of the last record whose name equals the text byte for byte; -1 when none.
    int32_t LastIndexOfName(const QorString& name) const;
    // Puts the record in place of the one at index and returns that one, which passes to the caller
    // (neither is deleted); null, with nothing changed, outside the list or for a null record.
    QorSurfaceInfo* SetAt(int index, QorSurfaceInfo* record);
    // Hands each record, in order, to `each` under one taking of the lock, where a walk by GetAt
    // takes it per record (the render thread reads the records). `each` must not change the list.
    template <typename Each> void ForEach(Each each) const {
        std::lock_guard<std::recursive_mutex> lock(indexLock_);
        records_.ForEach(each);
    }
    // The records in order, read under one taking of the lock: for walks whose work may reach
    // beyond the list (a record's keys, a word's messages), done with the lock let go.
    std::vector<QorSurfaceInfo*> Snapshot() const;
    // Unlinks the record and deletes it; a record of another list is left alone.
    void Remove(QorSurfaceInfo* record);
    void RemoveAll();
    // Deletes, in one pass, every record whose id is in the set; returns how many went.
    int32_t RemoveByIds(const std::unordered_set<int32_t>& ids);
    // Unlinks, in one pass, every record whose id is in the set, without deleting it: each with the
    // index it had, in the list's order. A record taken out closes its mapping panel and lets go
    // of its render surfaces, as a deleted one does; it keeps its id.
    std::vector<std::pair<int32_t, QorSurfaceInfo*>> TakeByIds(const std::unordered_set<int32_t>& ids);
    // Puts records back at the indices they had (ascending, as TakeByIds gives them), under the
    // ids they keep, in one pass; an index past the end appends. The list takes them over. Either
    // runs out of memory with the list as it was.
    void InsertTaken(const std::vector<std::pair<int32_t, QorSurfaceInfo*>>& taken);

    int32_t GetNextId() const { return nextId_; }
    // The ids from `nextId` on, given to records that were taken out again (an undone split, a
    // refused one), are given out again, so that the scene saves as before. Nothing when a
    // record still holds one.
    void GiveBackIds(int32_t nextId);
    bool IsLoading() const { return loading_ != 0; }

    // Deletes the records, takes the owner, the other's next and forced ids, and appends clones of
    // the other's records keeping their ids; the next id advances once per record copied.
    void CopyFrom(QorWorldNode* owner, const QorSurfaceInfoList& other);

    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. Damage (a count beyond the
    // chunk, a damaged record, the next id cut short) fails with QOR_LOAD_FAILED and leaves the
    // list as it was.
    virtual int Load(const QorLoadBuffer& buffer, int offset);
    // The node's link hooks; the records keep no links.
    virtual void ActivateLinks() {}
    virtual void DeactivateLinks() {}
    // Any record's mapping has a key at the time.
    virtual bool HasKeyAt(double time) const;
    virtual void ApplyAtTime(double time);

private:
    friend class QorSurfaceInfo;

    struct IndexEntry {
        QorSurfaceInfo* first = nullptr;
        int32_t count = 0;
    };

    // The index's side of the changes; the caller holds the lock.
    void IndexAppended(QorSurfaceInfo* record) const;
    void IndexDropped(QorSurfaceInfo* record, int32_t id) const;
    void RebuildIndex() const;
    // The order or an id changed: the places are read again at the next LastIndexOfId.
    void PlacesChanged() const { placesValid_ = false; }
    QorSurfaceInfo* WalkForId(int32_t id) const;
    // A member record's new id (QorSurfaceInfo::SetId).
    void Renumber(QorSurfaceInfo& record, int32_t id);

    // A member record's name changes by `change` (QorSurfaceInfo::SetName, CopyFrom, Load), which
    // the name index follows.
    template <typename Change> void ChangeName(QorSurfaceInfo& record, Change change) {
        std::lock_guard<std::recursive_mutex> lock(indexLock_);
        NameLeaving(record);
        change();
        NameEntered(record);
    }
    // The name index's side of the changes; the caller holds the lock.
    void NameLeaving(QorSurfaceInfo& record) const;
    void NameEntered(QorSurfaceInfo& record) const;
    // Files the record, at its place, under its name.
    void IndexName(QorSurfaceInfo& record) const;
    void RebuildNames() const;
    void DropNames() const;
    // The order changed: places by id and the name index are read again when next asked.
    void OrderChanged() const {
        PlacesChanged();
        DropNames();
    }

    QorWorldNode* owner_;
    QorList<QorSurfaceInfo> records_;
    // Guards the index; taken before the records' own lock wherever both are held.
    mutable std::recursive_mutex indexLock_;
    // Built again from the order at the next lookup when stale: after a change whose place among
    // records of the same id it cannot tell.
    mutable std::unordered_map<int32_t, IndexEntry> index_;
    mutable bool indexStale_ = false;
    // id -> the index and record of the last record with the id, read in one walk and kept until the
    // order or an id changes (an appended record only adds its own place).
    struct Place {
        int32_t index = -1;
        QorSurfaceInfo* record = nullptr;
    };
    mutable std::unordered_map<int32_t, Place> lastPlaces_;
    mutable bool placesValid_ = false;

    // name -> the last record with the name and how many records have it. A key is the last
    // record's own name, so no name is copied; the records' places (QorSurfaceInfo::place_) are
    // read in the same walk and hold while the index does.
    struct NameHash {
        size_t operator()(const QorString* name) const {
            return std::hash<std::string_view>()(
                std::string_view(name->GetBuffer(), static_cast<size_t>(name->GetLength())));
        }
    };
    struct NameEqual {
        bool operator()(const QorString* a, const QorString* b) const { return *a == *b; }
    };
    struct NameEntry {
        QorSurfaceInfo* last = nullptr;
        int32_t count = 0;
    };
    mutable std::unordered_map<const QorString*, NameEntry, NameHash, NameEqual> names_;
    mutable bool namesValid_ = false;
    // A record stands in the list twice: it has no one place, so a rename drops the name index.
    mutable bool heldTwice_ = false;
    int32_t nextId_ = 1;
    int32_t forcedId_ = -1;
    uint8_t loading_ = 0;
};
