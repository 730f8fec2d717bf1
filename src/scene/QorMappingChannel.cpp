#include "scene/QorMappingChannel.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorMath.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

enum class MappingChannelField { Offset, Scale, Flip };

struct MappingChannelTrackRow {
    const char* name;
    MappingChannelField field;
    int axis;
    int32_t editId;
    int32_t spinnerId;
    double minimum;
    double maximum;
    double defaultValue;
};

// Names, order, control ids and ranges are those that saved scenes and the mapping panel know.
constexpr MappingChannelTrackRow kMappingChannelTracks[] = {
    {"Offset U", MappingChannelField::Offset, 0, 1170, 1786, 0.0, 1.0, 0.0},
    {"Offset V", MappingChannelField::Offset, 1, 1171, 1823, 0.0, 1.0, 0.0},
    {"Offset W", MappingChannelField::Offset, 2, 2588, 1826, 0.0, 1.0, 0.0},
    {"Scale U", MappingChannelField::Scale, 0, 1172, 1824, 0.001, 10000.0, 1.0},
    {"Scale V", MappingChannelField::Scale, 1, 1173, 1822, 0.001, 10000.0, 1.0},
    {"Scale W", MappingChannelField::Scale, 2, 2587, 1825, 0.001, 10000.0, 1.0},
    {"Flip U", MappingChannelField::Flip, 0, 1174, 0, 0.0, 1.0, 0.0},
    {"Flip V", MappingChannelField::Flip, 1, 1175, 0, 0.0, 1.0, 0.0},
    {"Flip W", MappingChannelField::Flip, 2, 2589, 0, 0.0, 1.0, 0.0},
};

// The header, the name's length word, three modes, six doubles and three flags: the chunk's length
// is the table's size + the name's length + 75.
constexpr int32_t kMappingChannelFixedSize = 8 + 4 + 12 + 48 + 3;

// The nine tracks in table order, each driving its field of the channel (none without a channel).
void AddTracks(QorAnimatable& table, double* offset, double* scale, uint8_t* flip) {
    for (const MappingChannelTrackRow& row : kMappingChannelTracks) {
        QorControllerVariable variable;
        int32_t type = QorController::kTypeDouble;
        switch (row.field) {
        case MappingChannelField::Offset:
            variable = offset != nullptr ? &offset[row.axis] : nullptr;
            break;
        case MappingChannelField::Scale:
            variable = scale != nullptr ? &scale[row.axis] : nullptr;
            break;
        case MappingChannelField::Flip:
            variable = flip != nullptr ? &flip[row.axis] : nullptr;
            type = QorController::kTypeBool;
            break;
        }
        table.Add(new QorController(row.name, type, row.editId, row.spinnerId, variable, 0.0f, 0.0f, 0.0f, 1.0f,
                                    row.minimum, row.maximum, row.defaultValue));
    }
}

} // namespace

QorMappingChannel::QorMappingChannel() : name_(kDefaultName) {}

QorMappingChannel::~QorMappingChannel() = default;

QorAnimatable& QorMappingChannel::GetParameters() {
    if (!parameters_) {
        parameters_ = std::make_unique<QorAnimatable>();
        AddTracks(*parameters_, offset_, scale_, flip_);
    }
    return *parameters_;
}

const QorAnimatable& QorMappingChannel::GetParameters() const {
    return const_cast<QorMappingChannel*>(this)->GetParameters();
}

const QorAnimatable& QorMappingChannel::TracksOrFresh() const {
    if (parameters_)
        return *parameters_;
    // Never written after it is made: every thread may read it.
    static const QorAnimatable* const fresh = [] {
        auto* table = new QorAnimatable();
        AddTracks(*table, nullptr, nullptr, nullptr);
        return table;
    }();
    return *fresh;
}

bool QorMappingChannel::HasKeyAt(double time) const {
    return parameters_ && parameters_->HasKeyAt(time);
}

void QorMappingChannel::ApplyAtTime(double time) {
    if (parameters_)
        parameters_->ApplyAtTime(time);
}

void QorMappingChannel::BindTracks() {
    QorAnimatable& parameters = GetParameters();
    for (const MappingChannelTrackRow& row : kMappingChannelTracks) {
        switch (row.field) {
        case MappingChannelField::Offset:
            parameters.BindVariable(row.name, &offset_[row.axis]);
            break;
        case MappingChannelField::Scale:
            parameters.BindVariable(row.name, &scale_[row.axis]);
            break;
        case MappingChannelField::Flip:
            parameters.BindVariable(row.name, &flip_[row.axis]);
            break;
        }
    }
}

void QorMappingChannel::CopyFrom(const QorMappingChannel& other) {
    if (&other == this)
        return;
    // Two channels that never made their tracks stay without them; otherwise fresh tracks are
    // copied as the other's own would be.
    if (parameters_ || other.parameters_) {
        GetParameters().CopyFrom(other.TracksOrFresh());
        // A table of another size was replaced by clones that drive the other channel's fields.
        BindTracks();
    }
    CopyFields(other);
}

void QorMappingChannel::CopyFields(const QorMappingChannel& other) {
    name_ = other.name_;
    for (int axis = 0; axis < 3; ++axis) {
        wrap_[axis] = other.wrap_[axis];
        offset_[axis] = other.offset_[axis];
        scale_[axis] = other.scale_[axis];
        flip_[axis] = other.flip_[axis];
    }
}

void QorMappingChannel::SetWrap(int axis, int32_t mode) {
    if (IsAxis(axis))
        wrap_[axis] = mode;
}

void QorMappingChannel::SetOffset(int axis, double value) {
    if (IsAxis(axis))
        offset_[axis] = value;
}

void QorMappingChannel::SetScale(int axis, double value) {
    if (IsAxis(axis))
        scale_[axis] = value;
}

void QorMappingChannel::SetFlip(int axis, bool flip) {
    if (IsAxis(axis))
        flip_[axis] = flip ? 1 : 0;
}

double QorMappingChannel::Wrap(int32_t mode, double c) {
    switch (mode) {
    case kWrapClamp:
        return c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c);
    case kWrapRepeat: {
        double whole = 0.0;
        return QorMath::SplitFloor(c, whole);
    }
    case kWrapMirror: {
        double whole = 0.0;
        const double fraction = QorMath::SplitFloor(c, whole);
        // Parity decided on the double itself: converting a huge floor to an integer would overflow.
        const bool odd = std::fmod(whole, 2.0) != 0.0;
        return odd ? 1.0 - fraction : fraction;
    }
    default:
        return c;
    }
}

double QorMappingChannel::Transform(int axis, double c) const {
    const int i = Index(axis);
    c = Wrap(wrap_[i], c * scale_[i] + offset_[i]);
    return flip_[i] != 0 ? 1.0 - c : c;
}

int32_t QorMappingChannel::GetSaveSize(int flags) const {
    return TracksOrFresh().GetSaveSize(flags) + name_.GetLength() + kMappingChannelFixedSize;
}

int QorMappingChannel::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_MAPPING_2, QorMappingChannel::GetSaveSize(0));
    offset = TracksOrFresh().Save(buffer, offset);
    offset = name_.Save(buffer, offset);
    for (int32_t mode : wrap_)
        offset = QorChunk::WriteInt32(buffer, offset, mode);
    for (double value : offset_)
        offset = QorChunk::WriteDouble(buffer, offset, value);
    for (double value : scale_)
        offset = QorChunk::WriteDouble(buffer, offset, value);
    for (uint8_t flip : flip_)
        offset = QorChunk::WriteUInt8(buffer, offset, flip);
    return offset;
}

int QorMappingChannel::Read(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_MAPPING_2, header, chunk, next))
        return next;
    // Tracks without a key that nothing changed (nearly every channel of a scene) are not built:
    // the channel acts as a fresh one and saves the same bytes, and a scene of many surfaces reads
    // without an allocation per track.
    const std::vector<uint8_t>& fresh = FreshTableBytes();
    if (chunk.Has(next, static_cast<int64_t>(fresh.size())) &&
        std::memcmp(chunk.Data() + next, fresh.data(), fresh.size()) == 0) {
        parameters_.reset();
        next += static_cast<int>(fresh.size());
    } else {
        next = GetParameters().Load(chunk, next);
    }
    next = name_.Load(chunk, next);
    for (int32_t& mode : wrap_)
        next = QorChunk::ReadInt32(chunk, next, mode);
    for (double& value : offset_)
        next = QorChunk::ReadDouble(chunk, next, value);
    for (double& value : scale_)
        next = QorChunk::ReadDouble(chunk, next, value);
    uint8_t stored[3] = {0, 0, 0};
    for (uint8_t& value : stored)
        next = QorChunk::ReadUInt8(chunk, next, value);
    for (size_t axis = 0; axis < std::size(flip_); ++axis)
        flip_[axis] = stored[axis] != 0 ? 1 : 0;
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (parameters_)
        BindTracks();
    return header.end;
}

const std::vector<uint8_t>& QorMappingChannel::FreshTableBytes() {
    static const std::vector<uint8_t> bytes = [] {
        const QorMappingChannel channel;
        const QorAnimatable& table = channel.TracksOrFresh();
        std::vector<uint8_t> saved(static_cast<size_t>(table.GetSaveSize(0)));
        table.Save(saved.data(), 0);
        return saved;
    }();
    return bytes;
}

int QorMappingChannel::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) >= 0 && !header.Is(QOR_CHUNK_MAPPING_2))
        return Read(buffer, offset);
    // A damaged chunk is found on a scratch channel, so that this one stays as it was; a sound one
    // is then taken from it whole rather than read again.
    QorMappingChannel scratch;
    const int end = scratch.Read(buffer, offset);
    if (end < 0)
        return QOR_LOAD_FAILED;
    parameters_.swap(scratch.parameters_);
    CopyFields(scratch);
    if (parameters_)
        BindTracks();
    return end;
}
