#include "constructors/QorTextSolid.h"

#include "geometry/QorPolygonTessellator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QorTextSolid {

namespace {

constexpr double kChainDistance = 1e-14;

QorVector Add(const QorVector& a, const QorVector& b) {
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
// A zero extent (or a zero depth) gives 0 rather than a division by zero.
float Ratio(double value, double low, double extent) {
    return extent != 0.0 ? static_cast<float>((value - low) / extent) : 0.0f;
}

struct Rectangle {
    double minX, maxX, minY, maxY;
};

Rectangle Bounds(const std::vector<QorVector>& points) {
    Rectangle r{points[0].x, points[0].x, points[0].y, points[0].y};
    for (const QorVector& p : points) {
        r.minX = std::min(r.minX, p.x);
        r.maxX = std::max(r.maxX, p.x);
        r.minY = std::min(r.minY, p.y);
        r.maxY = std::max(r.maxY, p.y);
    }
    return r;
}

void AddFace(QorConstructorSweep::MeshBuilder& mesh, const QorTriangulation& t, const Rectangle& r,
             const QorVector& pen, double z, bool reversed, const Settings& s) {
    const int32_t first = mesh.GetVertexCount();
    for (const QorVector& v : t.vertices) {
        const double x = pen.x + v.x;
        const double y = pen.y + v.y;
        if (s.mapCharacters)
            mesh.AddVertex(QorVector(x, y, pen.z + z, 1.0), Ratio(v.x, r.minX, r.maxX - r.minX),
                           Ratio(v.y, r.minY, r.maxY - r.minY));
        else
            mesh.AddVertex(QorVector(x, y, pen.z + z, 1.0), static_cast<float>(x * s.mapScaleSurface),
                           static_cast<float>(y * s.mapScaleSurface));
    }
    for (size_t i = 0; i + 2 < t.triangles.size(); i += 3) {
        const int32_t a = first + t.triangles[i], b = first + t.triangles[i + 1], c = first + t.triangles[i + 2];
        if (reversed)
            mesh.AddTriangle(c, b, a);
        else
            mesh.AddTriangle(a, b, c);
    }
}

void AddWall(QorConstructorSweep::MeshBuilder& mesh, const std::vector<QorVector>& ring, const QorVector& pen,
             double half, const Settings& s) {
    const size_t n = ring.size();
    const int32_t caps = std::max(s.capSegments, 0);
    const int32_t straight = std::max(s.extrudeSegments, 0);
    const int32_t rows = static_cast<int32_t>(RowsPerColumn(s));
    const double total = 2.0 * s.depth + s.extrudeDepth;
    const QorVector z(0.0, 0.0, 1.0, 0.0);
    const int32_t first = mesh.GetVertexCount();
    std::vector<QorVector> column;
    column.reserve(static_cast<size_t>(rows));
    double walked = 0.0;
    for (size_t m = 0; m <= n; ++m) {
        // Column n repeats column 0 so that the texture seam has its own vertices.
        const size_t i = m % n;
        const QorVector p(ring[i].x, ring[i].y, -half, 1.0);
        const QorVector& next = ring[(i + 1) % n];
        const QorVector& previous = ring[(i + n - 1) % n];
        const QorVector tangent = QorVector(next.x - previous.x, next.y - previous.y, 0.0, 0.0).Normalized();
        const QorVector normal = QorVector(tangent.y, -tangent.x, 0.0, 0.0).Normalized();
        const QorVector c = Add(Add(p, Scaled(z, s.depth)), Scaled(normal, -s.width));
        const QorVector e = Add(c, Scaled(z, s.extrudeDepth));
        const QorVector f = Add(Add(e, Scaled(z, s.depth)), Scaled(normal, s.width));
        column.clear();
        for (int32_t k = 0; k <= caps; ++k)
            column.push_back(Profile(s.capShape, p, normal, c, z, static_cast<double>(k) / (caps + 1)));
        for (int32_t k = 0; k <= straight + 1; ++k)
            column.push_back(Add(c, Scaled(z, static_cast<double>(k) / (straight + 1) * s.extrudeDepth)));
        for (int32_t k = 1; k <= caps + 1; ++k)
            column.push_back(Profile(s.capShape, e, z, f, Scaled(normal, -1.0), static_cast<double>(k) / (caps + 1)));
        const float u = static_cast<float>(s.mapScaleSides * walked);
        for (const QorVector& q : column)
            mesh.AddVertex(Add(pen, q), u, Ratio(q.z, 0.0, total));
        walked += Distance(ring[(i + 1) % n], ring[i]);
    }
    for (size_t m = 0; m < n; ++m) {
        for (int32_t j = 0; j + 1 < rows; ++j) {
            const int32_t a = first + static_cast<int32_t>(m) * rows + j;
            const int32_t d = a + rows;
            mesh.AddQuad(a, a + 1, d + 1, d, true);
        }
    }
}

} // namespace

int64_t RowsPerColumn(const Settings& settings) {
    return int64_t{std::max(settings.extrudeSegments, 0)} + 2 * int64_t{std::max(settings.capSegments, 0)} + 4;
}

QorVector Profile(int32_t capShape, const QorVector& a, const QorVector& b, const QorVector& c, const QorVector& d,
                  double t) {
    const double theta = t * std::numbers::pi / 2.0;
    const QorVector delta(c.x - a.x, c.y - a.y, c.z - a.z, 0.0);
    switch (capShape) {
    case kStraight:
        return QorVector(a.x * (1.0 - t) + c.x * t, a.y * (1.0 - t) + c.y * t, a.z * (1.0 - t) + c.z * t, 1.0);
    case kConvex:
        return Add(Add(a, Scaled(b, Dot3(b, delta) * std::sin(theta))),
                   Scaled(d, Dot3(d, delta) * (1.0 - std::cos(theta))));
    case kConcave:
        return Add(Add(a, Scaled(b, Dot3(b, delta) * (1.0 - std::cos(theta)))),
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
        while (i < segments.size() && Distance(segments[i].start, segments[i - 1].end) < kChainDistance) {
            loop.push_back(segments[i].start);
            ++i;
        }
    }
    return loops;
}

bool AddCharacter(QorConstructorSweep::MeshBuilder& mesh, const std::vector<std::vector<QorVector>>& contours,
                  const QorVector& pen, const Settings& settings, int64_t vertexLimit) {
    std::vector<int32_t> counts;
    std::vector<QorVector> points;
    for (const std::vector<QorVector>& contour : contours) {
        if (contour.size() < 3) {
            counts.push_back(0);
            continue;
        }
        counts.push_back(static_cast<int32_t>(contour.size()));
        points.insert(points.end(), contour.begin(), contour.end());
    }
    if (points.empty())
        return false;
    QorPolygonTessellator tessellator;
    QorTriangulation triangulation;
    const int32_t contourCount = static_cast<int32_t>(counts.size());
    if (tessellator.Triangulate(contourCount, counts.data(), points.data(), triangulation) <= 0 ||
        triangulation.vertices.empty())
        return false;
    std::vector<std::vector<QorVector>> loops;
    if (settings.sides) {
        std::vector<QorOutlineSegment> outline;
        tessellator.Outline(contourCount, counts.data(), points.data(), outline);
        loops = ChainLoops(outline);
    }

    int64_t needed = (settings.front ? 1 : 0) + (settings.back ? 1 : 0);
    needed *= static_cast<int64_t>(triangulation.vertices.size());
    for (const std::vector<QorVector>& loop : loops)
        needed += static_cast<int64_t>(loop.size() + 1) * RowsPerColumn(settings);
    if (mesh.GetVertexCount() + needed > vertexLimit)
        return false;

    const Rectangle bounds = Bounds(triangulation.vertices);
    const double half = (2.0 * settings.depth + settings.extrudeDepth) / 2.0;
    if (settings.front)
        AddFace(mesh, triangulation, bounds, pen, -half, false, settings);
    if (settings.back)
        AddFace(mesh, triangulation, bounds, pen, half, true, settings);
    for (const std::vector<QorVector>& loop : loops)
        AddWall(mesh, loop, pen, half, settings);
    return true;
}

} // namespace QorTextSolid
