/*
 * Edits the curves of a QorCurves set in response to selection: changing settings, reversing,
 * flattening, moving the selection, and deleting, inserting, splitting and joining points.
 * Selection is one flag bit, read from curves, points, knots and spans alike, and it is the main
 * input of these functions. Targets gathers the curves a command applies to, and the functions
 * taking that list run over it; the others work on one curve or on indices into the set. Edits
 * that change the number or order of a curve's points mostly copy the points out, build a new list
 * and write it back whole. The bool results report whether anything changed or, for the checks,
 * whether a step is possible.
 */
#include "scene/QorCurveEditOperations.h"

#include "core/QorVector.h"
#include "scene/QorControlPoint.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QorCurveEditOperations {

namespace {

// The same bit is tested on curve, control point, knot and span flags, so one helper serves them
// all.
constexpr uint32_t kCurveEditOperationsSelected = QorControlPoint::kFlagSelected;
// Distance from the plane, in coordinate units, up to which FlattenCurve treats a point as already
// flat.
constexpr double kOnPlane = 1e-9;

bool IsSelected(uint32_t flags) {
    return (flags & kCurveEditOperationsSelected) != 0;
}

std::vector<QorControlPoint> CopyPoints(const QorCurve& curve) {
    std::vector<QorControlPoint> points;
    points.reserve(static_cast<size_t>(curve.GetControlPointCount()));
    for (int32_t i = 0; i < curve.GetControlPointCount(); ++i)
        points.push_back(curve.ControlPointAt(i));
    return points;
}

// Empties the curve first, so the points must come from a separate vector such as the one
// CopyPoints returns, not from the curve's own storage.
void ReplacePoints(QorCurve& curve, const std::vector<QorControlPoint>& points) {
    curve.ClearControlPoints();
    for (const QorControlPoint& p : points)
        curve.AddControlPoint(p);
}

// Compares every listed field exactly, flags included, so two points at one position with
// different selection count as different.
bool SamePoint(const QorControlPoint& a, const QorControlPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.weight == b.weight && a.flags == b.flags &&
           a.reserved == b.reserved;
}

// Drops the point's own w and uses 0, so that differences and dot products in FlattenCurve depend
// on x, y and z alone.
QorVector Position(const QorControlPoint& p) {
    return QorVector(p.x, p.y, p.z, 0.0);
}

// A new curve with the defaults and the points, knots and spans built.
QorCurve* NewPiece(const std::vector<QorControlPoint>& points) {
    auto* piece = new QorCurve();
    // Takes each point by value, so the selection is cleared on the piece's copy and the source
    // list keeps its flags.
    for (QorControlPoint p : points) {
        p.flags &= ~kCurveEditOperationsSelected;
        piece->AddControlPoint(p);
    }
    piece->RebuildKnots();
    piece->RebuildSpans();
    return piece;
}

// Index of the one selected item, or -1 when none or more than one is selected. The scan stops at
// the second hit. Callers treat -1 as a refusal, so single-item commands never act on an ambiguous
// selection.
template <typename Flags> int32_t SingleSelected(int32_t count, Flags&& flagsOf) {
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (!IsSelected(flagsOf(i)))
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

} // namespace

// The current curve is included even when it is not selected, and appears once when it is both.
// Results follow the set's index order; empty slots are skipped.
std::vector<QorCurve*> Targets(const QorCurves& curves, int32_t current) {
    std::vector<QorCurve*> targets;
    for (int32_t i = 0; i < curves.GetCurveCount(); ++i) {
        QorCurve* curve = curves.GetCurve(i);
        if (curve != nullptr && (i == current || IsSelected(curve->GetFlags())))
            targets.push_back(curve);
    }
    return targets;
}

bool SetParametrization(const std::vector<QorCurve*>& targets, int32_t parametrization) {
    bool changed = false;
    for (QorCurve* curve : targets) {
        // The old value is compared before the setter overwrites it. The |= does not
        // short-circuit, so the remaining curves are still processed after the first change.
        changed |= curve->GetParametrization() != parametrization;
        curve->SetParametrization(parametrization);
    }
    return changed;
}

bool SetKnotType(const std::vector<QorCurve*>& targets, int32_t knotType) {
    bool changed = false;
    for (QorCurve* curve : targets) {
        changed |= curve->GetKnotType() != knotType;
        curve->SetKnotType(knotType);
    }
    return changed;
}

// A degree outside kMinDegree to kMaxDegree changes nothing. Otherwise the knots left after the
// degree is set are deselected, and clearing a selected knot counts as a change even when the
// degree was already the same.
bool SetDegree(const std::vector<QorCurve*>& targets, int32_t degree) {
    if (degree < kMinDegree || degree > kMaxDegree)
        return false;
    bool changed = false;
    for (QorCurve* curve : targets) {
        changed |= curve->GetDegree() != degree;
        curve->SetDegree(degree);
        for (int32_t k = 0; k < curve->GetKnotCount(); ++k) {
            QorControlPoint* knot = curve->GetKnotPtr(k);
            changed |= IsSelected(knot->flags);
            knot->flags &= ~kCurveEditOperationsSelected;
        }
    }
    return changed;
}

bool DeleteCurves(QorCurves& curves, const std::vector<QorCurve*>& targets) {
    bool changed = false;
    for (QorCurve* curve : targets)
        changed |= curves.RemoveCurve(curve);
    return changed;
}

// Flags travel with their points, so a selected first point becomes a selected last one. A list
// that reads the same both ways, including an empty or one-point curve, is left alone and returns
// false.
bool ReverseCurve(QorCurve& curve) {
    std::vector<QorControlPoint> points = CopyPoints(curve);
    std::vector<QorControlPoint> reversed(points.rbegin(), points.rend());
    if (std::equal(points.begin(), points.end(), reversed.begin(), SamePoint))
        return false;
    ReplacePoints(curve, reversed);
    return true;
}

bool ReverseCurves(const std::vector<QorCurve*>& targets) {
    bool changed = false;
    for (QorCurve* curve : targets)
        changed |= ReverseCurve(*curve);
    return changed;
}

// Projects the points onto a plane through their mean, whose normal is the normalized sum of the
// unit normals at the bends. Two points or fewer, or a curve with no bend, return false.
bool FlattenCurve(QorCurve& curve) {
    const int32_t count = curve.GetControlPointCount();
    if (count <= 2)
        return false;
    QorVector normal(0.0, 0.0, 0.0, 0.0);
    int32_t bends = 0;
    for (int32_t i = 1; i + 1 < count; ++i) {
        const QorVector e =
            QorVector::Subtract(Position(curve.ControlPointAt(i)), Position(curve.ControlPointAt(i - 1))).Normalized();
        const QorVector g =
            QorVector::Subtract(Position(curve.ControlPointAt(i + 1)), Position(curve.ControlPointAt(i))).Normalized();
        // Neighbouring edges within about 0.026 degrees of parallel or opposite give no reliable
        // cross product, so they add no normal. Normalizing each cross product makes every bend
        // count equally, whatever the edge lengths.
        if (std::fabs(QorVector::Dot(e, g)) < 0.9999999) {
            normal.AddTo(QorVector::Cross(e, g).Normalized());
            ++bends;
        }
    }
    if (bends == 0)
        return false;
    normal = normal.Normalized();
    normal.w = 0.0;
    // The plane goes through the points' mean, so a curve away from the origin stays where it is.
    QorVector mean(0.0, 0.0, 0.0, 0.0);
    for (int32_t i = 0; i < count; ++i)
        mean.AddTo(Position(curve.ControlPointAt(i)));
    mean = QorVector::Scale(mean, 1.0 / count);
    bool changed = false;
    for (int32_t i = 0; i < count; ++i) {
        QorControlPoint* p = curve.GetControlPointPtr(i);
        // Signed distance along the normal. With normal (0, 0, 1) and a mean z of 1, a point at z
        // 1.5 has distance 0.5 and is moved to z 1.
        const double distance = QorVector::Dot(normal, QorVector::Subtract(Position(*p), mean));
        // A point already on the plane up to rounding is left alone, so flattening twice is no change.
        if (std::fabs(distance) <= kOnPlane)
            continue;
        p->x -= distance * normal.x;
        p->y -= distance * normal.y;
        p->z -= distance * normal.z;
        changed = true;
    }
    return changed;
}

bool FlattenCurves(const std::vector<QorCurve*>& targets) {
    bool changed = false;
    for (QorCurve* curve : targets)
        changed |= FlattenCurve(*curve);
    return changed;
}

bool ControlPointsToKnots(const std::vector<QorCurve*>& targets) {
    bool changed = false;
    for (QorCurve* curve : targets)
        changed |= curve->ControlPointsToKnots();
    return changed;
}

bool KnotsToControlPoints(const std::vector<QorCurve*>& targets) {
    bool changed = false;
    for (QorCurve* curve : targets)
        changed |= curve->KnotsToControlPoints();
    return changed;
}

int32_t SingleSelectedPoint(const QorCurve& curve) {
    return SingleSelected(curve.GetControlPointCount(), [&](int32_t i) { return curve.ControlPointAt(i).flags; });
}

int32_t SingleSelectedKnot(const QorCurve& curve) {
    return SingleSelected(curve.GetKnotCount(), [&](int32_t i) { return curve.GetKnotPtr(i)->flags; });
}

// True when exactly one knot is selected and its neighbour in the step direction exists and is not
// an end knot. Steps other than -1 and 1 are refused.
bool CanStepKnot(const QorCurve& curve, int32_t step) {
    const int32_t k = SingleSelectedKnot(curve);
    if (k < 0 || (step != -1 && step != 1))
        return false;
    const int32_t to = k + step;
    return to >= 0 && to < curve.GetKnotCount() && !curve.IsEndKnot(to);
}

// Moves the selection to the neighbouring control point without wrapping, so stepping past either
// end returns false and keeps the selection.
bool StepPoint(QorCurve& curve, int32_t step) {
    const int32_t i = SingleSelectedPoint(curve);
    if (i < 0 || (step != -1 && step != 1))
        return false;
    const int32_t to = i + step;
    if (to < 0 || to >= curve.GetControlPointCount())
        return false;
    curve.GetControlPointPtr(i)->flags &= ~kCurveEditOperationsSelected;
    curve.GetControlPointPtr(to)->flags |= kCurveEditOperationsSelected;
    return true;
}

bool SetWeight(QorCurve& curve, double weight) {
    const int32_t i = SingleSelectedPoint(curve);
    // Writing the test as !(weight > 0.0) also rejects NaN, for which every comparison is false.
    if (i < 0 || !(weight > 0.0) || !std::isfinite(weight))
        return false;
    QorControlPoint* p = curve.GetControlPointPtr(i);
    if (p->weight == weight)
        return false;
    p->weight = weight;
    return true;
}

// Goes through SetWeight, so a product that is zero, negative or not finite is refused, and a
// factor of 1 reports no change.
bool ScaleWeight(QorCurve& curve, double factor) {
    const int32_t i = SingleSelectedPoint(curve);
    return i >= 0 && SetWeight(curve, curve.ControlPointAt(i).weight * factor);
}

// Removes the selected points. When none would remain, the whole curve leaves the set instead,
// which also happens to a curve that had no points; the result tells the caller which case
// occurred.
DeleteResult DeletePoints(QorCurves& curves, int32_t index) {
    QorCurve* curve = curves.GetCurve(index);
    if (curve == nullptr)
        return kNothingDeleted;
    std::vector<QorControlPoint> kept;
    for (const QorControlPoint& p : CopyPoints(*curve))
        if (!IsSelected(p.flags))
            kept.push_back(p);
    if (kept.empty()) {
        curves.RemoveCurve(curve);
        return kCurveDeleted;
    }
    if (static_cast<int32_t>(kept.size()) == curve->GetControlPointCount())
        return kNothingDeleted;
    ReplacePoints(*curve, kept);
    return kPointsDeleted;
}

// Doubles each selected point in place: A, B, C with B selected becomes A, B, B, C, with both
// copies of B selected.
bool SplitPoints(QorCurve& curve) {
    std::vector<QorControlPoint> points;
    bool changed = false;
    for (const QorControlPoint& p : CopyPoints(curve)) {
        if (IsSelected(p.flags)) {
            points.push_back(p);
            changed = true;
        }
        points.push_back(p);
    }
    if (changed)
        ReplacePoints(curve, points);
    return changed;
}

// CanStepKnot has already established a single selected knot and a valid target, so both indices
// used here are in range.
bool StepKnot(QorCurve& curve, int32_t step) {
    if (!CanStepKnot(curve, step))
        return false;
    const int32_t k = SingleSelectedKnot(curve);
    curve.GetKnotPtr(k)->flags &= ~kCurveEditOperationsSelected;
    curve.GetKnotPtr(k + step)->flags |= kCurveEditOperationsSelected;
    return true;
}

bool DeleteKnot(QorCurve& curve) {
    const int32_t k = SingleSelectedKnot(curve);
    return k >= 0 && curve.RemoveKnot(k);
}

// Adds a selected point midway along each selected span, so ends (0, 0, 0) and (4, 2, 0) give (2,
// 1, 0). Spans refer to points by index, so they are all read into tables before the point list is
// replaced.
bool InsertCenterPoints(QorCurve& curve) {
    const std::vector<QorControlPoint> old = CopyPoints(curve);
    const int32_t count = static_cast<int32_t>(old.size());
    std::vector<uint8_t> startsSelected(old.size(), 0);
    std::vector<int32_t> endOf(old.size(), -1);
    for (int32_t s = 0; s < curve.GetSpanCount(); ++s) {
        const QorCurveSpan* span = curve.GetSpanPtr(s);
        // A span whose ends fall outside the point list is skipped, so the lookups below stay
        // within old.
        if (span == nullptr || !IsSelected(span->flags) || span->start < 0 || span->start >= count || span->end < 0 ||
            span->end >= count)
            continue;
        startsSelected[static_cast<size_t>(span->start)] = 1;
        endOf[static_cast<size_t>(span->start)] = span->end;
    }
    std::vector<QorControlPoint> points;
    bool changed = false;
    for (int32_t i = 0; i < count; ++i) {
        points.push_back(old[static_cast<size_t>(i)]);
        if (startsSelected[static_cast<size_t>(i)] == 0)
            continue;
        const QorControlPoint& a = old[static_cast<size_t>(i)];
        // endOf holds a valid index wherever startsSelected is set, as both are written together.
        const QorControlPoint& b = old[static_cast<size_t>(endOf[static_cast<size_t>(i)])];
        QorControlPoint middle;
        middle.SetPosition(QorVector((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5, 1.0));
        middle.flags = kCurveEditOperationsSelected;
        points.push_back(middle);
        changed = true;
    }
    if (changed)
        ReplacePoints(curve, points);
    return changed;
}

// Cuts the curve by dropping its selected spans. With points 0 to 4 joined in order and span 1-2
// selected, the pieces are 0, 1 and 2, 3, 4. The new curves are added after the original is
// removed, and they carry no point selection.
bool SplitAtSpans(QorCurves& curves, int32_t index) {
    QorCurve* curve = curves.GetCurve(index);
    if (curve == nullptr)
        return false;
    const int32_t count = curve->GetControlPointCount();
    bool any = false;
    for (int32_t s = 0; s < curve->GetSpanCount(); ++s)
        any |= IsSelected(curve->GetSpanPtr(s)->flags);
    if (!any || count == 0)
        return false;
    std::vector<QorCurve*> pieces;
    std::vector<QorControlPoint> piece;
    // C++ remainders keep the sign of the dividend, hence the second step: with 5 points, -1 gives
    // 4 and 5 gives 0. The count of 0 was ruled out above.
    const auto pointAt = [&](int32_t i) { return curve->ControlPointAt(((i % count) + count) % count); };
    for (int32_t s = 0; s < curve->GetSpanCount(); ++s) {
        const QorCurveSpan* span = curve->GetSpanPtr(s);
        // Each span contributes only its start; its end arrives as the start of the next one, and
        // the last end is added after the loop.
        piece.push_back(pointAt(span->start));
        if (IsSelected(span->flags)) {
            pieces.push_back(NewPiece(piece));
            piece.clear();
        }
    }
    piece.push_back(pointAt(curve->GetSpanPtr(curve->GetSpanCount() - 1)->end));
    pieces.push_back(NewPiece(piece));
    curves.RemoveCurve(curve);
    for (QorCurve* p : pieces)
        curves.AddCurve(p);
    return true;
}

// An empty primary is ready without a selection. Otherwise exactly one point must be selected and
// it must be the first or last.
AttachCheck CheckAttach(const QorCurve& primary) {
    int32_t selected = 0;
    int32_t at = -1;
    for (int32_t i = 0; i < primary.GetControlPointCount(); ++i) {
        if (!IsSelected(primary.ControlPointAt(i).flags))
            continue;
        if (++selected > 1)
            return kAttachSeveralPoints;
        at = i;
    }
    if (primary.GetControlPointCount() == 0)
        return kAttachReady;
    return selected == 1 && IsEndPoint(primary, at) ? kAttachReady : kAttachNotAnEnd;
}

// Index 0 is tested first, so the only point of a one-point curve counts as the front.
AttachEnd PrimaryEnd(const QorCurve& primary) {
    const int32_t i = SingleSelectedPoint(primary);
    if (i < 0)
        return kNoEnd;
    if (i == 0)
        return kFront;
    return i == primary.GetControlPointCount() - 1 ? kBack : kNoEnd;
}

bool IsEndPoint(const QorCurve& curve, int32_t point) {
    return point >= 0 && point < curve.GetControlPointCount() &&
           (point == 0 || point == curve.GetControlPointCount() - 1);
}

// Joins the secondary curve to the selected end of the primary and removes the secondary from the
// set. Bridged keeps its points where they are, so a new stretch links the two ends; otherwise it
// is shifted so that its picked end meets the joint.
bool Attach(QorCurves& curves, int32_t primary, int32_t secondary, int32_t picked, bool bridged) {
    QorCurve* first = curves.GetCurve(primary);
    QorCurve* second = curves.GetCurve(secondary);
    if (first == nullptr || second == nullptr || primary == secondary || !IsEndPoint(*second, picked))
        return false;
    const AttachEnd end = PrimaryEnd(*first);
    if (end == kNoEnd)
        return false;
    // After this the picked end is point 0, so the code below handles a single direction.
    if (picked != 0)
        ReverseCurve(*second);
    const QorControlPoint joint = first->ControlPointAt(end == kFront ? 0 : first->GetControlPointCount() - 1);
    std::vector<QorControlPoint> used = CopyPoints(*second);
    if (!bridged) {
        const QorControlPoint& start = used.front();
        // The offset is computed before the loop because start refers to the first element that
        // the loop moves. With joint x 5 and start x 2, dx is -3 and a point at x 4 lands at 7.
        const double dx = start.x - joint.x;
        const double dy = start.y - joint.y;
        const double dz = start.z - joint.z;
        for (QorControlPoint& p : used) {
            p.x -= dx;
            p.y -= dy;
            p.z -= dz;
        }
        // The shifted start coincides with the joint, so it is dropped to avoid a doubled point.
        used.erase(used.begin());
    }
    // Prepending one by one turns the order round, as needed: C, D put before A, B gives D, C, A,
    // B, with C next to the joint A.
    for (const QorControlPoint& p : used) {
        if (end == kBack)
            first->AddControlPoint(p);
        else
            first->PrependControlPoint(p);
    }
    curves.RemoveCurve(second);
    return true;
}

// Makes the newly built curves the only selected ones. Existing curves are deselected even when
// built is null. The list object is consumed, so the caller must not use it afterwards.
void AddCreated(QorCurves& curves, QorList<QorCurve>* built) {
    for (int32_t i = 0; i < curves.GetCurveCount(); ++i) {
        QorCurve* curve = curves.GetCurve(i);
        curve->SetFlags(curve->GetFlags() & ~kCurveEditOperationsSelected);
    }
    if (built == nullptr)
        return;
    for (int32_t i = 0; i < built->GetCount(); ++i) {
        QorCurve* curve = built->GetAt(i);
        if (curve == nullptr)
            continue;
        curve->SetFlags(curve->GetFlags() | kCurveEditOperationsSelected);
        curve->RebuildKnots();
        curve->RebuildSpans();
        curves.AddCurve(curve);
    }
    // The curves were just handed to the set, so the list is emptied before the list object itself
    // is deleted.
    built->RemoveAll(false);
    delete built;
}

} // namespace QorCurveEditOperations
