#include "scene/QorPolyRecords.h"
#include "core/QorChunkValues.h"

#include <cstddef>

namespace {

int WriteInt32s(uint8_t* buffer, int offset, const int32_t* values, int count) {
    for (int i = 0; i < count; ++i)
        offset = QorChunk::WriteInt32(buffer, offset, values[i]);
    return offset;
}

int ReadInt32s(const QorLoadBuffer& buffer, int offset, int32_t* values, int count) {
    for (int i = 0; i < count; ++i)
        offset = QorChunk::ReadInt32(buffer, offset, values[i]);
    return offset;
}

// A record is read whole or not at all, so a failed read leaves no half-filled record behind.
template <typename Record>
int ReadRecord(const QorLoadBuffer& buffer, int offset, Record& record,
               int (*read)(const QorLoadBuffer&, int, Record&)) {
    if (!buffer.Has(offset, Record::kStoredSize))
        return QOR_LOAD_FAILED;
    Record scratch;
    const int next = read(buffer, offset, scratch);
    if (next < 0)
        return QOR_LOAD_FAILED;
    record = scratch;
    return next;
}

} // namespace

// --- Vertex ---

void QorPolyVertex::Set(const QorVector& position_, const QorVector& normal_, float u, float v, float w) {
    position = QorVector(position_.x, position_.y, position_.z, 1.0);
    normal = QorVector(normal_.x, normal_.y, normal_.z, 0.0);
    color = QorColor(0.5f, 0.5f, 0.5f, 1.0f);
    for (QorPolyTexCoord& channel : uvw) {
        channel.u = u;
        channel.v = v;
        channel.w = w;
    }
    next = -1;
    flags = 0;
    spare = 0;
}

int QorPolyVertex::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteVector(buffer, offset, position);
    offset = QorChunk::WriteVector(buffer, offset, normal);
    offset = QorChunk::WriteFloat(buffer, offset, color.r);
    offset = QorChunk::WriteFloat(buffer, offset, color.g);
    offset = QorChunk::WriteFloat(buffer, offset, color.b);
    offset = QorChunk::WriteFloat(buffer, offset, color.a);
    for (const QorPolyTexCoord& channel : uvw) {
        offset = QorChunk::WriteFloat(buffer, offset, channel.u);
        offset = QorChunk::WriteFloat(buffer, offset, channel.v);
        offset = QorChunk::WriteFloat(buffer, offset, channel.w);
        offset = QorChunk::WriteFloat(buffer, offset, channel.spare);
    }
    offset = QorChunk::WriteInt32(buffer, offset, next);
    offset = QorChunk::WriteUInt32(buffer, offset, flags);
    offset = QorChunk::WriteInt32(buffer, offset, spare);
    return QorChunk::WriteInt32(buffer, offset, 0);
}

int QorPolyVertex::Load(const QorLoadBuffer& buffer, int offset) {
    return ReadRecord<QorPolyVertex>(buffer, offset, *this, [](const QorLoadBuffer& b, int o, QorPolyVertex& r) {
        o = QorChunk::ReadVector(b, o, r.position);
        o = QorChunk::ReadVector(b, o, r.normal);
        o = QorChunk::ReadFloat(b, o, r.color.r);
        o = QorChunk::ReadFloat(b, o, r.color.g);
        o = QorChunk::ReadFloat(b, o, r.color.b);
        o = QorChunk::ReadFloat(b, o, r.color.a);
        for (QorPolyTexCoord& channel : r.uvw) {
            o = QorChunk::ReadFloat(b, o, channel.u);
            o = QorChunk::ReadFloat(b, o, channel.v);
            o = QorChunk::ReadFloat(b, o, channel.w);
            o = QorChunk::ReadFloat(b, o, channel.spare);
        }
        o = QorChunk::ReadInt32(b, o, r.next);
        o = QorChunk::ReadUInt32(b, o, r.flags);
        o = QorChunk::ReadInt32(b, o, r.spare);
        return o < 0 ? QOR_LOAD_FAILED : o + 4;
    });
}

// --- Triangle ---

void QorPolyTriangle::Set(int32_t a, int32_t b, int32_t c) {
    vertices[0] = a;
    vertices[1] = b;
    vertices[2] = c;
    flags = 0;
    spare = 0;
}

int QorPolyTriangle::Save(uint8_t* buffer, int offset) const {
    offset = WriteInt32s(buffer, offset, vertices, 3);
    offset = QorChunk::WriteInt32(buffer, offset, 0);
    offset = QorChunk::WriteVector(buffer, offset, normal);
    offset = QorChunk::WriteUInt32(buffer, offset, flags);
    return QorChunk::WriteInt32(buffer, offset, spare);
}

int QorPolyTriangle::Load(const QorLoadBuffer& buffer, int offset) {
    return ReadRecord<QorPolyTriangle>(buffer, offset, *this, [](const QorLoadBuffer& b, int o, QorPolyTriangle& r) {
        o = ReadInt32s(b, o, r.vertices, 3);
        o = QorChunk::ReadVector(b, o < 0 ? o : o + 4, r.normal);
        o = QorChunk::ReadUInt32(b, o, r.flags);
        return QorChunk::ReadInt32(b, o, r.spare);
    });
}

// --- Face ---

void QorPolyFace::SetTriangle(int32_t a, int32_t b, int32_t c, int32_t triangle) {
    type = kTypeTriangle;
    vertices[0] = a;
    vertices[1] = b;
    vertices[2] = c;
    vertices[3] = -1;
    triangles[0] = triangle;
    triangles[1] = -1;
    flags = 0;
    spare = 0;
    group = 0;
}

void QorPolyFace::SetQuad(int32_t a, int32_t b, int32_t c, int32_t d, int32_t triangle1, int32_t triangle2) {
    type = kTypeQuad;
    vertices[0] = a;
    vertices[1] = b;
    vertices[2] = c;
    vertices[3] = d;
    triangles[0] = triangle1;
    triangles[1] = triangle2;
    flags = 0;
    spare = 0;
    group = 0;
}

int QorPolyFace::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteInt32(buffer, offset, type);
    offset = WriteInt32s(buffer, offset, vertices, 4);
    offset = WriteInt32s(buffer, offset, triangles, 2);
    offset = QorChunk::WriteUInt32(buffer, offset, flags);
    offset = QorChunk::WriteInt32(buffer, offset, spare);
    offset = QorChunk::WriteInt32(buffer, offset, group);
    return QorChunk::WriteInt32(buffer, offset, unused);
}

int QorPolyFace::Load(const QorLoadBuffer& buffer, int offset) {
    return ReadRecord<QorPolyFace>(buffer, offset, *this, [](const QorLoadBuffer& b, int o, QorPolyFace& r) {
        o = QorChunk::ReadInt32(b, o, r.type);
        o = ReadInt32s(b, o, r.vertices, 4);
        o = ReadInt32s(b, o, r.triangles, 2);
        o = QorChunk::ReadUInt32(b, o, r.flags);
        o = QorChunk::ReadInt32(b, o, r.spare);
        o = QorChunk::ReadInt32(b, o, r.group);
        return QorChunk::ReadInt32(b, o, r.unused);
    });
}

// --- Edge ---

void QorPolyEdge::Set(int32_t a, int32_t b) {
    vertices[0] = a;
    vertices[1] = b;
    flags = 0;
    spare = 0;
}

int QorPolyEdge::Save(uint8_t* buffer, int offset) const {
    offset = WriteInt32s(buffer, offset, vertices, 2);
    offset = QorChunk::WriteUInt32(buffer, offset, flags);
    return QorChunk::WriteInt32(buffer, offset, spare);
}

int QorPolyEdge::Load(const QorLoadBuffer& buffer, int offset) {
    return ReadRecord<QorPolyEdge>(buffer, offset, *this, [](const QorLoadBuffer& b, int o, QorPolyEdge& r) {
        o = ReadInt32s(b, o, r.vertices, 2);
        o = QorChunk::ReadUInt32(b, o, r.flags);
        return QorChunk::ReadInt32(b, o, r.spare);
    });
}

// --- Index map ---

int32_t QorPolyIndexMap::Map(int kind, int32_t index) const {
    if (kind < 0 || kind >= kKindCount || index < 0 || index >= static_cast<int32_t>(maps[kind].size()))
        return -1;
    return maps[kind][static_cast<size_t>(index)];
}

void QorPolyIndexMap::Free() {
    for (int kind = 0; kind < kKindCount; ++kind) {
        maps[kind].clear();
        maps[kind].shrink_to_fit();
        counts[kind] = 0;
    }
}
