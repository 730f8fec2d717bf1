/*
 * Fills closed curves with one flat triangle mesh. Build joins the samples of all curves into one
 * array with a size per contour, derives a mean normal and a rotation from them, and turns the
 * points by the inverse rotation. With z flattened to 0, a tessellator works in x and y, and its
 * vertices return through the rotation at the mean height. The normal must be taken first, because
 * flattening overwrites the points.
 */
#include "constructors/QorConstructorFill.h"

#include "constructors/QorSourceSamples.h"
#include "geometry/QorPolygonTessellator.h"
#include "geometry/QorSegmentTessellator.h"
#include "modifiers/QorCurveSource.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"

#include <algorithm>
#include <cmath>

namespace QorConstructorFill {

namespace {

QorVector Edge(const QorVector& from, const QorVector& to) {
    return QorVector(to.x - from.x, to.y - from.y, to.z - from.z, 0.0).Normalized();
}

// Adds the unit cross product at each corner, so a corner counts by its turning sense and not its
// size: a counter-clockwise square of four samples gives (0, 0, 1) twice. The tiny +Z start
// decides the result when no corner counts, as with samples on one line.
QorVector PlaneNormal(const std::vector<int32_t>& sizes, const std::vector<QorVector>& points) {
    QorVector n(0.0, 0.0, 1e-7, 0.0);
    size_t at = 0;
    for (int32_t size : sizes) {
        for (int32_t j = 2; j < size; ++j) {
            const QorVector e1 = Edge(points[at + j - 2], points[at + j - 1]);
            const QorVector e2 = Edge(points[at + j - 1], points[at + j]);
            // Nearly parallel edges are left out, since normalising their almost zero cross
            // product would add a random direction.
            if (std::fabs(QorVector::Dot(e1, e2)) < 0.9999999)
                n.AddTo(QorVector::Cross(e1, e2).Normalized());
        }
        at += static_cast<size_t>(size);
    }
    n = n.Normalized();
    n.w = 0.0;
    return n;
}

QorMatrix RotationOnto(const QorVector& n) {
    const double d = n.z;
    // Within about 2.6 degrees of +Z the normal counts as +Z, so such a slight tilt is flattened
    // out of the fill.
    if (d > 0.999)
        return MatrixIdentity();
    if (d < -0.999)
        return MatrixRotationZ(180.0);
    // The axis is +Z cross n: n = (1, 0, 0) gives the axis (0, 1, 0) and 90 degrees.
    const QorVector axis = QorVector(-n.y, n.x, 0.0).Normalized();
    return MatrixRotationAxis(axis, std::acos(d) * 180.0 / 3.141592653589793);
}

// A zero extent gives coordinate 0 on that axis rather than a division by zero.
float Spread(double value, double low, double high) {
    return high > low ? static_cast<float>((value - low) / (high - low)) : 0.0f;
}

} // namespace

int32_t Build(const QorCurves* curves, const QorCurveSource& source, const QorMatrix& matrix, const Options& options,
              Fill& fill) {
    std::vector<int32_t> sizes;
    std::vector<QorVector> points;
    for (int i = 0; curves != nullptr && i < curves->GetCurveCount(); ++i) {
        const std::vector<QorVector> samples = QorSourceSamples::Points(source, *curves->GetCurve(i), matrix);
        // A curve without samples still adds a size of 0, which keeps contour i matched to curve
        // i.
        sizes.push_back(static_cast<int32_t>(samples.size()));
        points.insert(points.end(), samples.begin(), samples.end());
    }
    if (points.empty())
        return 0;

    fill.normal = PlaneNormal(sizes, points);
    fill.rotation = RotationOnto(fill.normal);
    QorMatrix inverse = fill.rotation;
    inverse.Invert();
    double sum = 0.0;
    for (QorVector& p : points) {
        p = QorMatrix::Transform(inverse, p);
        sum += p.z;
        p.z = 0.0;
        p.w = 0.0;
    }
    fill.height = sum / static_cast<double>(points.size());

    QorTriangulation triangulation;
    const int32_t count = static_cast<int32_t>(sizes.size());
    int32_t t = 0;
    if (options.segmentTessellator) {
        std::vector<QorOutlineSegment> segments;
        t = QorSegmentTessellator().Triangulate(count, sizes.data(), points.data(), options.spanSegments,
                                                options.optimize, triangulation, segments);
        if (options.outline && t > 0)
            fill.outline = std::move(segments);
    } else {
        QorPolygonTessellator tessellator;
        t = tessellator.Triangulate(count, sizes.data(), points.data(), triangulation);
        if (options.outline && t > 0)
            tessellator.Outline(count, sizes.data(), points.data(), fill.outline);
    }
    if (t <= 0)
        return 0;

    double x0 = triangulation.vertices[0].x, x1 = x0, y0 = triangulation.vertices[0].y, y1 = y0;
    for (const QorVector& v : triangulation.vertices) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    // Vertices are added in the triangulation's order, so its triangle indices hold unchanged; the
    // mesh must therefore arrive empty.
    for (const QorVector& v : triangulation.vertices)
        fill.mesh.AddVertex(QorMatrix::Transform(fill.rotation, QorVector(v.x, v.y, fill.height, 1.0)),
                            Spread(v.x, x0, x1), Spread(v.y, y0, y1));
    for (int32_t i = 0; i < t; ++i) {
        const int32_t* abc = &triangulation.triangles[static_cast<size_t>(i) * 3];
        if (options.flip)
            fill.mesh.AddTriangle(abc[2], abc[1], abc[0]);
        else
            fill.mesh.AddTriangle(abc[0], abc[1], abc[2]);
    }
    return t;
}

} // namespace QorConstructorFill
