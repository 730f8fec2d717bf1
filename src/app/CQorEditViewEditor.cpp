/*
 * Answers what surface editors and their tools ask of a view: coordinate conversions, pick tests,
 * snapping, overlay drawing and drag state. Conversions go through view maths fetched anew on each
 * call, while pick tests can share one set between BeginPickRun and EndPickRun. Snapping and the
 * drag angle come from the view's input object, which must exist by then. Drawing calls reach the
 * overlay output only while an overlay pass has set it.
 */
#include "app/CQorEditView.h"

#include "core/QorMatrix.h"
#include "raster/QorPickTests.h"
#include "raster/QorViewInput.h"
#include "raster/QorViewPrimitives.h"

double CQorEditView::GetZoom() const {
    return GetViewMath().GetZoom();
}

double CQorEditView::GetGizmoScale() const {
    return GetViewMath().GetGizmoScale();
}

QorVector CQorEditView::ScreenToWorld(int32_t x, int32_t y) const {
    return GetViewMath().ScreenToWorld(x, y);
}

std::array<int32_t, 2> CQorEditView::WorldToScreen(const QorVector& p) const {
    const std::array<int, 2> s = GetViewMath().WorldToScreen(p);
    return {s[0], s[1]};
}

QorVector CQorEditView::WorldToNormalized(const QorVector& p) const {
    return GetViewMath().WorldToNormalized(p);
}

QorVector CQorEditView::ScreenDeltaToWorld(double dx, double dy) const {
    return GetViewMath().ScreenDeltaToWorld(dx, dy);
}

std::array<bool, 3> CQorEditView::GetFreeAxes() const {
    return GetViewMath().GetFreeAxes();
}

// Inside a pick run this uses the run's shared maths and tests; outside one it builds both for
// this single call, so it works either way but costs more per point.
bool CQorEditView::PickTestPoint(QorPickRequest& request, const QorVector& p) {
    if (pickRun_ != nullptr)
        return pickRun_->tests.PickTestPoint(request, p);
    const QorViewMath math = GetViewMath();
    return QorPickTests(Record(), math).PickTestPoint(request, p);
}

bool CQorEditView::PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) {
    if (pickRun_ != nullptr)
        return pickRun_->tests.PickTestSegment(request, a, b);
    const QorViewMath math = GetViewMath();
    return QorPickTests(Record(), math).PickTestSegment(request, a, b);
}

// Runs nest: only the outermost call builds the tests. The maths is copied here, so a change of
// eye or size shows only in the next run.
void CQorEditView::BeginPickRun() {
    if (pickRunDepth_++ == 0)
        pickRun_ = std::make_unique<PickRunTests>(Record(), GetViewMath());
}

// The pointer is valid only until the outermost EndPickRun destroys the tests.
const QorPickTests* CQorEditView::GetPickRunTests() const {
    return pickRun_ != nullptr ? &pickRun_->tests : nullptr;
}

void CQorEditView::EndPickRun() {
    // Begin, Begin, End, End counts 1, 2, 1, 0 and frees the tests at the last. An unmatched End
    // leaves the count at 0; at -1 the next Begin would build nothing.
    if (pickRunDepth_ > 0 && --pickRunDepth_ == 0)
        pickRun_.reset();
}

QorVector CQorEditView::SnapTranslation(const QorVector& origin, const QorVector& delta) {
    return input_->GetSnapping().SnapTranslation(input_->GetSnapSettings(), origin, delta, GetFreeAxes());
}

double CQorEditView::SnapAngle(double degrees) {
    return input_->GetSnapping().SnapAngle(input_->GetSnapSettings(), degrees);
}

double CQorEditView::SnapScale(double factor) {
    return input_->GetSnapping().SnapScale(input_->GetSnapSettings(), factor);
}

void CQorEditView::DrawPoint(double x, double y, double size, const QorColor& color) {
    if (overlayOut_ != nullptr)
        overlayOut_->DrawPoint(x, y, size, color);
}

void CQorEditView::DrawLine(const QorVector& from, const QorVector& to, double width, const QorColor& color) {
    if (overlayOut_ != nullptr)
        overlayOut_->DrawLineWorld(from, to, width, false, color);
}

bool CQorEditView::DrawsEditedSurfaces() const {
    return overlayOut_ != nullptr && overlayOut_->IsCommandPath();
}

void CQorEditView::AddEditedSurface(QorSurface* surface, int32_t role, const QorMatrix* model) {
    if (!DrawsEditedSurfaces())
        return;
    // The transform must precede the surface it places. A null model still appends identity, so a
    // transform left by earlier commands cannot apply.
    overlayOut_->AppendTransform(model != nullptr ? *model : MatrixIdentity());
    overlayOut_->AppendEditedSurface(surface, role);
    // What the overlay draws next is in world space.
    if (model != nullptr)
        overlayOut_->AppendTransform(MatrixIdentity());
}

void CQorEditView::AddEditedCurves(QorCurves* curves, const QorMatrix* model) {
    if (!DrawsEditedSurfaces())
        return;
    overlayOut_->AppendTransform(model != nullptr ? *model : MatrixIdentity());
    overlayOut_->AppendEditedCurves(curves);
    if (model != nullptr)
        overlayOut_->AppendTransform(MatrixIdentity());
}

int32_t CQorEditView::GetDragState() const {
    // The current cursor doubles as the drag state, with every idle cursor reported as 0.
    return QorViewInput::IsIdleCursor(cursor_) ? 0 : cursor_;
}

double CQorEditView::GetDragAngle() const {
    return input_->GetRotationTotal();
}

QorVector CQorEditView::GetSnapRemainder() const {
    return input_->GetSnapping().moveRemainder;
}
