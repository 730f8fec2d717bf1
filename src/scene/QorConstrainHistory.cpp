/*
 * Makes, closes and performs the undo records for steps on a node's constraint list. A record
 * carries the target node, the constraint's id and whatever reversing the step needs: an index, a
 * name, the filter flags or a copy. Perform builds a record of the opposite step from the present
 * state before it alters anything, so the same function serves both undo and redo. Change records
 * are compared and merged on hidden copies, which lets settings changed after the edit survive.
 */
#include "scene/QorConstrainHistory.h"

#include "scene/QorConstrainNodeAverage.h"

#include "core/QorHistoryRecord.h"
#include "core/QorTrackChanges.h"
#include "scene/QorConstrain.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorldNode.h"

#include <cstdint>
#include <optional>
#include <typeinfo>
#include <vector>

namespace {

// Indexed by kind minus kAdd, so the order must follow the kind constants: kChange is 41, and 41 -
// 37 = 4 picks the fifth entry.
const char* const kDescriptionStarts[] = {
    "Constrain Add - ",           "Constrain Remove - ", "Constrain Change Name to ",
    "Constrain Change Filter - ", "Constrain Change - ", "Constrain Move Up - ",
    "Constrain Move Down - ",     "Constrain Enable - ", "Constrain Disable - ",
};

// The id goes into id slot 0, which Perform and Close search by, and into int slot 0; int slot 1
// is left for the list index that remove records need.
QorHistoryRecord* NewRecord(int32_t kind, const QorString& description, QorWorldNode* node, int32_t id) {
    auto* record = new QorHistoryRecord(kind, description);
    record->SetTarget(node);
    record->SetId(0, id);
    record->SetInt(0, id);
    return record;
}

void StoreFilter(QorHistoryRecord& record, const QorConstrain& constraint) {
    for (int32_t axis = 0; axis < QorConstrain::kAxisCount; ++axis)
        record.SetFlag(axis, constraint.GetAxisFilter(axis) ? 1 : 0);
}

// The constraint out of the list, held by the opposite record and unlinked, so that the node no
// longer depends on its targets while it is away.
void TakeOut(QorConstrainManager& manager, QorConstrain& constraint, QorHistoryRecord& opposite) {
    opposite.SetConstrain(0, &constraint);
    // The index has to be read while the constraint is still in the list, as it is where
    // performing the opposite record inserts it again.
    opposite.SetInt(1, manager.IndexOf(&constraint));
    constraint.RemoveLinks();
    constraint.SetHidden(true);
    if (QorStructGlobal* global = QorStructGlobal::Global())
        global->ForgetConstrain(&constraint);
    manager.Remove(&constraint);
}

// A hidden copy of the constraint for a record, its links detached.
QorConstrain* RecordCopy(const QorConstrain& constraint) {
    QorConstrain* copy = constraint.Clone(constraint.GetManager());
    copy->DetachLinks();
    copy->SetHidden(true);
    return copy;
}

// Holds a throwaway copy for the length of a comparison or merge.
struct Scratch {
    explicit Scratch(QorConstrain* held) : copy(held) { copy->AddRef(); }
    ~Scratch() { copy->Release(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    QorConstrain* copy;
};

std::vector<uint8_t> Bytes(const QorConstrain& constraint) {
    std::vector<uint8_t> bytes(static_cast<size_t>(constraint.GetSaveSize(0)));
    constraint.Save(bytes.data(), 0);
    return bytes;
}

// Whether two copies differ in anything but their tracks: the second given the first's tracks,
// hidden flag and id must then still hold other settings.
bool SameApartFromTracks(const QorConstrain& a, const QorConstrain& b) {
    Scratch scratch(RecordCopy(b));
    QorTrackChanges::Take(
        scratch.copy->GetAnimatable(), a.GetAnimatable(),
        std::vector<QorTrackChange>(static_cast<size_t>(a.GetAnimatable().GetCount()), QorTrackChange{true, true}));
    scratch.copy->SetHidden(a.IsHidden());
    scratch.copy->SetId(a.GetId());
    return Bytes(a) == Bytes(*scratch.copy);
}

// The state a change record gives back, as a transformation's change record does: the live one with
// what the edit changed taken from before, or, when the edit changed settings outside the tracks,
// the state before with the tracks it left alone taken from the live one. Owned by the caller.
QorConstrain* Merged(const QorConstrain& before, const QorConstrain& after, const QorConstrain& live) {
    std::vector<QorTrackChange> changes = QorTrackChanges::Between(before.GetAnimatable(), after.GetAnimatable());
    if (SameApartFromTracks(before, after)) {
        // Suppose an edit took a value from 10 to 40 and the filter was changed later. This path
        // copies the live constraint and puts 10 back, so the new filter stays.
        QorConstrain* merged = RecordCopy(live);
        QorTrackChanges::Take(merged->GetAnimatable(), before.GetAnimatable(), changes);
        return merged;
    }
    // The flags are inverted because the base is now the state before the edit: a track whose
    // value changed but whose keys did not goes from {true, false} to {false, true}, so the old
    // value stays and the keys come from the live one.
    for (QorTrackChange& change : changes)
        change = {!change.value, !change.keys};
    QorConstrain* merged = RecordCopy(before);
    QorTrackChanges::Take(merged->GetAnimatable(), live.GetAnimatable(), changes);
    return merged;
}

} // namespace

// True also covers records that take no second copy: another kind, a node or constraint that is
// not found, or a held copy of a different class.
bool QorConstrainHistory::Close(QorHistoryRecord& record) {
    auto* node = dynamic_cast<QorWorldNode*>(record.GetTarget());
    if (record.GetKind() != kChange || node == nullptr)
        return true;
    const QorConstrain* live = node->GetConstraints().FindById(record.GetId(0));
    const QorConstrain* held = record.GetConstrain(0);
    if (live == nullptr || held == nullptr || typeid(*held) != typeid(*live))
        return true;
    // The held copy has its links detached, so the live constraint is copied the same way before
    // the two are compared.
    Scratch now(RecordCopy(*live));
    if (!QorTrackChanges::Any(QorTrackChanges::Between(held->GetAnimatable(), live->GetAnimatable())) &&
        SameApartFromTracks(*held, *now.copy))
        return false;
    record.SetConstrain(1, RecordCopy(*live));
    return true;
}

bool QorConstrainHistory::Handles(int32_t kind) {
    return kind >= kAdd && kind <= kDisable;
}

const char* QorConstrainHistory::GetDescriptionStart(int32_t kind) {
    return Handles(kind) ? kDescriptionStarts[kind - kAdd] : "";
}

QorHistoryRecord* QorConstrainHistory::MakeChangeRecord(const QorConstrain& constraint, const QorString& description) {
    const QorString text = description.IsEmpty() ? GetDescriptionStart(kChange) + constraint.GetName() : description;
    QorHistoryRecord* record = NewRecord(kChange, text, constraint.GetNode(), constraint.GetId());
    QorConstrain* copy = constraint.Clone(constraint.GetManager());
    copy->DetachLinks();
    copy->SetHidden(true);
    record->SetConstrain(0, copy);
    return record;
}

// Rename stores the present name while its text shows the new one, and Filter stores the present
// flags, so after the change the old state would be lost. Add, move, enable and disable records
// store no more than the id, because their reversal follows from the kind.
QorHistoryRecord* QorConstrainHistory::MakeRecord(int32_t kind, QorConstrain& constraint, const QorString& newName) {
    if (!Handles(kind))
        return nullptr;
    if (kind == kChange)
        return MakeChangeRecord(constraint);
    const QorString text = GetDescriptionStart(kind) + (kind == kRename ? newName : constraint.GetName());
    QorHistoryRecord* record = NewRecord(kind, text, constraint.GetNode(), constraint.GetId());
    QorConstrainManager* manager = constraint.GetManager();
    if (kind == kRemove) {
        record->SetConstrain(0, &constraint);
        record->SetInt(1, manager != nullptr ? manager->IndexOf(&constraint) : -1);
    } else if (kind == kRename) {
        record->SetString(0, constraint.GetName());
    } else if (kind == kFilter) {
        StoreFilter(*record, constraint);
    }
    return record;
}

QorHistoryRecord* QorConstrainHistory::Perform(QorHistoryRecord& record) {
    auto* node = dynamic_cast<QorWorldNode*>(record.GetTarget());
    const int32_t kind = record.GetKind();
    if (node == nullptr || node->GetRole() == QorWorldNode::kRoleDeleted || !Handles(kind))
        return nullptr;
    QorConstrainManager& manager = node->GetConstraints();
    const int32_t id = record.GetId(0);
    QorConstrain* live = manager.FindById(id);
    if (live == nullptr && kind != kRemove)
        return nullptr;
    const QorString& description = record.GetDescription();
    QorHistoryRecord* opposite = nullptr;

    switch (kind) {
    case kAdd:
        opposite = NewRecord(kRemove, description, node, id);
        TakeOut(manager, *live, *opposite);
        break;
    case kRemove: {
        QorConstrain* held = record.GetConstrain(0);
        // A live constraint with this id, or a held one already in the list, would mean a second
        // insertion, so the record is refused.
        if (held == nullptr || live != nullptr || manager.IndexOf(held) >= 0)
            return nullptr;
        const int32_t heldId = held->GetId();
        opposite = NewRecord(kAdd, description, node, heldId);
        held->SetManager(&manager);
        held->SetHidden(false);
        manager.Insert(held, record.GetInt(1));
        // The id saved before Insert is set again after it, so that other records naming this
        // constraint still find it.
        held->SetId(heldId);
        held->RestoreLinks();
        break;
    }
    case kRename:
        opposite = NewRecord(kRename, description, node, id);
        opposite->SetString(0, live->GetName());
        live->SetName(record.GetString(0));
        break;
    case kFilter:
        if (record.GetFlagCount() < QorConstrain::kAxisCount)
            return nullptr;
        opposite = NewRecord(kFilter, description, node, id);
        StoreFilter(*opposite, *live);
        for (int32_t axis = 0; axis < QorConstrain::kAxisCount; ++axis)
            live->SetAxisFilter(axis, record.GetFlag(axis) != 0);
        break;
    case kChange: {
        const QorConstrain* held = record.GetConstrain(0);
        if (held == nullptr || typeid(*held) != typeid(*live))
            return nullptr;
        // Taken first, while the live constraint still has the state to return to; its second copy
        // is added at the end, once the restored state is in place.
        opposite = MakeChangeRecord(*live, description);
        // The merge is taken before the live one changes, and held until it has taken it.
        const QorConstrain* after = record.GetConstrain(1);
        std::optional<Scratch> merged;
        if (after != nullptr && typeid(*after) == typeid(*live))
            merged.emplace(Merged(*held, *after, *live));
        live->RemoveLinks();
        // A midpoint's copy appends the sources: the live ones go first, or undo would double them.
        if (auto* average = dynamic_cast<QorConstrainNodeAverage*>(live))
            average->RemoveAllSources();
        live->CopyFrom(merged ? *merged->copy : *held);
        live->RestoreLinks();
        live->SetId(id);
        // The state copied in comes from a hidden record copy, so the live constraint must be
        // shown again.
        live->SetHidden(false);
        opposite->SetConstrain(1, RecordCopy(*live));
        break;
    }
    case kMoveUp:
    case kMoveDown:
        // The record names the step that was done, so performing Move Up moves the constraint down
        // and leaves a Move Down record, which in turn moves it up.
        opposite = NewRecord(kind == kMoveUp ? kMoveDown : kMoveUp, description, node, id);
        if (kind == kMoveUp)
            manager.MoveDown(live);
        else
            manager.MoveUp(live);
        break;
    case kEnable:
    case kDisable:
        opposite = NewRecord(kind == kEnable ? kDisable : kEnable, description, node, id);
        // Performing an enable record switches the constraint off, and performing a disable record
        // switches it on.
        live->SetEnabled(kind == kDisable);
        break;
    default:
        return nullptr;
    }
    // Both evaluations, and the constrained position written into the world matrix.
    node->UpdateTransform();
    return opposite;
}
