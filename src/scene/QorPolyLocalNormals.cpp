#include "scene/QorPolyLocalNormals.h"

#include "core/QorMatrix.h"

#include "scene/QorSurfacePolygonal.h"

#include <cstddef>

namespace {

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

// Marks every member of v's ring (v alone when in none) with value; false when v was marked with
// it already.
template <typename Mark>
void MarkRing(const QorSurfacePolygonal& surface, int32_t v, std::vector<uint8_t>& marks, uint8_t value, Mark&& mark) {
    if ((marks[static_cast<size_t>(v)] & value) != 0)
        return;
    const auto& vertices = surface.GetVertices();
    // Most vertices are in no ring: no walk.
    if (vertices[static_cast<size_t>(v)].next < 0) {
        marks[static_cast<size_t>(v)] |= value;
        mark(v);
        return;
    }
    const size_t count = vertices.size();
    const int32_t n = surface.GetLinkedVertexCount(v);
    int32_t member = v;
    for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < count; ++k) {
        if ((marks[static_cast<size_t>(member)] & value) == 0) {
            marks[static_cast<size_t>(member)] |= value;
            mark(member);
        }
        member = vertices[static_cast<size_t>(member)].next;
    }
}

constexpr uint8_t kMoved = 0x1;
constexpr uint8_t kTouched = 0x2;
constexpr uint8_t kMovedRing = 0x4;

// The first pass of Begin and CollectFootprint: marks (kMoved, kTouched) per vertex and the
// triangles with a moved corner.
void Footprint(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved, std::vector<uint8_t>& marks,
               std::vector<int32_t>& triangles) {
    const auto& all = surface.GetTriangles();
    const size_t count = surface.GetVertices().size();
    marks.assign(count, 0);
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            marks[static_cast<size_t>(v)] |= kMoved;
    triangles.clear();
    const auto none = [](int32_t) {};
    for (size_t t = 0; t < all.size(); ++t) {
        const QorPolyTriangle& triangle = all[t];
        if (((marks[static_cast<size_t>(triangle.vertices[0])] | marks[static_cast<size_t>(triangle.vertices[1])] |
              marks[static_cast<size_t>(triangle.vertices[2])]) &
             kMoved) == 0)
            continue;
        triangles.push_back(static_cast<int32_t>(t));
        for (int32_t corner : triangle.vertices)
            MarkRing(surface, corner, marks, kTouched, none);
    }
    // A moved vertex that no triangle uses still has its ring averaged.
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            MarkRing(surface, v, marks, kTouched, none);
}

} // namespace

void QorPolyLocalNormals::CollectFootprint(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
                                           std::vector<int32_t>& triangles, std::vector<int32_t>& vertices) {
    std::vector<uint8_t> marks;
    Footprint(surface, moved, marks, triangles);
    vertices.clear();
    for (size_t v = 0; v < marks.size(); ++v)
        if ((marks[v] & kTouched) != 0)
            vertices.push_back(static_cast<int32_t>(v));
}

void QorPolyLocalNormals::Begin(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved) {
    Clear();
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    const size_t count = vertices.size();
    std::vector<uint8_t> marks;
    Footprint(surface, moved, marks, triangles_);
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            MarkRing(surface, v, marks, kMovedRing, [](int32_t) {});
    std::vector<int32_t> slot(count, -1);
    for (size_t v = 0; v < count; ++v) {
        if ((marks[v] & kTouched) != 0) {
            slot[v] = static_cast<int32_t>(vertices_.size());
            vertices_.push_back(static_cast<int32_t>(v));
        }
        if ((marks[v] & kMovedRing) != 0)
            movedRings_.push_back(static_cast<int32_t>(v));
    }
    // The incidence of the rewritten vertices: one counting pass, one filling pass, in triangle
    // order so each vertex sums its triangles as the whole pass does.
    offsets_.assign(vertices_.size() + 1, 0);
    for (const QorPolyTriangle& triangle : triangles)
        for (int32_t corner : triangle.vertices)
            if (slot[static_cast<size_t>(corner)] >= 0)
                ++offsets_[static_cast<size_t>(slot[static_cast<size_t>(corner)]) + 1];
    for (size_t i = 1; i < offsets_.size(); ++i)
        offsets_[i] += offsets_[i - 1];
    incidence_.resize(static_cast<size_t>(offsets_.back()));
    std::vector<int32_t> fill(offsets_.begin(), offsets_.end() - 1);
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int32_t corner : triangles[t].vertices)
            if (slot[static_cast<size_t>(corner)] >= 0)
                incidence_[static_cast<size_t>(fill[static_cast<size_t>(slot[static_cast<size_t>(corner)])]++)] =
                    static_cast<int32_t>(t);
    // Rings in the order the whole pass meets them: by their lowest member.
    std::vector<uint8_t> done(count, 0);
    for (int32_t v : vertices_) {
        if (done[static_cast<size_t>(v)] != 0 || vertices[static_cast<size_t>(v)].next < 0)
            continue;
        const int32_t n = surface.GetLinkedVertexCount(v);
        int32_t member = v;
        uint8_t anyMoved = 0;
        for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < count; ++k) {
            done[static_cast<size_t>(member)] = 1;
            anyMoved |= marks[static_cast<size_t>(member)] & kMoved;
            member = vertices[static_cast<size_t>(member)].next;
        }
        if (n > 1) {
            rings_.push_back(v);
            ringMoved_.push_back(anyMoved);
        }
    }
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
    for (int32_t t : triangles_)
        triangles[static_cast<size_t>(t)].normal = TriangleNormal(vertices, triangles[static_cast<size_t>(t)]);
    for (size_t i = 0; i < vertices_.size(); ++i) {
        QorVector sum(0.0, 0.0, 0.0, 0.0);
        for (int32_t k = offsets_[i]; k < offsets_[i + 1]; ++k)
            sum.AddTo(triangles[static_cast<size_t>(incidence_[static_cast<size_t>(k)])].normal);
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
    for (int32_t v : vertices_) {
        const QorPolyVertex& source = from[static_cast<size_t>(v)];
        QorPolyVertex& target = to[static_cast<size_t>(v)];
        QorVector position = QorMatrix::Transform(matrix, source.position);
        position.w = source.position.w;
        target.position = position;
        QorVector normal =
            QorMatrix::Transform(matrix, QorVector(source.normal.x, source.normal.y, source.normal.z, 0.0))
                .Normalized();
        normal.w = 0.0;
        target.normal = normal;
    }
    auto& triangles = copy.GetTriangles();
    for (int32_t t : triangles_)
        triangles[static_cast<size_t>(t)].normal = TriangleNormal(to, triangles[static_cast<size_t>(t)]);
}
