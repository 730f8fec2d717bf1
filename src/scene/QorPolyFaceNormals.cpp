#include "scene/QorPolyFaceNormals.h"

#include "platform/QorParallelFor.h"
#include "scene/QorSurfacePolygonal.h"

#include <cstddef>

namespace {

constexpr uint8_t kMoved = 0x1;
constexpr uint8_t kTouched = 0x2;
constexpr uint8_t kRingDone = 0x4;
// The vertex has a ring link: only those are walked for rings, without reading every record again.
constexpr uint8_t kLinked = 0x8;

// How far ahead the loops over spread elements ask for the records they will read.
constexpr size_t kAhead = 16;

// The scans cut their range into blocks of this size whatever the thread count, so the lists
// they join in block order come out the same on one thread and on eight.
constexpr size_t kScanBlock = 32768;
// The per-element steps: below this a loop is not worth handing to the pool.
constexpr size_t kGrain = 4096;

// The indices in [0, count) that keep accepts, ascending: each block lists its own, the lists are
// joined in block order.
template <typename Keep>
void List(size_t count, std::vector<std::vector<int32_t>>& blocks, std::vector<int32_t>& to, const Keep& keep) {
    QorParallel::ListInOrder(count, kScanBlock, blocks, to, [&](size_t i, std::vector<int32_t>& list) {
        if (keep(i))
            list.push_back(static_cast<int32_t>(i));
    });
}

// Marks v and every other member of its ring with value (and kLinked when v has a ring link).
void MarkRing(const QorSurfacePolygonal& surface, int32_t v, uint8_t* marks, uint8_t value) {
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
    const auto linked = static_cast<uint8_t>(value | kLinked);
    int32_t member = v;
    for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < vertices.size(); ++k) {
        marks[static_cast<size_t>(member)] |= linked;
        member = vertices[static_cast<size_t>(member)].next;
    }
}

} // namespace

void QorPolyFaceNormals::Clear() {
    for (int32_t v : vertices_)
        if (static_cast<size_t>(v) < slot_.size())
            slot_[static_cast<size_t>(v)] = -1;
    triangles_.clear();
    vertices_.clear();
    movedRings_.clear();
    around_.clear();
    rings_.clear();
    ringMoved_.clear();
}

void QorPolyFaceNormals::Begin(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
                               const std::vector<int32_t>& turned) {
    Clear();
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    const size_t count = vertices.size();
    if (marks_.size() != count) {
        marks_.assign(count, 0);
        slot_.assign(count, -1);
    }
    uint8_t* marks = marks_.data();
    const auto inside = [count](int32_t v) { return v >= 0 && static_cast<size_t>(v) < count; };
    // A moved vertex is rewritten too, even one that no triangle uses.
    for (int32_t v : moved)
        if (inside(v))
            MarkRing(surface, v, marks, kMoved | kTouched);
    for (int32_t v : turned)
        if (inside(v))
            MarkRing(surface, v, marks, kTouched);
    if (!moved.empty()) {
        List(triangles.size(), blocks_, triangles_, [&](size_t t) {
            const int32_t* c = triangles[t].vertices;
            return ((marks[static_cast<size_t>(c[0])] | marks[static_cast<size_t>(c[1])] |
                     marks[static_cast<size_t>(c[2])]) &
                    kMoved) != 0;
        });
        // Rings are shared between triangles: one thread marks them.
        const size_t end = triangles_.size();
        const QorPolyVertex* records = vertices.data();
        for (size_t k = 0; k < end; ++k) {
            // The triangle two strides ahead, the ring links of its corners one stride ahead.
            if (k + 2 * kAhead < end)
                __builtin_prefetch(&triangles[static_cast<size_t>(triangles_[k + 2 * kAhead])].vertices);
            if (k + kAhead < end)
                for (int32_t corner : triangles[static_cast<size_t>(triangles_[k + kAhead])].vertices)
                    if (marks[static_cast<size_t>(corner)] == 0)
                        __builtin_prefetch(&records[static_cast<size_t>(corner)].next);
            for (int32_t corner : triangles[static_cast<size_t>(triangles_[k])].vertices)
                MarkRing(surface, corner, marks, kTouched);
        }
    }
    // Ascending, as the whole pass meets them: a scan of a byte per vertex.
    List(count, blocks_, vertices_, [&](size_t v) { return (marks[v] & kTouched) != 0; });
    List(count, blocks_, movedRings_, [&](size_t v) { return (marks[v] & kMoved) != 0; });
    int32_t* slot = slot_.data();
    QorParallel::For(vertices_.size(), kGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            slot[static_cast<size_t>(vertices_[i])] = static_cast<int32_t>(i);
    });
    List(triangles.size(), blocks_, around_, [&](size_t t) {
        const int32_t* c = triangles[t].vertices;
        // Free slots are -1: the three and-ed keep the sign only when no corner has a slot.
        return (slot[static_cast<size_t>(c[0])] & slot[static_cast<size_t>(c[1])] & slot[static_cast<size_t>(c[2])]) >=
               0;
    });
    // Rings in the order the whole pass meets them: by their lowest member, which comes first.
    for (int32_t v : vertices_) {
        const uint8_t mark = marks_[static_cast<size_t>(v)];
        if ((mark & kRingDone) != 0 || (mark & kLinked) == 0)
            continue;
        const int32_t n = surface.GetLinkedVertexCount(v);
        int32_t member = v;
        uint8_t anyMoved = 0;
        for (int32_t k = 0; k < n && inside(member); ++k) {
            uint8_t& bits = marks_[static_cast<size_t>(member)];
            // Only members in vertices_ are marked: those are what is cleaned below.
            if ((bits & kTouched) != 0)
                bits |= kRingDone;
            anyMoved |= bits & kMoved;
            member = vertices[static_cast<size_t>(member)].next;
        }
        if (n > 1) {
            rings_.push_back(v);
            ringMoved_.push_back(anyMoved);
        }
    }
    // Every marked vertex is in vertices_ (a ring member of a touched vertex is touched).
    QorParallel::For(vertices_.size(), kGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            marks[static_cast<size_t>(vertices_[i])] = 0;
    });
}

void QorPolyFaceNormals::Update(QorSurfacePolygonal& surface) {
    auto& vertices = surface.GetVertices();
    auto& triangles = surface.GetTriangles();
    if (slot_.size() != vertices.size())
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
    QorParallel::For(triangles_.size(), kGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            // The triangle record two strides ahead, its corners one stride ahead.
            if (k + 2 * kAhead < end)
                __builtin_prefetch(&triangles[static_cast<size_t>(triangles_[k + 2 * kAhead])]);
            if (k + kAhead < end)
                for (int32_t corner : triangles[static_cast<size_t>(triangles_[k + kAhead])].vertices)
                    __builtin_prefetch(&vertices[static_cast<size_t>(corner)].position);
            QorPolyTriangle& triangle = triangles[static_cast<size_t>(triangles_[k])];
            triangle.normal = QorPolyTriangleNormal(vertices, triangle);
        }
    });
    // Each vertex sums its triangles in index order, as the whole pass does: one walk of the
    // triangles around, adding into the vertex's slot.
    sums_.assign(vertices_.size() * 3, 0.0);
    const int32_t* slot = slot_.data();
    for (size_t k = 0; k < around_.size(); ++k) {
        if (k + kAhead < around_.size())
            __builtin_prefetch(&triangles[static_cast<size_t>(around_[k + kAhead])]);
        const QorPolyTriangle& triangle = triangles[static_cast<size_t>(around_[k])];
        for (int32_t corner : triangle.vertices) {
            const int32_t i = slot[static_cast<size_t>(corner)];
            if (i < 0)
                continue;
            double* sum = &sums_[static_cast<size_t>(i) * 3];
            sum[0] += triangle.normal.x;
            sum[1] += triangle.normal.y;
            sum[2] += triangle.normal.z;
        }
    }
    QorParallel::For(vertices_.size(), kGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (i + kAhead < end)
                __builtin_prefetch(&vertices[static_cast<size_t>(vertices_[i + kAhead])].normal, 1);
            const double* sum = &sums_[i * 3];
            QorVector normal = QorVector(sum[0], sum[1], sum[2], 0.0).Normalized();
            normal.w = 0.0;
            vertices[static_cast<size_t>(vertices_[i])].normal = normal;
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
