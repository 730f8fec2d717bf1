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
    if (QorChunk::ReadHeader(buffer, offset, header) == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_RENDER_SETTINGS))
        return header.end;
    int32_t camera = -1;
    if (QorChunk::ReadInt32(buffer.Limit(header.end), header.start + QorChunk::kHeaderSize, camera) == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    renderCamera = camera;
    return header.end;
}
