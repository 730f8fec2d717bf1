/*
 * Builds a sphere as a NURBS surface from animatable parameters. One list pairs the animated
 * members with their parameter table, and a second, longer list drives copying, size, saving and
 * loading, so the two lists decide which state is animated and which is kept. A build turns the
 * current values into a direction for U and one for V, adds the surface under the stored record
 * id, and hands the interpolation a function that returns the sphere point for each grid index.
 */
#include "constructors/QorModifierCtrNURBSSphere.h"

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

constexpr int kNURBSSphereParameterCount = 6;
// Row k describes entry k of NURBSSphereMembers, so both must be changed together. The type column
// has to agree with the member behind it: double for kTypeDouble, int32_t for kTypeInt, uint8_t
// for kTypeBool.
constexpr QorConstructorParameter kNURBSSphereParameters[kNURBSSphereParameterCount] = {
    {"Radius", nullptr, QorController::kTypeDouble, 1238, 1512, 0.0, 10000.0, 1.0},
    {"Vertical Control Points", nullptr, QorController::kTypeInt, 2167, 2169, 2.0, 128.0, 6},
    {"Horizontal Control Points", nullptr, QorController::kTypeInt, 2168, 2170, 2.0, 128.0, 8},
    {"Enable Sweep", nullptr, QorController::kTypeBool, 1245, 0, 0.0, 1.0, 0.0},
    {"Start Sweep Angle", nullptr, QorController::kTypeDouble, 1005, 1558, 0.0, 360.0, 0.0},
    {"End Sweep Angle", nullptr, QorController::kTypeDouble, 1006, 1559, 0.0, 360.0, 360.0},
};

// Holds the animated members only. The two degrees and the record id have no row in the table and
// so are left out here.
std::array<QorControllerVariable, kNURBSSphereParameterCount> NURBSSphereMembers(QorModifierCtrNURBSSphere& m) {
    return {&m.radius,      &m.verticalControlPoints, &m.horizontalControlPoints,
            &m.enableSweep, &m.startSweepAngle,       &m.endSweepAngle};
}

// The order here is the order of the fields in the saved chunk, so moving or inserting an entry
// changes the file format. The const_cast lets const callers share the list; for them the pointers
// may only be read through.
std::array<QorControllerVariable, 9> NURBSSphereFields(const QorModifierCtrNURBSSphere& constant) {
    auto& m = const_cast<QorModifierCtrNURBSSphere&>(constant);
    return {&m.radius,          &m.verticalControlPoints, &m.horizontalControlPoints,
            &m.verticalDegree,  &m.horizontalDegree,      &m.enableSweep,
            &m.startSweepAngle, &m.endSweepAngle,         &m.recordId};
}

} // namespace

QorModifierCtrNURBSSphere::QorModifierCtrNURBSSphere(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                     int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // With another flag recordId keeps its default of -1 until CopyFrom or Load supplies one.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        recordId = QorConstructorParameters::CreateRecord(records, QorSurface::kNURBS, "NURBS Sphere");
    }
    QorConstructorParameters::AddTracks(GetAnimatable(), kNURBSSphereParameters, NURBSSphereMembers(*this).data(),
                                        kNURBSSphereParameterCount);
}

QorModifier* QorModifierCtrNURBSSphere::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrNURBSSphere(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrNURBSSphere::BindParameters() {
    // Must use the same table, member order and count as AddTracks in the constructor, or a track
    // would drive the wrong member.
    QorConstructorParameters::BindTracks(GetAnimatable(), kNURBSSphereParameters, NURBSSphereMembers(*this).data(),
                                         kNURBSSphereParameterCount);
}

void QorModifierCtrNURBSSphere::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // A modifier of another class gives only the base part copied above, and the fields here keep
    // their values.
    if (const auto* source = dynamic_cast<const QorModifierCtrNURBSSphere*>(&other))
        QorConstructorFields::Copy(NURBSSphereFields(*this), NURBSSphereFields(*source));
}

QorModifier* QorModifierCtrNURBSSphere::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrNURBSSphere(owner, GetDescriptor(), creationFlag);
    // Runs after the constructor, so the source's fields, record id included, replace what
    // construction set up.
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrNURBSSphere::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    const bool swept = enableSweep != 0;
    // A full turn joins its last column to the first, hence closed knots. A swept sphere has two
    // open edges, and clamped knots make the surface end on them. V is clamped either way, since
    // it runs from pole to pole.
    const QorConstructorNURBS::Direction u{horizontalControlPoints, horizontalDegree,
                                           swept ? QorNURBSPatch::kClampedKnots : QorNURBSPatch::kClosedKnots};
    const QorConstructorNURBS::Direction v{verticalControlPoints, verticalDegree, QorNURBSPatch::kClampedKnots};
    // The angle formulas below divide by these counts, not by the raw parameters, so they must
    // match the grid that Interpolate walks.
    const int32_t nu = QorConstructorNURBS::BuildCount(u.count), nv = QorConstructorNURBS::BuildCount(v.count);
    QorSurfaceNURBS* surface = QorConstructorNURBS::AddSurface(*object, records, recordId, u, v);
    QorConstructorNURBS::Interpolate(*surface, u, v, [&](int32_t i, int32_t j) {
        // The swept form divides by nu - 1 so that the last column lands on the end angle: 0 to
        // 180 degrees with nu = 5 gives 0, 45, 90, 135, 180. The closed form divides by nu so that
        // the first column is not repeated: nu = 8 steps by 45 degrees and stops at 315. The swept
        // form needs nu of at least 2.
        const double theta =
            swept ? (startSweepAngle + i * (endSweepAngle - startSweepAngle) / (nu - 1)) * QorMath::kPi / 180
                  : i * (2.0 * QorMath::kPi) / nu;
        // With nv = 6 the rows are 36 degrees apart: j = 0 gives y = -radius and j = 5 gives y =
        // radius. At both ends sin(phi) is practically 0, so a whole row falls together on the
        // pole.
        const double phi = j * QorMath::kPi / (nv - 1);
        return QorVector(radius * std::sin(phi) * std::cos(theta), -radius * std::cos(phi),
                         radius * std::sin(phi) * std::sin(theta), 1.0);
    });
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrNURBSSphere::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(NURBSSphereFields(*this));
}

int QorModifierCtrNURBSSphere::Save(uint8_t* buffer, int offset) const {
    // The qualified call skips virtual dispatch, so the size in the header is that of the fields
    // written here even if a derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrNURBSSphere::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, NURBSSphereFields(*this));
}

int QorModifierCtrNURBSSphere::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is no failure: it is stepped over and this modifier stays as it
    // was.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    // Reads go through a buffer limited to this chunk's end, so a short chunk fails instead of
    // taking bytes from the one behind it.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, NURBSSphereFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    // Returns the chunk's end and not the position after the last field, so extra bytes at the end
    // of a longer chunk are skipped.
    return header.end;
}
