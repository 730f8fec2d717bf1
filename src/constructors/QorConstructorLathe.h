#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorCurve;
class QorCurveSource;

// The profile and revolution the two lathes share.
namespace QorConstructorLathe {

// The curve's samples, with its start (cap top) and end (cap bottom) projected onto the axis added
// before and after them, all carried by the source matrix. Axis 0 X, 1 Y, 2 Z; another value
// counts as Y.
std::vector<QorVector> Profile(const QorCurveSource& source, const QorCurve& curve, const QorMatrix& matrix,
                               int32_t axis, bool capTop, bool capBottom);
// The point at its distance from the axis, turned to the angle (radians) about the axis; its
// coordinate along the axis stays and its own angle is discarded.
QorVector Revolve(const QorVector& point, int32_t axis, double angle);

} // namespace QorConstructorLathe
