#pragma once

#include "core/QorChunk.h"
#include "core/QorRankedList.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QorResource;
class QorResourceParameters;
class QorWorldLookup;

// Creates the resource class of one kind for a scene being read; camera, light, Object and curves
// resources belong to the given world (with owner node id -1), the others ignore it.
using QorResourceFactory = QorResource* (*)(QorWorldLookup* world);
// Work a kind does after the whole scene is read (the Object kind links its surfaces to their node).
using QorResourceFixUp = void (*)(QorResource* resource);
// Creates a parameter block class, empty, for the block chunk of its tag to be read into.
using QorParameterBlockFactory = QorResourceParameters* (*)();

// The one registry of resources: an id table of 16384 buckets, a list per kind, id allocation,
// and the scene chunk of every resource. It holds one reference on every resource it files.
//
// Ids run from 1 upward and are never handed out twice within a scene (but for those a refused
// operation gave only to results it destroyed again, see GiveBackIds); a scene being read files
// each resource under the id stored with it. Adding, replacing and removing announce themselves on
// the bus (sender "QorResourceManager", param 255, the id as data); finding sends nothing.
//
// Chunk 0x1100: header | 256 groups, one per kind in kind order, each a count i32 and that many
// records (id i32, kind i32, the resource's own chunk) | next id i32. Only resources that are
// persistent and not hidden are written.
//
// The next id written is one above the highest id that ever held a persistent resource, not the
// counter itself: ids above that went only to evaluation results, which a file never holds and
// which the stacks make again after a read. So a scene read and saved again gives the same bytes,
// while an id a file may name (a deleted resource's included) is still never handed out again.
//
// No lock of its own: the main thread uses it, and the render thread while the main thread waits.
class QorResourceManager {
public:
    static constexpr int32_t kBucketCount = 16384;
    static constexpr int32_t kKindListCount = 256;
    static constexpr int32_t kBroadcastParam = 255;

    // Sends through the given bus; null sends nothing.
    explicit QorResourceManager(QorMessageManager* bus = QorMessageManager::Global());
    QorResourceManager(const QorResourceManager&) = delete;
    QorResourceManager& operator=(const QorResourceManager&) = delete;
    // Clear.
    ~QorResourceManager();

    // The id table's bucket: the low 14 bits of id × 113137 + 1131 in wrapping 32-bit arithmetic,
    // 0 for a negative id.
    static int32_t GetBucket(int32_t id);

    // Files the resource under the next id (the id of the record being read while loading) and
    // returns that id.
    int32_t Add(QorResource* resource);
    // Writes the id into the resource, takes a reference, files it in the id's bucket (not for
    // id -1) and its kind's list, and sends QOR_MESSAGE_RESOURCE_ADDED. Returns the id; a null
    // resource is ignored (-1).
    int32_t AddWithId(QorResource* resource, int32_t id);
    // Null for a negative or unknown id; hidden resources are found. An id not filed here is looked
    // up in the outer manager, when there is one.
    QorResource* Find(int32_t id, bool addReference) const;
    // Case-sensitive; over the buckets in order, the last match wins.
    QorResource* FindByName(const QorString& name, bool addReference) const;
    // A filed resource's name changed from previous: the index of names follows.
    void Renamed(QorResource* resource, const QorString& previous);
    // Entries of the kind's list, hidden ones only when asked.
    int32_t GetCount(int32_t kind, bool includeHidden) const;
    // The index-th entry of the kind's list counting as GetCount does, or null. Each kind keeps a
    // cursor over its visible entries, so that asking for 0, 1, 2 ... steps once per entry; it
    // starts again from the head when the list changes or a filed resource is hidden or shown.
    QorResource* GetByType(int32_t kind, int32_t index, bool addReference, bool includeHidden) const;
    // A filed resource was hidden or shown: the cursors over the visible entries start again.
    void VisibilityChanged() { ++visibilityChanges_; }
    // The kind's entries that are not hidden, in list order (no reference added).
    std::vector<QorResource*> GetVisible(int32_t kind) const;
    // Puts the resource in place of the one filed under the id, in the list of its own kind:
    // QOR_MESSAGE_RESOURCE_DELETED, then QOR_MESSAGE_RESOURCE_ADDED. When no resource carries the
    // id nothing is filed or sent and the answer is false. A filing that runs out of memory leaves
    // the old one filed under the id (announced again) and the new one to the caller.
    bool Replace(QorResource* resource, int32_t id);
    // Takes the resource out, sends QOR_MESSAGE_RESOURCE_DELETED and releases the manager's
    // reference, also when a receiver of the notice runs out of memory. False, and nothing sent,
    // for an id that is not filed.
    bool Remove(int32_t id);
    // The destruction step of a filed resource, reached from its last release: kind 8, out of its
    // bucket and kind list, deleted. Sends nothing.
    void Detach(QorResource* resource);
    // Kind 8 and deleted, for resources that were never filed (editor copies).
    static bool DestroyResource(QorResource* resource);

    bool HasKeyAt(double time) const { return false; }
    void ApplyAtTime(double time) {}

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Writes each resource Save writes, one at a time, into scratch, grown to the largest: every
    // value Save writes is written, without the whole chunk in memory.
    void SaveEachResource(std::vector<uint8_t>& scratch) const;
    // Reads chunk 0x1100; a chunk of another tag or version is skipped whole. Every record is read
    // before any is filed: a damaged chunk (a count or a record beyond the chunk, a stored id that
    // is filed already or stored twice) fails with QOR_LOAD_FAILED and leaves the manager as it
    // was. Then the records are filed in the file's order, each announced. The next id becomes
    // the stored one, or one above the highest filed id when that is higher.
    int Load(const QorLoadBuffer& buffer, int offset);
    // Every filed resource made for the world `from` belongs to `to` from now on: a scene is read
    // into a staging world, whose stacks make their results there, and then handed over.
    void MoveToWorld(const QorWorldLookup* from, QorWorldLookup* to);
    // Moves every resource filed in `from` here, each under the id it has there, in the order of
    // those ids, without a message and without a reference changing hands: an import builds in a
    // manager of its own whose ids start at this one's next id, and hands over what it built once
    // it has been checked. The ids must be free here. All or nothing: the room it needs is taken
    // before anything moves, so memory that runs out leaves both managers as they were. The ids
    // moved, for the caller to announce (AnnounceIds) once what they belong to is in place.
    std::vector<int32_t> TakeFiled(QorResourceManager& from);
    // QOR_MESSAGE_RESOURCE_ADDED for each id, in order.
    void AnnounceIds(const std::vector<int32_t>& ids);
    // Exchanges every filed resource and the ids with the other manager, without a message or an
    // allocation: the resources of the open scene are set aside while a scene is read in their
    // place, and put back should the read fail. The bus, the world, the outer manager and the
    // first id stay each manager's own.
    void Swap(QorResourceManager& other) noexcept;
    // From now on sends on this bus; null sends nothing.
    void SetBus(QorMessageManager* bus) { bus_ = bus; }
    // Announces every filed resource as added (QOR_MESSAGE_RESOURCE_ADDED), kind by kind in list
    // order: what a read announces, for resources that were read silently elsewhere.
    void AnnounceFiled();
    // After the whole scene is read: the fix-up of the Object kind for every visible Object.
    void FixUpAfterLoad();
    // Releases the manager's reference of every filed resource once, empties the table and the
    // lists, and starts the ids again from 1.
    void Clear();

    // Makes this the private manager of a scene rendered beside the user's (the material preview):
    // what its stacks make and what it needs of its own is filed here, where no name lookup, list
    // or file of the outer manager reaches, while the outer's resources are still found by id.
    // Ids start at firstId, so that they never stand for one of the outer's. Walks of the kind
    // lists and FindByName see this manager alone.
    void SetOuter(const QorResourceManager* outer, int32_t firstId);
    const QorResourceManager* GetOuter() const { return outer_; }

    int32_t GetNextId() const { return nextId_; }
    // The next id Save writes: one above the highest id that has held a persistent resource
    // (filed, replaced, removed or read from a file), never above GetNextId.
    int32_t GetSavedNextId() const;
    // The highest id that has held a persistent resource; a refused word that filed persistent
    // resources and destroyed them again gives it back (never below what a filed one holds).
    int32_t GetPersistentHigh() const { return persistentHigh_; }
    void GiveBackPersistentHigh(int32_t high) { persistentHigh_ = std::min(persistentHigh_, high); }
    // The ids from `nextId` on, held only by evaluation results that a refused operation filed and
    // destroyed again, are handed out again: the next operation numbers its resources as it would
    // have. Nothing when a filed resource holds one or a persistent one has (a file may name it).
    void GiveBackIds(int32_t nextId);
    bool IsLoading() const { return loading_; }

    // The ids evaluation results lose in a word, for the word's refusal to file the results it
    // makes again under them: the stages a refused word took apart are built anew, and ids taken
    // for them would keep the next id moved on past what the word gave back. A note held for each
    // line (nested ones too) remembers the ids below the next id at its start that results lose
    // while any note is held; room for them is reserved when it is taken, so that a removal never
    // allocates for it. Once Reuse is called, results filed while the note is held take the lowest
    // of those ids that is free, before a new one. The ids are forgotten when the last note goes.
    class FreedResultsNote {
    public:
        explicit FreedResultsNote(QorResourceManager& manager);
        ~FreedResultsNote();
        FreedResultsNote(const FreedResultsNote&) = delete;
        FreedResultsNote& operator=(const FreedResultsNote&) = delete;
        void Reuse();

    private:
        QorResourceManager& manager_;
        int32_t below_;
        int32_t outerBelow_;
        bool outerReuse_;
    };
    // While one lives on this thread, a take-back is under way that a refused line's own does not
    // cover: an undo or redo that puts back what it changed when it runs out part-way. Results
    // filed meanwhile take the noted ids as after Reuse, so that the stages it builds again file
    // their results under the ids they lost in the line.
    class ReuseInTakeBack {
    public:
        ReuseInTakeBack();
        ~ReuseInTakeBack();
        ReuseInTakeBack(const ReuseInTakeBack&) = delete;
        ReuseInTakeBack& operator=(const ReuseInTakeBack&) = delete;
        static bool Active();
    };
    // The world whose camera, light, Object and curves resources a scene being read creates.
    void SetWorld(QorWorldLookup* world) { world_ = world; }
    QorWorldLookup* GetWorld() const { return world_; }

    // The classes of the later subsystems register here: kinds 1 to 7, and the parameter blocks of
    // tags 0x1410, 0x1420 and 0x1430. An unregistered kind is read as a base resource and an
    // unregistered block as a base block, whose chunks are then skipped by their length. A null
    // factory unregisters. False for a kind or tag outside those.
    static bool RegisterKind(int32_t kind, QorResourceFactory factory, QorResourceFixUp fixUp = nullptr);
    static bool RegisterParameterBlock(uint16_t tag, QorParameterBlockFactory factory);
    // A new resource of the kind's class, or a base resource (kind 0).
    static QorResource* CreateResource(int32_t kind, QorWorldLookup* world);
    // A new block of the tag's class, or a base block.
    static QorResourceParameters* CreateParameterBlock(uint16_t tag);

private:
    // A record read by Load, waiting to be filed.
    struct LoadedRecord {
        int32_t id;
        QorResource* resource;
    };

    QorResource* FindFiled(int32_t id) const;
    void File(QorResource* resource, int32_t id);
    void Unfile(QorResource* resource);
    QorRankedList<QorResource>* KindList(int32_t kind);
    const QorRankedList<QorResource>* KindList(int32_t kind) const;
    void Send(int32_t id, int32_t data);
    // Reads one group's records into records; false on damage.
    int ReadGroup(const QorLoadBuffer& chunk, int offset, std::vector<LoadedRecord>& records,
                  std::unordered_set<int32_t>& ids);

    QorMessageManager* bus_;
    // Made with the manager, so that a notice takes no memory of its own.
    const QorString sender_;
    QorWorldLookup* world_ = nullptr;
    const QorResourceManager* outer_ = nullptr;
    // A bucket entry keeps the id it was filed under beside the resource, so a lookup scans the
    // short array without touching the resources it passes.
    struct BucketEntry {
        int32_t id;
        QorResource* resource;
    };
    std::vector<std::vector<BucketEntry>> buckets_;
    // The resources in buckets by name, in no order: a look-up by name costs the resources of that
    // name, not all of them, so making many materials stays linear.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, std::vector<QorResource*>, NameHash, std::equal_to<>> names_;
    void IndexName(QorResource* resource);
    void UnindexName(QorResource* resource, const QorString& name);
    // In filing order, which Save and every walk by index keep; removal costs O(log n), so
    // taking out many evaluation results or copies stays linear overall.
    std::array<QorRankedList<QorResource>, kKindListCount> kindLists_;
    // Where the last walk of a kind's visible entries stood, and how many there are once a walk
    // has passed the end, valid while the list and the hidden flags are as they were then.
    struct VisibleCursor {
        uint64_t listChanges = 0;
        uint64_t visibilityChanges = 0;
        int32_t index = -1;
        int32_t slot = -1;
        int32_t count = -1;
    };
    // The cursor of the kind, started again when what it knew is out of date. Caller holds
    // cursorLock_.
    VisibleCursor& CurrentCursor(int32_t kind) const;
    mutable std::array<VisibleCursor, kKindListCount> visibleCursors_{};
    // Panels and the thumbnail thread walk the lists side by side.
    mutable std::mutex cursorLock_;
    // Hidden flags change without the readers paused.
    std::atomic<uint64_t> visibilityChanges_{0};
    int32_t nextId_ = 1;
    // Where the ids start again after Clear.
    int32_t firstId_ = 1;
    // The highest id that has held a persistent resource, as far as filing and unfiling saw; Save
    // also looks at the filed resources, whose flag may have been set after filing.
    int32_t persistentHigh_ = 0;
    int32_t forcedId_ = -1;
    bool loading_ = false;
    // The noted ids results lost (FreedResultsNote), and the state of the newest note.
    std::vector<int32_t> freedResults_;
    int32_t freedNotes_ = 0;
    int32_t freedBelow_ = 0;
    bool reuseFreed_ = false;
    // Resources filed by Add while a scene is read (from inside a record's Load): taken out again
    // when the read fails.
    std::vector<QorResource*> addedWhileLoading_;
};
