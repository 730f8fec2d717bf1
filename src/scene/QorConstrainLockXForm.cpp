/*
 * Overwrites chosen components of a node's own translate, rotate and scale with nine stored
 * values. The values lie in one flat array, three per group, and the same index selects the track,
 * the axis filter and the place in the chunk. Construction seeds the array from the node's
 * transform, and tracks are bound to the addresses of its elements. Evaluate goes through the
 * groups and writes each one back through its setter.
 */
#include "scene/QorConstrainLockXForm.h"

#include "core/QorChunkValues.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorWorldNode.h"

namespace {

constexpr double kConstrainLockXFormRange = 1000000.0;

// The order of the rows is the order of values_ and of the axis numbers: row 4, Rotate Y, drives
// values_[4] and is tested with axis filter 4. Moving a row alone would tie a track to the wrong
// component.
const QorConstrainTrack kConstrainLockXFormTracks[QorConstrain::kAxisCount] = {
    {"Translate X", QorController::kTypeDouble, 1005, 1534, QorConstrainTrack::kRed, -kConstrainLockXFormRange,
     kConstrainLockXFormRange, 0.0},
    {"Translate Y", QorController::kTypeDouble, 1006, 1538, QorConstrainTrack::kGreen, -kConstrainLockXFormRange,
     kConstrainLockXFormRange, 0.0},
    {"Translate Z", QorController::kTypeDouble, 1007, 1537, QorConstrainTrack::kBlue, -kConstrainLockXFormRange,
     kConstrainLockXFormRange, 0.0},
    {"Rotate X", QorController::kTypeDouble, 1202, 1535, QorConstrainTrack::kRed, -kConstrainLockXFormRange,
     kConstrainLockXFormRange, 0.0},
    {"Rotate Y", QorController::kTypeDouble, 1203, 1536, QorConstrainTrack::kGreen, -kConstrainLockXFormRange,
     kConstrainLockXFormRange, 0.0},
    {"Rotate Z", QorController::kTypeDouble, 1204, 1541, QorConstrainTrack::kBlue, -kConstrainLockXFormRange,
     kConstrainLockXFormRange, 0.0},
    {"Scale X", QorController::kTypeDouble, 1205, 1542, QorConstrainTrack::kRed, 0.0, kConstrainLockXFormRange, 1.0},
    {"Scale Y", QorController::kTypeDouble, 1206, 1539, QorConstrainTrack::kGreen, 0.0, kConstrainLockXFormRange, 1.0},
    {"Scale Z", QorController::kTypeDouble, 1207, 1540, QorConstrainTrack::kBlue, 0.0, kConstrainLockXFormRange, 1.0},
};

// The transform vector of a group of three axes.
const QorVector& GroupOf(const QorNodeXForm& transform, int group) {
    // Any group other than 0 and 1 yields scale. The result refers into the transform itself, so a
    // caller that wants to alter the components first has to take a copy.
    return group == 0 ? transform.GetTranslate() : group == 1 ? transform.GetRotate() : transform.GetScale();
}

} // namespace

QorConstrainLockXForm::QorConstrainLockXForm(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor)
    : QorConstrain(owner, descriptor) {
    // Without a node the member defaults stay: 0 for translate and rotate, 1 for scale.
    if (const QorWorldNode* node = GetNode()) {
        for (int group = 0; group < 3; ++group) {
            const QorVector& v = GroupOf(node->GetTransform(), group);
            values_[static_cast<size_t>(3 * group)] = v.x;
            values_[static_cast<size_t>(3 * group + 1)] = v.y;
            values_[static_cast<size_t>(3 * group + 2)] = v.z;
        }
    }
    for (int i = 0; i < kAxisCount; ++i)
        AddTrack(kConstrainLockXFormTracks[i], &values_[static_cast<size_t>(i)]);
}

QorConstrain* QorConstrainLockXForm::Create(QorConstrainManager* owner) {
    return new QorConstrainLockXForm(owner, QorConstrainManager::GetDescriptors().FindByTypeId(kTypeCode));
}

void QorConstrainLockXForm::BindParameters() {
    // Binds by track name to the same elements the constructor gave to AddTrack. The array is a
    // member that is assigned in place, so these addresses hold as long as the constraint does.
    for (int i = 0; i < kAxisCount; ++i)
        GetAnimatable().BindVariable(kConstrainLockXFormTracks[i].name, &values_[static_cast<size_t>(i)]);
}

double QorConstrainLockXForm::GetValue(int32_t axis) const {
    return axis >= 0 && axis < kAxisCount ? values_[static_cast<size_t>(axis)] : 0.0;
}

void QorConstrainLockXForm::SetValue(int32_t axis, double value) {
    if (axis >= 0 && axis < kAxisCount)
        values_[static_cast<size_t>(axis)] = value;
}

int32_t QorConstrainLockXForm::GetSaveSize(int flags) const {
    return GetConstrainChunkSize() + kFieldsSize;
}

int QorConstrainLockXForm::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorConstrainLockXForm::GetSaveSize(0));
    offset = SaveConstrainChunk(buffer, offset);
    for (double value : values_)
        offset = QorChunk::WriteDouble(buffer, offset, value);
    return offset;
}

int QorConstrainLockXForm::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over and counts as success, with the constraint left as
    // it was.
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The values are read into a local array first, so a chunk that breaks off after, say, five
    // doubles leaves values_ whole.
    std::array<double, kAxisCount> values{};
    next = LoadConstrainChunk(chunk, next);
    for (double& value : values)
        next = QorChunk::ReadFiniteDouble(chunk, next, value);
    if (next < 0)
        return QOR_LOAD_FAILED;
    values_ = values;
    BindParameters();
    return header.end;
}

void QorConstrainLockXForm::CopyFrom(const QorConstrain& other) {
    if (&other == this)
        return;
    // The base part is copied from a constraint of any kind; the nine values follow only when the
    // other one is of this class too.
    QorConstrain::CopyFrom(other);
    if (const auto* lock = dynamic_cast<const QorConstrainLockXForm*>(&other))
        values_ = lock->values_;
}

QorConstrain* QorConstrainLockXForm::Clone(QorConstrainManager* owner) const {
    auto* copy = new QorConstrainLockXForm(owner, GetDescriptor());
    copy->CopyFrom(*this);
    return copy;
}

void QorConstrainLockXForm::Evaluate() {
    QorWorldNode* node = GetNode();
    if (node == nullptr)
        return;
    QorNodeXForm& transform = node->GetTransform();
    for (int group = 0; group < 3; ++group) {
        // A copy, so that components whose filter is off go back with the value they had, and w
        // with them.
        QorVector v = GroupOf(transform, group);
        double* components[] = {&v.x, &v.y, &v.z};
        for (int c = 0; c < 3; ++c) {
            // Group 1 (rotate) with c = 2 (Z) gives axis 5, the Rotate Z row.
            const int axis = 3 * group + c;
            if (GetAxisFilter(axis))
                *components[c] = values_[static_cast<size_t>(axis)];
        }
        if (group == 0)
            transform.SetTranslate(v.x, v.y, v.z, v.w);
        else if (group == 1)
            transform.SetRotate(v.x, v.y, v.z, v.w);
        else
            transform.SetScale(v.x, v.y, v.z, v.w);
    }
}
