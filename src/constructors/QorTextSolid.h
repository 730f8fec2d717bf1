#pragma once

#include "core/QorVector.h"
#include "geometry/QorTriangulation.h"

#include <cstdint>
#include <vector>

class QorSurfacePolygonal;

// The solid of the text constructor, character by character: the flat contours of a glyph
// triangulated into a front face at z = -half and a back face at z = +half, and its outline swept
// along +z into side walls whose edges follow the cap profile. A glyph's shape is worked out once
// and placed at every pen position that shows it; the mesh is counted first and written straight
// into the surface, which is allocated once.
namespace QorTextSolid {

enum CapShape : int32_t { kStraight = 0, kConvex = 1, kConcave = 2 };

struct Settings {
    bool front = true;
    bool back = true;
    bool sides = true;
    int32_t extrudeSegments = 0;
    int32_t capSegments = 2;
    double width = 0.03;
    double depth = 0.05;
    double extrudeDepth = 0.05;
    int32_t capShape = kConvex;
    double mapScaleSurface = 4.0;
    double mapScaleSides = 4.0;
    bool mapCharacters = false;
};

// A glyph's triangulated faces (empty when it gave no triangle) and its outline loops.
struct Shape {
    QorTriangulation faces;
    std::vector<std::vector<QorVector>> loops;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    bool IsEmpty() const { return faces.triangles.empty(); }
};

// The rows of one wall column: extrude segments + 2 x cap segments + 4, negative counts taken as 0.
int64_t RowsPerColumn(const Settings& settings);

// The edge profile from A (leaving along B) to C (arriving along D) at t in [0, 1], by cap shape:
// straight, convex (rounded), concave (cove); the origin for an unknown shape.
QorVector Profile(int32_t capShape, const QorVector& a, const QorVector& b, const QorVector& c, const QorVector& d,
                  double t);

// The boundary segments chained into closed loops of points (each segment's start): a segment
// continues a loop while its start lies within 1e-14 of the previous segment's end.
std::vector<std::vector<QorVector>> ChainLoops(const std::vector<QorOutlineSegment>& segments);

// Contours are polylines in em units (z = 0); those of fewer than 3 points take no part. The loops
// are traced only when walls are wanted.
Shape MakeShape(const std::vector<std::vector<QorVector>>& contours, bool withLoops);

class Builder {
public:
    Builder(const Settings& settings, int64_t vertexLimit) : settings_(settings), vertexLimit_(vertexLimit) {}

    // Places the shape at the pen; false, placing nothing, when it is empty or would take the mesh
    // past the vertex limit.
    bool Add(const Shape& shape, const QorVector& pen);
    int64_t GetVertexCount() const { return vertices_; }
    int64_t GetTriangleCount() const { return triangles_; }

    // With at least one triangle: the mesh allocated and written, welded (1e-14, rings linked, not
    // merged) when asked, updated and its vertex normals computed. Otherwise the surface stays
    // empty.
    void Finish(QorSurfacePolygonal& surface, bool weld) const;

private:
    struct Placement {
        const Shape* shape;
        QorVector pen;
    };
    struct Cursor;
    void WriteFace(Cursor& at, const Shape& shape, const QorVector& pen, double z, bool reversed) const;
    void WriteWall(Cursor& at, const std::vector<QorVector>& loop, const QorVector& pen) const;

    Settings settings_;
    int64_t vertexLimit_;
    std::vector<Placement> placements_;
    int64_t vertices_ = 0;
    int64_t triangles_ = 0;
    int64_t faces_ = 0;
};

} // namespace QorTextSolid
