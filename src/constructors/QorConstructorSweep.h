#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorCurve;
class QorCurves;
class QorObject;
class QorSurfaceInfoList;
class QorSurfaceNURBS;
class QorSurfacePolygonal;

// What the sweeps (lathe, extrude) share once their points are placed: a polygonal mesh collected
// band by band, and NURBS patches, one per curve, whose control points interpolate a grid of
// points and share the surface's one array.
namespace QorConstructorSweep {

// Above this many vertices (or control points) a sweep is not built: files and scripts can hold
// any count.
constexpr int64_t kMaxVertices = int64_t{1} << 22;
// A NURBS direction is interpolated by a dense solve per line; longer ones are not built.
constexpr int32_t kMaxInterpolatedCount = 1024;

// The curves of a source result in order; empty without one.
std::vector<const QorCurve*> CurvesOf(const QorCurves* curves);

// Vertices, triangles and quad faces gathered before the mesh is allocated.
class MeshBuilder {
public:
    int32_t AddVertex(const QorVector& position, float u, float v);
    // Triangles (a, b, c) and (c, d, a), or (c, b, a) and (a, d, c) when flipped, under one quad
    // face (a, b, c, d).
    void AddQuad(int32_t a, int32_t b, int32_t c, int32_t d, bool flip);
    // A quad face over two triangles given as they are.
    void AddQuadTriangles(int32_t a, int32_t b, int32_t c, int32_t d, const int32_t first[3], const int32_t second[3]);
    void AddTriangle(int32_t a, int32_t b, int32_t c);
    int32_t GetVertexCount() const { return static_cast<int32_t>(positions_.size()); }
    int32_t GetTriangleCount() const { return static_cast<int32_t>(triangles_.size() / 3); }
    // With at least one triangle: the mesh allocated and filled, welded (1e-14; coincident
    // vertices linked, or merged into one) when asked, updated and its vertex normals computed.
    // Without one the surface is left empty.
    void Finish(QorSurfacePolygonal& surface, bool weld, bool merge = false) const;
    const std::vector<int32_t>& GetTriangles() const { return triangles_; }
    // The vertex's normalised position serves as its normal until the normals are computed.
    struct Vertex {
        QorVector position;
        float u, v;
    };
    const std::vector<Vertex>& GetVertices() const { return positions_; }

private:
    struct Face {
        int32_t quad;
        int32_t vertices[4];
        int32_t triangles[2];
    };
    std::vector<Vertex> positions_;
    std::vector<int32_t> triangles_;
    std::vector<Face> faces_;
};

// One patch per grid; the control points of all patches are stored when Finish is called.
class PatchBuilder {
public:
    // grid holds rows x columns points, row by row; it is replaced by the control points that
    // interpolate it (or kept where that fails). Row r of the grid becomes patch row
    // reverseRows ? rows - 1 - r : r.
    void AddPatch(QorSurfaceNURBS& surface, std::vector<QorVector> grid, int32_t rows, int32_t columns, int32_t degreeU,
                  int32_t degreeV, int32_t knotTypeU, int32_t knotTypeV, bool reverseRows);
    int32_t GetPointCount() const { return static_cast<int32_t>(points_.size()); }
    // Control points (weight 1) into the surface, knots, samples at the node's display steps and
    // the surface's volume.
    void Finish(QorSurfaceNURBS& surface) const;

private:
    std::vector<QorVector> points_;
};

} // namespace QorConstructorSweep
