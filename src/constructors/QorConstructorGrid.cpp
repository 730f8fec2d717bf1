/*
 * Builds one box face or a plane as a regular grid of vertices, triangles and quads. Build first
 * maps the face to a row and a column count, refuses grids over the vertex limit, then writes the
 * vertices row by row and the cells column by column. Both passes depend on the same stride of
 * cols + 1, and the mesh is updated once all three arrays are filled.
 */
#include "constructors/QorConstructorGrid.h"

#include "platform/QorLargePages.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>

namespace {

int32_t AtLeastOne(int32_t count) {
    return std::max(count, 1);
}

} // namespace

// Each count is widened before 1 is added, so even two counts of 2147483647 give 2^62, which fits.
// Rows 0 and cols 3 count as 1 and 3 and give 2 * 4 = 8.
int64_t QorConstructorGrid::VertexCount(int32_t rows, int32_t cols) {
    return (int64_t{AtLeastOne(rows)} + 1) * (int64_t{AtLeastOne(cols)} + 1);
}

bool QorConstructorGrid::Build(QorSurfacePolygonal& surface, Face face, double width, double height, double depth,
                               int32_t widthSegments, int32_t heightSegments, int32_t depthSegments) {
    const int32_t ws = AtLeastOne(widthSegments);
    const int32_t hs = AtLeastOne(heightSegments);
    const int32_t ds = AtLeastOne(depthSegments);
    // Rows run along depth and columns along width for the plane, top and bottom; the branches
    // below replace what differs for the walls.
    int32_t rows = ds;
    int32_t cols = ws;
    if (face == Face::Left || face == Face::Right) {
        cols = hs;
    } else if (face == Face::Front || face == Face::Back) {
        rows = ws;
        cols = hs;
    }
    // This bound also keeps the 32-bit products below from overflowing. 2047 x 2047 cells have
    // exactly 4194304 vertices and pass; 2048 x 2048 cells do not.
    if (VertexCount(rows, cols) > kMaxVertices)
        return false;

    // These faces need the reversed corner order so that all faces agree: the cross product of the
    // edges a-b and b-c, in the order written, points against the stored normal. On the top it is
    // X cross Z = -Y, against +Y.
    const bool windingB = face == Face::Bottom || face == Face::Right || face == Face::Front;
    QorVector normal(0, 1, 0, 0);
    switch (face) {
    case Face::Bottom:
        normal = QorVector(0, -1, 0, 0);
        break;
    case Face::Left:
        normal = QorVector(-1, 0, 0, 0);
        break;
    case Face::Right:
        normal = QorVector(1, 0, 0, 0);
        break;
    case Face::Front:
        normal = QorVector(0, 0, -1, 0);
        break;
    case Face::Back:
        normal = QorVector(0, 0, 1, 0);
        break;
    default:
        break;
    }

    const int32_t stride = cols + 1;
    const int32_t cells = rows * cols;
    // Each record written once, in order, into storage reserved for all of them.
    surface.FreeMesh();
    auto& vertices = surface.GetVertices();
    QorLargePages::Reserve(vertices, static_cast<size_t>((rows + 1) * stride));
    for (int32_t r = 0; r <= rows; ++r) {
        // The divisor is at least 1, and the last row gets exactly 1, so the border lies on the
        // face's edge.
        const double fr = static_cast<double>(r) / rows;
        for (int32_t k = 0; k <= cols; ++k) {
            const double fk = static_cast<double>(k) / cols;
            QorVector position;
            double u = 0.0;
            double v = 0.0;
            // Opposite walls run u in opposite directions, and on all four walls v falls from 1 at
            // the bottom to 0 at the top.
            switch (face) {
            case Face::Plane:
                position = QorVector(width * (fk - 0.5), 0.0, depth * (fr - 0.5), 1.0);
                u = fk, v = 1.0 - fr;
                break;
            case Face::Top:
                position = QorVector(width * (fk - 0.5), height / 2, depth * (fr - 0.5), 1.0);
                u = fk, v = 1.0 - fr;
                break;
            case Face::Bottom:
                position = QorVector(width * (fk - 0.5), -height / 2, depth * (fr - 0.5), 1.0);
                u = fk, v = fr;
                break;
            case Face::Left:
                position = QorVector(-width / 2, height * (fk - 0.5), depth * (fr - 0.5), 1.0);
                u = 1.0 - fr, v = 1.0 - fk;
                break;
            case Face::Right:
                position = QorVector(width / 2, height * (fk - 0.5), depth * (fr - 0.5), 1.0);
                u = fr, v = 1.0 - fk;
                break;
            case Face::Front:
                position = QorVector(width * (fr - 0.5), height * (fk - 0.5), -depth / 2, 1.0);
                u = fr, v = 1.0 - fk;
                break;
            case Face::Back:
                position = QorVector(width * (fr - 0.5), height * (fk - 0.5), depth / 2, 1.0);
                u = 1.0 - fr, v = 1.0 - fk;
                break;
            }
            vertices.emplace_back().Set(position, normal, static_cast<float>(u), static_cast<float>(v), 0.5f);
        }
    }

    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    QorLargePages::Reserve(triangles, static_cast<size_t>(2 * cells));
    QorLargePages::Reserve(faces, static_cast<size_t>(cells));
    // Cell n = k * rows + r comes in order of n.
    for (int32_t k = 0; k < cols; ++k) {
        for (int32_t r = 0; r < rows; ++r) {
            // Triangles 2n and 2n + 1 belong to cell n only because the loops visit cells in this
            // order. With 2 rows and 3 columns, r = 1 and k = 2 give n = 5, corners 6, 7, 11, 10
            // and triangles 10 and 11.
            const int32_t n = k * rows + r;
            const int32_t a = r * stride + k; // V(r, k)
            const int32_t b = a + 1;          // V(r, k+1)
            const int32_t c = a + stride + 1; // V(r+1, k+1)
            const int32_t d = a + stride;     // V(r+1, k)
            if (windingB) {
                triangles.emplace_back().Set(c, b, a);
                triangles.emplace_back().Set(a, d, c);
            } else {
                triangles.emplace_back().Set(a, b, c);
                triangles.emplace_back().Set(c, d, a);
            }
            faces.emplace_back().SetQuad(a, b, c, d, 2 * n, 2 * n + 1);
        }
    }
    surface.UpdateMesh(0);
    return true;
}
