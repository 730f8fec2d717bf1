#include "commands/QorScenePlan.h"

#include "core/QorChunkTags.h"
#include "core/QorChunkValues.h"
#include "core/QorMatrix.h"
#include "core/QorResource.h"
#include "core/QorVector.h"
#include "scene/QorPolyRecords.h"
#include "scene/QorSurfaceTags.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Per node, surface, vertex, face, material, texture, name and chunk byte: a node with its
// properties, stack, surface records and name; a surface with its Object share and its record in
// the node; a vertex and a face with their triangles and edges as a mesh holds them. Measured by
// bench/scene_open.cpp: 45,000 one-face groups peak at 412.6 MB (9.6 KB a group, of which the
// surface 8.2 KB beside its three vertices and its face); a mesh of 1,000,000 triangles at 658 MB,
// as its vertices, faces and chunk give. The rest as the import's table.
constexpr QorImportPlan::Costs kOpenCosts = {5440, 8192, 360, 350, 29300, 4096, 64, 1.0};

// The end of the whole chunk at offset, or -1.
int Skip(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    return QorChunk::ReadHeader(buffer, offset, header) < 0 ? QOR_LOAD_FAILED : header.end;
}

int Bytes(const QorLoadBuffer& buffer, int offset, int64_t count) {
    return buffer.Has(offset, count) ? offset + static_cast<int>(count) : QOR_LOAD_FAILED;
}

// What a node's fields after its sub-chunks take: two vectors, two matrices, the type code and
// the expanded flag.
int NodeTailBytes() {
    static const int bytes = [] {
        uint8_t scratch[512];
        int offset = QorChunk::WriteVector(scratch, 0, QorVector());
        offset = QorChunk::WriteVector(scratch, offset, QorVector());
        offset = QorChunk::WriteMatrix(scratch, offset, QorMatrix());
        offset = QorChunk::WriteMatrix(scratch, offset, QorMatrix());
        return offset + 4 + 1;
    }();
    return bytes;
}

// A polygonal surface chunk: its vertices and faces.
void CountPolygonal(const QorLoadBuffer& buffer, int offset, QorImportCounts& counts) {
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) < 0 || !header.Is(QOR_CHUNK_SURFACE_POLYGONAL))
        return;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int next = Skip(chunk, offset + QorChunk::kHeaderSize);
    // Vertices, triangles, faces, triangle edges and face edges; counted only when their records
    // lie inside the chunk, as the read checks.
    int32_t stored[5] = {0, 0, 0, 0, 0};
    const int sizes[5] = {QorPolyVertex::kStoredSize, QorPolyTriangle::kStoredSize, QorPolyFace::kStoredSize,
                          QorPolyEdge::kStoredSize, QorPolyEdge::kStoredSize};
    int64_t total = 0;
    for (int i = 0; i < 5; ++i) {
        next = QorChunk::ReadCount(chunk, next, stored[i], 0);
        total += int64_t{stored[i]} * sizes[i];
    }
    if (next < 0 || total > chunk.Remaining(next))
        return;
    const int32_t vertices = stored[0];
    const int32_t faces = stored[2];
    counts.vertices += static_cast<uint64_t>(vertices);
    counts.faces += static_cast<uint64_t>(faces);
    counts.largestVertices = std::max<uint64_t>(counts.largestVertices, static_cast<uint64_t>(vertices));
    counts.largestFaces = std::max<uint64_t>(counts.largestFaces, static_cast<uint64_t>(faces));
}

// An Object resource's surfaces.
void CountObject(const QorLoadBuffer& buffer, int offset, QorImportCounts& counts) {
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) < 0 || !header.Is(QOR_CHUNK_OBJECT_RESOURCE))
        return;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int next = Skip(chunk, offset + QorChunk::kHeaderSize);
    int32_t surfaces = 0;
    next = QorChunk::ReadInt32(chunk, next, surfaces);
    for (int32_t i = 0; i < surfaces && next >= 0; ++i) {
        next = Bytes(chunk, next, 4);
        if (next < 0)
            return;
        ++counts.surfaces;
        CountPolygonal(chunk, next, counts);
        next = Skip(chunk, next);
    }
}

// Chunk 0x1100: 256 groups of (count, count × (id, kind, resource chunk)).
int CountResources(const QorLoadBuffer& buffer, int offset, QorImportCounts& counts) {
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) < 0)
        return QOR_LOAD_FAILED;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int next = offset + QorChunk::kHeaderSize;
    for (int32_t kind = 0; kind < 256 && next >= 0; ++kind) {
        int32_t count = 0;
        next = QorChunk::ReadInt32(chunk, next, count);
        for (int32_t i = 0; i < count && next >= 0; ++i) {
            int32_t id = 0;
            int32_t stored = 0;
            next = QorChunk::ReadInt32(chunk, next, id);
            next = QorChunk::ReadInt32(chunk, next, stored);
            if (next < 0)
                break;
            if (stored == QorResource::kMaterial)
                ++counts.materials;
            else if (stored == QorResource::kTexture)
                ++counts.textures;
            else if (stored == QorResource::kObject)
                CountObject(chunk, next, counts);
            next = Skip(chunk, next);
        }
    }
    return header.end;
}

// Chunk 0x1200: the root node present flag, the next id, the root's id and its chunk, whose
// children follow its fields as (id, node chunk) pairs.
int CountWorld(const QorLoadBuffer& buffer, int offset, QorImportCounts& counts) {
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) < 0)
        return QOR_LOAD_FAILED;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t rootPresent = 0;
    int32_t nextId = 0;
    int32_t rootId = 0;
    int next = QorChunk::ReadInt32(chunk, offset + QorChunk::kHeaderSize, rootPresent);
    next = QorChunk::ReadInt32(chunk, next, nextId);
    if (next < 0 || rootPresent == 0)
        return header.end;
    next = QorChunk::ReadInt32(chunk, next, rootId);
    // The open nodes: where each one's next child starts and how many remain.
    struct Open {
        int end;
        int next;
        int32_t remaining;
    };
    std::vector<Open> open;
    const auto enter = [&](int at) {
        QorChunkHeader node;
        if (QorChunk::ReadHeader(chunk, at, node) < 0 || !node.Is(QOR_CHUNK_WORLD_NODE))
            return false;
        const QorLoadBuffer fields = chunk.Limit(node.end);
        // The base record, the colour and four words, seven records, then the tail.
        int field = Skip(fields, at + QorChunk::kHeaderSize);
        field = Bytes(fields, field, 32);
        for (int i = 0; i < 7 && field >= 0; ++i)
            field = Skip(fields, field);
        field = Bytes(fields, field, NodeTailBytes());
        int32_t children = 0;
        field = QorChunk::ReadInt32(fields, field, children);
        if (field < 0 || children < 0)
            return false;
        ++counts.nodes;
        ++counts.names;
        open.push_back({node.end, field, children});
        return true;
    };
    if (next < 0 || !enter(next))
        return header.end;
    while (!open.empty()) {
        Open& top = open.back();
        if (top.remaining == 0) {
            open.pop_back();
            continue;
        }
        --top.remaining;
        const int child = Bytes(chunk.Limit(top.end), top.next, 4);
        const int childEnd = child < 0 ? QOR_LOAD_FAILED : Skip(chunk.Limit(top.end), child);
        if (childEnd < 0)
            break;
        top.next = childEnd;
        if (!enter(child))
            break;
    }
    return header.end;
}

} // namespace

const QorImportPlan::Costs& QorScenePlan::GetCosts() {
    return kOpenCosts;
}

QorImportCounts QorScenePlan::Count(const QorLoadBuffer& buffer, int offset) {
    QorImportCounts counts;
    QorChunkHeader header;
    if (QorChunk::ReadHeader(buffer, offset, header) < 0 || !header.Is(QOR_CHUNK_SCENE_ROOT))
        return counts;
    counts.fileBytes = static_cast<uint64_t>(header.length);
    const QorLoadBuffer root = buffer.Limit(header.end);
    const int world = CountResources(root, offset + QorChunk::kHeaderSize, counts);
    if (world >= 0)
        CountWorld(root, world, counts);
    return counts;
}

QorImportPlan::Verdict QorScenePlan::Check(const QorImportCounts& counts, uint64_t sceneBytes) {
    const uint64_t planned = QorImportPlan::CostedBytes(kOpenCosts, counts);
    QorImportPlan::Verdict verdict;
    verdict.planned = planned;
    verdict.room = QorImportPlan::MeasureRoom(planned, sceneBytes);
    verdict.fits = planned <= verdict.room.available;
    return verdict;
}
