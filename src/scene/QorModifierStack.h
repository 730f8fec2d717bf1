#pragma once

#include "core/QorChunk.h"
#include "core/QorString.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class CQorEditView;
class QorModifier;
class QorModifierDescriptor;
class QorModifierRegistry;
class QorResource;
class QorResourceManager;
class QorSurfaceInfo;
class QorWorldNode;

// One transformation of a stack: the modifier (one reference held), its class descriptor and the
// id of its last result in the resource manager (-1 none).
struct QorModifierStackEntry {
    QorModifier* modifier = nullptr;
    const QorModifierDescriptor* descriptor = nullptr;
    int32_t cachedResultId = -1;
};

// The transformation stack embedded in every world node: the constructor at entry 0 and the
// deformers after it. Evaluating runs every enabled entry from entry 0 and files each stage's
// result under the id its entry keeps, so views and dependent nodes keep valid ids.
//
// Chunk 0x6010: header | count i32 | per entry: entry id i32, class id i32, the modifier's class
// chunk | current entry id i32 (-1 none) | next entry id i32 | cache-results u8 | show-end-result
// u8. Cached result ids are not saved.
//
// The operations that change the stack run on the main thread only (asserted); the render thread
// evaluates and follows the time while the main thread waits. A scene being read may build its
// stacks on the engine's loading thread: Load builds a stack of its own before taking it over.
class QorModifierStack {
public:
    // The constructors whose resource a node hands out as its camera or light.
    static constexpr int32_t kClassLightConstructor = 416;
    static constexpr int32_t kClassCameraConstructor = 432;
    static constexpr int32_t kClassEditableResource = 448;
    static constexpr int32_t kStatusKindError = 4;

    explicit QorModifierStack(QorWorldNode* owner = nullptr);
    QorModifierStack(const QorModifierStack&) = delete;
    QorModifierStack& operator=(const QorModifierStack&) = delete;
    // Clear.
    ~QorModifierStack();

    QorWorldNode* GetOwner() const { return owner_; }
    void SetOwner(QorWorldNode* owner) { owner_ = owner; }

    // --- Entries ---

    // Gives the modifier the next entry id (the stored id while loading) and a reference, and
    // inserts it before the index (appends for an index not below the count); it becomes current
    // unless loading. Evaluates nothing. Null for a null modifier.
    QorModifierStackEntry* Insert(QorModifier* modifier, const QorModifierDescriptor* descriptor, int index,
                                  int32_t cachedResultId);
    QorModifierStackEntry* Append(QorModifier* modifier, const QorModifierDescriptor* descriptor,
                                  int32_t cachedResultId);
    // A modifier this stack holds: its cached result removed, its entry freed, its reference
    // released, current cleared when it was current. Any other modifier is left alone.
    void Remove(QorModifier* modifier);
    void Clear();
    int32_t GetCount() const;
    // Null outside 0 .. count - 1.
    QorModifierStackEntry* GetEntry(int index) const;
    QorModifierStackEntry* FindEntryById(int32_t entryId) const;
    // -1 when the modifier is not in the stack.
    int IndexOf(const QorModifier* modifier) const;

    QorModifier* GetCurrent() const { return current_; }
    // A member of the stack or null; anything else leaves the current entry as it was. Not undoable.
    void SetCurrent(QorModifier* modifier);
    // The current modifier's entry id, -1 when there is none.
    int32_t GetCurrentEntryId() const;
    // The entry of the id becomes current; an id no entry has leaves the stack without one.
    void SetCurrentEntryId(int32_t entryId);
    // The entry id that was current before the last Insert made its modifier current, or before
    // the last Collapse (-1 none): what an undo of that edit gives back.
    int32_t GetDisplacedCurrentId() const { return displacedCurrentId_; }
    void MoveUp(QorModifier* modifier);
    void MoveDown(QorModifier* modifier);

    // --- Evaluation ---

    // Every enabled entry from entry 0; a stage without a result ends it. Then the displayed
    // result, the cache and the dependent nodes (each at most once per pass). A stage that runs out
    // of memory ends it too: the stack keeps the stages built before it and, unless memory
    // failures are tolerated (KeepGoingOutOfMemory), throws std::bad_alloc once it is consistent.
    void Evaluate(QorModifier* unused = nullptr);
    // While one lives on this thread, an evaluation that runs out keeps its last stage built and
    // throws nothing: what puts a refused word's changes back must not be refused itself.
    class KeepGoingOutOfMemory {
    public:
        KeepGoingOutOfMemory();
        ~KeepGoingOutOfMemory();
        KeepGoingOutOfMemory(const KeepGoingOutOfMemory&) = delete;
        KeepGoingOutOfMemory& operator=(const KeepGoingOutOfMemory&) = delete;
        static bool Active();
    };
    void Update() { Evaluate(); }
    void SetCacheResults(bool cache);
    void SetShowEndResult(bool show);
    bool IsCachingResults() const { return cacheResults_ != 0; }
    bool IsShowingEndResult() const { return showEndResult_ != 0; }
    // The displayed results lie in the node's own frame (drawn through its world matrix), else in the
    // world's. Not stored: every stack starts in its own frame.
    void SetOwnFrame(bool own) { ownFrame_ = own ? 1 : 0; }
    bool IsOwnFrame() const { return ownFrame_ != 0; }
    void UpdateDisplayedResult();
    int32_t GetDisplayedResultId() const { return displayedResultId_; }
    int32_t GetFinalResultId() const { return finalResultId_; }
    // How often Evaluate ran.
    int64_t GetEvaluationCount() const { return evaluationCount_; }

    // Applies the time to the animated modifiers (disabled ones too) and evaluates when any was.
    // Memory that runs out on the main thread keeps the stages built (QorMemoryGuard::NoteRanOut).
    void SetTime(double time);
    bool HasKeyAtTime(double time) const;
    void MarkDeleted();
    void MarkRestored();
    // Every modifier hears that what was filed in `from` is filed in `to` now, under the same ids.
    void ResourceManagerMoved(const QorResourceManager* from, QorResourceManager* to);
    void ActivateLinks() { MarkRestored(); }
    void DeactivateLinks() { MarkDeleted(); }
    // The modifier's gizmo, then its input and output surfaces; true when any drew.
    bool DrawModifier(CQorEditView* view, QorModifier* modifier);

    // Folds the entries from 0 up to and including the modifier (all for null or a stranger)
    // into one editable-resource constructor at entry 0, made current; not evaluated. An empty
    // stack is left as it is. A stage without a result, or one that reported it cannot build what
    // it is asked (QorModifierContext::ReportCannotBuild: its empty result would take the node's
    // geometry), posts "Failed to collapse transformations!" and leaves every entry where it was;
    // refusal, when given, receives that stage's own text (empty for a stage without a result).
    // True when collapsed. The node's surface records whose surfaces the result lacks leave its
    // list: into taken (each with the index it had, as QorSurfaceInfoList::TakeByIds gives them,
    // the caller owning them) when it is given, deleted otherwise.
    bool Collapse(QorModifier* upTo, std::vector<std::pair<int32_t, QorSurfaceInfo*>>* taken = nullptr,
                  QorString* refusal = nullptr);
    // The id the next entry gets: an undo that puts entries back under their own ids gives it back.
    int32_t GetNextEntryId() const { return nextEntryId_; }
    void SetNextEntryId(int32_t id) { nextEntryId_ = id; }

    // The class id of the constructor at entry 0, -1 for an empty stack.
    int32_t GetConstructorClassId() const;
    // The resource the constructor at entry 0 produced (its cached result), without a reference.
    QorResource* GetConstructorResource() const;
    QorResourceManager* GetResourceManager() const;

    // --- Persistence and copies ---

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length. An entry whose class is unknown or not
    // built is skipped by its class chunk length and reported (GetSkippedClassIds). Damage fails
    // with QOR_LOAD_FAILED, the stack left as it was. Not evaluated: the node calls Update.
    int Load(const QorLoadBuffer& buffer, int offset);
    // The class ids of the entries the last Load passed over.
    const std::vector<int32_t>& GetSkippedClassIds() const { return skippedClassIds_; }
    // Clones of the other's modifiers under their entry ids, then evaluates.
    void CopyFrom(QorWorldNode* owner, const QorModifierStack& other);

    // The registry Load creates modifiers from; the global engine object installs it. Without
    // one, the built-in registry is used: the composition root installs that at start (a registry
    // of the built-in class table); with neither, no class can be made.
    static void SetRegistry(const QorModifierRegistry* registry);
    static void SetBuiltInRegistry(const QorModifierRegistry* registry);
    static const QorModifierRegistry& GetRegistry();

private:
    void RemoveResult(int32_t id) const;
    // Remove without the removal of the cached result: its id (-1 none), for the caller to remove.
    int32_t TakeOut(QorModifier* modifier);
    void AssertMainThread() const;
    // Evaluate for a time change, keeping the stages built when memory runs out.
    void EvaluateAtTime();

    QorWorldNode* owner_;
    std::vector<QorModifierStackEntry*> entries_;
    // Guards access by index against a render thread reading while the list changes.
    mutable std::recursive_mutex lock_;
    QorModifier* current_ = nullptr;
    int32_t displacedCurrentId_ = -1;
    int32_t nextEntryId_ = 1;
    int32_t storedId_ = 0;
    uint8_t loading_ = 0;
    uint8_t cacheResults_ = 1;
    uint8_t showEndResult_ = 1;
    uint8_t ownFrame_ = 1;
    int32_t displayedResultId_ = -1;
    int32_t finalResultId_ = -1;
    int64_t evaluationCount_ = 0;
    // The index of the last entry whose stage produced a result in the evaluation under way.
    int lastBuilt_ = -1;
    std::vector<int32_t> skippedClassIds_;
};
