#include "scene/QorSurfacePolygonal.h"

#include "platform/QorLargePages.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorPolyEdgeTable.h"
#include "scene/QorPolySortedCorners.h"
#include "scene/QorSurfaceTags.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>

namespace {

// The header, the five counts, the two spare words and the 64 groups.
constexpr int32_t kSurfacePolygonalFixedSize = 8 + 20 + 8 + QorSurfacePolygonal::kGroupCount * 8;

size_t Size(int32_t count) {
    return static_cast<size_t>(count > 0 ? count : 0);
}

QorVector SurfacePolygonalTriangleNormal(const std::vector<QorVector>& positions, const QorPolyTriangle& triangle) {
    const QorVector& p0 = positions[static_cast<size_t>(triangle.vertices[0])];
    const QorVector& p1 = positions[static_cast<size_t>(triangle.vertices[1])];
    const QorVector& p2 = positions[static_cast<size_t>(triangle.vertices[2])];
    QorVector normal = QorVector::Cross(QorVector::Subtract(p2, p1), QorVector::Subtract(p1, p0)).Normalized();
    normal.w = 0.0;
    return normal;
}

QorVector SurfacePolygonalDirection(const QorMatrix& matrix, const QorVector& v) {
    QorVector turned = QorMatrix::Transform(matrix, QorVector(v.x, v.y, v.z, 0.0)).Normalized();
    turned.w = 0.0;
    return turned;
}

} // namespace

QorSurfacePolygonal::QorSurfacePolygonal(QorSurfaceInfoList* list) : QorSurface(list, kPolygonal) {}

QorSurfacePolygonal::~QorSurfacePolygonal() = default;

QorSurfacePolygonal* QorSurfacePolygonal::Clone() const {
    auto* copy = new QorSurfacePolygonal(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

void QorSurfacePolygonal::CopyFrom(const QorSurface& other) {
    if (&other == this)
        return;
    QorSurface::CopyFrom(other);
    const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(&other);
    if (mesh == nullptr)
        return;
    // A whole copy is hundreds of megabytes on a large mesh: fresh blocks cost mostly page faults.
    QorLargePages::Assign(vertices_, mesh->vertices_);
    QorLargePages::Assign(triangles_, mesh->triangles_);
    QorLargePages::Assign(triangleEdges_, mesh->triangleEdges_);
    QorLargePages::Assign(faces_, mesh->faces_);
    QorLargePages::Assign(faceEdges_, mesh->faceEdges_);
    spare_[0] = mesh->spare_[0];
    spare_[1] = mesh->spare_[1];
    std::copy(std::begin(mesh->groups_), std::end(mesh->groups_), std::begin(groups_));
}

void QorSurfacePolygonal::CopyAllButVerticesAndTriangles(const QorSurfacePolygonal& other) {
    QorSurface::CopyFrom(other);
    if (&other == this)
        return;
    QorLargePages::Assign(triangleEdges_, other.triangleEdges_);
    QorLargePages::Assign(faces_, other.faces_);
    QorLargePages::Assign(faceEdges_, other.faceEdges_);
    spare_[0] = other.spare_[0];
    spare_[1] = other.spare_[1];
    std::copy(std::begin(other.groups_), std::end(other.groups_), std::begin(groups_));
}

std::vector<QorVector>& QorSurfacePolygonal::DeformScratch() {
    thread_local std::vector<QorVector> positions;
    return positions;
}

void QorSurfacePolygonal::FinishDeformedCopy(const QorSurfacePolygonal& other,
                                             const std::vector<QorVector>& positions) {
    CopyAllButVerticesAndTriangles(other);
    const size_t vertexCount = other.vertices_.size();
    const size_t triangleCount = other.triangles_.size();
    const bool oneThread = QorParallel::ThreadCount() < 2;
    // Named through a reference: in the pool's threads the thread_local's own name is theirs.
    thread_local std::vector<QorVector> sumsOfThisThread;
    std::vector<QorVector>& sums = sumsOfThisThread;
    sums.assign(vertexCount, QorVector(0.0, 0.0, 0.0, 0.0));
    // Each triangle normal is added to its corners' sums in the order ComputeVertexNormals adds
    // them: a vertex's sum depends on that order, so the sums are made on one thread.
    auto addToCorners = [&sums](const QorPolyTriangle& triangle) {
        for (const int32_t corner : triangle.vertices)
            sums[static_cast<size_t>(corner)].AddTo(triangle.normal);
    };
    if (oneThread || triangleCount <= kParallelGrain) {
        // One thread: copy, normal and sums in one pass over the records.
        triangles_.clear();
        QorLargePages::Reserve(triangles_, triangleCount);
        for (const QorPolyTriangle& triangle : other.triangles_) {
            QorPolyTriangle& copy = triangles_.emplace_back(triangle);
            copy.normal = SurfacePolygonalTriangleNormal(positions, copy);
            addToCorners(copy);
        }
    } else {
        QorLargePages::Assign(triangles_, other.triangles_);
        QorPolyTriangle* triangles = triangles_.data();
        QorParallel::For(triangleCount, kParallelGrain, [&](size_t begin, size_t end) {
            for (size_t t = begin; t < end; ++t)
                triangles[t].normal = SurfacePolygonalTriangleNormal(positions, triangles[t]);
        });
        for (size_t t = 0; t < triangleCount; ++t)
            addToCorners(triangles[t]);
    }
    // The records take their positions and normals; a vertex alone gets what AverageLinkedVertices
    // makes of it (its normal summed from zero and normalised again), so that without rings that
    // pass can be left out.
    auto settle = [&positions, &sums](QorPolyVertex& vertex, size_t v) {
        vertex.position = positions[v];
        QorVector normal = sums[v].Normalized();
        normal.w = 0.0;
        QorVector sum(0.0, 0.0, 0.0, 0.0);
        sum.AddTo(normal);
        vertex.normal = sum.Normalized();
        vertex.normal.w = 0.0;
        return vertex.next != -1;
    };
    std::atomic<bool> anyRing{false};
    if (oneThread || vertexCount <= kParallelGrain) {
        // One thread: each record copied and finished in one write.
        vertices_.clear();
        QorLargePages::Reserve(vertices_, vertexCount);
        bool ring = false;
        for (size_t v = 0; v < vertexCount; ++v)
            ring = settle(vertices_.emplace_back(other.vertices_[v]), v) || ring;
        anyRing.store(ring, std::memory_order_relaxed);
    } else {
        QorLargePages::Assign(vertices_, other.vertices_);
        QorPolyVertex* records = vertices_.data();
        QorParallel::For(vertexCount, kParallelGrain, [&](size_t begin, size_t end) {
            bool ring = false;
            for (size_t v = begin; v < end; ++v)
                ring = settle(records[v], v) || ring;
            if (ring)
                anyRing.store(true, std::memory_order_relaxed);
        });
    }
    QorPolyVertex* vertices = vertices_.data();
    const QorMatrix identity = MatrixIdentity();
    QorBoundingBox box;
    if (anyRing.load(std::memory_order_relaxed)) {
        for (size_t v = 0; v < vertexCount; ++v) {
            vertices[v].normal = sums[v].Normalized();
            vertices[v].normal.w = 0.0;
        }
        AverageLinkedVertices();
        // Averaging a ring moved its members: the triangle normals again, from the final places.
        ComputeTriangleNormals();
        box = GetBoundingBox(identity);
    } else {
        // In index order: a point that is not a number makes the box depend on where it comes.
        for (size_t v = 0; v < vertexCount; ++v)
            box.AddPoint(QorMatrix::Transform(identity, positions[v]));
    }
    QorBoundingVolume* volume = GetBoundingVolume();
    const QorBoundingVolume* otherVolume = other.GetBoundingVolume();
    if (volume != nullptr)
        volume->SetFromBox(otherVolume != nullptr ? otherVolume->GetType() : volume->GetType(), box);
}

void QorSurfacePolygonal::AllocateMesh(int32_t vertices, int32_t triangles, int32_t faces, int32_t triangleEdges,
                                       int32_t faceEdges) {
    QorLargePages::Fill(vertices_, Size(vertices), QorPolyVertex());
    QorLargePages::Fill(triangles_, Size(triangles), QorPolyTriangle());
    QorLargePages::Fill(faces_, Size(faces), QorPolyFace());
    QorLargePages::Fill(triangleEdges_, Size(triangleEdges), QorPolyEdge());
    QorLargePages::Fill(faceEdges_, Size(faceEdges), QorPolyEdge());
}

void QorSurfacePolygonal::FreeMesh() {
    vertices_ = {};
    triangles_ = {};
    faces_ = {};
    triangleEdges_ = {};
    faceEdges_ = {};
}

void QorSurfacePolygonal::SetSpareWord(int index, int32_t value) {
    if (index == 0 || index == 1)
        spare_[index] = value;
}

QorPolyGroup* QorSurfacePolygonal::GetGroup(int index) {
    return index >= 0 && index < kGroupCount ? &groups_[index] : nullptr;
}

const QorPolyGroup* QorSurfacePolygonal::GetGroup(int index) const {
    return index >= 0 && index < kGroupCount ? &groups_[index] : nullptr;
}

// --- Chunk ---

int32_t QorSurfacePolygonal::GetSaveSize(int flags) const {
    const int64_t size = int64_t{QorSurface::GetSaveSize(flags)} + kSurfacePolygonalFixedSize +
                         int64_t{QorPolyVertex::kStoredSize} * GetVertexCount() +
                         int64_t{QorPolyTriangle::kStoredSize} * GetTriangleCount() +
                         int64_t{QorPolyFace::kStoredSize} * GetFaceCount() +
                         int64_t{QorPolyEdge::kStoredSize} * (GetTriangleEdgeCount() + GetFaceEdgeCount());
    return static_cast<int32_t>(size);
}

int QorSurfacePolygonal::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SURFACE_POLYGONAL, QorSurfacePolygonal::GetSaveSize(0));
    offset = QorSurface::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetVertexCount());
    offset = QorChunk::WriteInt32(buffer, offset, GetTriangleCount());
    offset = QorChunk::WriteInt32(buffer, offset, GetFaceCount());
    offset = QorChunk::WriteInt32(buffer, offset, GetTriangleEdgeCount());
    offset = QorChunk::WriteInt32(buffer, offset, GetFaceEdgeCount());
    uint8_t* records = buffer + offset;
    records = QorPolyVertex::Encode(vertices_.data(), vertices_.size(), records);
    records = QorPolyTriangle::Encode(triangles_.data(), triangles_.size(), records);
    records = QorPolyFace::Encode(faces_.data(), faces_.size(), records);
    records = QorPolyEdge::Encode(triangleEdges_.data(), triangleEdges_.size(), records);
    records = QorPolyEdge::Encode(faceEdges_.data(), faceEdges_.size(), records);
    offset = static_cast<int>(records - buffer);
    offset = QorChunk::WriteInt32(buffer, offset, spare_[0]);
    offset = QorChunk::WriteInt32(buffer, offset, spare_[1]);
    for (const QorPolyGroup& group : groups_) {
        offset = QorChunk::WriteInt32(buffer, offset, group.flags);
        offset = QorChunk::WriteInt32(buffer, offset, group.materialId);
    }
    return offset;
}

namespace {

// The caller has checked that count records remain at offset.
template <typename Record>
int ReadRecords(const QorLoadBuffer& buffer, int offset, int32_t count, std::vector<Record>& records) {
    Record::Decode(buffer.Data() + offset, Size(count), records);
    return offset + count * Record::kStoredSize;
}

bool InRange(int32_t index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

// Every vertex with a next link lies on a cycle: the links map the linked vertices into
// themselves and no vertex is the next of two.
bool RingsAreCycles(const std::vector<QorPolyVertex>& vertices) {
    std::vector<uint8_t> incoming(vertices.size(), 0);
    for (const QorPolyVertex& vertex : vertices) {
        if (vertex.next == -1)
            continue;
        if (!InRange(vertex.next, vertices.size()) || vertices[static_cast<size_t>(vertex.next)].next == -1 ||
            incoming[static_cast<size_t>(vertex.next)]++ != 0)
            return false;
    }
    return true;
}

// RingsAreCycles on the vertices' successors.
bool SuccessorsAreCycles(const std::vector<int32_t>& successor) {
    std::vector<uint8_t> incoming(successor.size(), 0);
    for (const int32_t next : successor) {
        if (next == -1)
            continue;
        if (!InRange(next, successor.size()) || successor[static_cast<size_t>(next)] == -1 ||
            incoming[static_cast<size_t>(next)]++ != 0)
            return false;
    }
    return true;
}

// Whether a and b hold the same x, y and z, compared as numbers: the two zeros are one, a NaN is
// no value.
bool SameValue(const QorVector& a, const QorVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool HoldsOneValue(const std::vector<QorVector>& vectors) {
    return std::all_of(vectors.begin(), vectors.end(),
                       [&](const QorVector& v) { return SameValue(v, vectors.front()); });
}

// The least ring whose records AverageLinkedVertices reads in index order when its indices lie
// close: below it, the pass over the indices costs more than the scattered reads it saves.
constexpr int32_t kDenseRing = 256;

// The most members GetLinkedVertexCount counts, and so the most a ring is averaged over at once.
int32_t LinkedCountLimit(size_t vertices) {
    return std::max(128, static_cast<int32_t>(vertices) / 16 + 1);
}

// The slots of a ring longer than its windows that the windows have averaged, kept as runs of one
// value: a pole's ring of a million members is summed in dozens of windows of a quarter million
// each, and a window that passes a run adds its value again and again rather than reading and
// then writing that value in every slot of it. The sums take the very same values in the same
// order. The slots outside the runs hold their own values in the caller's arrays.
class AveragedRuns {
public:
    void Clear() { runs_.clear(); }

    // Adds the values of slots [begin, end), in slot order. The sums are kept in locals: through
    // the references they went to memory at every step.
    void Sum(int32_t begin, int32_t end, const std::vector<QorVector>& positions, const std::vector<QorVector>& normals,
             QorVector& positionSum, QorVector& normalSum) const {
        QorVector position = positionSum;
        QorVector normal = normalSum;
        auto run = runs_.upper_bound(begin);
        if (run != runs_.begin() && std::prev(run)->second.end > begin)
            --run;
        int32_t s = begin;
        while (s < end) {
            if (run != runs_.end() && run->first <= s) {
                const QorVector p = run->second.position;
                const QorVector q = run->second.normal;
                for (const int32_t stop = std::min(end, run->second.end); s < stop; ++s) {
                    position.AddTo(p);
                    normal.AddTo(q);
                }
                ++run;
                continue;
            }
            for (const int32_t stop = run == runs_.end() ? end : std::min(end, run->first); s < stop; ++s) {
                position.AddTo(positions[static_cast<size_t>(s)]);
                normal.AddTo(normals[static_cast<size_t>(s)]);
            }
        }
        positionSum = position;
        normalSum = normal;
    }

    // Slots [begin, end) take the one value.
    void Fill(int32_t begin, int32_t end, const QorVector& position, const QorVector& normal) {
        if (begin >= end)
            return;
        auto at = runs_.lower_bound(begin);
        if (at != runs_.begin()) {
            Run& before = std::prev(at)->second;
            if (before.end > end)
                runs_.emplace(end, before);
            before.end = std::min(before.end, begin);
        }
        at = runs_.lower_bound(begin);
        while (at != runs_.end() && at->first < end) {
            if (at->second.end > end) {
                const Run rest = at->second;
                runs_.erase(at);
                runs_.emplace(end, rest);
                break;
            }
            at = runs_.erase(at);
        }
        runs_.emplace(begin, Run{end, position, normal});
    }

    // Writes each run's value into its slots, a long run on the pool in blocks of at least grain.
    void WriteTo(std::vector<QorVector>& positions, std::vector<QorVector>& normals, size_t grain) const {
        for (const auto& entry : runs_) {
            const Run& run = entry.second;
            const auto b = static_cast<size_t>(entry.first);
            const auto e = static_cast<size_t>(run.end);
            auto fill = [&](size_t low, size_t high) {
                std::fill(positions.begin() + static_cast<std::ptrdiff_t>(b + low),
                          positions.begin() + static_cast<std::ptrdiff_t>(b + high), run.position);
                std::fill(normals.begin() + static_cast<std::ptrdiff_t>(b + low),
                          normals.begin() + static_cast<std::ptrdiff_t>(b + high), run.normal);
            };
            QorParallel::For(e - b, grain, fill);
        }
    }

private:
    struct Run {
        int32_t end;
        QorVector position;
        QorVector normal;
    };
    // By first slot; apart from one another.
    std::map<int32_t, Run> runs_;
};

} // namespace

int QorSurfacePolygonal::ReadMesh(const QorLoadBuffer& chunk, int next) {
    int32_t counts[5] = {0, 0, 0, 0, 0};
    const int sizes[5] = {QorPolyVertex::kStoredSize, QorPolyTriangle::kStoredSize, QorPolyFace::kStoredSize,
                          QorPolyEdge::kStoredSize, QorPolyEdge::kStoredSize};
    int64_t total = 0;
    for (int i = 0; i < 5; ++i) {
        next = QorChunk::ReadCount(chunk, next, counts[i], 0);
        total += int64_t{counts[i]} * sizes[i];
    }
    if (next < 0 || total > chunk.Remaining(next))
        return QOR_LOAD_FAILED;

    std::vector<QorPolyVertex> vertices;
    std::vector<QorPolyTriangle> triangles;
    std::vector<QorPolyFace> faces;
    std::vector<QorPolyEdge> triangleEdges;
    std::vector<QorPolyEdge> faceEdges;
    // Every record lies inside the chunk (checked above), so they are read without further checks.
    next = ReadRecords(chunk, next, counts[0], vertices);
    next = ReadRecords(chunk, next, counts[1], triangles);
    next = ReadRecords(chunk, next, counts[2], faces);
    next = ReadRecords(chunk, next, counts[3], triangleEdges);
    next = ReadRecords(chunk, next, counts[4], faceEdges);
    int32_t spare[2] = {0, 0};
    next = QorChunk::ReadInt32(chunk, next, spare[0]);
    next = QorChunk::ReadInt32(chunk, next, spare[1]);
    QorPolyGroup groups[kGroupCount];
    for (QorPolyGroup& group : groups) {
        next = QorChunk::ReadInt32(chunk, next, group.flags);
        next = QorChunk::ReadInt32(chunk, next, group.materialId);
    }
    if (next < 0)
        return QOR_LOAD_FAILED;

    const size_t v = vertices.size();
    for (const QorPolyTriangle& triangle : triangles) {
        for (int32_t corner : triangle.vertices) {
            if (!InRange(corner, v))
                return QOR_LOAD_FAILED;
        }
    }
    for (const QorPolyFace& face : faces) {
        if (face.type != QorPolyFace::kTypeTriangle && face.type != QorPolyFace::kTypeQuad)
            return QOR_LOAD_FAILED;
        const int corners = face.IsQuad() ? 4 : 3;
        for (int i = 0; i < corners; ++i) {
            if (!InRange(face.vertices[i], v))
                return QOR_LOAD_FAILED;
        }
        for (int i = 0; i < (face.IsQuad() ? 2 : 1); ++i) {
            if (!InRange(face.triangles[i], triangles.size()))
                return QOR_LOAD_FAILED;
        }
        if (!InRange(face.group, kGroupCount))
            return QOR_LOAD_FAILED;
    }
    for (const std::vector<QorPolyEdge>* edges : {&triangleEdges, &faceEdges}) {
        for (const QorPolyEdge& edge : *edges) {
            if (!InRange(edge.vertices[0], v) || !InRange(edge.vertices[1], v))
                return QOR_LOAD_FAILED;
        }
    }
    if (!RingsAreCycles(vertices))
        return QOR_LOAD_FAILED;

    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    faces_ = std::move(faces);
    triangleEdges_ = std::move(triangleEdges);
    faceEdges_ = std::move(faceEdges);
    spare_[0] = spare[0];
    spare_[1] = spare[1];
    std::copy(std::begin(groups), std::end(groups), std::begin(groups_));
    return next;
}

int QorSurfacePolygonal::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SURFACE_POLYGONAL, header, chunk, next))
        return next;
    // The base chunk is tried on a scratch surface and the mesh read into its own arrays, so that
    // this surface changes only once both have passed.
    QorSurface scratch(nullptr, kPolygonal);
    const int meshOffset = scratch.Load(chunk, next);
    if (meshOffset < 0 || ReadMesh(chunk, meshOffset) < 0)
        return QOR_LOAD_FAILED;
    // Read whole on the scratch surface already: it reads here the same way, once.
    ReadBase(chunk, next);
    return header.end;
}

// --- Geometry ---

QorBoundingBox QorSurfacePolygonal::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    for (const QorPolyVertex& vertex : vertices_)
        box.AddPoint(QorMatrix::Transform(matrix, vertex.position));
    return box;
}

void QorSurfacePolygonal::Transform(const QorMatrix& matrix) {
    QorSurface::Transform(matrix);
    for (QorPolyVertex& vertex : vertices_) {
        vertex.position = QorMatrix::Transform(matrix, vertex.position);
        vertex.normal = SurfacePolygonalDirection(matrix, vertex.normal);
    }
    for (QorPolyTriangle& triangle : triangles_)
        triangle.normal = SurfacePolygonalDirection(matrix, triangle.normal);
}

void QorSurfacePolygonal::CopyMappingChannel(int source, int target) {
    if (source < 0 || source >= QorPolyVertex::kChannelCount || target < 0 || target >= QorPolyVertex::kChannelCount)
        return;
    for (QorPolyVertex& vertex : vertices_)
        vertex.uvw[target] = vertex.uvw[source];
}

void QorSurfacePolygonal::ComputeTriangleNormals() {
    for (QorPolyTriangle& triangle : triangles_)
        triangle.normal = QorPolyTriangleNormal(vertices_, triangle);
}

void QorSurfacePolygonal::ComputeVertexNormals() {
    for (QorPolyVertex& vertex : vertices_)
        vertex.normal = QorVector(0.0, 0.0, 0.0, 0.0);
    for (const QorPolyTriangle& triangle : triangles_) {
        for (int32_t corner : triangle.vertices)
            vertices_[static_cast<size_t>(corner)].normal.AddTo(triangle.normal);
    }
    for (QorPolyVertex& vertex : vertices_) {
        vertex.normal = vertex.normal.Normalized();
        vertex.normal.w = 0.0;
    }
    AverageLinkedVertices();
}

void QorSurfacePolygonal::BuildTriangleEdges() {
    // Room for the most edges there can be, so the list never moves while it grows; the pages a
    // mesh leaves unused are never touched (past the last large page it writes into).
    std::vector<QorPolyEdge> edges;
    edges.reserve(triangles_.size() * 3);
    QorLargePages::Prefer(edges.data(), edges.capacity() * sizeof(QorPolyEdge));
    QorPolyEdgeTable& table = QorPolyEdgeTable::ForThisThread();
    table.Reset(GetVertexCount(), &edges);
    for (const QorPolyTriangle& triangle : triangles_) {
        int32_t s[3];
        QorPolySortCorners(triangle.vertices, s);
        table.Add(s[0], s[1]);
        table.Add(s[1], s[2]);
        table.Add(s[0], s[2]);
    }
    triangleEdges_ = std::move(edges);
}

void QorSurfacePolygonal::BuildFaceEdges() {
    std::vector<QorPolyEdge> edges;
    edges.reserve(faces_.size() * 4);
    QorLargePages::Prefer(edges.data(), edges.capacity() * sizeof(QorPolyEdge));
    QorPolyEdgeTable& table = QorPolyEdgeTable::ForThisThread();
    table.Reset(GetVertexCount(), &edges);
    for (const QorPolyFace& face : faces_) {
        const int32_t* v = face.vertices;
        if (face.IsQuad()) {
            table.Add(v[0], v[1]);
            table.Add(v[1], v[2]);
            table.Add(v[2], v[3]);
            table.Add(v[3], v[0]);
        } else {
            table.Add(v[0], v[1]);
            table.Add(v[1], v[2]);
            table.Add(v[2], v[0]);
        }
    }
    faceEdges_ = std::move(edges);
}

void QorSurfacePolygonal::BuildEdges() {
    BuildTriangleEdges();
    BuildFaceEdges();
}

void QorSurfacePolygonal::UpdateMesh(int32_t volumeType) {
    ComputeTriangleNormals();
    BuildTriangleEdges();
    BuildFaceEdges();
    GetBoundingVolume()->SetFromBox(volumeType, GetBoundingBox(MatrixIdentity()));
}

double QorSurfacePolygonal::GetTriangleArea(int32_t triangle) const {
    if (!InRange(triangle, triangles_.size()))
        return 0.0;
    const QorPolyTriangle& t = triangles_[static_cast<size_t>(triangle)];
    const QorVector& p0 = vertices_[static_cast<size_t>(t.vertices[0])].position;
    const QorVector& p1 = vertices_[static_cast<size_t>(t.vertices[1])].position;
    const QorVector& p2 = vertices_[static_cast<size_t>(t.vertices[2])].position;
    const double a = QorVector::Subtract(p1, p0).Length();
    const double b = QorVector::Subtract(p2, p1).Length();
    const double c = QorVector::Subtract(p0, p2).Length();
    const double s = (a + b + c) / 2.0;
    // Rounding makes the product of a sliver slightly negative; its area is 0, not NaN.
    const double product = s * (s - a) * (s - b) * (s - c);
    return product > 0.0 ? std::sqrt(product) : 0.0;
}

double QorSurfacePolygonal::GetLongestTriangleEdge() const {
    double longest = 0.0;
    for (const QorPolyTriangle& t : triangles_) {
        for (int i = 0; i < 3; ++i) {
            const QorVector& a = vertices_[static_cast<size_t>(t.vertices[i])].position;
            const QorVector& b = vertices_[static_cast<size_t>(t.vertices[(i + 1) % 3])].position;
            longest = std::max(longest, QorVector::Subtract(b, a).Length());
        }
    }
    return longest;
}

// --- Selection and deletion ---

void QorSurfacePolygonal::ClearSelection() {
    for (QorPolyVertex& vertex : vertices_)
        vertex.flags &= ~QorPolyVertex::kFlagSelected;
    for (QorPolyTriangle& triangle : triangles_)
        triangle.flags &= ~QorPolyTriangle::kFlagSelected;
    for (QorPolyFace& face : faces_)
        face.flags &= ~QorPolyFace::kFlagSelected;
    for (QorPolyEdge& edge : triangleEdges_)
        edge.flags &= ~QorPolyEdge::kFlagSelected;
    for (QorPolyEdge& edge : faceEdges_)
        edge.flags &= ~QorPolyEdge::kFlagSelected;
}

void QorSurfacePolygonal::SelectOrphanVertices(bool includeEdges) {
    auto mark = [this](int32_t v) { vertices_[static_cast<size_t>(v)].flags |= QorPolyVertex::kFlagMark; };
    for (const QorPolyTriangle& triangle : triangles_) {
        if ((triangle.flags & QorPolyTriangle::kFlagSelected) == 0) {
            for (int32_t corner : triangle.vertices)
                mark(corner);
        }
    }
    for (const QorPolyFace& face : faces_) {
        if ((face.flags & QorPolyFace::kFlagSelected) == 0) {
            for (int i = 0; i < (face.IsQuad() ? 4 : 3); ++i)
                mark(face.vertices[i]);
        }
    }
    if (includeEdges) {
        for (const std::vector<QorPolyEdge>* edges : {&triangleEdges_, &faceEdges_}) {
            for (const QorPolyEdge& edge : *edges) {
                if ((edge.flags & QorPolyEdge::kFlagSelected) == 0) {
                    mark(edge.vertices[0]);
                    mark(edge.vertices[1]);
                }
            }
        }
    }
    for (QorPolyVertex& vertex : vertices_) {
        if ((vertex.flags & QorPolyVertex::kFlagMark) != 0)
            vertex.flags &= ~QorPolyVertex::kFlagMark;
        else
            vertex.flags |= QorPolyVertex::kFlagSelected;
    }
}

void QorSurfacePolygonal::SelectDegenerateTriangles() {
    for (QorPolyTriangle& triangle : triangles_) {
        if ((triangle.flags & QorPolyTriangle::kFlagSelected) != 0)
            continue;
        const int32_t* v = triangle.vertices;
        bool degenerate = v[0] == v[1] || v[1] == v[2] || v[0] == v[2];
        if (!degenerate) {
            const QorVector& p0 = vertices_[static_cast<size_t>(v[0])].position;
            const QorVector& p1 = vertices_[static_cast<size_t>(v[1])].position;
            const QorVector& p2 = vertices_[static_cast<size_t>(v[2])].position;
            const QorVector side1 = QorVector::Subtract(p1, p0).Normalized();
            const QorVector side2 = QorVector::Subtract(p2, p1).Normalized();
            // The normalised cross product has length 1 unless the sides are exactly parallel or
            // of length zero, so thin but valid triangles are not taken.
            degenerate = QorVector::Cross(side1, side2).Normalized().Length() < 0.5;
        }
        if (degenerate)
            triangle.flags |= QorPolyTriangle::kFlagSelected;
    }
}

void QorSurfacePolygonal::SplitPartlySelectedQuads() {
    auto selected = [this](int32_t t) {
        return (triangles_[static_cast<size_t>(t)].flags & QorPolyTriangle::kFlagSelected) != 0;
    };
    for (QorPolyFace& face : faces_) {
        if (!face.IsQuad())
            continue;
        const bool first = selected(face.triangles[0]);
        const bool second = selected(face.triangles[1]);
        if (first == second)
            continue;
        const int32_t kept = first ? face.triangles[1] : face.triangles[0];
        const QorPolyTriangle& triangle = triangles_[static_cast<size_t>(kept)];
        face.type = QorPolyFace::kTypeTriangle;
        face.vertices[0] = triangle.vertices[0];
        face.vertices[1] = triangle.vertices[1];
        face.vertices[2] = triangle.vertices[2];
        face.triangles[0] = kept;
    }
}

void QorSurfacePolygonal::SelectElementsOfSelectedVertices() {
    auto vertexSelected = [this](int32_t v) {
        return (vertices_[static_cast<size_t>(v)].flags & QorPolyVertex::kFlagSelected) != 0;
    };
    for (QorPolyTriangle& triangle : triangles_) {
        for (int32_t corner : triangle.vertices) {
            if (vertexSelected(corner))
                triangle.flags |= QorPolyTriangle::kFlagSelected;
        }
    }
    for (QorPolyFace& face : faces_) {
        QorPolyTriangle& first = triangles_[static_cast<size_t>(face.triangles[0])];
        if (face.IsQuad()) {
            QorPolyTriangle& second = triangles_[static_cast<size_t>(face.triangles[1])];
            if (((first.flags | second.flags) & QorPolyTriangle::kFlagSelected) != 0) {
                face.flags |= QorPolyFace::kFlagSelected;
                first.flags |= QorPolyTriangle::kFlagSelected;
                second.flags |= QorPolyTriangle::kFlagSelected;
            }
        } else if ((first.flags & QorPolyTriangle::kFlagSelected) != 0) {
            face.flags |= QorPolyFace::kFlagSelected;
        }
    }
    for (std::vector<QorPolyEdge>* edges : {&triangleEdges_, &faceEdges_}) {
        for (QorPolyEdge& edge : *edges) {
            if (vertexSelected(edge.vertices[0]) || vertexSelected(edge.vertices[1]))
                edge.flags |= QorPolyEdge::kFlagSelected;
        }
    }
}

namespace {

template <typename Record> void MapKind(const std::vector<Record>& records, std::vector<int32_t>& map, int32_t& count) {
    map.assign(records.size(), -1);
    count = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if ((records[i].flags & 0x1u) == 0)
            map[i] = count++;
    }
}

} // namespace

void QorSurfacePolygonal::BuildIndexMap(QorPolyIndexMap& map) const {
    MapKind(vertices_, map.maps[QorPolyIndexMap::kVertices], map.counts[QorPolyIndexMap::kVertices]);
    MapKind(triangles_, map.maps[QorPolyIndexMap::kTriangles], map.counts[QorPolyIndexMap::kTriangles]);
    MapKind(faces_, map.maps[QorPolyIndexMap::kFaces], map.counts[QorPolyIndexMap::kFaces]);
    MapKind(triangleEdges_, map.maps[QorPolyIndexMap::kTriangleEdges], map.counts[QorPolyIndexMap::kTriangleEdges]);
    MapKind(faceEdges_, map.maps[QorPolyIndexMap::kFaceEdges], map.counts[QorPolyIndexMap::kFaceEdges]);
}

void QorSurfacePolygonal::ApplyIndexMap(const QorPolyIndexMap& map) {
    using Map = QorPolyIndexMap;
    for (int32_t v = 0; v < GetVertexCount(); ++v) {
        if (map.Map(Map::kVertices, v) < 0)
            UnlinkVertex(v);
    }
    // Fresh lists as large as the old ones: advised for large pages before they are filled.
    const auto fresh = [](auto& list, int32_t count) {
        QorLargePages::Reserve(list, Size(count));
        list.resize(Size(count));
    };
    std::vector<QorPolyVertex> vertices;
    std::vector<QorPolyTriangle> triangles;
    std::vector<QorPolyFace> faces;
    std::vector<QorPolyEdge> triangleEdges;
    std::vector<QorPolyEdge> faceEdges;
    fresh(vertices, map.counts[Map::kVertices]);
    fresh(triangles, map.counts[Map::kTriangles]);
    fresh(faces, map.counts[Map::kFaces]);
    fresh(triangleEdges, map.counts[Map::kTriangleEdges]);
    fresh(faceEdges, map.counts[Map::kFaceEdges]);
    auto place = [](auto& target, int32_t index) { return InRange(index, target.size()); };

    for (int32_t i = 0; i < GetVertexCount(); ++i) {
        const int32_t to = map.Map(Map::kVertices, i);
        if (!place(vertices, to))
            continue;
        QorPolyVertex vertex = vertices_[static_cast<size_t>(i)];
        if (vertex.next != -1)
            vertex.next = map.Map(Map::kVertices, vertex.next);
        vertices[static_cast<size_t>(to)] = vertex;
    }
    for (int32_t i = 0; i < GetTriangleCount(); ++i) {
        const int32_t to = map.Map(Map::kTriangles, i);
        if (!place(triangles, to))
            continue;
        QorPolyTriangle triangle = triangles_[static_cast<size_t>(i)];
        for (int32_t& corner : triangle.vertices)
            corner = map.Map(Map::kVertices, corner);
        triangles[static_cast<size_t>(to)] = triangle;
    }
    for (int32_t i = 0; i < GetFaceCount(); ++i) {
        const int32_t to = map.Map(Map::kFaces, i);
        if (!place(faces, to))
            continue;
        QorPolyFace face = faces_[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k)
            face.vertices[k] = map.Map(Map::kVertices, face.vertices[k]);
        face.triangles[0] = map.Map(Map::kTriangles, face.triangles[0]);
        if (face.IsQuad()) {
            face.vertices[3] = map.Map(Map::kVertices, face.vertices[3]);
            face.triangles[1] = map.Map(Map::kTriangles, face.triangles[1]);
        }
        faces[static_cast<size_t>(to)] = face;
    }
    auto copyEdges = [&](const std::vector<QorPolyEdge>& from, std::vector<QorPolyEdge>& into, int kind) {
        for (int32_t i = 0; i < static_cast<int32_t>(from.size()); ++i) {
            const int32_t to = map.Map(kind, i);
            if (!place(into, to))
                continue;
            QorPolyEdge edge = from[static_cast<size_t>(i)];
            edge.vertices[0] = map.Map(Map::kVertices, edge.vertices[0]);
            edge.vertices[1] = map.Map(Map::kVertices, edge.vertices[1]);
            into[static_cast<size_t>(to)] = edge;
        }
    };
    copyEdges(triangleEdges_, triangleEdges, Map::kTriangleEdges);
    copyEdges(faceEdges_, faceEdges, Map::kFaceEdges);

    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    faces_ = std::move(faces);
    triangleEdges_ = std::move(triangleEdges);
    faceEdges_ = std::move(faceEdges);
}

void QorSurfacePolygonal::DeleteSelected() {
    SelectElementsOfSelectedVertices();
    QorPolyIndexMap map;
    BuildIndexMap(map);
    ApplyIndexMap(map);
    map.Free();
}

// --- Rings ---

int32_t QorSurfacePolygonal::FindPredecessor(int32_t v) const {
    int32_t current = v;
    for (int32_t steps = 0; steps < RingWalkLimit(); ++steps) {
        const int32_t next = vertices_[static_cast<size_t>(current)].next;
        if (next == v)
            return current;
        if (!IsVertex(next))
            return -1;
        current = next;
    }
    return -1;
}

void QorSurfacePolygonal::LinkVertices(int32_t v, int32_t w) {
    if (!IsVertex(v) || !IsVertex(w) || AreVerticesLinked(v, w))
        return;
    QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
    int32_t p = w;
    if (vertices_[static_cast<size_t>(w)].next != -1) {
        p = FindPredecessor(w);
        if (p < 0)
            return;
    }
    QorPolyVertex& predecessor = vertices_[static_cast<size_t>(p)];
    if (vertex.next == -1) {
        vertex.next = w;
        predecessor.next = v;
    } else {
        predecessor.next = vertex.next;
        vertex.next = w;
    }
    vertex.flags |= QorPolyVertex::kFlagLinked;
    predecessor.flags |= QorPolyVertex::kFlagLinked;
}

void QorSurfacePolygonal::UnlinkVertex(int32_t v) {
    if (!IsVertex(v))
        return;
    QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
    if (vertex.next == -1)
        return;
    const int32_t p = FindPredecessor(v);
    if (p >= 0 && p != v) {
        QorPolyVertex& predecessor = vertices_[static_cast<size_t>(p)];
        predecessor.next = vertex.next;
        if (predecessor.next == p) {
            predecessor.next = -1;
            predecessor.flags &= ~QorPolyVertex::kFlagLinked;
        }
    }
    vertex.next = -1;
    vertex.flags &= ~QorPolyVertex::kFlagLinked;
}

void QorSurfacePolygonal::ClearRing(int32_t v) {
    // Every member visited loses its link, so the walk ends however the ring is shaped.
    while (IsVertex(v)) {
        QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
        const int32_t next = vertex.next;
        vertex.next = -1;
        vertex.flags &= ~QorPolyVertex::kFlagLinked;
        v = next;
    }
}

bool QorSurfacePolygonal::AreVerticesLinked(int32_t a, int32_t b) const {
    if (a == b)
        return true;
    if (!IsVertex(a))
        return false;
    int32_t current = vertices_[static_cast<size_t>(a)].next;
    for (int32_t steps = 0; steps < RingWalkLimit() && IsVertex(current) && current != a; ++steps) {
        if (current == b)
            return true;
        current = vertices_[static_cast<size_t>(current)].next;
    }
    return false;
}

int32_t QorSurfacePolygonal::GetLinkedVertexCount(int32_t v) const {
    if (!IsVertex(v))
        return 0;
    const int32_t limit = LinkedCountLimit(vertices_.size());
    int32_t count = 1;
    int32_t current = vertices_[static_cast<size_t>(v)].next;
    while (IsVertex(current) && current != v && count < limit) {
        ++count;
        current = vertices_[static_cast<size_t>(current)].next;
    }
    return count;
}

int32_t QorSurfacePolygonal::GetLinkedVertex(int32_t v, int32_t n) const {
    if (!IsVertex(v) || n < 0)
        return -1;
    int32_t current = v;
    for (int32_t i = 0; i < n; ++i) {
        current = vertices_[static_cast<size_t>(current)].next;
        if (!IsVertex(current) || current == v || i >= RingWalkLimit())
            return -1;
    }
    return current;
}

void QorSurfacePolygonal::AverageLinkedVertices() {
    // Each vertex's successor side by side, read on the pool: a ring's walk through the records
    // meets a fresh line of memory at every step.
    std::vector<int32_t> successor(vertices_.size());
    QorParallel::For(vertices_.size(), kParallelGrain, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v)
            successor[v] = vertices_[v].next;
    });
    if (!SuccessorsAreCycles(successor)) {
        // Links that are not plain cycles (a hand-made mesh): walked as they lead.
        // Each ring is averaged once, from its first member, so that all its members take exactly the
        // same values.
        std::vector<uint8_t> done(vertices_.size(), 0);
        for (int32_t i = 0; i < GetVertexCount(); ++i) {
            if (done[static_cast<size_t>(i)] != 0)
                continue;
            const int32_t n = GetLinkedVertexCount(i);
            QorVector position(0.0, 0.0, 0.0, 0.0);
            QorVector normal(0.0, 0.0, 0.0, 0.0);
            int32_t member = i;
            for (int32_t k = 0; k < n; ++k) {
                position.AddTo(vertices_[static_cast<size_t>(member)].position);
                normal.AddTo(vertices_[static_cast<size_t>(member)].normal);
                member = vertices_[static_cast<size_t>(member)].next;
            }
            position = QorVector::Divide(position, n);
            position.w = 1.0;
            normal = normal.Normalized();
            normal.w = 0.0;
            member = i;
            for (int32_t k = 0; k < n; ++k) {
                QorPolyVertex& vertex = vertices_[static_cast<size_t>(member)];
                if (n > 1)
                    vertex.position = position;
                vertex.normal = normal;
                done[static_cast<size_t>(member)] = 1;
                member = vertex.next;
            }
        }
        return;
    }
    // A vertex in no ring takes its own normal made unit, apart from every other: on the pool.
    QorParallel::For(vertices_.size(), kParallelGrain, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) {
            if (successor[v] != -1)
                continue;
            QorPolyVertex& vertex = vertices_[v];
            QorVector normal(0.0, 0.0, 0.0, 0.0);
            normal.AddTo(vertex.normal);
            normal = normal.Normalized();
            normal.w = 0.0;
            vertex.normal = normal;
        }
    });
    // The walk below, ring by ring on a copy of each ring's members in ring order: a pole's ring
    // of a million members is averaged in windows of a sixteenth of the vertices. A large ring
    // whose members' indices lie close together (a pole's) has its records read and written in
    // index order, one pass through them, rather than scattered in ring order.
    const int32_t count = GetVertexCount();
    const int32_t limit = LinkedCountLimit(vertices_.size());
    std::vector<uint8_t> done(vertices_.size(), 0);
    std::vector<int32_t> members;
    std::vector<int32_t> byIndex;
    std::vector<QorVector> positions;
    std::vector<QorVector> normals;
    // Which slots of the ring at hand its windows have averaged.
    std::vector<uint8_t> averaged;
    AveragedRuns runs;
    std::vector<int32_t> slot(vertices_.size(), 0);
    // Which vertices belong to the ring at hand, for the rings read in index order.
    std::vector<uint8_t> inRing;
    // Calls visit(v) for each of a ring's members, on the pool: each member's record and slot are
    // its own, and a pole's million lie far apart.
    auto overMembers = [&](const std::vector<int32_t>& list, const auto& visit) {
        if (list.size() <= kParallelGrain) {
            // Most rings are a few members: no hand-over to the pool at all.
            for (const int32_t v : list)
                visit(v);
            return;
        }
        QorParallel::For(list.size(), kParallelGrain, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k)
                visit(list[k]);
        });
    };
    for (int32_t i = 0; i < count; ++i) {
        if (done[static_cast<size_t>(i)] != 0 || successor[static_cast<size_t>(i)] == -1)
            continue;
        // i is the ring's lowest member: no window of it has been averaged yet.
        members.clear();
        int32_t member = i;
        int32_t highest = i;
        do {
            slot[static_cast<size_t>(member)] = static_cast<int32_t>(members.size());
            members.push_back(member);
            highest = std::max(highest, member);
            member = successor[static_cast<size_t>(member)];
        } while (member != i);
        const auto size = static_cast<int32_t>(members.size());
        const int32_t n = std::min(size, limit);
        // The members in index order, read off by one pass over the indices from i: no sort of a
        // million. Made for a large ring whose indices lie close, and for the windows of any ring
        // longer than n, which start in that order.
        const bool inOrder = size >= kDenseRing && int64_t{highest} - i < 4 * int64_t{size};
        byIndex.clear();
        if (inOrder || size > limit) {
            inRing.resize(vertices_.size(), 0);
            for (const int32_t m : members)
                inRing[static_cast<size_t>(m)] = 1;
            for (int32_t v = i; v <= highest; ++v) {
                if (inRing[static_cast<size_t>(v)] != 0) {
                    byIndex.push_back(v);
                    inRing[static_cast<size_t>(v)] = 0;
                }
            }
        }
        if (inOrder) {
            // Members of one value take the mean of n copies of it, whatever their order: the two
            // zeros added to 0 give 0, and equal values of any other kind are the same bits. Their
            // windows are then as the walk below makes them (see there), and the ring order unread.
            const QorVector value = vertices_[static_cast<size_t>(i)].position;
            const QorVector normalValue = vertices_[static_cast<size_t>(i)].normal;
            bool one = true;
            for (const int32_t v : byIndex) {
                const QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
                if (!SameValue(vertex.position, value) || !SameValue(vertex.normal, normalValue)) {
                    one = false;
                    break;
                }
            }
            if (one) {
                QorVector position(0.0, 0.0, 0.0, 0.0);
                QorVector normal(0.0, 0.0, 0.0, 0.0);
                for (int32_t k = 0; k < n; ++k) {
                    position.AddTo(value);
                    normal.AddTo(normalValue);
                }
                position = QorVector::Divide(position, n);
                position.w = 1.0;
                normal = normal.Normalized();
                normal.w = 0.0;
                if (size <= limit || (SameValue(position, value) && SameValue(normal, normalValue))) {
                    overMembers(byIndex, [&](int32_t v) {
                        QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
                        vertex.position = position;
                        vertex.normal = normal;
                        done[static_cast<size_t>(v)] = 1;
                    });
                    continue;
                }
            }
        }
        positions.resize(members.size());
        normals.resize(members.size());
        // Each member's slot is its own.
        overMembers(inOrder ? byIndex : members, [&](int32_t v) {
            const QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
            positions[static_cast<size_t>(slot[static_cast<size_t>(v)])] = vertex.position;
            normals[static_cast<size_t>(slot[static_cast<size_t>(v)])] = vertex.normal;
        });
        averaged.assign(members.size(), 0);
        // A ring longer than its windows keeps what they average as runs until all are done.
        const bool windowed = size > limit;
        runs.Clear();
        // Averages the n members from slot `from` on in ring order, and marks them averaged. The
        // sums run through the slots in ring order, wrapping round to slot 0. Returns the mean.
        auto averageWindow = [&](int32_t from) {
            QorVector position(0.0, 0.0, 0.0, 0.0);
            QorVector normal(0.0, 0.0, 0.0, 0.0);
            const int32_t first = std::min(n, size - from);
            if (windowed) {
                runs.Sum(from, from + first, positions, normals, position, normal);
                runs.Sum(0, n - first, positions, normals, position, normal);
            } else {
                for (int32_t s = from; s < from + first; ++s) {
                    position.AddTo(positions[static_cast<size_t>(s)]);
                    normal.AddTo(normals[static_cast<size_t>(s)]);
                }
                for (int32_t s = 0; s < n - first; ++s) {
                    position.AddTo(positions[static_cast<size_t>(s)]);
                    normal.AddTo(normals[static_cast<size_t>(s)]);
                }
            }
            position = QorVector::Divide(position, n);
            position.w = 1.0;
            normal = normal.Normalized();
            normal.w = 0.0;
            if (windowed) {
                runs.Fill(from, from + first, position, normal);
                runs.Fill(0, n - first, position, normal);
            }
            auto fill = [&](size_t b, size_t e) {
                if (!windowed) {
                    if (n > 1)
                        std::fill(positions.begin() + static_cast<std::ptrdiff_t>(b),
                                  positions.begin() + static_cast<std::ptrdiff_t>(e), position);
                    std::fill(normals.begin() + static_cast<std::ptrdiff_t>(b),
                              normals.begin() + static_cast<std::ptrdiff_t>(e), normal);
                }
                std::fill(averaged.begin() + static_cast<std::ptrdiff_t>(b),
                          averaged.begin() + static_cast<std::ptrdiff_t>(e), uint8_t{1});
            };
            for (const auto& [begin, end] : {std::pair{from, from + first}, std::pair{0, n - first}}) {
                const auto b = static_cast<size_t>(begin);
                const auto e = static_cast<size_t>(end);
                if (e - b <= kParallelGrain) {
                    fill(b, e);
                    continue;
                }
                // A pole's window is a sixteenth of the vertices: filled on the pool.
                QorParallel::For(e - b, kParallelGrain, [&](size_t low, size_t high) { fill(b + low, b + high); });
            }
            return std::pair{position, normal};
        };
        // The first window starts at i, slot 0; when the ring is no longer, it holds the whole ring.
        const bool oneValue = windowed && HoldsOneValue(positions) && HoldsOneValue(normals);
        const QorVector value = positions[0];
        const QorVector normal = normals[0];
        const auto [mean, meanNormal] = averageWindow(0);
        if (oneValue && SameValue(mean, value) && SameValue(meanNormal, normal)) {
            // Members of one value whose mean gives that value back: every later window, whatever
            // members it starts from and whichever of them earlier windows averaged, sums n equal
            // values in turn (the two zeros added to 0 give 0) and so gives the first one's mean.
            runs.Fill(n, size, mean, meanNormal);
        } else if (windowed) {
            // The windows start at the members not yet averaged, in index order.
            for (const int32_t start : byIndex) {
                if (averaged[static_cast<size_t>(slot[static_cast<size_t>(start)])] == 0)
                    averageWindow(slot[static_cast<size_t>(start)]);
            }
        }
        runs.WriteTo(positions, normals, kParallelGrain);
        // Every member is averaged by now.
        auto store = [&](int32_t v) {
            QorPolyVertex& vertex = vertices_[static_cast<size_t>(v)];
            vertex.position = positions[static_cast<size_t>(slot[static_cast<size_t>(v)])];
            vertex.normal = normals[static_cast<size_t>(slot[static_cast<size_t>(v)])];
            done[static_cast<size_t>(v)] = 1;
        };
        overMembers(inOrder ? byIndex : members, store);
    }
}

// --- Joining ---

void QorSurfacePolygonal::Append(const QorSurfacePolygonal& other) {
    AppendRecords(other);
    FinishAppend();
}

void QorSurfacePolygonal::AppendAll(const std::vector<const QorSurfacePolygonal*>& others) {
    size_t vertices = vertices_.size(), triangles = triangles_.size(), faces = faces_.size();
    size_t triangleEdges = triangleEdges_.size(), faceEdges = faceEdges_.size();
    for (const QorSurfacePolygonal* other : others) {
        vertices += other->vertices_.size();
        triangles += other->triangles_.size();
        faces += other->faces_.size();
        triangleEdges += other->triangleEdges_.size();
        faceEdges += other->faceEdges_.size();
    }
    QorLargePages::Reserve(vertices_, vertices);
    QorLargePages::Reserve(triangles_, triangles);
    QorLargePages::Reserve(faces_, faces);
    QorLargePages::Reserve(triangleEdges_, triangleEdges);
    QorLargePages::Reserve(faceEdges_, faceEdges);
    for (const QorSurfacePolygonal* other : others)
        AppendRecords(*other);
    FinishAppend();
}

std::unique_ptr<QorSurfacePolygonal> QorSurfacePolygonal::Join(const std::vector<const QorSurfacePolygonal*>& parts) {
    if (parts.empty())
        return nullptr;
    std::unique_ptr<QorSurfacePolygonal> joined(parts.front()->Clone());
    if (parts.size() > 1)
        joined->AppendAll(std::vector<const QorSurfacePolygonal*>(parts.begin() + 1, parts.end()));
    return joined;
}

void QorSurfacePolygonal::AppendRecords(const QorSurfacePolygonal& other) {
    if (&other == this) {
        // Appending the mesh to itself would read what it writes: from a copy.
        QorSurfacePolygonal copy(GetSurfaceInfoList());
        copy.vertices_ = vertices_;
        copy.triangles_ = triangles_;
        copy.faces_ = faces_;
        copy.triangleEdges_ = triangleEdges_;
        copy.faceEdges_ = faceEdges_;
        AppendRecords(copy);
        return;
    }
    const int32_t vertexShift = GetVertexCount();
    const int32_t triangleShift = GetTriangleCount();
    // Each array grows once and is written in place; the caller may have reserved for all.
    const auto grow = [](auto& to, const auto& from) {
        const size_t at = to.size();
        to.insert(to.end(), from.begin(), from.end());
        return to.begin() + static_cast<std::ptrdiff_t>(at);
    };
    for (auto vertex = grow(vertices_, other.vertices_); vertex != vertices_.end(); ++vertex) {
        if (vertex->next != -1)
            vertex->next += vertexShift;
    }
    for (auto triangle = grow(triangles_, other.triangles_); triangle != triangles_.end(); ++triangle) {
        for (int32_t& corner : triangle->vertices)
            corner += vertexShift;
    }
    for (auto face = grow(faces_, other.faces_); face != faces_.end(); ++face) {
        for (int k = 0; k < 3; ++k)
            face->vertices[k] += vertexShift;
        face->triangles[0] += triangleShift;
        if (face->IsQuad()) {
            face->vertices[3] += vertexShift;
            face->triangles[1] += triangleShift;
        }
    }
    for (auto edge = grow(triangleEdges_, other.triangleEdges_); edge != triangleEdges_.end(); ++edge) {
        edge->vertices[0] += vertexShift;
        edge->vertices[1] += vertexShift;
    }
    for (auto edge = grow(faceEdges_, other.faceEdges_); edge != faceEdges_.end(); ++edge) {
        edge->vertices[0] += vertexShift;
        edge->vertices[1] += vertexShift;
    }
}

void QorSurfacePolygonal::FinishAppend() {
    QorBoundingVolume* volume = GetBoundingVolume();
    volume->SetFromBox(volume->GetType(), GetBoundingBox(MatrixIdentity()));
    SetGeometryChanged(true);
    SetSecondChanged(true);
}
