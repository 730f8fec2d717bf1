/*
 * Tapers a shape by scaling each point across the chosen axis with a factor that depends on where
 * the point lies along it. The surface methods hand the walk over the points to the axial base,
 * while this class supplies the formula for one point and the test for a taper that does nothing.
 * The same fields are reached by animation tracks, script words and the chunk code, so a new
 * parameter has to be added in each of those places. The gizmo is a cage of three squares built
 * from indices into one shared point list.
 */
#include "modifiers/QorModifierTaper.h"

#include "modifiers/QorDeformerGizmo.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>

QorModifierTaper::QorModifierTaper(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                   int32_t creationFlag)
    : QorModifierAxial(owner, descriptor, creationFlag) {
    SetName("Taper");
    AddWeightParameter();
    // The tracks hold addresses of this object's own fields, and BindParameters looks them up
    // again by these names, so a renamed track must be renamed there too.
    AddDoubleTrack("Ratio", 1005, 1511, &ratio_, -100.0, 100.0, 0.0);
    // Limits of -0.9 and 0.9 keep the exponent, 1 + Curvature, between 0.1 and 1.9, so it stays
    // positive.
    AddDoubleTrack("Curvature", 1512, 1513, &curvature_, -0.9, 0.9, 0.0);
    AddFlagTrack("Apply X", 1507, &apply_[0], 1.0);
    AddFlagTrack("Apply Y", 1508, &apply_[1], 1.0);
    AddFlagTrack("Apply Z", 1509, &apply_[2], 1.0);
    AddFlagTrack("Symmetry", 1510, &symmetry_, 0.0);
    AddBoundingParameter();
    AddBoundParameters();
}

QorModifier* QorModifierTaper::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierTaper(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierTaper::BindParameters() {
    QorModifierAxial::BindParameters();
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Ratio", &ratio_);
    table.BindVariable("Curvature", &curvature_);
    table.BindVariable("Apply X", &apply_[0]);
    table.BindVariable("Apply Y", &apply_[1]);
    table.BindVariable("Apply Z", &apply_[2]);
    table.BindVariable("Symmetry", &symmetry_);
}

bool QorModifierTaper::IsApplied(int coordinate) const {
    // The range test comes first, so a bad index gives false and never reads outside the array.
    return coordinate >= 0 && coordinate < 3 && apply_[coordinate] != 0;
}

void QorModifierTaper::SetApplied(int coordinate, bool applied) {
    if (coordinate >= 0 && coordinate < 3)
        apply_[coordinate] = applied ? 1 : 0;
}

int32_t QorModifierTaper::GetSaveSize(int flags) const {
    return GetAxialChunkSize();
}

int QorModifierTaper::Save(uint8_t* buffer, int offset) const {
    // Just the tag is passed on; the fields of this class reach the base through GetStoredFields.
    return SaveAxialChunk(buffer, offset, kClassChunkTag);
}

int QorModifierTaper::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadAxialChunk(buffer, offset, kClassChunkTag);
}

void QorModifierTaper::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The base part is copied before the type is checked, so another kind of modifier still hands
    // over what it shares with this one.
    QorModifierAxial::CopyFrom(other);
    const auto* taper = dynamic_cast<const QorModifierTaper*>(&other);
    if (taper == nullptr)
        return;
    ratio_ = taper->ratio_;
    curvature_ = taper->curvature_;
    for (int i = 0; i < 3; ++i)
        apply_[i] = taper->apply_[i];
    symmetry_ = taper->symmetry_;
}

QorModifier* QorModifierTaper::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    // The constructor gives the copy tracks on its own fields; CopyFrom then fills in the values.
    auto* copy = new QorModifierTaper(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierTaper::SetParameterFromScript(QorScriptContext& context) {
    const int own = SetWordsFromScript(
        context, {{"ratio", &ratio_}, {"curvature", &curvature_}},
        {{"applyx", &apply_[0]}, {"applyy", &apply_[1]}, {"applyz", &apply_[2]}, {"symmetry", &symmetry_}});
    // Zero means that no word of this class matched, and the base may try its own. Any other
    // result, failure included, goes straight back.
    return own != 0 ? own : QorModifierAxial::SetParameterFromScript(context);
}

bool QorModifierTaper::LeavesPointsUnchanged() const {
    // With a ratio near 0 the scale is 1 whatever the curvature, so curvature need not be tested.
    return std::fabs(ratio_) < kFlat;
}

QorVector QorModifierTaper::DeformAlongAxis(const QorVector& point, double axial, double overshoot) const {
    const double exponent = curvature_ + 1.0;
    // Curvature 0, the usual case, is the plain coordinate: no power needed.
    double f = axial;
    // pow gives NaN for a negative base with a fractional exponent, so the power is taken of the
    // magnitude and the sign put back. With curvature 1, axial -2 gives -4.
    if (exponent != 1.0)
        f = axial >= 0.0 ? std::pow(axial, exponent) : -std::pow(-axial, exponent);
    if (symmetry_ != 0 && f < 0.0)
        f = -f;
    // For ratio 0.5, curvature 1 and axial 2, f is 4 and the scale 3. At axial -2 the scale is -1,
    // which mirrors the point through the axis; with symmetry it is 3 again.
    const double scale = 1.0 + ratio_ * f;
    // A negative exponent (curvature below -1, which script values allow) makes the power of 0
    // infinite: such a point is left where it is.
    if (!std::isfinite(scale))
        return point;
    const int32_t axis = GetAxis();
    const double coordinates[3] = {point.x, point.y, point.z};
    double tapered[3];
    for (int i = 0; i < 3; ++i) {
        // An axis value other than x or z counts as y, so exactly one coordinate is left out of
        // the scaling.
        const bool across = i != (axis == kAxisX || axis == kAxisZ ? axis : kAxisY);
        tapered[i] = across && apply_[i] != 0 ? coordinates[i] * scale : coordinates[i];
    }
    return QorVector(tapered[0], tapered[1], tapered[2], point.w);
}

QorSurface* QorModifierTaper::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierTaper", "ModifySurfacePolygonal", surface);
    return DeformPolygonalSurface(surface);
}

QorSurface* QorModifierTaper::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierTaper", "ModifySurfaceNURBS", surface);
    return DeformNURBSSurface(surface);
}

bool QorModifierTaper::DrawGizmo(CQorEditView* view) {
    QorDrawSink* sink = QorDrawSink::ForView(view);
    return sink != nullptr && DrawGizmoTo(*sink);
}

bool QorModifierTaper::DrawGizmoTo(QorDrawSink& sink) const {
    using Gizmo = QorDeformerGizmo;
    Gizmo::Cage cage;
    // The origin must go in first, since the marker below refers to it as point 0.
    cage.points.push_back(QorVector(0.0, 0.0, 0.0, 1.0));
    // Each call returns the index of the first of four consecutive corners, which the rings,
    // spokes and markers count from.
    const int centre = Gizmo::AddSquare(cage, GetAxis(), 0.0, 1.0);
    const int upper = Gizmo::AddSquare(cage, GetAxis(), GetUpperBound(), 1.0);
    const int lower = Gizmo::AddSquare(cage, GetAxis(), GetLowerBound(), 1.0);
    cage.edgeGroups = {Gizmo::Spokes(upper, centre), Gizmo::Spokes(lower, centre), Gizmo::Ring(centre),
                       Gizmo::Ring(upper), Gizmo::Ring(lower)};
    cage.markers.push_back({0, Gizmo::kOriginColor});
    for (int i = 0; i < 4; ++i) {
        cage.markers.push_back({centre + i, Gizmo::kZeroPlaneColor});
        cage.markers.push_back({upper + i, Gizmo::kHandleColor});
        cage.markers.push_back({lower + i, Gizmo::kHandleColor});
    }
    return Gizmo::Draw(*this, cage, sink);
}

QorModifierAxial::StoredFields QorModifierTaper::GetStoredFields() {
    // The order here is the order in the chunk, so swapping entries would misread saved files.
    return {{&ratio_, &curvature_}, {&apply_[0], &apply_[1], &apply_[2], &symmetry_}, {}};
}
