#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorCurve;
class QorCurveSource;

// The bevel's cross-sections: at every sample of a curve, a profile of a bottom bevel, a wall and
// a top bevel, standing in the plane of the curve's side direction and the normal of the plane the
// curve lies in.
namespace QorConstructorBevel {

enum Shape { kStraight = 0, kConvex = 1, kConcave = 2 };
enum Position { kCenter = 0, kOnTop = 1, kOnBottom = 2 };

struct Settings {
    int32_t extrudeSegments;
    int32_t capSegments;
    double width;
    double depth;
    double extrudeDepth;
    bool top;
    bool bottom;
    // Values other than 0, 1, 2 (only a damaged file holds them) count as 0.
    int32_t shape;
    int32_t position;
};

struct Band {
    // K samples (rows) of Q profile points, row by row.
    int32_t samples = 0;
    int32_t profilePoints = 0;
    std::vector<QorVector> points;
    // The curve parameter of each sample.
    std::vector<double> parameters;
};

// Profile points per sample: (E + 2) + (C + 1) per side that is on.
int64_t ProfileCount(const Settings& settings);
// The normal of the plane of the points: the normalised sum of the turns at the inner points,
// (0, 0, 1) for a straight line or two points.
QorVector PlaneNormal(const std::vector<QorVector>& points);
// The band of one curve; empty for a curve that is not usable.
Band BuildBand(const QorCurveSource& source, const QorCurve& curve, const QorMatrix& matrix, const Settings& settings);

} // namespace QorConstructorBevel
