/*
 * Builds the side of a cylinder by sampling points on the true shape and having a single patch
 * interpolated through them. The sweep switch decides both the knot kind and the spacing of the
 * samples around the axis, and these two choices must agree. The constructor makes the surface
 * record and the tracks, Modify reads the current members to build the object, and one ordered
 * field list serves copying and the chunk methods.
 */
#include "constructors/QorModifierCtrNURBSCylinder.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorNURBS.h"
#include "constructors/QorConstructorParameters.h"
#include "core/QorMath.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceNURBS.h"

#include <array>
#include <cmath>

namespace {

constexpr int kNURBSCylinderParameterCount = 7;
// The row order must match NURBSCylinderMembers. The sweep angles are in degrees here and in the
// members; Modify converts them to radians.
constexpr QorConstructorParameter kNURBSCylinderParameters[kNURBSCylinderParameterCount] = {
    {"Radius", nullptr, QorController::kTypeDouble, 1238, 1512, 0.0, 10000.0, 1.0},
    {"Height", nullptr, QorController::kTypeDouble, 1240, 1568, 0.0, 10000.0, 1.0},
    {"Radius Control Points", nullptr, QorController::kTypeInt, 2172, 2174, 2.0, 128.0, 12},
    {"Height Control Points", nullptr, QorController::kTypeInt, 2173, 2175, 2.0, 128.0, 2},
    {"Enable Sweep", nullptr, QorController::kTypeBool, 1245, 0, 0.0, 1.0, 0.0},
    {"Start Sweep Angle", nullptr, QorController::kTypeDouble, 1005, 1558, 0.0, 360.0, 0.0},
    {"End Sweep Angle", nullptr, QorController::kTypeDouble, 1006, 1559, 0.0, 360.0, 360.0},
};

// The two degrees are not animated and so are left out, which makes this list differ from
// NURBSCylinderFields from the fifth entry on.
std::array<QorControllerVariable, kNURBSCylinderParameterCount> NURBSCylinderMembers(QorModifierCtrNURBSCylinder& m) {
    return {&m.radius,      &m.height,          &m.radiusControlPoints, &m.heightControlPoints,
            &m.enableSweep, &m.startSweepAngle, &m.endSweepAngle};
}

// Gives the byte order of the chunk after the modifier part: 16 bytes of sizes, 16 of counts and
// degrees, 1 for the switch, 16 of angles and 4 for the id, 53 in all. Load writes through these
// pointers, while the const methods use them to size and save.
std::array<QorControllerVariable, 10> NURBSCylinderFields(const QorModifierCtrNURBSCylinder& constant) {
    auto& m = const_cast<QorModifierCtrNURBSCylinder&>(constant);
    return {&m.radius,       &m.height,      &m.radiusControlPoints, &m.heightControlPoints, &m.radiusDegree,
            &m.heightDegree, &m.enableSweep, &m.startSweepAngle,     &m.endSweepAngle,       &m.recordId};
}

} // namespace

QorModifierCtrNURBSCylinder::QorModifierCtrNURBSCylinder(QorModifierStack* owner,
                                                         const QorModifierDescriptor* descriptor, int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // Only flag 0 makes a record here; otherwise recordId keeps its -1 until a load or copy
    // replaces it.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        recordId = QorConstructorParameters::CreateRecord(records, QorSurface::kNURBS, "NURBS Cylinder");
    }
    QorConstructorParameters::AddTracks(GetAnimatable(), kNURBSCylinderParameters, NURBSCylinderMembers(*this).data(),
                                        kNURBSCylinderParameterCount);
}

QorModifier* QorModifierCtrNURBSCylinder::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrNURBSCylinder(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId),
                                           creationFlag);
}

// Takes the member addresses from this object again, in the order used when the tracks were added.
void QorModifierCtrNURBSCylinder::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kNURBSCylinderParameters, NURBSCylinderMembers(*this).data(),
                                         kNURBSCylinderParameterCount);
}

void QorModifierCtrNURBSCylinder::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // The cast fails for a modifier of another kind, leaving the cylinder's own fields unchanged
    // after the base copy.
    if (const auto* source = dynamic_cast<const QorModifierCtrNURBSCylinder*>(&other))
        QorConstructorFields::Copy(NURBSCylinderFields(*this), NURBSCylinderFields(*source));
}

QorModifier* QorModifierCtrNURBSCylinder::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrNURBSCylinder(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrNURBSCylinder::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    const bool swept = enableSweep != 0;
    // A full turn uses closed knots so that the patch joins itself. A sweep uses clamped knots,
    // which let it begin and end at its first and last samples.
    const QorConstructorNURBS::Direction u{radiusControlPoints, radiusDegree,
                                           swept ? QorNURBSPatch::kClampedKnots : QorNURBSPatch::kClosedKnots};
    const QorConstructorNURBS::Direction v{heightControlPoints, heightDegree, QorNURBSPatch::kClampedKnots};
    const int32_t nu = QorConstructorNURBS::BuildCount(u.count), nv = QorConstructorNURBS::BuildCount(v.count);
    QorSurfaceNURBS* surface = QorConstructorNURBS::AddSurface(*object, records, recordId, u, v);
    // The points are samples on the surface, not control points. Control points set on the circle
    // would pull a cubic patch inside the radius, so Interpolate is used where the flat shapes use
    // Place.
    QorConstructorNURBS::Interpolate(*surface, u, v, [&](int32_t i, int32_t j) {
        // A sweep divides by nu - 1 to reach the end angle: from 0 to 90 with nu = 4 the samples
        // lie at 0, 30, 60 and 90 degrees. A full turn divides by nu, since the sample at 360
        // would repeat the first: with nu = 12 they are 30 degrees apart and stop at 330. An end
        // angle below the start makes the steps negative and reverses u.
        const double angle =
            swept ? (startSweepAngle + i * (endSweepAngle - startSweepAngle) / (nu - 1)) * QorMath::kPi / 180
                  : i * (2.0 * QorMath::kPi) / nu;
        return QorVector(radius * std::cos(angle), j * height / (nv - 1) - 0.5, radius * std::sin(angle), 1.0);
    });
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrNURBSCylinder::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(NURBSCylinderFields(*this));
}

int QorModifierCtrNURBSCylinder::Save(uint8_t* buffer, int offset) const {
    // The header needs the total size before anything else is written, so it is computed first,
    // from the same field list that is saved below.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrNURBSCylinder::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, NURBSCylinderFields(*this));
}

int QorModifierCtrNURBSCylinder::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Another tag is no failure: the caller receives the end of that chunk and can go on from
    // there.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    // Both reads below take the buffer limited to this chunk's end, not the whole input.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, NURBSCylinderFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
