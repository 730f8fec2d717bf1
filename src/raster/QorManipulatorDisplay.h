#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <array>
#include <cstdint>

class QorEditorBridge;
class QorStructGlobal;
class QorViewPrimitives;
struct QorOverlayScene;

// The last overlay of a view: the transform manipulator of the current tool on the pivot point, corner
// brackets around every selected node and the pivot cross. The manipulator keeps its size on the
// screen through the view's gizmo scale. Its cone and cube heads are shaded see-through gizmo meshes
// with commands and points in the software picture.
namespace QorManipulatorDisplay {

enum Kind : int32_t {
    kPivotWorld = 0,
    kPivotLocal = 1,
    kArrowWorld = 2,
    kArrowLocal = 3,
    kMoveWorld = 4,
    kMoveLocal = 5,
    kScaleDirectionWorld = 6,
    kScaleDirectionLocal = 7,
    kScaleWorld = 8,
    kScaleLocal = 9,
    kRotateWorld = 10,
    kRotateLocal = 11,
};
constexpr int32_t kNoKind = -1;

// Axis codes: which part of the manipulator is lit.
constexpr int32_t kAxisNone = 0;
constexpr int32_t kAxisX = 1;
constexpr int32_t kAxisY = 2;
constexpr int32_t kAxisZ = 3;
constexpr int32_t kAxisAll = 4;

// Tools of the editing state that show a manipulator; those from 5 on only in the surface editors.
constexpr int32_t kToolMove = 1;
constexpr int32_t kToolRotate = 2;
constexpr int32_t kToolScale = 3;
constexpr int32_t kToolPivot = 4;
constexpr int32_t kToolMoveNormal = 5;
constexpr int32_t kToolMoveTangent = 6;
constexpr int32_t kToolMoveMagnet = 7;
constexpr int32_t kToolMoveNormalMagnet = 8;
constexpr int32_t kToolScaleNormal = 9;
constexpr int32_t kToolExtrude = 10;
constexpr int32_t kToolInset = 11;
constexpr int32_t kToolBevel = 12;

// Colour scheme elements.
constexpr int kPivotPoint = 8;
constexpr int kObjectModifiers = 12;
constexpr int kWorldModifiers = 13;

constexpr int kRingSamples = 32;
// Heads are this fraction of the gizmo scale.
constexpr double kHeadSize = 0.07;
// Half the bracket square and the pivot cross's arms, in pixels.
constexpr double kBracketPixels = 16.0;
constexpr double kPivotPixels = 10.0;

// The axis constraint (0 X, 1 Y, 2 Z, else all) as an axis code.
int32_t AxisCode(int32_t constraint);
// The kind a tool shows on the selection, kNoKind for none.
int32_t KindForTool(int32_t tool, bool localAxes);

// While an editor is open: the kind its tool shows and the vector argument (the node's angles, or the
// bridge's element normal or tangent); kNoKind for tools without one.
struct EditorManipulator {
    int32_t kind;
    QorVector angles;
};
EditorManipulator ForEditorTool(int32_t tool, const QorEditorBridge& bridge, const QorVector& nodeAngles);

// The colours of one manipulator: X, Y, Z, centre, with the highlight of the axis code applied.
struct Colors {
    std::array<QorColor, 3> axes;
    QorColor centre;
};
Colors GetColors(int32_t kind, int32_t axis, int32_t viewType);
QorColor HighlightColor();
QorColor ViewRingColor();

// Where the handles sit: the centre and, for the three-axis kinds, the end of each axis (the scale
// kinds stretch a constrained axis by the normal-scale factor).
struct Handles {
    QorVector centre;
    std::array<QorVector, 3> ends;
    // Unit axis directions R · e_i.
    std::array<QorVector, 3> axes;
};
// R = Rx(A.x) · Ry(A.y) · Rz(A.z) · M; even kinds ignore A.
QorMatrix Orientation(const QorMatrix& m, const QorVector& angles, int32_t kind);
Handles PlaceHandles(const QorMatrix& m, const QorVector& p, const QorVector& angles, int32_t kind, int32_t axis,
                     double gizmoScale, double scaleFactor);

// The turn of the single-direction kinds' heads: +X onto the unit direction a (half a turn about Y when
// a points along -X; none for a zero direction).
QorMatrix DirectionTurn(const QorVector& a);

// Everything for the frame; writes the pivot point (transformCentre) while the pivot lock is clear.
void DrawManipulators(QorViewPrimitives& out, const QorOverlayScene& scene, QorStructGlobal& editing);
void DrawManipulator(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m, const QorVector& p,
                     const QorVector& angles, int32_t kind, int32_t axis, double scaleFactor);
void DrawSelectionBrackets(QorViewPrimitives& out, const QorOverlayScene& scene, const QorVector& q,
                           const QorColor& color);
void DrawPivotMarker(QorViewPrimitives& out, const QorOverlayScene& scene, const QorVector& p);

} // namespace QorManipulatorDisplay
