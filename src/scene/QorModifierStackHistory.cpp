#include "scene/QorModifierStackHistory.h"

#include "core/QorHistoryRecord.h"
#include "core/QorResourceManager.h"
#include "core/QorTrackChanges.h"
#include "scene/QorCollapsedConstructor.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The opposite of a record taken from the undo list goes to the redo list.
bool OppositeIsRedo(const QorHistoryRecord& record) {
    return record.GetRedoFlag() == 0;
}

QorHistoryRecord* Opposite(const QorHistoryRecord& record, int32_t kind, const QorString& description,
                           QorWorldNode* node) {
    auto* opposite = new QorHistoryRecord(kind, description);
    opposite->SetRedoFlag(OppositeIsRedo(record) ? 1 : 0);
    opposite->SetTarget(node);
    return opposite;
}

// Puts a held modifier back at the index under the id it had; one that runs out stays held.
void Restore(QorModifierStack& stack, QorModifier* modifier, int index) {
    const int32_t id = modifier->GetId();
    modifier->RelinkSources();
    modifier->SetHidden(false);
    try {
        stack.Insert(modifier, modifier->GetDescriptor(), index, -1);
    } catch (...) {
        modifier->SetHidden(true);
        modifier->UnlinkSources();
        throw;
    }
    modifier->SetId(id);
}

// Takes a modifier Restore put back out again, held as before: no result of its own yet, so no
// notice and no memory.
void Unrestore(QorModifierStack& stack, QorModifier* modifier) {
    modifier->AddRef();
    stack.Remove(modifier);
    modifier->SetHidden(true);
    modifier->UnlinkSources();
    modifier->Release();
}

// A move record may keep the index its modifier had (int 0): performing it puts the modifier back
// there, so that a move that moved nothing is undone by none.
void MoveToIndex(QorModifierStack& stack, QorModifier* modifier, int index) {
    for (int steps = stack.GetCount(); steps > 0 && stack.IndexOf(modifier) > index; --steps)
        stack.MoveUp(modifier);
    for (int steps = stack.GetCount(); steps > 0 && stack.IndexOf(modifier) < index; --steps)
        stack.MoveDown(modifier);
}

// A hidden copy of the modifier for a record, its sources left to the live one.
QorModifier* RecordCopy(const QorModifier& modifier, QorModifierStack& stack) {
    QorModifier* copy = modifier.Clone(&stack, 1);
    copy->ResetSourceLinks();
    copy->SetHidden(true);
    return copy;
}

// Holds a throwaway copy for the length of a comparison or merge.
struct Scratch {
    explicit Scratch(QorModifier* held) : copy(held) { copy->AddRef(); }
    ~Scratch() { copy->Release(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    QorModifier* copy;
};

std::vector<QorTrackChange> Every(size_t count) {
    return std::vector<QorTrackChange>(count, QorTrackChange{true, true});
}

// Whether two states differ in anything but their tracks: the second given the first's tracks
// must then still hold other settings.
bool SameApartFromTracks(const QorModifier& a, const QorModifier& b, QorModifierStack& stack) {
    Scratch scratch(RecordCopy(b, stack));
    QorTrackChanges::Take(scratch.copy->GetAnimatable(), a.GetAnimatable(),
                          Every(static_cast<size_t>(a.GetAnimatable().GetCount())));
    scratch.copy->SetHidden(a.IsHidden());
    return a.SameSettingsAs(*scratch.copy);
}

bool Same(const QorModifier& a, const QorModifier& b, QorModifierStack& stack) {
    return !QorTrackChanges::Any(QorTrackChanges::Between(a.GetAnimatable(), b.GetAnimatable())) &&
           SameApartFromTracks(a, b, stack);
}

// The state a change record gives back: the live one with what the edit changed taken from
// before, or, when the edit changed settings outside the tracks, the state before with the tracks
// it left alone taken from the live one. Owned by the caller.
QorModifier* Merged(const QorModifier& before, const QorModifier& after, const QorModifier& live,
                    QorModifierStack& stack) {
    std::vector<QorTrackChange> changes = QorTrackChanges::Between(before.GetAnimatable(), after.GetAnimatable());
    if (SameApartFromTracks(before, after, stack)) {
        QorModifier* merged = RecordCopy(live, stack);
        QorTrackChanges::Take(merged->GetAnimatable(), before.GetAnimatable(), changes);
        return merged;
    }
    for (QorTrackChange& change : changes)
        change = {!change.value, !change.keys};
    QorModifier* merged = RecordCopy(before, stack);
    QorTrackChanges::Take(merged->GetAnimatable(), live.GetAnimatable(), changes);
    return merged;
}

} // namespace

bool QorModifierStackHistory::Close(QorHistoryRecord& record) {
    auto* node = dynamic_cast<QorWorldNode*>(record.GetTarget());
    if (record.GetKind() != kChange || node == nullptr)
        return true;
    QorModifierStack& stack = node->GetStack();
    QorModifierStackEntry* entry = record.GetIdCount() > 0 ? stack.FindEntryById(record.GetId(0)) : nullptr;
    const QorModifier* held = record.GetModifier(0);
    if (entry == nullptr || entry->modifier == nullptr || held == nullptr)
        return true;
    if (Same(*held, *entry->modifier, stack))
        return false;
    record.SetModifier(1, RecordCopy(*entry->modifier, stack));
    return true;
}

bool QorModifierStackHistory::Handles(int32_t kind) {
    return kind >= kAdd && kind <= kDisable;
}

void QorModifierStackHistory::NoteCurrentEntry(QorHistoryRecord& record) {
    auto* node = dynamic_cast<QorWorldNode*>(record.GetTarget());
    if (node == nullptr || !Handles(record.GetKind()))
        return;
    const QorModifierStack& stack = node->GetStack();
    int32_t current = stack.GetCurrentEntryId();
    if (record.GetKind() == kCollapse ||
        (record.GetKind() == kAdd && record.GetIdCount() > 0 && current == record.GetId(0)))
        current = stack.GetDisplacedCurrentId();
    record.SetCurrentEntry(current);
}

QorHistoryRecord* QorModifierStackHistory::Perform(QorHistoryRecord& record) {
    return Perform(record, nullptr);
}

QorHistoryRecord* QorModifierStackHistory::Perform(QorHistoryRecord& record,
                                                   const std::function<void(QorHistoryRecord*)>& keep) {
    auto* node = dynamic_cast<QorWorldNode*>(record.GetTarget());
    if (node == nullptr || !Handles(record.GetKind()))
        return nullptr;
    QorModifierStack& stack = node->GetStack();
    const int32_t kind = record.GetKind();
    const bool redo = OppositeIsRedo(record);
    QorModifierStackEntry* entry = record.GetIdCount() > 0 ? stack.FindEntryById(record.GetId(0)) : nullptr;
    QorModifier* m = entry != nullptr ? entry->modifier : nullptr;
    // Owned here until it is kept: a performance that runs out before then leaves no record behind.
    std::unique_ptr<QorHistoryRecord> opposite;
    const int32_t currentBefore = stack.GetCurrentEntryId();

    switch (kind) {
    case kAdd:
        if (m == nullptr)
            return nullptr;
        opposite.reset(Opposite(record, kRemove,
                                QorString(redo ? "Transformation Remove - " : "Transformation Add - ") + m->GetName(),
                                node));
        opposite->SetModifier(0, m);
        opposite->SetId(0, stack.IndexOf(m));
        opposite->SetInt(0, stack.GetNextEntryId());
        m->UnlinkSources();
        m->SetHidden(true);
        stack.Remove(m);
        // The entry id the add gave out is given out again, when the record kept it.
        if (record.GetIntCount() > 0)
            stack.SetNextEntryId(record.GetInt(0));
        break;
    case kRemove: {
        QorModifier* held = record.GetModifier(0);
        if (held == nullptr || stack.IndexOf(held) >= 0)
            return nullptr;
        opposite.reset(
            Opposite(record, kAdd,
                     QorString(redo ? "Transformation Add - " : "Transformation Remove - ") + held->GetName(), node));
        // Filled in before the stack changes: a field that runs out leaves the stack as it was.
        opposite->SetInt(0, stack.GetNextEntryId());
        opposite->SetId(0, held->GetId());
        Restore(stack, held, record.GetIdCount() > 0 ? record.GetId(0) : stack.GetCount());
        if (record.GetIntCount() > 0)
            stack.SetNextEntryId(record.GetInt(0));
        break;
    }
    case kRename: {
        if (m == nullptr)
            return nullptr;
        const QorString held = record.GetString(0);
        opposite.reset(Opposite(record, kRename,
                                QorString("Transformation Change Name to ") + (redo ? held : m->GetName()), node));
        opposite->SetId(0, m->GetId());
        opposite->SetString(0, m->GetName());
        m->SetName(held);
        break;
    }
    case kChange: {
        QorModifier* held = record.GetModifier(0);
        if (m == nullptr || held == nullptr)
            return nullptr;
        opposite.reset(Opposite(record, kChange, QorString("Transformation Change - ") + m->GetName(), node));
        opposite->SetId(0, m->GetId());
        opposite->SetInt(0, m->GetId());
        opposite->SetModifier(0, RecordCopy(*m, stack));
        const QorModifier* after = record.GetModifier(1);
        // The merge is held until the live modifier has taken it.
        std::optional<Scratch> merged;
        if (after != nullptr)
            merged.emplace(Merged(*held, *after, *m, stack));
        m->TakeState(merged ? *merged->copy : *held, redo);
        m->SetHidden(false);
        // The step taken ends the gesture that left the modifier's next record disarmed (a view's
        // pick leaves it for its page to arm): the next change is a step of its own.
        if (!m->IsUndoArmed())
            m->RecordUndo();
        opposite->SetModifier(1, RecordCopy(*m, stack));
        break;
    }
    case kMoveUp:
    case kMoveDown:
        if (m == nullptr)
            return nullptr;
        opposite.reset(Opposite(
            record, kind == kMoveUp ? kMoveDown : kMoveUp,
            QorString(kind == kMoveUp ? "Transformation Move Up - " : "Transformation Move Down - ") + m->GetName(),
            node));
        opposite->SetId(0, m->GetId());
        opposite->SetInt(0, stack.IndexOf(m));
        if (record.GetIntCount() > 0)
            MoveToIndex(stack, m, record.GetInt(0));
        else if (kind == kMoveUp)
            stack.MoveDown(m);
        else
            stack.MoveUp(m);
        break;
    case kEnable:
    case kDisable: {
        if (m == nullptr)
            return nullptr;
        const bool enable = kind == kDisable;
        const char* text = (kind == kEnable) == redo ? "Transformation Disable - " : "Transformation Enable - ";
        opposite.reset(Opposite(record, kind == kEnable ? kDisable : kEnable, QorString(text) + m->GetName(), node));
        opposite->SetId(0, m->GetId());
        m->SetEnabled(enable);
        break;
    }
    case kCollapse: {
        const int32_t count = record.GetModifierCount();
        QorModifierStackEntry* first = stack.GetEntry(0);
        if (count == 0 || first == nullptr)
            return nullptr;
        const uint8_t all = record.GetFlagCount() > 0 ? record.GetFlag(0) : 0;
        QorModifier* last = record.GetModifier(count - 1);
        opposite.reset(Opposite(record, kUncollapse,
                                QorString("Transformation Collapse") +
                                    (all != 0 ? QorString(" All") : QorString(" to ") + last->GetName()),
                                node));
        opposite->SetFlag(0, all);
        QorModifier* constructor = first->modifier;
        opposite->SetModifier(0, constructor);
        opposite->SetInt(0, stack.GetNextEntryId());
        // The surface records the collapse took out go back where they were; a redo takes the
        // same ids out again. The opposite names them before anything changes.
        std::vector<std::pair<int32_t, QorSurfaceInfo*>> put;
        put.reserve(static_cast<size_t>(record.GetSurfaceInfoCount()));
        for (int32_t r = 0, named = 0; r < record.GetSurfaceInfoCount(); ++r) {
            if (QorSurfaceInfo* info = record.GetSurfaceInfo(r)) {
                opposite->SetInt(++named, info->GetId());
                put.emplace_back(record.GetInt(r + 1), info);
            }
        }
        // The folded stages go in before the constructor leaves, and the records last: an
        // insertion that runs out takes those put in before it out again, leaving the stack and
        // the list as they were.
        const int32_t nextEntryId = stack.GetNextEntryId();
        std::vector<QorModifier*> restored;
        restored.reserve(static_cast<size_t>(count));
        try {
            for (int32_t i = count - 1; i >= 0; --i) {
                if (QorModifier* held = record.GetModifier(i)) {
                    Restore(stack, held, 0);
                    restored.push_back(held);
                }
            }
            node->GetSurfaceInfos().InsertTaken(put);
        } catch (...) {
            for (QorModifier* held : restored)
                Unrestore(stack, held);
            stack.SetNextEntryId(nextEntryId);
            stack.SetCurrentEntryId(currentBefore);
            throw;
        }
        // The list owns the records now.
        for (int32_t r = 0; r < record.GetSurfaceInfoCount(); ++r) {
            if (QorSurfaceInfo* info = record.GetSurfaceInfo(r)) {
                info->SetOwnedByRecord(false);
                record.SetSurfaceInfo(r, nullptr);
            }
        }
        for (QorModifier* held : restored)
            held->MarkRestored();
        // Its resource leaves the scene with it, and comes back when a redo puts it back.
        constructor->MarkDeleted();
        constructor->SetHidden(true);
        stack.Remove(constructor);
        if (record.GetIntCount() > 0)
            stack.SetNextEntryId(record.GetInt(0));
        break;
    }
    case kUncollapse: {
        QorModifier* constructor = record.GetModifier(0);
        const auto* collapsed = dynamic_cast<QorCollapsedConstructor*>(constructor);
        if (collapsed == nullptr || stack.IndexOf(constructor) >= 0)
            return nullptr;
        const int32_t k = std::min(collapsed->GetCollapsedCount(), stack.GetCount());
        const uint8_t all = record.GetFlagCount() > 0 ? record.GetFlag(0) : 0;
        const QorModifierStackEntry* lastFolded = stack.GetEntry(k - 1);
        opposite.reset(
            Opposite(record, kCollapse,
                     QorString("Transformation Collapse") + (all != 0 || lastFolded == nullptr
                                                                 ? QorString(" All")
                                                                 : QorString(" to ") + lastFolded->modifier->GetName()),
                     node));
        opposite->SetFlag(0, all);
        std::vector<QorModifier*> folded;
        for (int32_t i = 0; i < k; ++i)
            folded.push_back(stack.GetEntry(i)->modifier);
        for (int32_t i = 0; i < k; ++i)
            opposite->SetModifier(i, folded[static_cast<size_t>(i)]);
        opposite->SetInt(0, stack.GetNextEntryId());
        // The opposite has room for the records that leave before anything changes.
        QorSurfaceInfoList& infos = node->GetSurfaceInfos();
        std::unordered_set<int32_t> ids;
        for (int32_t i = 1; i < record.GetIntCount(); ++i)
            ids.insert(record.GetInt(i));
        opposite->ReserveSurfaceInfos(infos.GetCount());
        opposite->ReserveInts(infos.GetCount() + 1);
        // The constructor goes in before the folded stages leave and the records go: one that runs
        // out, or a list that does, changes nothing.
        const int32_t nextEntryId = stack.GetNextEntryId();
        Restore(stack, constructor, 0);
        std::vector<std::pair<int32_t, QorSurfaceInfo*>> taken;
        try {
            taken = infos.TakeByIds(ids);
        } catch (...) {
            Unrestore(stack, constructor);
            stack.SetNextEntryId(nextEntryId);
            stack.SetCurrentEntryId(currentBefore);
            throw;
        }
        constructor->MarkRestored();
        for (QorModifier* modifier : folded) {
            modifier->UnlinkSources();
            modifier->SetHidden(true);
            modifier->MarkDeleted();
            stack.Remove(modifier);
        }
        for (size_t k = 0; k < taken.size(); ++k) {
            taken[k].second->SetOwnedByRecord(true);
            opposite->SetSurfaceInfo(static_cast<int>(k), taken[k].second);
            opposite->SetInt(static_cast<int>(k) + 1, taken[k].first);
        }
        if (record.GetIntCount() > 0)
            stack.SetNextEntryId(record.GetInt(0));
        break;
    }
    default:
        return nullptr;
    }
    opposite->SetCurrentEntry(currentBefore);
    if (record.GetCurrentEntry() != QorHistoryRecord::kNoCurrentEntry)
        stack.SetCurrentEntryId(record.GetCurrentEntry());
    if (keep) {
        try {
            keep(opposite.get());
        } catch (...) {
            // Not kept: performed at once, it takes back what this performance changed, its
            // stages' results filed under the ids they lost in it.
            const QorResourceManager::ReuseInTakeBack reuse;
            const std::unique_ptr<QorHistoryRecord> back(Perform(*opposite, nullptr));
            throw;
        }
    }
    QorHistoryRecord* made = opposite.release();
    // A collapse taken back goes with the constructor it made: its resource, the last folded
    // stage's result, leaves before the stages are built again, so that stage's result takes the
    // id back rather than a new one.
    if (kind == kCollapse && record.IsTakenBack()) {
        if (auto* collapsed = dynamic_cast<QorCollapsedConstructor*>(made->GetModifier(0)))
            collapsed->TakeOutResource();
    }
    stack.Evaluate();
    return made;
}
