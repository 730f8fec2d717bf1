#pragma once

// Small polygonal meshes for the editor's tests, written into a surface the editor already edits.

#include "scene/QorSurfacePolygonal.h"

#include <array>

namespace modelling_test {

// A cube of side 1 about the origin: 4 vertices, 2 triangles and 1 quad per side (24, 12, 6);
// the three vertices at each corner form a ring of coincident vertices.
inline void BuildUnitCube(QorSurfacePolygonal& surface) {
    surface.AllocateMesh(24, 12, 6, 0, 0);
    auto& vertices = surface.GetVertices();
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    int32_t v = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (double sign : {-1.0, 1.0}) {
            const int side = axis * 2 + (sign > 0 ? 1 : 0);
            const std::array<std::array<double, 2>, 4> corners = {{{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}};
            for (int c = 0; c < 4; ++c) {
                // Wound so that every normal (the engine's left-handed cross product) points out.
                const auto& uv = corners[static_cast<size_t>(sign > 0 ? 3 - c : c)];
                double p[3];
                p[axis] = 0.5 * sign;
                p[(axis + 1) % 3] = uv[0];
                p[(axis + 2) % 3] = uv[1];
                vertices[static_cast<size_t>(v + c)].Set(QorVector(p[0], p[1], p[2], 1.0), QorVector(), 0, 0, 0);
            }
            triangles[static_cast<size_t>(side * 2)].Set(v, v + 1, v + 2);
            triangles[static_cast<size_t>(side * 2 + 1)].Set(v, v + 2, v + 3);
            faces[static_cast<size_t>(side)].SetQuad(v, v + 1, v + 2, v + 3, side * 2, side * 2 + 1);
            v += 4;
        }
    }
    for (int32_t a = 0; a < 24; ++a)
        for (int32_t b = a + 1; b < 24; ++b) {
            const QorVector& p = vertices[static_cast<size_t>(a)].position;
            const QorVector& q = vertices[static_cast<size_t>(b)].position;
            if (p.x == q.x && p.y == q.y && p.z == q.z && !surface.AreVerticesLinked(a, b))
                surface.LinkVertices(a, b);
        }
    surface.BuildEdges();
    surface.ComputeTriangleNormals();
    surface.ComputeVertexNormals();
}

// Two quads of the given side in the plane z = depth, side by side along x: the left one over
// vertices 0 to 3, the right one over 1, 4, 5, 6, where 6 lies on 2 in a ring of two.
inline void BuildTwoQuads(QorSurfacePolygonal& surface, double size = 100.0, double depth = 0.0) {
    surface.AllocateMesh(7, 4, 2, 0, 0);
    auto& vertices = surface.GetVertices();
    const double points[7][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}, {1, 1}};
    for (size_t i = 0; i < 7; ++i)
        vertices[i].Set(QorVector(points[i][0] * size, points[i][1] * size, depth, 1.0), QorVector(), 0, 0, 0);
    auto& triangles = surface.GetTriangles();
    triangles[0].Set(0, 1, 2);
    triangles[1].Set(0, 2, 3);
    triangles[2].Set(1, 4, 5);
    triangles[3].Set(1, 5, 6);
    auto& faces = surface.GetFaces();
    faces[0].SetQuad(0, 1, 2, 3, 0, 1);
    faces[1].SetQuad(1, 4, 5, 6, 2, 3);
    surface.LinkVertices(6, 2);
    surface.BuildEdges();
    surface.ComputeTriangleNormals();
    surface.ComputeVertexNormals();
}

} // namespace modelling_test
