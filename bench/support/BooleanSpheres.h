#pragma once

#include "geometry/QorBooleanMesh.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace bench_support {

// A closed latitude-longitude sphere as plain arrays, outward counter-clockwise triangles, turned
// by the angles and moved by the offset, so that two of them lie in general position to each
// other (no shared planes, no vertex on the other surface). Both the engine's benchmark and the
// side-by-side program build their meshes from it.
struct TriangleSoup {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int32_t, 3>> triangles;
};

// About `triangles` triangles: rings x 2 rings segments, 4 rings^2 - 2 rings triangles.
inline TriangleSoup MakeSphere(int32_t triangles, double radius, const std::array<double, 3>& offset, double turn) {
    const auto rings = static_cast<int32_t>(std::max(3.0, std::round(std::sqrt(triangles / 4.0))));
    const int32_t segments = 2 * rings;
    const double pi = 3.141592653589793;
    const double c = std::cos(turn), s = std::sin(turn);
    TriangleSoup soup;
    auto add = [&](double x, double y, double z) {
        // A turn about x then about z, so no axis stays aligned with the other sphere's.
        const double y1 = c * y - s * z, z1 = s * y + c * z;
        const double x2 = c * x - s * y1, y2 = s * x + c * y1;
        soup.points.push_back({x2 + offset[0], y2 + offset[1], z1 + offset[2]});
    };
    add(0, radius, 0);
    for (int32_t i = 1; i < rings; ++i) {
        const double t = pi * i / rings;
        for (int32_t j = 0; j < segments; ++j) {
            const double p = 2.0 * pi * j / segments;
            add(radius * std::sin(t) * std::cos(p), radius * std::cos(t), radius * std::sin(t) * std::sin(p));
        }
    }
    add(0, -radius, 0);
    const auto bottom = static_cast<int32_t>(soup.points.size() - 1);
    auto at = [segments](int32_t i, int32_t j) { return 1 + (i - 1) * segments + (j % segments); };
    for (int32_t j = 0; j < segments; ++j)
        soup.triangles.push_back({0, at(1, j + 1), at(1, j)});
    for (int32_t i = 1; i + 1 < rings; ++i)
        for (int32_t j = 0; j < segments; ++j) {
            soup.triangles.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            soup.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    for (int32_t j = 0; j < segments; ++j)
        soup.triangles.push_back({bottom, at(rings - 1, j), at(rings - 1, j + 1)});
    return soup;
}

// The two operands of the side-by-side runs: equal spheres, the second moved by 0.6 radius.
inline std::array<TriangleSoup, 2> MakeOperands(int32_t triangles) {
    return {MakeSphere(triangles, 1.0, {0.0, 0.0, 0.0}, 0.3), MakeSphere(triangles, 1.0, {0.61, 0.23, 0.17}, 0.71)};
}

// The signed volume enclosed by triangles over points.
template <typename Points, typename Triangles> double SignedVolume(const Points& points, const Triangles& triangles) {
    double v = 0.0;
    for (const auto& t : triangles) {
        const auto& a = points[static_cast<size_t>(t[0])];
        const auto& b = points[static_cast<size_t>(t[1])];
        const auto& d = points[static_cast<size_t>(t[2])];
        v += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
              a[2] * (b[0] * d[1] - b[1] * d[0])) /
             6.0;
    }
    return v;
}

// The soup as the boolean operation's operand, its triangles set up for the ray tests.
inline std::unique_ptr<QorBooleanMesh> ToBooleanMesh(const TriangleSoup& soup) {
    auto mesh = std::make_unique<QorBooleanMesh>();
    for (const auto& p : soup.points) {
        QorBooleanVertexData d;
        d.position = QorVector(p[0], p[1], p[2], 1.0);
        mesh->AddVertex(d);
    }
    for (const auto& t : soup.triangles) {
        QorBooleanTriangle triangle;
        for (int k = 0; k < 3; ++k) {
            triangle.corners[k] = t[static_cast<size_t>(k)];
            triangle.positions[k] = mesh->GetVertex(triangle.corners[k]).vertex.position;
        }
        triangle.SetUp();
        mesh->AddTriangle(triangle);
    }
    return mesh;
}

} // namespace bench_support
