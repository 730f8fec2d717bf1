/*
 * Provides a teapot constructor that copies a fixed mesh from QorTeapotData into one polygonal
 * surface. The shape has no parameters, so the record id is the one value this class itself
 * copies, saves and loads, and no tracks are registered. Modify computes texture coordinates from
 * the vertex positions, as they are not taken from the tables, and then copies the triangles with
 * their corners in reverse order.
 */
#include "constructors/QorModifierCtrTeapot.h"

#include "constructors/QorConstructorParameters.h"
#include "constructors/QorTeapotData.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cmath>

QorModifierCtrTeapot::QorModifierCtrTeapot(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                           int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // With another flag recordId stays -1 until CopyFrom or Load sets it.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, "Teapot");
}

QorModifier* QorModifierCtrTeapot::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrTeapot(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrTeapot::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrTeapot*>(&other))
        recordId = source->recordId;
}

QorModifier* QorModifierCtrTeapot::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrTeapot(owner, GetDescriptor(), creationFlag);
    // The source's record id replaces the one the constructor left in the copy.
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrTeapot::Modify(QorModifierContext& context) {
    using namespace QorTeapotData;
    // Scales a quarter turn, pi / 2, to one texture unit.
    constexpr double kTwoOverPi = 2.0 / 3.141592653589793;
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);
    // Triangles and faces get the same count because each triangle is a face of its own; there are
    // no quads in this mesh.
    surface->AllocateMesh(kMeshVertexCount, kMeshTriangleCount, kMeshTriangleCount, 0, 0);
    auto& vertices = surface->GetVertices();
    for (int k = 0; k < kMeshVertexCount; ++k) {
        const double x = kMeshPositions[k][0], y = kMeshPositions[k][1], z = kMeshPositions[k][2];
        // 1.26 keeps the arc sine's argument inside -0.993 .. 0.993 over the teapot's height.
        const double height = std::clamp(1.26 * (y + 0.082), -1.0, 1.0);
        // The u coordinate is the angle about the y axis and runs from -2 to 2 over a full turn: a
        // vertex on +Z gets 0, one on +X gets -1. The v coordinate comes from the height: at the
        // base, y = -0.869322, the sine is about -0.992 and v is about 0.92. The clamp keeps asin
        // from returning NaN if the mesh tables are ever replaced by taller ones.
        vertices[static_cast<size_t>(k)].Set(QorVector(x, y, z, 1.0),
                                             QorVector(kMeshNormals[k][0], kMeshNormals[k][1], kMeshNormals[k][2], 0.0),
                                             static_cast<float>(-kTwoOverPi * std::atan2(x, z)),
                                             static_cast<float>(-kTwoOverPi * std::asin(height)), 0.5f);
    }
    auto& triangles = surface->GetTriangles();
    auto& faces = surface->GetFaces();
    for (int k = 0; k < kMeshTriangleCount; ++k) {
        const int32_t a = kMeshTriangles[k][0], b = kMeshTriangles[k][1], c = kMeshTriangles[k][2];
        // The corners are reversed here and in the face below. Both have to use the same order, or
        // a face and its triangle would wind in opposite directions.
        triangles[static_cast<size_t>(k)].Set(c, b, a);
        faces[static_cast<size_t>(k)].SetTriangle(c, b, a, k);
    }
    surface->UpdateMesh(0);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrTeapot::GetSaveSize(int flags) const {
    // The 4 is the record id, written as an int32 by Save.
    return QorChunk::kHeaderSize + GetModifierChunkSize() + 4;
}

int QorModifierCtrTeapot::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrTeapot::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorChunk::WriteInt32(buffer, offset, recordId);
}

int QorModifierCtrTeapot::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // Read into a local first, so recordId changes only once both the modifier chunk and the id
    // have been read.
    int32_t id = -1;
    if ((next = LoadModifierChunk(chunk, next)) < 0 || QorChunk::ReadInt32(chunk, next, id) < 0)
        return QOR_LOAD_FAILED;
    recordId = id;
    return header.end;
}
