#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>

class QorViewPrimitives;
class QorViewState;
class QorWorld;
struct QorOverlayScene;

// The handles the surface editors' tools draw over the edited object: a green ball at the tool's centre,
// lines to yellow balls at the ends of its range, a line to a red ball along its direction, or a
// six-armed cross. M is the tool frame (tool-local to world, with its translation). With commands the
// lines are see-through line lists and the balls shaded see-through gizmo meshes 0.07 of the gizmo scale
// large; in the software picture they are 2-pixel lines and 7-pixel points, all lines first.
namespace QorGizmoDrawing {

// Tool axis codes as the tools' dialogs store them.
constexpr int32_t kAxisX = 0;
constexpr int32_t kAxisY = 1;
constexpr int32_t kAxisZ = 2;
constexpr int32_t kAxisView = 6;

constexpr double kBallSize = 0.07;
constexpr double kLineWidth = 2.0;
constexpr double kPointSize = 7.0;

QorColor LineColor();
QorColor CentreColor();
QorColor RangeEndColor();
QorColor DirectionColor();

// The direction the view looks along, for shading the balls: +Z, -Y and +X for the front, top and side
// views, from the camera to its target in a camera view (+Z when either is missing), +Z otherwise.
QorVector GetGizmoViewDirection(const QorViewState& state, const QorWorld* world);
// The world axis of a tool's axis code: X, Y, Z, or for the view code the view's own axis (the record's
// direction in the perspective views); the zero vector for any other code or view.
QorVector GetGizmoAxis(const QorViewState& state, int32_t axisCode);

void DrawCentreHandle(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m);
// Lines from the centre to M·(high·a) and M·(low·a), a the axis of the code, then balls at both ends.
void DrawAxisHandles(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m, int32_t axisCode,
                     double low, double high);
// A line from the centre to M·(g·d), g the gizmo scale and d the tool's reference direction, then a ball.
void DrawDirectionHandle(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m,
                         const QorVector& direction);
// Six arms of the gizmo scale along ±Y, ±X, ±Z (in this order), then a ball at each end.
void DrawCrossHandles(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m);

} // namespace QorGizmoDrawing
