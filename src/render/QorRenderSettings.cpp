#include "render/QorRenderSettings.h"

#include "core/QorChunkTags.h"

void QorRenderSettings::Reset() {
    renderCamera = -1;
}

int QorRenderSettings::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_RENDER_SETTINGS, QorRenderSettings::GetSaveSize(0));
    return QorChunk::WriteInt32(buffer, offset, renderCamera);
}

int QorRenderSettings::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_RENDER_SETTINGS, header, chunk, next))
        return next;
    int32_t camera = -1;
    if (QorChunk::ReadInt32(chunk, next, camera) == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    renderCamera = camera;
    return header.end;
}
