/*
 * Twists a shape by rotating each point about the axis through an angle interpolated between the
 * two bounds. The axial base walks the surfaces and calls on this class for the angle at a point
 * and for the test that skips a twist without effect. Rotate is shared by the deformation and the
 * gizmo, so the cage turns in the same sense as the shape. The bounds and the axis come from the
 * base, while the two angles live here and are also driven by tracks, script words and the chunk
 * code.
 */
#include "modifiers/QorModifierTwist.h"

#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>
#include <numbers>
#include <vector>

QorModifierTwist::QorModifierTwist(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                   int32_t creationFlag)
    : QorModifierAxial(owner, descriptor, creationFlag) {
    SetName("Twist");
    AddWeightParameter();
    // The limits allow ten full turns either way. Each name must match the one in BindParameters,
    // which ties the track to its field again.
    AddDoubleTrack("Start Angle", 1007, 1502, &startAngle_, -3600.0, 3600.0, 0.0);
    AddDoubleTrack("End Angle", 1468, 1503, &endAngle_, -3600.0, 3600.0, 0.0);
    AddBoundingParameter();
    AddBoundParameters();
}

QorModifier* QorModifierTwist::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierTwist(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierTwist::BindParameters() {
    QorModifierAxial::BindParameters();
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Start Angle", &startAngle_);
    table.BindVariable("End Angle", &endAngle_);
}

int32_t QorModifierTwist::GetSaveSize(int flags) const {
    return GetAxialChunkSize();
}

int QorModifierTwist::Save(uint8_t* buffer, int offset) const {
    return SaveAxialChunk(buffer, offset, kClassChunkTag);
}

int QorModifierTwist::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadAxialChunk(buffer, offset, kClassChunkTag);
}

void QorModifierTwist::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierAxial::CopyFrom(other);
    // If the source is not a twist, the angles keep their values and just the axial part has been
    // taken over.
    const auto* twist = dynamic_cast<const QorModifierTwist*>(&other);
    if (twist == nullptr)
        return;
    startAngle_ = twist->startAngle_;
    endAngle_ = twist->endAngle_;
}

QorModifier* QorModifierTwist::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierTwist(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierTwist::SetParameterFromScript(QorScriptContext& context) {
    // There are no flag words here, hence the empty list; words that match neither angle go on to
    // the base.
    const int own = SetWordsFromScript(context, {{"startangle", &startAngle_}, {"endangle", &endAngle_}}, {});
    return own != 0 ? own : QorModifierAxial::SetParameterFromScript(context);
}

QorVector QorModifierTwist::Rotate(const QorVector& point, int32_t axis, double degrees) {
    // The angle is negated: 90 degrees about z takes (1, 0, 0) to (0, -1, 0).
    const double phi = -degrees * std::numbers::pi / 180.0;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    // Starting from a copy keeps the axis coordinate and w. The formulas read the original point,
    // so the first result does not disturb the second.
    QorVector turned = point;
    if (axis == kAxisX) {
        turned.y = point.y * c - point.z * s;
        turned.z = point.y * s + point.z * c;
    } else if (axis == kAxisZ) {
        turned.x = point.x * c - point.y * s;
        turned.y = point.x * s + point.y * c;
    } else {
        // This branch also takes any axis value that is not x or z. It pairs x with z in that
        // order: 90 degrees takes (1, 0, 0) to (0, 0, -1).
        turned.x = point.x * c - point.z * s;
        turned.z = point.x * s + point.z * c;
    }
    return turned;
}

// Equal angles other than 0 are not skipped, because they still turn the whole shape as one piece.
bool QorModifierTwist::LeavesPointsUnchanged() const {
    // Equal bounds would divide by zero; both angles 0 turn nothing.
    return std::fabs(GetUpperBound() - GetLowerBound()) < kFlatSpan || (startAngle_ == 0.0 && endAngle_ == 0.0);
}

QorVector QorModifierTwist::DeformAlongAxis(const QorVector& point, double axial, double overshoot) const {
    // t is 0 at the lower bound and 1 at the upper. With bounds -1 and 1, start angle 90 and end
    // angle 0, axial 0 gives t 0.5 and 45 degrees, and axial 3 gives t 2 and 180 degrees. The
    // division relies on LeavesPointsUnchanged having ruled out a flat span.
    const double t = (axial - GetLowerBound()) / (GetUpperBound() - GetLowerBound());
    const double alpha = (1.0 - t) * endAngle_ + t * startAngle_;
    // An infinite or NaN angle would spoil the coordinates, so such a point is returned as it
    // came.
    if (!std::isfinite(alpha))
        return point;
    return Rotate(point, GetAxis(), alpha);
}

QorSurface* QorModifierTwist::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierTwist", "ModifySurfacePolygonal", surface);
    return DeformPolygonalSurface(surface);
}

QorSurface* QorModifierTwist::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierTwist", "ModifySurfaceNURBS", surface);
    return DeformNURBSSurface(surface);
}

bool QorModifierTwist::DrawGizmo(CQorEditView* view) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    return sink != nullptr && DrawGizmoTo(*sink);
}

bool QorModifierTwist::DrawGizmoTo(QorDrawSink& sink) const {
    using Gizmo = QorDeformerGizmo;
    const int32_t axis = GetAxis();
    // The arms lie along y for the x axis and along x otherwise. The cage's points are computed by
    // the twist's rotation itself (w = 1), not passed through DeformPoint.
    const QorVector arm = axis == kAxisX ? QorVector(0.0, 1.0, 0.0, 0.0) : QorVector(1.0, 0.0, 0.0, 0.0);
    Gizmo::Cage cage;
    // 0 origin, 1 U, 2 L; then per bound (U first) its arm end, turned arm end and ring.
    cage.points.push_back(QorVector(0.0, 0.0, 0.0, 1.0));
    cage.points.push_back(Gizmo::AxisPoint(axis, GetUpperBound(), 1.0));
    cage.points.push_back(Gizmo::AxisPoint(axis, GetLowerBound(), 1.0));
    // The order must follow the points above: index 0 belongs to the upper bound at point 1, index
    // 1 to the lower bound at point 2.
    const double angles[2] = {startAngle_, endAngle_};
    int armEnd[2], turnedEnd[2], ring[2];
    for (int b = 0; b < 2; ++b) {
        // This refers into the vector, and push_back may move its storage, so the arm end is
        // computed before the first push and the reference is not used after it.
        const QorVector& bound = cage.points[static_cast<size_t>(1 + b)];
        const QorVector end(bound.x + arm.x, bound.y + arm.y, bound.z + arm.z, 1.0);
        // Indices are taken before the push. Each bound adds 34 points: the upper has its arm end
        // at 3, turned end at 4 and ring from 5 to 36, and the lower starts at 37, for 71 points
        // in all.
        armEnd[b] = static_cast<int>(cage.points.size());
        cage.points.push_back(end);
        turnedEnd[b] = armEnd[b] + 1;
        cage.points.push_back(Rotate(end, axis, angles[b]));
        ring[b] = turnedEnd[b] + 1;
        // The ring starts at the unturned arm end, and point 8 lies a quarter turn further on.
        for (int i = 0; i < kRingPoints; ++i)
            cage.points.push_back(Rotate(end, axis, i * 360.0 / kRingPoints));
    }
    cage.edgeGroups = {{{0, 1}},         {{0, 2}},           {{1, armEnd[0]}}, {{1, turnedEnd[0]}},
                       {{2, armEnd[1]}}, {{2, turnedEnd[1]}}};
    for (int first : ring) {
        std::vector<std::pair<int, int>> edges;
        // The modulo closes the ring by joining point 31 back to point 0.
        for (int i = 0; i < kRingPoints; ++i)
            edges.emplace_back(first + i, first + (i + 1) % kRingPoints);
        cage.edgeGroups.push_back(std::move(edges));
    }
    const QorDrawColor yellow{1.0f, 1.0f, 0.0f, 1.0f};
    // Markers name points by index, so they depend on the layout built above; the ring points get
    // none.
    cage.markers = {{0, Gizmo::kOriginColor},
                    {1, yellow},
                    {2, yellow},
                    {armEnd[0], Gizmo::kZeroPlaneColor},
                    {armEnd[1], Gizmo::kZeroPlaneColor},
                    {turnedEnd[0], Gizmo::kHandleColor},
                    {turnedEnd[1], Gizmo::kHandleColor}};
    return Gizmo::Draw(*this, cage, sink);
}

QorModifierAxial::StoredFields QorModifierTwist::GetStoredFields() {
    // Start angle comes before end angle, as in the chunk; the empty lists say that the twist has
    // no flags or other fields to add.
    return {{&startAngle_, &endAngle_}, {}, {}};
}
