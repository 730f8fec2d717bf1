/*
 * Stores a camera's record as an outer chunk around the base chunk: Save writes the outer header
 * first and the base fills the rest, and Load opens them in the same order.
 */
#include "scene/QorNodePropertiesCamera.h"

QorNodeProperties* QorNodePropertiesCamera::Clone() const {
    auto* clone = new QorNodePropertiesCamera();
    clone->CopyFrom(*this);
    return clone;
}

int32_t QorNodePropertiesCamera::GetSaveSize(int flags) const {
    // 8 for the outer header and 12 for the base chunk make 20.
    return QorChunk::kHeaderSize + QorNodeProperties::GetSaveSize(flags);
}

int QorNodePropertiesCamera::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kTagCamera, QorNodePropertiesCamera::GetSaveSize(0));
    return QorNodeProperties::Save(buffer, offset);
}

int QorNodePropertiesCamera::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kTagCamera, header, chunk, next))
        return next;
    if (QorNodeProperties::Load(chunk, next) < 0)
        return QOR_LOAD_FAILED;
    // The base Load has just taken over the code in the file.
    SetKindCode(kKindCamera);
    return header.end;
}
