/*
 * Manages the curve sources of a constructor: a small fixed set plus a list of variable length,
 * each record able to hold a link on the modifier's node. Methods that change the sources keep
 * records and node links in step, so a record is unlinked before it goes away and links are
 * checked or transferred after a copy. Picking turns a table of tool modes into callbacks that
 * set, replace or append a source. The chunk holds the fixed records, the counted list, a middle
 * part supplied through hooks and finally the caller's fields.
 */
#include "constructors/QorModifierCtrSourceList.h"

#include "constructors/QorConstructorFields.h"
#include "scene/QorNodePicker.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <utility>

// The fixed count is clamped because it bounds loops over arrays of kMaxFixed records, such as the
// one in LoadChunk.
QorModifierCtrSourceList::QorModifierCtrSourceList(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                   int32_t creationFlag, const char* className, int32_t classId,
                                                   int fixedCount, int32_t sourceKind, std::vector<PickMode> pickModes)
    : QorModifier(owner, descriptor, creationFlag), className_(className), classId_(classId),
      fixedCount_(std::clamp(fixedCount, 0, kMaxFixed)), sourceKind_(sourceKind), pickModes_(std::move(pickModes)) {}

QorModifierCtrSourceList::~QorModifierCtrSourceList() {
    // Only records that still hold a link touch the node: undo copies have let theirs go, and
    // their stack may be gone.
    QorWorldNode* node = nullptr;
    const auto unlink = [&](QorCurveSource& source) {
        if (source.GetLinkId() < 0)
            return;
        // Looked up at the first linked record and then reused; without a node there is nothing to
        // unlink from.
        if (node == nullptr)
            node = GetNode();
        if (node != nullptr)
            source.Unlink(*node);
    };
    for (int i = 0; i < fixedCount_; ++i)
        unlink(fixed_[i]);
    for (QorCurveSource& source : list_)
        unlink(source);
}

void QorModifierCtrSourceList::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* listed = dynamic_cast<const QorModifierCtrSourceList*>(&other)) {
        // Bounded by the smaller count: copying from one fixed source into a modifier with two
        // replaces the first and keeps the second.
        for (int i = 0; i < std::min(fixedCount_, listed->fixedCount_); ++i)
            fixed_[i] = listed->fixed_[i];
        list_ = listed->list_;
        selectedIndex = listed->selectedIndex;
        // The copied link ids come from the other modifier and may not exist on this node, so each
        // record is checked against it. Without a node they stay as copied.
        if (const QorWorldNode* node = GetNode()) {
            for (int i = 0; i < fixedCount_; ++i)
                fixed_[i].DropMissingLink(*node);
            for (QorCurveSource& source : list_)
                source.DropMissingLink(*node);
        }
    }
}

void QorModifierCtrSourceList::UnlinkSources() {
    QorWorldNode* node = GetNode();
    const auto unlink = [node](QorCurveSource& source) {
        // With a node the link is removed there as well; without one, just the record can be
        // cleared.
        if (node != nullptr)
            source.Unlink(*node);
        else
            source.ResetLink();
    };
    for (int i = 0; i < fixedCount_; ++i)
        unlink(fixed_[i]);
    for (QorCurveSource& source : list_)
        unlink(source);
}

// Unlike UnlinkSources, this never calls Unlink, and it passes the node on even when it is null.
void QorModifierCtrSourceList::ResetSourceLinks() {
    const QorWorldNode* node = GetNode();
    for (int i = 0; i < fixedCount_; ++i)
        fixed_[i].ResetLink(node);
    for (QorCurveSource& source : list_)
        source.ResetLink(node);
}

// Takes over a stored state while the links on the node stay matched to records. The order
// matters: save the live records, copy the state, then let TakeLinks reconcile the two sets.
void QorModifierCtrSourceList::TakeState(const QorModifier& state, bool undo) {
    QorWorldNode* node = GetNode();
    const auto* listed = dynamic_cast<const QorModifierCtrSourceList*>(&state);
    // The fixed counts must agree, because both sets are laid out as fixed records followed by the
    // list. With two fixed sources, position 2 is the first list entry in both.
    if (node == nullptr || listed == nullptr || listed->fixedCount_ != fixedCount_) {
        QorModifier::TakeState(state, undo);
        return;
    }
    // Copied before CopyFrom overwrites these records, which would lose the links they hold.
    std::vector<QorCurveSource> live(fixed_, fixed_ + fixedCount_);
    live.insert(live.end(), list_.begin(), list_.end());
    std::vector<QorCurveSource*> taken;
    taken.reserve(static_cast<size_t>(fixedCount_) + listed->list_.size());
    CopyFrom(state);
    // The pointers are gathered after CopyFrom because assigning the list may move its storage.
    // The list must not change again until TakeLinks returns.
    for (int i = 0; i < fixedCount_; ++i)
        taken.push_back(&fixed_[i]);
    for (QorCurveSource& source : list_)
        taken.push_back(&source);
    QorCurveSource::TakeLinks(*node, std::move(live), taken, undo);
}

void QorModifierCtrSourceList::RelinkSources() {
    QorWorldNode* node = GetNode();
    if (node == nullptr)
        return;
    for (int i = 0; i < fixedCount_; ++i)
        fixed_[i].Relink(*node);
    for (QorCurveSource& source : list_)
        source.Relink(*node);
}

QorCurveSource* QorModifierCtrSourceList::GetFixed(int index) {
    return index >= 0 && index < fixedCount_ ? &fixed_[index] : nullptr;
}

const QorCurveSource* QorModifierCtrSourceList::GetFixed(int index) const {
    return index >= 0 && index < fixedCount_ ? &fixed_[index] : nullptr;
}

void QorModifierCtrSourceList::SetFixedNode(int index, int32_t nodeId) {
    QorWorldNode* node = GetNode();
    if (QorCurveSource* source = GetFixed(index); source != nullptr && node != nullptr)
        source->SetSourceNode(*node, nodeId);
}

// The pointer is valid until the list grows, shrinks or is replaced, so callers should not keep it
// across AddSource or RemoveSource.
QorCurveSource* QorModifierCtrSourceList::GetSource(int index) {
    return index >= 0 && index < GetSourceCount() ? &list_[static_cast<size_t>(index)] : nullptr;
}

const QorCurveSource* QorModifierCtrSourceList::GetSource(int index) const {
    return index >= 0 && index < GetSourceCount() ? &list_[static_cast<size_t>(index)] : nullptr;
}

QorCurveSource* QorModifierCtrSourceList::AddSource(int32_t nodeId) {
    list_.emplace_back();
    // The record is added even without a node, but then nodeId is not applied to it.
    if (QorWorldNode* node = GetNode())
        list_.back().SetSourceNode(*node, nodeId);
    return &list_.back();
}

bool QorModifierCtrSourceList::RemoveSource(int index) {
    QorCurveSource* source = GetSource(index);
    if (source == nullptr)
        return false;
    // Must come before the erase, which destroys the record that knows its link.
    if (QorWorldNode* node = GetNode())
        source->Unlink(*node);
    list_.erase(list_.begin() + index);
    return true;
}

void QorModifierCtrSourceList::RemoveAllSources() {
    // Goes through RemoveSource so that each record is unlinked, which clearing the list directly
    // would not do.
    while (!list_.empty())
        RemoveSource(0);
}

int32_t QorModifierCtrSourceList::GetSourceNodeId(const QorCurveSource& source) const {
    const QorWorldNode* node = GetNode();
    return node != nullptr ? source.GetSourceNodeId(*node) : -1;
}

bool QorModifierCtrSourceList::PickSource(QorNodePicker* view, int32_t x, int32_t y) {
    const QorStructGlobal* editing = QorStructGlobal::Global();
    // The pick request is compared with this constructor's own modes before the view is asked for
    // a node, so a click meant for another tool is declined early.
    if (editing == nullptr || view == nullptr ||
        std::none_of(pickModes_.begin(), pickModes_.end(),
                     [&](const PickMode& m) { return m.toolMode == editing->pickRequest; }))
        return false;
    const QorWorldNode* picked = view->PickNode(x, y);
    return picked != nullptr && PickSourceNode(editing->pickRequest, picked->GetId());
}

bool QorModifierCtrSourceList::PickSourceNode(int32_t pickMode, int32_t nodeId) {
    const QorWorldNode* own = GetNode();
    // A constructor cannot use its own node as a source.
    if (own == nullptr || own->GetId() == nodeId)
        return false;
    std::vector<QorSourcePick::Mode> modes;
    for (const PickMode& m : pickModes_) {
        switch (m.action) {
        case kPickFixedFirst:
        case kPickFixedSecond: {
            const int index = m.action == kPickFixedFirst ? 0 : 1;
            // The index is captured by value because the callback may run after this block has
            // ended.
            modes.push_back({m.toolMode, [this, index](QorWorldNode& owner, int32_t id) {
                                 if (QorCurveSource* fixed = GetFixed(index))
                                     fixed->SetSourceNode(owner, id);
                             }});
            break;
        }
        case kPickReplace:
            modes.push_back({m.toolMode, [this](QorWorldNode& owner, int32_t id) {
                                 // selectedIndex is read when the callback runs, and a selection
                                 // outside the list leaves the sources unchanged.
                                 if (QorCurveSource* source = GetSource(selectedIndex))
                                     source->SetSourceNode(owner, id);
                             }});
            break;
        case kPickAppend:
            modes.push_back({m.toolMode, [this](QorWorldNode&, int32_t id) {
                                 AddSource(id);
                                 // The new record is last, so with three sources already present
                                 // it gets index 3. The selection is updated before OnSourceAdded
                                 // so that the hook sees it.
                                 selectedIndex = GetSourceCount() - 1;
                                 OnSourceAdded(selectedIndex);
                             }});
            break;
        }
    }
    QorMessageManager* bus = own->GetWorld() != nullptr ? own->GetWorld()->GetBus() : nullptr;
    return QorSourcePick::Pick(*this, className_, modes, sourceKind_, pickMode, nodeId, bus);
}

// Has to add up to exactly what SaveChunk writes. Two fixed and three listed sources count as five
// stored records, and the extra 4 bytes hold the list length.
int32_t QorModifierCtrSourceList::GetChunkSize(std::span<const QorControllerVariable> fields) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() +
           (fixedCount_ + GetSourceCount()) * QorCurveSource::kStoredSize + 4 + GetMiddleSize() +
           QorConstructorFields::Size(fields);
}

int QorModifierCtrSourceList::SaveChunk(uint8_t* buffer, int offset,
                                        std::span<const QorControllerVariable> fields) const {
    const uint16_t tag = static_cast<uint16_t>(kChunkTag + classId_);
    offset = QorChunk::WriteHeader(buffer, offset, tag, GetChunkSize(fields));
    offset = SaveModifierChunk(buffer, offset);
    // No count is written for the fixed records, so a class that changes its fixed count also
    // changes its stored layout.
    for (int i = 0; i < fixedCount_; ++i)
        offset = fixed_[i].Save(buffer, offset);
    offset = QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(list_.size()));
    for (const QorCurveSource& source : list_)
        offset = source.Save(buffer, offset);
    offset = SaveMiddle(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, fields);
}

// Reads the sources into local copies and puts them in place at the end, so a failure partway
// leaves the current fixed records and list as they were.
int QorModifierCtrSourceList::LoadChunk(const QorLoadBuffer& buffer, int offset,
                                        std::span<const QorControllerVariable> fields) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(static_cast<uint16_t>(kChunkTag + classId_)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0)
        return QOR_LOAD_FAILED;
    QorCurveSource fixed[kMaxFixed];
    for (int i = 0; i < fixedCount_; ++i) {
        if ((next = fixed[i].Load(chunk, next)) < 0)
            return QOR_LOAD_FAILED;
    }
    // The count is trusted only as far as the chunk holds that many records.
    int32_t count = 0;
    if ((next = QorChunk::ReadCount(chunk, next, count, QorCurveSource::kStoredSize)) < 0)
        return QOR_LOAD_FAILED;
    std::vector<QorCurveSource> list(static_cast<size_t>(count));
    for (QorCurveSource& source : list) {
        if ((next = source.Load(chunk, next)) < 0)
            return QOR_LOAD_FAILED;
    }
    if ((next = ReadMiddle(chunk, next)) < 0)
        return QOR_LOAD_FAILED;
    // The last step that can fail. It comes before the commit, so the sources are replaced once
    // the fields have loaded too.
    if (QorConstructorFields::Load(chunk, next, fields) < 0)
        return QOR_LOAD_FAILED;
    std::copy(fixed, fixed + fixedCount_, fixed_);
    list_ = std::move(list);
    // Called after the new records are in place, so the hook can rely on them when it applies what
    // ReadMiddle read.
    CommitMiddle();
    return header.end;
}
