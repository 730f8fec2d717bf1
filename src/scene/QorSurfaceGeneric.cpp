/*
 * Wraps the base surface's chunk in a chunk of its own and adds no data, so saving and loading
 * delegate to QorSurface and only account for the extra header.
 */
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
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SURFACE_GENERIC, header, chunk, next))
        return next;
    // The base load's own end offset is only tested for failure; the caller goes on at this
    // chunk's end.
    if (QorSurface::Load(chunk, next) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
