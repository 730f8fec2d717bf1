/*
 * Builds one polygonal mesh from the curves of a source node, sweeping a bevel profile along each
 * curve. Modify checks the expected vertex count, then turns every band with at least two samples
 * into a grid of vertices joined by quads, and allocates the surface's mesh only once all bands
 * are gathered. The other methods connect the members to animation tracks, copying and the saved
 * chunk. They rely on two member lists whose order matters: one matches the parameter table, the
 * other the chunk.
 */
#include "constructors/QorModifierCtrBevelPoly.h"

#include "constructors/QorConstructorBevel.h"
#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorSweep.h"
#include "constructors/QorSourceSamples.h"
#include "scene/QorCurve.h"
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

constexpr int kBevelPolyParameterCount = 11;
// The rows are paired by index with BevelPolyMembers. Swapping two rows here alone would attach a
// track to the wrong variable.
constexpr QorConstructorParameter kBevelPolyParameters[kBevelPolyParameterCount] = {
    {"Uniform Samples", nullptr, QorController::kTypeInt, 2044, 2046, 3.0, 512.0, 16.0},
    {"In-Between Samples", nullptr, QorController::kTypeInt, 2045, 2043, 0.0, 64.0, 1.0},
    {"Extrude Segments", nullptr, QorController::kTypeInt, 2033, 2037, 0.0, 64.0, 0.0},
    {"Cap Segments", nullptr, QorController::kTypeInt, 1244, 1588, 0.0, 64.0, 0.0},
    {"Bevel Width", nullptr, QorController::kTypeDouble, 2034, 1786, -10000.0, 10000.0, 0.1},
    {"Bevel Depth", nullptr, QorController::kTypeDouble, 2035, 2028, -10000.0, 10000.0, 0.2},
    {"Bevel Extrude Depth", nullptr, QorController::kTypeDouble, 2036, 2029, -10000.0, 10000.0, 0.1},
    {"Top Side", nullptr, QorController::kTypeBool, 2030, 0, 0.0, 1.0, 1.0},
    {"Bottom Side", nullptr, QorController::kTypeBool, 2031, 0, 0.0, 1.0, 1.0},
    {"Weld Seams", nullptr, QorController::kTypeBool, 1721, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
};

// Must list the variables in table order. The first two come from the curve source, which holds
// the sample counts itself.
std::array<QorControllerVariable, kBevelPolyParameterCount> BevelPolyMembers(QorModifierCtrBevelPoly& m) {
    QorCurveSource& source = *m.GetSource(QorModifierCtrSourced::kFirst);
    return {source.GetUniformCountField(),
            source.GetInBetweenCountField(),
            &m.extrudeSegments,
            &m.capSegments,
            &m.bevelWidth,
            &m.bevelDepth,
            &m.bevelExtrudeDepth,
            &m.topSide,
            &m.bottomSide,
            &m.weldSeams,
            &m.flipNormals};
}

// Order and types here fix what Save writes and Load expects, so a change makes existing chunks
// read differently. Profile shape, surface position and record id are stored and copied but have
// no track. The const_cast exists because one list serves both const readers and the writing Load
// and CopyFrom.
std::array<QorControllerVariable, 12> BevelPolyFields(const QorModifierCtrBevelPoly& constant) {
    auto& m = const_cast<QorModifierCtrBevelPoly&>(constant);
    return {&m.extrudeSegments, &m.capSegments, &m.bevelWidth,  &m.bevelDepth,   &m.bevelExtrudeDepth, &m.topSide,
            &m.bottomSide,      &m.weldSeams,   &m.flipNormals, &m.profileShape, &m.surfacePosition,   &m.recordId};
}

} // namespace

QorModifierCtrBevelPoly::QorModifierCtrBevelPoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                 int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kPickClassName, kClassId, 1,
                            {QorSourcePickModes::kPolyBevel}) {
    SetName(kDisplayName);
    // Other flags leave recordId at -1, to be filled by CopyFrom or Load, so no additional record
    // is made for them.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, "Bevel Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kBevelPolyParameters, BevelPolyMembers(*this).data(),
                                        kBevelPolyParameterCount);
}

QorModifier* QorModifierCtrBevelPoly::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrBevelPoly(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Repeats the constructor's pairing of table and members, using this object's own addresses.
void QorModifierCtrBevelPoly::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kBevelPolyParameters, BevelPolyMembers(*this).data(),
                                         kBevelPolyParameterCount);
}

// Self-copy is a no-op. For a modifier of a different class only the base's share is taken over,
// as the cast below yields null.
void QorModifierCtrBevelPoly::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourced::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrBevelPoly*>(&other))
        QorConstructorFields::Copy(BevelPolyFields(*this), BevelPolyFields(*source));
}

// The copied fields include recordId, so the clone ends up with its source's record id whatever
// the constructor set.
QorModifier* QorModifierCtrBevelPoly::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrBevelPoly(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Without a node there are no curves and the matrix is the identity; the steps below then run on
// an empty list and the object is finished with an empty surface.
void QorModifierCtrBevelPoly::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurveSource& source = *GetSource(kFirst);
    const QorWorldNode* node = GetNode();
    const QorCurves* curves = node != nullptr ? source.GetSourceCurves(*node) : nullptr;
    const QorMatrix matrix = node != nullptr ? source.GetSourceMatrix(*node) : MatrixIdentity();
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    // The depths go in as they are, with no minimum: a depth of zero merely places rows of
    // vertices on each other.
    const QorConstructorBevel::Settings settings{extrudeSegments, capSegments,       bevelWidth,
                                                 bevelDepth,      bevelExtrudeDepth, topSide != 0,
                                                 bottomSide != 0, profileShape,      surfacePosition};
    std::vector<const QorCurve*> list = QorConstructorSweep::CurvesOf(curves);
    const int64_t most = QorSourceSamples::MaxSampleCount(source, list);
    // Estimates the total as curves times the largest sample count times profile points, in 64
    // bits. For example, 20 curves of 513 samples and 500 profile points give 5130000, above the
    // limit of 4194304. An empty list gives 0 and passes.
    if (static_cast<int64_t>(list.size()) * most * QorConstructorBevel::ProfileCount(settings) >
        QorConstructorSweep::kMaxVertices) {
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The bevel has too many segments to be built.");
        // Clearing the list keeps one path to the end, so the object is finished after a refusal
        // too.
        list.clear();
    }

    QorConstructorSweep::MeshBuilder mesh;
    for (const QorCurve* curve : list) {
        const QorConstructorBevel::Band band = QorConstructorBevel::BuildBand(source, *curve, matrix, settings);
        if (band.samples < 2)
            continue;
        const int32_t q = band.profilePoints;
        // Vertex indices count across the whole mesh, so each band's quads need the number of
        // vertices added before it.
        const int32_t first = mesh.GetVertexCount();
        // Vertices go in sample by sample, q per sample, which is the order the index arithmetic
        // below depends on.
        for (int32_t k = 0; k < band.samples; ++k)
            for (int32_t p = 0; p < q; ++p)
                mesh.AddVertex(band.points[static_cast<size_t>(k) * static_cast<size_t>(q) + static_cast<size_t>(p)],
                               static_cast<float>(static_cast<double>(p) / q),
                               static_cast<float>(band.parameters[static_cast<size_t>(k)]));
        // Both loops stop one short, because each quad reaches to the next sample and the next
        // profile point. Nothing is joined from the last back to the first, so a single profile
        // point yields no quads.
        for (int32_t k = 0; k + 1 < band.samples; ++k) {
            for (int32_t p = 0; p + 1 < q; ++p) {
                // With first = 0, q = 4, k = 1 and p = 2, a is 6 and the quad is 6, 7, 11, 10: two
                // points on this sample, then the matching two on the next in reverse, keeping the
                // corners in ring order.
                const int32_t a = first + k * q + p;
                mesh.AddQuad(a, a + 1, a + q + 1, a + q, flipNormals != 0);
            }
        }
    }
    // Called once for all curves, so welding works on the vertices of all bands together, not band
    // by band.
    mesh.Finish(*surface, weldSeams != 0);
    QorConstructorParameters::FinishObject(context, object, 0);
}

// Size, Save and Load share one field list; a field added there reaches all three.
int32_t QorModifierCtrBevelPoly::GetSaveSize(int flags) const {
    return GetChunkSize(BevelPolyFields(*this));
}

int QorModifierCtrBevelPoly::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, BevelPolyFields(*this));
}

// Restores recordId from the chunk, replacing the value set at construction.
int QorModifierCtrBevelPoly::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, BevelPolyFields(*this));
}
