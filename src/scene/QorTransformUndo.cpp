/*
 * Undo works from two snapshots per node: MakeRecord stores the state before an edit, and Close
 * stores the state after it once something differs. PutBack then compares the two snapshots and
 * writes only their differences into the live node, so a later change to another key or colour
 * part survives. The slot layout ties these steps together: the before states fill the first
 * SlotCount slots and the after states the same number behind them. MakeRecord must therefore run
 * before the edit and Close after it.
 */
#include "scene/QorTransformUndo.h"

#include "core/QorHistoryRecord.h"
#include "core/QorTrackChanges.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace QorTransformUndo {

namespace {

// A record that names only its target has a node count of 0 but still uses slot 0, hence the
// minimum of 1. With three nodes the before states take slots 0 to 2 and the after states 3 to 5.
int SlotCount(const QorHistoryRecord& record) {
    return std::max(1, record.GetNodeCount());
}

// The node's colour travels in the record's dependency link of the same slot. Transform and tracks
// are cloned so that later edits of the node leave the snapshot as it was.
void Store(QorHistoryRecord& record, int slot, const QorWorldNode& node) {
    record.SetTransform(slot, node.GetTransform().Clone());
    record.SetAnimatable(slot, node.GetColorTracks().Clone());
    record.SetDependencyLink(slot, node.GetColor());
}

// The copies of colour tracks drive the live node's colour: only their keys tell the states apart,
// the colour itself is held beside them.
std::vector<QorTrackChange> KeysOnly(const QorAnimatable& before, const QorAnimatable& after) {
    std::vector<QorTrackChange> changes = QorTrackChanges::Between(before, after);
    for (QorTrackChange& change : changes)
        change.value = false;
    return changes;
}

// No track drives the w of the four vectors, yet a turn or a scale about a point sets it: it is
// told apart and put back beside the tracks.
using VectorOf = const QorVector& (QorNodeXForm::*)() const;
using SetVector = void (QorNodeXForm::*)(double, double, double, double);
constexpr std::pair<VectorOf, SetVector> kVectors[] = {{&QorNodeXForm::GetTranslate, &QorNodeXForm::SetTranslate},
                                                       {&QorNodeXForm::GetRotate, &QorNodeXForm::SetRotate},
                                                       {&QorNodeXForm::GetScale, &QorNodeXForm::SetScale},
                                                       {&QorNodeXForm::GetPivot, &QorNodeXForm::SetPivot}};

// By their bits, as the tracks' values: 0 and -0 are told apart.
bool SameW(const QorNodeXForm& a, const QorNodeXForm& b, VectorOf vector) {
    return std::bit_cast<uint64_t>((a.*vector)().w) == std::bit_cast<uint64_t>((b.*vector)().w);
}

// Complements the track comparison, which would miss an edit that moved nothing but a w.
bool SameUntracked(const QorNodeXForm& a, const QorNodeXForm& b) {
    return std::all_of(std::begin(kVectors), std::end(kVectors),
                       [&](const auto& vector) { return SameW(a, b, vector.first); });
}

// Each w that differs between before and after takes before's.
void TakeUntracked(QorNodeXForm& into, const QorNodeXForm& before, const QorNodeXForm& after) {
    for (const auto& [get, set] : kVectors) {
        if (SameW(before, after, get))
            continue;
        // The setter takes all four components, so the live x, y and z are handed back as they are
        // and only w changes.
        const QorVector now = (into.*get)();
        (into.*set)(now.x, now.y, now.z, (before.*get)().w);
    }
}

// A slot without a transform or track copy counts as changed; the null tests come first because
// the comparisons after them dereference both copies.
bool Same(const QorHistoryRecord& record, int slot, const QorWorldNode& node) {
    const QorNodeXForm* transform = record.GetTransform(slot);
    const QorAnimatable* tracks = record.GetAnimatable(slot);
    const QorColor colour = record.GetDependencyLink(slot);
    const QorColor now = node.GetColor();
    return transform != nullptr && tracks != nullptr &&
           !QorTrackChanges::Any(QorTrackChanges::Between(*transform, node.GetTransform())) &&
           SameUntracked(*transform, node.GetTransform()) &&
           !QorTrackChanges::Any(KeysOnly(*tracks, node.GetColorTracks())) && colour.r == now.r && colour.g == now.g &&
           colour.b == now.b && colour.a == now.a;
}

} // namespace

// Nulls are dropped before slots are given out, so slots run without gaps and slot 0 belongs to
// the target. The record is left open, holding only before states.
QorHistoryRecord* MakeRecord(const QorString& description, const std::vector<QorWorldNode*>& nodes) {
    std::vector<QorWorldNode*> kept;
    for (QorWorldNode* node : nodes)
        if (node != nullptr)
            kept.push_back(node);
    if (kept.empty())
        return nullptr;
    auto* record = new QorHistoryRecord(kKind, description);
    record->SetTarget(kept.front());
    for (size_t i = 0; i < kept.size(); ++i) {
        const int slot = static_cast<int>(i);
        record->SetNode(slot, kept[i]);
        Store(*record, slot, *kept[i]);
    }
    record->SetOpen(true);
    return record;
}

// The entry for a lone target is null when the target is not a world node, so callers test each
// entry.
std::vector<QorWorldNode*> NodesOf(const QorHistoryRecord& record) {
    std::vector<QorWorldNode*> nodes;
    if (record.GetNodeCount() == 0)
        nodes.push_back(dynamic_cast<QorWorldNode*>(record.GetTarget()));
    for (int i = 0; i < record.GetNodeCount(); ++i)
        nodes.push_back(record.GetNode(i));
    return nodes;
}

// One changed node is enough: the after state is then stored for every node still held, the
// unchanged ones included.
bool Close(QorHistoryRecord& record) {
    const std::vector<QorWorldNode*> nodes = NodesOf(record);
    bool changed = false;
    for (size_t i = 0; i < nodes.size(); ++i)
        changed = changed || (nodes[i] != nullptr && !Same(record, static_cast<int>(i), *nodes[i]));
    if (!changed)
        return false;
    TakeAfter(record, nodes);
    return true;
}

// A null node gets no after state, which makes PutBack fall back to whole copies for its slot. The
// bound on count keeps a longer list from writing past the after slots.
void TakeAfter(QorHistoryRecord& record, const std::vector<QorWorldNode*>& nodes) {
    const int count = SlotCount(record);
    for (size_t i = 0; i < nodes.size() && static_cast<int>(i) < count; ++i)
        if (nodes[i] != nullptr)
            Store(record, count + static_cast<int>(i), *nodes[i]);
}

void PutBack(const QorHistoryRecord& record, int slot, QorWorldNode& node) {
    const QorNodeXForm* before = record.GetTransform(slot);
    const QorAnimatable* tracks = record.GetAnimatable(slot);
    // With two nodes, slot 1 finds its after state in slot 3.
    const int later = SlotCount(record) + slot;
    const QorNodeXForm* after = record.GetTransform(later);
    const QorAnimatable* afterTracks = record.GetAnimatable(later);
    if (before == nullptr)
        return;
    // Without a complete after state there is nothing to compare, so whatever the before slot
    // holds is copied back whole.
    if (after == nullptr || tracks == nullptr || afterTracks == nullptr || record.GetDependencyLinkCount() <= later) {
        node.GetTransform().CopyFrom(*before);
        if (tracks != nullptr)
            node.GetColorTracks().CopyFrom(*tracks);
        if (record.GetDependencyLinkCount() > slot)
            node.SetColor(record.GetDependencyLink(slot));
        return;
    }
    QorTrackChanges::Take(node.GetTransform(), *before, QorTrackChanges::Between(*before, *after));
    TakeUntracked(node.GetTransform(), *before, *after);
    // Comes after both the tracks and the w parts are back, so that the matrices are built from
    // the final vectors.
    node.GetTransform().UpdateMatrices();
    QorTrackChanges::Take(node.GetColorTracks(), *tracks, KeysOnly(*tracks, *afterTracks));
    const QorColor was = record.GetDependencyLink(slot);
    const QorColor edited = record.GetDependencyLink(later);
    QorColor colour = node.GetColor();
    // Each part is judged alone: if the edit took r from 0.2 to 0.8 and g was set to 0.5 since, r
    // returns to 0.2 and g stays 0.5.
    for (float QorColor::*part : {&QorColor::r, &QorColor::g, &QorColor::b, &QorColor::a})
        if (was.*part != edited.*part)
            colour.*part = was.*part;
    node.SetColor(colour);
}

} // namespace QorTransformUndo
