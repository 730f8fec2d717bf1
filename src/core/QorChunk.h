#pragma once

#include "platform/QorByteOrder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

class QorBaseClass;

// Bounded reading and little-endian writing of the chunk files.
//
// Every Load(const QorLoadBuffer&, int offset) of the engine returns the offset where reading
// continues, or QOR_LOAD_FAILED (-1) when the data is damaged. Every Read* below returns -1 when
// given -1, so a loader can chain its reads and test once at the end. No read ever passes the
// buffer's size, and a count read from a file is checked against the bytes that remain before
// anything is allocated for it.

constexpr int QOR_LOAD_FAILED = -1;

class QorLoadBuffer {
public:
    QorLoadBuffer() = default;
    QorLoadBuffer(const uint8_t* data, int32_t size) : data_(data), size_(size < 0 ? 0 : size) {}

    const uint8_t* Data() const { return data_; }
    int32_t Size() const { return size_; }

    // True when n bytes can be read at offset.
    bool Has(int offset, int64_t n) const { return offset >= 0 && n >= 0 && static_cast<int64_t>(offset) + n <= size_; }
    int64_t Remaining(int offset) const { return (offset >= 0 && offset <= size_) ? size_ - offset : 0; }

    // The same bytes, ending at end (never beyond this buffer's own end): the view a chunk's
    // reader gets, so that it cannot read past its chunk.
    QorLoadBuffer Limit(int end) const { return QorLoadBuffer(data_, end < size_ ? end : size_); }

private:
    const uint8_t* data_ = nullptr;
    int32_t size_ = 0;
};

// A chunk's header as read: tag and version share one 32-bit word; length counts the 8 header bytes.
struct QorChunkHeader {
    uint16_t tag = 0;
    uint16_t version = 0;
    int32_t length = 0;
    int32_t start = 0; // offset of the header
    int32_t end = 0;   // start + length

    // A reader takes a chunk only with its own tag and version 0; any other is skipped by its length.
    bool Is(uint16_t wanted) const { return tag == wanted && version == 0; }
};

namespace QorChunk {

constexpr int kHeaderSize = 8;

// What the writers below do, on this thread, with a float or double that is not finite. The scene
// reader refuses such values in its fields, and a mesh holding one cannot be used, so a scene file
// holds none: a save notes the first it meets and refuses (kNote); a crash copy, which must be written whatever the
// scene holds, writes ±infinity as the largest finite value of its sign and NaN as 0 (kClamp). Every other writer (undo
// records, copies held in memory) keeps the value as it is (kKeep, the default).
enum class NonFinite : uint8_t { kKeep, kNote, kClamp };

// The mode for the writes of this thread while it lives; the mode and note before it come back after.
class NonFiniteScope {
public:
    explicit NonFiniteScope(NonFinite mode);
    ~NonFiniteScope();
    NonFiniteScope(const NonFiniteScope&) = delete;
    NonFiniteScope& operator=(const NonFiniteScope&) = delete;

    // Whether a value that is not finite was written since the scope began, and the owner named
    // (WriteOwner) when the first was written: null when none was.
    bool Met() const;
    const QorBaseClass* Culprit() const;

private:
    NonFinite mode_;
    bool met_;
    const QorBaseClass* culprit_;
};

// Names the object whose fields this thread writes while it lives, for the note of kNote.
class WriteOwner {
public:
    explicit WriteOwner(const QorBaseClass* owner);
    ~WriteOwner();
    WriteOwner(const WriteOwner&) = delete;
    WriteOwner& operator=(const WriteOwner&) = delete;

private:
    const QorBaseClass* previous_;
};

// The value a non-finite one is written as under this thread's mode.
float WrittenAs(float value);
double WrittenAs(double value);

// The writers put a value's little-endian bytes at the offset and return the offset after them.
// Inline: a scene save is mostly these.
template <typename T> inline int WriteRaw(uint8_t* buffer, int offset, T value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) [[unlikely]]
            value = WrittenAs(value);
    }
    QorByteOrder::Store(buffer + offset, value);
    return offset + static_cast<int>(sizeof(T));
}
inline int WriteUInt8(uint8_t* buffer, int offset, uint8_t value) {
    return WriteRaw(buffer, offset, value);
}
inline int WriteUInt16(uint8_t* buffer, int offset, uint16_t value) {
    return WriteRaw(buffer, offset, value);
}
inline int WriteInt16(uint8_t* buffer, int offset, int16_t value) {
    return WriteRaw(buffer, offset, value);
}
inline int WriteUInt32(uint8_t* buffer, int offset, uint32_t value) {
    return WriteRaw(buffer, offset, value);
}
inline int WriteInt32(uint8_t* buffer, int offset, int32_t value) {
    return WriteRaw(buffer, offset, value);
}
inline int WriteInt64(uint8_t* buffer, int offset, int64_t value) {
    return WriteRaw(buffer, offset, value);
}
inline int WriteFloat(uint8_t* buffer, int offset, float value) {
    return WriteRaw(buffer, offset, value);
}
inline int WriteDouble(uint8_t* buffer, int offset, double value) {
    return WriteRaw(buffer, offset, value);
}
int WriteBytes(uint8_t* buffer, int offset, const void* bytes, int count);
// Tag, version 0 and the whole chunk's length.
inline int WriteHeader(uint8_t* buffer, int offset, uint16_t tag, int32_t length) {
    offset = WriteUInt32(buffer, offset, tag); // version 0 in the high half
    return WriteInt32(buffer, offset, length);
}
// The length of the chunk whose header starts at start and whose bytes end at end, written into
// that header afterwards: a writer that back-patches need not size its chunk first.
inline void PatchLength(uint8_t* buffer, int start, int end) {
    WriteInt32(buffer, start + 4, end - start);
}

int ReadUInt8(const QorLoadBuffer& buffer, int offset, uint8_t& value);
int ReadUInt16(const QorLoadBuffer& buffer, int offset, uint16_t& value);
int ReadInt16(const QorLoadBuffer& buffer, int offset, int16_t& value);
int ReadUInt32(const QorLoadBuffer& buffer, int offset, uint32_t& value);
int ReadInt32(const QorLoadBuffer& buffer, int offset, int32_t& value);
int ReadInt64(const QorLoadBuffer& buffer, int offset, int64_t& value);
int ReadFloat(const QorLoadBuffer& buffer, int offset, float& value);
int ReadDouble(const QorLoadBuffer& buffer, int offset, double& value);
int ReadBool8(const QorLoadBuffer& buffer, int offset, bool& value);
int ReadBytes(const QorLoadBuffer& buffer, int offset, void* bytes, int count);

// A stored element count: fails when it is negative or when count × minElementSize bytes
// cannot remain in the buffer, so a damaged count never drives an allocation.
int ReadCount(const QorLoadBuffer& buffer, int offset, int32_t& count, int minElementSize);

// Fails when fewer than 8 bytes remain, when the length is below 8, or when the chunk would end
// past the buffer: a damaged length can neither stall a reader nor send it outside the buffer.
int ReadHeader(const QorLoadBuffer& buffer, int offset, QorChunkHeader& header);

// The start of every chunk reader: reads the header at offset and, when the chunk is tag's (version
// 0), answers true with chunk limited to the chunk's end and next after its header. Otherwise
// false, with next set to what the reader answers: QOR_LOAD_FAILED for a damaged header, or the
// end of another's chunk, which is skipped.
bool Open(const QorLoadBuffer& buffer, int offset, uint16_t tag, QorChunkHeader& header, QorLoadBuffer& chunk,
          int& next);

} // namespace QorChunk
