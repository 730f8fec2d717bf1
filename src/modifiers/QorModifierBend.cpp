/*
 * Bends points around an arc by turning them into the plane of the bend, placing them on the
 * circle and turning them back. DeformPoint in the base calls DeformAlongAxis with the limited
 * coordinate and the overshoot, after LeavesPointsUnchanged has ruled out the parameters that
 * would divide by zero. The rotation pair is cached in mutable members, which Prepare refreshes
 * from the current direction and axis. Script words, copying and storage handle three fields here
 * and leave the rest to the base.
 */
#include "modifiers/QorModifierBend.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>
#include <numbers>
#include <vector>

QorModifierBend::QorModifierBend(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag)
    : QorModifierAxial(owner, descriptor, creationFlag) {
    SetName("Bend");
    AddWeightParameter();
    QorAnimatable& table = GetAnimatable();
    table.Add(MakeTrack("Angle", 1488, 1497, &angle_, -360.0, 360.0, 0.0));
    table.Add(MakeTrack("Direction", 1489, 1498, &direction_, -360.0, 360.0, 0.0));
    table.Add(MakeTrack("Radius", 1238, 1512, &radius_, 0.0, 10000.0, 1.0));
    AddBoundingParameter();
    AddBoundParameters();
}

QorModifier* QorModifierBend::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierBend(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierBend::BindParameters() {
    // The frame's tracks are bound first, then the three of this class, under the names the
    // constructor gave them.
    QorModifierAxial::BindParameters();
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Angle", &angle_);
    table.BindVariable("Direction", &direction_);
    table.BindVariable("Radius", &radius_);
}

int32_t QorModifierBend::GetSaveSize(int flags) const {
    return GetAxialChunkSize();
}

int QorModifierBend::Save(uint8_t* buffer, int offset) const {
    return SaveAxialChunk(buffer, offset, kClassChunkTag);
}

int QorModifierBend::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadAxialChunk(buffer, offset, kClassChunkTag);
}

void QorModifierBend::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierAxial::CopyFrom(other);
    const auto* bend = dynamic_cast<const QorModifierBend*>(&other);
    // Another kind of axial deformer passes on its weight, axis and band, while angle, direction
    // and radius stay as they are.
    if (bend == nullptr)
        return;
    angle_ = bend->angle_;
    direction_ = bend->direction_;
    radius_ = bend->radius_;
}

QorModifier* QorModifierBend::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierBend(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierBend::SetParameterFromScript(QorScriptContext& context) {
    // The two arrays run in parallel: a word at index i stores into the field at index i, so both
    // must be reordered together.
    double* fields[] = {&angle_, &direction_, &radius_};
    const char* words[] = {"angle", "direction", "radius"};
    for (int i = 0; i < 3; ++i) {
        if (!context.MatchOption(words[i]))
            continue;
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (!context.IsTestMode())
            context.Store(*fields[i], value);
        return 1;
    }
    return QorModifierAxial::SetParameterFromScript(context);
}

bool QorModifierBend::LeavesPointsUnchanged() const {
    // A zero angle would make the arc radius infinite, so it is caught here along with a zero
    // radius. Comparing magnitudes lets negative angles through; they bend to the opposite side.
    return std::fabs(angle_) < kFlat || std::fabs(radius_) < kFlat;
}

void QorModifierBend::Prepare() const {
    // The members start out as identity matrices for direction 0 about y, so this early return is
    // right even before the first build. A setter needs no flag of its own, because the values
    // themselves are compared.
    if (preparedDirection_ == direction_ && preparedAxis_ == GetAxis())
        return;
    switch (GetAxis()) {
    case kAxisX:
        directionMatrix_ = MatrixRotationX(direction_);
        break;
    case kAxisZ:
        directionMatrix_ = MatrixRotationZ(direction_);
        break;
    default:
        directionMatrix_ = MatrixRotationY(direction_);
        break;
    }
    inverseDirectionMatrix_ = directionMatrix_;
    inverseDirectionMatrix_.Invert();
    preparedDirection_ = direction_;
    preparedAxis_ = GetAxis();
}

QorVector QorModifierBend::DeformAlongAxis(const QorVector& point, double axial, double overshoot) const {
    Prepare();
    // theta is the angle in radians reached at this coordinate, and arcRadius is the radius of the
    // circle on which lengths along the axis are kept. With angle 90 and radius 1, axial 1 gives
    // theta = pi / 2 and arcRadius = 2 / pi, about 0.637; their product is 1 again.
    const double theta = axial * angle_ * std::numbers::pi / (radius_ * 180.0);
    const double arcRadius = radius_ * 180.0 / (angle_ * std::numbers::pi);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // The turn is about the bend axis, so it leaves the axis coordinate alone, and axial, taken
    // from the unturned point, still fits q.
    const QorVector q = QorMatrix::Transform(inverseDirectionMatrix_, point);
    QorVector bent = q;
    if (GetAxis() == kAxisX) {
        bent.x = overshoot * c - (q.y - arcRadius) * s;
        bent.y = arcRadius + (q.y - arcRadius) * c + overshoot * s;
    } else {
        // Continuing the example about y, a point on the axis at height 1 lands at x = 0.637, y =
        // 0.637. With an overshoot of 0.5 the tangent there points along x, so x grows to 1.137
        // and y stays. The third coordinate of q is kept.
        const double along = overshoot * c - (q.x - arcRadius) * s;
        bent.x = arcRadius + (q.x - arcRadius) * c + overshoot * s;
        if (GetAxis() == kAxisZ)
            bent.z = along;
        else
            bent.y = along;
    }
    return QorMatrix::Transform(directionMatrix_, bent);
}

QorSurface* QorModifierBend::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierBend", "ModifySurfacePolygonal", surface);
    // Building the matrices before the pass means the calls for single points find them current
    // and only read them.
    Prepare();
    return DeformPolygonalSurface(surface);
}

QorSurface* QorModifierBend::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierBend", "ModifySurfaceNURBS", surface);
    Prepare();
    return DeformNURBSSurface(surface);
}

bool QorModifierBend::DrawGizmo(CQorEditView* view) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    return sink != nullptr && DrawGizmoTo(*sink);
}

bool QorModifierBend::DrawGizmoTo(QorDrawSink& sink) const {
    Prepare();
    auto axisPoint = [this](double distance, double w) {
        QorVector p(0.0, 0.0, 0.0, w);
        switch (GetAxis()) {
        case kAxisX:
            p.x = distance;
            break;
        case kAxisZ:
            p.z = distance;
            break;
        default:
            p.y = distance;
            break;
        }
        return p;
    };
    QorDeformerGizmo::Cage cage;
    // 0 origin, 1 U, 2 L, then the upper arc and the lower arc.
    cage.points.push_back(QorVector(0.0, 0.0, 0.0, 1.0));
    cage.points.push_back(axisPoint(GetUpperBound(), 1.0));
    cage.points.push_back(axisPoint(GetLowerBound(), 1.0));
    const double bounds[2] = {GetUpperBound(), GetLowerBound()};
    // Dividing by kArcPoints - 1 puts the first point of each arc at the origin and the last one
    // exactly on the bound: i = 31 gives bound * 31 / 31.
    for (double bound : bounds)
        for (int i = 0; i < kArcPoints; ++i)
            cage.points.push_back(axisPoint(bound * i / (kArcPoints - 1.0), 0.0));
    cage.edgeGroups.push_back({{0, 1}});
    cage.edgeGroups.push_back({{0, 2}});
    for (int arc = 0; arc < 2; ++arc) {
        std::vector<std::pair<int, int>> edges;
        // The upper arc takes points 3 to 34 and the lower one 35 to 66, each joined by 31 edges.
        // The last two markers below use the end indices 34 and 66, so they depend on this layout.
        const int first = 3 + arc * kArcPoints;
        for (int i = 0; i + 1 < kArcPoints; ++i)
            edges.emplace_back(first + i, first + i + 1);
        cage.edgeGroups.push_back(std::move(edges));
    }
    const QorDrawColor yellow{1.0f, 1.0f, 0.0f, 1.0f};
    cage.markers = {{0, QorDeformerGizmo::kOriginColor},
                    {1, yellow},
                    {2, yellow},
                    {3 + kArcPoints - 1, QorDeformerGizmo::kHandleColor},
                    {3 + 2 * kArcPoints - 1, QorDeformerGizmo::kHandleColor}};
    return QorDeformerGizmo::Draw(*this, cage, sink);
}

QorModifierAxial::StoredFields QorModifierBend::GetStoredFields() {
    // The order angle, direction, radius is the stored order; changing it would swap values when
    // existing chunks are loaded.
    return {{&angle_, &direction_, &radius_}, {}, {}};
}
