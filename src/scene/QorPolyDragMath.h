#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>

// The arithmetic of the polygonal editor's drags, free of views and widgets: what a mouse step of
// each tool mode amounts to. Deltas are in pixels, y growing downwards; axis is the status tool
// bar's constraint (0 X, 1 Y, 2 Z, 3 XYZ); view types are QorViewState's (1 front, 2 top, 3 side).
namespace QorPolyDragMath {

// The view's drag state of a tool mode; 0 for a mode without a drag (Select, unknown modes).
int32_t DragStateOf(int32_t toolMode);
// The undo text of a mode's drag; null for the modes that open no record (6, 13, 14 and beyond).
const char* ModeName(int32_t toolMode);

// The amount of one step, (dx - dy) × zoom.
double StepAmount(int32_t dx, int32_t dy, double zoom);
// The amount since the press that the deforming tools work from: zoom × (total dx - total dy).
double ToolAmount(int32_t totalDx, int32_t totalDy, double zoom);
// 1 + 0.003 d for d > 0, 1 / (1 + 0.003 |d|) for d < 0, 1 for 0; never below 0.1.
double ScaleFactor(int32_t d);
// The factors per axis of a scale step by factor s.
QorVector ScaleAxes(double s, bool secondary, int32_t axis, int32_t viewType, int32_t dx, int32_t dy);
// The three angles (degrees, about X, Y and Z) of a rotate step by angle; a and b are the view's
// orientation vectors (its direction and up), used by views without a fixed plane and by the
// secondary XYZ drag.
QorVector RotationAngles(double angle, bool secondary, int32_t axis, int32_t viewType, int32_t dx, int32_t dy,
                         const QorVector& a, const QorVector& b);
// (dx - dy) / 2 degrees.
double RotationStep(int32_t dx, int32_t dy);
// The move vector of a secondary drag: the amount along the constrained axis (turned by rotation
// when given), or for XYZ the screen-plane vector in the orthographic views and nothing in others.
QorVector SecondaryMove(int32_t axis, double amount, const QorVector& screen, int32_t viewType,
                        const QorMatrix* rotation);
// A turn that takes the Z axis onto the normal: none within 0.999 of Z, a half turn within 0.999 of
// -Z, and the identity for a normal shorter than 1e-9.
QorMatrix FrameToNormal(const QorVector& normal);
// The amount of a bevel step: an inward step larger than an eighth of the smallest face radius r
// becomes -r / 8, and faces collapsed below 1e-7 take no inward step at all.
double BevelAmount(double amount, double smallestRadius);
// A matrix m about the pivot: T(pivot) · m · T(-pivot).
QorMatrix AboutPivot(const QorMatrix& m, const QorVector& pivot);

} // namespace QorPolyDragMath
