/*
 * Resets, measures and serialises the settings of one view. Save and Load walk the same fields in
 * the same order, so a field added to one must be added to the other and to kChunkSize. Reset and
 * Load both replace the whole object and carry the view index and bound view across by hand.
 */
#include "scene/QorViewState.h"

#include "core/QorChunkValues.h"
#include "core/QorChunkTags.h"

#include <cmath>

void QorViewState::Reset() {
    // Both are kept aside because the assignment below would set them to 0 and null.
    const int32_t index = viewIndex;
    CQorEditView* bound = view;
    *this = QorViewState();
    viewIndex = index;
    view = bound;
}

// A zoom of (3, 0, 0) gives 3 / √3, about 1.73.
double QorViewState::GetViewScale() const {
    if (viewType < kTypeFront || viewType > kTypeOrbit)
        return 0.0;
    // Scaled before the length is taken, so that no finite zoom overflows.
    const double root3 = std::sqrt(3.0);
    return std::hypot(zoom.x / root3, zoom.y / root3, zoom.z / root3);
}

int QorViewState::Save(uint8_t* buffer, int offset) const {
    // The length goes out before the fields, so they must add up to it: after an 8-byte header
    // come 12 + 256 + 8 + 5 + 12 + 128 = 421 bytes, 429 in all.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_VIEW_RECORD, QorViewState::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, viewType);
    offset = QorChunk::WriteInt32(buffer, offset, lightingMode);
    offset = QorChunk::WriteInt32(buffer, offset, shadingMode);
    offset = QorChunk::WriteMatrix(buffer, offset, viewMatrix);
    offset = QorChunk::WriteMatrix(buffer, offset, projectionMatrix);
    offset = QorChunk::WriteDouble(buffer, offset, nearDistance);
    offset = QorChunk::WriteUInt8(buffer, offset, freeze);
    offset = QorChunk::WriteUInt8(buffer, offset, specular);
    offset = QorChunk::WriteUInt8(buffer, offset, edgedFaces);
    offset = QorChunk::WriteUInt8(buffer, offset, laserOverlay);
    offset = QorChunk::WriteUInt8(buffer, offset, laserOutput);
    offset = QorChunk::WriteInt32(buffer, offset, cameraNodeId);
    offset = QorChunk::WriteInt32(buffer, offset, lightNodeId);
    offset = QorChunk::WriteInt32(buffer, offset, orbitNodeId);
    offset = QorChunk::WriteVector(buffer, offset, centre);
    offset = QorChunk::WriteVector(buffer, offset, direction);
    offset = QorChunk::WriteVector(buffer, offset, up);
    return QorChunk::WriteVector(buffer, offset, zoom);
}

int QorViewState::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_VIEW_RECORD, header, chunk, next))
        return next;

    // Read into a temporary, so that a failure halfway leaves this record untouched.
    QorViewState loaded;
    next = QorChunk::ReadInt32(chunk, next, loaded.viewType);
    next = QorChunk::ReadInt32(chunk, next, loaded.lightingMode);
    next = QorChunk::ReadInt32(chunk, next, loaded.shadingMode);
    next = QorChunk::ReadFiniteMatrix(chunk, next, loaded.viewMatrix);
    next = QorChunk::ReadFiniteMatrix(chunk, next, loaded.projectionMatrix);
    next = QorChunk::ReadFiniteDouble(chunk, next, loaded.nearDistance);
    next = QorChunk::ReadUInt8(chunk, next, loaded.freeze);
    next = QorChunk::ReadUInt8(chunk, next, loaded.specular);
    next = QorChunk::ReadUInt8(chunk, next, loaded.edgedFaces);
    next = QorChunk::ReadUInt8(chunk, next, loaded.laserOverlay);
    next = QorChunk::ReadUInt8(chunk, next, loaded.laserOutput);
    next = QorChunk::ReadInt32(chunk, next, loaded.cameraNodeId);
    next = QorChunk::ReadInt32(chunk, next, loaded.lightNodeId);
    next = QorChunk::ReadInt32(chunk, next, loaded.orbitNodeId);
    next = QorChunk::ReadFiniteVector(chunk, next, loaded.centre);
    next = QorChunk::ReadFiniteVector(chunk, next, loaded.direction);
    next = QorChunk::ReadFiniteVector(chunk, next, loaded.up);
    next = QorChunk::ReadFiniteVector(chunk, next, loaded.zoom);
    // Tested once after the last read, which relies on the readers passing a failed offset along.
    if (next < 0)
        return QOR_LOAD_FAILED;
    // The temporary holds defaults for these two, which would otherwise unbind the view.
    loaded.viewIndex = viewIndex;
    loaded.view = view;
    *this = loaded;
    // Returns the chunk's end rather than the last read position, so extra bytes in a longer chunk
    // are skipped.
    return header.end;
}
