/*
 * Turns seven tracked parameters into a polygonal cone on each evaluation. The constructor
 * registers the tracks with the addresses of the node's members, and Modify builds from whatever
 * those members hold at that moment. Two address lists tie the code together: ConeMembers goes
 * with the parameter table for tracks, binding and scripts, while ConeFields drives copying,
 * saving and loading. A new saved parameter therefore has to be entered in the table and in both
 * lists.
 */
#include "constructors/QorModifierCtrCone.h"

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

constexpr int kConeParameterCount = 7;
// Row i belongs to entry i of ConeMembers, as both arrays are passed on with one count; reordering
// just one would tie tracks to the wrong members. The last number of a row equals the member's
// initialiser in the header, such as 24 radius segments.
constexpr QorConstructorParameter kConeParameters[kConeParameterCount] = {
    {"Radius", "radius", QorController::kTypeDouble, 1238, 1512, 0.0, 10000.0, 1.0},
    {"Height", "height", QorController::kTypeDouble, 1240, 1568, 0.0, 10000.0, 2.0},
    {"Bottom Cap", "cap", QorController::kTypeBool, 1243, 0, 0.0, 1.0, 1.0},
    {"Weld Seams", "weld", QorController::kTypeBool, 2423, 0, 0.0, 1.0, 1.0},
    {"Radius Segments", "radiussegments", QorController::kTypeInt, 1241, 1586, 3.0, 100.0, 24.0},
    {"Height Segments", "heightsegments", QorController::kTypeInt, 1242, 1582, 1.0, 100.0, 1.0},
    {"Cap Segments", "capsegments", QorController::kTypeInt, 1244, 1588, 1.0, 100.0, 1.0},
};

std::array<QorControllerVariable, kConeParameterCount> ConeMembers(QorModifierCtrCone& c) {
    return {&c.radius, &c.height, &c.bottomCap, &c.weldSeams, &c.radiusSegments, &c.heightSegments, &c.capSegments};
}

// The order here is the order of the fields in the chunk, so moving an entry changes how existing
// files are read. The two record ids are stored but have no track. The const_cast lets one list
// serve Load, which writes through the pointers, and the const methods, which must not.
std::array<QorControllerVariable, kConeParameterCount + 2> ConeFields(const QorModifierCtrCone& constant) {
    auto& c = const_cast<QorModifierCtrCone&>(constant);
    return {&c.radius,         &c.height,      &c.bottomCap,    &c.weldSeams,  &c.radiusSegments,
            &c.heightSegments, &c.capSegments, &c.bodyRecordId, &c.capRecordId};
}

} // namespace

QorModifierCtrCone::QorModifierCtrCone(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                       int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // With any other flag both ids stay at -1 until CopyFrom or Load sets them.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        bodyRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Cone Body");
        capRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Cone Cap");
    }
    QorConstructorParameters::AddTracks(GetAnimatable(), kConeParameters, ConeMembers(*this).data(),
                                        kConeParameterCount);
}

QorModifier* QorModifierCtrCone::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrCone(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrCone::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kConeParameters, ConeMembers(*this).data(),
                                         kConeParameterCount);
}

void QorModifierCtrCone::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // A modifier of another class gives null here, and then just the base part has been taken
    // over.
    if (const auto* source = dynamic_cast<const QorModifierCtrCone*>(&other))
        QorConstructorFields::Copy(ConeFields(*this), ConeFields(*source));
}

QorModifier* QorModifierCtrCone::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrCone(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierCtrCone::SetParameterFromScript(QorScriptContext& context) {
    return QorConstructorParameters::SetFromScript(context, kConeParameters, ConeMembers(*this).data(),
                                                   kConeParameterCount);
}

void QorModifierCtrCone::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    bool tooLarge = false;

    auto* body = new QorSurfacePolygonal(records);
    body->SetSurfaceInfoId(bodyRecordId);
    if (QorConstructorRevolved::BuildConeSide(*body, radius, height, radiusSegments, heightSegments)) {
        if (weldSeams != 0)
            QorConstructorRevolved::WeldSeams(*body);
        object->AddSurface(body);
    } else {
        // The object has not received this surface, so it has to be deleted here.
        delete body;
        tooLarge = true;
    }
    if (bottomCap != 0) {
        auto* cap = new QorSurfacePolygonal(records);
        cap->SetSurfaceInfoId(capRecordId);
        if (QorConstructorRevolved::BuildCap(*cap, QorConstructorRevolved::Cap::Bottom, radius, height, radiusSegments,
                                             capSegments)) {
            object->AddSurface(cap);
        } else {
            delete cap;
            tooLarge = true;
        }
    }
    // Reported once after both parts, so a failure of side and cap posts one error. Whatever was
    // built is still output.
    if (tooLarge)
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The cone has too many segments to be built.");
    QorConstructorParameters::FinishObject(context, object, kVolumeType);
}

int32_t QorModifierCtrCone::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(ConeFields(*this));
}

int QorModifierCtrCone::Save(uint8_t* buffer, int offset) const {
    // The tag is 0x6000 + 0x102 = 0x6102. The qualified call bypasses virtual dispatch, so the
    // size written is that of this class's own chunk.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrCone::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, ConeFields(*this));
}

int QorModifierCtrCone::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over, not treated as a failure, and the members keep
    // their values.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0 || QorConstructorFields::Load(chunk, next, ConeFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    // Returning the chunk's end rather than the position reached skips any bytes left after the
    // known fields.
    return header.end;
}
