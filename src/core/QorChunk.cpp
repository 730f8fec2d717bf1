/*
 * Reads stored values and chunk headers within a buffer's bounds, and decides what a non-finite
 * number is written as. The reads share one bounds-checked template and pass a failed offset on,
 * so a chain fails as a whole. The scopes swap fields of one per-thread state in their
 * constructors and put them back in their destructors, so nested scopes must end in reverse order.
 */
#include "core/QorChunk.h"

#include "platform/QorByteOrder.h"

#include <cstring>
#include <limits>

namespace {

struct NonFiniteState {
    QorChunk::NonFinite mode = QorChunk::NonFinite::kKeep;
    bool met = false;
    // The object named by the innermost live WriteOwner; null outside any.
    const QorBaseClass* owner = nullptr;
    // The owner at the first non-finite write; it stays null when no owner was named then.
    const QorBaseClass* culprit = nullptr;
};

// Per thread: a save on one thread never changes what another writes.
constinit thread_local NonFiniteState tNonFinite;

template <typename T> T WrittenAsValue(T value) {
    switch (tNonFinite.mode) {
    case QorChunk::NonFinite::kKeep:
        break;
    case QorChunk::NonFinite::kNote:
        // Later hits leave the note alone, so the culprit stays the first one met.
        if (!tNonFinite.met) {
            tNonFinite.met = true;
            tNonFinite.culprit = tNonFinite.owner;
        }
        break;
    case QorChunk::NonFinite::kClamp:
        if (std::isnan(value))
            return T(0);
        // lowest() is the most negative finite value; min() would be the smallest positive normal
        // one.
        return value > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::lowest();
    }
    return value;
}

template <typename T> int ReadRaw(const QorLoadBuffer& buffer, int offset, T& value) {
    // Has refuses a negative offset, which is how -1 travels through chained reads. On failure the
    // value is left untouched.
    if (!buffer.Has(offset, sizeof(T)))
        return QOR_LOAD_FAILED;
    value = QorByteOrder::Load<T>(buffer.Data() + offset);
    return offset + static_cast<int>(sizeof(T));
}

} // namespace

namespace QorChunk {

// Saves the outer note before clearing it, so what is met inside this scope never shows in the
// outer one.
NonFiniteScope::NonFiniteScope(NonFinite mode)
    : mode_(tNonFinite.mode), met_(tNonFinite.met), culprit_(tNonFinite.culprit) {
    tNonFinite.mode = mode;
    tNonFinite.met = false;
    tNonFinite.culprit = nullptr;
}

NonFiniteScope::~NonFiniteScope() {
    tNonFinite.mode = mode_;
    tNonFinite.met = met_;
    tNonFinite.culprit = culprit_;
}

// Reads the thread's current state, not a copy kept by this scope, so ask while this is the
// innermost scope.
bool NonFiniteScope::Met() const {
    return tNonFinite.met;
}

const QorBaseClass* NonFiniteScope::Culprit() const {
    return tNonFinite.culprit;
}

WriteOwner::WriteOwner(const QorBaseClass* owner) : previous_(tNonFinite.owner) {
    tNonFinite.owner = owner;
}

WriteOwner::~WriteOwner() {
    tNonFinite.owner = previous_;
}

float WrittenAs(float value) {
    return WrittenAsValue(value);
}

double WrittenAs(double value) {
    return WrittenAsValue(value);
}

int WriteBytes(uint8_t* buffer, int offset, const void* bytes, int count) {
    // A zero count skips memcpy, which must not be given a null pointer even for no bytes.
    if (count > 0)
        std::memcpy(buffer + offset, bytes, static_cast<size_t>(count));
    return offset + count;
}

int ReadUInt8(const QorLoadBuffer& buffer, int offset, uint8_t& value) {
    return ReadRaw(buffer, offset, value);
}
int ReadUInt16(const QorLoadBuffer& buffer, int offset, uint16_t& value) {
    return ReadRaw(buffer, offset, value);
}
int ReadInt16(const QorLoadBuffer& buffer, int offset, int16_t& value) {
    return ReadRaw(buffer, offset, value);
}
int ReadUInt32(const QorLoadBuffer& buffer, int offset, uint32_t& value) {
    return ReadRaw(buffer, offset, value);
}
int ReadInt32(const QorLoadBuffer& buffer, int offset, int32_t& value) {
    return ReadRaw(buffer, offset, value);
}
int ReadInt64(const QorLoadBuffer& buffer, int offset, int64_t& value) {
    return ReadRaw(buffer, offset, value);
}
int ReadFloat(const QorLoadBuffer& buffer, int offset, float& value) {
    return ReadRaw(buffer, offset, value);
}
int ReadDouble(const QorLoadBuffer& buffer, int offset, double& value) {
    return ReadRaw(buffer, offset, value);
}

int ReadBool8(const QorLoadBuffer& buffer, int offset, bool& value) {
    uint8_t byte = 0;
    offset = ReadUInt8(buffer, offset, byte);
    if (offset >= 0)
        value = byte != 0;
    return offset;
}

int ReadBytes(const QorLoadBuffer& buffer, int offset, void* bytes, int count) {
    if (count < 0 || !buffer.Has(offset, count))
        return QOR_LOAD_FAILED;
    if (count > 0)
        std::memcpy(bytes, buffer.Data() + offset, static_cast<size_t>(count));
    return offset + count;
}

int ReadCount(const QorLoadBuffer& buffer, int offset, int32_t& count, int minElementSize) {
    int32_t stored = 0;
    offset = ReadInt32(buffer, offset, stored);
    if (offset < 0 || stored < 0)
        return QOR_LOAD_FAILED;
    // Multiplied in 64 bits so that a huge count cannot wrap to a small need: a count of 1000 with
    // elements of at least 8 bytes needs 8000 bytes left. A minimum of 0 or less switches this
    // test off.
    const int64_t need = static_cast<int64_t>(stored) * (minElementSize > 0 ? minElementSize : 0);
    if (need > buffer.Remaining(offset))
        return QOR_LOAD_FAILED;
    count = stored;
    return offset;
}

int ReadHeader(const QorLoadBuffer& buffer, int offset, QorChunkHeader& header) {
    uint32_t word = 0;
    int32_t length = 0;
    int next = ReadUInt32(buffer, offset, word);
    next = ReadInt32(buffer, next, length);
    // Has adds in 64 bits, so once this passes, offset + length below fits in an int.
    if (next < 0 || length < kHeaderSize || !buffer.Has(offset, length))
        return QOR_LOAD_FAILED;
    // The low half is the tag and the high half the version: 0x00011010 is tag 0x1010, version 1.
    header.tag = static_cast<uint16_t>(word & 0xFFFF);
    header.version = static_cast<uint16_t>(word >> 16);
    header.length = length;
    header.start = offset;
    header.end = offset + length;
    return next;
}

bool Open(const QorLoadBuffer& buffer, int offset, uint16_t tag, QorChunkHeader& header, QorLoadBuffer& chunk,
          int& next) {
    next = ReadHeader(buffer, offset, header);
    if (next < 0)
        return false;
    if (!header.Is(tag)) {
        next = header.end;
        return false;
    }
    // Limiting moves the end but not the start, so offsets into the outer buffer stay valid in the
    // chunk.
    chunk = buffer.Limit(header.end);
    return true;
}

} // namespace QorChunk
