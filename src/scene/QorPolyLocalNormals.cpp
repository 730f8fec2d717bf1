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
    offsets_.clear();
    incidence_.clear();
    rings_.clear();
    ringMoved_.clear();
}

void QorPolyLocalNormals::Begin(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved) {
    Clear();
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    const size_t count = vertices.size();
    // 1 moved, 2 a vertex whose normal is rewritten.
    std::vector<uint8_t> mark(count, 0);
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            mark[static_cast<size_t>(v)] = 1;
    std::vector<uint8_t> touched(count, 0);
    const auto addRing = [&](int32_t v) {
        if (touched[static_cast<size_t>(v)] != 0)
            return;
        const int32_t n = surface.GetLinkedVertexCount(v);
        int32_t member = v;
        for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < count; ++k) {
            touched[static_cast<size_t>(member)] = 1;
            member = vertices[static_cast<size_t>(member)].next;
        }
    };
    for (size_t t = 0; t < triangles.size(); ++t) {
        const QorPolyTriangle& triangle = triangles[t];
        if (mark[static_cast<size_t>(triangle.vertices[0])] == 0 &&
            mark[static_cast<size_t>(triangle.vertices[1])] == 0 &&
            mark[static_cast<size_t>(triangle.vertices[2])] == 0)
            continue;
        triangles_.push_back(static_cast<int32_t>(t));
        for (int32_t corner : triangle.vertices)
            addRing(corner);
    }
    // A moved vertex that no triangle uses still has its ring averaged.
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            addRing(v);
    std::vector<int32_t> slot(count, -1);
    for (size_t v = 0; v < count; ++v)
        if (touched[v] != 0) {
            slot[v] = static_cast<int32_t>(vertices_.size());
            vertices_.push_back(static_cast<int32_t>(v));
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
        if (done[static_cast<size_t>(v)] != 0)
            continue;
        const int32_t n = surface.GetLinkedVertexCount(v);
        int32_t member = v;
        uint8_t anyMoved = 0;
        for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < count; ++k) {
            done[static_cast<size_t>(member)] = 1;
            anyMoved |= mark[static_cast<size_t>(member)];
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
