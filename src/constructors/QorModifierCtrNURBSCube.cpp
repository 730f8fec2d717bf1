/*
 * Builds a box from separate flat patches, one for each face switched on, and carries the
 * parameters through tracks, copies and chunks. Two member lists drive it: the short one pairs
 * members with the parameter table for the tracks, and the long one gives copying, sizing, saving
 * and loading a common field order. Record ids come from the constructor, a load or a copy, and
 * Modify hands them to AddSurface with the face's two directions before it places the control
 * points.
 */
#include "constructors/QorModifierCtrNURBSCube.h"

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

// One index selects from this table, faceOn, faceRecordIds and the faces table in Modify, so all
// four keep the same order. Moving a name here alone would put it on another face's record.
constexpr const char* kNURBSCubeRecordNames[QorModifierCtrNURBSCube::kFaceCount] = {"Top",   "Bottom", "Left",
                                                                                    "Right", "Front",  "Back"};

constexpr int kNURBSCubeParameterCount = 12;
// Rows pair by position with NURBSCubeMembers. The last number of a row repeats the member's
// initial value in the class, such as 2.0 for Width, so the two change together.
constexpr QorConstructorParameter kNURBSCubeParameters[kNURBSCubeParameterCount] = {
    {"Width", nullptr, QorController::kTypeDouble, 1006, 1569, 0.0, 10000.0, 2.0},
    {"Height", nullptr, QorController::kTypeDouble, 1240, 1568, 0.0, 10000.0, 2.0},
    {"Depth", nullptr, QorController::kTypeDouble, 1165, 1548, 0.0, 10000.0, 2.0},
    {"Width Control Points", nullptr, QorController::kTypeInt, 2119, 2121, 2.0, 128.0, 2},
    {"Height Control Points", nullptr, QorController::kTypeInt, 2173, 2175, 2.0, 128.0, 2},
    {"Depth Control Points", nullptr, QorController::kTypeInt, 2120, 2122, 2.0, 128.0, 2},
    {"Surface Top", nullptr, QorController::kTypeBool, 1236, 0, 0.0, 1.0, 1.0},
    {"Surface Bottom", nullptr, QorController::kTypeBool, 1237, 0, 0.0, 1.0, 1.0},
    {"Surface Left", nullptr, QorController::kTypeBool, 1721, 0, 0.0, 1.0, 1.0},
    {"Surface Right", nullptr, QorController::kTypeBool, 1722, 0, 0.0, 1.0, 1.0},
    {"Surface Front", nullptr, QorController::kTypeBool, 1278, 0, 0.0, 1.0, 1.0},
    {"Surface Back", nullptr, QorController::kTypeBool, 1279, 0, 0.0, 1.0, 1.0},
};

// The degrees and record ids are absent because they have no track. The addresses point into one
// object, so the list is made anew for each instance.
std::array<QorControllerVariable, kNURBSCubeParameterCount> NURBSCubeMembers(QorModifierCtrNURBSCube& m) {
    return {
        &m.width,     &m.height,    &m.depth,     &m.widthControlPoints, &m.heightControlPoints, &m.depthControlPoints,
        &m.faceOn[0], &m.faceOn[1], &m.faceOn[2], &m.faceOn[3],          &m.faceOn[4],           &m.faceOn[5]};
}

// The order here is the stored order, so moving or inserting an entry changes how existing chunks
// are read. At the widths given in the class comment the fields take 24 + 24 + 6 + 24 = 78 bytes.
// The cast lets the const savers share the list with Load, which writes through it and therefore
// needs an object that is not const.
std::array<QorControllerVariable, 21> NURBSCubeFields(const QorModifierCtrNURBSCube& constant) {
    auto& m = const_cast<QorModifierCtrNURBSCube&>(constant);
    return {&m.width,
            &m.height,
            &m.depth,
            &m.widthControlPoints,
            &m.heightControlPoints,
            &m.depthControlPoints,
            &m.widthDegree,
            &m.heightDegree,
            &m.depthDegree,
            &m.faceOn[0],
            &m.faceOn[1],
            &m.faceOn[2],
            &m.faceOn[3],
            &m.faceOn[4],
            &m.faceOn[5],
            &m.faceRecordIds[0],
            &m.faceRecordIds[1],
            &m.faceRecordIds[2],
            &m.faceRecordIds[3],
            &m.faceRecordIds[4],
            &m.faceRecordIds[5]};
}

} // namespace

QorModifierCtrNURBSCube::QorModifierCtrNURBSCube(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                 int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // With another flag the ids stay at -1 here, and Load or CopyFrom can supply them later.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        for (int i = 0; i < kFaceCount; ++i)
            faceRecordIds[i] =
                QorConstructorParameters::CreateRecord(records, QorSurface::kNURBS, kNURBSCubeRecordNames[i]);
    }
    // Tracks are added whatever the flag. The member array is a temporary that lives until this
    // call returns, so its data pointer must not be kept.
    QorConstructorParameters::AddTracks(GetAnimatable(), kNURBSCubeParameters, NURBSCubeMembers(*this).data(),
                                        kNURBSCubeParameterCount);
}

QorModifier* QorModifierCtrNURBSCube::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrNURBSCube(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Uses the same table and member order as the constructor, so a track meets the same member in
// both places.
void QorModifierCtrNURBSCube::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kNURBSCubeParameters, NURBSCubeMembers(*this).data(),
                                         kNURBSCubeParameterCount);
}

void QorModifierCtrNURBSCube::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // A modifier of another class gives a null pointer here, and then just the base part is
    // copied. For a cube the record ids are copied too, replacing those this object held.
    if (const auto* source = dynamic_cast<const QorModifierCtrNURBSCube*>(&other))
        QorConstructorFields::Copy(NURBSCubeFields(*this), NURBSCubeFields(*source));
}

QorModifier* QorModifierCtrNURBSCube::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrNURBSCube(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrNURBSCube::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    const int32_t clamped = QorNURBSPatch::kClampedKnots;
    const QorConstructorNURBS::Direction w{widthControlPoints, widthDegree, clamped};
    const QorConstructorNURBS::Direction h{heightControlPoints, heightDegree, clamped};
    const QorConstructorNURBS::Direction d{depthControlPoints, depthDegree, clamped};
    // The fractions i / (n - 1) of the three directions.
    const double nw = QorConstructorNURBS::BuildCount(w.count) - 1.0;
    const double nh = QorConstructorNURBS::BuildCount(h.count) - 1.0;
    const double nd = QorConstructorNURBS::BuildCount(d.count) - 1.0;
    const double W = width, H = height, D = depth;
    // The lambdas capture locals by reference, so they are valid only during this call. Running
    // some fractions backwards turns the face: Top has u along +X and v along +Z, while Bottom
    // reverses v to -Z, which flips the cross product. With W = 2 and nw = 4, i = 1 gives x = 2 *
    // (0.25 - 0.5) = -0.5. Top at j = 0 and Front at j = nh give the same points, which closes
    // that edge.
    const struct {
        QorConstructorNURBS::Direction u, v;
        QorConstructorNURBS::GridPoint point;
    } faces[kFaceCount] = {
        {w, d, [&](int32_t i, int32_t j) { return QorVector(W * (i / nw - 0.5), H / 2, D * (j / nd - 0.5), 1.0); }},
        {w, d, [&](int32_t i, int32_t j) { return QorVector(W * (i / nw - 0.5), -H / 2, D * (0.5 - j / nd), 1.0); }},
        {d, h, [&](int32_t i, int32_t j) { return QorVector(-W / 2, H * (j / nh - 0.5), D * (0.5 - i / nd), 1.0); }},
        {d, h, [&](int32_t i, int32_t j) { return QorVector(W / 2, H * (0.5 - j / nh), D * (0.5 - i / nd), 1.0); }},
        {w, h, [&](int32_t i, int32_t j) { return QorVector(W * (i / nw - 0.5), H * (j / nh - 0.5), -D / 2, 1.0); }},
        {w, h, [&](int32_t i, int32_t j) { return QorVector(W * (0.5 - i / nw), H * (j / nh - 0.5), D / 2, 1.0); }},
    };
    // A face switched off gets no surface but keeps its record id, so it can return under the same
    // record. Surfaces are therefore not numbered by face: with Top off, Bottom is the first one
    // added.
    for (int f = 0; f < kFaceCount; ++f) {
        if (faceOn[f] == 0)
            continue;
        QorSurfaceNURBS* surface =
            QorConstructorNURBS::AddSurface(*object, records, faceRecordIds[f], faces[f].u, faces[f].v);
        QorConstructorNURBS::Place(*surface, faces[f].u, faces[f].v, faces[f].point);
    }
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrNURBSCube::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(NURBSCubeFields(*this));
}

int QorModifierCtrNURBSCube::Save(uint8_t* buffer, int offset) const {
    // The tag is 0x6000 + 0x141 = 0x6141. The qualified call bypasses virtual dispatch, so the
    // size in the header covers exactly what this method writes, even for a derived object.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrNURBSCube::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, NURBSCubeFields(*this));
}

int QorModifierCtrNURBSCube::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over without an error, and the members keep their
    // values.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The left side runs first and moves next to the start of the cube's own fields, which the
    // right side then reads.
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, NURBSCubeFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    // Returns the end stated by the header rather than the position reached, so extra bytes at the
    // end of the chunk are skipped.
    return header.end;
}
