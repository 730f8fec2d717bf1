/*
 * Places a node relative to its target by adding an offset, axis by axis. The three offsets and
 * the local switch are fields bound by address to named tracks, and Evaluate combines their
 * current values with the target's position. The target link itself is kept by the base class,
 * which also saves and copies it. Load gathers the kind's own values in locals and commits them
 * together at the end.
 */
#include "scene/QorConstrainNodeOffset.h"

#include "core/QorChunkValues.h"
#include "core/QorDependency.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorWorldNode.h"

namespace {

constexpr double kConstrainNodeOffsetRange = 1000000.0;

// The order is X, Y, Z to match the indices of offset_; the constructor and BindParameters walk
// both arrays with one index, so reordering the rows would drive the wrong axis.
const QorConstrainTrack kOffsetTracks[3] = {
    {"Offset X", QorController::kTypeDouble, 2833, 2836, QorConstrainTrack::kRed, -kConstrainNodeOffsetRange,
     kConstrainNodeOffsetRange, 0.0},
    {"Offset Y", QorController::kTypeDouble, 2834, 2837, QorConstrainTrack::kGreen, -kConstrainNodeOffsetRange,
     kConstrainNodeOffsetRange, 0.0},
    {"Offset Z", QorController::kTypeDouble, 2835, 2838, QorConstrainTrack::kBlue, -kConstrainNodeOffsetRange,
     kConstrainNodeOffsetRange, 0.0},
};
const QorConstrainTrack kLocalTrack = {
    "Local Offset", QorController::kTypeBool, 1714, 0, QorConstrainTrack::kBlack, 0.0, 1.0, 0.0};

const QorConstrainTargeted::Profile kConstrainNodeOffsetProfile = {
    QorDependency::kNodeOffsetConstrain, QorDependency::kTypeConstraint, QorConstrainNodeOffset::kPickMode,
    "QorConstrainNodeOffset", false};

} // namespace

QorConstrainNodeOffset::QorConstrainNodeOffset(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor)
    : QorConstrainTargeted(owner, descriptor, kConstrainNodeOffsetProfile) {
    for (int i = 0; i < 3; ++i)
        AddTrack(kOffsetTracks[i], &offset_[static_cast<size_t>(i)]);
    AddTrack(kLocalTrack, &localOffset_);
}

QorConstrain* QorConstrainNodeOffset::Create(QorConstrainManager* owner) {
    return new QorConstrainNodeOffset(owner, QorConstrainManager::GetDescriptors().FindByTypeId(kTypeCode));
}

void QorConstrainNodeOffset::BindParameters() {
    // Uses the same names and addresses as the constructor, so each track keeps leading to its own
    // field.
    for (int i = 0; i < 3; ++i)
        GetAnimatable().BindVariable(kOffsetTracks[i].name, &offset_[static_cast<size_t>(i)]);
    GetAnimatable().BindVariable(kLocalTrack.name, &localOffset_);
}

int32_t QorConstrainNodeOffset::GetSaveSize(int flags) const {
    // kFieldsSize is 8 + 8 + 3 * 8 + 1 = 41 bytes: header, link fields, three offsets and the
    // local byte. The nested constraint chunk is counted separately because its size is asked for
    // at run time.
    return GetConstrainChunkSize() + kFieldsSize;
}

int QorConstrainNodeOffset::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorConstrainNodeOffset::GetSaveSize(0));
    offset = SaveConstrainChunk(buffer, offset);
    offset = SaveTarget(buffer, offset);
    for (double value : offset_)
        offset = QorChunk::WriteDouble(buffer, offset, value);
    return QorChunk::WriteUInt8(buffer, offset, localOffset_);
}

int QorConstrainNodeOffset::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over: the caller gets the offset behind it and this
    // object is not touched.
    if (!header.Is(kClassChunkTag))
        return header.end;
    // Reading through a view that stops at header.end keeps a short chunk from taking its missing
    // values out of the data that follows.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    QorConstrainLink link;
    std::array<double, 3> values{};
    uint8_t local = 0;
    next = LoadConstrainChunk(chunk, next);
    next = LoadTarget(chunk, next, link);
    // The doubles are read in the order Save writes them, X first, and go to a local array so that
    // a failure halfway cannot mix old and new offsets.
    for (double& value : values)
        next = QorChunk::ReadFiniteDouble(chunk, next, value);
    next = QorChunk::ReadUInt8(chunk, next, local);
    if (next < 0)
        return QOR_LOAD_FAILED;
    SetLink(link);
    offset_ = values;
    // Any nonzero byte becomes 1, so the field holds just 0 or 1 after a load.
    localOffset_ = local != 0 ? 1 : 0;
    BindParameters();
    return header.end;
}

void QorConstrainNodeOffset::CopyFrom(const QorConstrain& other) {
    if (&other == this)
        return;
    QorConstrainTargeted::CopyFrom(other);
    // The cast yields null for another kind of constraint, in which case the offsets and the local
    // switch keep their values.
    if (const auto* same = dynamic_cast<const QorConstrainNodeOffset*>(&other)) {
        offset_ = same->offset_;
        localOffset_ = same->localOffset_;
    }
}

QorConstrain* QorConstrainNodeOffset::Clone(QorConstrainManager* owner) const {
    auto* copy = new QorConstrainNodeOffset(owner, GetDescriptor());
    copy->CopyFrom(*this);
    return copy;
}

void QorConstrainNodeOffset::Evaluate() {
    QorWorldNode* node = GetNode();
    const QorWorldNode* target = GetTargetNode();
    if (node == nullptr || target == nullptr)
        return;
    // Take a target at x = 5 scaled by 2 with offset (1, 0, 0): as a local offset it becomes (2,
    // 0, 0) and the node goes to x = 7, otherwise it goes to x = 6.
    QorVector o = GetOffset();
    // As a direction: the target's turn and scale apply, its translation comes in once below.
    if (localOffset_ != 0)
        o = QorMatrix::Transform(target->GetTransform().GetMatrix(), o);
    const QorVector& t = target->GetWorldPosition();
    // Starts from a copy of the node's own position, so an axis whose filter is off keeps its
    // coordinate when the whole vector is written back.
    QorVector p = node->GetWorldPosition();
    if (GetAxisFilter(kTranslateX))
        p.x = t.x + o.x;
    if (GetAxisFilter(kTranslateY))
        p.y = t.y + o.y;
    if (GetAxisFilter(kTranslateZ))
        p.z = t.z + o.z;
    node->SetWorldPosition(p);
}
