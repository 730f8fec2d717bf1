#pragma once

#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// Named meshes shared by the polygonal surface, subdivider and Object tests.
namespace mesh_test {

struct Quad {
    int32_t a, b, c, d;
};

// Vertices at the points, the given triangle faces and quad faces (each quad as the triangles
// (a, b, c) and (a, c, d)), normals and edges built.
inline std::unique_ptr<QorSurfacePolygonal> MakeMesh(const std::vector<QorVector>& points,
                                                     const std::vector<std::array<int32_t, 3>>& triangleFaces,
                                                     const std::vector<Quad>& quads) {
    auto mesh = std::make_unique<QorSurfacePolygonal>(nullptr);
    const int32_t t = static_cast<int32_t>(triangleFaces.size() + 2 * quads.size());
    const int32_t f = static_cast<int32_t>(triangleFaces.size() + quads.size());
    mesh->AllocateMesh(static_cast<int32_t>(points.size()), t, f, 0, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        const QorVector& p = points[i];
        mesh->GetVertices()[i].Set(p, QorVector(0, 0, 1, 0), static_cast<float>(p.x), static_cast<float>(p.y),
                                   static_cast<float>(p.z));
    }
    int32_t triangle = 0;
    int32_t face = 0;
    for (const auto& tri : triangleFaces) {
        mesh->GetTriangles()[static_cast<size_t>(triangle)].Set(tri[0], tri[1], tri[2]);
        mesh->GetFaces()[static_cast<size_t>(face++)].SetTriangle(tri[0], tri[1], tri[2], triangle++);
    }
    for (const Quad& q : quads) {
        mesh->GetTriangles()[static_cast<size_t>(triangle)].Set(q.a, q.b, q.c);
        mesh->GetTriangles()[static_cast<size_t>(triangle + 1)].Set(q.a, q.c, q.d);
        mesh->GetFaces()[static_cast<size_t>(face++)].SetQuad(q.a, q.b, q.c, q.d, triangle, triangle + 1);
        triangle += 2;
    }
    mesh->UpdateMesh(0);
    mesh->ComputeVertexNormals();
    return mesh;
}

// The unit cube [0, 1]^3 of six quads with outward normals; vertex index x + 2y + 4z.
inline std::unique_ptr<QorSurfacePolygonal> MakeCube() {
    std::vector<QorVector> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(QorVector(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1.0));
    return MakeMesh(points, {}, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
}

// The same cube with four vertices of its own per face (24 vertices), as an importer would make
// it: closed only once welded.
inline std::unique_ptr<QorSurfacePolygonal> MakeSplitCube() {
    const std::unique_ptr<QorSurfacePolygonal> cube = MakeCube();
    std::vector<QorVector> points;
    std::vector<Quad> quads;
    for (const QorPolyFace& face : cube->GetFaces()) {
        const int32_t base = static_cast<int32_t>(points.size());
        for (int i = 0; i < 4; ++i)
            points.push_back(cube->GetVertices()[static_cast<size_t>(face.vertices[i])].position);
        quads.push_back({base, base + 1, base + 2, base + 3});
    }
    return MakeMesh(points, {}, quads);
}

// A closed tetrahedron of four triangle faces with outward normals.
inline std::unique_ptr<QorSurfacePolygonal> MakeTetrahedron() {
    return MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1), QorVector(0, 0, 1, 1)},
                    {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}, {});
}

// One unit quad in the z = 0 plane.
inline std::unique_ptr<QorSurfacePolygonal> MakeQuad() {
    return MakeMesh({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1), QorVector(0, 1, 0, 1)}, {},
                    {{0, 1, 2, 3}});
}

// How many triangles (respectively faces) use each undirected edge, keyed by the positions of its
// ends, so that coincident vertices of a seam count as one.
using PointKey = std::tuple<double, double, double>;
using EdgeKey = std::pair<PointKey, PointKey>;

inline PointKey Key(const QorVector& p) {
    return {p.x, p.y, p.z};
}

inline void CountEdge(std::map<EdgeKey, int>& uses, const QorVector& a, const QorVector& b) {
    PointKey ka = Key(a), kb = Key(b);
    if (kb < ka)
        std::swap(ka, kb);
    ++uses[{ka, kb}];
}

// Every edge of every triangle is shared by exactly two triangles, and every outline edge of every
// face by exactly two faces: the surface is closed.
inline bool IsClosed(const QorSurfacePolygonal& mesh) {
    std::map<EdgeKey, int> triangleUses, faceUses;
    const auto& v = mesh.GetVertices();
    for (const QorPolyTriangle& t : mesh.GetTriangles()) {
        for (int i = 0; i < 3; ++i)
            CountEdge(triangleUses, v[static_cast<size_t>(t.vertices[i])].position,
                      v[static_cast<size_t>(t.vertices[(i + 1) % 3])].position);
    }
    for (const QorPolyFace& f : mesh.GetFaces()) {
        const int n = f.IsQuad() ? 4 : 3;
        for (int i = 0; i < n; ++i)
            CountEdge(faceUses, v[static_cast<size_t>(f.vertices[i])].position,
                      v[static_cast<size_t>(f.vertices[(i + 1) % n])].position);
    }
    auto allTwo = [](const std::map<EdgeKey, int>& uses) {
        return !uses.empty() &&
               std::all_of(uses.begin(), uses.end(), [](const auto& entry) { return entry.second == 2; });
    };
    return allTwo(triangleUses) && allTwo(faceUses);
}

// Every triangle is covered by exactly one face.
inline bool FacesCoverTriangles(const QorSurfacePolygonal& mesh) {
    std::vector<int> covered(mesh.GetTriangles().size(), 0);
    for (const QorPolyFace& f : mesh.GetFaces()) {
        for (int i = 0; i < (f.IsQuad() ? 2 : 1); ++i) {
            if (f.triangles[i] < 0 || f.triangles[i] >= mesh.GetTriangleCount())
                return false;
            ++covered[static_cast<size_t>(f.triangles[i])];
        }
    }
    return std::all_of(covered.begin(), covered.end(), [](int c) { return c == 1; });
}

inline std::vector<uint8_t> SaveBytes(const QorSurface& surface) {
    std::vector<uint8_t> bytes(static_cast<size_t>(surface.GetSaveSize(0)));
    const int end = surface.Save(bytes.data(), 0);
    bytes.resize(static_cast<size_t>(end > 0 ? end : 0));
    return bytes;
}

constexpr uint32_t kSelected = QorPolyFace::kFlagEditSelected;

inline void Select(QorSurfacePolygonal& surface, std::initializer_list<int32_t> vertices) {
    for (int32_t v : vertices)
        surface.GetVertices()[static_cast<size_t>(v)].flags |= mesh_test::kSelected;
}

} // namespace mesh_test
