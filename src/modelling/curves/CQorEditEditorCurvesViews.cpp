// The curves editor in the views: drawing, picking, snapping, the drags of the tool modes and the
// clicks that add and insert points and knots.

#include "modelling/curves/CQorEditEditorCurves.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "modelling/common/QorEditorViewQueries.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "raster/QorEditorView.h"
#include "raster/QorPickList.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <limits>
#include <vector>

namespace CS = QorCurvesEditSelection;

namespace {

// Tool modes and the view's drag states.
enum : int32_t {
    kToolSelect = 0,
    kToolPivot = 4,
    kToolAddPoint = 13,
    kToolInsertPoint = 14,
    kDragMove = 50,
    kDragRotate = 53,
    kDragScale = 57,
    kDragPivot = 60,
    kDragMoveTangent = 64,
    kDragAddPoint = 71,
    kDragInsertPoint = 72,
};

// The colour-scheme entries of the software drawing. Tangents take 53 and highlighted curves 54,
// as the drawing system's edited-curves mesh does.
enum : int {
    kColorPoints = 42,
    kColorStartPoint = 43,
    kColorEndPoint = 44,
    kColorKnots = 45,
    kColorSpans = 46,
    kColorCurve = 47,
    kColorSelectedPoints = 48,
    kColorSelectedStartPoint = 49,
    kColorSelectedEndPoint = 50,
    kColorSelectedKnots = 51,
    kColorSelectedSpans = 52,
    kColorTangents = 53,
    kColorSelectedCurve = 54,
};

constexpr double kCurvesPointSize = 7.0;
constexpr double kKnotSize = 5.0;
constexpr double kSpanWidth = 1.0;
constexpr double kTangentWidth = 1.0;
constexpr double kCurveWidth = 1.4;
// Tangents are this many pixels long whatever the zoom.
constexpr double kTangentPixels = 32.0;
// Samples per knot of the knot-insertion search.
constexpr int32_t kKnotSamples = 32;

// Brings a curve position into world space. A null model says that the position is in world space
// already, as those of the working copy are. The result's w is set to 1 on both paths, so that
// later transforms apply their translation to it.
QorVector CurvesToWorld(const QorMatrix* model, const QorVector& p) {
    if (model == nullptr)
        return QorVector(p.x, p.y, p.z, 1.0);
    QorVector world = QorMatrix::Transform(*model, QorVector(p.x, p.y, p.z, 1.0));
    world.w = 1.0;
    return world;
}

int32_t Tool() {
    const QorStructGlobal* state = QorStructGlobal::Global();
    return state != nullptr ? state->GetTool() : 0;
}

bool PivotLocked() {
    const QorStructGlobal* state = QorStructGlobal::Global();
    return state != nullptr && state->pivotLock != 0;
}

int32_t ViewType(const QorEditorView* view) {
    return view->GetViewRecord().viewType;
}

// True for the views that look along an axis and so show two coordinates; the drags there work in
// the view's plane unless a node is being dragged.
bool IsAxisView(int32_t type) {
    return type == QorViewState::kTypeFront || type == QorViewState::kTypeTop || type == QorViewState::kTypeSide;
}

bool IsSet(const std::array<uint8_t, 5>& show, int32_t slot) {
    return show[static_cast<size_t>(slot)] != 0;
}

QorPickRequest PointRequest(QorEditorView* view, int32_t x, int32_t y) {
    QorPickRequest request;
    request.InitPoint(view->ScreenToWorld(x, y), x, y, editor_view::SelectScale(), view->GetZoom());
    return request;
}

// The callers pass locals whose address goes out in the message, so a receiver has to read the
// vector before Send returns.
void SendVector(CQorEditEditorCurves& editor, int32_t id, const QorVector& v) {
    editor.Send(id, 1, reinterpret_cast<intptr_t>(&v));
}

} // namespace

// --- Positions ---

const QorCurves* CQorEditEditorCurves::PickCurves(const QorMatrix*& model) const {
    // Chooses which curves supply positions: the working copy in World mode, which may be null, or
    // the edited curves in Local mode. The model stays null in both cases; in Local mode the
    // caller points it at its own copy of WorldMatrix, because the address of a matrix made here
    // would dangle after the return.
    model = nullptr;
    if (IsWorldMode())
        return workingCopy_.get();
    return GetCurves();
}

// --- Drawing ---

bool CQorEditEditorCurves::DrawOverlay(QorEditorView* view) {
    if (!ready_ || view == nullptr)
        return false;
    if (view->DrawsEditedSurfaces()) {
        // One cached mesh for all the curves: the drawing rebuilds it only when the curves are marked
        // changed (geometry, selection, display switches), never per frame.
        if (IsWorldMode()) {
            if (workingCopy_ != nullptr)
                view->AddEditedCurves(workingCopy_.get(), nullptr);
        } else if (QorCurves* curves = GetCurves()) {
            const QorMatrix matrix = WorldMatrix();
            view->AddEditedCurves(curves, &matrix);
        }
        return false;
    }
    DrawSoftware(view);
    return false;
}

// Draws one curve after another in a fixed order: points, knots, spans, tangents, then the curve
// itself. What is shown and what is highlighted comes from flag bits on the elements, which must
// be up to date with the display switches beforehand; only the tangents also ask the curves'
// display flags.
void CQorEditEditorCurves::DrawSoftware(QorEditorView* view) {
    const QorMatrix matrix = WorldMatrix();
    const QorMatrix* model = nullptr;
    const QorCurves* curves = PickCurves(model);
    if (curves == nullptr)
        return;
    if (!IsWorldMode())
        model = &matrix;
    // A point counts as in front when its normalized w is at least 0.5. A line is dropped as a
    // whole when either end fails this test; it is not cut at the limit.
    const auto inFront = [&](const QorVector& p, QorVector& normalized) {
        normalized = view->WorldToNormalized(p);
        return normalized.w >= 0.5;
    };
    const auto line = [&](const QorVector& a, const QorVector& b, double width, const QorColor& color) {
        QorVector na;
        QorVector nb;
        if (inFront(a, na) && inFront(b, nb))
            view->DrawLine(a, b, width, color);
    };
    const auto point = [&](const QorVector& p, double size, const QorColor& color) {
        QorVector n;
        if (inFront(p, n))
            view->DrawPoint(n.x, n.y, size, color);
    };
    const uint32_t display = curves->GetDisplayFlags();
    // Zoom serves as world units per pixel: at a zoom of 0.5 the 32 pixels make a tangent of 16
    // world units, so it keeps its length on the screen.
    const double tangentLength = view->GetZoom() * kTangentPixels;
    for (int32_t c = 0; c < curves->GetCurveCount(); ++c) {
        const QorCurve& curve = *curves->GetCurve(c);
        const int32_t count = curve.GetControlPointCount();
        for (int32_t i = 0; i < count; ++i) {
            const QorControlPoint& p = curve.ControlPointAt(i);
            if ((p.flags & CS::kShown) == 0)
                continue;
            const bool high = (p.flags & CS::kHighlighted) != 0;
            // The last point is tested before the first, so a curve of one point shows the end
            // point's colour.
            const int color = i == count - 1 ? (high ? kColorSelectedEndPoint : kColorEndPoint)
                              : i == 0       ? (high ? kColorSelectedStartPoint : kColorStartPoint)
                                             : (high ? kColorSelectedPoints : kColorPoints);
            point(CurvesToWorld(model, editor_view::PointOf(p)), kCurvesPointSize, editor_view::SchemeColor(color));
        }
        for (int32_t i = 0; i < curve.GetKnotCount(); ++i) {
            const QorControlPoint& k = *curve.GetKnotPtr(i);
            if ((k.flags & CS::kShown) == 0)
                continue;
            point(CurvesToWorld(model, editor_view::PointOf(k)), kKnotSize,
                  editor_view::SchemeColor((k.flags & CS::kHighlighted) != 0 ? kColorSelectedKnots : kColorKnots));
        }
        for (int32_t i = 0; i < curve.GetSpanCount(); ++i) {
            const QorCurveSpan span = curve.GetSpan(i);
            // The count test also protects the remainders below from a division by zero. They wrap
            // an index that runs past the last point: with 4 points, an end of 4 means point 0.
            if ((span.flags & CS::kShown) == 0 || count == 0)
                continue;
            line(CurvesToWorld(model, editor_view::PointOf(curve.ControlPointAt(span.start % count))),
                 CurvesToWorld(model, editor_view::PointOf(curve.ControlPointAt(span.end % count))), kSpanWidth,
                 editor_view::SchemeColor((span.flags & CS::kHighlighted) != 0 ? kColorSelectedSpans : kColorSpans));
        }
        for (int32_t i = 0; i < curve.GetKnotCount(); ++i) {
            const QorControlPoint& k = *curve.GetKnotPtr(i);
            if ((k.flags & CS::kShown) == 0)
                continue;
            const bool high = (k.flags & CS::kHighlighted) != 0;
            // Highlighted knots follow the kDisplayExtra1 flag and the others kDisplayExtra2, so
            // the tangents of the two groups switch separately.
            if ((display & (high ? QorCurves::kDisplayExtra1 : QorCurves::kDisplayExtra2)) == 0)
                continue;
            // The weight field of a knot serves as its curve parameter, so the tangent starts at
            // the curve's point for that parameter rather than at the knot's own position.
            const QorVector at = CurvesToWorld(model, curve.EvaluatePoint(k.weight));
            QorVector t = curve.EvaluateTangent(k.weight);
            // A node's matrix may scale, so the turned tangent is brought back to unit length;
            // otherwise the fixed pixel length would not hold.
            if (model != nullptr)
                t = editor_view::Direction(*model, t).Normalized();
            QorVector tip = QorVector::Add(at, QorVector::Scale(t, tangentLength));
            tip.w = 1.0;
            line(at, tip, kTangentWidth, editor_view::SchemeColor(kColorTangents));
        }
        if ((curve.GetFlags() & CS::kShown) != 0) {
            const QorColor color = editor_view::SchemeColor(
                (curve.GetFlags() & CS::kHighlighted) != 0 ? kColorSelectedCurve : kColorCurve);
            const std::vector<QorVector>& samples = curve.GetDisplayPolyline();
            for (size_t i = 1; i < samples.size(); ++i)
                line(CurvesToWorld(model, samples[i - 1]), CurvesToWorld(model, samples[i]), kCurveWidth, color);
        }
    }
}

// --- Picking ---

bool CQorEditEditorCurves::CollectPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) {
    if (!ready_ || view == nullptr || list == nullptr || request == nullptr)
        return false;
    // Each hit goes to the list with the curve index as element and the index within the curve as
    // subIndex. In curves mode a curve is caught by its points or by its spans, so subIndex can be
    // of either kind there and only element should be relied on.
    switch (bridge_.elementMode) {
    case CS::kPoints:
        CollectPointPicks(view, list, request);
        break;
    case CS::kKnots:
        CollectKnotPicks(view, list, request);
        break;
    case CS::kSpans:
        CollectSpanPicks(view, list, request);
        break;
    case CS::kCurves:
        CollectPointPicks(view, list, request);
        CollectSpanPicks(view, list, request);
        break;
    default:
        break;
    }
    // The view goes on to test the scene's nodes.
    return false;
}

namespace {

// Runs test on every element of the kind of every curve whose group shows that kind; flags come
// from the edited curves, positions from the copy the views see.
template <typename Test>
void ForShownElements(const QorCurves& edited, const QorCurves& positions, int32_t current, int32_t mode, int32_t kind,
                      const QorEditorStateCurves& state, Test&& test) {
    // The two sets are matched by index alone, so a different number of curves, or further down a
    // different number of elements, would pair a flag with a foreign position; what does not match
    // is left out.
    if (edited.GetCurveCount() != positions.GetCurveCount())
        return;
    const int32_t slot = kind == CS::kPoints ? CS::kShowPoints : kind == CS::kKnots ? CS::kShowKnots : CS::kShowSpans;
    for (int32_t c = 0; c < edited.GetCurveCount(); ++c) {
        const QorCurve& curve = *edited.GetCurve(c);
        const QorCurve& at = *positions.GetCurve(c);
        if (CS::ElementCount(curve, kind) != CS::ElementCount(at, kind))
            continue;
        for (int32_t i = 0; i < CS::ElementCount(curve, kind); ++i) {
            if (kind == CS::kKnots && curve.IsEndKnot(i))
                continue;
            // Decides which of the two switch groups applies. In curves mode the whole curve's
            // selection counts, otherwise an element counts as selected only on the current curve,
            // so a selected point on another curve follows showUnselected.
            const bool selected = mode == CS::kCurves ? CS::IsCurveSelected(curve)
                                                      : c == current && CS::IsElementSelected(curve, kind, i);
            if (!IsSet(selected ? state.showSelected : state.showUnselected, slot))
                continue;
            test(c, i, at);
        }
    }
}

} // namespace

// This and the two collectors after it share one pattern: selection is read from the edited
// curves, positions come from PickCurves, and each hit is listed with the depth and distance held
// in the request. The candidate must be added straight after its test, before the next test can
// write the request again.
void CQorEditEditorCurves::CollectPointPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) {
    const QorCurves* edited = GetCurves();
    const QorMatrix matrix = WorldMatrix();
    const QorMatrix* model = nullptr;
    const QorCurves* positions = PickCurves(model);
    if (edited == nullptr || positions == nullptr)
        return;
    if (!IsWorldMode())
        model = &matrix;
    ForShownElements(
        *edited, *positions, currentCurve_, bridge_.elementMode, CS::kPoints, bridge_.state,
        [&](int32_t c, int32_t i, const QorCurve& at) {
            if (view->PickTestPoint(*request, CurvesToWorld(model, editor_view::PointOf(at.ControlPointAt(i)))))
                list->AddCandidate(c, i, request->depth, request->distance);
        });
}

void CQorEditEditorCurves::CollectKnotPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) {
    const QorCurves* edited = GetCurves();
    const QorMatrix matrix = WorldMatrix();
    const QorMatrix* model = nullptr;
    const QorCurves* positions = PickCurves(model);
    if (edited == nullptr || positions == nullptr)
        return;
    if (!IsWorldMode())
        model = &matrix;
    ForShownElements(
        *edited, *positions, currentCurve_, bridge_.elementMode, CS::kKnots, bridge_.state,
        [&](int32_t c, int32_t i, const QorCurve& at) {
            if (view->PickTestPoint(*request, CurvesToWorld(model, editor_view::PointOf(*at.GetKnotPtr(i)))))
                list->AddCandidate(c, i, request->depth, request->distance);
        });
}

void CQorEditEditorCurves::CollectSpanPicks(QorEditorView* view, QorPickList* list, QorPickRequest* request) {
    const QorCurves* edited = GetCurves();
    const QorMatrix matrix = WorldMatrix();
    const QorMatrix* model = nullptr;
    const QorCurves* positions = PickCurves(model);
    if (edited == nullptr || positions == nullptr)
        return;
    if (!IsWorldMode())
        model = &matrix;
    ForShownElements(*edited, *positions, currentCurve_, bridge_.elementMode, CS::kSpans, bridge_.state,
                     [&](int32_t c, int32_t i, const QorCurve& at) {
                         const QorCurveSpan span = at.GetSpan(i);
                         // A span has no position of its own; it is tested as the straight segment
                         // between its two control points, the same line that DrawSoftware shows.
                         const QorVector a = CurvesToWorld(model, editor_view::PointOf(at.GetControlPoint(span.start)));
                         const QorVector b = CurvesToWorld(model, editor_view::PointOf(at.GetControlPoint(span.end)));
                         if (view->PickTestSegment(*request, a, b))
                             list->AddCandidate(c, i, request->depth, request->distance);
                     });
}

namespace {

// The nearest candidate (the front-most while Shift is down) among those accepted; first found
// wins ties. Null when none is accepted.
template <typename Accept> const QorPickCandidate* Choose(const QorPickList& list, bool frontmost, Accept&& accept) {
    // With one candidate at distance 2 and depth 9 and another at distance 3 and depth 1, the
    // first is chosen, and with frontmost the second. The pointer comes from the list, so callers
    // must keep the list alive while they use it.
    const QorPickCandidate* best = nullptr;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const QorPickCandidate* c = list.GetAt(i);
        if (c == nullptr || !accept(*c))
            continue;
        if (best == nullptr || (frontmost ? c->depth < best->depth : c->distance < best->distance))
            best = c;
    }
    return best;
}

} // namespace

bool CQorEditEditorCurves::FindSnapPoint(QorEditorView* view, const QorVector& point, QorVector& snapped,
                                         int32_t flag) {
    if (!ready_ || IsWorldMode() || view == nullptr)
        return false;
    const QorCurves* curves = GetCurves();
    if (curves == nullptr)
        return false;
    const QorMatrix matrix = WorldMatrix();
    const std::array<int32_t, 2> screen = view->WorldToScreen(point);
    QorPickRequest request;
    request.InitPoint(point, screen[0], screen[1], editor_view::SelectScale(), view->GetZoom());
    bool found = false;
    for (int32_t c = 0; c < curves->GetCurveCount(); ++c) {
        const QorCurve& curve = *curves->GetCurve(c);
        // The current curve goes by the selected group's switches in each mode. Points that their
        // group's switch hides are no snap targets either.
        const bool high = c == currentCurve_ || (bridge_.elementMode == CS::kCurves && CS::IsCurveSelected(curve));
        if (!IsSet(high ? bridge_.state.showSelected : bridge_.state.showUnselected, CS::kShowPoints))
            continue;
        for (int32_t i = 0; i < curve.GetControlPointCount(); ++i) {
            // The dragged point of the current curve is no target of its own.
            if (c == currentCurve_ && i == flag)
                continue;
            const QorVector p = CurvesToWorld(&matrix, editor_view::PointOf(curve.ControlPointAt(i)));
            if (view->PickTestPoint(request, p)) {
                // Each accepted point replaces the one before, so the last one that PickTestPoint
                // accepts is returned, already in world space.
                snapped = p;
                found = true;
            }
        }
    }
    return found;
}

// Handles a click as a selection. The candidates are collected by the element mode, one is chosen,
// the current curve may change, and then the curve or element is set or combined by the selection
// operation. It returns true in every case, also when nothing is hit. With refresh false the
// update is left to the caller.
bool CQorEditEditorCurves::PickPoint(QorEditorView* view, int32_t x, int32_t y, bool refresh) {
    QorCurves* curves = GetCurves();
    const int32_t mode = bridge_.elementMode;
    if (!ready_ || view == nullptr || curves == nullptr || mode == CS::kNone)
        return true;
    QorPickRequest request = PointRequest(view, x, y);
    const bool opened = OpenRecord("Select");
    QorPickList list(QorPickList::kKeepAll);
    CollectPicks(view, &list, &request);
    const int32_t operation = bridge_.selectionOperation;
    const bool select = Tool() == kToolSelect;
    // Only a Set click of the Select tool changes the current curve; any other click selects on the
    // current curve alone (an element index of another curve means nothing there).
    const bool canChangeCurve = operation == CS::kSet && select;
    const QorPickCandidate* hit = Choose(list, editor_view::ShiftDown(), [&](const QorPickCandidate& c) {
        return canChangeCurve || mode == CS::kCurves || c.element == currentCurve_;
    });
    const int32_t chosenCurve = hit != nullptr ? hit->element : -1;
    const int32_t chosenElement = hit != nullptr ? hit->subIndex : -1;

    bool noted = false;
    // The second test lets a click on empty space count even when no curve was current and both
    // sides are -1. The element branch further down goes by the new current curve: with curve 0
    // current, a Set click on point 2 of curve 1 makes curve 1 current and leaves point 2 as its
    // only selected point.
    if (canChangeCurve && (chosenCurve != currentCurve_ || chosenCurve == -1)) {
        // A Set click of the Select tool on empty space deselects every curve, and stays on the
        // undo list even when nothing was selected.
        SetCurrentCurve(chosenCurve);
        noted = true;
    }
    bool changed = false;
    if (mode == CS::kCurves) {
        if (chosenCurve >= 0) {
            QorCurve& curve = *curves->GetCurve(chosenCurve);
            if (operation == CS::kSet) {
                // The |= evaluates the call for each curve; a short-circuiting || would stop
                // updating the curves after the first change.
                for (int32_t c = 0; c < curves->GetCurveCount(); ++c)
                    changed |= CS::SetCurveSelected(*curves->GetCurve(c), c == chosenCurve);
            } else {
                changed = CS::SetCurveSelected(curve, CS::Operate(CS::IsCurveSelected(curve), operation));
            }
        }
    } else if (currentCurve_ >= 0 && chosenCurve == currentCurve_ && chosenElement >= 0) {
        QorCurve& curve = *curves->GetCurve(currentCurve_);
        if (operation == CS::kSet) {
            for (int32_t i = 0; i < CS::ElementCount(curve, mode); ++i)
                changed |= CS::SetElementSelected(curve, mode, i, i == chosenElement);
        } else {
            changed = CS::SetElementSelected(curve, mode, chosenElement,
                                             CS::Operate(CS::IsElementSelected(curve, mode, chosenElement), operation));
        }
    }
    if (!changed && !noted) {
        if (opened)
            DiscardRecord();
        return true;
    }
    // Tells BeginDrag that this press already has its record, so a drag that starts with the click
    // does not open a second one.
    if (opened)
        pressRecorded_ = true;
    if (refresh)
        UpdateAfterEdit(kSelectionChanged);
    return true;
}

// Selects by rectangle. Set starts afresh from the first curve that is hit, by index; the other
// operations combine with what is selected. As in PickPoint, the answer is true on every path.
bool CQorEditEditorCurves::PickRect(QorEditorView* view, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    QorCurves* curves = GetCurves();
    const int32_t mode = bridge_.elementMode;
    // With no mode the rectangle is still taken, so the view selects no nodes while editing.
    if (!ready_ || view == nullptr || curves == nullptr)
        return true;
    QorPickRequest request;
    // The corners may be dragged in any direction, so the screen limits are sorted: a drag from
    // (80, 60) to (20, 10) gives 20, 10, 80, 60.
    request.InitRect(view->ScreenToWorld(x1, y1), view->ScreenToWorld(x2, y2), std::min(x1, x2), std::min(y1, y2),
                     std::max(x1, x2), std::max(y1, y2));
    const bool opened = OpenRecord("Select Rect");
    const QorMatrix matrix = WorldMatrix();
    const QorMatrix* model = nullptr;
    const QorCurves* positions = PickCurves(model);
    if (!IsWorldMode())
        model = &matrix;
    const auto discard = [&] {
        if (opened)
            DiscardRecord();
        return true;
    };
    if (mode == CS::kNone || positions == nullptr || positions->GetCurveCount() != curves->GetCurveCount())
        return discard();

    // Whether element i of the kind of curve c lies inside; end knots never do.
    const auto inside = [&](int32_t c, int32_t kind, int32_t i) {
        const QorCurve& at = *positions->GetCurve(c);
        // The callers count on the edited curves while positions come from the copy, so an index
        // the copy does not have is refused before it is read.
        if (i >= CS::ElementCount(at, kind))
            return false;
        switch (kind) {
        case CS::kPoints:
            return view->PickTestPoint(request, CurvesToWorld(model, editor_view::PointOf(at.ControlPointAt(i))));
        case CS::kKnots:
            return !at.IsEndKnot(i) &&
                   view->PickTestPoint(request, CurvesToWorld(model, editor_view::PointOf(*at.GetKnotPtr(i))));
        case CS::kSpans: {
            const QorCurveSpan span = at.GetSpan(i);
            return view->PickTestSegment(request,
                                         CurvesToWorld(model, editor_view::PointOf(at.GetControlPoint(span.start))),
                                         CurvesToWorld(model, editor_view::PointOf(at.GetControlPoint(span.end))));
        }
        default:
            return false;
        }
    };
    const auto anyInside = [&](int32_t c, int32_t kind) {
        for (int32_t i = 0; i < CS::ElementCount(*curves->GetCurve(c), kind); ++i)
            if (inside(c, kind, i))
                return true;
        return false;
    };
    const int32_t operation = bridge_.selectionOperation;
    bool changed = false;
    if (mode == CS::kCurves) {
        const auto hit = [&](int32_t c) { return anyInside(c, CS::kPoints) || anyInside(c, CS::kSpans); };
        // Set takes a single curve, the lowest index that is hit, and deselects the rest. With no
        // hit first stays -1, matches no curve, and all are deselected.
        if (operation == CS::kSet) {
            int32_t first = -1;
            for (int32_t c = 0; c < curves->GetCurveCount() && first == -1; ++c)
                if (hit(c))
                    first = c;
            for (int32_t c = 0; c < curves->GetCurveCount(); ++c)
                changed |= CS::SetCurveSelected(*curves->GetCurve(c), c == first);
        } else {
            for (int32_t c = 0; c < curves->GetCurveCount(); ++c) {
                QorCurve& curve = *curves->GetCurve(c);
                if (hit(c))
                    changed |= CS::SetCurveSelected(curve, CS::Operate(CS::IsCurveSelected(curve), operation));
            }
        }
        // A toggle keeps its record and runs the update even when nothing was inside; the other
        // operations discard.
        if (!changed && operation != CS::kToggle)
            return discard();
        UpdateAfterEdit(kSelectionChanged);
        return true;
    }

    if (operation == CS::kSet) {
        int32_t first = -1;
        for (int32_t c = 0; c < curves->GetCurveCount() && first == -1; ++c)
            if (anyInside(c, mode))
                first = c;
        for (int32_t c = 0; c < curves->GetCurveCount(); ++c)
            changed |= CS::SetCurveSelected(*curves->GetCurve(c), c == first);
        // The first curve with an element inside becomes current, and the elements inside are
        // selected on that curve alone. An empty rectangle leaves -1, so no curve is current
        // afterwards.
        currentCurve_ = first;
        if (first >= 0) {
            QorCurve& curve = *curves->GetCurve(first);
            for (int32_t i = 0; i < CS::ElementCount(curve, mode); ++i)
                changed |= CS::SetElementSelected(curve, mode, i, inside(first, mode, i));
        }
        if (!changed)
            return discard();
        UpdateAfterEdit(kSelectionChanged);
        return true;
    }
    // The other operations work on the elements of the current curve alone; without one there is
    // nothing to combine with.
    if (currentCurve_ < 0 || currentCurve_ >= curves->GetCurveCount())
        return discard();
    QorCurve& curve = *curves->GetCurve(currentCurve_);
    for (int32_t i = 0; i < CS::ElementCount(curve, mode); ++i)
        if (inside(currentCurve_, mode, i))
            changed |=
                CS::SetElementSelected(curve, mode, i, CS::Operate(CS::IsElementSelected(curve, mode, i), operation));
    if (!changed && operation != CS::kToggle)
        return discard();
    UpdateAfterEdit(kSelectionChanged);
    return true;
}

bool CQorEditEditorCurves::ViewPickClick(QorEditorView* view, const QorViewEvent& event) {
    const QorStructGlobal* state = QorStructGlobal::Global();
    if (!ready_ || state == nullptr || state->pickRequest != kAttachPick)
        return false;
    AttachPick(view, event.x, event.y);
    return true;
}

// Finds the control point under the cursor whatever the element mode is, subject to the display
// switches for points. The outputs are -1 unless the function returns true.
bool CQorEditEditorCurves::PickControlPoint(QorEditorView* view, int32_t x, int32_t y, int32_t& curve, int32_t& point) {
    curve = -1;
    point = -1;
    if (view == nullptr)
        return false;
    QorPickRequest request = PointRequest(view, x, y);
    QorPickList list(QorPickList::kKeepAll);
    CollectPointPicks(view, &list, &request);
    const QorPickCandidate* hit = Choose(list, editor_view::ShiftDown(), [](const QorPickCandidate&) { return true; });
    if (hit == nullptr)
        return false;
    curve = hit->element;
    point = hit->subIndex;
    return true;
}

// --- Buttons ---

bool CQorEditEditorCurves::ElementModeTakesClick() const {
    // Called after the click has been worked, so GetSelectedCount includes its result: a click
    // that has just selected something gives false, one that leaves nothing selected gives true,
    // except with no mode or the pivot tool.
    return bridge_.elementMode != CS::kNone && GetSelectedCount() == 0 && Tool() != kToolPivot;
}

// Both flags belong to one press and are cleared first, so that BeginDrag and ViewMouseMove do not
// act on an earlier gesture. The adding and inserting tools skip the pick, which could change the
// selection that AddPoint reads to find the end it extends.
bool CQorEditEditorCurves::ViewLButtonDown(QorEditorView* view, const QorViewEvent& event) {
    pressRecorded_ = false;
    placing_ = false;
    if (!ready_ || view == nullptr)
        return false;
    const int32_t tool = Tool();
    if (tool != kToolAddPoint && tool != kToolInsertPoint)
        PickPoint(view, event.x, event.y, true);
    ToolClick(view, event.x, event.y, 0);
    return ElementModeTakesClick();
}

bool CQorEditEditorCurves::ViewMButtonDown(QorEditorView* view, const QorViewEvent& event) {
    pressRecorded_ = false;
    placing_ = false;
    if (!ready_ || view == nullptr)
        return false;
    ToolClick(view, event.x, event.y, 1);
    return ElementModeTakesClick();
}

// Three pairs of tool and element mode do something; another pair, such as adding in knots mode,
// is ignored.
void CQorEditEditorCurves::ToolClick(QorEditorView* view, int32_t x, int32_t y, int32_t button) {
    const int32_t tool = Tool();
    const int32_t mode = bridge_.elementMode;
    if (tool == kToolAddPoint && mode == CS::kPoints)
        AddPoint(view, x, y);
    else if (tool == kToolInsertPoint && mode == CS::kPoints)
        InsertPoint(view, x, y);
    else if (tool == kToolInsertPoint && mode == CS::kKnots)
        InsertKnot(view, x, y, button);
}

// --- Drags ---

bool CQorEditEditorCurves::BeginDrag(QorEditorView* view, int32_t toolMode) {
    (void)view;
    // DragRotate adds its steps up here for the status display, so each gesture has to start from
    // zero.
    dragAngle_ = 0.0;
    if (!ready_ || bridge_.elementMode == CS::kNone)
        return false;
    // With nothing selected and an operation other than Set, a transform drag has nothing to move,
    // so it goes ahead without a record.
    if (GetSelectedCount() == 0 && toolMode != kToolSelect && bridge_.selectionOperation != CS::kSet)
        return true;
    // The click that began the gesture recorded already: one record per gesture.
    if (pressRecorded_) {
        pressRecorded_ = false;
        return true;
    }
    const char* action = nullptr;
    switch (toolMode) {
    case 0:
        action = "Select";
        break;
    case 1:
        action = "Move";
        break;
    case 2:
        action = "Rotate";
        break;
    case 3:
        action = "Scale";
        break;
    case 4:
        action = "Move Pivot";
        break;
    case 6:
        action = "Move Tangent";
        break;
    default:
        break;
    }
    // The adding and inserting tools have no name in the switch: AddPoint and InsertPoint open
    // their record at the press, and the drag that follows belongs to it.
    if (action != nullptr)
        OpenRecord(action);
    return true;
}

// Each drag applies the step dx, dy to the geometry or the pivot; the totals go only to the status
// display.
bool CQorEditEditorCurves::ViewMouseMove(QorEditorView* view, const QorViewEvent& event, int32_t dx, int32_t dy,
                                         int32_t totalDx, int32_t totalDy) {
    (void)event;
    if (!ready_ || view == nullptr || bridge_.elementMode == CS::kNone)
        return false;
    switch (view->GetDragState()) {
    case kDragMove:
        DragTranslate(view, dx, dy, totalDx, totalDy);
        break;
    case kDragAddPoint:
    case kDragInsertPoint:
        // Only the point the press placed is dragged: its record is the press's.
        if (placing_)
            DragTranslate(view, dx, dy, totalDx, totalDy);
        break;
    case kDragRotate:
        DragRotate(view, dx, dy);
        break;
    case kDragScale:
        DragScale(view, dx, dy);
        break;
    case kDragPivot:
        DragPivot(view, dx, dy, totalDx, totalDy);
        break;
    case kDragMoveTangent:
        DragMoveTangent(view, dx, dy, totalDx, totalDy);
        break;
    default:
        break;
    }
    return true;
}

bool CQorEditEditorCurves::ViewLButtonUp(QorEditorView* view, const QorViewEvent& event) {
    (void)view;
    (void)event;
    // The steps carried the knots of curves moved whole; the release puts them where a table build
    // (a redo's, a load's) puts them, so the gesture saves the bytes its redo gives. Placing a knot
    // that is already there leaves it as it is.
    if (knotsCarried_) {
        knotsCarried_ = false;
        if (QorCurves* curves = GetCurves())
            for (int32_t c = 0; c < curves->GetCurveCount(); ++c)
                curves->GetCurve(c)->PlaceKnots();
    }
    return false;
}

// Applies a matrix given in the node's frame to whatever is selected in the element mode, and runs
// the update once if something moved. The callers must bring world-space transforms into that
// frame first, as AboutPivot and DragTranslate do.
void CQorEditEditorCurves::ApplyMatrixToSelection(const QorMatrix& matrix) {
    QorCurves* curves = GetCurves();
    if (curves == nullptr)
        return;
    const auto move = [&matrix](QorControlPoint& p) {
        const QorVector moved = QorMatrix::Transform(matrix, QorVector(p.x, p.y, p.z, p.w));
        p.x = moved.x;
        p.y = moved.y;
        p.z = moved.z;
    };
    const int32_t mode = bridge_.elementMode;
    QorCurve* current =
        currentCurve_ >= 0 && currentCurve_ < curves->GetCurveCount() ? curves->GetCurve(currentCurve_) : nullptr;
    bool moved = false;
    switch (mode) {
    case CS::kPoints:
        for (int32_t i = 0; current != nullptr && i < current->GetControlPointCount(); ++i) {
            QorControlPoint* p = current->GetControlPointPtr(i);
            if ((p->flags & CS::kSelected) != 0) {
                move(*p);
                moved = true;
            }
        }
        break;
    case CS::kKnots:
        for (int32_t i = 0; current != nullptr && i < current->GetKnotCount(); ++i) {
            QorControlPoint* k = current->GetKnotPtr(i);
            if ((k->flags & CS::kSelected) != 0) {
                move(*k);
                moved = true;
            }
        }
        // Run once after the last selected knot has moved, so the curve is fitted to the final
        // positions and not to a half-moved set.
        if (moved)
            current->FitToKnots();
        break;
    case CS::kSpans:
        if (current == nullptr)
            break;
        for (int32_t i = 0; i < current->GetSpanCount(); ++i) {
            const QorCurveSpan span = current->GetSpan(i);
            if ((span.flags & CS::kSelected) == 0)
                continue;
            for (int32_t index : {span.start, span.end}) {
                QorControlPoint* p = current->GetControlPointPtr(index);
                // Neighbouring spans share a point. With spans 0-1 and 1-2 selected, point 1 comes
                // up twice, and without the kVisited mark a move by 5 would shift it by 10.
                if (p == nullptr || (p->flags & CS::kVisited) != 0)
                    continue;
                move(*p);
                p->flags |= CS::kVisited;
                moved = true;
            }
        }
        // The marks must be gone before the next step, or the marked points would be skipped and
        // stay behind.
        for (int32_t i = 0; i < current->GetControlPointCount(); ++i)
            current->GetControlPointPtr(i)->flags &= ~CS::kVisited;
        break;
    case CS::kCurves:
        // A curve moved whole moves its knots and table with it (the curve follows its points).
        movedWhole_.assign(static_cast<size_t>(curves->GetCurveCount()), 0);
        // Kept beside movedWhole_, which marks with 1 the curves that took this matrix as a whole
        // in this step; both are set before the update below runs.
        stepMatrix_ = matrix;
        for (int32_t c = 0; c < curves->GetCurveCount(); ++c) {
            QorCurve& curve = *curves->GetCurve(c);
            if (!CS::IsCurveSelected(curve) || curve.GetControlPointCount() == 0)
                continue;
            curve.Transform(matrix);
            movedWhole_[static_cast<size_t>(c)] = 1;
            knotsCarried_ = true;
            moved = true;
        }
        break;
    default:
        break;
    }
    if (moved)
        UpdateAfterEdit(kGeometryChanged);
}

// Turns a mouse step into a move. In an axis view with no dragged node the move follows the cursor
// in the view's plane. Otherwise it runs along the constraint axis by zoom times dx - dy: at zoom
// 0.5, dx 10 and dy -4 give 7 units. Without a constraint axis an axis view still follows the
// cursor, while another view gets a zero move.
QorVector CQorEditEditorCurves::DragMove(QorEditorView* view, int32_t dx, int32_t dy, bool turn) const {
    const double d = view->GetZoom() * static_cast<double>(dx - dy);
    const int32_t type = ViewType(view);
    const auto screen = [&] {
        QorVector v = view->ScreenDeltaToWorld(dx, -dy);
        v.w = 0.0;
        return v;
    };
    if (IsAxisView(type) && view->GetDraggedNode() == -1)
        return screen();
    const QorStructGlobal* state = QorStructGlobal::Global();
    const int32_t axis = state != nullptr ? state->GetAxisConstraint() : 3;
    QorVector move(0.0, 0.0, 0.0, 0.0);
    switch (axis) {
    case 0:
        move.x = d;
        break;
    case 1:
        move.y = d;
        break;
    case 2:
        move.z = d;
        break;
    default:
        return IsAxisView(type) ? screen() : move;
    }
    // The constraint axis is an axis of the node, so in World mode it is turned by the node's
    // rotation to become a world direction. In Local mode the move is already in the node's axes.
    // DragPivot passes turn as false and keeps the plain axis.
    if (turn && IsWorldMode())
        move = editor_view::Direction(WorldMatrix().GetRotation(), move);
    return move;
}

void CQorEditEditorCurves::DragTranslate(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx,
                                         int32_t totalDy) {
    QorCurves* curves = GetCurves();
    if (curves == nullptr)
        return;
    QorVector move = DragMove(view, dx, dy, true);
    const bool world = IsWorldMode();
    // Only a single selected point in Local mode snaps: the point itself is the anchor for
    // SnapTranslation, and several points would have no common one.
    if (!world && bridge_.elementMode == CS::kPoints && currentCurve_ >= 0 && currentCurve_ < curves->GetCurveCount() &&
        GetSelectedCount() == 1) {
        const QorCurve& curve = *curves->GetCurve(currentCurve_);
        for (int32_t i = 0; i < curve.GetControlPointCount(); ++i)
            if ((curve.ControlPointAt(i).flags & CS::kSelected) != 0) {
                move = view->SnapTranslation(editor_view::PointOf(curve.ControlPointAt(i)), move);
                move.w = 0.0;
                break;
            }
    }
    // The move is in world axes in World mode and in the node's axes in Local mode.
    const QorVector local = world ? editor_view::Direction(InverseWorldMatrix(), move) : move;
    // A Local move is turned to world axes before it is added, as transformCentre is a world
    // position.
    if (!PivotLocked())
        if (QorStructGlobal* state = QorStructGlobal::Global())
            state->transformCentre =
                QorVector::Add(state->transformCentre, world ? move : editor_view::Direction(WorldMatrix(), move));
    ApplyMatrixToSelection(MatrixTranslation(local));
    QorVector total = view->ScreenDeltaToWorld(totalDx, -totalDy);
    total.w = 0.0;
    SendVector(*this, QOR_MESSAGE_STATUS_XYZ, total);
}

// Builds the matrix with which ApplyMatrixToSelection turns or scales about the pivot. The
// rightmost factor works first: move the pivot to the origin, transform, move back. With the pivot
// at x = 10 and a scale of 2, a point at 12 goes to 2, then 4, then 14.
QorMatrix CQorEditEditorCurves::AboutPivot(const QorMatrix& transform, const QorMatrix* nodeAxes) const {
    const QorStructGlobal* state = QorStructGlobal::Global();
    QorVector pivot = state != nullptr ? state->transformCentre : QorVector(0.0, 0.0, 0.0, 1.0);
    pivot.w = 1.0;
    const auto about = [](const QorVector& p, const QorMatrix& m) {
        QorVector back = QorVector::Negate(p);
        back.w = 0.0;
        QorVector there = p;
        there.w = 0.0;
        return QorMatrix::Multiply(MatrixTranslation(there), QorMatrix::Multiply(m, MatrixTranslation(back)));
    };
    if (!IsWorldMode()) {
        // The pivot is kept in world space; Local mode turns about its image in the node's frame.
        QorVector local = QorMatrix::Transform(InverseWorldMatrix(), pivot);
        local.w = 1.0;
        return about(local, transform);
    }
    QorMatrix turned = transform;
    // Enclosing the transform between the node's rotation and its inverse makes it work along the
    // node's axes instead of the world's.
    if (nodeAxes != nullptr) {
        QorMatrix inverse = *nodeAxes;
        inverse.Invert();
        turned = QorMatrix::Multiply(*nodeAxes, QorMatrix::Multiply(transform, inverse));
    }
    // The selection is stored in the node's frame, so the product goes out to the world,
    // transforms about the pivot there, and comes back.
    return QorMatrix::Multiply(InverseWorldMatrix(), QorMatrix::Multiply(about(pivot, turned), WorldMatrix()));
}

void CQorEditEditorCurves::DragRotate(QorEditorView* view, int32_t dx, int32_t dy) {
    // Each pixel counts for half a unit of angle, with dx added and dy subtracted: dx 10 and dy -4
    // give 7 before snapping.
    const double angle = view->SnapAngle(static_cast<double>(dx - dy) * 0.5);
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    const bool dragsNode = view->GetDraggedNode() != -1;
    const int32_t type = ViewType(view);
    double ax = 0.0;
    double ay = 0.0;
    double az = 0.0;
    // In an axis view the longer direction of the step picks the rotation axis: in the front view
    // a horizontal step turns about y and a vertical one about x. A tie counts as horizontal. When
    // a node is dragged, or in another view, the constraint axis decides, and without one nothing
    // turns.
    if (IsAxisView(type) && !dragsNode) {
        if (type == QorViewState::kTypeFront)
            (horizontal ? ay : ax) = horizontal ? -angle : angle;
        else if (type == QorViewState::kTypeTop)
            (horizontal ? az : ax) = horizontal ? -angle : angle;
        else
            (horizontal ? ay : az) = -angle;
    } else {
        const QorStructGlobal* state = QorStructGlobal::Global();
        switch (state != nullptr ? state->GetAxisConstraint() : 3) {
        case 0:
            ax = angle;
            break;
        case 1:
            ay = angle;
            break;
        case 2:
            az = angle;
            break;
        default:
            break;
        }
    }
    dragAngle_ += angle;
    // At most one of the three angles is not zero, so the order of the product makes no difference
    // here.
    const QorMatrix rotation =
        QorMatrix::Multiply(MatrixRotationX(ax), QorMatrix::Multiply(MatrixRotationY(ay), MatrixRotationZ(az)));
    const QorMatrix nodeRotation = WorldMatrix().GetRotation();
    ApplyMatrixToSelection(AboutPivot(rotation, dragsNode ? &nodeRotation : nullptr));
    const double total = dragAngle_;
    Send(QOR_MESSAGE_STATUS_ANGLE, 1, reinterpret_cast<intptr_t>(&total));
}

void CQorEditEditorCurves::DragScale(QorEditorView* view, int32_t dx, int32_t dy) {
    const int32_t n = dx - dy;
    // A step back scales by the reciprocal, so before snapping 10 pixels out and 10 back cancel:
    // 1.03 times 1/1.03. The lower limit of 0.1 on the next line takes effect only for steps back
    // of more than 3000 pixels.
    double factor = n > 0 ? 1.0 + 0.003 * n : n < 0 ? 1.0 / (1.0 + 0.003 * std::abs(n)) : 1.0;
    factor = view->SnapScale(std::max(factor, 0.1));
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    const bool dragsNode = view->GetDraggedNode() != -1;
    QorStructGlobal* state = QorStructGlobal::Global();
    QorVector scale(factor, factor, factor, 0.0);
    if (dragsNode) {
        switch (state != nullptr ? state->GetAxisConstraint() : 3) {
        case 0:
            scale = QorVector(factor, 1.0, 1.0, 0.0);
            break;
        case 1:
            scale = QorVector(1.0, factor, 1.0, 0.0);
            break;
        case 2:
            scale = QorVector(1.0, 1.0, factor, 0.0);
            break;
        default:
            break;
        }
        if (state != nullptr)
            state->scaleFactor *= factor;
    } else {
        // The longer direction of the step picks the axis to scale, such as z for a horizontal
        // step in the side view and y for a vertical one. In the remaining views the scale stays
        // uniform.
        switch (ViewType(view)) {
        case QorViewState::kTypeFront:
            scale = horizontal ? QorVector(factor, 1.0, 1.0, 0.0) : QorVector(1.0, factor, 1.0, 0.0);
            break;
        case QorViewState::kTypeTop:
            scale = horizontal ? QorVector(factor, 1.0, 1.0, 0.0) : QorVector(1.0, 1.0, factor, 0.0);
            break;
        case QorViewState::kTypeSide:
            scale = horizontal ? QorVector(1.0, 1.0, factor, 0.0) : QorVector(1.0, factor, 1.0, 0.0);
            break;
        default:
            break;
        }
    }
    const QorMatrix nodeRotation = WorldMatrix().GetRotation();
    ApplyMatrixToSelection(AboutPivot(MatrixScaling(scale.x, scale.y, scale.z), dragsNode ? &nodeRotation : nullptr));
    const double shown = dragsNode ? factor : 1.0;
    Send(QOR_MESSAGE_STATUS_SCALE, 1, reinterpret_cast<intptr_t>(&shown));
}

// Moves transformCentre and no curve point, so UpdateAfterEdit is not called and the redraw is
// asked for at the end.
void CQorEditEditorCurves::DragPivot(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx, int32_t totalDy) {
    QorStructGlobal* state = QorStructGlobal::Global();
    if (state == nullptr)
        return;
    QorVector move = view->SnapTranslation(state->transformCentre, DragMove(view, dx, dy, false));
    move.w = 0.0;
    state->transformCentre = QorVector::Add(state->transformCentre, move);
    QorVector total = view->ScreenDeltaToWorld(totalDx, -totalDy);
    total.w = 0.0;
    SendVector(*this, QOR_MESSAGE_STATUS_XYZ, total);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
}

void CQorEditEditorCurves::DragMoveTangent(QorEditorView* view, int32_t dx, int32_t dy, int32_t totalDx,
                                           int32_t totalDy) {
    // The step slides the selection along bridge_.tangent: with the tangent (0, 1, 0) and zoom
    // 0.5, a dx of 10 moves it by (0, 5, 0). Axis constraint and snapping play no part.
    const double d = view->GetZoom() * static_cast<double>(dx - dy);
    QorVector move = QorVector::Scale(bridge_.tangent, d);
    move.w = 0.0;
    const bool world = IsWorldMode();
    // The slide carries the pivot along even when it is locked.
    if (QorStructGlobal* state = QorStructGlobal::Global())
        state->transformCentre =
            QorVector::Add(state->transformCentre, world ? move : editor_view::Direction(WorldMatrix(), move));
    ApplyMatrixToSelection(MatrixTranslation(world ? editor_view::Direction(InverseWorldMatrix(), move) : move));
    QorVector total = view->ScreenDeltaToWorld(totalDx, -totalDy);
    total.w = 0.0;
    SendVector(*this, QOR_MESSAGE_STATUS_XYZ, total);
}

// --- Adding and inserting ---

void CQorEditEditorCurves::AddPoint(QorEditorView* view, int32_t x, int32_t y) {
    // Adds a point at the cursor to the current curve, or starts a new curve when none is current.
    // The cursor gives a world position; it is completed with the hidden coordinate, snapped in
    // Local mode, and only then brought into the node's frame, because the earlier steps work in
    // world axes.
    QorCurves* curves = GetCurves();
    if (!ready_ || view == nullptr || curves == nullptr || bridge_.elementMode != CS::kPoints)
        return;
    QorVector p = view->ScreenToWorld(x, y);
    p.w = 1.0;
    const int32_t type = ViewType(view);
    const QorMatrix matrix = WorldMatrix();
    // The coordinate the view does not show: taken from the end point, or 0 on a new curve.
    const auto hidden = [type](QorVector& target, const QorVector& from) {
        if (type == QorViewState::kTypeFront)
            target.z = from.z;
        else if (type == QorViewState::kTypeTop)
            target.y = from.y;
        else if (type == QorViewState::kTypeSide)
            target.x = from.x;
    };
    const auto snap = [&](QorVector& target) {
        if (IsWorldMode())
            return;
        // Treating the position as a move from the origin snaps the coordinates themselves, not
        // the distance from another point.
        QorVector snapped =
            view->SnapTranslation(QorVector(0.0, 0.0, 0.0, 1.0), QorVector(target.x, target.y, target.z, 0.0));
        target = QorVector(snapped.x, snapped.y, snapped.z, 1.0);
    };
    QorCurve* curve = nullptr;
    int32_t index = 0;
    if (currentCurve_ < 0 || currentCurve_ >= curves->GetCurveCount()) {
        OpenRecord("Add Point");
        hidden(p, QorVector(0.0, 0.0, 0.0, 1.0));
        snap(p);
        curve = new QorCurve();
        curve->SetFlags(CS::kSelected);
        QorControlPoint point;
        // Stored in the node's frame, so the point lies under the cursor on a moved node too.
        point.SetPosition(QorMatrix::Transform(InverseWorldMatrix(), p));
        curve->AddControlPoint(point);
        curves->AddCurve(curve);
        SetCurrentCurve(curves->GetCurveCount() - 1);
    } else {
        curve = curves->GetCurve(currentCurve_);
        const int32_t count = curve->GetControlPointCount();
        int32_t selected = -1;
        int32_t selectedCount = 0;
        for (int32_t i = 0; i < count; ++i)
            if ((curve->ControlPointAt(i).flags & CS::kSelected) != 0) {
                selected = i;
                ++selectedCount;
            }
        // Checked before OpenRecord, so a refusal leaves no record. On a curve of 4 points a
        // selected point 0 is extended at the front and a selected point 3 at the back; point 1,
        // two points or none are refused. An empty curve needs no selection.
        if (count > 0 && (selectedCount != 1 || (selected != 0 && selected != count - 1))) {
            StatusText("Only a single end point can be selected!");
            return;
        }
        OpenRecord("Add Point");
        if (count > 0)
            hidden(p, CurvesToWorld(&matrix, editor_view::PointOf(curve->ControlPointAt(selected))));
        snap(p);
        QorControlPoint point;
        point.SetPosition(QorMatrix::Transform(InverseWorldMatrix(), p));
        if (count == 0 || selected == count - 1) {
            curve->AddControlPoint(point);
            index = count;
        } else {
            curve->PrependControlPoint(point);
            index = 0;
        }
    }
    // Leaves the new point as the only selected one, so the next click continues the curve from it
    // and the drag of this press moves just it.
    for (int32_t i = 0; i < curve->GetControlPointCount(); ++i)
        CS::SetElementSelected(*curve, CS::kPoints, i, i == index);
    placing_ = true;
    UpdateAfterEdit(kPointsChanged);
}

// Divides the span under the cursor with a new control point. The curve that was hit becomes
// current first, then its point list is rebuilt with the new point inside and that point selected,
// ready to be dragged by the same press.
void CQorEditEditorCurves::InsertPoint(QorEditorView* view, int32_t x, int32_t y) {
    QorCurves* curves = GetCurves();
    if (!ready_ || view == nullptr || curves == nullptr)
        return;
    QorPickRequest request = PointRequest(view, x, y);
    QorPickList list(QorPickList::kKeepAll);
    CollectSpanPicks(view, &list, &request);
    const QorPickCandidate* hit = Choose(list, editor_view::ShiftDown(), [](const QorPickCandidate&) { return true; });
    if (hit == nullptr || hit->element < 0 || hit->element >= curves->GetCurveCount()) {
        StatusText("Please select a curve Span.");
        return;
    }
    OpenRecord("Insert Point");
    SetCurrentCurve(hit->element);
    QorCurve& curve = *curves->GetCurve(hit->element);
    const QorCurveSpan span = curve.GetSpan(hit->subIndex);
    const QorMatrix matrix = WorldMatrix();
    const QorVector s = editor_view::PointOf(curve.GetControlPoint(span.start));
    const QorVector e = editor_view::PointOf(curve.GetControlPoint(span.end));
    const auto pixels = [&](const QorVector& p) {
        const std::array<int32_t, 2> at = view->WorldToScreen(CurvesToWorld(&matrix, p));
        return std::hypot(static_cast<double>(at[0] - x), static_cast<double>(at[1] - y));
    };
    const double ds = pixels(s);
    const double de = pixels(e);
    // Each end is weighted by the distance to the other one. A click 30 pixels from the start and
    // 10 from the end gives f = 0.25, so the point lies at 0.25 s + 0.75 e. When both ends fall on
    // the clicked pixel the middle is taken.
    const double f = ds + de > 1e-14 ? de / (ds + de) : 0.5;
    QorControlPoint inserted;
    inserted.SetPosition(QorVector::Add(QorVector::Scale(s, f), QorVector::Scale(e, 1.0 - f)));
    std::vector<QorControlPoint> points;
    for (int32_t i = 0; i < curve.GetControlPointCount(); ++i)
        points.push_back(curve.ControlPointAt(i));
    // A span that starts at the last point, as one closing the curve does, puts the new point at
    // the end of the list: with 4 points, start 3 gives 4.
    const int32_t at = span.start + 1;
    points.insert(points.begin() + std::min<ptrdiff_t>(at, static_cast<ptrdiff_t>(points.size())), inserted);
    curve.ClearControlPoints();
    for (QorControlPoint& p : points) {
        p.flags &= ~CS::kSelected;
        curve.AddControlPoint(p);
    }
    CS::SetElementSelected(curve, CS::kPoints, at, true);
    placing_ = true;
    UpdateAfterEdit(kPointsChanged);
}

// Walks along each curve to find the parameter under the cursor, then inserts a knot there.
// Nothing is recorded when no sample is hit. Unlike InsertPoint it leaves placing_ false, so
// ViewMouseMove does not drag the new knot in the insert state.
void CQorEditEditorCurves::InsertKnot(QorEditorView* view, int32_t x, int32_t y, int32_t button) {
    (void)button;
    QorCurves* curves = GetCurves();
    if (!ready_ || view == nullptr || curves == nullptr)
        return;
    QorPickRequest request = PointRequest(view, x, y);
    const QorMatrix matrix = WorldMatrix();
    int32_t hitCurve = -1;
    double hitParameter = 0.0;
    for (int32_t c = 0; c < curves->GetCurveCount(); ++c) {
        const QorCurve& curve = *curves->GetCurve(c);
        const int32_t n = curve.GetKnotCount();
        if (n == 0)
            continue;
        const double tmax = curve.KnotValueAt(n - 1);
        // Written as a negation so that NaN is refused too. With a tmax of 0 or less there would
        // be no interval to walk.
        if (!(tmax > 0.0))
            continue;
        // With 5 knots and a last value of 4 the step is 4 / 160 = 0.025, so the curve is tested
        // at about 160 places from 0 up to, but not including, tmax.
        const double step = tmax / (kKnotSamples * n);
        for (double t = 0.0; t < tmax; t += step)
            if (view->PickTestPoint(request, CurvesToWorld(&matrix, curve.EvaluatePoint(t)))) {
                // A later hit replaces an earlier one, both along a curve and from curve to curve,
                // so the last accepted sample decides.
                hitCurve = c;
                hitParameter = t;
            }
    }
    if (hitCurve < 0)
        return;
    OpenRecord("Insert Knot");
    SetCurrentCurve(hitCurve);
    // The insertion adds the control point; the knots and spans follow from the points.
    curves->GetCurve(hitCurve)->InsertKnot(hitParameter, 1);
    UpdateAfterEdit(kPointsChanged);
}
