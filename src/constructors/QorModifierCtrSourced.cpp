/*
 * Ties a constructor to the nodes it builds from through a small fixed array of source records,
 * each naming a dependency link on the constructor's own node. Link work therefore starts from
 * GetNode(), and each method has its own answer for a constructor without one. A view pick runs
 * from PickSource through PickSourceNode to QorSourcePick, which receives one setter per record.
 * TakeState leans on CopyFrom and then reconciles the links. SaveChunk, LoadChunk and GetChunkSize
 * must agree on one order: modifier chunk, records, fields.
 */
#include "constructors/QorModifierCtrSourced.h"

#include "constructors/QorConstructorFields.h"
#include "scene/QorNodePicker.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>

// The count is clamped to 1..kMaxSources, so a request for 3 gives 2 and the loops up to
// sourceCount_ stay inside sources_ without further checks.
QorModifierCtrSourced::QorModifierCtrSourced(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                             int32_t creationFlag, const char* className, int32_t classId,
                                             int sourceCount, std::initializer_list<int32_t> pickModes)
    : QorModifier(owner, descriptor, creationFlag), className_(className), classId_(classId),
      sourceCount_(std::clamp(sourceCount, 1, kMaxSources)), pickModes_(pickModes),
      sourceKind_(QorWorldNode::kKindCurves) {}

QorModifierCtrSourced::~QorModifierCtrSourced() {
    // Only a record that still holds a link touches the node: the copies kept by undo records
    // have let theirs go, and their stack may be gone.
    for (int i = 0; i < sourceCount_; ++i) {
        if (sources_[i].GetLinkId() < 0)
            continue;
        if (QorWorldNode* node = GetNode())
            sources_[i].Unlink(*node);
    }
}

void QorModifierCtrSourced::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* sourced = dynamic_cast<const QorModifierCtrSourced*>(&other)) {
        const QorWorldNode* node = GetNode();
        // Between classes with different counts only the shared leading records are copied: with 1
        // and 2 sources, just the first.
        for (int i = 0; i < std::min(sourceCount_, sourced->sourceCount_); ++i) {
            sources_[i] = sourced->sources_[i];
            // A copied link id may have been issued by another node, so it is checked against this
            // one's links. Without a node the ids stay as copied.
            if (node != nullptr)
                sources_[i].DropMissingLink(*node);
        }
    }
}

void QorModifierCtrSourced::UnlinkSources() {
    QorWorldNode* node = GetNode();
    for (int i = 0; i < sourceCount_; ++i) {
        // With no node there is no dependency list to remove the link from, so the record only
        // forgets its id.
        if (node != nullptr)
            sources_[i].Unlink(*node);
        else
            sources_[i].ResetLink();
    }
}

void QorModifierCtrSourced::ResetSourceLinks() {
    const QorWorldNode* node = GetNode();
    for (int i = 0; i < sourceCount_; ++i)
        sources_[i].ResetLink(node);
}

void QorModifierCtrSourced::TakeState(const QorModifier& state, bool undo) {
    QorWorldNode* node = GetNode();
    const auto* sourced = dynamic_cast<const QorModifierCtrSourced*>(&state);
    // Links can be reconciled only on a live node and between equal record counts, since records
    // are matched by position; otherwise the base takes the state alone.
    if (node == nullptr || sourced == nullptr || sourced->sourceCount_ != sourceCount_) {
        QorModifier::TakeState(state, undo);
        return;
    }
    // The live records must be saved before CopyFrom overwrites them: TakeLinks needs both the old
    // links and the records that now hold the state's ids. The pointers in taken stay valid
    // because sources_ is a fixed array.
    std::vector<QorCurveSource> live(sources_, sources_ + sourceCount_);
    std::vector<QorCurveSource*> taken;
    for (int i = 0; i < sourceCount_; ++i)
        taken.push_back(&sources_[i]);
    CopyFrom(state);
    QorCurveSource::TakeLinks(*node, std::move(live), taken, undo);
}

void QorModifierCtrSourced::RelinkSources() {
    if (QorWorldNode* node = GetNode())
        for (int i = 0; i < sourceCount_; ++i)
            sources_[i].Relink(*node);
}

QorCurveSource* QorModifierCtrSourced::GetSource(int index) {
    return index >= 0 && index < sourceCount_ ? &sources_[index] : nullptr;
}

const QorCurveSource* QorModifierCtrSourced::GetSource(int index) const {
    return index >= 0 && index < sourceCount_ ? &sources_[index] : nullptr;
}

void QorModifierCtrSourced::SetSourceNode(int index, int32_t nodeId) {
    QorWorldNode* node = GetNode();
    if (QorCurveSource* source = GetSource(index); source != nullptr && node != nullptr)
        source->SetSourceNode(*node, nodeId);
}

int32_t QorModifierCtrSourced::GetSourceNodeId(int index) const {
    const QorWorldNode* node = GetNode();
    const QorCurveSource* source = GetSource(index);
    return source != nullptr && node != nullptr ? source->GetSourceNodeId(*node) : -1;
}

bool QorModifierCtrSourced::PickSource(QorNodePicker* view, int32_t x, int32_t y) {
    const QorStructGlobal* editing = QorStructGlobal::Global();
    // The pending mode is tested before the view looks for a node, so a request meant for another
    // class returns false without a hit test.
    if (editing == nullptr || view == nullptr ||
        std::find(pickModes_.begin(), pickModes_.end(), editing->pickRequest) == pickModes_.end())
        return false;
    const QorWorldNode* picked = view->PickNode(x, y);
    return picked != nullptr && PickSourceNode(editing->pickRequest, picked->GetId());
}

bool QorModifierCtrSourced::PickSourceNode(int32_t pickMode, int32_t nodeId) {
    std::vector<QorSourcePick::Mode> modes;
    // Mode i sets record i. The second bound leaves out modes that have no record, so no setter
    // can index past sourceCount_.
    for (size_t i = 0; i < pickModes_.size() && static_cast<int>(i) < sourceCount_; ++i) {
        const int index = static_cast<int>(i);
        modes.push_back({pickModes_[i],
                         [this, index](QorWorldNode& owner, int32_t id) { sources_[index].SetSourceNode(owner, id); }});
    }
    const QorWorldNode* node = GetNode();
    // A constructor fed by its own node would depend on its own result.
    if (node != nullptr && node->GetId() == nodeId)
        return false;
    QorMessageManager* bus = node != nullptr && node->GetWorld() != nullptr ? node->GetWorld()->GetBus() : nullptr;
    return QorSourcePick::Pick(*this, className_, modes, sourceKind_, pickMode, nodeId, bus);
}

int32_t QorModifierCtrSourced::GetChunkSize(std::span<const QorControllerVariable> fields) const {
    // This must add up to exactly what SaveChunk writes, since it becomes the length by which a
    // reader skips the chunk. Two records add 2 * 40 = 80 bytes.
    return QorChunk::kHeaderSize + GetModifierChunkSize() + sourceCount_ * QorCurveSource::kStoredSize +
           QorConstructorFields::Size(fields);
}

int QorModifierCtrSourced::SaveChunk(uint8_t* buffer, int offset, std::span<const QorControllerVariable> fields) const {
    const uint16_t tag = static_cast<uint16_t>(kChunkTag + classId_);
    offset = QorChunk::WriteHeader(buffer, offset, tag, GetChunkSize(fields));
    offset = SaveModifierChunk(buffer, offset);
    for (int i = 0; i < sourceCount_; ++i)
        offset = sources_[i].Save(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, fields);
}

int QorModifierCtrSourced::LoadChunk(const QorLoadBuffer& buffer, int offset,
                                     std::span<const QorControllerVariable> fields) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(static_cast<uint16_t>(kChunkTag + classId_)))
        return header.end;
    // Reads are confined to this chunk, so a short one fails instead of running on into the bytes
    // of the next.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0)
        return QOR_LOAD_FAILED;
    // Records are read into copies that start from the live ones, so a failure at the second
    // record leaves the first untouched in sources_.
    QorCurveSource read[kMaxSources];
    for (int i = 0; i < sourceCount_; ++i) {
        read[i] = sources_[i];
        if ((next = read[i].Load(chunk, next)) < 0)
            return QOR_LOAD_FAILED;
    }
    if (QorConstructorFields::Load(chunk, next, fields) < 0)
        return QOR_LOAD_FAILED;
    // Reached only once the modifier chunk, the records and the fields have all loaded.
    std::copy(read, read + sourceCount_, sources_);
    return header.end;
}
