/*
 * Builds the side and cap meshes of cones and cylinders straight into a polygonal surface. Each
 * builder first checks its 64-bit vertex count against the limit, then allocates exact array
 * sizes, fills vertices, triangles and faces by running indices, and ends with UpdateMesh. The
 * allocation formulas and the fill loops must change together, since the loops write by index into
 * arrays of just that size. WeldSeams is a separate step for a mesh already built.
 */
#include "constructors/QorConstructorRevolved.h"

#include "constructors/QorConstructorGrid.h"
#include "core/QorMath.h"
#include "core/QorVector.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cmath>

namespace QorConstructorRevolved {

namespace {

constexpr double kWeldDistance = 1e-14;

// Three is the smallest count around that encloses an area.
int32_t Around(int32_t n) {
    return std::max(n, 3);
}

int32_t AtLeastOne(int32_t n) {
    return std::max(n, 1);
}

} // namespace

// Widened before the addition and the product: 65536 by 65536 segments give 65537 * 65537 =
// 4295098369, which does not fit in 32 bits. The builders test this value before they do the same
// sum in int32_t.
int64_t SideVertexCount(int32_t radiusSegments, int32_t heightSegments) {
    return (int64_t{AtLeastOne(heightSegments)} + 1) * (int64_t{Around(radiusSegments)} + 1);
}

// The centre is the extra 1: 8 around and 4 rings give 4 * 8 + 1 = 33.
int64_t CapVertexCount(int32_t radiusSegments, int32_t capSegments) {
    return int64_t{AtLeastOne(capSegments)} * Around(radiusSegments) + 1;
}

bool BuildConeSide(QorSurfacePolygonal& surface, double radius, double height, int32_t radiusSegments,
                   int32_t heightSegments) {
    if (SideVertexCount(radiusSegments, heightSegments) > QorConstructorGrid::kMaxVertices)
        return false;
    const int32_t n = Around(radiusSegments);
    const int32_t h = AtLeastOne(heightSegments);
    const int32_t stride = n + 1;
    // The apex row has n triangles and each of the other h - 1 rows 2n, together (2h - 1) * n.
    // With n = 8 and h = 2 that is 27 vertices, 24 triangles and 16 faces.
    surface.AllocateMesh((h + 1) * stride, (2 * h - 1) * n, h * n, 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t i = 0; i <= h; ++i) {
        const double f = static_cast<double>(i) / h;
        // Runs to n inclusive, so the last column lies on the first but has its own texture u.
        // Here u is (j + 1) / n, for n = 4 from 0.25 to 1.25, while the cylinder starts at 0.
        for (int32_t j = 0; j <= n; ++j) {
            const double a = (2.0 * QorMath::kPi) * j / n;
            const double c = std::cos(a), s = std::sin(a);
            // The side's slope is not taken into the normal: it stays the same for every size.
            vertices[static_cast<size_t>(i * stride + j)].Set(
                QorVector(radius * f * c, height * (0.5 - f), radius * f * s, 1.0),
                QorVector(c, 1.0, s, 0.0).Normalized(), static_cast<float>(static_cast<double>(j + 1) / n),
                static_cast<float>(f), 0.5f);
        }
    }
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    int32_t t = 0, f = 0;
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = i * stride + j; // V(i, j)
            const int32_t b = a + 1;          // V(i, j+1)
            const int32_t c = a + stride + 1; // V(i+1, j+1)
            const int32_t d = a + stride;     // V(i+1, j)
            // In the apex row a and b are the same point, so the triangle (c, b, a) would have no
            // area; the cell keeps (a, d, c) alone.
            if (i == 0) {
                triangles[static_cast<size_t>(t)].Set(a, d, c);
                faces[static_cast<size_t>(f++)].SetTriangle(a, d, c, t);
                ++t;
                continue;
            }
            // Rows run downward here and upward in the cylinder, so the corners go round the other
            // way to keep both sides facing alike.
            triangles[static_cast<size_t>(t)].Set(c, b, a);
            triangles[static_cast<size_t>(t + 1)].Set(a, d, c);
            // The face names its triangles in the reverse of their stored order: t + 1 is (a, d,
            // c), t is (c, b, a).
            faces[static_cast<size_t>(f++)].SetQuad(a, b, c, d, t + 1, t);
            t += 2;
        }
    }
    surface.UpdateMesh(0);
    return true;
}

bool BuildCylinderSide(QorSurfacePolygonal& surface, double radius, double height, int32_t radiusSegments,
                       int32_t heightSegments) {
    if (SideVertexCount(radiusSegments, heightSegments) > QorConstructorGrid::kMaxVertices)
        return false;
    const int32_t n = Around(radiusSegments);
    const int32_t h = AtLeastOne(heightSegments);
    const int32_t stride = n + 1;
    // Every cell has two triangles, as no row collapses: n = 8 and h = 2 give 32 triangles for 16
    // faces.
    surface.AllocateMesh((h + 1) * stride, 2 * h * n, h * n, 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t i = 0; i <= h; ++i) {
        const double f = static_cast<double>(i) / h;
        for (int32_t j = 0; j <= n; ++j) {
            const double a = (2.0 * QorMath::kPi) * j / n;
            const double c = std::cos(a), s = std::sin(a);
            // Texture v runs from 0 at the bottom row to -1 at the top, and u from 0 to 1, so the
            // two seam columns differ in u while sharing positions and normals.
            vertices[static_cast<size_t>(i * stride + j)].Set(
                QorVector(radius * c, height * (f - 0.5), radius * s, 1.0), QorVector(c, 0.0, s, 0.0),
                static_cast<float>(static_cast<double>(j) / n), static_cast<float>(-f), 0.5f);
        }
    }
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    int32_t t = 0;
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = i * stride + j;
            const int32_t b = a + 1;
            const int32_t c = a + stride + 1;
            const int32_t d = a + stride;
            triangles[static_cast<size_t>(t)].Set(a, b, c);
            triangles[static_cast<size_t>(t + 1)].Set(c, d, a);
            // With exactly two triangles to a cell, t / 2 is the face index; the cone needs its
            // own counter because its first row breaks this.
            faces[static_cast<size_t>(t / 2)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
    }
    surface.UpdateMesh(0);
    return true;
}

bool BuildCap(QorSurfacePolygonal& surface, Cap cap, double radius, double height, int32_t radiusSegments,
              int32_t capSegments) {
    if (CapVertexCount(radiusSegments, capSegments) > QorConstructorGrid::kMaxVertices)
        return false;
    const int32_t n = Around(radiusSegments);
    const int32_t s = AtLeastOne(capSegments);
    const bool top = cap == Cap::Top;
    const double y = top ? height / 2 : -height / 2;
    const QorVector normal(0.0, top ? 1.0 : -1.0, 0.0, 0.0);
    // The centre vertex follows the s rings, so its index equals the number of ring vertices.
    const int32_t centre = s * n;
    // Each of the n columns has 2 * (s - 1) ring triangles and one fan triangle. For n = 8 and s =
    // 3 that makes 25 vertices, 40 triangles and 24 faces.
    surface.AllocateMesh(s * n + 1, n * (2 * s - 1), s * n, 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t L = 0; L < s; ++L) {
        // Ring 0 is the rim and rings shrink inward: s = 4 gives 1, 0.75, 0.5 and 0.25. The factor
        // never reaches 0, which is left to the centre vertex.
        const double f = 1.0 - static_cast<double>(L) / s;
        for (int32_t j = 0; j < n; ++j) {
            const double a = (2.0 * QorMath::kPi) * j / n;
            const double c = std::cos(a), sn = std::sin(a);
            // x / 2R and z / 2R written from the ring, so that a radius of 0 maps without a 0 / 0.
            const double u = 0.5 + f * c / 2;
            // The caps are seen from opposite sides, so v runs the opposite way on each.
            const double v = top ? 0.5 - f * sn / 2 : 0.5 + f * sn / 2;
            vertices[static_cast<size_t>(L * n + j)].Set(QorVector(radius * f * c, y, radius * f * sn, 1.0), normal,
                                                         static_cast<float>(u), static_cast<float>(v), 0.5f);
        }
    }
    vertices[static_cast<size_t>(centre)].Set(QorVector(0.0, y, 0.0, 1.0), normal, 0.5f, 0.5f, 0.5f);

    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    int32_t t = 0, f = 0;
    for (int32_t column = 1; column <= n; ++column) {
        const int32_t j0 = column - 1;
        // The last column wraps to vertex 0: for n = 8 it joins 7 and 0. The flat mapping has no
        // jump in u around the disc, so no doubled seam column is needed.
        const int32_t j1 = column % n;
        // Does nothing for a single ring, where the cap is just the fan.
        for (int32_t L = 0; L + 1 < s; ++L) {
            const int32_t a = L * n + j0, b = L * n + j1;             // C(L, j0), C(L, j1)
            const int32_t c = (L + 1) * n + j1, d = (L + 1) * n + j0; // C(L+1, j1), C(L+1, j0)
            // The bottom cap lists the same corners backwards, so that its triangles face down as
            // its normal does.
            if (top) {
                triangles[static_cast<size_t>(t)].Set(d, a, b);
                triangles[static_cast<size_t>(t + 1)].Set(b, c, d);
            } else {
                triangles[static_cast<size_t>(t)].Set(b, a, d);
                triangles[static_cast<size_t>(t + 1)].Set(d, c, b);
            }
            faces[static_cast<size_t>(f++)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
        AddFanTriangle(surface, t, f, (s - 1) * n + j0, (s - 1) * n + j1, centre, !top);
    }
    surface.UpdateMesh(0);
    return true;
}

void WeldSeams(QorSurfacePolygonal& surface) {
    // Passing false keeps the coincident vertices apart and only links them. The links must exist
    // before the averaging, which works along them.
    surface.WeldVertices(kWeldDistance, false);
    surface.AverageLinkedVertices();
}

// Swapping the two ends while b stays in the middle turns the winding round. The arrays must
// already be allocated for both indices; the face is given the triangle index before it advances.
void AddFanTriangle(QorSurfacePolygonal& surface, int32_t& triangle, int32_t& face, int32_t a, int32_t b,
                    int32_t centre, bool reversed) {
    const int32_t first = reversed ? centre : a;
    const int32_t last = reversed ? a : centre;
    surface.GetTriangles()[static_cast<size_t>(triangle)].Set(first, b, last);
    surface.GetFaces()[static_cast<size_t>(face++)].SetTriangle(first, b, last, triangle);
    ++triangle;
}

} // namespace QorConstructorRevolved
