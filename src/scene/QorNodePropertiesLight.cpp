/*
 * Stores a light's record as an outer chunk around the base chunk, with the base doing the work on
 * the inner part in both Save and Load.
 */
#include "scene/QorNodePropertiesLight.h"

QorNodeProperties* QorNodePropertiesLight::Clone() const {
    auto* clone = new QorNodePropertiesLight();
    clone->CopyFrom(*this);
    return clone;
}

// The total is 20, the outer header's 8 and the base's 12.
int32_t QorNodePropertiesLight::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + QorNodeProperties::GetSaveSize(flags);
}

int QorNodePropertiesLight::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kTagLight, QorNodePropertiesLight::GetSaveSize(0));
    return QorNodeProperties::Save(buffer, offset);
}

int QorNodePropertiesLight::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kTagLight, header, chunk, next))
        return next;
    if (QorNodeProperties::Load(chunk, next) < 0)
        return QOR_LOAD_FAILED;
    // Set after the base Load, which would otherwise leave the embedded code in place.
    SetKindCode(kKindLight);
    return header.end;
}
