/*
 * Saves, loads and copies the display settings of a curves node, placed after the embedded base
 * chunk. Save and Load must keep the same field order, and GetSaveSize must count the same fields,
 * because callers size their buffers by it.
 */
#include "scene/QorNodePropertiesCurves.h"

void QorNodePropertiesCurves::CopyFrom(const QorNodeProperties& other) {
    // A record of another kind fails the cast and changes nothing.
    if (const auto* same = dynamic_cast<const QorNodePropertiesCurves*>(&other)) {
        quality = same->quality;
        hidden = same->hidden;
        showStartingPoint = same->showStartingPoint;
    }
}

QorNodeProperties* QorNodePropertiesCurves::Clone() const {
    auto* clone = new QorNodePropertiesCurves();
    clone->CopyFrom(*this);
    return clone;
}

int32_t QorNodePropertiesCurves::GetSaveSize(int flags) const {
    // 8 + 12 + 4 + 1 + 1 = 26 bytes.
    return QorChunk::kHeaderSize + QorNodeProperties::GetSaveSize(flags) + 4 + 1 + 1;
}

int QorNodePropertiesCurves::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kTagCurves, QorNodePropertiesCurves::GetSaveSize(0));
    offset = QorNodeProperties::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, quality);
    offset = QorChunk::WriteUInt8(buffer, offset, hidden);
    return QorChunk::WriteUInt8(buffer, offset, showStartingPoint);
}

int QorNodePropertiesCurves::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kTagCurves, header, chunk, next))
        return next;
    int32_t newQuality = 1;
    uint8_t newHidden = 0;
    uint8_t newShow = 1;
    // Each read starts where the one before ended, and the first failure stops the chain. The
    // values wait in locals until then, so a chunk cut short leaves quality and both switches as
    // they were.
    if ((next = QorNodeProperties::Load(chunk, next)) < 0 ||
        (next = QorChunk::ReadInt32(chunk, next, newQuality)) < 0 ||
        (next = QorChunk::ReadUInt8(chunk, next, newHidden)) < 0 || QorChunk::ReadUInt8(chunk, next, newShow) < 0)
        return QOR_LOAD_FAILED;
    SetKindCode(kKindCurves);
    quality = newQuality;
    hidden = newHidden;
    showStartingPoint = newShow;
    return header.end;
}
