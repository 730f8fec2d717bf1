/*
 * Undoes the setting of keys on a node by noting just the keys touched, plus the node's fields,
 * track values and colour, instead of copying every track. SetKeys pushes an open step and fills
 * it, and Close adds the state after the edit, which narrows the step to what differs. To perform
 * a record, MakeOpposite reads the node first, PutBack changes it, and TakeAfter then completes
 * the opposite. Nodes whose tracks a copy would not reproduce exactly take whole copies through
 * QorTransformUndo.
 */
#include "scene/QorTransformKeyUndo.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorTrackChanges.h"
#include "scene/QorKeyStep.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorTransformUndo.h"
#include "scene/QorWorldNode.h"

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace QorTransformKeyUndo {

namespace {

using Table = QorKeyStep::Table;

// Clones lose these flags, so Close counts a track that has one as changed and PutBack clears them
// on the tracks whose keys it restores.
constexpr uint32_t kExtrapolation = QorController::kFlagLinearBefore | QorController::kFlagLinearAfter;

// A copy holds exactly the keys of a table whose every track keeps its keys apart.
bool CopiesExactly(const QorAnimatable& tracks) {
    for (int i = 0; i < tracks.GetCount(); ++i) {
        const QorController* track = tracks.GetAt(i);
        if (track != nullptr && !track->KeysApart())
            return false;
    }
    return true;
}

// Both tables must qualify, because one step covers transform and colour keys together; otherwise
// SetKeys and MakeOpposite fall back to whole copies.
bool Holdable(const QorWorldNode& node) {
    return CopiesExactly(node.GetTransform()) && CopiesExactly(node.GetColorTracks());
}

// Values and driven flags are indexed by transform track. The flag tells whether ReadVariable
// delivered a value, and an entry with flag 0 must not be read as a number.
QorKeyStep::State StateOf(const QorWorldNode& node) {
    QorKeyStep::State state;
    const QorNodeXForm& transform = node.GetTransform();
    state.fields = transform.GetFields();
    state.values.assign(static_cast<size_t>(transform.GetCount()), 0.0);
    state.driven.assign(static_cast<size_t>(transform.GetCount()), 0);
    for (int i = 0; i < transform.GetCount(); ++i) {
        const QorController* track = transform.GetAt(i);
        const auto at = static_cast<size_t>(i);
        state.driven[at] = track != nullptr && track->ReadVariable(state.values[at]) ? 1 : 0;
    }
    state.colour = node.GetColor();
    return state;
}

QorAnimatable& TableOf(QorWorldNode& node, Table table) {
    if (table == Table::kColour)
        return node.GetColorTracks();
    return node.GetTransform();
}

// As a track's value is compared between copies: by its bits, a track without a variable alike
// only to another.
bool SameValue(const QorKeyStep::State& a, const QorKeyStep::State& b, size_t i) {
    // An index past the end counts as not driven, so states with different track counts can be
    // compared. Comparing bits makes 0.0 and -0.0 differ, while a NaN equals one with the same
    // bits.
    const bool drivenA = i < a.driven.size() && a.driven[i] != 0;
    const bool drivenB = i < b.driven.size() && b.driven[i] != 0;
    if (drivenA != drivenB)
        return false;
    return !drivenA || std::bit_cast<uint64_t>(a.values[i]) == std::bit_cast<uint64_t>(b.values[i]);
}

bool SameW(const QorVector& a, const QorVector& b) {
    return std::bit_cast<uint64_t>(a.w) == std::bit_cast<uint64_t>(b.w);
}

// Close and PutBack walk the same four vectors through this table, so a w that is compared is also
// one that is restored.
constexpr QorVector QorNodeXForm::Fields::*kVectors[] = {&QorNodeXForm::Fields::translate,
                                                         &QorNodeXForm::Fields::rotate, &QorNodeXForm::Fields::scale,
                                                         &QorNodeXForm::Fields::pivot};

// A key counts as changed when it exists on one side only, or on both with different contents.
bool Changed(const QorKeyStep::Key& key) {
    return key.hadKey != key.hasKey || (key.hadKey && !QorTrackChanges::SameKey(key.before, key.after));
}

// The keys performing the record puts back: all of them while it is open (the copies would be
// taken whole), else those its step changed (the tracks whose copies differ).
std::vector<const QorKeyStep::Key*> PutBackKeys(const QorKeyStep& step) {
    std::vector<const QorKeyStep::Key*> keys;
    for (const QorKeyStep::Key& key : step.keys)
        if (!step.closed || Changed(key))
            keys.push_back(&key);
    return keys;
}

// Where the key the step left lies now: at its index while the track is as the step left it.
int IndexOfAfter(const QorController& track, const QorKeyStep::Key& key) {
    // The time is checked as well as the index, because keys added or removed since then shift the
    // indices; in that case the key is searched for by its time.
    const QorControllerKey* there = track.GetKey(key.index);
    if (there != nullptr && there->GetTime() == key.after.GetTime())
        return key.index;
    return track.FindSameKey(key.after.GetTime());
}

void PutKeyBack(QorController& track, const QorKeyStep::Key& key) {
    // The two flags choose the action: both set means overwrite, only hasKey means the step added
    // the key and it is removed, only hadKey means the step removed it and it is inserted again.
    // The third argument of PutKeyAt separates inserting (true) from overwriting (false).
    if (key.hadKey && key.hasKey) {
        track.PutKeyAt(IndexOfAfter(track, key), key.before, false);
    } else if (key.hasKey) {
        track.TakeKeyAt(IndexOfAfter(track, key));
    } else if (key.hadKey) {
        track.PutKeyAt(key.index, key.before, true);
    }
}

void PutKeysBack(QorAnimatable& tracks, const std::vector<QorKeySet>& set) {
    // Runs backwards so that each index is used with the keys laid out as they were when it was
    // noted.
    for (auto each = set.rbegin(); each != set.rend(); ++each) {
        QorController* track = tracks.GetAt(each->track);
        if (track == nullptr)
            continue;
        if (each->replaced)
            track->PutKeyAt(each->index, each->was, false);
        else
            track->TakeKeyAt(each->index);
    }
}

void SetCopyCapacities(QorAnimatable& tracks) {
    for (int i = 0; i < tracks.GetCount(); ++i)
        if (QorController* track = tracks.GetAt(i))
            track->SetCapacityOfCopy();
}

bool AnyExtrapolation(const QorAnimatable& tracks) {
    for (int i = 0; i < tracks.GetCount(); ++i) {
        const QorController* track = tracks.GetAt(i);
        if (track != nullptr && (track->GetFlags() & kExtrapolation) != 0)
            return true;
    }
    return false;
}

// Reads each new key from the track at its noted index, so it has to run before anything else
// moves the keys. The old key is stored only where one was replaced.
void Note(QorKeyStep& step, Table table, const QorAnimatable& tracks, const std::vector<QorKeySet>& set) {
    for (const QorKeySet& each : set) {
        const QorController* track = tracks.GetAt(each.track);
        const QorControllerKey* now = track != nullptr ? track->GetKey(each.index) : nullptr;
        if (now == nullptr)
            continue;
        QorKeyStep::Key key;
        key.table = table;
        key.track = each.track;
        key.index = each.index;
        key.hadKey = each.replaced;
        key.hasKey = true;
        if (each.replaced)
            key.before = each.was;
        key.after = *now;
        step.keys.push_back(std::move(key));
    }
}

QorKeyStep* StepOf(const QorHistoryRecord& record) {
    return record.GetKeyStep(0);
}

} // namespace

void SetKeys(QorHistoryManager& history, QorWorldNode& node, const QorString& description) {
    if (!Holdable(node)) {
        // The record must be made before the two calls below, since it is to hold the node without
        // the new keys.
        history.PushUndo(QorTransformUndo::MakeRecord(description, {&node}));
        node.GetColorTracks().SetKeysAtCurrentTime();
        node.GetTransform().SetKeysAtCurrentTime();
        return;
    }
    auto* record = new QorHistoryRecord(QorTransformUndo::kKind, description);
    record->SetTarget(&node);
    record->SetNode(0, &node);
    auto* step = new QorKeyStep;
    step->before = StateOf(node);
    record->SetKeyStep(0, step);
    // The step stays open until Close supplies the state after the edit; until then undoing it
    // puts back every noted key.
    record->SetOpen(true);
    history.PushUndo(record);
    // A history kept to no depth deletes the record at once.
    const bool kept = history.GetUndoCount() > 0 && history.GetUndoAt(0) == record;
    std::vector<QorKeySet> colour;
    std::vector<QorKeySet> transform;
    // When the record was not kept, step went with it and must not be touched, here or below.
    const size_t noted = kept ? step->keys.size() : 0;
    try {
        node.GetColorTracks().SetKeysAtCurrentTime(colour);
        node.GetTransform().SetKeysAtCurrentTime(transform);
        if (kept) {
            Note(*step, Table::kColour, node.GetColorTracks(), colour);
            Note(*step, Table::kTransform, node.GetTransform(), transform);
        }
    } catch (...) {
        // Memory ran out before the step noted every key: the keys set are put back here, newest
        // first, and the step forgets the ones it noted, so that its undo puts back nothing twice.
        if (kept)
            step->keys.erase(step->keys.begin() + static_cast<std::ptrdiff_t>(noted), step->keys.end());
        PutKeysBack(node.GetTransform(), transform);
        PutKeysBack(node.GetColorTracks(), colour);
        throw;
    }
}

// Whole-copy records share this kind, so the presence of a key step is what tells the two forms
// apart.
bool Holds(const QorHistoryRecord& record) {
    return record.GetKind() == QorTransformUndo::kKind && StepOf(record) != nullptr;
}

// Returns false when the edit left nothing different, and the step then stays open. A record
// without a key step returns true unexamined.
bool Close(QorHistoryRecord& record, const QorWorldNode& node) {
    QorKeyStep* step = StepOf(record);
    if (step == nullptr)
        return true;
    QorKeyStep::State now = StateOf(node);
    // The copies compared here are clones, which extrapolate constantly: a track that extrapolates
    // linearly differs from its copy.
    bool changed = AnyExtrapolation(node.GetTransform()) || AnyExtrapolation(node.GetColorTracks());
    for (const QorKeyStep::Key& key : step->keys)
        changed = changed || Changed(key);
    // Runs to the longer of the two lists, so a track that was added or lost is compared too.
    for (size_t i = 0; i < now.values.size() || i < step->before.values.size(); ++i)
        changed = changed || !SameValue(step->before, now, i);
    for (const auto vector : kVectors)
        changed = changed || !SameW(step->before.fields.*vector, now.fields.*vector);
    // Colour parts are compared by value, not by bits: 0 equals -0, and a NaN always counts as a
    // change.
    const QorColor& was = step->before.colour;
    changed =
        changed || !(was.r == now.colour.r && was.g == now.colour.g && was.b == now.colour.b && was.a == now.colour.a);
    if (!changed)
        return false;
    step->after = std::move(now);
    step->closed = true;
    return true;
}

// Has to run before PutBack, because it captures the node as it stands now. The result is complete
// only after TakeAfter.
QorHistoryRecord* MakeOpposite(const QorHistoryRecord& record, QorWorldNode* target, QorWorldNode& node) {
    auto* opposite = new QorHistoryRecord(QorTransformUndo::kKind, record.GetDescription());
    opposite->SetTarget(target != nullptr ? target : &node);
    if (record.GetNodeCount() > 0)
        opposite->SetNode(0, &node);
    const QorKeyStep* step = StepOf(record);
    if (step == nullptr || !Holdable(node)) {
        // Whole copies serve when the record has no key step or the node's tracks no longer
        // qualify; the colour travels in dependency link slot 0.
        opposite->SetTransform(0, node.GetTransform().Clone());
        opposite->SetAnimatable(0, node.GetColorTracks().Clone());
        opposite->SetDependencyLink(0, node.GetColor());
        return opposite;
    }
    auto* back = new QorKeyStep;
    back->before = StateOf(node);
    for (const QorKeyStep::Key* key : PutBackKeys(*step)) {
        QorKeyStep::Key turned = *key;
        // Swapping both pairs reverses the action. A key the step added at index 2 has hadKey
        // false and hasKey true; turned round, it counts as removed, so performing the opposite
        // inserts it at index 2 again.
        std::swap(turned.hadKey, turned.hasKey);
        std::swap(turned.before, turned.after);
        back->keys.push_back(std::move(turned));
    }
    opposite->SetKeyStep(0, back);
    return opposite;
}

void PutBack(const QorHistoryRecord& record, QorWorldNode& node) {
    const QorKeyStep* step = StepOf(record);
    if (step == nullptr)
        return;
    QorNodeXForm& transform = node.GetTransform();
    if (!step->closed) {
        // As the whole copies would be taken: every key as it was, every track with a copy's
        // capacity, the transform's fields and the colour.
        for (const QorKeyStep::Key* key : PutBackKeys(*step))
            if (QorController* track = TableOf(node, key->table).GetAt(key->track))
                PutKeyBack(*track, *key);
        SetCopyCapacities(transform);
        SetCopyCapacities(node.GetColorTracks());
        transform.SetFields(step->before.fields);
        node.SetColor(step->before.colour);
        return;
    }
    // The tracks whose keys the step changed take the copy's keys, and its constant extrapolation.
    for (const QorKeyStep::Key* key : PutBackKeys(*step)) {
        QorController* track = TableOf(node, key->table).GetAt(key->track);
        if (track == nullptr)
            continue;
        PutKeyBack(*track, *key);
        track->SetFlags(track->GetFlags() & ~kExtrapolation);
    }
    // Values, the w the tracks do not drive, and the parts of the colour that the step changed.
    for (int i = 0; i < transform.GetCount(); ++i) {
        const auto at = static_cast<size_t>(i);
        QorController* track = transform.GetAt(i);
        // Only values that differ between the step's two states are written, so a value changed by
        // something else since then stays. If the step took a value from 1 to 5, 1 is written
        // back.
        if (track != nullptr && !SameValue(step->before, step->after, at) && at < step->before.driven.size() &&
            step->before.driven[at] != 0)
            track->WriteVariable(step->before.values[at]);
    }
    // Read after the loop above, so that what the tracks wrote into the fields is kept when they
    // are set again.
    QorNodeXForm::Fields fields = transform.GetFields();
    for (const auto vector : kVectors)
        if (!SameW(step->before.fields.*vector, step->after.fields.*vector))
            (fields.*vector).w = (step->before.fields.*vector).w;
    transform.SetFields(fields);
    transform.UpdateMatrices();
    const QorColor was = step->before.colour;
    const QorColor edited = step->after.colour;
    // Starts from the present colour and replaces single parts. With red 1 before and 0.5 after
    // the step, and green since changed to 0.2, red returns to 1 and green stays 0.2.
    QorColor colour = node.GetColor();
    for (float QorColor::*part : {&QorColor::r, &QorColor::g, &QorColor::b, &QorColor::a})
        if (was.*part != edited.*part)
            colour.*part = was.*part;
    node.SetColor(colour);
}

// Call it once PutBack has changed the node: it records the state reached and closes the step, so
// performing the opposite touches only what differs.
void TakeAfter(QorHistoryRecord& opposite, QorWorldNode& node) {
    if (QorKeyStep* step = StepOf(opposite)) {
        step->after = StateOf(node);
        step->closed = true;
        return;
    }
    QorTransformUndo::TakeAfter(opposite, {&node});
}

} // namespace QorTransformKeyUndo
