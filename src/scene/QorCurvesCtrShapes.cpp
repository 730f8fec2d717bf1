/*
 * Turns a few shape parameters into the control points of a single curve. Each Build makes a curve
 * with its degree and knot type, adds points in order along the outline and returns it in a new
 * list. Closed shapes do not repeat their first point, as the closed knot type joins the ends.
 * Parameters are used as they are, without range checks.
 */
#include "scene/QorCurvesCtrShapes.h"

#include "scene/QorCurve.h"

#include <cmath>
#include <numbers>

namespace {

void AddPoint(QorCurve& curve, double x, double y, double z, double weight = 1.0) {
    QorControlPoint point;
    point.SetPositionWeight(QorVector(x, y, z, 1.0), weight);
    curve.AddControlPoint(point);
}

// Both the list and the curve in it pass to the caller.
QorList<QorCurve>* Single(QorCurve* curve) {
    auto* curves = new QorList<QorCurve>();
    curves->Append(curve);
    return curves;
}

QorCurve* NewCurve(int32_t degree, int32_t knotType) {
    auto* curve = new QorCurve();
    curve->SetDegree(degree);
    curve->SetKnotType(knotType);
    return curve;
}

} // namespace

QorCurvesCtr* QorCurvesCtrCircle::Create() {
    return new QorCurvesCtrCircle();
}

QorList<QorCurve>* QorCurvesCtrCircle::Build() {
    QorCurve* curve = NewCurve(4, QorCurve::kClosedKnots);
    const double r = radius;
    // Counter-clockwise from the bottom: side midpoints weigh 1 and corners 0.5, which pulls the
    // curve less towards the corners. With radius 2 the first three points are (0, -2), (2, -2)
    // and (2, 0).
    const double corners[8][3] = {{0, -r, 1.0}, {r, -r, 0.5}, {r, 0, 1.0},  {r, r, 0.5},
                                  {0, r, 1.0},  {-r, r, 0.5}, {-r, 0, 1.0}, {-r, -r, 0.5}};
    for (const auto& corner : corners) {
        AddPoint(*curve, corner[0], corner[1], 0.0, corner[2]);
    }
    return Single(curve);
}

QorCurvesCtr* QorCurvesCtrGear::Create() {
    return new QorCurvesCtrGear();
}

QorList<QorCurve>* QorCurvesCtrGear::Build() {
    QorCurve* curve = NewCurve(3, QorCurve::kClosedKnots);
    // Angles within one tooth: e is the pitch, g the root arc, h the tooth's foot, l the foot's
    // overhang at half height on each side, m the tip and o where the tip starts. The defaults
    // give e 36, g 14.4, h 21.6, l 3.24, m 10.8 and o 19.8 degrees.
    const double e = 2.0 * std::numbers::pi / teethCount;
    const double g = (100.0 - teethWidth) * e * 0.01;
    const double h = teethWidth * e * 0.01;
    const double l = (h - h * midThickness * 0.01) * 0.5;
    const double m = h * topThickness * 0.01;
    const double o = g + (h - m) * 0.5;
    const double R = wheelRadius;
    const double H = teethHeight;
    // Pairs of angle and radius. The falling flank ends at half height, because its foot is the
    // next tooth's first point, or the first tooth's for the last one.
    const double profile[8][2] = {{0.0, R},           {0.25 * g, R}, {0.75 * g, R},  {g, R},
                                  {g + l, R + H / 2}, {o, R + H},    {o + m, R + H}, {e - l, R + H / 2}};
    double phi = 0.0;
    for (int32_t tooth = 0; tooth < teethCount; ++tooth) {
        for (const auto& [a, r] : profile) {
            AddPoint(*curve, r * std::cos(phi + a), r * std::sin(phi + a), 0.0);
        }
        phi += e;
    }
    return Single(curve);
}

QorCurvesCtr* QorCurvesCtrNGon::Create() {
    return new QorCurvesCtrNGon();
}

QorList<QorCurve>* QorCurvesCtrNGon::Build() {
    QorCurve* curve = NewCurve(1, QorCurve::kClosedKnots);
    const double pi = std::numbers::pi;
    // Circumradius from the edge length: a square with edge 1 gets 0.5 / sin 45° = 0.707.
    const double rho = (edgeLength / 2.0) / std::sin(pi / sides);
    for (int32_t k = 0; k < sides; ++k) {
        // Starts at the right end of the bottom edge and turns clockwise. For the square, k = 0
        // gives 315° or (0.5, -0.5), and k = 1 gives 225° or (-0.5, -0.5).
        const double a = pi / sides + 3.5 * pi - k * (2.0 * pi / sides);
        AddPoint(*curve, rho * std::cos(a), rho * std::sin(a), 0.0);
    }
    return Single(curve);
}

QorCurvesCtr* QorCurvesCtrSpiral::Create() {
    return new QorCurvesCtrSpiral();
}

QorList<QorCurve>* QorCurvesCtrSpiral::Build() {
    QorCurve* curve = NewCurve(3, QorCurve::kClampedKnots);
    const double r = spiralRadius;
    const double angleStep = (degreeSpan / 180.0 * std::numbers::pi) / curveSegments;
    const double heightStep = height / curveSegments;
    double phi = 0.0;
    double h = 0.0;
    // Runs one past the segment count so that the end of the sweep gets a point: 8 segments over
    // 360° make 9 points, 45° and height / 8 apart.
    for (int32_t k = 0; k <= curveSegments; ++k) {
        const double c = r * std::cos(phi);
        const double s = r * std::sin(phi);
        // The turn goes from Y to Z about axis 0, from X to Z about axis 1, and from X to Y for
        // any other value, which climbs along Z.
        if (axis == 0) {
            AddPoint(*curve, h, c, s);
        } else if (axis == 1) {
            AddPoint(*curve, c, h, s);
        } else {
            AddPoint(*curve, c, s, h);
        }
        phi += angleStep;
        h += heightStep;
    }
    return Single(curve);
}
