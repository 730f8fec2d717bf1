#pragma once

#include <cstdint>

class QorNURBSPatch;
class QorSurfaceNURBS;

// The NURBS editor's work on the patches themselves, free of any widget: knot types, degrees,
// normals, grid order, deletion, and the steps of the selection through patches and grid entries.
// Every operation answers whether it changed anything, so that the caller can drop the undo record
// it opened for a step that did nothing.
namespace QorNurbsPatchOperations {

enum Direction : int32_t { kU = 0, kV = 1 };

constexpr int32_t kMinDegree = 1;
constexpr int32_t kMaxDegree = 8;

// Sets the knot type of every selected patch in the direction.
bool SetKnotType(QorSurfaceNURBS& surface, int32_t direction, int32_t type);
// Steps the degree of every selected patch from its own value by delta, held to 1 .. 8.
bool StepDegree(QorSurfaceNURBS& surface, int32_t direction, int32_t delta);
// Inverts the flip-normals flag of every selected patch.
bool FlipNormals(QorSurfaceNURBS& surface);
// Reverses the grid order of every selected patch in the direction; the points stay where they are.
bool Reverse(QorSurfaceNURBS& surface, int32_t direction);
// Removes every selected patch; the control points stay in the surface.
bool DeleteSelected(QorSurfaceNURBS& surface);

// Moves the selection from the only selected patch to its neighbour by delta within the list;
// false without exactly one selected patch or at the end of the list.
bool StepPatchIndex(QorSurfaceNURBS& surface, int32_t delta);

// The grid entry of a control point in the patch: the last one in grid order (u, then v) when it
// occurs more than once; false when the patch does not hold it.
bool FindGridEntry(const QorNURBSPatch& patch, int32_t point, int32_t& u, int32_t& v);
// From the grid entry (u, v) of the patch, by the step in the direction held to the grid: the
// control point there becomes the only selected one. False when the step stays where it was.
bool StepGridEntry(QorSurfaceNURBS& surface, const QorNURBSPatch& patch, int32_t& u, int32_t& v, int32_t direction,
                   int32_t delta);

// The only selected control point; -1 when none or several are.
int32_t GetSingleSelectedPoint(const QorSurfaceNURBS& surface);
// From the point by delta held to the point list: that point becomes the only selected one.
bool StepPointIndex(QorSurfaceNURBS& surface, int32_t& index, int32_t delta);
// A weight a point can take: a finite number above 0.
bool IsValidWeight(double weight);

} // namespace QorNurbsPatchOperations
