/*
 * Builds a flat grid out of two sizes and two segment counts, and keeps those values animatable,
 * scriptable, copyable and storable. One parameter table and one list of member pointers feed the
 * track, binding and script calls, so the two must stay in the same order. Modify turns the
 * current values into a fresh surface on each call and tags it with the id of the surface record.
 * Save, Load and the size calculation describe one chunk layout and have to change together.
 */
#include "constructors/QorModifierCtrPlane.h"

#include "constructors/QorConstructorGrid.h"
#include "constructors/QorConstructorParameters.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <array>

namespace {

constexpr int kPlaneParameterCount = 4;
// Entry i describes the member at position i of PlaneMembers. Swapping rows in just one of the two
// would attach, for example, the depth track to the width.
constexpr QorConstructorParameter kPlaneParameters[kPlaneParameterCount] = {
    {"Width", "width", QorController::kTypeDouble, 1006, 1569, 0.0, 10000.0, 2.0},
    {"Depth", "depth", QorController::kTypeDouble, 1165, 1548, 0.0, 10000.0, 2.0},
    {"Width Segments", "widthsegments", QorController::kTypeInt, 1229, 1571, 1.0, 100.0, 1.0},
    {"Depth Segments", "depthsegments", QorController::kTypeInt, 1226, 1572, 1.0, 100.0, 1.0},
};

// Two doubles, two segment counts and the record id: 8 + 8 + 4 + 4 + 4 = 28 bytes. A field added
// to Save must be added here too.
constexpr int32_t kPlaneFieldsSize = 28;

std::array<QorControllerVariable, kPlaneParameterCount> PlaneMembers(QorModifierCtrPlane& plane) {
    return {&plane.width, &plane.depth, &plane.widthSegments, &plane.depthSegments};
}

} // namespace

QorModifierCtrPlane::QorModifierCtrPlane(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                         int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // With another flag the id stays -1 until Load or CopyFrom supplies one, so no record is added
    // to the node here.
    if (creationFlag == 0)
        planeRecordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                               QorSurface::kPolygonal, "Plane");
    QorConstructorParameters::AddTracks(GetAnimatable(), kPlaneParameters, PlaneMembers(*this).data(),
                                        kPlaneParameterCount);
}

QorModifier* QorModifierCtrPlane::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrPlane(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrPlane::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kPlaneParameters, PlaneMembers(*this).data(),
                                         kPlaneParameterCount);
}

void QorModifierCtrPlane::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The base part is copied before the type check, so a source of another class still passes on
    // its general modifier state while the plane's values stay as they are.
    QorModifier::CopyFrom(other);
    const auto* source = dynamic_cast<const QorModifierCtrPlane*>(&other);
    if (source == nullptr)
        return;
    width = source->width;
    depth = source->depth;
    widthSegments = source->widthSegments;
    depthSegments = source->depthSegments;
    planeRecordId = source->planeRecordId;
}

QorModifier* QorModifierCtrPlane::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrPlane(owner, GetDescriptor(), creationFlag);
    // Replaces whatever record id the constructor left with this plane's id, so the copy refers to
    // the same surface record.
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierCtrPlane::SetParameterFromScript(QorScriptContext& context) {
    return QorConstructorParameters::SetFromScript(context, kPlaneParameters, PlaneMembers(*this).data(),
                                                   kPlaneParameterCount);
}

void QorModifierCtrPlane::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorWorldNode* node = context.GetNode();
    // Without a node the surface is made with a null record list. It belongs to this method until
    // AddSurface takes it.
    auto* surface = new QorSurfacePolygonal(node != nullptr ? &node->GetSurfaceInfos() : nullptr);
    surface->SetSurfaceInfoId(planeRecordId);
    // The height is 0.0 with a single segment, since the plane extends in width and depth alone.
    if (QorConstructorGrid::Build(*surface, QorConstructorGrid::Face::Plane, width, 0.0, depth, widthSegments, 1,
                                  depthSegments)) {
        object->AddSurface(surface);
    } else {
        // The object never received this surface, so it has to be deleted here.
        delete surface;
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The plane has too many segments to be built.");
    }
    // Runs after a failed build too, so the context still gets a finished object, one without a
    // surface.
    QorConstructorParameters::FinishObject(context, object, kVolumeType);
}

int32_t QorModifierCtrPlane::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + kPlaneFieldsSize;
}

int QorModifierCtrPlane::Save(uint8_t* buffer, int offset) const {
    // The qualified call bypasses virtual dispatch, so the size in the header matches what this
    // method writes even if a subclass overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrPlane::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, width);
    offset = QorChunk::WriteDouble(buffer, offset, depth);
    offset = QorChunk::WriteInt32(buffer, offset, widthSegments);
    offset = QorChunk::WriteInt32(buffer, offset, depthSegments);
    return QorChunk::WriteInt32(buffer, offset, planeRecordId);
}

int QorModifierCtrPlane::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    // When the chunk cannot be opened as a plane, next already holds the value to hand back, and
    // the members are untouched.
    if (!QorChunk::Open(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId), header, chunk, next))
        return next;
    // The values go into locals first, so a chunk that breaks off midway cannot leave a new width
    // beside an old depth.
    double w = 0.0, d = 0.0;
    int32_t ws = 0, ds = 0, record = -1;
    if ((next = LoadModifierChunk(chunk, next)) < 0 || (next = QorChunk::ReadDouble(chunk, next, w)) < 0 ||
        (next = QorChunk::ReadDouble(chunk, next, d)) < 0 || (next = QorChunk::ReadInt32(chunk, next, ws)) < 0 ||
        (next = QorChunk::ReadInt32(chunk, next, ds)) < 0 || (next = QorChunk::ReadInt32(chunk, next, record)) < 0)
        return QOR_LOAD_FAILED;
    width = w;
    depth = d;
    widthSegments = ws;
    depthSegments = ds;
    planeRecordId = record;
    // Returns the end given by the header rather than the last read position, so extra bytes at
    // the end of the chunk are skipped.
    return header.end;
}
