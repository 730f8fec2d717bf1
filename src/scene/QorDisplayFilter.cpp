/*
 * Stores six of the switches as single bytes in one chunk and reads them back. Nothing in the
 * chunk names a byte, so Save and Load must keep to the same order.
 */
#include "scene/QorDisplayFilter.h"

#include "core/QorChunkTags.h"

void QorDisplayFilter::Reset() {
    *this = QorDisplayFilter();
}

int QorDisplayFilter::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_VIEW_RECORD_2, QorDisplayFilter::GetSaveSize(0));
    offset = QorChunk::WriteUInt8(buffer, offset, objects);
    offset = QorChunk::WriteUInt8(buffer, offset, curves);
    offset = QorChunk::WriteUInt8(buffer, offset, lights);
    offset = QorChunk::WriteUInt8(buffer, offset, cameras);
    offset = QorChunk::WriteUInt8(buffer, offset, grid);
    return QorChunk::WriteUInt8(buffer, offset, pivots);
}

int QorDisplayFilter::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_VIEW_RECORD_2, header, chunk, next))
        return next;
    // Read into a local array first, so that a failed read returns before any switch has changed.
    uint8_t bytes[6];
    next = QorChunk::ReadBytes(chunk, next, bytes, 6);
    if (next < 0)
        return QOR_LOAD_FAILED;
    objects = bytes[0];
    curves = bytes[1];
    lights = bytes[2];
    cameras = bytes[3];
    grid = bytes[4];
    pivots = bytes[5];
    // The chunk's end, not next, so that bytes after the six are passed over.
    return header.end;
}
