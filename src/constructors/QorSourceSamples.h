#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorCurve;
class QorCurveSource;

// How a source curve becomes the points a constructor builds from: the curve evaluated at the
// record's sample parameters and carried by the source node's world matrix, so the curve is taken
// where it lies in the world and those coordinates become the constructor's own.
namespace QorSourceSamples {

// A curve the constructors use: at least 2 control points and 2 samples.
bool IsUsable(const QorCurveSource& source, const QorCurve& curve);
// Sample i: the curve point at the record's sample parameter, w 1, untransformed.
QorVector CurvePoint(const QorCurveSource& source, const QorCurve& curve, int32_t index);
// Every sample, transformed by the matrix as points.
std::vector<QorVector> Points(const QorCurveSource& source, const QorCurve& curve, const QorMatrix& matrix);
// The curve at the normalised position (0 start, 1 end) by arc length, untransformed.
QorVector EndPoint(const QorCurve& curve, double position);
// The largest sample count over the curves that an upper bound keeps a build to; 0 for none.
int32_t MaxSampleCount(const QorCurveSource& source, const std::vector<const QorCurve*>& curves);

// A sample count beyond this is refused: scripts and files can hold any count, and a build
// allocates per sample.
constexpr int32_t kMaxSamples = 1 << 16;

} // namespace QorSourceSamples
