// The curve operations the curves editor's pages, tool bar, Delete key and menu start.

#include "modelling/curves/CQorEditEditorCurves.h"

#include "core/QorMessageIds.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "scene/QorCurve.h"
#include "scene/QorCurveEditOperations.h"
#include "scene/QorCurves.h"
#include "scene/QorCurvesCtr.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorStructGlobal.h"

#include <new>

namespace Op = QorCurveEditOperations;
namespace CS = QorCurvesEditSelection;

namespace {

constexpr const char* kAttachPrompt = "Pick front or end point of a curve you wish to attach";

} // namespace

// Wraps one edit in an undo record. The record is opened before the operation touches the curves,
// so that it can hold the state before the edit. An operation may therefore return false only when
// it changed nothing, because false throws the record away and skips the update. The result tells
// whether the edit took place, which ChangeWeight passes on to the page.
template <typename Operation>
bool CQorEditEditorCurves::RunOperation(const char* action, int32_t flags, Operation&& operation) {
    QorCurves* curves = GetCurves();
    if (!ready_ || closing_ || curves == nullptr)
        return false;
    const bool opened = OpenRecord(action);
    if (!operation(*curves)) {
        // OpenRecord can report that it opened none; discarding then would risk dropping a record
        // that does not belong to this call.
        if (opened)
            DiscardRecord();
        return false;
    }
    UpdateAfterEdit(flags);
    return true;
}

// Gives null when there are no curves. Operations that test it before RunOperation may dereference
// GetCurve(currentCurve_) in their lambda, and a refusal there opens no record.
QorCurve* CQorEditEditorCurves::CurrentCurve() const {
    const QorCurves* curves = GetCurves();
    return curves != nullptr ? curves->GetCurve(currentCurve_) : nullptr;
}

// --- Curves page ---

void CQorEditEditorCurves::SetParametrization(int32_t parametrization) {
    static constexpr const char* kActions[] = {"Uniform", "Chord Length", "Centripetal"};
    // The value doubles as the index into kActions, so the range test must come before the lookup:
    // 1 is recorded as "Chord Length", while 3 would read past the table.
    if (parametrization < 0 || parametrization > 2)
        return;
    RunOperation(kActions[parametrization], kPointsChanged, [&](QorCurves& curves) {
        return Op::SetParametrization(Op::Targets(curves, currentCurve_), parametrization);
    });
}

void CQorEditEditorCurves::SetKnotType(int32_t knotType) {
    static constexpr const char* kActions[] = {"Open Knots", "Clamped Knots", "Closed Knots"};
    if (knotType < 0 || knotType > 2)
        return;
    RunOperation(kActions[knotType], kPointsChanged,
                 [&](QorCurves& curves) { return Op::SetKnotType(Op::Targets(curves, currentCurve_), knotType); });
}

void CQorEditEditorCurves::StepDegree(int32_t step) {
    const QorCurve* current = CurrentCurve();
    // The new degree is worked out once from the current curve and set on all the targets, so
    // curves of other degrees are levelled, not stepped: a current degree of 3 with step 1 sets 4
    // on a target of degree 2 as well. Without a current curve the count starts from 1.
    const int32_t degree = (current != nullptr ? current->GetDegree() : 1) + step;
    if ((step != -1 && step != 1) || degree < Op::kMinDegree || degree > Op::kMaxDegree)
        return;
    RunOperation(step > 0 ? "Degree Increased" : "Degree Decreased", kPointsChanged,
                 [&](QorCurves& curves) { return Op::SetDegree(Op::Targets(curves, currentCurve_), degree); });
}

void CQorEditEditorCurves::DeleteCurves() {
    RunOperation("Delete Curves", kPointsChanged,
                 [&](QorCurves& curves) { return Op::DeleteCurves(curves, Op::Targets(curves, currentCurve_)); });
}

void CQorEditEditorCurves::ReverseCurves() {
    RunOperation("Reverse Curves", kPointsChanged,
                 [&](QorCurves& curves) { return Op::ReverseCurves(Op::Targets(curves, currentCurve_)); });
}

void CQorEditEditorCurves::FlattenCurves() {
    RunOperation("Flatten Curves", kPointsChanged,
                 [&](QorCurves& curves) { return Op::FlattenCurves(Op::Targets(curves, currentCurve_)); });
}

void CQorEditEditorCurves::ControlPointsToKnots() {
    RunOperation("CP->Knots", kPointsChanged,
                 [&](QorCurves& curves) { return Op::ControlPointsToKnots(Op::Targets(curves, currentCurve_)); });
}

void CQorEditEditorCurves::KnotsToControlPoints() {
    RunOperation("Knots->CP", kPointsChanged,
                 [&](QorCurves& curves) { return Op::KnotsToControlPoints(Op::Targets(curves, currentCurve_)); });
}

void CQorEditEditorCurves::StartAttach() {
    const QorCurve* primary = CurrentCurve();
    if (!ready_ || closing_ || primary == nullptr)
        return;
    // The selection is checked before the pick is armed, so the user hears of a bad one at once.
    // AttachPick tests the primary's end again at the click, since the selection can have changed
    // by then.
    switch (Op::CheckAttach(*primary)) {
    case Op::kAttachSeveralPoints:
        StatusText("Only a single end point can be selected!");
        return;
    case Op::kAttachNotAnEnd:
        StatusText("Single end point must be selected to attach curve");
        return;
    default:
        break;
    }
    // These fields arm the pick: ViewPickClick compares pickRequest with kAttachPick and hands a
    // matching click to AttachPick.
    if (QorStructGlobal* state = QorStructGlobal::Global()) {
        state->pickRequest = kAttachPick;
        state->pickPrompt = kAttachPrompt;
        state->pickPending = 1;
    }
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
}

// --- Control Points page ---

void CQorEditEditorCurves::StepPoint(int32_t step) {
    RunOperation(step > 0 ? "Point Index Increase" : "Point Index Decrease", kSelectionChanged,
                 [&](QorCurves& curves) { return Op::StepPoint(*curves.GetCurve(currentCurve_), step); });
}

bool CQorEditEditorCurves::ChangeWeight(double weight) {
    if (CurrentCurve() == nullptr)
        return false;
    return RunOperation("Weight Change", kPointsChanged,
                        [&](QorCurves& curves) { return Op::SetWeight(*curves.GetCurve(currentCurve_), weight); });
}

void CQorEditEditorCurves::ScaleWeight(double factor) {
    if (CurrentCurve() == nullptr)
        return;
    // The factor picks the record's name as well: the Control Points page sends 2.0 for an
    // increase and 0.5 for a decrease.
    RunOperation(factor > 1.0 ? "Weight Increase" : "Weight Decrease", kPointsChanged,
                 [&](QorCurves& curves) { return Op::ScaleWeight(*curves.GetCurve(currentCurve_), factor); });
}

void CQorEditEditorCurves::DeletePoints() {
    if (CurrentCurve() == nullptr)
        return;
    // DeletePoints answers with a result code, so it is compared with kNothingDeleted to give
    // RunOperation the yes or no it expects.
    RunOperation("Delete Points", kPointsChanged,
                 [&](QorCurves& curves) { return Op::DeletePoints(curves, currentCurve_) != Op::kNothingDeleted; });
}

void CQorEditEditorCurves::SplitPoints() {
    if (CurrentCurve() == nullptr)
        return;
    RunOperation("Points Split", kPointsChanged,
                 [&](QorCurves& curves) { return Op::SplitPoints(*curves.GetCurve(currentCurve_)); });
}

// --- Knots page ---

void CQorEditEditorCurves::StepKnot(int32_t step) {
    const QorCurve* current = CurrentCurve();
    // Asked in advance, so that a step the knots cannot take opens no record.
    if (current == nullptr || !Op::CanStepKnot(*current, step))
        return;
    RunOperation(step > 0 ? "Knot Index Increase" : "Knot Index Decrease", kSelectionChanged,
                 [&](QorCurves& curves) { return Op::StepKnot(*curves.GetCurve(currentCurve_), step); });
}

void CQorEditEditorCurves::DeleteKnot() {
    const QorCurve* current = CurrentCurve();
    if (current == nullptr || Op::SingleSelectedKnot(*current) < 0)
        return;
    RunOperation("Delete Knot", kPointsChanged,
                 [&](QorCurves& curves) { return Op::DeleteKnot(*curves.GetCurve(currentCurve_)); });
}

// --- Spans page ---

void CQorEditEditorCurves::InsertCenterPoints() {
    if (CurrentCurve() == nullptr)
        return;
    RunOperation("Insert Center Point", kPointsChanged,
                 [&](QorCurves& curves) { return Op::InsertCenterPoints(*curves.GetCurve(currentCurve_)); });
}

void CQorEditEditorCurves::SplitCurves() {
    if (CurrentCurve() == nullptr)
        return;
    RunOperation("Span Curve Split", kPointsChanged,
                 [&](QorCurves& curves) { return Op::SplitAtSpans(curves, currentCurve_); });
}

// --- Curve Creator page ---

void CQorEditEditorCurves::CreateCurves(QorCurvesCtr& constructor) {
    QorCurves* curves = GetCurves();
    if (!ready_ || closing_ || curves == nullptr)
        return;
    OpenRecord("Curves Creator");
    QorList<QorCurve>* built = constructor.Build();
    // A constructor that builds nothing still leaves the record and the deselection.
    const bool any = built != nullptr;
    // The list is handed over even when it is null. built is not read again after this call; any,
    // taken before it, decides about the update.
    Op::AddCreated(*curves, built);
    if (any)
        UpdateAfterEdit(kPointsChanged);
}

// --- The Delete key ---

void CQorEditEditorCurves::DeleteElements() {
    // Spans mode and no mode have no case of their own, so the key changes nothing there.
    switch (bridge_.elementMode) {
    case CS::kPoints:
        DeletePoints();
        break;
    case CS::kKnots:
        DeleteKnot();
        break;
    case CS::kCurves:
        DeleteCurves();
        break;
    default:
        break;
    }
}

// --- Display switches ---

void CQorEditEditorCurves::ToggleDisplaySwitch(int32_t index) {
    if (closing_ || index < 0 || index >= 10)
        return;
    // Indexes 0 to 4 switch the selected group and 5 to 9 the unselected one, both with the same
    // five slots: index 7 is slot 2 of showUnselected.
    std::array<uint8_t, 5>& group = index < 5 ? bridge_.state.showSelected : bridge_.state.showUnselected;
    uint8_t& flag = group[static_cast<size_t>(index % 5)];
    const uint8_t was = flag;
    flag = was != 0 ? 0 : 1;
    // The lambda holds a reference into bridge_.state and is meant to run only inside
    // UpdateDisplay. It puts the old byte back rather than flipping the flag again, so a nonzero
    // value other than 1 returns exactly.
    UpdateDisplay([&flag, was] { flag = was; });
}

void CQorEditEditorCurves::SetDisplayQuality(int32_t quality) {
    if (closing_ || quality < 0 || quality > 2)
        return;
    const int32_t was = bridge_.state.displayQuality;
    bridge_.state.displayQuality = quality;
    UpdateDisplay([this, was] { bridge_.state.displayQuality = was; });
}

// Applies a display setting that the caller has already stored. When the update runs out of
// memory, the setting is taken back through restore and the exception goes on to the caller, so
// that the stored state and the display bits agree again.
void CQorEditEditorCurves::UpdateDisplay(const std::function<void()>& restore) {
    try {
        UpdateAfterEdit(kGeometryChanged);
    } catch (const std::bad_alloc&) {
        // Comes before the rebuild, which is given bridge_.state and would otherwise work from the
        // refused setting.
        restore();
        // The curves keep the display bits: they follow the setting given back (no room taken).
        if (QorCurves* curves = GetCurves())
            CS::RebuildDisplayBits(*curves, currentCurve_, bridge_.elementMode, bridge_.state);
        try {
            RefreshPages(true);
        } catch (const std::bad_alloc&) {
            // No room to show it again either: the refusal is what matters.
        }
        // The inner handler has finished by now, so this rethrows the first exception.
        throw;
    }
}

// --- Attach, the pick ---

void CQorEditEditorCurves::AttachPick(QorEditorView* view, int32_t x, int32_t y) {
    const QorCurve* primary = CurrentCurve();
    if (!ready_ || closing_)
        return;
    // A primary without points has no end to join at.
    if (primary == nullptr || Op::PrimaryEnd(*primary) == Op::kNoEnd) {
        StatusText("Single end point must be selected on primary curve");
        return;
    }
    int32_t secondary = -1;
    int32_t picked = -1;
    // A pick on the primary itself is dropped without a message, as is a click that meets no
    // point.
    if (!PickControlPoint(view, x, y, secondary, picked) || secondary == currentCurve_)
        return;
    const QorCurves* curves = GetCurves();
    if (curves == nullptr || curves->GetCurve(secondary) == nullptr)
        return;
    if (!Op::IsEndPoint(*curves->GetCurve(secondary), picked)) {
        StatusText("Only end points can be selected!");
        return;
    }
    const int32_t primaryIndex = currentCurve_;
    RunOperation("Attach Curves", kPointsChanged | kGeometryChanged | kSelectionChanged,
                 [&](QorCurves& edited) { return Op::Attach(edited, primaryIndex, secondary, picked, bridgeCurves_); });
}
