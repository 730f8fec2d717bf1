/*
 * Slides a node along the straight line through its target until the gap equals distance_.
 * Evaluate works from the two current world positions each time and stores nothing between calls.
 * distance_ is tied by address to a named track, so it can be animated. GetSaveSize, Save and Load
 * describe one layout and have to change together.
 */
#include "scene/QorConstrainNodeDistance.h"

#include "core/QorChunkValues.h"
#include "core/QorDependency.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorWorldNode.h"

namespace {

// The constructor and BindParameters both take this record, so the name that adds the track is
// also the one that binds it.
const QorConstrainTrack kDistanceTrack = {
    "Distance", QorController::kTypeDouble, 2014, 2004, QorConstrainTrack::kRed, 0.0, 1000000.0, 1.0};

const QorConstrainTargeted::Profile kConstrainNodeDistanceProfile = {
    QorDependency::kNodeDistanceConstrain, QorDependency::kTypeConstraint, QorConstrainNodeDistance::kPickMode,
    "QorConstrainNodeDistance", false};

} // namespace

QorConstrainNodeDistance::QorConstrainNodeDistance(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor)
    : QorConstrainTargeted(owner, descriptor, kConstrainNodeDistanceProfile) {
    AddTrack(kDistanceTrack, &distance_);
}

QorConstrain* QorConstrainNodeDistance::Create(QorConstrainManager* owner) {
    return new QorConstrainNodeDistance(owner, QorConstrainManager::GetDescriptors().FindByTypeId(kTypeCode));
}

void QorConstrainNodeDistance::BindParameters() {
    GetAnimatable().BindVariable(kDistanceTrack.name, &distance_);
}

int32_t QorConstrainNodeDistance::GetSaveSize(int flags) const {
    // kFieldsSize is 8 + 8 + 8 = 24: the header, the two link fields and the distance, on top of
    // the nested constraint chunk.
    return GetConstrainChunkSize() + kFieldsSize;
}

int QorConstrainNodeDistance::Save(uint8_t* buffer, int offset) const {
    // The qualified call bypasses virtual dispatch, so the header gets the length of what this
    // method writes even when called on a derived class.
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorConstrainNodeDistance::GetSaveSize(0));
    offset = SaveConstrainChunk(buffer, offset);
    offset = SaveTarget(buffer, offset);
    return QorChunk::WriteDouble(buffer, offset, distance_);
}

int QorConstrainNodeDistance::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    QorConstrainLink link;
    double distance = 0.0;
    // The result is tested once, after the last read, which relies on the readers handing a
    // negative offset on.
    next = LoadConstrainChunk(chunk, next);
    next = LoadTarget(chunk, next, link);
    next = QorChunk::ReadFiniteDouble(chunk, next, distance);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Link and distance are committed after the whole read has succeeded, so a short chunk leaves
    // both as they were.
    SetLink(link);
    distance_ = distance;
    BindParameters();
    return header.end;
}

void QorConstrainNodeDistance::CopyFrom(const QorConstrain& other) {
    if (&other == this)
        return;
    QorConstrainTargeted::CopyFrom(other);
    // Another kind of constraint can be the source; then the base part is copied and the distance
    // stays.
    if (const auto* same = dynamic_cast<const QorConstrainNodeDistance*>(&other))
        distance_ = same->distance_;
}

QorConstrain* QorConstrainNodeDistance::Clone(QorConstrainManager* owner) const {
    auto* copy = new QorConstrainNodeDistance(owner, GetDescriptor());
    copy->CopyFrom(*this);
    return copy;
}

void QorConstrainNodeDistance::Evaluate() {
    QorWorldNode* node = GetNode();
    const QorWorldNode* target = GetTargetNode();
    if (node == nullptr || target == nullptr)
        return;
    const QorVector& p = node->GetWorldPosition();
    const QorVector d = QorVector::Subtract(target->GetWorldPosition(), p);
    const double length = d.Length();
    // The fixed direction avoids a division by zero when both nodes coincide.
    const QorVector direction = length > 0.0 ? QorVector::Divide(d, length) : QorVector(1.0, 0.0, 0.0, 0.0);
    // With the node at x = 0, the target at x = 10 and distance 3, the step is 7 and the node
    // lands at 7. With distance 12 the step is -2, which moves it away to -2.
    const double step = length - distance_;
    node->SetWorldPosition(
        QorVector(p.x + direction.x * step, p.y + direction.y * step, p.z + direction.z * step, p.w));
}
