#include "scene/QorPolyLocalNormals.h"

#include "core/QorMatrix.h"

#include "scene/QorSurfacePolygonal.h"

#include <cstddef>

namespace {

// How far ahead the passes ask for the records they will read: the moved vertices are spread over
// the mesh, so each corner or ring is a cache miss that the prefetch overlaps with the work.
constexpr size_t kAhead = 16;

QorVector TriangleNormal(const std::vector<QorPolyVertex>& vertices, const QorPolyTriangle& triangle) {
    const QorVector& p0 = vertices[static_cast<size_t>(triangle.vertices[0])].position;
    const QorVector& p1 = vertices[static_cast<size_t>(triangle.vertices[1])].position;
    const QorVector& p2 = vertices[static_cast<size_t>(triangle.vertices[2])].position;
    QorVector normal = QorVector::Cross(QorVector::Subtract(p2, p1), QorVector::Subtract(p1, p0)).Normalized();
    normal.w = 0.0;
    return normal;
}

} // namespace

void QorPolyLocalNormals::Clear() {
    triangles_.clear();
    vertices_.clear();
    movedRings_.clear();
    offsets_.clear();
    incidence_.clear();
    rings_.clear();
    ringMoved_.clear();
}

namespace {

constexpr uint8_t kMoved = 0x1;
constexpr uint8_t kTouched = 0x2;
constexpr uint8_t kMovedRing = 0x4;
// In a ring of more than one member: read once, where the footprint walks the ring.
constexpr uint8_t kLinked = 0x8;
constexpr uint8_t kRingDone = 0x10;

// One mark per vertex; the first mark of a vertex lists it in dirty, so the marks go back to 0
// without a pass over every vertex.
struct Marks {
    std::vector<uint8_t>& bits;
    std::vector<int32_t>& dirty;

    uint8_t operator[](size_t v) const { return bits[v]; }
    void Set(int32_t v, uint8_t value) {
        uint8_t& bit = bits[static_cast<size_t>(v)];
        if (bit == 0)
            dirty.push_back(v);
        bit |= value;
    }
    void Clean() {
        for (int32_t v : dirty)
            bits[static_cast<size_t>(v)] = 0;
        dirty.clear();
    }
};

// Marks every member of v's ring (v alone when in none) with value; nothing when v was marked
// with it already.
void MarkRing(const QorSurfacePolygonal& surface, int32_t v, Marks& marks, uint8_t value) {
    const uint8_t mark = marks[static_cast<size_t>(v)];
    if ((mark & value) != 0)
        return;
    // A vertex marked touched before was read then: without the linked mark it is alone.
    if ((mark & kTouched) != 0 && (mark & kLinked) == 0) {
        marks.Set(v, value);
        return;
    }
    const auto& vertices = surface.GetVertices();
    // Most vertices are in no ring: no walk.
    if (vertices[static_cast<size_t>(v)].next < 0) {
        marks.Set(v, value);
        return;
    }
    const size_t count = vertices.size();
    const int32_t n = surface.GetLinkedVertexCount(v);
    const uint8_t linked = n > 1 ? kLinked : 0;
    int32_t member = v;
    for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < count; ++k) {
        if ((marks[static_cast<size_t>(member)] & value) == 0)
            marks.Set(member, static_cast<uint8_t>(value | linked));
        member = vertices[static_cast<size_t>(member)].next;
    }
}

// The first pass of Begin and CollectFootprint: marks (kMoved, kTouched) per vertex and the
// triangles with a moved corner. marks starts all clear.
void Footprint(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved, Marks& marks,
               std::vector<int32_t>& triangles) {
    const auto& all = surface.GetTriangles();
    const size_t count = surface.GetVertices().size();
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            marks.Set(v, kMoved);
    triangles.clear();
    const uint8_t* bits = marks.bits.data();
    for (size_t t = 0; t < all.size(); ++t) {
        const QorPolyTriangle& triangle = all[t];
        if (((bits[static_cast<size_t>(triangle.vertices[0])] | bits[static_cast<size_t>(triangle.vertices[1])] |
              bits[static_cast<size_t>(triangle.vertices[2])]) &
             kMoved) != 0)
            triangles.push_back(static_cast<int32_t>(t));
    }
    // The corners' ring links are read apart from the scan, so their records can be asked for ahead.
    const QorPolyVertex* records = surface.GetVertices().data();
    for (size_t k = 0; k < triangles.size(); ++k) {
        if (k + kAhead < triangles.size())
            for (int32_t corner : all[static_cast<size_t>(triangles[k + kAhead])].vertices)
                if (bits[static_cast<size_t>(corner)] == 0)
                    __builtin_prefetch(&records[static_cast<size_t>(corner)].next);
        for (int32_t corner : all[static_cast<size_t>(triangles[k])].vertices)
            MarkRing(surface, corner, marks, kTouched);
    }
    // A moved vertex that no triangle uses still has its ring averaged.
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            MarkRing(surface, v, marks, kTouched);
}

} // namespace

void QorPolyLocalNormals::CollectFootprint(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
                                           std::vector<int32_t>& triangles, std::vector<int32_t>& vertices,
                                           std::vector<int32_t>* movedRings) {
    const size_t count = surface.GetVertices().size();
    std::vector<uint8_t> bits(count, 0);
    std::vector<int32_t> dirty;
    Marks marks{bits, dirty};
    Footprint(surface, moved, marks, triangles);
    if (movedRings != nullptr)
        for (int32_t v : moved)
            if (v >= 0 && static_cast<size_t>(v) < count)
                MarkRing(surface, v, marks, kMovedRing);
    vertices.clear();
    vertices.reserve(dirty.size());
    if (movedRings != nullptr)
        movedRings->clear();
    for (size_t v = 0; v < count; ++v) {
        if ((bits[v] & kTouched) != 0)
            vertices.push_back(static_cast<int32_t>(v));
        if (movedRings != nullptr && (bits[v] & kMovedRing) != 0)
            movedRings->push_back(static_cast<int32_t>(v));
    }
}

void QorPolyLocalNormals::Begin(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved) {
    Clear();
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    const size_t count = vertices.size();
    // The scratch is clean between calls; only a change of size lays it out again.
    if (marks_.size() != count) {
        marks_.assign(count, 0);
        slot_.assign(count, -1);
    }
    dirty_.clear();
    Marks marks{marks_, dirty_};
    Footprint(surface, moved, marks, triangles_);
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            MarkRing(surface, v, marks, kMovedRing);
    // Ascending, as the whole pass meets them: a scan of a byte per vertex.
    vertices_.reserve(dirty_.size());
    for (size_t v = 0; v < count; ++v) {
        const uint8_t bits = marks_[v];
        if (bits == 0)
            continue;
        if ((bits & kTouched) != 0)
            vertices_.push_back(static_cast<int32_t>(v));
        if ((bits & kMovedRing) != 0)
            movedRings_.push_back(static_cast<int32_t>(v));
    }
    // The incidence of the rewritten vertices: one counting pass, one filling pass, in triangle
    // order so each vertex sums its triangles as the whole pass does.
    for (size_t i = 0; i < vertices_.size(); ++i)
        slot_[static_cast<size_t>(vertices_[i])] = static_cast<int32_t>(i);
    // The counting pass is the only one over every triangle: it lists those with a rewritten
    // corner, and the filling pass walks just them.
    offsets_.assign(vertices_.size() + 1, 0);
    const uint8_t* bits = marks_.data();
    const int32_t* slot = slot_.data();
    std::vector<int32_t>& around = around_;
    around.clear();
    for (size_t t = 0; t < triangles.size(); ++t) {
        bool any = false;
        for (int32_t corner : triangles[t].vertices)
            if ((bits[static_cast<size_t>(corner)] & kTouched) != 0) {
                ++offsets_[static_cast<size_t>(slot[static_cast<size_t>(corner)]) + 1];
                any = true;
            }
        if (any)
            around.push_back(static_cast<int32_t>(t));
    }
    for (size_t i = 1; i < offsets_.size(); ++i)
        offsets_[i] += offsets_[i - 1];
    incidence_.resize(static_cast<size_t>(offsets_.back()));
    // Each vertex's slot is its filling cursor meanwhile, starting at its offset.
    for (size_t i = 0; i < vertices_.size(); ++i)
        slot_[static_cast<size_t>(vertices_[i])] = offsets_[i];
    for (int32_t t : around)
        for (int32_t corner : triangles[static_cast<size_t>(t)].vertices)
            if ((bits[static_cast<size_t>(corner)] & kTouched) != 0)
                incidence_[static_cast<size_t>(slot_[static_cast<size_t>(corner)]++)] = t;
    // Rings in the order the whole pass meets them: by their lowest member.
    for (int32_t v : vertices_) {
        const uint8_t mark = marks_[static_cast<size_t>(v)];
        if ((mark & kRingDone) != 0 || (mark & kLinked) == 0)
            continue;
        const int32_t n = surface.GetLinkedVertexCount(v);
        int32_t member = v;
        uint8_t anyMoved = 0;
        for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < count; ++k) {
            marks.Set(member, kRingDone);
            anyMoved |= marks_[static_cast<size_t>(member)] & kMoved;
            member = vertices[static_cast<size_t>(member)].next;
        }
        if (n > 1) {
            rings_.push_back(v);
            ringMoved_.push_back(anyMoved);
        }
    }
    for (int32_t v : vertices_)
        slot_[static_cast<size_t>(v)] = -1;
    marks.Clean();
}

void QorPolyLocalNormals::Update(QorSurfacePolygonal& surface) const {
    auto& vertices = surface.GetVertices();
    auto& triangles = surface.GetTriangles();
    // The rings of moved vertices come together first, so the triangles see where they end up.
    const auto eachMember = [&](int32_t first, auto&& visit) {
        const int32_t n = surface.GetLinkedVertexCount(first);
        int32_t member = first;
        for (int32_t k = 0; k < n; ++k) {
            QorPolyVertex& vertex = vertices[static_cast<size_t>(member)];
            visit(vertex, n);
            member = vertex.next;
        }
    };
    for (size_t r = 0; r < rings_.size(); ++r) {
        if (ringMoved_[r] == 0)
            continue;
        QorVector position(0.0, 0.0, 0.0, 0.0);
        eachMember(rings_[r], [&](QorPolyVertex& vertex, int32_t) { position.AddTo(vertex.position); });
        eachMember(rings_[r], [&](QorPolyVertex& vertex, int32_t n) {
            vertex.position = QorVector::Divide(position, n);
            vertex.position.w = 1.0;
        });
    }
    WriteTriangleNormals(vertices, triangles);
    const size_t links = incidence_.size();
    for (size_t i = 0; i < vertices_.size(); ++i) {
        if (i + kAhead < vertices_.size())
            __builtin_prefetch(&vertices[static_cast<size_t>(vertices_[i + kAhead])].normal, 1);
        QorVector sum(0.0, 0.0, 0.0, 0.0);
        for (int32_t k = offsets_[i]; k < offsets_[i + 1]; ++k) {
            if (static_cast<size_t>(k) + kAhead < links)
                __builtin_prefetch(&triangles[static_cast<size_t>(incidence_[static_cast<size_t>(k) + kAhead])].normal);
            sum.AddTo(triangles[static_cast<size_t>(incidence_[static_cast<size_t>(k)])].normal);
        }
        QorVector normal = sum.Normalized();
        normal.w = 0.0;
        vertices[static_cast<size_t>(vertices_[i])].normal = normal;
    }
    for (int32_t first : rings_) {
        QorVector normal(0.0, 0.0, 0.0, 0.0);
        eachMember(first, [&](QorPolyVertex& vertex, int32_t) { normal.AddTo(vertex.normal); });
        normal = normal.Normalized();
        normal.w = 0.0;
        eachMember(first, [&](QorPolyVertex& vertex, int32_t) { vertex.normal = normal; });
    }
}

void QorPolyLocalNormals::UpdateTransformedCopy(const QorSurfacePolygonal& surface, const QorMatrix& matrix,
                                                QorSurfacePolygonal& copy) const {
    if (copy.GetVertexCount() != surface.GetVertexCount() || copy.GetTriangleCount() != surface.GetTriangleCount())
        return;
    auto& to = copy.GetVertices();
    const auto& from = surface.GetVertices();
    // Only the moved rings' positions can have changed; every rewritten vertex has a new normal.
    for (size_t k = 0; k < movedRings_.size(); ++k) {
        if (k + kAhead < movedRings_.size()) {
            const auto ahead = static_cast<size_t>(movedRings_[k + kAhead]);
            __builtin_prefetch(&from[ahead].position);
            __builtin_prefetch(&to[ahead].position, 1);
        }
        const auto v = static_cast<size_t>(movedRings_[k]);
        const QorVector& source = from[v].position;
        QorVector position = QorMatrix::Transform(matrix, source);
        position.w = source.w;
        to[v].position = position;
    }
    for (size_t k = 0; k < vertices_.size(); ++k) {
        if (k + kAhead < vertices_.size()) {
            const auto ahead = static_cast<size_t>(vertices_[k + kAhead]);
            __builtin_prefetch(&from[ahead].normal);
            __builtin_prefetch(&to[ahead].normal, 1);
        }
        const auto v = static_cast<size_t>(vertices_[k]);
        const QorVector& source = from[v].normal;
        QorVector normal = QorMatrix::Transform(matrix, QorVector(source.x, source.y, source.z, 0.0)).Normalized();
        normal.w = 0.0;
        to[v].normal = normal;
    }
    WriteTriangleNormals(to, copy.GetTriangles());
}

void QorPolyLocalNormals::WriteTriangleNormals(const std::vector<QorPolyVertex>& vertices,
                                               std::vector<QorPolyTriangle>& triangles) const {
    const size_t count = triangles_.size();
    for (size_t k = 0; k < count; ++k) {
        // The triangle record two strides ahead, its corners one stride ahead.
        if (k + 2 * kAhead < count)
            __builtin_prefetch(&triangles[static_cast<size_t>(triangles_[k + 2 * kAhead])]);
        if (k + kAhead < count)
            for (int32_t corner : triangles[static_cast<size_t>(triangles_[k + kAhead])].vertices)
                __builtin_prefetch(&vertices[static_cast<size_t>(corner)].position);
        QorPolyTriangle& triangle = triangles[static_cast<size_t>(triangles_[k])];
        triangle.normal = TriangleNormal(vertices, triangle);
    }
}
