#include "scene/QorViewState.h"

#include "core/QorChunkTags.h"

#include <cmath>

namespace {

int WriteVector(uint8_t* buffer, int offset, const QorVector& v) {
    offset = QorChunk::WriteDouble(buffer, offset, v.x);
    offset = QorChunk::WriteDouble(buffer, offset, v.y);
    offset = QorChunk::WriteDouble(buffer, offset, v.z);
    return QorChunk::WriteDouble(buffer, offset, v.w);
}

int WriteMatrix(uint8_t* buffer, int offset, const QorMatrix& matrix) {
    for (const auto& row : matrix.m) {
        for (double value : row)
            offset = QorChunk::WriteDouble(buffer, offset, value);
    }
    return offset;
}

// A view built from a value that is not a finite number could not be drawn or navigated.
int ReadFinite(const QorLoadBuffer& buffer, int offset, double& value) {
    offset = QorChunk::ReadDouble(buffer, offset, value);
    return (offset >= 0 && std::isfinite(value)) ? offset : QOR_LOAD_FAILED;
}

int ReadVector(const QorLoadBuffer& buffer, int offset, QorVector& v) {
    offset = ReadFinite(buffer, offset, v.x);
    offset = ReadFinite(buffer, offset, v.y);
    offset = ReadFinite(buffer, offset, v.z);
    return ReadFinite(buffer, offset, v.w);
}

int ReadMatrix(const QorLoadBuffer& buffer, int offset, QorMatrix& matrix) {
    for (auto& row : matrix.m) {
        for (double& value : row)
            offset = ReadFinite(buffer, offset, value);
    }
    return offset;
}

} // namespace

void QorViewState::Reset() {
    const int32_t index = viewIndex;
    CQorEditView* bound = view;
    *this = QorViewState();
    viewIndex = index;
    view = bound;
}

double QorViewState::GetViewScale() const {
    if (viewType < kTypeFront || viewType > kTypeOrbit)
        return 0.0;
    // Scaled before the length is taken, so that no finite zoom overflows.
    const double root3 = std::sqrt(3.0);
    return std::hypot(zoom.x / root3, zoom.y / root3, zoom.z / root3);
}

int QorViewState::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_VIEW_RECORD, QorViewState::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, viewType);
    offset = QorChunk::WriteInt32(buffer, offset, lightingMode);
    offset = QorChunk::WriteInt32(buffer, offset, shadingMode);
    offset = WriteMatrix(buffer, offset, viewMatrix);
    offset = WriteMatrix(buffer, offset, projectionMatrix);
    offset = QorChunk::WriteDouble(buffer, offset, nearDistance);
    offset = QorChunk::WriteUInt8(buffer, offset, freeze);
    offset = QorChunk::WriteUInt8(buffer, offset, specular);
    offset = QorChunk::WriteUInt8(buffer, offset, edgedFaces);
    offset = QorChunk::WriteUInt8(buffer, offset, laserOverlay);
    offset = QorChunk::WriteUInt8(buffer, offset, laserOutput);
    offset = QorChunk::WriteInt32(buffer, offset, cameraNodeId);
    offset = QorChunk::WriteInt32(buffer, offset, lightNodeId);
    offset = QorChunk::WriteInt32(buffer, offset, orbitNodeId);
    offset = WriteVector(buffer, offset, centre);
    offset = WriteVector(buffer, offset, direction);
    offset = WriteVector(buffer, offset, up);
    return WriteVector(buffer, offset, zoom);
}

int QorViewState::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_VIEW_RECORD))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);

    QorViewState loaded;
    next = QorChunk::ReadInt32(chunk, next, loaded.viewType);
    next = QorChunk::ReadInt32(chunk, next, loaded.lightingMode);
    next = QorChunk::ReadInt32(chunk, next, loaded.shadingMode);
    next = ReadMatrix(chunk, next, loaded.viewMatrix);
    next = ReadMatrix(chunk, next, loaded.projectionMatrix);
    next = ReadFinite(chunk, next, loaded.nearDistance);
    next = QorChunk::ReadUInt8(chunk, next, loaded.freeze);
    next = QorChunk::ReadUInt8(chunk, next, loaded.specular);
    next = QorChunk::ReadUInt8(chunk, next, loaded.edgedFaces);
    next = QorChunk::ReadUInt8(chunk, next, loaded.laserOverlay);
    next = QorChunk::ReadUInt8(chunk, next, loaded.laserOutput);
    next = QorChunk::ReadInt32(chunk, next, loaded.cameraNodeId);
    next = QorChunk::ReadInt32(chunk, next, loaded.lightNodeId);
    next = QorChunk::ReadInt32(chunk, next, loaded.orbitNodeId);
    next = ReadVector(chunk, next, loaded.centre);
    next = ReadVector(chunk, next, loaded.direction);
    next = ReadVector(chunk, next, loaded.up);
    next = ReadVector(chunk, next, loaded.zoom);
    if (next < 0)
        return QOR_LOAD_FAILED;
    loaded.viewIndex = viewIndex;
    loaded.view = view;
    *this = loaded;
    return header.end;
}
