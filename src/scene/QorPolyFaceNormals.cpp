#include "scene/QorPolyFaceNormals.h"

#include "platform/QorParallelFor.h"
#include "scene/QorPolySortedCorners.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

namespace {

constexpr uint8_t kPolyFaceNormalsMoved = 0x1;
constexpr uint8_t kPolyFaceNormalsTouched = 0x2;
constexpr uint8_t kPolyFaceNormalsRingDone = 0x4;
// The vertex has a ring link: only those are walked for rings, without reading every record again.
constexpr uint8_t kPolyFaceNormalsLinked = 0x8;

// How far ahead the loops over spread elements ask for the records they will read.
constexpr size_t kPolyFaceNormalsAhead = 16;

// The scans cut their range into blocks of this size whatever the thread count, so the lists
// they join in block order come out the same on one thread and on eight.
constexpr size_t kScanBlock = 32768;
// The per-element steps: below this a loop is not worth handing to the pool.
constexpr size_t kPolyFaceNormalsGrain = 4096;

// The indices in [0, count) that keep accepts, ascending: each block lists its own, the lists are
// joined in block order.
template <typename Keep>
void List(size_t count, std::vector<std::vector<int32_t>>& blocks, std::vector<int32_t>& to, const Keep& keep) {
    QorParallel::ListInOrder(count, kScanBlock, blocks, to, [&](size_t i, std::vector<int32_t>& list) {
        if (keep(i))
            list.push_back(static_cast<int32_t>(i));
    });
}

// Marks v and every other member of its ring with value (and kPolyFaceNormalsLinked when v has a ring link).
void PolyFaceNormalsMarkRing(const QorSurfacePolygonal& surface, int32_t v, uint8_t* marks, uint8_t value) {
    // A vertex marked so already had its ring marked with it: its record (a cache miss away) is
    // not read again.
    if ((marks[static_cast<size_t>(v)] & value) == value)
        return;
    const auto& vertices = surface.GetVertices();
    // Most vertices are in no ring: no walk.
    if (vertices[static_cast<size_t>(v)].next < 0) {
        marks[static_cast<size_t>(v)] |= value;
        return;
    }
    const int32_t n = surface.GetLinkedVertexCount(v);
    const auto linked = static_cast<uint8_t>(value | kPolyFaceNormalsLinked);
    int32_t member = v;
    for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < vertices.size(); ++k) {
        marks[static_cast<size_t>(member)] |= linked;
        member = vertices[static_cast<size_t>(member)].next;
    }
}

} // namespace

void QorPolyFaceNormals::BuildTable(const QorSurfacePolygonal& surface) {
    const auto& triangles = surface.GetTriangles();
    const size_t count = surface.GetVertices().size();
    const size_t triangleCount = triangles.size();
    tableCorners_.resize(triangleCount * 3);
    int32_t* corners = tableCorners_.data();
    QorParallel::For(triangleCount, kPolyFaceNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t)
            QorPolySortCorners(triangles[t].vertices, corners + 3 * t);
    });
    const auto inside = [count](int32_t v) { return v >= 0 && static_cast<size_t>(v) < count; };
    // Counts, their running sums as starts, then each start moved on past its vertex's triangles
    // while they are filled in ascending order; shifted back, they are the starts again.
    offsets_.assign(count + 1, 0);
    int32_t* offsets = offsets_.data();
    for (size_t k = 0; k < triangleCount * 3; ++k)
        if (inside(corners[k]))
            ++offsets[static_cast<size_t>(corners[k]) + 1];
    for (size_t v = 0; v < count; ++v)
        offsets[v + 1] += offsets[v];
    incidence_.resize(static_cast<size_t>(offsets[count]));
    int32_t* incidence = incidence_.data();
    for (size_t t = 0; t < triangleCount; ++t)
        for (size_t j = 0; j < 3; ++j) {
            const int32_t v = corners[3 * t + j];
            if (inside(v))
                incidence[offsets[static_cast<size_t>(v)]++] = static_cast<int32_t>(t);
        }
    for (size_t v = count; v > 0; --v)
        offsets[v] = offsets[v - 1];
    offsets[0] = 0;
}

void QorPolyFaceNormals::Clear() {
    triangles_.clear();
    vertices_.clear();
    movedRings_.clear();
    rings_.clear();
    ringMoved_.clear();
}

void QorPolyFaceNormals::Begin(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
                               const std::vector<int32_t>& turned) {
    try {
        BeginKept(surface, moved, turned);
    } catch (...) {
        // A table or marks left half made would be taken as fitting by the next edit.
        Drop();
        throw;
    }
}

void QorPolyFaceNormals::Drop() {
    Clear();
    std::vector<uint8_t>().swap(marks_);
    tableCorners_.clear();
    offsets_.clear();
    incidence_.clear();
}

void QorPolyFaceNormals::BeginKept(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
                                   const std::vector<int32_t>& turned) {
    Clear();
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    const size_t count = vertices.size();
    if (marks_.size() != count)
        marks_.assign(count, 0);
    uint8_t* marks = marks_.data();
    const auto inside = [count](int32_t v) { return v >= 0 && static_cast<size_t>(v) < count; };
    // A moved vertex is rewritten too, even one that no triangle uses.
    for (int32_t v : moved)
        if (inside(v))
            PolyFaceNormalsMarkRing(surface, v, marks, kPolyFaceNormalsMoved | kPolyFaceNormalsTouched);
    for (int32_t v : turned)
        if (inside(v))
            PolyFaceNormalsMarkRing(surface, v, marks, kPolyFaceNormalsTouched);
    // The one scan of the triangles: those with a moved corner, and whether the kept table still
    // fits their corners (block by block, each block on one thread).
    const size_t triangleCount = triangles.size();
    const bool tableFits = offsets_.size() == count + 1 && tableCorners_.size() == triangleCount * 3;
    differs_.assign((triangleCount + kScanBlock - 1) / kScanBlock, tableFits ? 0 : 1);
    const int32_t* kept = tableCorners_.data();
    uint8_t* differs = differs_.data();
    const uint8_t movedMark = moved.empty() ? 0 : kPolyFaceNormalsMoved;
    List(triangleCount, blocks_, triangles_, [&](size_t t) {
        const int32_t* c = triangles[t].vertices;
        if (tableFits) {
            int32_t sorted[3];
            QorPolySortCorners(c, sorted);
            const int32_t* k = kept + 3 * t;
            if (((sorted[0] ^ k[0]) | (sorted[1] ^ k[1]) | (sorted[2] ^ k[2])) != 0)
                differs[t / kScanBlock] = 1;
        }
        return ((marks[static_cast<size_t>(c[0])] | marks[static_cast<size_t>(c[1])] |
                 marks[static_cast<size_t>(c[2])]) &
                movedMark) != 0;
    });
    if (std::find(differs_.begin(), differs_.end(), uint8_t{1}) != differs_.end() || (!tableFits && triangleCount == 0))
        BuildTable(surface);
    // The corners of those triangles, from the table's compact copy of them; a byte per vertex.
    for (int32_t t : triangles_) {
        const int32_t* c = &tableCorners_[static_cast<size_t>(t) * 3];
        marks[static_cast<size_t>(c[0])] |= kPolyFaceNormalsTouched;
        marks[static_cast<size_t>(c[1])] |= kPolyFaceNormalsTouched;
        marks[static_cast<size_t>(c[2])] |= kPolyFaceNormalsTouched;
    }
    // Ascending, as the whole pass meets them: a scan of a byte per vertex.
    List(count, blocks_, vertices_, [&](size_t v) { return (marks[v] & kPolyFaceNormalsTouched) != 0; });
    // A touched vertex in a ring brings the ring in. Most meshes have few rings: one look at every
    // touched vertex on the pool, and only when one has a ring not walked yet are the rings walked
    // (on one thread, as rings are shared) and the list taken again.
    const QorPolyVertex* records = vertices.data();
    std::atomic<bool> unwalked{false};
    QorParallel::For(vertices_.size(), kPolyFaceNormalsGrain, [&](size_t begin, size_t end) {
        bool any = false;
        for (size_t i = begin; i < end; ++i) {
            if (i + kPolyFaceNormalsAhead < end)
                __builtin_prefetch(&records[static_cast<size_t>(vertices_[i + kPolyFaceNormalsAhead])].next);
            const auto v = static_cast<size_t>(vertices_[i]);
            any |= records[v].next >= 0 && (marks[v] & kPolyFaceNormalsLinked) == 0;
        }
        if (any)
            unwalked.store(true, std::memory_order_relaxed);
    });
    if (unwalked.load()) {
        for (int32_t v : vertices_)
            if (records[static_cast<size_t>(v)].next >= 0 &&
                (marks[static_cast<size_t>(v)] & kPolyFaceNormalsLinked) == 0) {
                marks[static_cast<size_t>(v)] &= static_cast<uint8_t>(~kPolyFaceNormalsTouched);
                PolyFaceNormalsMarkRing(surface, v, marks, kPolyFaceNormalsTouched);
            }
        List(count, blocks_, vertices_, [&](size_t v) { return (marks[v] & kPolyFaceNormalsTouched) != 0; });
    }
    List(count, blocks_, movedRings_, [&](size_t v) { return (marks[v] & kPolyFaceNormalsMoved) != 0; });
    // Rings in the order the whole pass meets them: by their lowest member, which comes first.
    for (int32_t v : vertices_) {
        const uint8_t mark = marks_[static_cast<size_t>(v)];
        if ((mark & kPolyFaceNormalsRingDone) != 0 || (mark & kPolyFaceNormalsLinked) == 0)
            continue;
        const int32_t n = surface.GetLinkedVertexCount(v);
        int32_t member = v;
        uint8_t anyMoved = 0;
        for (int32_t k = 0; k < n && inside(member); ++k) {
            uint8_t& bits = marks_[static_cast<size_t>(member)];
            // Only members in vertices_ are marked: those are what is cleaned below.
            if ((bits & kPolyFaceNormalsTouched) != 0)
                bits |= kPolyFaceNormalsRingDone;
            anyMoved |= bits & kPolyFaceNormalsMoved;
            member = vertices[static_cast<size_t>(member)].next;
        }
        if (n > 1) {
            rings_.push_back(v);
            ringMoved_.push_back(anyMoved);
        }
    }
    // Every marked vertex is in vertices_ (a ring member of a touched vertex is touched).
    QorParallel::For(vertices_.size(), kPolyFaceNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            marks[static_cast<size_t>(vertices_[i])] = 0;
    });
}

void QorPolyFaceNormals::Update(QorSurfacePolygonal& surface) {
    auto& vertices = surface.GetVertices();
    auto& triangles = surface.GetTriangles();
    if (offsets_.size() != vertices.size() + 1)
        return;
    const auto eachMember = [&](int32_t first, auto&& visit) {
        const int32_t n = surface.GetLinkedVertexCount(first);
        int32_t member = first;
        for (int32_t k = 0; k < n; ++k) {
            QorPolyVertex& vertex = vertices[static_cast<size_t>(member)];
            visit(vertex, n);
            member = vertex.next;
        }
    };
    // The rings of moved vertices come together first, so the triangles see where they end up.
    // Rings are apart from each other: each block writes its own.
    QorParallel::For(rings_.size(), 256, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            if (ringMoved_[r] == 0)
                continue;
            QorVector position(0.0, 0.0, 0.0, 0.0);
            eachMember(rings_[r], [&](QorPolyVertex& vertex, int32_t) { position.AddTo(vertex.position); });
            eachMember(rings_[r], [&](QorPolyVertex& vertex, int32_t n) {
                vertex.position = QorVector::Divide(position, n);
                vertex.position.w = 1.0;
            });
        }
    });
    QorParallel::For(triangles_.size(), kPolyFaceNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            // The triangle record two strides ahead, its corners one stride ahead.
            if (k + 2 * kPolyFaceNormalsAhead < end)
                __builtin_prefetch(&triangles[static_cast<size_t>(triangles_[k + 2 * kPolyFaceNormalsAhead])]);
            if (k + kPolyFaceNormalsAhead < end)
                for (int32_t corner : triangles[static_cast<size_t>(triangles_[k + kPolyFaceNormalsAhead])].vertices)
                    __builtin_prefetch(&vertices[static_cast<size_t>(corner)].position);
            QorPolyTriangle& triangle = triangles[static_cast<size_t>(triangles_[k])];
            triangle.normal = QorPolyTriangleNormal(vertices, triangle);
        }
    });
    // Each vertex sums its triangles in index order, as the whole pass does, from the table.
    const int32_t* offsets = offsets_.data();
    const int32_t* incidence = incidence_.data();
    QorParallel::For(vertices_.size(), kPolyFaceNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            // The triangles of the vertex a stride ahead, and its record for the write.
            if (i + kPolyFaceNormalsAhead < end) {
                const auto ahead = static_cast<size_t>(vertices_[i + kPolyFaceNormalsAhead]);
                __builtin_prefetch(&vertices[ahead].normal, 1);
                for (int32_t k = offsets[ahead]; k < offsets[ahead + 1]; ++k)
                    __builtin_prefetch(&triangles[static_cast<size_t>(incidence[k])].normal.z);
            }
            const auto v = static_cast<size_t>(vertices_[i]);
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            for (int32_t k = offsets[v]; k < offsets[v + 1]; ++k) {
                const QorVector& n = triangles[static_cast<size_t>(incidence[k])].normal;
                x += n.x;
                y += n.y;
                z += n.z;
            }
            QorVector normal = QorVector(x, y, z, 0.0).Normalized();
            normal.w = 0.0;
            vertices[v].normal = normal;
        }
    });
    QorParallel::For(rings_.size(), 256, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            QorVector normal(0.0, 0.0, 0.0, 0.0);
            eachMember(rings_[r], [&](QorPolyVertex& vertex, int32_t) { normal.AddTo(vertex.normal); });
            normal = normal.Normalized();
            normal.w = 0.0;
            eachMember(rings_[r], [&](QorPolyVertex& vertex, int32_t) { vertex.normal = normal; });
        }
    });
}
