/*
 * Blends the surfaces of several source objects, point by point, into a new object. Modify checks
 * that the sources agree in surface count, kind and size, copies each polygonal or NURBS surface
 * of source 0 as a template and overwrites its points with weighted sums over the sources. The
 * modifier also keeps one surface record id per surface of source 0; edits to the source list and
 * a changed surface count cause these records to be rebuilt. The ids are saved in the middle part
 * of the chunk and pass through a staging list while loading.
 */
#include "constructors/QorModifierCtrMorphObjects.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorMorph.h"
#include "constructors/QorConstructorParameters.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <array>
#include <utility>

namespace {

constexpr int kMorphObjectsParameterCount = 3;
constexpr QorConstructorParameter kMorphObjectsParameters[kMorphObjectsParameterCount] = {
    {"Morph Value", nullptr, QorController::kTypeDouble, 2358, 2359, 0.0, 1000.0, 0.0},
    {"Smooth", nullptr, QorController::kTypeBool, 1178, 0, 0.0, 1.0, 0.0},
    {"Use World Coordinates", nullptr, QorController::kTypeBool, 2357, 0, 0.0, 1.0, 0.0},
};

// One list for tracks, copying and the chunk, so its order must fit both the parameter table and
// the saved layout. The surface ids are not in it; they travel through the middle functions.
std::array<QorControllerVariable, kMorphObjectsParameterCount>
MorphObjectsFields(const QorModifierCtrMorphObjects& constant) {
    auto& m = const_cast<QorModifierCtrMorphObjects&>(constant);
    return {&m.morphValue, &m.smooth, &m.useWorldCoordinates};
}

// Vertices of a polygonal surface, control points of a NURBS surface, none for the other kinds.
int32_t SizeOf(const QorSurface& surface) {
    if (const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(&surface))
        return mesh->GetVertexCount();
    if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(&surface))
        return nurbs->GetControlPointCount();
    // Two surfaces of the same other kind therefore compare as equal in size and pass the check;
    // Modify has no branch for them and adds nothing to the result.
    return 0;
}

// The reason the objects cannot be blended, "" when the reasons were posted one per surface, or
// null when they can.
const char* CheckObjectSources(QorModifierContext& context, const std::vector<const QorObject*>& sources,
                               const QorWorldNode* node) {
    // The empty test guards sources[0] and the null test guards every later dereference, so both
    // must stay ahead of the count tests.
    if (sources.empty())
        return "Not enought source objects";
    for (const QorObject* object : sources)
        if (object == nullptr)
            return "Deleted source object";
    const QorObject& first = *sources[0];
    if (first.GetSurfaceCount() < 1)
        return "Object with no surfaces";
    for (const QorObject* object : sources)
        if (object->GetSurfaceCount() != first.GetSurfaceCount())
            return "Surface Count Mismatch";
    bool failed = false;
    // At most one message is posted per surface, because the break ends only the loop over sources
    // and the next surface is still examined.
    for (int s = 0; s < first.GetSurfaceCount(); ++s) {
        const QorSurface& a = *first.GetSurface(s);
        for (size_t i = 1; i < sources.size(); ++i) {
            const QorSurface& b = *sources[i]->GetSurface(s);
            // Kind is compared before size, so sizes are only weighed within one kind. Modify
            // relies on this when it casts the other sources' surfaces to the type found in source
            // 0 and reads them with source 0's indices.
            const char* reason = a.GetKind() != b.GetKind() ? "Surface Type Mismatch"
                                 : SizeOf(a) != SizeOf(b)   ? "Vertices/Control Points Mismatch"
                                                            : nullptr;
            if (reason != nullptr) {
                QorConstructorMorph::PostFailure(context, node, reason);
                failed = true;
                break;
            }
        }
    }
    return failed ? "" : nullptr;
}

// Carries one point in and out of Blend. Mesh vertices pass 0 as weight and NURBS control points
// pass an empty normal, and the caller ignores the part it did not supply.
struct Blended {
    QorVector position;
    QorVector normal;
    double weight;
};

// One point of every source, through its matrix, blended by the weights.
template <typename PointOf>
Blended Blend(const QorKeyBlend::Weights& weights, const std::vector<QorMatrix>& matrices, PointOf pointOf) {
    // The sums start at zero, and the fourth components are preset to 1 for a position and 0 for a
    // direction because the loop adds only x, y and z.
    Blended b{QorVector(0.0, 0.0, 0.0, 1.0), QorVector(0.0, 0.0, 0.0, 0.0), 0.0};
    for (const QorKeyBlend::Term& term : weights.terms) {
        const auto index = static_cast<size_t>(term.index);
        // A copy, so setting the fourth components does not touch the source surface.
        Blended p = pointOf(index);
        // With 1 the matrix's translation moves the position; with 0 it leaves the normal's
        // direction alone.
        p.position.w = 1.0;
        p.normal.w = 0.0;
        const QorVector at = QorMatrix::Transform(matrices[index], p.position);
        const QorVector n = QorMatrix::Transform(matrices[index], p.normal);
        b.position.x += term.weight * at.x;
        b.position.y += term.weight * at.y;
        b.position.z += term.weight * at.z;
        // Sums of unit normals get shorter: half of (1, 0, 0) plus half of (0, 1, 0) is (0.5, 0.5,
        // 0), about 0.707 long, and the normalization below brings it back to length 1.
        b.normal.x += term.weight * n.x;
        b.normal.y += term.weight * n.y;
        b.normal.z += term.weight * n.z;
        b.weight += term.weight * p.weight;
    }
    // A fitted normal is kept as it comes; a mean of unit normals is made unit again.
    if (!weights.fitted)
        b.normal = b.normal.Normalized();
    return b;
}

} // namespace

QorModifierCtrMorphObjects::QorModifierCtrMorphObjects(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                       int32_t creationFlag)
    : QorModifierCtrSourceList(owner, descriptor, creationFlag, kClassName, kClassId, 0, QorWorldNode::kKindObject,
                               {{QorSourcePickModes::kMorphObjectReplace, kPickReplace},
                                {QorSourcePickModes::kMorphObjectAppend, kPickAppend}}) {
    // No surface record is made at construction, since their number and kinds depend on source 0,
    // which is not known yet.
    SetName(kDisplayName);
    QorConstructorParameters::AddTracks(GetAnimatable(), kMorphObjectsParameters, MorphObjectsFields(*this).data(),
                                        kMorphObjectsParameterCount);
}

QorModifier* QorModifierCtrMorphObjects::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrMorphObjects(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrMorphObjects::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kMorphObjectsParameters, MorphObjectsFields(*this).data(),
                                         kMorphObjectsParameterCount);
}

void QorModifierCtrMorphObjects::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourceList::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrMorphObjects*>(&other)) {
        QorConstructorFields::Copy(MorphObjectsFields(*this), MorphObjectsFields(*source));
        // Copies the ids only and creates no records, so the copy holds the same id values as its
        // source. The staging list readIds_ is left out because it matters only during a load.
        surfaceInfoIds_ = source->surfaceInfoIds_;
    }
}

QorModifier* QorModifierCtrMorphObjects::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrMorphObjects(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Records follow source 0, so only the addition that brings the list to one entry rebuilds them.
// Passing quiet adds the source without touching the records.
QorCurveSource* QorModifierCtrMorphObjects::AddSource(int32_t nodeId, bool quiet) {
    QorCurveSource* source = QorModifierCtrSourceList::AddSource(nodeId);
    if (GetSourceCount() == 1 && !quiet)
        RebuildSurfaceInfos();
    return source;
}

void QorModifierCtrMorphObjects::OnSourceAdded(int index) {
    // Later sources only supply points to blend and do not change the surface list.
    if (index == 0)
        RebuildSurfaceInfos();
}

bool QorModifierCtrMorphObjects::RemoveSource(int index) {
    if (!QorModifierCtrSourceList::RemoveSource(index))
        return false;
    // An emptied list makes the rebuild stop after clearing the old records and ids. While sources
    // remain the records are kept, and Modify rebuilds them if the surface count no longer fits.
    if (GetSourceCount() == 0)
        RebuildSurfaceInfos();
    return true;
}

// Replaces the node's surface records with one per surface of source 0 and stores their ids in
// surface order, so that entry s belongs to surface s. Without a record list, a node, a source or
// a resolvable source object it ends with no ids.
void QorModifierCtrMorphObjects::RebuildSurfaceInfos() {
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    // RemoveAll empties the node's whole list, so it is called only if this modifier already holds
    // ids. The test must come before the ids are cleared.
    if (records != nullptr && !surfaceInfoIds_.empty())
        records->RemoveAll();
    // Cleared ahead of the early returns, so no id of a removed record is left behind.
    surfaceInfoIds_.clear();
    const QorWorldNode* node = GetNode();
    if (records == nullptr || node == nullptr || GetSourceCount() == 0)
        return;
    const QorObject* object = GetSource(0)->GetSourceObject(*node);
    const QorWorldNode* source = GetSource(0)->GetSourceNode(*node);
    if (object == nullptr || source == nullptr)
        return;
    for (int s = 0; s < object->GetSurfaceCount(); ++s) {
        const QorSurface* surface = object->GetSurface(s);
        // The name is looked up in the source node's own records, because the surface's id refers
        // to that node and not to this one. A surface without a record there is named after its
        // kind.
        const QorSurfaceInfo* record =
            const_cast<QorWorldNode*>(source)->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId());
        const QorString name = record != nullptr ? record->GetName() : surface->GetKindName();
        surfaceInfoIds_.push_back(records->Add(new QorSurfaceInfo(records, surface->GetKind(), name)));
    }
}

void QorModifierCtrMorphObjects::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    const QorWorldNode* owner = GetNode();
    std::vector<const QorObject*> sources;
    // A null entry keeps the index equal to the list position and is reported by the check as a
    // deleted source.
    for (int i = 0; i < GetSourceCount(); ++i)
        sources.push_back(owner != nullptr ? GetSource(i)->GetSourceObject(*owner) : nullptr);
    const char* reason = CheckObjectSources(context, sources, owner);
    if (reason != nullptr) {
        if (*reason != '\0')
            QorConstructorMorph::PostFailure(context, owner, reason);
        // The failure path also finishes the object, so the context gets an empty object instead
        // of none.
        QorConstructorParameters::FinishObject(context, object, 0);
        return;
    }
    const QorObject& first = *sources[0];
    // Catches a source 0 that gained or lost surfaces since the ids were made: going from two
    // surfaces to three triggers a rebuild here. A change that keeps the count does not.
    if (static_cast<size_t>(first.GetSurfaceCount()) != surfaceInfoIds_.size())
        RebuildSurfaceInfos();
    // Both results are indexed by source, in the same order as sources.
    const std::vector<QorMatrix> matrices = QorConstructorMorph::Matrices(*this, useWorldCoordinates != 0);
    const QorKeyBlend::Weights weights = QorConstructorMorph::Weights(*this, morphValue, smooth != 0);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    for (int s = 0; s < first.GetSurfaceCount(); ++s) {
        // The id falls back to -1 if the rebuild could not provide one, for example when the node
        // has no record list.
        const int32_t id =
            static_cast<size_t>(s) < surfaceInfoIds_.size() ? surfaceInfoIds_[static_cast<size_t>(s)] : -1;
        if (const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(first.GetSurface(s))) {
            auto* surface = new QorSurfacePolygonal(records);
            // Brings over everything that is not blended, such as the polygons. The id is set
            // after this copy so that the one from this modifier's list is what remains.
            surface->CopyFrom(*mesh);
            surface->SetSurfaceInfoId(id);
            std::vector<QorPolyVertex>& vertices = surface->GetVertices();
            // Index v is valid in every source because the check compared the vertex counts.
            for (size_t v = 0; v < vertices.size(); ++v) {
                const Blended b = Blend(weights, matrices, [&](size_t source) {
                    const QorPolyVertex& p =
                        static_cast<const QorSurfacePolygonal*>(sources[source]->GetSurface(s))->GetVertices()[v];
                    return Blended{p.position, p.normal, 0.0};
                });
                vertices[v].position = b.position;
                vertices[v].normal = b.normal;
            }
            // Must follow the loop, as it works on the blended vertices; the same holds for the
            // tessellation in the NURBS branch.
            surface->UpdateMesh(0);
            object->AddSurface(surface);
        } else if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(first.GetSurface(s))) {
            auto* surface = new QorSurfaceNURBS(records);
            surface->CopyFrom(*nurbs);
            surface->SetSurfaceInfoId(id);
            // Control points are matched by their index over the whole surface, not per patch, and
            // the total count was checked for each source.
            for (int32_t c = 0; c < surface->GetControlPointCount(); ++c) {
                const Blended b = Blend(weights, matrices, [&](size_t source) {
                    const QorControlPoint& p =
                        *static_cast<const QorSurfaceNURBS*>(sources[source]->GetSurface(s))->GetControlPoint(c);
                    return Blended{p.GetPosition(), QorVector(), p.weight};
                });
                surface->GetControlPoint(c)->SetPositionWeight(b.position, b.weight);
            }
            const int32_t steps = surface->GetDisplaySteps();
            for (int p = 0; p < surface->GetPatchCount(); ++p) {
                // The patches were copied from source 0, so their tessellation has to be redone
                // for the moved control points. Knots are built in both directions first because
                // evaluating the patch depends on them.
                surface->GetPatch(p)->BuildKnotsU();
                surface->GetPatch(p)->BuildKnotsV();
                surface->GetPatch(p)->Tessellate(steps);
            }
            object->AddSurface(surface);
        }
    }
    QorConstructorParameters::FinishObject(context, object, 0);
}

// Must equal what SaveMiddle writes: four bytes for the count and four per id, so three ids take
// 16 bytes.
int32_t QorModifierCtrMorphObjects::GetMiddleSize() const {
    return 4 + 4 * static_cast<int32_t>(surfaceInfoIds_.size());
}

int QorModifierCtrMorphObjects::SaveMiddle(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteInt32(buffer, offset, static_cast<int32_t>(surfaceInfoIds_.size()));
    for (int32_t id : surfaceInfoIds_)
        offset = QorChunk::WriteInt32(buffer, offset, id);
    return offset;
}

// Reads into readIds_ and leaves surfaceInfoIds_ alone, so a chunk that breaks off halfway does
// not disturb the current ids. The next read overwrites whatever a failed one left in the staging
// list.
int QorModifierCtrMorphObjects::ReadMiddle(const QorLoadBuffer& buffer, int offset) {
    int32_t count = 0;
    // A negative offset signals failure and is tested before count is used to size the list.
    if ((offset = QorChunk::ReadCount(buffer, offset, count, 4)) < 0)
        return QOR_LOAD_FAILED;
    readIds_.assign(static_cast<size_t>(count), -1);
    for (int32_t& id : readIds_)
        if ((offset = QorChunk::ReadInt32(buffer, offset, id)) < 0)
            return QOR_LOAD_FAILED;
    return offset;
}

// Takes over the staged ids, so it belongs after a successful ReadMiddle; called without one it
// would leave the modifier with no ids. The clear gives the moved-from vector a defined, empty
// state.
void QorModifierCtrMorphObjects::CommitMiddle() {
    surfaceInfoIds_ = std::move(readIds_);
    readIds_.clear();
}

int32_t QorModifierCtrMorphObjects::GetSaveSize(int flags) const {
    return GetChunkSize(MorphObjectsFields(*this));
}

int QorModifierCtrMorphObjects::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, MorphObjectsFields(*this));
}

// Uses the same field list as GetSaveSize and Save, which keeps reading in step with the written
// order.
int QorModifierCtrMorphObjects::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, MorphObjectsFields(*this));
}
