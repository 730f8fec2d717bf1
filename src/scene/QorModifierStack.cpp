/*
 * Holds an ordered list of modifiers and runs them as a chain, each enabled stage's output
 * becoming the next one's input. Entries store result ids, not pointers, and the results are
 * looked up in the world's resource manager when needed. Inserting and removing leave the ids of
 * the final and displayed results alone; Evaluate works those out, so an edit needs an evaluation
 * after it to show. The list is locked for each access rather than for a whole pass. Steps that
 * can run out of memory are placed, where a half-made edit would hurt, before the first change.
 */
#include "scene/QorModifierStack.h"
#include "scene/QorCollapsedConstructor.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorMemoryGuard.h"
#include "scene/QorDependenciesManager.h"
#include "core/QorMessageManager.h"
#include "core/QorReserveMore.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <atomic>
#include <memory>
#include <cassert>
#include <new>
#include <thread>
#include <unordered_set>
#include <utility>

namespace {

// Entry id, class id and at least a chunk header.
constexpr int kModifierStackMinEntrySize = 16;
// Count, current entry id, next entry id and the two flags around the entries.
constexpr int32_t kModifierStackFixedSize = 8 + 4 + 4 + 4 + 2;
// The entry id and the class id, four bytes each, that Save writes ahead of a modifier's own
// chunk.
constexpr int32_t kEntryPrefixSize = 8;

// Static initialisation runs on the thread that starts the program.
const std::thread::id kMainThread = std::this_thread::get_id();

std::atomic<const QorModifierRegistry*> gRegistry{nullptr};
std::atomic<const QorModifierRegistry*> gBuiltInRegistry{nullptr};

// The last resort is an empty registry rather than a null: looking up a class in it finds nothing,
// so Load skips every entry and Collapse refuses, without either having to test for a registry.
const QorModifierRegistry& BuiltInRegistry() {
    if (const QorModifierRegistry* builtIn = gBuiltInRegistry.load())
        return *builtIn;
    static const QorModifierRegistry empty;
    return empty;
}

} // namespace

QorModifierStack::QorModifierStack(QorWorldNode* owner) : owner_(owner) {}

QorModifierStack::~QorModifierStack() {
    // A stack that goes cannot refuse: each entry is out before its result's removal is told, and
    // a listener that runs out as it hears of it is not heard to the end; the rest go all the same.
    while (QorModifierStackEntry* entry = GetEntry(0)) {
        try {
            Remove(entry->modifier);
        } catch (const std::exception&) {
        }
    }
}

void QorModifierStack::AssertMainThread() const {
    assert(std::this_thread::get_id() == kMainThread && "the transformation stack changes on the main thread only");
}

void QorModifierStack::SetBuiltInRegistry(const QorModifierRegistry* registry) {
    gBuiltInRegistry.store(registry);
}

void QorModifierStack::SetRegistry(const QorModifierRegistry* registry) {
    gRegistry.store(registry);
}

// An installed registry goes before the built-in one. Setting null with SetRegistry therefore
// brings the built-in one back.
const QorModifierRegistry& QorModifierStack::GetRegistry() {
    const QorModifierRegistry* registry = gRegistry.load();
    return registry != nullptr ? *registry : BuiltInRegistry();
}

// A stack without an owner, or whose owner is in no world, has no manager. Callers must expect
// null; RemoveResult then does nothing.
QorResourceManager* QorModifierStack::GetResourceManager() const {
    if (owner_ == nullptr || owner_->GetWorld() == nullptr)
        return nullptr;
    return owner_->GetWorld()->GetResourceManager();
}

void QorModifierStack::RemoveResult(int32_t id) const {
    if (id < 0)
        return;
    if (QorResourceManager* manager = GetResourceManager())
        manager->Remove(id);
}

// --- Entries ---

QorModifierStackEntry* QorModifierStack::Insert(QorModifier* modifier, const QorModifierDescriptor* descriptor,
                                                int index, int32_t cachedResultId) {
    // Load fills a stack local to its call, perhaps on the loading thread, so the thread is
    // checked only outside loading.
    if (loading_ == 0)
        AssertMainThread();
    if (modifier == nullptr)
        return nullptr;
    // The memory first: an insertion that runs out changes nothing.
    auto made = std::make_unique<QorModifierStackEntry>(QorModifierStackEntry{modifier, descriptor, cachedResultId});
    {
        // The room is made while the entry still belongs to the unique_ptr. If this throws, the
        // entry is freed and the modifier has neither a new id nor a reference.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        QorReserveMore(entries_, 1);
    }
    QorModifierStackEntry* entry = made.release();
    // While loading, the id read from the data is used and the counter stays put; otherwise the
    // counter gives the id and moves on, so with nextEntryId_ at 5 the modifier gets 5 and the
    // next one 6.
    modifier->SetId(loading_ != 0 ? storedId_ : nextEntryId_++);
    modifier->SetStack(this);
    modifier->AddRef();
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (index < 0)
            index = 0;
        if (static_cast<size_t>(index) >= entries_.size())
            entries_.push_back(entry);
        else
            entries_.insert(entries_.begin() + index, entry);
    }
    if (loading_ == 0) {
        // The modifier is already in the list here. If it was current before, GetCurrentEntryId
        // would give its own new id, so the earlier displaced id is kept instead.
        displacedCurrentId_ = current_ != modifier ? GetCurrentEntryId() : displacedCurrentId_;
        current_ = modifier;
    }
    return entry;
}

QorModifierStackEntry* QorModifierStack::Append(QorModifier* modifier, const QorModifierDescriptor* descriptor,
                                                int32_t cachedResultId) {
    return Insert(modifier, descriptor, GetCount(), cachedResultId);
}

void QorModifierStack::Remove(QorModifier* modifier) {
    // TakeOut finishes the change to the list before the result goes, so whoever hears of the
    // removal sees a stack without the entry. For a stranger TakeOut gives -1, which RemoveResult
    // ignores.
    RemoveResult(TakeOut(modifier));
}

int32_t QorModifierStack::TakeOut(QorModifier* modifier) {
    AssertMainThread();
    const int index = IndexOf(modifier);
    if (index < 0)
        return -1;
    // The pointer is cleared before the reference is released, because that release may destroy
    // the modifier.
    if (current_ == modifier)
        current_ = nullptr;
    QorModifierStackEntry* entry = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        entry = entries_[static_cast<size_t>(index)];
        entries_.erase(entries_.begin() + index);
    }
    // The id is copied out before the entry that holds it is deleted.
    const int32_t resultId = entry->cachedResultId;
    delete entry;
    modifier->Release();
    return resultId;
}

void QorModifierStack::Clear() {
    while (QorModifierStackEntry* entry = GetEntry(0))
        Remove(entry->modifier);
}

int32_t QorModifierStack::GetCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return static_cast<int32_t>(entries_.size());
}

// The list holds pointers, so a returned entry stays where it is when others are inserted or
// moved; it is valid until its own modifier is taken out. The null past the end is what ends the
// loops over the index, which ask anew at each step and so follow a list that changes meanwhile.
QorModifierStackEntry* QorModifierStack::GetEntry(int index) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (index < 0 || static_cast<size_t>(index) >= entries_.size())
        return nullptr;
    return entries_[static_cast<size_t>(index)];
}

QorModifierStackEntry* QorModifierStack::FindEntryById(int32_t entryId) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (QorModifierStackEntry* entry : entries_) {
        if (entry->modifier->GetId() == entryId)
            return entry;
    }
    return nullptr;
}

int QorModifierStack::IndexOf(const QorModifier* modifier) const {
    if (modifier == nullptr)
        return -1;
    // Only addresses are compared, so a pointer to a modifier that is gone can be asked about
    // without being read.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->modifier == modifier)
            return static_cast<int>(i);
    }
    return -1;
}

void QorModifierStack::SetCurrent(QorModifier* modifier) {
    AssertMainThread();
    if (modifier == nullptr || IndexOf(modifier) >= 0)
        current_ = modifier;
}

int32_t QorModifierStack::GetCurrentEntryId() const {
    // IndexOf gives -1 for null as well, so current_ is read only when it is a member of the list.
    return IndexOf(current_) >= 0 ? current_->GetId() : -1;
}

void QorModifierStack::SetCurrentEntryId(int32_t entryId) {
    // A negative id means none and is not searched for. An id that no entry has ends up as null
    // too, which SetCurrent accepts as clearing the current entry.
    const QorModifierStackEntry* entry = entryId >= 0 ? FindEntryById(entryId) : nullptr;
    SetCurrent(entry != nullptr ? entry->modifier : nullptr);
}

void QorModifierStack::MoveUp(QorModifier* modifier) {
    AssertMainThread();
    // The lock is held from the search to the swap so that the index still fits. IndexOf takes the
    // same lock again, which works because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int index = IndexOf(modifier);
    // Whole entries change places, so each modifier keeps its id and its cached result. The entry
    // at index 0 and a stranger at -1 both fail the test.
    if (index > 0)
        std::swap(entries_[static_cast<size_t>(index)], entries_[static_cast<size_t>(index - 1)]);
}

void QorModifierStack::MoveDown(QorModifier* modifier) {
    AssertMainThread();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const int index = IndexOf(modifier);
    // The index is tested for -1 before it is converted; one below the last is the highest that
    // can move, so in a stack of three, index 2 stays.
    if (index >= 0 && static_cast<size_t>(index) + 1 < entries_.size())
        std::swap(entries_[static_cast<size_t>(index)], entries_[static_cast<size_t>(index + 1)]);
}

// --- Evaluation ---

namespace {
// A count rather than a flag, so guards can nest: with two alive, the end of the inner one takes
// it from 2 to 1 and the thread still keeps going. Being per thread, it does not change what an
// evaluation on another thread does.
thread_local int gKeepGoing = 0;
} // namespace

QorModifierStack::KeepGoingOutOfMemory::KeepGoingOutOfMemory() {
    ++gKeepGoing;
}

QorModifierStack::KeepGoingOutOfMemory::~KeepGoingOutOfMemory() {
    --gKeepGoing;
}

bool QorModifierStack::KeepGoingOutOfMemory::Active() {
    return gKeepGoing > 0;
}

// Walks the entries with one context that carries the last output forward. With A enabled, B
// disabled and C enabled, C receives A's output, since skipping B leaves the input alone. If C
// then gives nothing, the final result is A's.
void QorModifierStack::Evaluate(QorModifier* unused) {
    ++evaluationCount_;
    lastBuilt_ = -1;
    QorResourceManager* manager = GetResourceManager();
    QorModifierContext context(owner_, manager);
    bool ranOut = false;
    for (int i = 0;; ++i) {
        QorModifierStackEntry* entry = GetEntry(i);
        if (entry == nullptr)
            break;
        if (!entry->modifier->IsEnabled())
            continue;
        // The stage is offered its own previous result, and its id stays the same if it keeps that
        // object as its output. Setting null when there is none matters too: otherwise the output
        // of the stage before would still be in the context and pass for this one's.
        context.SetOutput(manager != nullptr && entry->cachedResultId >= 0 ? manager->Find(entry->cachedResultId, false)
                                                                           : nullptr);
        try {
            entry->modifier->Modify(context);
        } catch (const std::bad_alloc&) {
            // The stage keeps the result it had, if any: what was built before it stays shown.
            ranOut = true;
            // Leaving the loop instead of throwing here lets the final and displayed ids be
            // brought in line with the stages that were built; the exception is raised at the end.
            break;
        }
        QorResource* output = context.GetOutput();
        if (output == nullptr)
            break;
        entry->cachedResultId = output->GetId();
        // EvaluateAtTime needs this after an exception, when the context is gone, to tell fresh
        // results from those of an earlier pass.
        lastBuilt_ = i;
        context.SetInput(output);
    }
    finalResultId_ = context.GetInput() != nullptr ? context.GetInput()->GetId() : -1;
    UpdateDisplayedResult();
    // Must follow the update of both ids, since these decide what is spared. With results 10, 11
    // and 12, where 12 is final and 10 displayed, only 11 is removed, and its entry is set to -1
    // so that it does not name a result that is gone.
    if (cacheResults_ == 0) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (QorModifierStackEntry* entry : entries_) {
            const int32_t id = entry->cachedResultId;
            if (id != -1 && id != displayedResultId_ && id != finalResultId_) {
                RemoveResult(id);
                entry->cachedResultId = -1;
            }
        }
    }
    // The pass marks each node once, so a cycle of links ends.
    if (owner_ != nullptr && !ranOut)
        owner_->GetDependencies().EvaluateDependentStacks();
    // Comes last, when the ids already agree with what was built. Dependent stacks are not
    // evaluated after a pass that ran out.
    if (ranOut && !KeepGoingOutOfMemory::Active())
        throw std::bad_alloc();
}

void QorModifierStack::UpdateDisplayedResult() {
    if (showEndResult_ != 0) {
        displayedResultId_ = finalResultId_;
        return;
    }
    // With the end result off, the current entry's own stage is shown. When no entry is current,
    // the displayed id stays as it was.
    const int index = IndexOf(current_);
    if (index >= 0)
        displayedResultId_ = GetEntry(index)->cachedResultId;
}

void QorModifierStack::SetCacheResults(bool cache) {
    AssertMainThread();
    cacheResults_ = cache ? 1 : 0;
    // Evaluating at once applies the change: with caching off the pass drops the results between,
    // and with it on they are built again and kept.
    Evaluate();
}

void QorModifierStack::SetShowEndResult(bool show) {
    AssertMainThread();
    showEndResult_ = show ? 1 : 0;
    Evaluate();
}

void QorModifierStack::SetTime(double time) {
    bool animated = false;
    // Taken before the modifiers get the time, so that a comparison afterwards shows whether any
    // key was written. If the count is 7 before and 7 after, nothing moved and the evaluation is
    // saved; at 8 it goes ahead. Outside that mode one animated modifier is enough.
    const int64_t writesBefore = QorController::ChangedKeysOnly::Writes();
    for (int i = 0; QorModifierStackEntry* entry = GetEntry(i); ++i) {
        if (entry->modifier->IsAnimated()) {
            entry->modifier->SetTime(time);
            animated = true;
        }
    }
    // Applying changed keys only: a stack none of whose values moved has nothing new to show.
    if (QorController::ChangedKeysOnly::IsActive() && QorController::ChangedKeysOnly::Writes() == writesBefore)
        return;
    if (animated)
        EvaluateAtTime();
}

void QorModifierStack::EvaluateAtTime() {
    try {
        Evaluate();
    } catch (const std::bad_alloc&) {
        // A frame of playback or a move of the time bar that runs out keeps the stages it built:
        // the results point at the last stage that produced one (none built: the results of the
        // time before). Another thread (a render's) ends its own work instead.
        if (std::this_thread::get_id() != kMainThread)
            throw;
        if (lastBuilt_ >= 0)
            finalResultId_ = GetEntry(lastBuilt_)->cachedResultId;
        const int current = IndexOf(current_);
        // A current entry beyond the last stage built still holds the result of an earlier time.
        // With lastBuilt_ at 1 and the current entry at 3, entry 1's result is shown; with the
        // current entry at 0, its own fresh result is.
        if (showEndResult_ != 0 || current < 0 || current > lastBuilt_)
            displayedResultId_ = finalResultId_;
        else
            UpdateDisplayedResult();
        QorMemoryGuard::NoteRanOut();
    }
}

bool QorModifierStack::HasKeyAtTime(double time) const {
    for (int i = 0; QorModifierStackEntry* entry = GetEntry(i); ++i) {
        if (entry->modifier->IsKeyAtTime(time))
            return true;
    }
    return false;
}

void QorModifierStack::MarkDeleted() {
    for (int i = 0; QorModifierStackEntry* entry = GetEntry(i); ++i)
        entry->modifier->MarkDeleted();
}

void QorModifierStack::ResourceManagerMoved(const QorResourceManager* from, QorResourceManager* to) {
    for (int i = 0; QorModifierStackEntry* entry = GetEntry(i); ++i)
        entry->modifier->ResourceManagerMoved(from, to);
}

void QorModifierStack::MarkRestored() {
    for (int i = 0; QorModifierStackEntry* entry = GetEntry(i); ++i)
        entry->modifier->MarkRestored();
}

bool QorModifierStack::DrawModifier(CQorEditView* view, QorModifier* modifier) {
    if (modifier == nullptr)
        return false;
    bool drew = modifier->DrawGizmo(view);
    QorResourceManager* manager = GetResourceManager();
    const int index = IndexOf(modifier);
    if (manager == nullptr || index < 0)
        return drew;
    // For the constructor the index asked for is -1, which GetEntry answers with null, so it has
    // no input to draw.
    const QorModifierStackEntry* before = GetEntry(index - 1);
    QorResource* input = before != nullptr ? manager->Find(before->cachedResultId, false) : nullptr;
    QorResource* output = manager->Find(GetEntry(index)->cachedResultId, false);
    // The kind is tested before the cast, as a result need not be an object. The draw calls are
    // joined with |=, which does not short-circuit, so each surface is drawn even after one has
    // reported success.
    const auto drawEach = [&](QorResource* resource, bool isInput) {
        if (resource == nullptr || resource->GetKind() != QorResource::kObject)
            return;
        const auto* object = static_cast<QorObject*>(resource);
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            QorSurface* surface = object->GetSurface(i);
            const int32_t kind = surface->GetKind();
            if (kind >= QorSurface::kNURBS && kind <= QorSurface::kHeightField)
                continue;
            if (kind == QorSurface::kPolygonal) {
                auto* polygonal = static_cast<QorSurfacePolygonal*>(surface);
                drew |= isInput ? modifier->DrawInputPolygonal(view, polygonal)
                                : modifier->DrawOutputPolygonal(view, polygonal);
            } else {
                drew |=
                    isInput ? modifier->DrawInputSurface(view, surface) : modifier->DrawOutputSurface(view, surface);
            }
        }
    };
    drawEach(input, true);
    drawEach(output, false);
    return drew;
}

// --- Collapse ---

bool QorModifierStack::Collapse(QorModifier* upTo, std::vector<std::pair<int32_t, QorSurfaceInfo*>>* taken,
                                QorString* refusal) {
    AssertMainThread();
    const int count = GetCount();
    if (count == 0)
        return false;
    int last = IndexOf(upTo);
    if (last < 0)
        last = count - 1;
    const int32_t currentBefore = GetCurrentEntryId();

    // Every stage runs before anything is taken out, so a failing stage loses nothing.
    QorResourceManager* manager = GetResourceManager();
    // A separate run of the stages to fold, ending at the chosen one: its output, not the final
    // result of the whole stack, becomes the new constructor's resource.
    QorModifierContext context(owner_, manager);
    for (int i = 0; i <= last; ++i) {
        QorModifierStackEntry* entry = GetEntry(i);
        context.SetOutput(manager != nullptr && entry->cachedResultId >= 0 ? manager->Find(entry->cachedResultId, false)
                                                                           : nullptr);
        entry->modifier->Modify(context);
        QorResource* output = context.GetOutput();
        if (output == nullptr || !context.GetCannotBuild().IsEmpty()) {
            if (refusal != nullptr)
                *refusal = context.GetCannotBuild();
            if (QorMessageManager* bus = QorMessageManager::Global())
                bus->PostStatusText("Failed to collapse transformations!", kStatusKindError);
            return false;
        }
        // Stored at each step, so if a later stage refuses, the entries still name the results
        // that were just built.
        entry->cachedResultId = output->GetId();
        context.SetInput(output);
    }
    QorResource* result = context.GetInput();

    const QorModifierDescriptor* descriptor = GetRegistry().FindByClassId(QorCollapsedConstructor::kCollapsedClassId);
    QorModifier* made = descriptor != nullptr ? descriptor->Create(this, 0) : nullptr;
    // One test covers an unregistered class, a failed creation and a modifier of another type: the
    // cast of null gives null, and deleting null does nothing.
    auto* collapsed = dynamic_cast<QorCollapsedConstructor*>(made);
    if (collapsed == nullptr) {
        delete made;
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->PostStatusText("Failed to collapse transformations!", kStatusKindError);
        return false;
    }
    // Everything that takes memory comes before the first entry leaves: a collapse that runs
    // out stops with the stack as it was.
    const auto unmake = [collapsed, result](QorModifier* m) {
        collapsed->ForgetResource();
        result->SetPersistent(false);
        m->AddRef();
        m->Release();
    };
    std::unique_ptr<QorModifier, decltype(unmake)> unplaced(made, unmake);
    for (int i = 0; i <= last; ++i)
        collapsed->AddCollapsedName(GetEntry(i)->modifier->GetName());
    std::unordered_set<int32_t> gone;
    // A result that is not an object has no surfaces to compare, so gone stays empty and the node
    // keeps its records.
    if (result->GetKind() == QorResource::kObject && owner_ != nullptr) {
        const auto* object = static_cast<QorObject*>(result);
        // The ids the result's surfaces use, gathered once: a record none of them uses goes.
        std::unordered_set<int32_t> used;
        used.reserve(static_cast<size_t>(object->GetSurfaceCount()));
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            const QorSurfaceInfo* record = object->GetSurface(i)->GetSurfaceInfo();
            if (record != nullptr)
                used.insert(record->GetId());
        }
        // With records 1, 2 and 3 on the node and surfaces that use 1 and 3, only record 2 leaves.
        // The ids are just collected here, so the list is not changed while it is being walked.
        owner_->GetSurfaceInfos().ForEach([&](const QorSurfaceInfo* record) {
            if (used.count(record->GetId()) == 0)
                gone.insert(record->GetId());
        });
    }
    // Room made now means that handing over the records, once the constructor is in, has nothing
    // left to allocate.
    if (taken != nullptr)
        taken->reserve(taken->size() + gone.size());
    // The folded stages' results go once the stack is whole: their notices reach the bus's clients.
    std::vector<int32_t> results;
    // One place per folded entry, so the push_back calls in the loop that takes the entries out
    // cannot run out halfway.
    results.reserve(static_cast<size_t>(last) + 1);
    collapsed->SetResource(result);
    std::vector<std::pair<int32_t, QorSurfaceInfo*>> out;
    if (!gone.empty())
        out = owner_->GetSurfaceInfos().TakeByIds(gone);
    try {
        // Placed ahead of the old entries, which move up by one. Insert is the last step here that
        // can fail for want of memory; if it does, the records go back to the node and unplaced
        // disposes of the constructor.
        Insert(made, made->GetDescriptor(), 0, -1);
    } catch (...) {
        if (!out.empty())
            owner_->GetSurfaceInfos().InsertTaken(out);
        throw;
    }
    if (taken != nullptr) {
        taken->insert(taken->end(), out.begin(), out.end());
    } else {
        for (const auto& [index, record] : out)
            delete record;
    }
    // The stack's reference holds the constructor from here on. Without this, unmake would run on
    // return and strip a constructor that is in use.
    unplaced.release();
    for (int i = 0; i <= last; ++i) {
        // Index 1 each time, because every removal moves the next entry down to it. Folding A and
        // B of A, B, C gives N, A, B, C after the insertion, then N, B, C, then N, C.
        QorModifierStackEntry* entry = GetEntry(1);
        // The last stage's result is the new constructor's; the others go with their entries.
        if (entry->cachedResultId == result->GetId())
            entry->cachedResultId = -1;
        results.push_back(TakeOut(entry->modifier));
    }
    // TakeOut does not touch this value; it is set to the id noted at the start, before the stages
    // ran and the constructor became current.
    displacedCurrentId_ = currentBefore;
    for (const int32_t id : results)
        RemoveResult(id);
    return true;
}

int32_t QorModifierStack::GetConstructorClassId() const {
    const QorModifierStackEntry* entry = GetEntry(0);
    return entry != nullptr && entry->descriptor != nullptr ? entry->descriptor->GetClassId() : -1;
}

QorResource* QorModifierStack::GetConstructorResource() const {
    const QorModifierStackEntry* entry = GetEntry(0);
    QorResourceManager* manager = GetResourceManager();
    if (entry == nullptr || manager == nullptr)
        return nullptr;
    return manager->Find(entry->cachedResultId, false);
}

// --- Persistence ---

int32_t QorModifierStack::GetSaveSize(int flags) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Must match what Save writes, byte for byte. Two modifiers of 50 and 30 bytes give 22 + 58 +
    // 38 = 118.
    int32_t size = kModifierStackFixedSize;
    for (const QorModifierStackEntry* entry : entries_)
        size += kEntryPrefixSize + entry->modifier->GetSaveSize(flags);
    return size;
}

int QorModifierStack::Save(uint8_t* buffer, int offset) const {
    // Held through the whole write so that the count, the size in the header and the entries
    // describe the same list. GetSaveSize and IndexOf lock again on this thread.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_MODIFIER_STACK, QorModifierStack::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, static_cast<int32_t>(entries_.size()));
    for (const QorModifierStackEntry* entry : entries_) {
        offset = QorChunk::WriteInt32(buffer, offset, entry->modifier->GetId());
        // An entry without a descriptor is written with class id -1, its modifier's chunk still
        // following.
        offset =
            QorChunk::WriteInt32(buffer, offset, entry->descriptor != nullptr ? entry->descriptor->GetClassId() : -1);
        offset = entry->modifier->Save(buffer, offset);
    }
    const int index = IndexOf(current_);
    offset = QorChunk::WriteInt32(buffer, offset, index >= 0 ? current_->GetId() : -1);
    offset = QorChunk::WriteInt32(buffer, offset, nextEntryId_);
    offset = QorChunk::WriteUInt8(buffer, offset, cacheResults_);
    return QorChunk::WriteUInt8(buffer, offset, showEndResult_);
}

int QorModifierStack::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_MODIFIER_STACK, header, chunk, next))
        return next;

    // Read into a stack of its own first, so that damage leaves this one as it was.
    QorModifierStack loaded(owner_);
    const QorModifierRegistry& registry = GetRegistry();
    int32_t count = 0;
    next = QorChunk::ReadCount(chunk, next, count, kModifierStackMinEntrySize);
    loaded.loading_ = 1;
    for (int32_t i = 0; i < count && next >= 0; ++i) {
        int32_t entryId = 0;
        int32_t classId = 0;
        QorChunkHeader entry;
        // The entry's header is only peeked at: next stays in front of it, because the modifier's
        // own Load starts from there. What is needed here is entry.end, which gives the way past
        // the entry whether or not its class can be made.
        if ((next = QorChunk::ReadInt32(chunk, next, entryId)) < 0 ||
            (next = QorChunk::ReadInt32(chunk, next, classId)) < 0 || QorChunk::ReadHeader(chunk, next, entry) < 0) {
            next = QOR_LOAD_FAILED;
            break;
        }
        const QorModifierDescriptor* descriptor = registry.FindByClassId(classId);
        QorModifier* modifier = descriptor != nullptr ? descriptor->Create(&loaded, 1) : nullptr;
        if (modifier == nullptr) {
            loaded.skippedClassIds_.push_back(classId);
            next = entry.end;
            continue;
        }
        // The modifier gets a buffer limited to its own chunk. Afterwards the position is taken
        // from entry.end, not from what it returned, so a class that reads less than its chunk
        // holds does not shift the entries after it.
        if (modifier->Load(chunk.Limit(entry.end), next) < 0) {
            modifier->AddRef();
            modifier->Release();
            next = QOR_LOAD_FAILED;
            break;
        }
        next = entry.end;
        // Has to be set before Append, which passes it on as the modifier's id while loading_ is
        // set.
        loaded.storedId_ = entryId;
        loaded.Append(modifier, descriptor, -1);
    }
    int32_t currentId = -1;
    int32_t nextEntryId = 1;
    uint8_t cacheResults = 1;
    uint8_t showEndResult = 1;
    // The four reads follow one another without a test, even after a failed entry. This relies on
    // a negative offset being passed on, so that the one check below catches a failure at any
    // point.
    next = QorChunk::ReadInt32(chunk, next, currentId);
    next = QorChunk::ReadInt32(chunk, next, nextEntryId);
    next = QorChunk::ReadUInt8(chunk, next, cacheResults);
    next = QorChunk::ReadUInt8(chunk, next, showEndResult);
    loaded.loading_ = 0;
    if (next < 0) {
        // What the damaged data named belongs to whoever filed it, not to these copies.
        for (QorModifierStackEntry* entry : loaded.entries_) {
            if (auto* collapsed = dynamic_cast<QorCollapsedConstructor*>(entry->modifier))
                collapsed->ForgetResource();
        }
        return QOR_LOAD_FAILED;
    }

    // Nothing of this stack is touched until the whole chunk has been read. Clearing comes before
    // the swap, so the local stack gets an empty list and its destructor has nothing to remove.
    Clear();
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        entries_.swap(loaded.entries_);
    }
    // Insert pointed these modifiers at the local stack, which ends with this call; without this
    // they would keep a dangling pointer.
    for (QorModifierStackEntry* entry : entries_)
        entry->modifier->SetStack(this);
    skippedClassIds_ = std::move(loaded.skippedClassIds_);
    current_ = nullptr;
    // Looked up only after the swap, in the list now held. If the current entry was one that was
    // skipped, no entry has its id and none is current.
    if (currentId >= 0) {
        if (QorModifierStackEntry* entry = FindEntryById(currentId))
            current_ = entry->modifier;
    }
    nextEntryId_ = nextEntryId;
    cacheResults_ = cacheResults;
    showEndResult_ = showEndResult;
    // The loaded entries start without cached results, so there is nothing to display until the
    // next evaluation.
    displayedResultId_ = -1;
    finalResultId_ = -1;
    return header.end;
}

void QorModifierStack::CopyFrom(QorWorldNode* owner, const QorModifierStack& other) {
    AssertMainThread();
    // Clearing would otherwise empty the source before it is copied.
    if (&other == this)
        return;
    Clear();
    owner_ = owner;
    current_ = nullptr;
    // Clones take ids from here up and get the source's ids back afterwards. If the source has ids
    // 2 and 4 and its next is 5, the clones pass through 5 and 6, end as 2 and 4, and the next id
    // is 7, clear of both.
    nextEntryId_ = other.nextEntryId_;
    storedId_ = other.storedId_;
    cacheResults_ = other.cacheResults_;
    showEndResult_ = other.showEndResult_;
    loading_ = 0;
    displayedResultId_ = -1;
    finalResultId_ = -1;
    QorModifier* currentClone = nullptr;
    QorModifier* lastClone = nullptr;
    for (int i = 0; const QorModifierStackEntry* source = other.GetEntry(i); ++i) {
        // The node copies its surface records itself: records a constructor made here would be
        // dropped at once.
        QorModifier* clone = source->modifier->Clone(this, 2);
        if (clone == nullptr)
            continue;
        try {
            Append(clone, source->descriptor, -1);
        } catch (...) {
            // Not taken into the stack: a counted release destroys it with what it filed.
            clone->AddRef();
            clone->Release();
            throw;
        }
        // Must follow Append, which has just given the clone a new id from the counter.
        clone->SetId(source->modifier->GetId());
        if (source->modifier == other.current_)
            currentClone = clone;
        lastClone = clone;
    }
    // Append made each clone current in turn, so the choice is made here. If the source had no
    // current entry, or its clone could not be made, the last clone is taken; with no clones at
    // all it is null.
    current_ = currentClone != nullptr ? currentClone : lastClone;
    Evaluate();
}
