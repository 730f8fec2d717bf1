/*
 * Writes a controller key as one tagged chunk and reads it back. Save and Load must keep the same
 * field order, and the size Save puts in the header comes from GetSaveSize, so a new field means
 * changing all three.
 */
#include "core/QorControllerKey.h"

#include "core/QorChunkTags.h"

#include <cstddef>
#include <utility>

namespace {

// The 8-byte chunk header, the 8-byte value and five 4-byte fields; with 5 data bytes the chunk is
// 41 long.
constexpr int32_t kFixedSize = 36;

} // namespace

QorControllerKey::~QorControllerKey() = default;

void QorControllerKey::SetData(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length <= 0) {
        data_.clear();
        return;
    }
    data_.assign(bytes, bytes + length);
}

int32_t QorControllerKey::GetSaveSize(int flags) const {
    return kFixedSize + GetDataLength();
}

int QorControllerKey::Save(uint8_t* buffer, int offset) const {
    // The qualified call bypasses virtual dispatch, so an override in a derived class cannot
    // change the length of this chunk.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_CONTROLLER_KEY, QorControllerKey::GetSaveSize(0));
    offset = QorChunk::WriteDouble(buffer, offset, value_);
    offset = QorChunk::WriteFloat(buffer, offset, inSlope_);
    offset = QorChunk::WriteFloat(buffer, offset, outSlope_);
    offset = QorChunk::WriteFloat(buffer, offset, time_);
    offset = QorChunk::WriteUInt32(buffer, offset, reserved_);
    offset = QorChunk::WriteInt32(buffer, offset, GetDataLength());
    return QorChunk::WriteBytes(buffer, offset, data_.data(), GetDataLength());
}

int QorControllerKey::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_CONTROLLER_KEY, header, chunk, next))
        return next;
    // Reading into locals keeps the key intact when a later read fails.
    double value = 0.0;
    float inSlope = 0.0f;
    float outSlope = 0.0f;
    float time = 0.0f;
    uint32_t reserved = 0;
    int32_t length = 0;
    next = QorChunk::ReadDouble(chunk, next, value);
    next = QorChunk::ReadFloat(chunk, next, inSlope);
    next = QorChunk::ReadFloat(chunk, next, outSlope);
    next = QorChunk::ReadFloat(chunk, next, time);
    next = QorChunk::ReadUInt32(chunk, next, reserved);
    // One byte per element: the length can never ask for more than the chunk holds.
    next = QorChunk::ReadCount(chunk, next, length, 1);
    // Must precede the allocation: a negative length cast to size_t would be enormous.
    if (next < 0)
        return QOR_LOAD_FAILED;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    next = QorChunk::ReadBytes(chunk, next, data.data(), length);
    if (next < 0)
        return QOR_LOAD_FAILED;

    value_ = value;
    inSlope_ = inSlope;
    outSlope_ = outSlope;
    time_ = time;
    reserved_ = reserved;
    data_ = std::move(data);
    // Returning the chunk's end rather than next steps over bytes left after the data.
    return header.end;
}
