/*
 * Passes the drawing calls of the modifier being edited on to the primitives of the view being
 * painted. While a Scope lives, the resolver handed to QorDrawSink answers with that scope's sink.
 * Line lists and marker meshes then branch on whether the primitives take commands, while single
 * lines and points go straight through.
 */
#include "raster/QorOverlayDrawSink.h"

#include "raster/QorManipulatorDisplay.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewMath.h"
#include "raster/QorViewPrimitives.h"

namespace {

QorOverlayDrawSink* g_current = nullptr;

// The view argument is ignored: any view gets the sink of the innermost live scope, or null
// outside one.
QorDrawSink* Current(CQorEditView*) {
    return g_current;
}

QorColor Color(const QorDrawColor& c, float alpha) {
    return QorColor(c.r, c.g, c.b, alpha);
}

} // namespace

QorOverlayDrawSink::Scope::Scope(QorOverlayDrawSink& sink) : previous_(g_current) {
    g_current = &sink;
    QorDrawSink::SetResolver(&Current);
}

// Scopes must close in the reverse order of opening, since each puts back the sink it found. The
// resolver stays installed and answers null once the outermost scope has ended.
QorOverlayDrawSink::Scope::~Scope() {
    g_current = previous_;
}

QorVector QorOverlayDrawSink::GetViewDirection() const {
    return scene_.math->GetViewDirection();
}

double QorOverlayDrawSink::GetGizmoScale() const {
    return scene_.math->GetGizmoScale();
}

bool QorOverlayDrawSink::UsesCommandBatches() const {
    return out_.IsCommandPath();
}

void QorOverlayDrawSink::AddDrawLines(const std::vector<QorVector>& pairs, QorDrawColor color, float alpha,
                                      bool transparent) {
    if (out_.IsCommandPath()) {
        out_.AppendLineList(pairs, Color(color, alpha), false, transparent);
        return;
    }
    // Points pair up as 0-1, 2-3 and so on; an odd last point is dropped, so five points give two
    // lines.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        out_.DrawLineWorld(pairs[i], pairs[i + 1], 1.0, false, Color(color, alpha));
}

void QorOverlayDrawSink::AddGizmoMesh(int32_t shape, const QorVector& position, const QorMatrix& transform,
                                      const QorVector& viewDirection, QorDrawColor color) {
    // The modifiers' markers show through what covers them; without commands they are points.
    if (out_.IsCommandPath())
        out_.AppendGizmoMesh(shape, position, transform, viewDirection, Color(color, color.a), true);
    else
        out_.DrawPointWorld(position, kMarkerSize, Color(color, color.a));
}

void QorOverlayDrawSink::DrawLine(const QorVector& from, const QorVector& to, int32_t width, QorDrawColor color) {
    out_.DrawLineWorld(from, to, width, false, Color(color, color.a));
}

void QorOverlayDrawSink::DrawPoint(const QorVector& point, int32_t size, QorDrawColor color) {
    out_.DrawPointWorld(point, size, Color(color, color.a));
}

void QorOverlayDrawSink::DrawTransformGizmo(const QorMatrix& placement, const QorVector& position,
                                            const QorVector& angles) {
    QorManipulatorDisplay::DrawManipulator(out_, scene_, placement, position, angles,
                                           QorManipulatorDisplay::kPivotLocal, QorManipulatorDisplay::kAxisNone, 1.0);
}
