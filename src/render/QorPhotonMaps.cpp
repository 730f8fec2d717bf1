#include "render/QorPhotonMaps.h"

int QorPhotonMap::Save(uint8_t* buffer, int offset) const {
    return QorChunk::WriteHeader(buffer, offset, tag_, QorPhotonMap::GetSaveSize(0));
}

int QorPhotonMap::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    return header.end;
}
