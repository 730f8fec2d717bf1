#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorCurve;
class QorSurfaceNURBS;

// What the skins (loft, bevel, birail) share: curves sampled by arc length, and NURBS patches
// fitted through grids of points whose degrees are kept below each direction's point count.
namespace QorConstructorSkin {

// The curve at the fraction u of its length, carried by the matrix as a point.
QorVector SampleByLength(const QorCurve& curve, const QorMatrix& matrix, double u);

// min(degree, count - 1), and at least 1.
int32_t FitDegree(int32_t degree, int32_t count);

// Patches of one surface, each fitted through its grid; the control points of all of them are
// stored by Finish.
class Patches {
public:
    // grid holds rows x columns points, row by row. The patch takes the two degrees lowered to
    // the point counts; row r of the grid becomes patch row rows - 1 - r when flipped. A grid that
    // cannot be interpolated makes no patch (false).
    bool Add(QorSurfaceNURBS& surface, std::vector<QorVector> grid, int32_t rows, int32_t columns, int32_t degreeU,
             int32_t degreeV, bool flipRows);
    int32_t GetPointCount() const { return static_cast<int32_t>(points_.size()); }
    // Control points (weight 1), knots, samples at the node's display steps and the surface's
    // own volume from its box.
    void Finish(QorSurfaceNURBS& surface) const;

private:
    std::vector<QorVector> points_;
};

} // namespace QorConstructorSkin
