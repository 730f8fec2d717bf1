#pragma once

#include "constructors/QorConstructorSweep.h"
#include "core/QorMatrix.h"
#include "geometry/QorTriangulation.h"

#include <cstdint>
#include <vector>

class QorCurveSource;
class QorCurves;

// The flat fill of closed curves that the planar and cookie-cutter constructors share: the
// curves' samples taken as the contours of one region (outlines and holes), turned into the plane
// z = 0 of their mean normal, triangulated, and the triangles put back where the curves lie.
namespace QorConstructorFill {

struct Options {
    bool segmentTessellator = false;
    bool optimize = true;
    int32_t spanSegments = 16;
    // The triangles' order reversed.
    bool flip = false;
    // The region's outline is wanted too.
    bool outline = false;
};

struct Fill {
    // The plane's normal, the rotation from +Z onto it and the curves' mean height along it.
    QorVector normal{0.0, 0.0, 1.0, 0.0};
    QorMatrix rotation = MatrixIdentity();
    double height = 0.0;
    // Vertices placed (normalised position as a provisional normal, u and v over the bounds of
    // the flat points) and one-triangle faces.
    QorConstructorSweep::MeshBuilder mesh;
    // The outline in the flat plane, when asked.
    std::vector<QorOutlineSegment> outline;
};

// The fill's triangle count; 0 when there is nothing to fill or the triangulator refuses.
int32_t Build(const QorCurves* curves, const QorCurveSource& source, const QorMatrix& matrix, const Options& options,
              Fill& fill);

} // namespace QorConstructorFill
