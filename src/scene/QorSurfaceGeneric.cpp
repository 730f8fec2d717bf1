#include "scene/QorSurfaceGeneric.h"

#include "scene/QorSurfaceTags.h"

QorSurfaceGeneric::QorSurfaceGeneric(QorSurfaceInfoList* list) : QorSurface(list, kGeneric) {}

QorSurfaceGeneric::~QorSurfaceGeneric() = default;

QorSurfaceGeneric* QorSurfaceGeneric::Clone() const {
    auto* copy = new QorSurfaceGeneric(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorSurfaceGeneric::GetSaveSize(int flags) const {
    return QorSurface::GetSaveSize(flags) + QorChunk::kHeaderSize;
}

int QorSurfaceGeneric::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SURFACE_GENERIC, QorSurfaceGeneric::GetSaveSize(0));
    return QorSurface::Save(buffer, offset);
}

int QorSurfaceGeneric::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_SURFACE_GENERIC))
        return header.end;
    if (QorSurface::Load(buffer.Limit(header.end), next) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
