#pragma once

#include "core/QorVector.h"

#include <cstdint>

class QorCurve;
class QorCurves;
struct QorEditorStateCurves;

// The curves editor's element selection, free of any widget: the flag words of control points,
// knots, spans and curves (4 selected, 8 visited during one transform step, 16 drawn, 32 drawn
// highlighted), the current curve, the display bits the views draw from, and the selection's
// centre and slide direction. End knots carry no display bits and are never picked.
namespace QorCurvesEditSelection {

// Element modes.
enum Mode : int32_t { kNone = 0, kPoints = 1, kKnots = 2, kSpans = 3, kCurves = 4 };
// Selection operations.
enum Operation : int32_t { kSet = 0, kAdd = 1, kRemove = 2, kToggle = 3 };
// Whole-kind commands.
enum Command : int32_t { kSelectAll = 0, kUnselectAll = 1, kToggleAll = 2 };

constexpr uint32_t kSelected = 0x4;
constexpr uint32_t kVisited = 0x8;
constexpr uint32_t kShown = 0x10;
constexpr uint32_t kHighlighted = 0x20;
constexpr uint32_t kDisplayBits = kShown | kHighlighted;

// Index of the switches in the state record's show arrays.
enum Switch : int32_t { kShowPoints = 0, kShowKnots = 1, kShowSpans = 2, kShowTangents = 3, kShowCurves = 4 };

// Points, knots or spans of the curve; 0 for other modes.
int32_t ElementCount(const QorCurve& curve, int32_t mode);
// The flag word of the element; null outside the list or for other modes.
uint32_t* ElementFlags(QorCurve& curve, int32_t mode, int32_t index);
bool IsElementSelected(const QorCurve& curve, int32_t mode, int32_t index);
// True when the flag changed.
bool SetElementSelected(QorCurve& curve, int32_t mode, int32_t index, bool selected);
bool IsCurveSelected(const QorCurve& curve);
bool SetCurveSelected(QorCurve& curve, bool selected);
// Add, Remove or Toggle applied to one state; Set selects.
bool Operate(bool selected, int32_t operation);

// The only selected curve, or -1 when none or several are.
int32_t FindCurrentCurve(const QorCurves& curves);
// Selects curve index alone (-1 deselects every curve).
void SetCurrentCurve(QorCurves& curves, int32_t index);
// What the Select page counts: the selected elements of the mode on the current curve, or the
// selected curves in curves mode.
int32_t CountSelected(const QorCurves& curves, int32_t current, int32_t mode);
// Select all, none or toggle of the mode: the current curve's elements, or every curve. True when
// anything changed.
bool ApplyToAll(QorCurves& curves, int32_t current, int32_t mode, int32_t command);

// Bits 16 and 32 of every curve and element, and the resource's tangent flags, from the switches.
void RebuildDisplayBits(QorCurves& curves, int32_t current, int32_t mode, const QorEditorStateCurves& state);

// The mean of the selection's positions (w 0); false when there is nothing to average.
bool SelectionCentre(const QorCurves& curves, int32_t current, int32_t mode, QorVector& centre);
// The unit direction a Move Tangent drag slides along; zero unless the current curve has three
// points or more and exactly one element of the mode is selected.
QorVector SlideDirection(const QorCurves& curves, int32_t current, int32_t mode);

} // namespace QorCurvesEditSelection
