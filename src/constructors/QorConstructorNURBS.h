#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <functional>

class QorObject;
class QorNURBSPatch;
class QorSurfaceInfoList;
class QorSurfaceNURBS;

// What the NURBS primitives share: one surface per record with one non-rational patch, whose
// control points are either placed on the shape or interpolated through samples of it, knots
// built by the patch and a tessellation at the node's NURBS display level.
namespace QorConstructorNURBS {

// Control-point counts below this build as it.
constexpr int32_t kMinCount = 2;
// A direction interpolated through samples solves a dense system per line; beyond the panel's
// largest count the surface is not built.
constexpr int32_t kMaxSampledCount = 128;

// One direction of a patch: control points, degree and knot type (QorNURBSPatch::KnotType).
struct Direction {
    int32_t count;
    int32_t degree;
    int32_t knotType;
};

// Point (i, j) of the grid, i along U and j along V.
using GridPoint = std::function<QorVector(int32_t i, int32_t j)>;

// A new surface for the record, added to the Object, with one patch of the degrees and knot types
// and no control points.
QorSurfaceNURBS* AddSurface(QorObject& object, QorSurfaceInfoList* records, int32_t recordId, const Direction& u,
                            const Direction& v);

// The counts a surface is built with: each raised to kMinCount.
int32_t BuildCount(int32_t count);

// Fills the surface's patch with the control points (i, j) = point(i, j). A count not above its
// degree (or a degree below 1), or a grid above QorConstructorGrid::kMaxVertices points, leaves the
// patch empty; answers whether the patch was filled. The surface gets its bounding volume either way.
bool Place(QorSurfaceNURBS& surface, const Direction& u, const Direction& v, const GridPoint& point);
// The same with the control points interpolated through the samples point(i, j); a closed
// direction samples a full turn without repeating its first sample. False also for a count above
// kMaxSampledCount. Samples that cannot be interpolated (all coincident along a clamped
// direction) are kept as the control points.
bool Interpolate(QorSurfaceNURBS& surface, const Direction& u, const Direction& v, const GridPoint& sample);

} // namespace QorConstructorNURBS
