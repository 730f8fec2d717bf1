/*
 * Stores the selection as a bit in the flag word of each curve and element, and derives everything
 * else from those bits. Element access goes through ElementFlags, which checks mode and index, so
 * the functions above it can loop over any mode. The current curve is passed in as an index;
 * FindCurrentCurve works it out from the curve flags. Changing a selection does not touch the
 * display bits, so RebuildDisplayBits has to run afterwards for them to match.
 */
#include "modelling/curves/QorCurvesEditSelection.h"

#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"

namespace QorCurvesEditSelection {

namespace {

// Turns the -1 that stands for no current curve into null, which callers treat as nothing
// selected.
QorCurve* CurveAt(const QorCurves& curves, int32_t index) {
    return index >= 0 && index < curves.GetCurveCount() ? curves.GetCurve(index) : nullptr;
}

// Every mode but kKnots reads the index as a control point, which is why span ends are passed with
// kPoints. The point index is not checked here, so it must be in range.
QorVector PositionOf(const QorCurve& curve, int32_t mode, int32_t index) {
    if (mode == kKnots) {
        const QorControlPoint* knot = curve.GetKnotPtr(index);
        return knot != nullptr ? QorVector(knot->x, knot->y, knot->z, 1.0) : QorVector();
    }
    const QorControlPoint& point = curve.ControlPointAt(index);
    return QorVector(point.x, point.y, point.z, 1.0);
}

// Highlighting counts only for a shown element, and the other bits survive: 0x34 becomes 0x04 when
// hidden.
void SetBits(uint32_t& flags, bool shown, bool highlighted) {
    flags &= ~kDisplayBits;
    if (shown)
        flags |= kShown | (highlighted ? kHighlighted : 0u);
}

} // namespace

// Curves mode also gives 0, so loops over elements simply do nothing there.
int32_t ElementCount(const QorCurve& curve, int32_t mode) {
    switch (mode) {
    case kPoints:
        return curve.GetControlPointCount();
    case kKnots:
        return curve.GetKnotCount();
    case kSpans:
        return curve.GetSpanCount();
    default:
        return 0;
    }
}

// The pointer leads to the element's own word, so writing through it changes the curve.
uint32_t* ElementFlags(QorCurve& curve, int32_t mode, int32_t index) {
    if (index < 0 || index >= ElementCount(curve, mode))
        return nullptr;
    switch (mode) {
    case kPoints:
        return &curve.GetControlPointPtr(index)->flags;
    case kKnots:
        return &curve.GetKnotPtr(index)->flags;
    case kSpans:
        return &curve.GetSpanPtr(index)->flags;
    default:
        return nullptr;
    }
}

bool IsElementSelected(const QorCurve& curve, int32_t mode, int32_t index) {
    // The cast only lets the lookup be shared; the word is read and not written.
    const uint32_t* flags = ElementFlags(const_cast<QorCurve&>(curve), mode, index);
    return flags != nullptr && (*flags & kSelected) != 0;
}

bool SetElementSelected(QorCurve& curve, int32_t mode, int32_t index, bool selected) {
    uint32_t* flags = ElementFlags(curve, mode, index);
    // A missing element counts as unchanged. Past this test the bit is known to differ, so
    // flipping it gives the wanted state.
    if (flags == nullptr || ((*flags & kSelected) != 0) == selected)
        return false;
    *flags ^= kSelected;
    return true;
}

bool IsCurveSelected(const QorCurve& curve) {
    return (curve.GetFlags() & kSelected) != 0;
}

bool SetCurveSelected(QorCurve& curve, bool selected) {
    if (IsCurveSelected(curve) == selected)
        return false;
    curve.SetFlags(curve.GetFlags() ^ kSelected);
    return true;
}

// Answers for one element alone: kSet gives the same result as kAdd and does not deselect the
// others.
bool Operate(bool selected, int32_t operation) {
    switch (operation) {
    case kRemove:
        return false;
    case kToggle:
        return !selected;
    default:
        return true;
    }
}

int32_t FindCurrentCurve(const QorCurves& curves) {
    int32_t found = -1;
    for (int32_t i = 0; i < curves.GetCurveCount(); ++i) {
        if (!IsCurveSelected(*curves.GetCurve(i)))
            continue;
        // A second selected curve makes the answer ambiguous: with curves 1 and 3 selected, the
        // loop stops at 3 with -1.
        if (found != -1)
            return -1;
        found = i;
    }
    return found;
}

void SetCurrentCurve(QorCurves& curves, int32_t index) {
    for (int32_t i = 0; i < curves.GetCurveCount(); ++i)
        SetCurveSelected(*curves.GetCurve(i), i == index);
}

int32_t CountSelected(const QorCurves& curves, int32_t current, int32_t mode) {
    int32_t count = 0;
    if (mode == kCurves) {
        for (int32_t i = 0; i < curves.GetCurveCount(); ++i)
            count += IsCurveSelected(*curves.GetCurve(i)) ? 1 : 0;
        return count;
    }
    const QorCurve* curve = CurveAt(curves, current);
    if (curve == nullptr)
        return 0;
    for (int32_t i = 0; i < ElementCount(*curve, mode); ++i)
        count += IsElementSelected(*curve, mode, i) ? 1 : 0;
    return count;
}

bool ApplyToAll(QorCurves& curves, int32_t current, int32_t mode, int32_t command) {
    // Any command other than the first two toggles.
    const auto next = [command](bool selected) {
        return command == kSelectAll ? true : command == kUnselectAll ? false : !selected;
    };
    bool changed = false;
    if (mode == kCurves) {
        for (int32_t i = 0; i < curves.GetCurveCount(); ++i) {
            QorCurve& curve = *curves.GetCurve(i);
            // The |= on bool always evaluates its right side, so the remaining curves are still
            // set after the first change.
            changed |= SetCurveSelected(curve, next(IsCurveSelected(curve)));
        }
        return changed;
    }
    QorCurve* curve = CurveAt(curves, current);
    if (curve == nullptr)
        return false;
    for (int32_t i = 0; i < ElementCount(*curve, mode); ++i)
        changed |= SetElementSelected(*curve, mode, i, next(IsElementSelected(*curve, mode, i)));
    return changed;
}

void RebuildDisplayBits(QorCurves& curves, int32_t current, int32_t mode, const QorEditorStateCurves& state) {
    uint32_t display = curves.GetDisplayFlags() & ~(QorCurves::kDisplayExtra1 | QorCurves::kDisplayExtra2);
    if (state.showSelected[kShowTangents] != 0)
        display |= QorCurves::kDisplayExtra1;
    if (state.showUnselected[kShowTangents] != 0)
        display |= QorCurves::kDisplayExtra2;
    curves.SetDisplayFlags(display);

    for (int32_t c = 0; c < curves.GetCurveCount(); ++c) {
        QorCurve& curve = *curves.GetCurve(c);
        const bool curveSelected = IsCurveSelected(curve);
        // The current curve is highlighted in every mode, other curves only when selected in
        // curves mode. This also decides which set of switches applies.
        const bool highlighted = c == current || (mode == kCurves && curveSelected);
        const auto& show = highlighted ? state.showSelected : state.showUnselected;
        const bool considered = show[kShowCurves] != 0;
        uint32_t flags = curve.GetFlags() & ~kDisplayBits;
        if (considered)
            flags |= kShown;
        // Unlike an element, the curve gets this bit even when its own switch is off.
        if (highlighted)
            flags |= kHighlighted;
        curve.SetFlags(flags);

        // In curves mode the elements follow their curve. In other modes, selection bits left on a
        // curve that is not current do not highlight anything.
        const auto selectedElement = [&](int32_t kind, int32_t index) {
            if (mode == kCurves)
                return curveSelected;
            return c == current && IsElementSelected(curve, kind, index);
        };
        const auto mark = [&](int32_t kind, int32_t slot) {
            // The curve switch gates its elements: with curves off, points stay hidden even if
            // their switch is on.
            const bool on = considered && show[static_cast<size_t>(slot)] != 0;
            for (int32_t i = 0; i < ElementCount(curve, kind); ++i) {
                uint32_t* element = ElementFlags(curve, kind, i);
                // An end knot is passed as not shown, so SetBits clears both of its display bits.
                const bool endKnot = kind == kKnots && curve.IsEndKnot(i);
                SetBits(*element, on && !endKnot, selectedElement(kind, i));
            }
        };
        mark(kPoints, kShowPoints);
        mark(kKnots, kShowKnots);
        mark(kSpans, kShowSpans);
    }
}

bool SelectionCentre(const QorCurves& curves, int32_t current, int32_t mode, QorVector& centre) {
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    int64_t count = 0;
    const auto add = [&](const QorVector& p) {
        sum = QorVector::Add(sum, p);
        ++count;
    };
    if (mode == kCurves) {
        for (int32_t c = 0; c < curves.GetCurveCount(); ++c) {
            const QorCurve& curve = *curves.GetCurve(c);
            if (!IsCurveSelected(curve))
                continue;
            for (int32_t i = 0; i < curve.GetControlPointCount(); ++i)
                add(PositionOf(curve, kPoints, i));
        }
    } else if (const QorCurve* curve = CurveAt(curves, current)) {
        for (int32_t i = 0; i < ElementCount(*curve, mode); ++i) {
            if (!IsElementSelected(*curve, mode, i))
                continue;
            // A span adds both its ends, so a point shared by two selected spans weighs double:
            // ends at x 0, 1 and 1, 5 average to 1.75, not 2.
            if (mode == kSpans) {
                const QorCurveSpan span = curve->GetSpan(i);
                add(PositionOf(*curve, kPoints, span.start));
                add(PositionOf(*curve, kPoints, span.end));
            } else {
                add(PositionOf(*curve, mode, i));
            }
        }
    }
    // The output vector is left untouched in this case.
    if (count == 0)
        return false;
    centre = QorVector::Scale(sum, 1.0 / static_cast<double>(count));
    centre.w = 0.0;
    return true;
}

QorVector SlideDirection(const QorCurves& curves, int32_t current, int32_t mode) {
    const QorVector zero(0.0, 0.0, 0.0, 0.0);
    const QorCurve* curve = CurveAt(curves, current);
    // Modes outside points, knots and spans stop here too, before anything is counted.
    if (curve == nullptr || curve->GetControlPointCount() < 3 || mode < kPoints || mode > kSpans)
        return zero;
    int32_t chosen = -1;
    for (int32_t i = 0; i < ElementCount(*curve, mode); ++i) {
        if (!IsElementSelected(*curve, mode, i))
            continue;
        // A second selected element leaves no single place to slide from.
        if (chosen != -1)
            return zero;
        chosen = i;
    }
    if (chosen == -1)
        return zero;
    QorVector direction;
    if (mode == kSpans) {
        const QorCurveSpan span = curve->GetSpan(chosen);
        direction = QorVector::Subtract(PositionOf(*curve, kPoints, span.end), PositionOf(*curve, kPoints, span.start));
    } else {
        // The direction runs from the next neighbour to the previous one, against the index order.
        // For element 0 of five, closed knots give 4 minus 1, since the list wraps; otherwise the
        // missing neighbour is replaced by the element itself, giving 0 minus 1.
        const int32_t count = ElementCount(*curve, mode);
        const bool closed = curve->GetKnotType() == QorCurve::kClosedKnots;
        int32_t previous = chosen - 1;
        int32_t next = chosen + 1;
        if (previous < 0)
            previous = closed ? count - 1 : 0;
        if (next >= count)
            next = closed ? 0 : count - 1;
        direction = QorVector::Subtract(PositionOf(*curve, mode, previous), PositionOf(*curve, mode, next));
    }
    // Coinciding positions have no direction, so they must not reach the normalisation.
    if (direction.Length() <= 0.0)
        return zero;
    direction = direction.Normalized();
    direction.w = 0.0;
    return direction;
}

} // namespace QorCurvesEditSelection
