#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <vector>

class QorSurfaceNURBS;
struct QorControlPoint;
class QorNURBSPatch;
struct QorEditorStateNURBS;

// The NURBS editor's work on the selection and display words of a surface, free of any widget:
// selected bits of control points and patches, which elements the switches show, centres and
// normals of the selection.
namespace QorNurbsEditSelection {

enum Mode : int32_t { kNone = 0, kControlPoints = 1, kPatches = 2 };
enum Operation : int32_t { kSet = 0, kAdd = 1, kRemove = 2, kToggle = 3 };
// The whole-kind commands.
enum Command : int32_t { kSelectAll = 0, kUnselectAll = 1, kToggleAll = 2 };

bool IsSelected(const QorControlPoint& point);
bool IsSelected(const QorNURBSPatch& patch);
// True when the bit changed.
bool SetSelected(QorControlPoint& point, bool selected);
bool SetSelected(QorNURBSPatch& patch, bool selected);
// Set, Add, Remove or Toggle on one element of the mode; true when its bit changed.
bool ApplyToElement(QorSurfaceNURBS& surface, int32_t mode, int32_t index, int32_t operation);
// Clears the bit of every element of the mode; true when one changed.
bool ClearMode(QorSurfaceNURBS& surface, int32_t mode);
bool ApplyToAll(QorSurfaceNURBS& surface, int32_t mode, int32_t command);

// Selected and total elements of the mode.
int32_t CountSelected(const QorSurfaceNURBS& surface, int32_t mode);
int32_t CountTotal(const QorSurfaceNURBS& surface, int32_t mode);
// The index of the only selected patch; -1 when none or several are.
int32_t GetSingleSelectedPatch(const QorSurfaceNURBS& surface);

// Whether a patch's group (selected or not) shows patches, and control points.
bool IsPatchShown(const QorSurfaceNURBS& surface, const QorEditorStateNURBS& state, int32_t patch);
bool IsControlPointShown(const QorSurfaceNURBS& surface, const QorEditorStateNURBS& state, int32_t point);
// IsControlPointShown of every point in one pass over the grids.
std::vector<uint8_t> ShownControlPoints(const QorSurfaceNURBS& surface, const QorEditorStateNURBS& state);
// The surface word from the switches and every element's display word from its selection.
void RebuildDisplayBits(QorSurfaceNURBS& surface, const QorEditorStateNURBS& state);
// The same with the points' words already found (ShownControlPoints); takes no room.
void WriteDisplayBits(QorSurfaceNURBS& surface, const QorEditorStateNURBS& state, const std::vector<uint8_t>& shown);

// The mean of the selected points (patches: of every grid entry of every selected patch, repeats
// counted) with the positions of `positions` and the selected bits of `selection` (two surfaces
// of the same counts); false when nothing of the mode is selected.
bool Centre(const QorSurfaceNURBS& positions, const QorSurfaceNURBS& selection, int32_t mode, QorVector& centre);
// The unit normal estimated at a control point from the grids that hold it; zero in no patch.
QorVector ControlPointNormal(const QorSurfaceNURBS& surface, int32_t point);
// The unit sum of the selection's control-point normals, w = 0; (0, 0, 1) without a contribution.
QorVector SelectionNormal(const QorSurfaceNURBS& positions, const QorSurfaceNURBS& selection, int32_t mode);

// The control points a drag of the selection moves: the selected ones, or those in the grid of a
// selected patch, each once and in ascending order.
std::vector<int32_t> MovablePoints(const QorSurfaceNURBS& surface, int32_t mode);
// The patches whose grid holds one of the (ascending) points.
std::vector<int32_t> PatchesUsing(const QorSurfaceNURBS& surface, const std::vector<int32_t>& points);

} // namespace QorNurbsEditSelection
