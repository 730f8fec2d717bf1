/*
 * Moves a node to the weighted mean of the world positions of its source nodes, on the translate
 * axes whose filter is set. Each source pairs a weight with a dependency link, and the link is
 * what finds the other node at evaluation. Adding and removing sources therefore also makes and
 * drops records on the owning node. Load and CopyFrom take link ids over as they stand and make no
 * links of their own.
 */
#include "scene/QorConstrainNodeAverage.h"

#include "core/QorChunkValues.h"
#include "core/QorDependency.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorWorldNode.h"

QorConstrainNodeAverage::QorConstrainNodeAverage(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor)
    : QorConstrain(owner, descriptor) {}

QorConstrainNodeAverage::~QorConstrainNodeAverage() {
    // Takes the links off the node as well, unless DetachLinks ran first: the ids are then -1 and
    // the records stay with their other holder.
    RemoveAllSources();
}

QorConstrain* QorConstrainNodeAverage::Create(QorConstrainManager* owner) {
    return new QorConstrainNodeAverage(owner, QorConstrainManager::GetDescriptors().FindByTypeId(kTypeCode));
}

// --- Sources ---

void QorConstrainNodeAverage::AddSource(int32_t nodeId) {
    QorConstrainSource source;
    // The entry is added even when the link is refused. It then has no target and adds nothing to
    // the average, but keeps the node id for RestoreLinks.
    source.link.Set(GetNode(), nodeId, QorDependency::kNodesMidpoint, QorDependency::kTypeConstraint);
    sources_.push_back(source);
}

QorConstrainSource* QorConstrainNodeAverage::GetSource(int index) {
    return index >= 0 && index < GetSourceCount() ? &sources_[static_cast<size_t>(index)] : nullptr;
}

const QorConstrainSource* QorConstrainNodeAverage::GetSource(int index) const {
    return index >= 0 && index < GetSourceCount() ? &sources_[static_cast<size_t>(index)] : nullptr;
}

void QorConstrainNodeAverage::RemoveSource(int32_t nodeId) {
    const QorWorldNode* owner = GetNode();
    for (int i = 0; i < GetSourceCount(); ++i) {
        // Compares the node the link's record leads to, not the stored node id, so a source whose
        // record is gone is not found by its old id. Only the first match goes.
        if (sources_[static_cast<size_t>(i)].link.GetTargetId(owner) == nodeId) {
            RemoveSourceAt(i);
            return;
        }
    }
}

void QorConstrainNodeAverage::RemoveSourceAt(int index) {
    if (index < 0 || index >= GetSourceCount())
        return;
    // Has to come before the erase, since the entry holds the only link id by which the record can
    // be dropped.
    sources_[static_cast<size_t>(index)].link.Remove(GetNode());
    sources_.erase(sources_.begin() + index);
}

void QorConstrainNodeAverage::RemoveAllSources() {
    while (!sources_.empty())
        RemoveSourceAt(GetSourceCount() - 1);
}

void QorConstrainNodeAverage::RemoveLinks() {
    // The entries stay, with their weights and node ids, so that RestoreLinks can link the same
    // nodes again.
    for (QorConstrainSource& source : sources_)
        source.link.Remove(GetNode());
}

void QorConstrainNodeAverage::DetachLinks() {
    for (QorConstrainSource& source : sources_)
        source.link.Detach();
}

void QorConstrainNodeAverage::RestoreLinks() {
    for (QorConstrainSource& source : sources_)
        source.link.Restore(GetNode(), QorDependency::kNodesMidpoint);
}

bool QorConstrainNodeAverage::OnViewPick(QorNodePicker* view, int32_t value, int32_t x, int32_t y) {
    QorWorldNode* picked = PickTarget(view, kPickMode, x, y);
    if (picked == nullptr)
        return false;
    // Comes before AddSource, because the undo record has to be taken while the new source is not
    // yet there.
    RecordUndo();
    SuppressNextUndo();
    AddSource(picked->GetId());
    PostChanged("QorConstrainNodeAverage");
    return true;
}

// --- Chunk ---

int32_t QorConstrainNodeAverage::GetSaveSize(int flags) const {
    // The 16 is the header (8), the source count (4) and the selected source (4). A source writes
    // two ids and a double, 4 + 4 + 8 bytes, and kSourceSize has to agree with that.
    return GetConstrainChunkSize() + 16 + kSourceSize * GetSourceCount();
}

int QorConstrainNodeAverage::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorConstrainNodeAverage::GetSaveSize(0));
    offset = SaveConstrainChunk(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetSourceCount());
    for (const QorConstrainSource& source : sources_) {
        offset = QorChunk::WriteInt32(buffer, offset, source.link.linkId);
        offset = QorChunk::WriteInt32(buffer, offset, source.link.nodeId);
        offset = QorChunk::WriteDouble(buffer, offset, source.weight);
    }
    return QorChunk::WriteInt32(buffer, offset, selectedSource_);
}

int QorConstrainNodeAverage::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t count = 0;
    next = LoadConstrainChunk(chunk, next);
    next = QorChunk::ReadCount(chunk, next, count, kSourceSize);
    // After a failed read the count is not used and the vector stays empty. Sources are gathered
    // here so that the present ones are dropped only once the whole chunk has been read.
    std::vector<QorConstrainSource> sources(static_cast<size_t>(next >= 0 ? count : 0));
    for (QorConstrainSource& source : sources) {
        next = QorChunk::ReadInt32(chunk, next, source.link.linkId);
        next = QorChunk::ReadInt32(chunk, next, source.link.nodeId);
        next = QorChunk::ReadFiniteDouble(chunk, next, source.weight);
    }
    int32_t selected = -1;
    next = QorChunk::ReadInt32(chunk, next, selected);
    if (next < 0)
        return QOR_LOAD_FAILED;
    RemoveAllSources();
    sources_ = std::move(sources);
    selectedSource_ = selected;
    return header.end;
}

void QorConstrainNodeAverage::CopyFrom(const QorConstrain& other) {
    if (&other == this)
        return;
    QorConstrain::CopyFrom(other);
    if (const auto* same = dynamic_cast<const QorConstrainNodeAverage*>(&other)) {
        // The entries are copied with their link ids, so original and copy name the same records
        // by number; no new link is made.
        sources_.insert(sources_.end(), same->sources_.begin(), same->sources_.end());
        selectedSource_ = same->selectedSource_;
    }
}

QorConstrain* QorConstrainNodeAverage::Clone(QorConstrainManager* owner) const {
    auto* copy = new QorConstrainNodeAverage(owner, GetDescriptor());
    copy->CopyFrom(*this);
    return copy;
}

// --- Evaluation ---

void QorConstrainNodeAverage::Evaluate() {
    QorWorldNode* node = GetNode();
    if (node == nullptr || sources_.empty())
        return;
    double total = 0.0;
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    for (const QorConstrainSource& source : sources_) {
        // A source without a findable target is left out of the weight total as well as the sum,
        // so the remaining ones still give a true mean.
        const QorWorldNode* other = source.link.GetTarget(node);
        if (other == nullptr)
            continue;
        const QorVector& q = other->GetWorldPosition();
        total += source.weight;
        sum.x += source.weight * q.x;
        sum.y += source.weight * q.y;
        sum.z += source.weight * q.z;
    }
    // Keeps the divisions below from a total that is too small. The node then stays where it is,
    // as when no source has a target.
    if (total < kLeastWeight)
        return;
    QorVector p = node->GetWorldPosition();
    if (GetAxisFilter(kTranslateX))
        p.x = sum.x / total;
    if (GetAxisFilter(kTranslateY))
        p.y = sum.y / total;
    if (GetAxisFilter(kTranslateZ))
        p.z = sum.z / total;
    node->SetWorldPosition(p);
}
