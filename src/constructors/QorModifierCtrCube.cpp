/*
 * Builds a box as up to six separate polygonal surfaces, driven by twelve parameter tracks, and
 * saves and restores its settings. One parameter table and one list of member pointers, kept in
 * the same order, serve track creation, track binding and script access alike. Modify walks the
 * faces by index, and that index selects the switch, the record id and the grid face, so these
 * arrays have to stay aligned. Save and Load share one fixed field order, and CopyFrom carries the
 * same fields from one cube to another.
 */
#include "constructors/QorModifierCtrCube.h"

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

constexpr int kCubeParameterCount = 12;
// Row i describes the member at position i of CubeMembers: row 3, "Width Segments", goes with
// widthSegments. The last number of a row equals that member's initial value in the class (2.0 for
// the sizes, 1 for segments and switches), so change both together.
constexpr QorConstructorParameter kCubeParameters[kCubeParameterCount] = {
    {"Width", "width", QorController::kTypeDouble, 1006, 1569, 0.0, 10000.0, 2.0},
    {"Height", "height", QorController::kTypeDouble, 1240, 1568, 0.0, 10000.0, 2.0},
    {"Depth", "depth", QorController::kTypeDouble, 1165, 1548, 0.0, 10000.0, 2.0},
    {"Width Segments", "widthsegments", QorController::kTypeInt, 1229, 1571, 1.0, 100.0, 1.0},
    {"Height Segments", "heightsegments", QorController::kTypeInt, 1242, 1582, 1.0, 100.0, 1.0},
    {"Depth Segments", "depthsegments", QorController::kTypeInt, 1226, 1572, 1.0, 100.0, 1.0},
    {"Surface Top", "top", QorController::kTypeBool, 1236, 0, 0.0, 1.0, 1.0},
    {"Surface Bottom", "bottom", QorController::kTypeBool, 1237, 0, 0.0, 1.0, 1.0},
    {"Surface Left", "left", QorController::kTypeBool, 1721, 0, 0.0, 1.0, 1.0},
    {"Surface Right", "right", QorController::kTypeBool, 1722, 0, 0.0, 1.0, 1.0},
    {"Surface Front", "front", QorController::kTypeBool, 1278, 0, 0.0, 1.0, 1.0},
    {"Surface Back", "back", QorController::kTypeBool, 1279, 0, 0.0, 1.0, 1.0},
};

// Indexed like faceOn and faceRecordIds: entry 2, "Left", names the record whose id lands in
// faceRecordIds[2].
constexpr const char* kCubeRecordNames[QorModifierCtrCube::kFaceCount] = {"Top",   "Bottom", "Left",
                                                                          "Right", "Front",  "Back"};
// Same order as kCubeRecordNames. Swapping two entries here alone would build one face's geometry
// under another face's switch and record.
constexpr QorConstructorGrid::Face kFaces[QorModifierCtrCube::kFaceCount] = {
    QorConstructorGrid::Face::Top,   QorConstructorGrid::Face::Bottom, QorConstructorGrid::Face::Left,
    QorConstructorGrid::Face::Right, QorConstructorGrid::Face::Front,  QorConstructorGrid::Face::Back};

// Bytes that follow the modifier chunk: 24 for three doubles, 12 for three segment counts and 6 *
// 5 = 30 for a switch byte and an id per face, 66 in all. A field added to Save must be counted
// here too, because this size goes into the chunk header.
constexpr int32_t kCubeFieldsSize = 3 * 8 + 3 * 4 + QorModifierCtrCube::kFaceCount * (1 + 4);

// The pointers lead into the given cube and are valid only while it lives. The array itself is a
// temporary in the calls below and is gone at the end of each statement.
std::array<QorControllerVariable, kCubeParameterCount> CubeMembers(QorModifierCtrCube& cube) {
    return {&cube.width,          &cube.height,        &cube.depth,     &cube.widthSegments,
            &cube.heightSegments, &cube.depthSegments, &cube.faceOn[0], &cube.faceOn[1],
            &cube.faceOn[2],      &cube.faceOn[3],     &cube.faceOn[4], &cube.faceOn[5]};
}

} // namespace

QorModifierCtrCube::QorModifierCtrCube(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                       int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // With another flag the ids stay at -1 until CopyFrom or Load fills them in.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        for (int i = 0; i < kFaceCount; ++i)
            faceRecordIds[i] =
                QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, kCubeRecordNames[i]);
    }
    QorConstructorParameters::AddTracks(GetAnimatable(), kCubeParameters, CubeMembers(*this).data(),
                                        kCubeParameterCount);
}

QorModifier* QorModifierCtrCube::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrCube(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrCube::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kCubeParameters, CubeMembers(*this).data(),
                                         kCubeParameterCount);
}

void QorModifierCtrCube::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // The base part is already copied at this point; a modifier of another class contributes
    // nothing more.
    const auto* source = dynamic_cast<const QorModifierCtrCube*>(&other);
    if (source == nullptr)
        return;
    width = source->width;
    height = source->height;
    depth = source->depth;
    widthSegments = source->widthSegments;
    heightSegments = source->heightSegments;
    depthSegments = source->depthSegments;
    for (int i = 0; i < kFaceCount; ++i) {
        faceOn[i] = source->faceOn[i];
        // The ids are taken over as numbers and no records are made, so both cubes then name the
        // same records.
        faceRecordIds[i] = source->faceRecordIds[i];
    }
}

QorModifier* QorModifierCtrCube::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrCube(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierCtrCube::SetParameterFromScript(QorScriptContext& context) {
    return QorConstructorParameters::SetFromScript(context, kCubeParameters, CubeMembers(*this).data(),
                                                   kCubeParameterCount);
}

void QorModifierCtrCube::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorWorldNode* node = context.GetNode();
    bool tooLarge = false;
    for (int i = 0; i < kFaceCount; ++i) {
        if (faceOn[i] == 0)
            continue;
        auto* surface = new QorSurfacePolygonal(node != nullptr ? &node->GetSurfaceInfos() : nullptr);
        surface->SetSurfaceInfoId(faceRecordIds[i]);
        // The surface goes to the object only after its grid is built. One whose build fails was
        // never handed over, so it is deleted here.
        if (QorConstructorGrid::Build(*surface, kFaces[i], width, height, depth, widthSegments, heightSegments,
                                      depthSegments)) {
            object->AddSurface(surface);
        } else {
            delete surface;
            tooLarge = true;
        }
    }
    // Posted once after the loop, however many faces failed. The faces that were built stay in the
    // object, which is finished either way.
    if (tooLarge)
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The cube has too many segments to be built.");
    QorConstructorParameters::FinishObject(context, object, kVolumeType);
}

int32_t QorModifierCtrCube::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + kCubeFieldsSize;
}

int QorModifierCtrCube::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the size in the header equal to what this method writes, even if a
    // derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrCube::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, width);
    offset = QorChunk::WriteDouble(buffer, offset, height);
    offset = QorChunk::WriteDouble(buffer, offset, depth);
    offset = QorChunk::WriteInt32(buffer, offset, widthSegments);
    offset = QorChunk::WriteInt32(buffer, offset, heightSegments);
    offset = QorChunk::WriteInt32(buffer, offset, depthSegments);
    // All six switches come before the first id, not in pairs per face; Load reads them back in
    // the same two runs.
    for (uint8_t on : faceOn)
        offset = QorChunk::WriteUInt8(buffer, offset, on);
    for (int32_t id : faceRecordIds)
        offset = QorChunk::WriteInt32(buffer, offset, id);
    return offset;
}

int QorModifierCtrCube::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId), header, chunk, next))
        return next;
    // The fields are read into locals first, so a chunk that ends early leaves the cube's own
    // values unchanged, although the base part may already be loaded by then.
    double sizes[3] = {};
    int32_t counts[3] = {};
    uint8_t on[kFaceCount] = {};
    int32_t ids[kFaceCount] = {};
    if ((next = LoadModifierChunk(chunk, next)) < 0)
        return QOR_LOAD_FAILED;
    for (double& size : sizes)
        if ((next = QorChunk::ReadDouble(chunk, next, size)) < 0)
            return QOR_LOAD_FAILED;
    for (int32_t& count : counts)
        if ((next = QorChunk::ReadInt32(chunk, next, count)) < 0)
            return QOR_LOAD_FAILED;
    for (uint8_t& flag : on)
        if ((next = QorChunk::ReadUInt8(chunk, next, flag)) < 0)
            return QOR_LOAD_FAILED;
    for (int32_t& id : ids)
        if ((next = QorChunk::ReadInt32(chunk, next, id)) < 0)
            return QOR_LOAD_FAILED;
    width = sizes[0];
    height = sizes[1];
    depth = sizes[2];
    widthSegments = counts[0];
    heightSegments = counts[1];
    depthSegments = counts[2];
    for (int i = 0; i < kFaceCount; ++i) {
        // Any non-zero byte is stored as 1, so a 5 in the chunk simply switches the face on.
        faceOn[i] = on[i] != 0 ? 1 : 0;
        faceRecordIds[i] = ids[i];
    }
    // Returns the end given by the header and not the read position, so bytes after the last id
    // are skipped.
    return header.end;
}
