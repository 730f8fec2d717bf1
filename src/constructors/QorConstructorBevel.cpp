/*
 * Builds a band of points from one curve by repeating a cross-section profile at each of its
 * samples. BuildBand first samples and transforms the whole curve, takes a single plane normal
 * from those points, then walks the samples again and builds each profile from that normal and the
 * local side direction. Start picks a profile's first point, and the bottom bevel, wall and top
 * bevel each continue where the part before ended. The points are stored flat, row by row, so
 * ProfileCount has to agree with the number those three loops push.
 */
#include "constructors/QorConstructorBevel.h"

#include "constructors/QorSourceSamples.h"
#include "core/QorMath.h"
#include "modifiers/QorCurveSource.h"
#include "scene/QorCurve.h"

#include <algorithm>
#include <cmath>

namespace QorConstructorBevel {

namespace {

QorVector Mix(const QorVector& a, double s, const QorVector& b, double t) {
    return {s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z, 1.0};
}

QorVector Offset(const QorVector& p, const QorVector& d, double f) {
    return {p.x + f * d.x, p.y + f * d.y, p.z + f * d.z, p.w};
}

// From a along f to b arriving along g (both unit and perpendicular), by the profile shape.
QorVector Blend(const QorVector& a, const QorVector& f, const QorVector& b, const QorVector& g, double u,
                int32_t shape) {
    const double angle = u * QorMath::kPi / 2;
    const QorVector v = QorVector::Subtract(b, a);
    // Each component of the way from a to b gets its own easing from 0 to 1, so u = 0 gives a and
    // u = 1 gives b, provided b - a lies in the plane of f and g.
    const double fv = QorVector::Dot(f, v);
    const double gv = QorVector::Dot(g, v);
    switch (shape) {
    case kConvex:
        // At u = 0.5 this has covered 0.707 of the way along f but only 0.293 along g, so it
        // leaves a along f. The concave case swaps the factors and leaves along g.
        return Offset(Offset(a, f, fv * std::sin(angle)), g, gv * (1 - std::cos(angle)));
    case kConcave:
        return Offset(Offset(a, f, fv * (1 - std::cos(angle))), g, gv * std::sin(angle));
    default: {
        QorVector p = Mix(a, 1 - u, b, u);
        p.w = a.w;
        return p;
    }
    }
}

// Where the profile starts, from where the curve lies on it.
QorVector Start(const QorVector& p, const QorVector& n, const QorVector& s, const Settings& k) {
    const double h = k.extrudeDepth;
    const double d = k.depth;
    const double w = k.width;
    switch (k.position) {
    case kOnBottom:
        return p;
    case kOnTop:
        // Each kOnTop case cancels the profile's whole climb and side shift, so that its last
        // point lands on the curve. With h = 10, d = 2, w = 1 and both bevels it starts at -14,
        // the bevel reaches -12 at side 1, the wall -2, and the top bevel 0 at side 0.
        if (k.top && k.bottom)
            return Offset(p, n, -(h + 2 * d));
        if (k.top)
            return Offset(Offset(p, n, -(h + d)), s, w);
        if (k.bottom)
            return Offset(Offset(p, n, -(h + d)), s, -w);
        return Offset(p, n, -h);
    default:
        // Here the wall runs from h / 2 below the curve to h / 2 above it; a bottom bevel starts d
        // lower and w to the side so that it ends at the wall's foot.
        if (k.bottom)
            return Offset(Offset(p, n, -(h / 2 + d)), s, -w);
        return Offset(p, n, -h / 2);
    }
}

} // namespace

int64_t ProfileCount(const Settings& settings) {
    // With E = 1, C = 2 and both bevels this is 3 + 3 + 3 = 9.
    const int64_t e = std::max(settings.extrudeSegments, 0);
    const int64_t c = std::max(settings.capSegments, 0);
    return e + 2 + (settings.top ? c + 1 : 0) + (settings.bottom ? c + 1 : 0);
}

QorVector PlaneNormal(const std::vector<QorVector>& points) {
    // The tiny Z part decides the result only when no turn is added or the turns cancel out;
    // otherwise it is negligible beside the unit normals.
    QorVector sum(0.0, 0.0, 1e-7);
    for (size_t k = 1; k + 1 < points.size(); ++k) {
        const QorVector d1 = QorVector::Subtract(points[k], points[k - 1]).Normalized();
        const QorVector d2 = QorVector::Subtract(points[k + 1], points[k]).Normalized();
        // Nearly parallel edges have a cross product too short to give a reliable direction, so
        // they add nothing.
        if (std::fabs(QorVector::Dot(d1, d2)) < 0.9999999)
            sum.AddTo(QorVector::Cross(d1, d2).Normalized());
    }
    return sum.Normalized();
}

Band BuildBand(const QorCurveSource& source, const QorCurve& curve, const QorMatrix& matrix, const Settings& input) {
    Band band;
    if (!QorSourceSamples::IsUsable(source, curve))
        return band;
    Settings k = input;
    if (k.shape < kStraight || k.shape > kConcave)
        k.shape = kStraight;
    if (k.position < kCenter || k.position > kOnBottom)
        k.position = kCenter;
    k.extrudeSegments = std::max(k.extrudeSegments, 0);
    k.capSegments = std::max(k.capSegments, 0);
    const int32_t count = source.GetSampleCount(curve);
    std::vector<QorVector> points(static_cast<size_t>(count));
    band.parameters.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const double t = source.GetSampleParameter(curve, i);
        band.parameters[static_cast<size_t>(i)] = t;
        QorVector p = QorMatrix::Transform(matrix, curve.EvaluatePoint(t));
        p.w = 1.0;
        points[static_cast<size_t>(i)] = p;
    }
    const QorVector n = PlaneNormal(points);
    const int32_t c = k.capSegments;
    const int32_t e = k.extrudeSegments;
    band.samples = count;
    band.profilePoints = static_cast<int32_t>(ProfileCount(k));
    band.points.reserve(static_cast<size_t>(count) * static_cast<size_t>(band.profilePoints));
    for (int32_t i = 0; i < count; ++i) {
        // The tangent goes through the source's matrix as the points do, so that the side stays in
        // the plane of the transformed curve.
        QorVector tangent = curve.EvaluateTangent(band.parameters[static_cast<size_t>(i)]);
        tangent.w = 0.0;
        tangent = QorMatrix::Transform(matrix, tangent);
        const QorVector s = QorVector::Cross(tangent, n).Normalized();
        QorVector b = Start(points[static_cast<size_t>(i)], n, s, k);
        b.w = 1.0;
        if (k.bottom) {
            const QorVector b1 = Offset(Offset(b, n, k.depth), s, k.width);
            // Stops one step short of b1, because the wall pushes that point as its first.
            for (int32_t q = 0; q <= c; ++q)
                band.points.push_back(Blend(b, s, b1, n, static_cast<double>(q) / (c + 1), k.shape));
            b = b1;
        }
        const QorVector x = Offset(b, n, k.extrudeDepth);
        for (int32_t q = 0; q <= e + 1; ++q) {
            const double u = static_cast<double>(q) / (e + 1);
            band.points.push_back(Mix(b, 1 - u, x, u));
        }
        b = x;
        if (k.top) {
            const QorVector t1 = Offset(Offset(b, n, k.depth), s, -k.width);
            // Starts at 1, because the wall has already pushed b. The side shift of -width takes
            // back what a bottom bevel added.
            for (int32_t q = 1; q <= c + 1; ++q)
                band.points.push_back(Blend(b, n, t1, QorVector::Negate(s), static_cast<double>(q) / (c + 1), k.shape));
        }
    }
    return band;
}

} // namespace QorConstructorBevel
