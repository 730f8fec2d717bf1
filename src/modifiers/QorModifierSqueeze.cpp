/*
 * Scales points across an axis by a taper that depends on their height, and along the axis by a
 * bulge that depends on their distance from it. DeformAlongAxis computes both factors from the
 * axial value it is given and applies them around a pivot: the lower bound, or the origin when the
 * lower part is left alone. Script words, tracks and stored fields all refer to the same six
 * members, so a new parameter has to be added in each of those places as well as in CopyFrom.
 */
#include "modifiers/QorModifierSqueeze.h"

#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>

namespace {

// Below the pivot with Modify Lower Part off, the band's top is lifted by this so that a point at
// the upper bound stays just inside it.
constexpr double kUpperMargin = 0.01;

} // namespace

// Both ratios start at 0, so a new modifier changes nothing until one of them is set. The other
// defaults only shape the effect.
QorModifierSqueeze::QorModifierSqueeze(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                       int32_t creationFlag)
    : QorModifierAxial(owner, descriptor, creationFlag) {
    SetName("Squeeze");
    AddWeightParameter();
    AddDoubleTrack("Bulge Ratio", 1524, 1526, &bulgeRatio_, -100.0, 10.0, 0.0);
    AddDoubleTrack("Bulge Curvature", 1525, 1527, &bulgeCurvature_, -10.0, 10.0, 0.0);
    AddDoubleTrack("Bulge Radius Scale", 1532, 1531, &bulgeRadiusScale_, 0.0, 10000.0, 1.0);
    AddDoubleTrack("Taper Ratio", 1523, 1522, &taperRatio_, -100.0, 100.0, 0.0);
    AddDoubleTrack("Taper Curvature", 1007, 1521, &taperCurvature_, 0.0, 10.0, 2.0);
    AddBoundingParameter();
    AddFlagTrack("Modify Lower Part", 1533, &modifyLower_, 1.0);
    AddBoundParameters();
}

QorModifier* QorModifierSqueeze::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierSqueeze(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Each name must match the one used for the track in the constructor, including the flag's.
void QorModifierSqueeze::BindParameters() {
    QorModifierAxial::BindParameters();
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Bulge Ratio", &bulgeRatio_);
    table.BindVariable("Bulge Curvature", &bulgeCurvature_);
    table.BindVariable("Bulge Radius Scale", &bulgeRadiusScale_);
    table.BindVariable("Taper Ratio", &taperRatio_);
    table.BindVariable("Taper Curvature", &taperCurvature_);
    table.BindVariable("Modify Lower Part", &modifyLower_);
}

int32_t QorModifierSqueeze::GetSaveSize(int flags) const {
    return GetAxialChunkSize();
}

int QorModifierSqueeze::Save(uint8_t* buffer, int offset) const {
    return SaveAxialChunk(buffer, offset, kClassChunkTag);
}

// The fields are reached through GetStoredFields, so loading follows the same list as saving.
int QorModifierSqueeze::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadAxialChunk(buffer, offset, kClassChunkTag);
}

void QorModifierSqueeze::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierAxial::CopyFrom(other);
    const auto* squeeze = dynamic_cast<const QorModifierSqueeze*>(&other);
    if (squeeze == nullptr)
        return;
    bulgeRatio_ = squeeze->bulgeRatio_;
    bulgeCurvature_ = squeeze->bulgeCurvature_;
    bulgeRadiusScale_ = squeeze->bulgeRadiusScale_;
    taperRatio_ = squeeze->taperRatio_;
    taperCurvature_ = squeeze->taperCurvature_;
    modifyLower_ = squeeze->modifyLower_;
}

QorModifier* QorModifierSqueeze::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierSqueeze(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// The words for numbers and the flag word go in separate lists because modifyLower_ is not a
// double. A result of 0 means none of them matched, and the base class then tries the option.
int QorModifierSqueeze::SetParameterFromScript(QorScriptContext& context) {
    const int own = SetWordsFromScript(context,
                                       {{"bulgeratio", &bulgeRatio_},
                                        {"bulgecurvature", &bulgeCurvature_},
                                        {"bulgeradius", &bulgeRadiusScale_},
                                        {"taperratio", &taperRatio_},
                                        {"tapercurvature", &taperCurvature_}},
                                       {{"modifylower", &modifyLower_}});
    return own != 0 ? own : QorModifierAxial::SetParameterFromScript(context);
}

bool QorModifierSqueeze::LeavesPointsUnchanged() const {
    // Both factors are then exactly 1; skipping keeps the pivot's rounding off the points.
    return bulgeRatio_ == 0.0 && taperRatio_ == 0.0;
}

// With axis Y, bounds 0 and 1, the lower part on, taper ratio 1, taper curvature 2 and no bulge,
// the point (2, 0.5, 0) at axial 0.5 has position 0.5, h = 0.25 and a factor across of 1.25, so it
// moves to (2.5, 0.5, 0). The overshoot argument is not used.
QorVector QorModifierSqueeze::DeformAlongAxis(const QorVector& point, double axial, double overshoot) const {
    const bool lowerPart = modifyLower_ != 0;
    // Below the origin with Modify Lower Part off nothing changes.
    if (!lowerPart && axial <= 0.0)
        return point;
    const int32_t axis = GetAxis();
    double across1 = 0.0, across2 = 0.0;
    if (axis == kAxisX) {
        across1 = point.y;
        across2 = point.z;
    } else if (axis == kAxisZ) {
        across1 = point.x;
        across2 = point.y;
    } else {
        across1 = point.x;
        across2 = point.z;
    }
    // The bulge is neutral where this value is 1, so the radius scale sets that circle: a scale of
    // 2 puts it at radius 0.5.
    const double distance = std::sqrt(across1 * across1 + across2 * across2) * bulgeRadiusScale_;

    double position = 0.0;
    double pivot = 0.0;
    if (lowerPart) {
        // Maps the lower bound to 0 and the upper bound to 1. An axial value outside the bounds
        // gives a position below 0 or above 1, and the formulas below accept both.
        position = (axial - GetLowerBound()) / (GetUpperBound() - GetLowerBound());
        pivot = GetLowerBound();
    } else {
        // The pivot stays at 0 here. With an upper bound of 1, a point at axial 1 gets position 1
        // / 1.01, about 0.99.
        position = axial / (GetUpperBound() + kUpperMargin);
    }
    // Equal bounds (or an upper bound of -0.01) leave no band to place the point in.
    if (!std::isfinite(position))
        return point;
    // Axial is positive at this point, so a negative position can only come from an upper bound
    // below -0.01.
    if (!lowerPart && position < 0.0)
        position = 0.0;

    // A negative base with a fractional exponent would give NaN, so the power is taken of the
    // magnitude and the sign put back: position -0.5 with curvature 2 gives -0.25.
    const double h = position >= 0.0 ? std::pow(position, taperCurvature_) : -std::pow(-position, taperCurvature_);
    const double across = 1.0 + taperRatio_ * h;

    const double ratio = bulgeRatio_;
    const double curvature = bulgeCurvature_;
    double m = 0.0;
    // With ratio 0.5 and curvature 2, m is 1.5 on the axis, 1 at distance 1 and -0.5 at distance
    // 2. A curvature of -2 swaps the sense, giving 0.5 on the axis.
    if (curvature >= 0.5)
        m = 1.0 + ratio * (1.0 - std::pow(distance, curvature));
    else if (curvature <= -0.5)
        m = 1.0 - ratio * (1.0 - std::pow(distance, -curvature));
    else
        m = 1.0 + 2.0 * curvature * ratio * (1.0 - std::sqrt(distance));
    // The ratio also stretches the whole band: at curvature 0, a ratio of 0.5 gives 1.5
    // everywhere, and a ratio of -1 gives 0, which flattens points onto the pivot plane.
    const double along = m * (1.0 + ratio);
    // A negative taper curvature (script values allow it) raises 0 to a negative power: such a
    // point stays where it is.
    if (!std::isfinite(across) || !std::isfinite(along))
        return point;

    // The factors come from the clamped position; the point's own coordinate is the one scaled.
    const double own = AxisCoordinate(point);
    // A point at the pivot stays put. With pivot -1, own coordinate 1 and a factor of 1.5, the
    // result is -1 + 1.5 × 2 = 2.
    const double moved = pivot + along * (own - pivot);
    // All three coordinates are scaled across first, then the one on the axis is overwritten with
    // moved, so the taper never affects it.
    QorVector deformed(point.x * across, point.y * across, point.z * across, point.w);
    if (axis == kAxisX)
        deformed.x = moved;
    else if (axis == kAxisZ)
        deformed.z = moved;
    else
        deformed.y = moved;
    return deformed;
}

QorSurface* QorModifierSqueeze::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierSqueeze", "ModifySurfacePolygonal", surface);
    return DeformPolygonalSurface(surface);
}

QorSurface* QorModifierSqueeze::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierSqueeze", "ModifySurfaceNURBS", surface);
    return DeformNURBSSurface(surface);
}

bool QorModifierSqueeze::DrawGizmo(CQorEditView* view) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    return sink != nullptr && DrawGizmoTo(*sink);
}

bool QorModifierSqueeze::DrawGizmoTo(QorDrawSink& sink) const {
    using Gizmo = QorDeformerGizmo;
    const int32_t axis = GetAxis();
    Gizmo::Cage cage;
    cage.points.push_back(QorVector(0.0, 0.0, 0.0, 1.0));
    const int zero = Gizmo::AddSquare(cage, axis, 0.0, 1.0);
    const int top = Gizmo::AddSquare(cage, axis, GetUpperBound(), 1.0);
    // The bulge depends on the distance from the axis, so two smaller squares at the same height
    // let the gizmo show how the top curves between rim and middle.
    const int inner = Gizmo::AddSquare(cage, axis, GetUpperBound(), 0.6);
    const int core = Gizmo::AddSquare(cage, axis, GetUpperBound(), 0.2);
    // Added whatever the lower part flag says, so the index bottom is valid for the edges and
    // markers below.
    const int bottom = Gizmo::AddSquare(cage, axis, GetLowerBound(), 1.0);
    // The spokes join squares corner to corner: both outer squares to the zero plane, and the top
    // inward to the core. Bottom gets a ring but no inner squares.
    cage.edgeGroups = {Gizmo::Spokes(top, zero),   Gizmo::Spokes(bottom, zero), Gizmo::Ring(zero),
                       Gizmo::Ring(top),           Gizmo::Spokes(top, inner),   Gizmo::Ring(inner),
                       Gizmo::Spokes(inner, core), Gizmo::Ring(core),           Gizmo::Ring(bottom)};
    cage.markers.push_back({0, Gizmo::kOriginColor});
    for (int i = 0; i < 4; ++i) {
        cage.markers.push_back({zero + i, Gizmo::kZeroPlaneColor});
        for (int set : {top, inner, core, bottom})
            cage.markers.push_back({set + i, Gizmo::kHandleColor});
    }
    return Gizmo::Draw(*this, cage, sink);
}

// The order of the five doubles is shared by saving and loading, so reordering them would assign
// stored values to the wrong fields. The flag goes in the third list, apart from the doubles.
QorModifierAxial::StoredFields QorModifierSqueeze::GetStoredFields() {
    return {{&bulgeRatio_, &bulgeCurvature_, &bulgeRadiusScale_, &taperRatio_, &taperCurvature_}, {}, {&modifyLower_}};
}
