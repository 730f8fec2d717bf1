/*
 * Shears points sideways in proportion to their coordinate along a chosen axis. Prepare keeps a
 * rotation about that axis and its inverse, keyed by the direction and axis they were built from.
 * DeformAlongAxis turns a point into that frame, shifts one coordinate and turns it back. Saving
 * and loading go through the axial base class, which learns of this class's own fields from
 * GetStoredFields.
 */
#include "modifiers/QorModifierSkew.h"

#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>

QorModifierSkew::QorModifierSkew(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag)
    : QorModifierAxial(owner, descriptor, creationFlag) {
    SetName("Skew");
    AddWeightParameter();
    AddDoubleTrack("Ratio", 1005, 1511, &ratio_, -100.0, 100.0, 0.0);
    AddDoubleTrack("Direction", 1489, 1498, &direction_, -360.0, 360.0, 0.0);
    AddBoundingParameter();
    AddBoundParameters();
}

QorModifier* QorModifierSkew::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierSkew(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// The base binds its own tracks first; the two names here must match those given to AddDoubleTrack
// in the constructor.
void QorModifierSkew::BindParameters() {
    QorModifierAxial::BindParameters();
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Ratio", &ratio_);
    table.BindVariable("Direction", &direction_);
}

int32_t QorModifierSkew::GetSaveSize(int flags) const {
    return GetAxialChunkSize();
}

int QorModifierSkew::Save(uint8_t* buffer, int offset) const {
    return SaveAxialChunk(buffer, offset, kClassChunkTag);
}

// The matrices need no refresh here, since Prepare compares its keys with the loaded direction and
// axis the next time it runs.
int QorModifierSkew::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadAxialChunk(buffer, offset, kClassChunkTag);
}

void QorModifierSkew::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierAxial::CopyFrom(other);
    const auto* skew = dynamic_cast<const QorModifierSkew*>(&other);
    if (skew == nullptr)
        return;
    ratio_ = skew->ratio_;
    direction_ = skew->direction_;
    // Matrices and keys are copied as one set. Keys without their matrices would make Prepare
    // accept a stale rotation.
    rotation_ = skew->rotation_;
    inverseRotation_ = skew->inverseRotation_;
    preparedDirection_ = skew->preparedDirection_;
    preparedAxis_ = skew->preparedAxis_;
}

QorModifier* QorModifierSkew::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierSkew(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierSkew::SetParameterFromScript(QorScriptContext& context) {
    // Any nonzero result, a match or an error, ends the search; only 0 passes the option on to the
    // base class.
    const int own = SetWordsFromScript(context, {{"ratio", &ratio_}, {"direction", &direction_}}, {});
    return own != 0 ? own : QorModifierAxial::SetParameterFromScript(context);
}

bool QorModifierSkew::LeavesPointsUnchanged() const {
    // With no ratio the two rotations merely cancel, whatever the direction, so skipping them
    // avoids rounding errors. The absolute value keeps negative ratios working.
    return std::fabs(ratio_) < kFlat;
}

// The initial keys, direction 0 and the Y axis, fit the identity matrices the fields start with,
// so an untouched modifier returns at once.
void QorModifierSkew::Prepare() const {
    if (preparedDirection_ == direction_ && preparedAxis_ == GetAxis())
        return;
    switch (GetAxis()) {
    case kAxisX:
        rotation_ = MatrixRotationX(direction_);
        break;
    case kAxisZ:
        rotation_ = MatrixRotationZ(direction_);
        break;
    // Covers the Y axis and also any axis number that is neither X nor Z.
    default:
        rotation_ = MatrixRotationY(direction_);
        break;
    }
    // Invert works in place, so it is applied to a copy and rotation_ stays usable for the way
    // back.
    inverseRotation_ = rotation_;
    inverseRotation_.Invert();
    preparedDirection_ = direction_;
    preparedAxis_ = GetAxis();
}

// With axis Y, direction 0 and ratio 0.5, the point (1, 2, 3) with axial 2 moves to (2, 2, 3). The
// shift uses the axial value passed in, not the point's own coordinate, and overshoot plays no
// part.
QorVector QorModifierSkew::DeformAlongAxis(const QorVector& point, double axial, double overshoot) const {
    Prepare();
    QorVector r = QorMatrix::Transform(inverseRotation_, point);
    // The shifted coordinate must lie across the axis: x serves for Y and Z, but for X it is the
    // axis itself, so y takes its place.
    if (GetAxis() == kAxisX)
        r.y += axial * ratio_;
    else
        r.x += axial * ratio_;
    return QorMatrix::Transform(rotation_, r);
}

QorSurface* QorModifierSkew::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierSkew", "ModifySurfacePolygonal", surface);
    Prepare();
    return DeformPolygonalSurface(surface);
}

QorSurface* QorModifierSkew::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierSkew", "ModifySurfaceNURBS", surface);
    Prepare();
    return DeformNURBSSurface(surface);
}

bool QorModifierSkew::DrawGizmo(CQorEditView* view) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    return sink != nullptr && DrawGizmoTo(*sink);
}

bool QorModifierSkew::DrawGizmoTo(QorDrawSink& sink) const {
    using Gizmo = QorDeformerGizmo;
    Prepare();
    Gizmo::Cage cage;
    cage.points.push_back(QorVector(0.0, 0.0, 0.0, 1.0));
    // AddSquare returns the index of the first of four consecutive corners, which the rings,
    // spokes and markers below rely on. The origin was added before, so it is point 0.
    const int upper = Gizmo::AddSquare(cage, GetAxis(), GetUpperBound(), 1.0);
    const int lower = Gizmo::AddSquare(cage, GetAxis(), GetLowerBound(), 1.0);
    cage.edgeGroups = {Gizmo::Ring(upper), Gizmo::Ring(lower), Gizmo::Spokes(upper, lower)};
    cage.markers.push_back({0, Gizmo::kOriginColor});
    for (int i = 0; i < 4; ++i) {
        cage.markers.push_back({upper + i, Gizmo::kHandleColor});
        cage.markers.push_back({lower + i, Gizmo::kHandleColor});
    }
    return Gizmo::Draw(*this, cage, sink);
}

// Saving and loading both depend on this order, ratio before direction; changing it would misread
// chunks that already exist.
QorModifierAxial::StoredFields QorModifierSkew::GetStoredFields() {
    return {{&ratio_, &direction_}, {}, {}};
}
