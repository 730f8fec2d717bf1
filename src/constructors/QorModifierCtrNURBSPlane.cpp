/*
 * Builds a single flat patch by placing its control points directly on an even grid, with no
 * interpolation step. Modify creates the object, adds the surface under the stored record id,
 * fills in the grid and finishes the object last, once its surface is complete. The remaining
 * methods keep the parameters in step between tracks, copies and chunks through two ordered member
 * lists.
 */
#include "constructors/QorModifierCtrNURBSPlane.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorNURBS.h"
#include "constructors/QorConstructorParameters.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceNURBS.h"

#include <array>

namespace {

constexpr int kNURBSPlaneParameterCount = 4;
// The control point ranges begin at 2 because the grid divides by the count less one, and a count
// of 1 would give 0 / 0.
constexpr QorConstructorParameter kNURBSPlaneParameters[kNURBSPlaneParameterCount] = {
    {"Width", nullptr, QorController::kTypeDouble, 1006, 1569, 0.0, 10000.0, 2.0},
    {"Depth", nullptr, QorController::kTypeDouble, 1165, 1548, 0.0, 10000.0, 2.0},
    {"Width Control Points", nullptr, QorController::kTypeInt, 2119, 2121, 2.0, 128.0, 2},
    {"Depth Control Points", nullptr, QorController::kTypeInt, 2120, 2122, 2.0, 128.0, 2},
};

// Entry k belongs to row k of the table above, and the array length ties both to the same count
// constant.
std::array<QorControllerVariable, kNURBSPlaneParameterCount> NURBSPlaneMembers(QorModifierCtrNURBSPlane& m) {
    return {&m.width, &m.depth, &m.widthControlPoints, &m.depthControlPoints};
}

// Holds the tracked members plus the degrees and the record id, which have to survive a save
// although they are not animated. Stored in this order they take 16 + 16 + 4 = 36 bytes, so a
// changed order would misread existing chunks.
std::array<QorControllerVariable, 7> NURBSPlaneFields(const QorModifierCtrNURBSPlane& constant) {
    auto& m = const_cast<QorModifierCtrNURBSPlane&>(constant);
    return {&m.width,       &m.depth,   &m.widthControlPoints, &m.depthControlPoints, &m.widthDegree,
            &m.depthDegree, &m.recordId};
}

} // namespace

QorModifierCtrNURBSPlane::QorModifierCtrNURBSPlane(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                   int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // An object made with another flag adds no record of its own at this point and starts with the
    // id -1.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        recordId = QorConstructorParameters::CreateRecord(records, QorSurface::kNURBS, "NURBS Plane");
    }
    // The tracks come after the name and record but do not depend on the flag, so an object about
    // to be loaded or copied into has them too.
    QorConstructorParameters::AddTracks(GetAnimatable(), kNURBSPlaneParameters, NURBSPlaneMembers(*this).data(),
                                        kNURBSPlaneParameterCount);
}

QorModifier* QorModifierCtrNURBSPlane::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrNURBSPlane(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrNURBSPlane::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kNURBSPlaneParameters, NURBSPlaneMembers(*this).data(),
                                         kNURBSPlaneParameterCount);
}

// Copying onto itself returns at once. Otherwise the base part is copied first, and the plane's
// fields follow only if the source is also a plane.
void QorModifierCtrNURBSPlane::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrNURBSPlane*>(&other))
        QorConstructorFields::Copy(NURBSPlaneFields(*this), NURBSPlaneFields(*source));
}

// The new object is built for the given owner and then takes over this one's values, including its
// record id. The caller receives the raw pointer.
QorModifier* QorModifierCtrNURBSPlane::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrNURBSPlane(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrNURBSPlane::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    const QorConstructorNURBS::Direction u{widthControlPoints, widthDegree, QorNURBSPatch::kClampedKnots};
    const QorConstructorNURBS::Direction v{depthControlPoints, depthDegree, QorNURBSPatch::kClampedKnots};
    const int32_t nu = QorConstructorNURBS::BuildCount(u.count), nv = QorConstructorNURBS::BuildCount(v.count);
    QorSurfaceNURBS* surface = QorConstructorNURBS::AddSurface(*object, records, recordId, u, v);
    // All control points have y = 0, so the patch stays flat at whatever degree, and the clamped
    // knots make it reach the outer rows of the grid. Raising the counts therefore adds points to
    // edit without changing the outline.
    QorConstructorNURBS::Place(*surface, u, v, [&](int32_t i, int32_t j) {
        // The cast prevents integer division: with nu = 5 and i = 2 the fraction is 0.5, where 2 /
        // 4 in integers would be 0. For width 2 and nu = 3 the x values are -1, 0 and 1.
        return QorVector(width * (static_cast<double>(i) / (nu - 1) - 0.5), 0.0,
                         depth * (static_cast<double>(j) / (nv - 1) - 0.5), 1.0);
    });
    QorConstructorParameters::FinishObject(context, object, 0);
}

// The flags have no effect on the result. The sum must cover the same three parts that Save
// writes: header, modifier chunk and fields.
int32_t QorModifierCtrNURBSPlane::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(NURBSPlaneFields(*this));
}

int QorModifierCtrNURBSPlane::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrNURBSPlane::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, NURBSPlaneFields(*this));
}

int QorModifierCtrNURBSPlane::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // The tag is checked before any member is touched, so a foreign chunk leaves the plane as it
    // was.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // A negative result from either read fails the load, and the plane's fields are not read if
    // the modifier chunk before them failed.
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, NURBSPlaneFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
