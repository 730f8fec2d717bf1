/*
 * Pins a node's world position, axis by axis, to three stored doubles. Construction seeds
 * position_ from the node and hands the address of each component to a track, so the animation
 * side and Evaluate work on the same numbers. Evaluate then writes them over the node's world
 * position on the filtered axes. Save and Load carry the base constraint chunk followed by the
 * three values.
 */
#include "scene/QorConstrainLockPosition.h"

#include "core/QorChunkValues.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorWorldNode.h"

namespace {

constexpr double kConstrainLockPositionRange = 1000000.0;

// The row number is also the index into position_ and the offset from kTranslateX, so the rows
// must stay in the order X, Y, Z.
const QorConstrainTrack kConstrainLockPositionTracks[3] = {
    {"Position X", QorController::kTypeDouble, 2823, 2826, QorConstrainTrack::kRed, -kConstrainLockPositionRange,
     kConstrainLockPositionRange, 0.0},
    {"Position Y", QorController::kTypeDouble, 2824, 2827, QorConstrainTrack::kGreen, -kConstrainLockPositionRange,
     kConstrainLockPositionRange, 0.0},
    {"Position Z", QorController::kTypeDouble, 2825, 2828, QorConstrainTrack::kBlue, -kConstrainLockPositionRange,
     kConstrainLockPositionRange, 0.0},
};

} // namespace

QorConstrainLockPosition::QorConstrainLockPosition(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor)
    : QorConstrain(owner, descriptor) {
    if (const QorWorldNode* node = GetNode()) {
        const QorVector& p = node->GetWorldPosition();
        position_ = {p.x, p.y, p.z};
    }
    for (int i = 0; i < 3; ++i)
        AddTrack(kConstrainLockPositionTracks[i], &position_[static_cast<size_t>(i)]);
}

QorConstrain* QorConstrainLockPosition::Create(QorConstrainManager* owner) {
    return new QorConstrainLockPosition(owner, QorConstrainManager::GetDescriptors().FindByTypeId(kTypeCode));
}

void QorConstrainLockPosition::BindParameters() {
    for (int i = 0; i < 3; ++i)
        GetAnimatable().BindVariable(kConstrainLockPositionTracks[i].name, &position_[static_cast<size_t>(i)]);
}

int32_t QorConstrainLockPosition::GetSaveSize(int flags) const {
    return GetConstrainChunkSize() + kFieldsSize;
}

int QorConstrainLockPosition::Save(uint8_t* buffer, int offset) const {
    // The size call names this class, so the header states the length of exactly the bytes written
    // here even if a derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorConstrainLockPosition::GetSaveSize(0));
    offset = SaveConstrainChunk(buffer, offset);
    for (double value : position_)
        offset = QorChunk::WriteDouble(buffer, offset, value);
    return offset;
}

int QorConstrainLockPosition::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    std::array<double, 3> position{};
    next = LoadConstrainChunk(chunk, next);
    // The reads are chained without a check between them; the one test below relies on a failed
    // read handing on a negative offset. Until it passes, position_ is untouched.
    for (double& value : position)
        next = QorChunk::ReadFiniteDouble(chunk, next, value);
    if (next < 0)
        return QOR_LOAD_FAILED;
    position_ = position;
    BindParameters();
    return header.end;
}

void QorConstrainLockPosition::CopyFrom(const QorConstrain& other) {
    if (&other == this)
        return;
    QorConstrain::CopyFrom(other);
    if (const auto* lock = dynamic_cast<const QorConstrainLockPosition*>(&other))
        position_ = lock->position_;
}

QorConstrain* QorConstrainLockPosition::Clone(QorConstrainManager* owner) const {
    auto* copy = new QorConstrainLockPosition(owner, GetDescriptor());
    copy->CopyFrom(*this);
    return copy;
}

void QorConstrainLockPosition::Evaluate() {
    QorWorldNode* node = GetNode();
    if (node == nullptr)
        return;
    QorVector p = node->GetWorldPosition();
    double* components[] = {&p.x, &p.y, &p.z};
    for (int c = 0; c < 3; ++c) {
        // With a stored (1, 2, 3), a node at (5, 6, 7) and only the Y filter set, the node goes to
        // (5, 2, 7).
        if (GetAxisFilter(kTranslateX + c))
            *components[c] = position_[static_cast<size_t>(c)];
    }
    node->SetWorldPosition(p);
}
