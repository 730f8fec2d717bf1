/*
 * Turns the curves of a source node into a filled polygonal surface. The sourced base class
 * supplies the curve source and handles the chunk, while this class adds the fill options and the
 * record id. On a build the source is resolved through the modifier's node, the options are
 * gathered, the fill is triangulated into a mesh, and the mesh is finished into the surface. The
 * two sampling counts live in the source object and not here, yet are animated together with this
 * class's own options.
 */
#include "constructors/QorModifierCtrPlanarPoly.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorFill.h"
#include "constructors/QorConstructorParameters.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <array>

namespace {

constexpr int kPlanarPolyParameterCount = 6;
// The first two rows drive values inside the curve source, the other four this class's own
// members. The order must match PlanarPolyMembers.
constexpr QorConstructorParameter kPlanarPolyParameters[kPlanarPolyParameterCount] = {
    {"Uniform Samples", nullptr, QorController::kTypeInt, 2044, 2046, 3.0, 1024.0, 128.0},
    {"In-Between Samples", nullptr, QorController::kTypeInt, 2045, 2043, 0.0, 64.0, 4.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
    {"Segment Tessellator", nullptr, QorController::kTypeBool, 2118, 0, 0.0, 1.0, 0.0},
    {"Optimize Surface", nullptr, QorController::kTypeBool, 2000, 0, 0.0, 1.0, 1.0},
    {"Span Segments", nullptr, QorController::kTypeInt, 1999, 1998, 4.0, 128.0, 16.0},
};

std::array<QorControllerVariable, kPlanarPolyParameterCount> PlanarPolyMembers(QorModifierCtrPlanarPoly& m) {
    // Dereferenced without a test, so the first source must exist before this is called. The base
    // constructor, which is asked for one source, has run by then.
    QorCurveSource& source = *m.GetSource(QorModifierCtrSourced::kFirst);
    return {source.GetUniformCountField(),
            source.GetInBetweenCountField(),
            &m.flipNormals,
            &m.segmentTessellator,
            &m.optimizeSurface,
            &m.spanSegments};
}

// Lists only this class's own saved fields, 3 bytes and two int32 values, 11 bytes in the chunk's
// layout. The sampling counts are missing because the source has its own record in the chunk, and
// triangleCount because it is rebuilt.
std::array<QorControllerVariable, 5> PlanarPolyFields(const QorModifierCtrPlanarPoly& constant) {
    auto& m = const_cast<QorModifierCtrPlanarPoly&>(constant);
    return {&m.flipNormals, &m.segmentTessellator, &m.optimizeSurface, &m.spanSegments, &m.recordId};
}

} // namespace

QorModifierCtrPlanarPoly::QorModifierCtrPlanarPoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                   int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kClassName, kClassId, 1,
                            {QorSourcePickModes::kPolyPlanar}) {
    SetName(kDisplayName);
    // The same start values as in the first two table rows. They are set here because the counts
    // belong to the source and have no default in this class.
    GetSource(kFirst)->SetUniformCount(128);
    GetSource(kFirst)->SetInBetweenCount(4);
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, "Lathe Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kPlanarPolyParameters, PlanarPolyMembers(*this).data(),
                                        kPlanarPolyParameterCount);
}

QorModifier* QorModifierCtrPlanarPoly::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrPlanarPoly(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrPlanarPoly::BindParameters() {
    // The member list is made anew on each call, so the pointers into the source are the current
    // ones.
    QorConstructorParameters::BindTracks(GetAnimatable(), kPlanarPolyParameters, PlanarPolyMembers(*this).data(),
                                         kPlanarPolyParameterCount);
}

void QorModifierCtrPlanarPoly::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // Goes to the sourced base and not straight to QorModifier, so that the base can handle the
    // source, which the field list below does not cover.
    QorModifierCtrSourced::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrPlanarPoly*>(&other)) {
        QorConstructorFields::Copy(PlanarPolyFields(*this), PlanarPolyFields(*source));
        // Copied by hand as it is not in the field list. It keeps the copy's count in step with
        // the source until the copy is built itself.
        triangleCount = source->triangleCount;
    }
}

QorModifier* QorModifierCtrPlanarPoly::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrPlanarPoly(owner, GetDescriptor(), creationFlag);
    // Overwrites the constructor's start values, and any record id it made, with those of this
    // modifier.
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrPlanarPoly::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurveSource& source = *GetSource(kFirst);
    const QorWorldNode* node = GetNode();
    // Without a node there is nothing to look the source up from, so the curves are null and the
    // matrix is the identity. The build still goes on and the object still gets its surface.
    const QorCurves* curves = node != nullptr ? source.GetSourceCurves(*node) : nullptr;
    const QorMatrix matrix = node != nullptr ? source.GetSourceMatrix(*node) : MatrixIdentity();
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    // Ties the surface to the record named in the constructor, or to the one that was loaded or
    // copied.
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    // The flags are stored as bytes for the tracks and the chunk; here any value but 0 counts as
    // on.
    QorConstructorFill::Options options;
    options.segmentTessellator = segmentTessellator != 0;
    options.optimize = optimizeSurface != 0;
    options.spanSegments = spanSegments;
    options.flip = flipNormals != 0;
    QorConstructorFill::Fill fill;
    // Build fills the mesh and returns the count that GetTriangleCount reports, so the count is
    // only as recent as the last Modify and is not refreshed by Load.
    triangleCount = QorConstructorFill::Build(curves, source, matrix, options, fill);
    // The segment tessellator's triangles share no points: the merge joins them.
    fill.mesh.Finish(*surface, options.segmentTessellator, true);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrPlanarPoly::GetSaveSize(int flags) const {
    // Size, Save and Load pass the same field list to the base class, which keeps the three in
    // agreement. A field added to the list reaches all of them, and CopyFrom too.
    return GetChunkSize(PlanarPolyFields(*this));
}

int QorModifierCtrPlanarPoly::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, PlanarPolyFields(*this));
}

int QorModifierCtrPlanarPoly::Load(const QorLoadBuffer& buffer, int offset) {
    // The list holds pointers to this object's members, so the values are loaded in place.
    return LoadChunk(buffer, offset, PlanarPolyFields(*this));
}
