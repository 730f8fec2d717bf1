/*
 * Converts vertices, triangles, faces and edges to fixed-size stored records and back. Each type
 * has a Put and a Get that agree on the field offsets, and the templates SaveOne, LoadOne,
 * EncodeAll and DecodeAll pick the pair by overload, so the types' own methods only forward to
 * them. Single records are addressed by an offset and return the one after it, while lists are
 * walked by pointer. A layout change has to reach Put, Get and kStoredSize together, because the
 * step between records comes from the last. The index map at the end is separate: a lookup table
 * per kind, checked for range.
 */
#include "scene/QorPolyRecords.h"
#include "core/QorChunk.h"
#include "platform/QorByteOrder.h"
#include "platform/QorLargePages.h"

#include <cmath>
#include <cstddef>

namespace {

// A number as the chunk writers write it: a value that is not finite goes by the save's mode.
template <typename T> void StoreReal(uint8_t* p, T value) {
    // Only infinities and NaN take the detour through WrittenAs. The substitution belongs to
    // writing alone; the Get functions take numbers as they were stored.
    QorByteOrder::Store(p, std::isfinite(value) ? value : QorChunk::WrittenAs(value));
}

// Four doubles, 32 bytes in all, so a field that follows a vector at p starts at p + 32.
void StoreVector(uint8_t* p, const QorVector& v) {
    StoreReal(p, v.x);
    StoreReal(p + 8, v.y);
    StoreReal(p + 16, v.z);
    StoreReal(p + 24, v.w);
}

// w is taken as stored, not reset to 1 for a position or 0 for a normal.
QorVector LoadVector(const uint8_t* p) {
    QorVector v;
    v.x = QorByteOrder::Load<double>(p);
    v.y = QorByteOrder::Load<double>(p + 8);
    v.z = QorByteOrder::Load<double>(p + 16);
    v.w = QorByteOrder::Load<double>(p + 24);
    return v;
}

// Each record's fields at their stored offsets: the one description of its layout.
void Put(uint8_t* p, const QorPolyVertex& r) {
    StoreVector(p, r.position);
    StoreVector(p + 32, r.normal);
    StoreReal(p + 64, r.color.r);
    StoreReal(p + 68, r.color.g);
    StoreReal(p + 72, r.color.b);
    StoreReal(p + 76, r.color.a);
    for (int c = 0; c < QorPolyVertex::kChannelCount; ++c) {
        // Channels are 16 bytes each from 80 on, so channel 2 starts at 112. The fixed offset of
        // next relies on there being no more than four: 80 + 16 * 4 = 144, and a fifth would share
        // its bytes with next and the fields after it.
        uint8_t* channel = p + 80 + 16 * c;
        StoreReal(channel, r.uvw[c].u);
        StoreReal(channel + 4, r.uvw[c].v);
        StoreReal(channel + 8, r.uvw[c].w);
        StoreReal(channel + 12, r.uvw[c].spare);
    }
    QorByteOrder::Store(p + 144, r.next);
    QorByteOrder::Store(p + 148, r.flags);
    QorByteOrder::Store(p + 152, r.spare);
    // Bytes 156 to 159 hold no field. Writing 0 keeps whatever the buffer held before out of the
    // output; Get passes over them.
    QorByteOrder::Store(p + 156, int32_t{0});
}

// The unnamed pointer only selects the overload, since functions cannot differ by return type
// alone. Callers pass null and it is never read.
QorPolyVertex Get(const uint8_t* p, const QorPolyVertex*) {
    QorPolyVertex r;
    r.position = LoadVector(p);
    r.normal = LoadVector(p + 32);
    r.color.r = QorByteOrder::Load<float>(p + 64);
    r.color.g = QorByteOrder::Load<float>(p + 68);
    r.color.b = QorByteOrder::Load<float>(p + 72);
    r.color.a = QorByteOrder::Load<float>(p + 76);
    for (int c = 0; c < QorPolyVertex::kChannelCount; ++c) {
        const uint8_t* channel = p + 80 + 16 * c;
        r.uvw[c].u = QorByteOrder::Load<float>(channel);
        r.uvw[c].v = QorByteOrder::Load<float>(channel + 4);
        r.uvw[c].w = QorByteOrder::Load<float>(channel + 8);
        r.uvw[c].spare = QorByteOrder::Load<float>(channel + 12);
    }
    r.next = QorByteOrder::Load<int32_t>(p + 144);
    r.flags = QorByteOrder::Load<uint32_t>(p + 148);
    r.spare = QorByteOrder::Load<int32_t>(p + 152);
    return r;
}

void Put(uint8_t* p, const QorPolyTriangle& r) {
    QorByteOrder::Store(p, r.vertices[0]);
    QorByteOrder::Store(p + 4, r.vertices[1]);
    QorByteOrder::Store(p + 8, r.vertices[2]);
    // Fills the gap after the three indices, so that the normal starts at 16, a multiple of 8.
    QorByteOrder::Store(p + 12, int32_t{0});
    StoreVector(p + 16, r.normal);
    QorByteOrder::Store(p + 48, r.flags);
    QorByteOrder::Store(p + 52, r.spare);
}

QorPolyTriangle Get(const uint8_t* p, const QorPolyTriangle*) {
    QorPolyTriangle r;
    r.vertices[0] = QorByteOrder::Load<int32_t>(p);
    r.vertices[1] = QorByteOrder::Load<int32_t>(p + 4);
    r.vertices[2] = QorByteOrder::Load<int32_t>(p + 8);
    r.normal = LoadVector(p + 16);
    r.flags = QorByteOrder::Load<uint32_t>(p + 48);
    r.spare = QorByteOrder::Load<int32_t>(p + 52);
    return r;
}

void Put(uint8_t* p, const QorPolyFace& r) {
    QorByteOrder::Store(p, r.type);
    // Corner i lies at 4 + 4 * i: the last one at 16, which puts the first triangle index at 20.
    for (int i = 0; i < 4; ++i)
        QorByteOrder::Store(p + 4 + 4 * i, r.vertices[i]);
    QorByteOrder::Store(p + 20, r.triangles[0]);
    QorByteOrder::Store(p + 24, r.triangles[1]);
    QorByteOrder::Store(p + 28, r.flags);
    QorByteOrder::Store(p + 32, r.spare);
    QorByteOrder::Store(p + 36, r.group);
    // Stored and read back like the other fields, so a record that is loaded and saved again keeps
    // its value.
    QorByteOrder::Store(p + 40, r.unused);
}

QorPolyFace Get(const uint8_t* p, const QorPolyFace*) {
    QorPolyFace r;
    r.type = QorByteOrder::Load<int32_t>(p);
    for (int i = 0; i < 4; ++i)
        r.vertices[i] = QorByteOrder::Load<int32_t>(p + 4 + 4 * i);
    r.triangles[0] = QorByteOrder::Load<int32_t>(p + 20);
    r.triangles[1] = QorByteOrder::Load<int32_t>(p + 24);
    r.flags = QorByteOrder::Load<uint32_t>(p + 28);
    r.spare = QorByteOrder::Load<int32_t>(p + 32);
    r.group = QorByteOrder::Load<int32_t>(p + 36);
    r.unused = QorByteOrder::Load<int32_t>(p + 40);
    return r;
}

// Four 4-byte fields back to back, 16 bytes without padding.
void Put(uint8_t* p, const QorPolyEdge& r) {
    QorByteOrder::Store(p, r.vertices[0]);
    QorByteOrder::Store(p + 4, r.vertices[1]);
    QorByteOrder::Store(p + 8, r.flags);
    QorByteOrder::Store(p + 12, r.spare);
}

QorPolyEdge Get(const uint8_t* p, const QorPolyEdge*) {
    QorPolyEdge r;
    r.vertices[0] = QorByteOrder::Load<int32_t>(p);
    r.vertices[1] = QorByteOrder::Load<int32_t>(p + 4);
    r.flags = QorByteOrder::Load<uint32_t>(p + 8);
    r.spare = QorByteOrder::Load<int32_t>(p + 12);
    return r;
}

// The buffer must have room for a whole record at offset. The returned offset lets calls be
// chained: a 16-byte record saved at 100 returns 116.
template <typename Record> int SaveOne(const Record& record, uint8_t* buffer, int offset) {
    Put(buffer + offset, record);
    return offset + Record::kStoredSize;
}

// A record is read whole or not at all, so a failed read leaves no half-filled record behind.
template <typename Record> int LoadOne(Record& record, const QorLoadBuffer& buffer, int offset) {
    // The whole range is checked before any byte is read. On failure the record keeps its former
    // content and the result is no offset, so a caller has to test it before loading the next
    // record from there.
    if (!buffer.Has(offset, Record::kStoredSize))
        return QOR_LOAD_FAILED;
    record = Get(buffer.Data() + offset, static_cast<const Record*>(nullptr));
    return offset + Record::kStoredSize;
}

// Returns the position after the last record, so another list can be written straight behind it;
// with a count of 0 that is out itself. The room needed is count * kStoredSize bytes.
template <typename Record> uint8_t* EncodeAll(const Record* records, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i, out += Record::kStoredSize)
        Put(out, records[i]);
    return out;
}

// The list's block comes fresh and advised for large pages; each record is written once, as read.
template <typename Record> void DecodeAll(const uint8_t* in, size_t count, std::vector<Record>& records) {
    // Emptying the list first leaves no old records to carry into the new block. The input must
    // hold count whole records, as only count ends the loop.
    records.clear();
    QorLargePages::Reserve(records, count);
    for (size_t i = 0; i < count; ++i, in += Record::kStoredSize)
        records.push_back(Get(in, static_cast<const Record*>(nullptr)));
}

} // namespace

// --- Vertex ---

void QorPolyVertex::Set(const QorVector& position_, const QorVector& normal_, float u, float v, float w) {
    // w is set whatever the arguments carry: with 1 a position is moved by a translation, with 0 a
    // normal is not.
    position = QorVector(position_.x, position_.y, position_.z, 1.0);
    normal = QorVector(normal_.x, normal_.y, normal_.z, 0.0);
    color = QorColor(0.5f, 0.5f, 0.5f, 1.0f);
    for (QorPolyTexCoord& channel : uvw) {
        channel.u = u;
        channel.v = v;
        channel.w = w;
    }
    // A negative next means that the vertex is in no ring; the linked flag is cleared with it so
    // that the two agree.
    next = -1;
    flags = 0;
    spare = 0;
}

int QorPolyVertex::Save(uint8_t* buffer, int offset) const {
    return SaveOne(*this, buffer, offset);
}

int QorPolyVertex::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadOne(*this, buffer, offset);
}

uint8_t* QorPolyVertex::Encode(const QorPolyVertex* records, size_t count, uint8_t* out) {
    return EncodeAll(records, count, out);
}

void QorPolyVertex::Decode(const uint8_t* in, size_t count, std::vector<QorPolyVertex>& records) {
    DecodeAll(in, count, records);
}

// --- Triangle ---

void QorPolyTriangle::Set(int32_t a, int32_t b, int32_t c) {
    // The normal is left as it was, so it has to be set or computed separately.
    vertices[0] = a;
    vertices[1] = b;
    vertices[2] = c;
    flags = 0;
    spare = 0;
}

int QorPolyTriangle::Save(uint8_t* buffer, int offset) const {
    return SaveOne(*this, buffer, offset);
}

int QorPolyTriangle::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadOne(*this, buffer, offset);
}

uint8_t* QorPolyTriangle::Encode(const QorPolyTriangle* records, size_t count, uint8_t* out) {
    return EncodeAll(records, count, out);
}

void QorPolyTriangle::Decode(const uint8_t* in, size_t count, std::vector<QorPolyTriangle>& records) {
    DecodeAll(in, count, records);
}

// --- Face ---

void QorPolyFace::SetTriangle(int32_t a, int32_t b, int32_t c, int32_t triangle) {
    type = kTypeTriangle;
    vertices[0] = a;
    vertices[1] = b;
    vertices[2] = c;
    // -1 marks the corner and the second triangle that this type lacks; code that follows either
    // index has to ask for the type first.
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
    // Only the indices are recorded; the triangles themselves are neither made nor compared with
    // the quad's corners here.
    triangles[0] = triangle1;
    triangles[1] = triangle2;
    flags = 0;
    spare = 0;
    group = 0;
}

int QorPolyFace::Save(uint8_t* buffer, int offset) const {
    return SaveOne(*this, buffer, offset);
}

int QorPolyFace::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadOne(*this, buffer, offset);
}

uint8_t* QorPolyFace::Encode(const QorPolyFace* records, size_t count, uint8_t* out) {
    return EncodeAll(records, count, out);
}

void QorPolyFace::Decode(const uint8_t* in, size_t count, std::vector<QorPolyFace>& records) {
    DecodeAll(in, count, records);
}

// --- Edge ---

void QorPolyEdge::Set(int32_t a, int32_t b) {
    // The ends stay in the order given, so (a, b) and (b, a) make different records.
    vertices[0] = a;
    vertices[1] = b;
    flags = 0;
    spare = 0;
}

int QorPolyEdge::Save(uint8_t* buffer, int offset) const {
    return SaveOne(*this, buffer, offset);
}

int QorPolyEdge::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadOne(*this, buffer, offset);
}

uint8_t* QorPolyEdge::Encode(const QorPolyEdge* records, size_t count, uint8_t* out) {
    return EncodeAll(records, count, out);
}

void QorPolyEdge::Decode(const uint8_t* in, size_t count, std::vector<QorPolyEdge>& records) {
    DecodeAll(in, count, records);
}

// --- Index map ---

int32_t QorPolyIndexMap::Map(int kind, int32_t index) const {
    // The kind is tested before it selects a table, and the chain stops at the first failure. In a
    // table of 10 entries, index 9 is looked up and 10 gives -1.
    if (kind < 0 || kind >= kKindCount || index < 0 || index >= static_cast<int32_t>(maps[kind].size()))
        return -1;
    return maps[kind][static_cast<size_t>(index)];
}

void QorPolyIndexMap::Free() {
    for (int kind = 0; kind < kKindCount; ++kind) {
        maps[kind].clear();
        // clear alone keeps the capacity; this asks for the memory back. Afterwards the tables are
        // empty, so Map answers -1 for every index.
        maps[kind].shrink_to_fit();
        counts[kind] = 0;
    }
}
