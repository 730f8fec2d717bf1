/*
 * Fills, writes and reads the fixed-size records for curve points and spans. Save and Load go
 * through the fields in the same order, so a change to one needs the same change in the other and
 * in kStoredSize.
 */
#include "scene/QorControlPoint.h"

void QorControlPoint::SetPosition(const QorVector& position) {
    SetPositionWeight(position, 1.0);
}

// Overwrites the whole record: a point that was selected loses its flags here.
void QorControlPoint::SetPositionWeight(const QorVector& position, double weight_) {
    x = position.x;
    y = position.y;
    z = position.z;
    w = 1.0;
    weight = weight_;
    flags = 0;
    reserved = 0;
}

// Five doubles and two 32-bit words make 5 * 8 + 2 * 4 = 48 bytes, which is kStoredSize.
int QorControlPoint::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteDouble(buffer, offset, x);
    offset = QorChunk::WriteDouble(buffer, offset, y);
    offset = QorChunk::WriteDouble(buffer, offset, z);
    offset = QorChunk::WriteDouble(buffer, offset, w);
    offset = QorChunk::WriteDouble(buffer, offset, weight);
    offset = QorChunk::WriteUInt32(buffer, offset, flags);
    return QorChunk::WriteUInt32(buffer, offset, reserved);
}

int QorControlPoint::Load(const QorLoadBuffer& buffer, int offset) {
    // Checks for the full record up front, so a truncated one is refused before any field is read.
    if (!buffer.Has(offset, kStoredSize))
        return QOR_LOAD_FAILED;
    // Reading into a local and assigning at the end keeps the current record whole on failure.
    QorControlPoint read;
    offset = QorChunk::ReadDouble(buffer, offset, read.x);
    offset = QorChunk::ReadDouble(buffer, offset, read.y);
    offset = QorChunk::ReadDouble(buffer, offset, read.z);
    offset = QorChunk::ReadDouble(buffer, offset, read.w);
    offset = QorChunk::ReadDouble(buffer, offset, read.weight);
    offset = QorChunk::ReadUInt32(buffer, offset, read.flags);
    offset = QorChunk::ReadUInt32(buffer, offset, read.reserved);
    if (offset < 0)
        return QOR_LOAD_FAILED;
    *this = read;
    return offset;
}

int QorCurveSpan::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteInt32(buffer, offset, start);
    offset = QorChunk::WriteInt32(buffer, offset, end);
    return QorChunk::WriteUInt32(buffer, offset, flags);
}

// Works like the point's Load with 12 bytes; start and end are not checked against any point count
// here.
int QorCurveSpan::Load(const QorLoadBuffer& buffer, int offset) {
    if (!buffer.Has(offset, kStoredSize))
        return QOR_LOAD_FAILED;
    QorCurveSpan read;
    offset = QorChunk::ReadInt32(buffer, offset, read.start);
    offset = QorChunk::ReadInt32(buffer, offset, read.end);
    offset = QorChunk::ReadUInt32(buffer, offset, read.flags);
    if (offset < 0)
        return QOR_LOAD_FAILED;
    *this = read;
    return offset;
}
