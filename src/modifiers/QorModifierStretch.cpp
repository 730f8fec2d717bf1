/*
 * Scales a point by one factor along the axis and by a parabola across it. Refresh derives both
 * working values from the ratio and the multiplier and keeps them until either changes;
 * DeformAlongAxis, the getters, the surface methods and the gizmo call it before using them. The
 * walk over a surface's points and the chunk format are left to the base class, which gets this
 * class's own fields through GetStoredFields.
 */
#include "modifiers/QorModifierStretch.h"

#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>

QorModifierStretch::QorModifierStretch(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                       int32_t creationFlag)
    : QorModifierAxial(owner, descriptor, creationFlag) {
    SetName("Stretch");
    AddWeightParameter();
    AddDoubleTrack("Ratio", 1005, 1511, &ratio_, -100.0, 100.0, 0.0);
    AddDoubleTrack("Multiplier", 1519, 1520, &multiplier_, -10.0, 10.0, 0.0);
    AddBoundingParameter();
    AddBoundParameters();
}

QorModifier* QorModifierStretch::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierStretch(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// The names must match those given to AddDoubleTrack in the constructor, since the tracks are
// looked up by them.
void QorModifierStretch::BindParameters() {
    QorModifierAxial::BindParameters();
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Ratio", &ratio_);
    table.BindVariable("Multiplier", &multiplier_);
}

int32_t QorModifierStretch::GetSaveSize(int flags) const {
    return GetAxialChunkSize();
}

int QorModifierStretch::Save(uint8_t* buffer, int offset) const {
    return SaveAxialChunk(buffer, offset, kClassChunkTag);
}

int QorModifierStretch::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadAxialChunk(buffer, offset, kClassChunkTag);
}

void QorModifierStretch::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The base part is copied from a modifier of another class too; the fields below need a
    // Stretch.
    QorModifierAxial::CopyFrom(other);
    const auto* stretch = dynamic_cast<const QorModifierStretch*>(&other);
    if (stretch == nullptr)
        return;
    ratio_ = stretch->ratio_;
    multiplier_ = stretch->multiplier_;
    // The working values travel with the inputs they were computed from, so the copy's cache stays
    // consistent.
    axialScale_ = stretch->axialScale_;
    curvature_ = stretch->curvature_;
    refreshedRatio_ = stretch->refreshedRatio_;
    refreshedMultiplier_ = stretch->refreshedMultiplier_;
    refreshed_ = stretch->refreshed_;
}

QorModifier* QorModifierStretch::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierStretch(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierStretch::SetParameterFromScript(QorScriptContext& context) {
    const int own = SetWordsFromScript(context, {{"ratio", &ratio_}, {"multiplier", &multiplier_}}, {});
    // Zero means that none of the own words matched, and only then does the frame get its turn; a
    // match or an error is returned as it is.
    return own != 0 ? own : QorModifierAxial::SetParameterFromScript(context);
}

void QorModifierStretch::Refresh() const {
    // The flag is needed besides the comparison: a new object has ratio and multiplier 0, equal to
    // the remembered zeros, yet its curvature member starts at 1 where these inputs give 0.
    if (refreshed_ && refreshedRatio_ == ratio_ && refreshedMultiplier_ == multiplier_)
        return;
    const double r = ratio_;
    const double m = multiplier_;
    // The cross-axis factor midway in the band is 1 + curvature / 4. Ratio 1 with multiplier 0
    // gives axial scale 2 and curvature -2, so the middle shrinks to 0.5; multiplier 1 makes it
    // 1/3, and multiplier -2 weakens it to 0.75. The sign tests keep every divisor here at 1 or
    // more.
    if (r >= 0.0) {
        axialScale_ = 1.0 + r;
        curvature_ =
            m >= 0.0 ? -4.0 * (1.0 - 1.0 / (1.0 + r * (1.0 + m))) : -4.0 * (1.0 - 1.0 / (1.0 + r)) / (1.0 - m / 2.0);
    } else {
        // Ratio -1 halves the axis. Its curvature is 4 with multiplier 0, so the middle swells to
        // 2; multiplier 1 gives 8 and a factor of 3, multiplier -1 gives 2 and a factor of 1.5.
        axialScale_ = 1.0 / (1.0 - r);
        curvature_ = -4.0 * r * (m >= 0.0 ? 1.0 + m : 1.0 / (1.0 - m));
    }
    refreshedRatio_ = r;
    refreshedMultiplier_ = m;
    refreshed_ = true;
}

double QorModifierStretch::GetAxialScale() const {
    Refresh();
    return axialScale_;
}

double QorModifierStretch::GetCurvature() const {
    Refresh();
    return curvature_;
}

bool QorModifierStretch::LeavesPointsUnchanged() const {
    // The ratio alone decides: at 0 the axial scale is 1 and the curvature 0 whatever the
    // multiplier is.
    return std::fabs(ratio_) < kFlat;
}

QorVector QorModifierStretch::DeformAlongAxis(const QorVector& point, double axial, double overshoot) const {
    Refresh();
    const double u = (axial - GetLowerBound()) / (GetUpperBound() - GetLowerBound());
    // Equal bounds leave no band to place the point in: it stays.
    if (!std::isfinite(u))
        return point;
    // At u = 0 and u = 1 the bracket vanishes and the factor is 1. With curvature -2, u = 0.25
    // gives 1 - (-0.125 + 0.5) = 0.625.
    const double across = 1.0 - (u * u * curvature_ - u * curvature_);
    // All three coordinates get the cross-axis factor first; the switch then overwrites the axis
    // one from the original point, so the two scalings do not multiply.
    QorVector deformed(point.x * across, point.y * across, point.z * across, point.w);
    // The axial scaling is about the origin and takes the point's own, unclamped coordinate.
    switch (GetAxis()) {
    case kAxisX:
        deformed.x = point.x * axialScale_;
        break;
    case kAxisZ:
        deformed.z = point.z * axialScale_;
        break;
    default:
        deformed.y = point.y * axialScale_;
        break;
    }
    return deformed;
}

QorSurface* QorModifierStretch::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierStretch", "ModifySurfacePolygonal", surface);
    Refresh();
    return DeformPolygonalSurface(surface);
}

QorSurface* QorModifierStretch::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierStretch", "ModifySurfaceNURBS", surface);
    Refresh();
    return DeformNURBSSurface(surface);
}

bool QorModifierStretch::DrawGizmo(CQorEditView* view) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    return sink != nullptr && DrawGizmoTo(*sink);
}

bool QorModifierStretch::DrawGizmoTo(QorDrawSink& sink) const {
    using Gizmo = QorDeformerGizmo;
    Refresh();
    Gizmo::Cage cage;
    // The origin must go in first, because its marker below refers to it as point 0.
    cage.points.push_back(QorVector(0.0, 0.0, 0.0, 1.0));
    const int zero = Gizmo::AddSquare(cage, GetAxis(), 0.0, 1.0);
    const int top = Gizmo::AddSquare(cage, GetAxis(), GetUpperBound(), 1.0);
    const int bottom = Gizmo::AddSquare(cage, GetAxis(), GetLowerBound(), 1.0);
    cage.edgeGroups = {Gizmo::Spokes(top, zero), Gizmo::Spokes(bottom, zero), Gizmo::Ring(zero), Gizmo::Ring(top),
                       Gizmo::Ring(bottom)};
    cage.markers.push_back({0, Gizmo::kOriginColor});
    // Each square is addressed by the index of its first corner, with the other three following
    // it.
    for (int i = 0; i < 4; ++i) {
        cage.markers.push_back({zero + i, Gizmo::kZeroPlaneColor});
        cage.markers.push_back({top + i, Gizmo::kHandleColor});
        cage.markers.push_back({bottom + i, Gizmo::kHandleColor});
    }
    return Gizmo::Draw(*this, cage, sink);
}

QorModifierAxial::StoredFields QorModifierStretch::GetStoredFields() {
    // Ratio comes before multiplier, as in the chunk.
    return {{&ratio_, &multiplier_}, {}, {}};
}
