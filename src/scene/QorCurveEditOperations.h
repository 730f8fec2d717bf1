#pragma once

#include "core/QorList.h"

#include <cstdint>
#include <vector>

class QorCurve;
class QorCurves;

// The curves editor's operations on a Curves resource, free of any window: what the Curves,
// Control Points, Knots, Spans and Creator pages do to the curves. Each returns whether anything
// changed, so the editor can drop an undo record that would restore nothing. Selection is the
// 0x4 flag of curves, control points, knots and spans. Operations that change control points
// leave the knots and spans to the caller's rebuild, except where new curves are made.
namespace QorCurveEditOperations {

// Degrees the editor lets a curve have.
constexpr int32_t kMinDegree = 1;
constexpr int32_t kMaxDegree = 8;

// Every selected curve plus the current one, in the resource's order.
std::vector<QorCurve*> Targets(const QorCurves& curves, int32_t current);

// --- Curves ---

bool SetParametrization(const std::vector<QorCurve*>& targets, int32_t parametrization);
bool SetKnotType(const std::vector<QorCurve*>& targets, int32_t knotType);
// Refused (false) outside kMinDegree .. kMaxDegree; every target loses its knot selection.
bool SetDegree(const std::vector<QorCurve*>& targets, int32_t degree);
// Removes and deletes the targets.
bool DeleteCurves(QorCurves& curves, const std::vector<QorCurve*>& targets);
// Control points in reverse order, each with its weight and flags.
bool ReverseCurve(QorCurve& curve);
bool ReverseCurves(const std::vector<QorCurve*>& targets);
// Projects a curve of three points or more onto the plane through the mean of its points whose
// normal is the mean turn of its bends; a straight curve stays as it is.
bool FlattenCurve(QorCurve& curve);
bool FlattenCurves(const std::vector<QorCurve*>& targets);
bool ControlPointsToKnots(const std::vector<QorCurve*>& targets);
bool KnotsToControlPoints(const std::vector<QorCurve*>& targets);

// --- Selection of one element ---

// The index of the only selected control point, knot or span; -1 when none or several are.
int32_t SingleSelectedPoint(const QorCurve& curve);
int32_t SingleSelectedKnot(const QorCurve& curve);
// Whether the only selected knot may move by step (-1 or +1): not past the list and not onto an
// end knot.
bool CanStepKnot(const QorCurve& curve, int32_t step);

// --- Control points ---

// Moves the single selection one point along (step -1 or +1); false at the ends.
bool StepPoint(QorCurve& curve, int32_t step);
// The single selected point's weight; refused for a weight that is not positive.
bool SetWeight(QorCurve& curve, double weight);
bool ScaleWeight(QorCurve& curve, double factor);
enum DeleteResult : int32_t { kNothingDeleted = 0, kPointsDeleted = 1, kCurveDeleted = 2 };
// The curve keeps its unselected points; a curve left without any is removed from the resource.
DeleteResult DeletePoints(QorCurves& curves, int32_t index);
// Every selected point doubled in place (the copy before it), so the curve turns sharply there.
bool SplitPoints(QorCurve& curve);

// --- Knots ---

bool StepKnot(QorCurve& curve, int32_t step);
bool DeleteKnot(QorCurve& curve);

// --- Spans ---

// A selected new point at the middle of every selected span.
bool InsertCenterPoints(QorCurve& curve);
// Cuts curve index at every selected span into new curves of degree 1 appended to the resource;
// the cut curve is removed.
bool SplitAtSpans(QorCurves& curves, int32_t index);

// --- Attach ---

enum AttachCheck : int32_t { kAttachReady = 0, kAttachSeveralPoints = 1, kAttachNotAnEnd = 2 };
// The first step: one selected end point (or a curve without points) lets the pick begin.
AttachCheck CheckAttach(const QorCurve& primary);
enum AttachEnd : int32_t { kNoEnd = -1, kFront = 0, kBack = 1 };
// Where the primary joins: its single selected point is its first or its last.
AttachEnd PrimaryEnd(const QorCurve& primary);
bool IsEndPoint(const QorCurve& curve, int32_t point);
// Joins curve secondary, picked at its end point picked, to the primary's selected end and deletes
// it. Bridged: the secondary stays where it is and a span joins the two ends; otherwise it moves so
// the picked end lands on the primary's and that shared point is kept once. False, with nothing
// changed, when the primary has no selected end or the pick is not an end of another curve.
bool Attach(QorCurves& curves, int32_t primary, int32_t secondary, int32_t picked, bool bridged);

// --- Creator ---

// Deselects every curve and adds the built curves selected, with their knots and spans; the list
// is deleted, its curves belong to the resource. A null list only deselects.
void AddCreated(QorCurves& curves, QorList<QorCurve>* built);

} // namespace QorCurveEditOperations
