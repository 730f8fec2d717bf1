/*
 * Turns flat outlines into an extruded mesh with optional front, back and side walls. MakeShape
 * triangulates the contours of one shape and, if asked, chains their outline into loops for the
 * walls. Builder::Add only counts and records a placement; Finish then writes the geometry of each
 * placement in one pass into arrays reserved from those counts. The counting in Add and the
 * writing in WriteFace and WriteWall must therefore change together.
 */
#include "constructors/QorTextSolid.h"

#include "geometry/QorPolygonTessellator.h"
#include "platform/QorLargePages.h"
#include "scene/QorPolyRecords.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QorTextSolid {

namespace {

constexpr double kChainDistance = 1e-14;
constexpr double kWeldDistance = 1e-14;
constexpr int32_t kVolumeType = 0;
// Vertices are written with this zero normal; Finish computes the real ones once the mesh is
// complete.
const QorVector kNoNormal(0.0, 0.0, 0.0, 0.0);

QorVector Sum(const QorVector& a, const QorVector& b) {
    return QorVector(a.x + b.x, a.y + b.y, a.z + b.z, 1.0);
}
QorVector Scaled(const QorVector& a, double s) {
    return QorVector(a.x * s, a.y * s, a.z * s, 0.0);
}
double Dot3(const QorVector& a, const QorVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Distance(const QorVector& a, const QorVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
// Room for count records, each written once by the builder. A text of a thousand characters makes
// arrays of tens of megabytes whose small-page faults cost more than writing them.
template <typename Record> void Reserve(std::vector<Record>& records, int64_t count) {
    records.clear();
    records.reserve(static_cast<size_t>(count));
    // This comes after reserve, which fixes the buffer's address, and before the first write
    // touches its pages.
    QorLargePages::Prefer(records.data(), records.capacity() * sizeof(Record));
}

// A zero extent (or a zero depth) gives 0 rather than a division by zero.
float Ratio(double value, double low, double extent) {
    return extent != 0.0 ? static_cast<float>((value - low) / extent) : 0.0f;
}

} // namespace

int64_t RowsPerColumn(const Settings& settings) {
    // One column is (caps + 1) + (straight + 2) + (caps + 1) rows, as WriteWall writes them: 2 cap
    // segments and 1 extrude segment give 3 + 3 + 3 = 9. Negative settings count as 0.
    return int64_t{std::max(settings.extrudeSegments, 0)} + 2 * int64_t{std::max(settings.capSegments, 0)} + 4;
}

QorVector Profile(int32_t capShape, const QorVector& a, const QorVector& b, const QorVector& c, const QorVector& d,
                  double t) {
    // The curved shapes run a quarter ellipse from a to c, leaving a along b and arriving along d.
    // They reach c only if b and d are perpendicular unit vectors whose plane holds c - a. At t =
    // 1/3 theta is 30 degrees, so the convex shape has covered 0.5 of the way along b but 0.134
    // along d; the concave one swaps the two.
    const double theta = t * std::numbers::pi / 2.0;
    const QorVector delta(c.x - a.x, c.y - a.y, c.z - a.z, 0.0);
    switch (capShape) {
    case kStraight:
        return QorVector(a.x * (1.0 - t) + c.x * t, a.y * (1.0 - t) + c.y * t, a.z * (1.0 - t) + c.z * t, 1.0);
    case kConvex:
        return Sum(Sum(a, Scaled(b, Dot3(b, delta) * std::sin(theta))),
                   Scaled(d, Dot3(d, delta) * (1.0 - std::cos(theta))));
    case kConcave:
        return Sum(Sum(a, Scaled(b, Dot3(b, delta) * (1.0 - std::cos(theta)))),
                   Scaled(d, Dot3(d, delta) * std::sin(theta)));
    default:
        return QorVector(0.0, 0.0, 0.0, 1.0);
    }
}

std::vector<std::vector<QorVector>> ChainLoops(const std::vector<QorOutlineSegment>& segments) {
    std::vector<std::vector<QorVector>> loops;
    size_t i = 0;
    while (i < segments.size()) {
        std::vector<QorVector>& loop = loops.emplace_back();
        loop.push_back(segments[i].start);
        ++i;
        // A gap between one segment's end and the next one's start begins a new loop, so the
        // segments must arrive in walking order. Only starts are stored: a closed square of four
        // segments gives four points, without repeating the first.
        while (i < segments.size() && Distance(segments[i].start, segments[i - 1].end) < kChainDistance) {
            loop.push_back(segments[i].start);
            ++i;
        }
    }
    return loops;
}

Shape MakeShape(const std::vector<std::vector<QorVector>>& contours, bool withLoops) {
    Shape shape;
    std::vector<int32_t> counts;
    std::vector<QorVector> points;
    for (const std::vector<QorVector>& contour : contours) {
        if (contour.size() < 3) {
            // The contour stays in the list with a count of 0 and adds no points, so counts and
            // points still match.
            counts.push_back(0);
            continue;
        }
        counts.push_back(static_cast<int32_t>(contour.size()));
        points.insert(points.end(), contour.begin(), contour.end());
    }
    if (points.empty())
        return shape;
    QorPolygonTessellator tessellator;
    const int32_t contourCount = static_cast<int32_t>(counts.size());
    if (tessellator.Triangulate(contourCount, counts.data(), points.data(), shape.faces) <= 0 ||
        shape.faces.vertices.empty()) {
        // Drops whatever a failed run left behind, so the caller gets a shape without faces.
        shape.faces = QorTriangulation();
        return shape;
    }
    if (withLoops) {
        std::vector<QorOutlineSegment> outline;
        tessellator.Outline(contourCount, counts.data(), points.data(), outline);
        shape.loops = ChainLoops(outline);
    }
    // The bounds start from a real vertex, not from 0, which would stretch the box of a shape
    // lying away from the origin. WriteFace maps characters over this box.
    shape.minX = shape.maxX = shape.faces.vertices[0].x;
    shape.minY = shape.maxY = shape.faces.vertices[0].y;
    for (const QorVector& p : shape.faces.vertices) {
        shape.minX = std::min(shape.minX, p.x);
        shape.maxX = std::max(shape.maxX, p.x);
        shape.minY = std::min(shape.minY, p.y);
        shape.maxY = std::max(shape.maxY, p.y);
    }
    return shape;
}

bool Builder::Add(const Shape& shape, const QorVector& pen) {
    if (shape.IsEmpty())
        return false;
    const int64_t sides = (settings_.front ? 1 : 0) + (settings_.back ? 1 : 0);
    int64_t vertices = sides * static_cast<int64_t>(shape.faces.vertices.size());
    int64_t triangles = sides * static_cast<int64_t>(shape.faces.triangles.size() / 3);
    int64_t faces = triangles;
    if (settings_.sides) {
        const int64_t rows = RowsPerColumn(settings_);
        for (const std::vector<QorVector>& loop : shape.loops) {
            const int64_t n = static_cast<int64_t>(loop.size());
            // Each loop has one extra column for the texture seam. A loop of 4 points with 4 rows
            // adds 5 * 4 = 20 vertices, 4 * 3 = 12 quads and 24 triangles.
            vertices += (n + 1) * rows;
            faces += n * (rows - 1);
            triangles += 2 * n * (rows - 1);
        }
    }
    // A refused shape leaves the totals untouched, so a smaller one can still be added later.
    // Reaching the limit exactly is allowed.
    if (vertices_ + vertices > vertexLimit_)
        return false;
    vertices_ += vertices;
    triangles_ += triangles;
    faces_ += faces;
    // Only the address is kept, so the shape must stay alive and in place until Finish has run.
    placements_.push_back({&shape, pen});
    return true;
}

// The arrays are filled in order, each record written once (no default first).
struct Builder::Cursor {
    std::vector<QorPolyVertex>& vertices;
    std::vector<QorPolyTriangle>& triangles;
    std::vector<QorPolyFace>& faces;
    int32_t vertex = 0;
    int32_t triangle = 0;
    int32_t face = 0;

    void PutVertex(const QorVector& position, float u, float v) {
        QorPolyVertex& record = vertices.emplace_back();
        record.Set(position, kNoNormal, u, v, 0.5f);
        ++vertex;
    }
    void PutTriangle(int32_t a, int32_t b, int32_t c) {
        triangles.emplace_back().Set(a, b, c);
        ++triangle;
    }
    void PutTriangleFace(int32_t a, int32_t b, int32_t c) {
        faces.emplace_back().SetTriangle(a, b, c, triangle);
        PutTriangle(a, b, c);
        ++face;
    }
    void PutQuadFace(int32_t a, int32_t b, int32_t c, int32_t d) {
        // The face names the two triangles about to be written, so it has to be set before
        // PutTriangle advances the counter.
        faces.emplace_back().SetQuad(a, b, c, d, triangle, triangle + 1);
        PutTriangle(c, b, a);
        PutTriangle(a, d, c);
        ++face;
    }
};

void Builder::WriteFace(Cursor& at, const Shape& shape, const QorVector& pen, double z, bool reversed) const {
    const Settings& s = settings_;
    const int32_t first = at.vertex;
    for (const QorVector& p : shape.faces.vertices) {
        const double x = pen.x + p.x;
        const double y = pen.y + p.y;
        // Per character, the texture spans the shape's own box: x = 3 in a box from 1 to 5 gives u
        // = 0.5. Otherwise it follows the position with the pen included and runs on across the
        // text.
        if (s.mapCharacters)
            at.PutVertex(QorVector(x, y, pen.z + z, 1.0), Ratio(p.x, shape.minX, shape.maxX - shape.minX),
                         Ratio(p.y, shape.minY, shape.maxY - shape.minY));
        else
            at.PutVertex(QorVector(x, y, pen.z + z, 1.0), static_cast<float>(x * s.mapScaleSurface),
                         static_cast<float>(y * s.mapScaleSurface));
    }
    const std::vector<int32_t>& corners = shape.faces.triangles;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        int32_t a = first + corners[i], b = first + corners[i + 1], c = first + corners[i + 2];
        // Swapping two corners turns the winding round, so the back face looks the opposite way
        // from the front.
        if (reversed)
            std::swap(a, c);
        at.PutTriangleFace(a, b, c);
    }
}

void Builder::WriteWall(Cursor& at, const std::vector<QorVector>& ring, const QorVector& pen) const {
    const Settings& s = settings_;
    const size_t n = ring.size();
    const int32_t caps = std::max(s.capSegments, 0);
    const int32_t straight = std::max(s.extrudeSegments, 0);
    const int32_t rows = static_cast<int32_t>(RowsPerColumn(s));
    const double total = 2.0 * s.depth + s.extrudeDepth;
    const double half = total / 2.0;
    const QorVector z(0.0, 0.0, 1.0, 0.0);
    const int32_t first = at.vertex;
    double walked = 0.0;
    for (size_t m = 0; m <= n; ++m) {
        // Column n repeats column 0 so that the texture seam has its own vertices.
        const size_t i = m % n;
        const QorVector p(ring[i].x, ring[i].y, -half, 1.0);
        const QorVector& next = ring[(i + 1) % n];
        const QorVector& previous = ring[(i + n - 1) % n];
        // The tangent joins the two neighbours, so both edges at a corner share one normal. For a
        // counterclockwise ring that normal points outward.
        const QorVector tangent = QorVector(next.x - previous.x, next.y - previous.y, 0.0, 0.0).Normalized();
        const QorVector normal = QorVector(tangent.y, -tangent.x, 0.0, 0.0).Normalized();
        // The profile runs from p at -half through c and e, set off by width against the normal,
        // to f at +half, back on the outline. Its ends thus lie in the planes where Finish puts
        // the front and back faces.
        const QorVector c = Sum(Sum(p, Scaled(z, s.depth)), Scaled(normal, -s.width));
        const QorVector e = Sum(c, Scaled(z, s.extrudeDepth));
        const QorVector f = Sum(Sum(e, Scaled(z, s.depth)), Scaled(normal, s.width));
        const float u = static_cast<float>(s.mapScaleSides * walked);
        auto put = [&](const QorVector& q) { at.PutVertex(Sum(pen, q), u, Ratio(q.z, 0.0, total)); };
        // Stops short of t = 1 because the straight part writes c itself; the last loop likewise
        // starts at k = 1 because e is already written.
        for (int32_t k = 0; k <= caps; ++k)
            put(Profile(s.capShape, p, normal, c, z, static_cast<double>(k) / (caps + 1)));
        for (int32_t k = 0; k <= straight + 1; ++k)
            put(Sum(c, Scaled(z, static_cast<double>(k) / (straight + 1) * s.extrudeDepth)));
        for (int32_t k = 1; k <= caps + 1; ++k)
            put(Profile(s.capShape, e, z, f, Scaled(normal, -1.0), static_cast<double>(k) / (caps + 1)));
        walked += Distance(ring[(i + 1) % n], ring[i]);
    }
    for (size_t m = 0; m < n; ++m) {
        for (int32_t j = 0; j + 1 < rows; ++j) {
            // Vertices lie column by column, so the same row of the next column is rows further
            // on. With 4 rows, m = 1 and j = 2 give a = first + 6, b = 7, d = 10 and c = 11 on the
            // same base.
            const int32_t a = first + static_cast<int32_t>(m) * rows + j;
            const int32_t b = a + 1, d = a + rows, c = d + 1;
            at.PutQuadFace(a, b, c, d);
        }
    }
}

void Builder::Finish(QorSurfacePolygonal& surface, bool weld) const {
    if (triangles_ == 0)
        return;
    surface.AllocateMesh(0, 0, 0, 0, 0);
    Cursor at{surface.GetVertices(), surface.GetTriangles(), surface.GetFaces()};
    Reserve(at.vertices, vertices_);
    Reserve(at.triangles, triangles_);
    Reserve(at.faces, faces_);
    const double half = (2.0 * settings_.depth + settings_.extrudeDepth) / 2.0;
    for (const Placement& placement : placements_) {
        if (settings_.front)
            WriteFace(at, *placement.shape, placement.pen, -half, false);
        if (settings_.back)
            WriteFace(at, *placement.shape, placement.pen, half, true);
        if (settings_.sides)
            for (const std::vector<QorVector>& loop : placement.shape->loops)
                WriteWall(at, loop, placement.pen);
    }
    // Welding comes first because it changes which vertices the faces share, and the normals have
    // to be computed from the final mesh.
    if (weld)
        surface.WeldVertices(kWeldDistance, false);
    surface.UpdateMesh(kVolumeType);
    surface.ComputeVertexNormals();
}

} // namespace QorTextSolid
