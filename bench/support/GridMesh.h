/*
 * Builds a square height field over -2 to 2 in x and y as an indexed mesh. Vertices are laid row
 * by row, then each cell adds two triangles and one quad face that refers to them by index. Edges
 * and normals come last, since they need the filled arrays; n must be at least 1.
 */
#pragma once

#include "scene/QorSurfacePolygonal.h"

#include <cmath>
#include <memory>

namespace bench_support {

// A wavy n x n grid of quads (2 n^2 triangles) with normals and edges built.
inline std::unique_ptr<QorSurfacePolygonal> MakeGridMesh(int32_t n, QorSurfaceInfoList* list = nullptr) {
    auto mesh = std::make_unique<QorSurfacePolygonal>(list);
    const int32_t side = n + 1;
    mesh->AllocateMesh(side * side, 2 * n * n, n * n, 0, 0);
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            const double x = 4.0 * i / n - 2.0, y = 4.0 * j / n - 2.0;
            mesh->GetVertices()[static_cast<size_t>(j * side + i)].Set(
                QorVector(x, y, 0.1 * std::sin(3 * x) * std::cos(3 * y), 1.0), QorVector(0, 0, -1, 0),
                static_cast<float>(i) / n, static_cast<float>(j) / n, 0.0f);
        }
    int32_t t = 0, f = 0;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            // Corners in order round the cell: for n = 2, cell i = 1, j = 1 has a = 4, b = 5, c =
            // 8, d = 7.
            const int32_t a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            mesh->GetTriangles()[static_cast<size_t>(t)].Set(a, b, c);
            mesh->GetTriangles()[static_cast<size_t>(t + 1)].Set(a, c, d);
            mesh->GetFaces()[static_cast<size_t>(f++)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
    mesh->UpdateMesh(0);
    mesh->ComputeVertexNormals();
    return mesh;
}

} // namespace bench_support
