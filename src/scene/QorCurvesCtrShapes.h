#pragma once

#include "scene/QorCurvesCtr.h"

#include <cstdint>

// The constructors of plain shapes: circle, gear wheel, regular polygon and spiral. Each builds one
// curve in the plane z = 0 (the spiral climbs along its axis).

// Eight weighted points around the square of half-side radius; degree 4, closed. The rational
// curve is close to the circle, not on it.
class QorCurvesCtrCircle : public QorCurvesCtr {
public:
    static QorCurvesCtr* Create();
    QorList<QorCurve>* Build() override;

    double radius = 1.0;
};

// Eight points per tooth (root arc, rising flank, tip land, falling flank); degree 3, closed.
class QorCurvesCtrGear : public QorCurvesCtr {
public:
    static QorCurvesCtr* Create();
    QorList<QorCurve>* Build() override;

    int32_t teethCount = 10;
    double wheelRadius = 1.0;
    double teethHeight = 0.5;
    // Percent of the tooth pitch.
    double teethWidth = 60.0;
    // Both percent of the tooth width.
    double topThickness = 50.0;
    double midThickness = 70.0;
};

// A regular polygon with a horizontal bottom edge, vertices clockwise; degree 1, closed.
class QorCurvesCtrNGon : public QorCurvesCtr {
public:
    static QorCurvesCtr* Create();
    QorList<QorCurve>* Build() override;

    int32_t sides = 4;
    double edgeLength = 1.0;
};

// Segments + 1 points on a helix about the axis (0 X, 1 Y, 2 Z); degree 3, clamped.
class QorCurvesCtrSpiral : public QorCurvesCtr {
public:
    static QorCurvesCtr* Create();
    QorList<QorCurve>* Build() override;

    int32_t axis = 1;
    int32_t curveSegments = 8;
    double spiralRadius = 1.0;
    // Degrees swept from the first point to the last.
    double degreeSpan = 360.0;
    double height = 1.0;
};
