#pragma once

// Closed and open meshes with rings of coincident vertices for the split and edge-loop tests.

#include "scene/MeshTestSupport.h"

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace mesh_test {

// An open tube of unit radius round the z axis: levels rings of columns vertices at z = 0, 1, ...
// (vertex level * columns + column) and quads between. With seam, one more column lies on column 0
// in rings of two, as a texture seam makes it.
inline std::unique_ptr<QorSurfacePolygonal> MakeCylinder(int32_t sides, int32_t levels, bool seam) {
    const int32_t columns = seam ? sides + 1 : sides;
    std::vector<QorVector> points;
    for (int32_t l = 0; l < levels; ++l)
        for (int32_t c = 0; c < columns; ++c) {
            const double angle = 2.0 * M_PI * (c % sides) / sides;
            points.push_back(QorVector(std::cos(angle), std::sin(angle), l, 1.0));
        }
    std::vector<Quad> quads;
    for (int32_t l = 0; l + 1 < levels; ++l)
        for (int32_t c = 0; c < sides; ++c) {
            const int32_t next = seam ? c + 1 : (c + 1) % sides;
            quads.push_back({l * columns + c, (l + 1) * columns + c, (l + 1) * columns + next, l * columns + next});
        }
    auto mesh = MakeMesh(points, {}, quads);
    if (seam)
        for (int32_t l = 0; l < levels; ++l)
            mesh->LinkVertices(l * columns + sides, l * columns);
    return mesh;
}

// A torus of rings x tube vertices (vertex ring * tube + around), quads between, no seams.
inline std::unique_ptr<QorSurfacePolygonal> MakeTorus(int32_t rings, int32_t tube) {
    std::vector<QorVector> points;
    for (int32_t i = 0; i < rings; ++i)
        for (int32_t j = 0; j < tube; ++j) {
            const double u = 2.0 * M_PI * i / rings;
            const double v = 2.0 * M_PI * j / tube;
            const double r = 3.0 + std::cos(v);
            points.push_back(QorVector(r * std::cos(u), r * std::sin(u), std::sin(v), 1.0));
        }
    std::vector<Quad> quads;
    for (int32_t i = 0; i < rings; ++i)
        for (int32_t j = 0; j < tube; ++j) {
            const int32_t i1 = (i + 1) % rings;
            const int32_t j1 = (j + 1) % tube;
            quads.push_back({i * tube + j, i * tube + j1, i1 * tube + j1, i1 * tube + j});
        }
    return MakeMesh(points, {}, quads);
}

// The face edge joining a and b in either direction; -1 when none.
inline int32_t FaceEdge(const QorSurfacePolygonal& mesh, int32_t a, int32_t b) {
    const auto& edges = mesh.GetFaceEdges();
    for (size_t e = 0; e < edges.size(); ++e)
        if ((edges[e].vertices[0] == a && edges[e].vertices[1] == b) ||
            (edges[e].vertices[0] == b && edges[e].vertices[1] == a))
            return static_cast<int32_t>(e);
    return -1;
}

using EdgeSet = std::set<std::pair<int32_t, int32_t>>;

inline std::pair<int32_t, int32_t> Undirected(int32_t a, int32_t b) {
    return {std::min(a, b), std::max(a, b)};
}

inline EdgeSet EdgesOf(const std::vector<QorPolyEdge>& edges) {
    EdgeSet set;
    for (const QorPolyEdge& e : edges)
        set.insert(Undirected(e.vertices[0], e.vertices[1]));
    return set;
}

// The sides of the triangles, and the outlines of the faces.
inline EdgeSet TriangleSides(const QorSurfacePolygonal& mesh) {
    EdgeSet set;
    for (const QorPolyTriangle& t : mesh.GetTriangles())
        for (int i = 0; i < 3; ++i)
            set.insert(Undirected(t.vertices[i], t.vertices[(i + 1) % 3]));
    return set;
}

inline EdgeSet FaceSides(const QorSurfacePolygonal& mesh) {
    EdgeSet set;
    for (const QorPolyFace& f : mesh.GetFaces()) {
        const int n = f.IsQuad() ? 4 : 3;
        for (int i = 0; i < n; ++i)
            set.insert(Undirected(f.vertices[i], f.vertices[(i + 1) % n]));
    }
    return set;
}

} // namespace mesh_test
