#include "scene/QorNodePropertiesCamera.h"

QorNodeProperties* QorNodePropertiesCamera::Clone() const {
    auto* clone = new QorNodePropertiesCamera();
    clone->CopyFrom(*this);
    return clone;
}

int32_t QorNodePropertiesCamera::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + QorNodeProperties::GetSaveSize(flags);
}

int QorNodePropertiesCamera::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kTagCamera, QorNodePropertiesCamera::GetSaveSize(0));
    return QorNodeProperties::Save(buffer, offset);
}

int QorNodePropertiesCamera::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kTagCamera))
        return header.end;
    if (QorNodeProperties::Load(buffer.Limit(header.end), next) < 0)
        return QOR_LOAD_FAILED;
    SetKindCode(kKindCamera);
    return header.end;
}
