/*
 * Builds a torus as a NURBS surface whose ring and tube directions are set up independently, each
 * either closed or swept between two angles. Animated values reach the members through the
 * parameter tracks, and a build reads those members, chooses the knots for each direction and
 * samples the torus at each grid index. Copying, size, saving and loading all go through one field
 * list, which also holds the degrees and the record id that are not animated.
 */
#include "constructors/QorModifierCtrNURBSTorus.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorNURBS.h"
#include "constructors/QorConstructorParameters.h"
#include "core/QorMath.h"
#include "core/QorMatrix.h"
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

constexpr int kNURBSTorusParameterCount = 10;
// The rows stand in the order of NURBSTorusMembers, and the type in each must fit the member it
// drives. The numbers after the two ids are the lower limit, the upper limit and the start value;
// the start values repeat the member defaults in the header.
constexpr QorConstructorParameter kNURBSTorusParameters[kNURBSTorusParameterCount] = {
    {"Major Radius", nullptr, QorController::kTypeDouble, 2187, 2188, 0.0, 10000.0, 1.0},
    {"Minor Radius", nullptr, QorController::kTypeDouble, 2189, 2190, 0.0, 10000.0, 0.2},
    {"Major Control Points", nullptr, QorController::kTypeInt, 2191, 2193, 2.0, 128.0, 8},
    {"Minor Control Points", nullptr, QorController::kTypeInt, 2192, 2194, 2.0, 128.0, 8},
    {"Major Sweep Enable", nullptr, QorController::kTypeBool, 2201, 0, 0.0, 1.0, 0.0},
    {"Major Sweep Start Angle", nullptr, QorController::kTypeDouble, 2202, 2203, 0.0, 360.0, 0.0},
    {"Major Sweep End Angle", nullptr, QorController::kTypeDouble, 2204, 2205, 0.0, 360.0, 360.0},
    {"Minor Sweep Enable", nullptr, QorController::kTypeBool, 2206, 0, 0.0, 1.0, 0.0},
    {"Minor Sweep Start Angle", nullptr, QorController::kTypeDouble, 2207, 2186, 0.0, 360.0, 0.0},
    {"Minor Sweep End Angle", nullptr, QorController::kTypeDouble, 2208, 1786, 0.0, 360.0, 360.0},
};

// Leaves out the degrees, so this order differs from that of the saved fields below: majorSweep
// follows minorControlPoints here but minorDegree there.
std::array<QorControllerVariable, kNURBSTorusParameterCount> NURBSTorusMembers(QorModifierCtrNURBSTorus& m) {
    return {&m.majorRadius,     &m.minorRadius,   &m.majorControlPoints, &m.minorControlPoints, &m.majorSweep,
            &m.majorStartAngle, &m.majorEndAngle, &m.minorSweep,         &m.minorStartAngle,    &m.minorEndAngle};
}

// Fixes the saved layout: by the chunk description these fields take 16 + 8 + 8 + 17 + 17 + 4 = 70
// bytes. A new field has to be listed here to be copied and stored at all.
std::array<QorControllerVariable, 13> NURBSTorusFields(const QorModifierCtrNURBSTorus& constant) {
    auto& m = const_cast<QorModifierCtrNURBSTorus&>(constant);
    return {&m.majorRadius,   &m.minorRadius, &m.majorControlPoints, &m.minorControlPoints,
            &m.majorDegree,   &m.minorDegree, &m.majorSweep,         &m.majorStartAngle,
            &m.majorEndAngle, &m.minorSweep,  &m.minorStartAngle,    &m.minorEndAngle,
            &m.recordId};
}

} // namespace

QorModifierCtrNURBSTorus::QorModifierCtrNURBSTorus(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                   int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // Only a modifier created with flag 0 makes a record; otherwise the id is expected from Load
    // or CopyFrom.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        recordId = QorConstructorParameters::CreateRecord(records, QorSurface::kNURBS, "NURBS Torus");
    }
    // The member defaults from the header are already in place here, as they are set before the
    // constructor's body runs.
    QorConstructorParameters::AddTracks(GetAnimatable(), kNURBSTorusParameters, NURBSTorusMembers(*this).data(),
                                        kNURBSTorusParameterCount);
}

QorModifier* QorModifierCtrNURBSTorus::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrNURBSTorus(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Repeats the pairing made by AddTracks, so table, order and count have to stay the same in both.
void QorModifierCtrNURBSTorus::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kNURBSTorusParameters, NURBSTorusMembers(*this).data(),
                                         kNURBSTorusParameterCount);
}

void QorModifierCtrNURBSTorus::CopyFrom(const QorModifier& other) {
    // Copying onto itself changes nothing, so the base copy is skipped as well.
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrNURBSTorus*>(&other))
        QorConstructorFields::Copy(NURBSTorusFields(*this), NURBSTorusFields(*source));
}

QorModifier* QorModifierCtrNURBSTorus::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrNURBSTorus(owner, GetDescriptor(), creationFlag);
    // The new object has the source's class, so the cast in CopyFrom succeeds and the whole field
    // list is copied, degrees included.
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrNURBSTorus::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    // The sweep flags are bytes where anything but 0 means swept. Each flag decides both the knot
    // type and the angle formula of its direction, and the two must agree: closed knots join the
    // last sample to the first, clamped knots end at it.
    const bool sweptU = majorSweep != 0, sweptV = minorSweep != 0;
    const QorConstructorNURBS::Direction u{majorControlPoints, majorDegree,
                                           sweptU ? QorNURBSPatch::kClampedKnots : QorNURBSPatch::kClosedKnots};
    const QorConstructorNURBS::Direction v{minorControlPoints, minorDegree,
                                           sweptV ? QorNURBSPatch::kClampedKnots : QorNURBSPatch::kClosedKnots};
    // Used as divisors below. A swept direction divides by the count less one and so needs at
    // least two samples.
    const int32_t nu = QorConstructorNURBS::BuildCount(u.count), nv = QorConstructorNURBS::BuildCount(v.count);
    QorSurfaceNURBS* surface = QorConstructorNURBS::AddSurface(*object, records, recordId, u, v);
    QorConstructorNURBS::Interpolate(*surface, u, v, [&](int32_t i, int32_t j) {
        // Theta stays in degrees because it goes to MatrixRotationY. Closed with nu = 8, the
        // columns are 45 degrees apart and stop at 315, since 360 would repeat the first. Swept
        // from 0 to 90 with nu = 4, they are 0, 30, 60 and 90, with both ends included.
        const double theta =
            sweptU ? majorStartAngle + i * (majorEndAngle - majorStartAngle) / (nu - 1) : i * 360.0 / nu;
        // Phi is in radians, unlike theta, because it goes to std::cos and std::sin. The swept
        // form converts from the degrees in which the angles are kept.
        const double phi =
            sweptV ? (minorStartAngle + j * (minorEndAngle - minorStartAngle) / (nv - 1)) * QorMath::kPi / 180
                   : j * (2.0 * QorMath::kPi) / nv;
        // The tube's circle is made in the z = 0 plane and then turned about Y. With radii 1 and
        // 0.2 and nv = 8, j = 0 gives (1.2, 0, 0), j = 2 gives (1, -0.2, 0) and j = 4 gives (0.8,
        // 0, 0) before the turn.
        return QorMatrix::Transform(MatrixRotationY(theta), QorVector(majorRadius + minorRadius * std::cos(phi),
                                                                      -minorRadius * std::sin(phi), 0.0, 1.0));
    });
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrNURBSTorus::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(NURBSTorusFields(*this));
}

int QorModifierCtrNURBSTorus::Save(uint8_t* buffer, int offset) const {
    // The header carries the size of the whole chunk, so it has to be known before the fields are
    // written. Calling this class's GetSaveSize by name keeps it matched to the list saved below.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrNURBSTorus::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, NURBSTorusFields(*this));
}

int QorModifierCtrNURBSTorus::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // An unexpected tag makes the loader pass over the chunk with the members untouched, while a
    // header that cannot be read is a failure.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The base part must be read first, because its end is where the fields begin; if it fails,
    // the fields are not read. A failure in the fields can leave the base part already loaded.
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, NURBSTorusFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
