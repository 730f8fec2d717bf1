#pragma once

#include "core/QorColor.h"
#include "raster/QorDisplayStream.h"

#include <cstdint>

class QorColorScheme;
class QorCurves;

// The display meshes of curves: what a Curves node shows in the views (its start points and the
// sampled curves, all in the node's colour) and what the curves editor shows of the curves it edits
// (control points, knots, spans, tangents and curves, each coloured by its selection). Both are built
// from the curves' own data into position, normal, colour streams in the curves' frame; the drawing
// system uploads them as they are.
namespace QorCurveDisplay {

// The display bits of control points, knots, spans and curves.
constexpr uint32_t kShown = 0x10;
constexpr uint32_t kSelected = 0x20;
// The edited curves' options: tangents at the selected knots, at the unselected knots.
constexpr uint32_t kTangentsOfSelectedKnots = 0x40;
constexpr uint32_t kTangentsOfUnselectedKnots = 0x80;

// Tangents are drawn twice the drawing system's tangent scale long.
constexpr double kTangentScale = 0.1;
constexpr double kTangentLength = 2.0 * kTangentScale;
constexpr double kStartPointSize = 6.0;
constexpr double kControlPointSize = 6.0;
constexpr double kKnotSize = 4.0;

// The colour-scheme elements of the curves editor. 53 colours the tangents and 54 the selected curves.
enum Element : int {
    kControlPoints = 42,
    kStartControlPoint = 43,
    kEndControlPoint = 44,
    kKnots = 45,
    kSpans = 46,
    kCurve = 47,
    kSelectedControlPoints = 48,
    kSelectedStartControlPoint = 49,
    kSelectedEndControlPoint = 50,
    kSelectedKnots = 51,
    kSelectedSpans = 52,
    kTangentVectors = 53,
    kSelectedCurve = 54,
};

// The element of control point index of a curve of count points: the last point's colour wins over
// the first's, so a lone point is an end point.
int ControlPointElement(bool selected, int index, int count);

// A Curves node: one start point per curve with samples (its first sample), when asked, and the
// segments between consecutive samples, every vertex in the packed colour.
struct QorCurvesMeshData {
    QorVertexStream<QorLineVertex> startPoints;
    QorVertexStream<QorLineVertex> curveLines;
    uint32_t color = 0;
};
QorCurvesMeshData BuildCurvesMesh(const QorCurves& curves, const QorColor& nodeColor, bool showStartPoints);

// The edited curves; options are the tangent bits above.
struct QorEditedCurvesMeshData {
    QorVertexStream<QorLineVertex> controlPoints;
    QorVertexStream<QorLineVertex> knots;
    QorVertexStream<QorLineVertex> spansAndTangents;
    QorVertexStream<QorLineVertex> curves;
};
QorEditedCurvesMeshData BuildEditedCurvesMesh(const QorCurves& curves, uint32_t options, const QorColorScheme& scheme);

} // namespace QorCurveDisplay
