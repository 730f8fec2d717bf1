/*
 * Flips geometry by negating one or two coordinates of a point, chosen by a single axis number
 * that scripts, loading and copying can set. DeformPoint does the arithmetic from the kNegated
 * table, and DrawGizmoTo reads the same table, so the drawn ends match the coordinates that
 * change. The two surface methods log and then hand over to deform helpers they inherit. Both
 * table readers check the axis range first, because loading stores the number unchecked.
 */
#include "modifiers/QorModifierMirror.h"

#include "command/QorScriptContext.h"
#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <vector>

namespace {

// Per axis value, which coordinates (0 x, 1 y, 2 z) it negates, in the order the gizmo draws
// their ends; -1 for none.
constexpr int kNegated[QorModifierMirror::kAxisCount][2] = {{0, -1}, {1, -1}, {2, -1}, {0, 1}, {1, 2}, {2, 0}};
// The script's texts for the axis values, compared in this order.
constexpr const char* kAxisWords[QorModifierMirror::kAxisCount] = {"x", "y", "z", "xy", "yz", "zx"};

} // namespace

QorModifierMirror::QorModifierMirror(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                     int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName("Mirror");
}

QorModifier* QorModifierMirror::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierMirror(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

int32_t QorModifierMirror::GetSaveSize(int flags) const {
    return GetModifierChunkSize() + kFieldsSize;
}

int QorModifierMirror::Save(uint8_t* buffer, int offset) const {
    // The size is asked for by qualified name, so the header holds this class's own size even if a
    // derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorModifierMirror::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorChunk::WriteInt32(buffer, offset, axis_);
}

int QorModifierMirror::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over, not treated as an error: the axis keeps its value
    // and the caller gets the chunk's end.
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // Read into a local first, so a failed read leaves axis_ as it was.
    int32_t axis = 0;
    next = LoadModifierChunk(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, axis);
    if (next < 0)
        return QOR_LOAD_FAILED;
    axis_ = axis;
    // Returning the header's end instead of next skips any bytes that follow the axis inside the
    // chunk.
    return header.end;
}

void QorModifierMirror::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The base part is copied from a modifier of any type, the axis only from another mirror.
    QorModifier::CopyFrom(other);
    if (const auto* mirror = dynamic_cast<const QorModifierMirror*>(&other))
        axis_ = mirror->axis_;
}

QorModifier* QorModifierMirror::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierMirror(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Returns 0 for a different option, 1 for a recognised axis word, -1 if no text could be read, and
// SetError's result for an unknown word.
int QorModifierMirror::SetParameterFromScript(QorScriptContext& context) {
    if (!context.MatchOption("axis"))
        return 0;
    QorString text;
    if (!context.GetString(text, kAxisExpected))
        return -1;
    text.MakeLower();
    for (int32_t axis = 0; axis < kAxisCount; ++axis) {
        // The index in kAxisWords becomes the stored axis, so its order must agree with kNegated:
        // "YZ" is lowered to "yz", matches at 4, and row 4 negates y and z.
        if (text == QorString(kAxisWords[axis])) {
            if (!context.IsTestMode())
                context.Store(axis_, axis);
            return 1;
        }
    }
    return context.SetError(kAxisExpected);
}

// With axis 3 the point (1, 2, 3) becomes (-1, -2, 3); w is passed through. The range check must
// come before the table lookup, which would otherwise read outside kNegated.
QorVector QorModifierMirror::DeformPoint(const QorVector& point) const {
    if (axis_ < 0 || axis_ >= kAxisCount)
        return point;
    double coordinates[3] = {point.x, point.y, point.z};
    for (int negated : kNegated[axis_])
        if (negated >= 0)
            coordinates[negated] = -coordinates[negated];
    return QorVector(coordinates[0], coordinates[1], coordinates[2], point.w);
}

QorSurface* QorModifierMirror::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierMirror", "ModifySurfacePolygonal", surface);
    return DeformPolygonalSurface(surface);
}

QorSurface* QorModifierMirror::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierMirror", "ModifySurfaceNURBS", surface);
    return DeformNURBSSurface(surface);
}

bool QorModifierMirror::DrawGizmo(CQorEditView* view) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    return sink != nullptr && DrawGizmoTo(*sink);
}

bool QorModifierMirror::DrawGizmoTo(QorDrawSink& sink) const {
    using Gizmo = QorDeformerGizmo;
    // The points are the undeformed axis ends (w = 1), placed like every cage; unlike the other
    // cages, each end's line and marker are drawn together, after the origin's marker.
    Gizmo::Cage cage;
    // The origin has to be the first point, since the drawing below uses points[0] as the start of
    // every line.
    cage.points.push_back(QorVector(0.0, 0.0, 0.0, 1.0));
    if (axis_ >= 0 && axis_ < kAxisCount) {
        for (int negated : kNegated[axis_])
            if (negated >= 0)
                cage.points.push_back(Gizmo::AxisPoint(negated, 1.0, 1.0));
    }
    const std::vector<QorVector> points = Gizmo::PlacePoints(*this, cage);
    const QorVector viewDirection = sink.GetViewDirection();
    const double s = Gizmo::kMarkerScale * sink.GetGizmoScale();
    const QorMatrix markerTransform = MatrixScaling(s, s, s);
    const bool batched = sink.UsesCommandBatches();
    auto marker = [&](const QorVector& p, QorDrawColor color) {
        if (batched)
            sink.AddGizmoMesh(Gizmo::kMarkerShape, p, markerTransform, viewDirection, color);
        else
            sink.DrawPoint(p, Gizmo::kPointSize, color);
    };
    marker(points[0], Gizmo::kOriginColor);
    // Axis 5 draws the z end before the x end, following its table row {2, 0}. An axis out of
    // range leaves only the origin, so this loop does not run.
    for (size_t i = 1; i < points.size(); ++i) {
        if (batched)
            sink.AddDrawLines({points[0], points[i]}, Gizmo::kEdgeColor, Gizmo::kEdgeAlpha, true);
        else
            sink.DrawLine(points[0], points[i], Gizmo::kLineWidth, Gizmo::kEdgeColor);
        marker(points[i], Gizmo::kHandleColor);
    }
    return true;
}
