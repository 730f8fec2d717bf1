/*
 * Builds a cylinder as a side surface plus an optional cap at each end, every one with its own
 * record id. Two lists of member pointers drive the rest: the shorter one pairs with the parameter
 * table for tracks and script access, and the longer one adds the record ids for copying, sizing,
 * saving and loading. Modify builds the surfaces from the current member values, leaves out those
 * that cannot be built, and finishes the object with what remains.
 */
#include "constructors/QorModifierCtrCylinder.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorRevolved.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"

#include <array>

namespace {

constexpr int kCylinderParameterCount = 8;
// Paired by position with CylinderMembers: row 5, "Radius Segments", goes with radiusSegments. A
// new parameter needs a row here, a pointer at the same position there and a higher
// kCylinderParameterCount.
constexpr QorConstructorParameter kCylinderParameters[kCylinderParameterCount] = {
    {"Radius", "radius", QorController::kTypeDouble, 1238, 1512, 0.0, 10000.0, 1.0},
    {"Height", "height", QorController::kTypeDouble, 1240, 1568, 0.0, 10000.0, 2.0},
    {"Top Cap", "top", QorController::kTypeBool, 1236, 0, 0.0, 1.0, 1.0},
    {"Bottom Cap", "bottom", QorController::kTypeBool, 1237, 0, 0.0, 1.0, 1.0},
    {"Weld Seams", "weld", QorController::kTypeBool, 2423, 0, 0.0, 1.0, 1.0},
    {"Radius Segments", "radiussegments", QorController::kTypeInt, 1241, 1586, 3.0, 100.0, 18.0},
    {"Height Segments", "heightsegments", QorController::kTypeInt, 1242, 1582, 1.0, 100.0, 1.0},
    {"Caps Segments", "capssegments", QorController::kTypeInt, 1239, 1590, 1.0, 100.0, 1.0},
};

std::array<QorControllerVariable, kCylinderParameterCount> CylinderMembers(QorModifierCtrCylinder& c) {
    return {&c.radius,    &c.height,         &c.topCap,         &c.bottomCap,
            &c.weldSeams, &c.radiusSegments, &c.heightSegments, &c.capsSegments};
}

// The eight parameters followed by the three record ids, which have no track. The order is also
// the order in the saved chunk, so moving an entry would make existing data load into the wrong
// members. The const_cast lets the const methods GetSaveSize and Save use the same list as Load;
// writing through these pointers is only valid for a cylinder that is not itself const, as in
// CopyFrom and Load.
std::array<QorControllerVariable, kCylinderParameterCount + 3> CylinderFields(const QorModifierCtrCylinder& constant) {
    auto& c = const_cast<QorModifierCtrCylinder&>(constant);
    return {&c.radius,       &c.height,         &c.topCap,           &c.bottomCap,
            &c.weldSeams,    &c.radiusSegments, &c.heightSegments,   &c.capsSegments,
            &c.bodyRecordId, &c.topCapRecordId, &c.bottomCapRecordId};
}

} // namespace

QorModifierCtrCylinder::QorModifierCtrCylinder(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                               int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // Records are made only for the flag 0. Otherwise the ids are left for CopyFrom or Load to
    // supply.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        bodyRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Cylinder Body");
        topCapRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Cylinder Top Cap");
        bottomCapRecordId =
            QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Cylinder Bottom Cap");
    }
    QorConstructorParameters::AddTracks(GetAnimatable(), kCylinderParameters, CylinderMembers(*this).data(),
                                        kCylinderParameterCount);
}

QorModifier* QorModifierCtrCylinder::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrCylinder(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Uses the same table and member list as the AddTracks call in the constructor, so a track is
// paired with the same member in both.
void QorModifierCtrCylinder::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kCylinderParameters, CylinderMembers(*this).data(),
                                         kCylinderParameterCount);
}

void QorModifierCtrCylinder::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // A source of another class gives only its base part. The record ids are in the list too, so
    // the copy names the same records as its source.
    if (const auto* source = dynamic_cast<const QorModifierCtrCylinder*>(&other))
        QorConstructorFields::Copy(CylinderFields(*this), CylinderFields(*source));
}

QorModifier* QorModifierCtrCylinder::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrCylinder(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierCtrCylinder::SetParameterFromScript(QorScriptContext& context) {
    return QorConstructorParameters::SetFromScript(context, kCylinderParameters, CylinderMembers(*this).data(),
                                                   kCylinderParameterCount);
}

void QorModifierCtrCylinder::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    bool tooLarge = false;

    auto* body = new QorSurfacePolygonal(records);
    body->SetSurfaceInfoId(bodyRecordId);
    // The side has no switch and is tried on every evaluation. Welding needs the finished mesh, so
    // it comes after the build, and it touches this surface only, not the caps.
    if (QorConstructorRevolved::BuildCylinderSide(*body, radius, height, radiusSegments, heightSegments)) {
        if (weldSeams != 0)
            QorConstructorRevolved::WeldSeams(*body);
        object->AddSurface(body);
    } else {
        delete body;
        tooLarge = true;
    }
    // Pairs each cap's switch with its record and its end of the cylinder, so one loop can build
    // both. The values are copied from the members on each call, top first, which also sets the
    // order of the surfaces in the object.
    const struct {
        uint8_t on;
        int32_t record;
        QorConstructorRevolved::Cap cap;
    } caps[] = {{topCap, topCapRecordId, QorConstructorRevolved::Cap::Top},
                {bottomCap, bottomCapRecordId, QorConstructorRevolved::Cap::Bottom}};
    for (const auto& c : caps) {
        if (c.on == 0)
            continue;
        auto* surface = new QorSurfacePolygonal(records);
        surface->SetSurfaceInfoId(c.record);
        // Caps get the same radius, height and radiusSegments as the side, so that their rims
        // match it; capsSegments is the only count of their own. A cap that fails is deleted,
        // since the object never received it.
        if (QorConstructorRevolved::BuildCap(*surface, c.cap, radius, height, radiusSegments, capsSegments)) {
            object->AddSurface(surface);
        } else {
            delete surface;
            tooLarge = true;
        }
    }
    // One message covers the side and both caps. If only the side fails, for example, the object
    // still gets the caps that are switched on.
    if (tooLarge)
        QorConstructorParameters::PostBuildFailure(context, kClassName,
                                                   "The cylinder has too many segments to be built.");
    QorConstructorParameters::FinishObject(context, object, kVolumeType);
}

int32_t QorModifierCtrCylinder::GetSaveSize(int flags) const {
    // The size comes from the same field list that Save writes, so a field added to CylinderFields
    // is counted without a change here.
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(CylinderFields(*this));
}

int QorModifierCtrCylinder::Save(uint8_t* buffer, int offset) const {
    // The call names its class so that an override in a derived class cannot change the size
    // written for this chunk.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrCylinder::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, CylinderFields(*this));
}

int QorModifierCtrCylinder::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over: no member changes, and the caller goes on at the
    // end of that chunk.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    // Reading is limited to this chunk, so a short one makes the load fail instead of taking bytes
    // from whatever follows it.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, CylinderFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    // The position after the last field is only tested for failure. Returning the header's end
    // skips bytes beyond the known fields.
    return header.end;
}
