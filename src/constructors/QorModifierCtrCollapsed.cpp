/*
 * Holds a finished resource, an Object or Curves, as the frozen result of a collapsed stack and
 * hands out a copy of it on each evaluation. Modify normally copies the whole resource, but after
 * ReuseUnchangedCopiesOnce it may carry surfaces over from its previous result, provided the last*
 * members prove that result is still its own. The held resource arrives by SetResource, CopyFrom,
 * Load or one of the quick edit builders, which make simple starter meshes from constant tables.
 * The names of the collapsed modifiers travel along and are copied and saved with it.
 */
#include "constructors/QorModifierCtrCollapsed.h"

#include "constructors/QorConstructorParameters.h"
#include "core/QorMatrix.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCurves.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace {

// The least a stored name can take: its four-byte length, with no characters after it. Load passes
// it to ReadCount as the smallest size of an entry.
constexpr int32_t kMinNameSize = 4;

// The volume of a resource's default surface from its box under the identity, keeping its type.
void RefreshVolume(QorSurfaceGeneric* generic, const QorBoundingBox& box) {
    if (generic == nullptr)
        return;
    if (QorBoundingVolume* volume = generic->GetBoundingVolume())
        volume->SetFromBox(volume->GetType(), box);
}

// Describes a starter mesh by pointers into constant tables. With quads present, quad i must be
// covered by triangles 2 * i and 2 * i + 1; with quadCount 0 each triangle becomes a face of its
// own.
struct QuickEditMesh {
    const char* record;
    int vertexCount;
    const double (*positions)[3];
    int triangleCount;
    const int32_t (*triangles)[3];
    int quadCount;
    const int32_t (*quads)[4];
    bool computeNormals;
};

// The winding is such that the cross product of a triangle's first two edges points away from the
// visible side. For triangle 0, 1, 3 the edges (1, 0, 0) and (1, 0, 1) give (0, -1, 0), while the
// plane's normals are (0, 1, 0). The solids below follow the same rule, so their products point
// inwards.
constexpr double kPlanePositions[4][3] = {{-0.5, 0, -0.5}, {0.5, 0, -0.5}, {-0.5, 0, 0.5}, {0.5, 0, 0.5}};
constexpr int32_t kPlaneTriangles[2][3] = {{0, 1, 3}, {3, 2, 0}};
constexpr int32_t kPlaneQuads[1][4] = {{0, 1, 3, 2}};
// A regular tetrahedron with edges of about 1, its base on y = 0. From the top to corner 1 the
// squares are 0.25 + 0.666 + 0.084, which is 1 to three digits.
constexpr double kTetraPositions[4][3] = {{0, 0.816, 0.289}, {-0.5, 0, 0}, {0.5, 0, 0}, {0, 0, 0.866}};
constexpr int32_t kTetraTriangles[4][3] = {{2, 0, 1}, {3, 0, 2}, {1, 0, 3}, {1, 3, 2}};
constexpr double kCubePositions[8][3] = {{-0.5, 0.5, -0.5},  {0.5, 0.5, -0.5},  {-0.5, 0.5, 0.5},  {0.5, 0.5, 0.5},
                                         {-0.5, -0.5, -0.5}, {0.5, -0.5, -0.5}, {-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}};
constexpr int32_t kCubeTriangles[12][3] = {{0, 1, 3}, {3, 2, 0}, {4, 6, 7}, {7, 5, 4}, {0, 2, 6}, {6, 4, 0},
                                           {3, 1, 5}, {5, 7, 3}, {2, 3, 7}, {7, 6, 2}, {0, 4, 5}, {5, 1, 0}};
// The order must match kCubeTriangles. Quad 3, for instance, is 3, 1, 5, 7 and its triangles 6 and
// 7 are 3, 1, 5 and 5, 7, 3.
constexpr int32_t kCubeQuads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                                      {3, 1, 5, 7}, {2, 3, 7, 6}, {0, 4, 5, 1}};

constexpr QuickEditMesh kQuickPlane{"Quick Edit Plane", 4, kPlanePositions, 2, kPlaneTriangles, 1, kPlaneQuads, false};
constexpr QuickEditMesh kQuickTetrahedron{"Quick Edit Tetrahedron", 4, kTetraPositions, 4,
                                          kTetraTriangles,          0, nullptr,         true};
constexpr QuickEditMesh kQuickCube{"Quick Edit Cube", 8, kCubePositions, 12, kCubeTriangles, 6, kCubeQuads, true};

} // namespace

QorModifierCtrCollapsed::QorModifierCtrCollapsed(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                 int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
}

QorModifier* QorModifierCtrCollapsed::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrCollapsed(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Null for a constructor without a stack, so callers test the result before filing or finding
// anything.
QorResourceManager* QorModifierCtrCollapsed::GetManager() const {
    return GetStack() != nullptr ? GetStack()->GetResourceManager() : nullptr;
}

QorResource* QorModifierCtrCollapsed::SetResource(QorResource* resource) {
    resource_.Take(*this, resource);
    return resource;
}

// The persistent flag is cleared while the resource can still be reached; after Hold the pointer
// here is gone.
void QorModifierCtrCollapsed::TakeOutResource() {
    if (QorResource* held = resource_.Get())
        held->SetPersistent(false);
    resource_.Hold(*this, nullptr, false);
}

// An index outside the list gives an empty string, not an error.
QorString QorModifierCtrCollapsed::GetCollapsedName(int index) const {
    return index >= 0 && index < GetCollapsedCount() ? names_[static_cast<size_t>(index)] : QorString();
}

void QorModifierCtrCollapsed::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    const auto* source = dynamic_cast<const QorModifierCtrCollapsed*>(&other);
    if (source == nullptr)
        return;
    // Without a manager the copy of the resource is left out and only the base part and the names
    // are taken over.
    QorResourceManager* manager = GetManager();
    if (const QorResource* held = source->GetResource(); held != nullptr && manager != nullptr) {
        // The copy belongs to this constructor's node when there is one; otherwise it keeps the
        // owner of the original.
        const int32_t nodeId = GetNode() != nullptr ? GetNode()->GetId() : held->GetOwnerNodeId();
        if (QorResource* copy = held->Clone(nodeId)) {
            manager->Add(copy);
            try {
                SetResource(copy);
            } catch (...) {
                // Held by no one, the copy leaves the scene it was filed in.
                manager->Remove(copy->GetId());
                throw;
            }
            // Linking comes after the copy has been filed and held. Curves need no such step.
            if (auto* object = dynamic_cast<QorObject*>(copy))
                object->LinkSurfacesToNode();
        }
    }
    for (const QorString& name : source->names_)
        names_.push_back(name);
}

QorModifier* QorModifierCtrCollapsed::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrCollapsed(owner, GetDescriptor(), creationFlag);
    try {
        copy->CopyFrom(*this);
    } catch (...) {
        // A copy that runs out of memory takes the resource it filed with it.
        copy->AddRef();
        copy->Release();
        throw;
    }
    return copy;
}

void QorModifierCtrCollapsed::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    // The permission is used up before any return below, so it covers one evaluation even when
    // that evaluation produces nothing.
    const bool reuse = reuseArmed_;
    reuseArmed_ = false;
    const QorResource* held = GetResource();
    // The previous result counts only while it is still the one this constructor made of the
    // same held resource.
    const QorResource* previous = context.GetOutput();
    // The id is compared as well as the address, because a new resource may be allocated where a
    // deleted one stood.
    const bool ours = reuse && previous != nullptr && previous == lastResult_ && previous->GetId() == lastResultId_ &&
                      held == lastHeld_;
    // Cleared ahead of the early returns: a run that fails must not leave a result the next one
    // could take for its own.
    lastResult_ = nullptr;
    if (held == nullptr)
        return;
    const auto* heldObject = dynamic_cast<const QorObject*>(held);
    // Only an Object can reuse surfaces; Curves are cloned whole. The previous result is read
    // here, before SetResult puts the new one in its place.
    QorResource* copy = heldObject != nullptr ? CopyHeldObject(*heldObject, ours ? previous : nullptr)
                                              : held->Clone(held->GetOwnerNodeId());
    if (copy == nullptr)
        return;
    context.SetResult(copy);
    // Goes on only if the context really shows the copy as its output. Otherwise the pointer is
    // neither used further nor remembered.
    if (context.GetOutput() != copy)
        return;
    // These three are what the next armed run compares against, so they are set together and only
    // for an accepted result.
    lastResult_ = copy;
    lastResultId_ = copy->GetId();
    lastHeld_ = held;
    if (auto* object = dynamic_cast<QorObject*>(copy)) {
        object->LinkSurfacesToNode();
        // The step count comes from the node's properties, not from the held resource, so each
        // NURBS patch is tessellated again, including those of surfaces carried over.
        const int32_t steps = QorNodePropertiesObject::GetNURBSStepsOf(context.GetNode());
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            auto* nurbs = dynamic_cast<QorSurfaceNURBS*>(object->GetSurface(i));
            if (nurbs == nullptr)
                continue;
            for (int p = 0; p < nurbs->GetPatchCount(); ++p)
                if (QorNURBSPatch* patch = nurbs->GetPatch(p))
                    patch->Tessellate(steps);
        }
        RefreshVolume(object->GetGenericSurface(), object->GetBoundingBox(MatrixIdentity()));
    } else if (auto* curves = dynamic_cast<QorCurves*>(copy)) {
        RefreshVolume(curves->GetGenericSurface(), curves->GetBoundingBox(MatrixIdentity()));
    }
}

// Arms the next Modify. The caller must name each surface record whose contents changed; a surface
// whose record is left out may be shown from its old copy.
void QorModifierCtrCollapsed::ReuseUnchangedCopiesOnce(std::unordered_set<int32_t> changedRecordIds) {
    reuseArmed_ = true;
    changedRecordIds_ = std::move(changedRecordIds);
}

// Withdraws a permission that no Modify has used, and drops the ids that came with it.
void QorModifierCtrCollapsed::EndReuse() {
    reuseArmed_ = false;
    changedRecordIds_.clear();
}

// Builds the new object surface by surface, in held order, taking a surface from the previous
// result where it still fits and copying it otherwise. With a null previous, each surface is
// copied.
QorResource* QorModifierCtrCollapsed::CopyHeldObject(const QorObject& held, const QorResource* previous) {
    // The previous result's copies, by the held surface they came from, when that result still
    // holds as many surfaces as it was made with.
    std::unordered_map<const QorSurface*, QorSurface*> copies;
    const auto* result = dynamic_cast<const QorObject*>(previous);
    if (result != nullptr && result->GetSurfaceCount() == static_cast<int32_t>(lastSources_.size())) {
        copies.reserve(lastSources_.size());
        // lastSources_ runs parallel to the surfaces of the last result, so index i links a copy
        // to its origin. The old origin pointers serve only as lookup keys and are not followed,
        // since those surfaces may be gone.
        for (int i = 0; i < result->GetSurfaceCount(); ++i)
            copies.emplace(lastSources_[static_cast<size_t>(i)], result->GetSurface(i));
    }
    // Taken into a local so the ids count for this run alone. The clear is needed because a
    // moved-from set is valid but not guaranteed empty.
    std::unordered_set<int32_t> changed = std::move(changedRecordIds_);
    changedRecordIds_.clear();

    QorObject* copy = held.CloneEmpty(held.GetOwnerNodeId());
    QorSurfaceInfoList* list = copy->GetNode() != nullptr ? &copy->GetNode()->GetSurfaceInfos() : nullptr;
    lastSources_.clear();
    lastSources_.reserve(static_cast<size_t>(held.GetSurfaceCount()));
    for (int i = 0; i < held.GetSurfaceCount(); ++i) {
        const QorSurface* source = held.GetSurface(i);
        const auto at = copies.find(source);
        QorSurface* made = nullptr;
        // Kind and record id must still agree and the record must not be listed as changed. With
        // held surfaces on records 5 and 7 and changed = {7}, the first is carried over and the
        // second copied anew.
        if (at != copies.end() && at->second->GetKind() == source->GetKind() &&
            at->second->GetSurfaceInfoId() == source->GetSurfaceInfoId() &&
            changed.count(source->GetSurfaceInfoId()) == 0) {
            made = at->second;
            // Handed on once: a surface held twice is copied the second time.
            copies.erase(at);
        } else {
            made = QorObject::CreateSurface(source->GetKind(), list);
            // A kind that cannot be created is skipped in both lists, which keeps lastSources_
            // parallel to the surfaces.
            if (made == nullptr)
                continue;
            made->CopyFrom(*source);
        }
        copy->AddSurface(made);
        lastSources_.push_back(source);
    }
    return copy;
}

// The table must point to a QuickEditMesh, as the cast cannot check it. Works without a node or
// manager too: the object then has no world or is not filed, but is still held and returned.
QorObject* QorModifierCtrCollapsed::BuildQuickEdit(const void* table) {
    const auto& mesh = *static_cast<const QuickEditMesh*>(table);
    QorWorldNode* node = GetNode();
    QorSurfaceInfoList* records = node != nullptr ? &node->GetSurfaceInfos() : nullptr;
    auto* object = new QorObject(node != nullptr ? node->GetWorld() : nullptr, node != nullptr ? node->GetId() : -1);
    auto* surface = new QorSurfacePolygonal(records);
    surface->SetSurfaceInfoId(QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, mesh.record));
    object->AddSurface(surface);
    // Faces are the quads where there are any, else the triangles: the cube gets 12 triangles and
    // 6 faces, the tetrahedron 4 of each.
    const int faceCount = mesh.quadCount > 0 ? mesh.quadCount : mesh.triangleCount;
    surface->AllocateMesh(mesh.vertexCount, mesh.triangleCount, faceCount, 0, 0);
    // The zero normal is a placeholder that ComputeVertexNormals replaces below. The flat plane
    // gets its final upward normal at once.
    const QorVector normal = mesh.computeNormals ? QorVector(0, 0, 0, 0) : QorVector(0, 1, 0, 0);
    for (int i = 0; i < mesh.vertexCount; ++i)
        surface->GetVertices()[static_cast<size_t>(i)].Set(
            QorVector(mesh.positions[i][0], mesh.positions[i][1], mesh.positions[i][2], 1.0), normal, 0.0f, 0.0f, 0.5f);
    for (int i = 0; i < mesh.triangleCount; ++i)
        surface->GetTriangles()[static_cast<size_t>(i)].Set(mesh.triangles[i][0], mesh.triangles[i][1],
                                                            mesh.triangles[i][2]);
    if (mesh.quadCount > 0) {
        // A quad face also records its two triangles; quad 3 of the cube names triangles 6 and 7.
        for (int i = 0; i < mesh.quadCount; ++i)
            surface->GetFaces()[static_cast<size_t>(i)].SetQuad(mesh.quads[i][0], mesh.quads[i][1], mesh.quads[i][2],
                                                                mesh.quads[i][3], 2 * i, 2 * i + 1);
    } else {
        for (int i = 0; i < mesh.triangleCount; ++i)
            surface->GetFaces()[static_cast<size_t>(i)].SetTriangle(mesh.triangles[i][0], mesh.triangles[i][1],
                                                                    mesh.triangles[i][2], i);
    }
    // Called once vertices, triangles and faces are all filled in, and before the normals are
    // computed from them.
    surface->UpdateMesh(0);
    if (mesh.computeNormals)
        surface->ComputeVertexNormals();
    if (QorSurfaceGeneric* generic = object->GetGenericSurface())
        if (QorBoundingVolume* volume = generic->GetBoundingVolume())
            volume->SetFromBox(2, object->GetBoundingBox(MatrixIdentity()));
    if (QorResourceManager* manager = GetManager()) {
        manager->Add(object);
        // The surface was added before the Object had an id; a read scene links it, so must we.
        object->LinkSurfacesToNode();
    }
    SetResource(object);
    return object;
}

QorObject* QorModifierCtrCollapsed::BuildQuickEditPlane() {
    return BuildQuickEdit(&kQuickPlane);
}

QorObject* QorModifierCtrCollapsed::BuildQuickEditTetrahedron() {
    return BuildQuickEdit(&kQuickTetrahedron);
}

QorObject* QorModifierCtrCollapsed::BuildQuickEditCube() {
    return BuildQuickEdit(&kQuickCube);
}

// Hides the resource instead of releasing it, so MarkRestored can bring the very same one back.
void QorModifierCtrCollapsed::MarkDeleted() {
    resource_.SetHidden(true);
}

void QorModifierCtrCollapsed::MarkRestored() {
    resource_.SetHidden(false);
}

// The 8 covers the resource id and the name count. Each name adds its length field and its bytes
// without a terminator: the names "Ab" and "" add 6 + 4 = 10. Must change together with Save.
int32_t QorModifierCtrCollapsed::GetSaveSize(int flags) const {
    int32_t size = QorChunk::kHeaderSize + QorModifier::GetSaveSize(flags) + 8;
    for (const QorString& name : names_)
        size += 4 + static_cast<int32_t>(name.GetLength());
    return size;
}

int QorModifierCtrCollapsed::Save(uint8_t* buffer, int offset) const {
    // The size call is qualified, so the header gives the size of this class's chunk even if a
    // derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrCollapsed::GetSaveSize(0));
    offset = QorModifier::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetResourceId());
    offset = QorChunk::WriteInt32(buffer, offset, GetCollapsedCount());
    for (const QorString& name : names_) {
        const auto length = static_cast<int32_t>(name.GetLength());
        offset = QorChunk::WriteInt32(buffer, offset, length);
        offset = QorChunk::WriteBytes(buffer, offset, name.GetBuffer(), length);
    }
    return offset;
}

int QorModifierCtrCollapsed::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId), header, chunk, next))
        return next;
    int32_t resourceId = -1;
    int32_t count = 0;
    if ((next = QorModifier::Load(chunk, next)) < 0 || (next = QorChunk::ReadInt32(chunk, next, resourceId)) < 0 ||
        (next = QorChunk::ReadCount(chunk, next, count, kMinNameSize)) < 0)
        return QOR_LOAD_FAILED;
    // Names are gathered in a local list first, so a broken entry leaves the names and the held
    // resource as they were.
    std::vector<QorString> names;
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        // The length is read through ReadCount with one byte per entry, since the string below is
        // built straight from the raw data and has no bounds check of its own.
        if ((next = QorChunk::ReadCount(chunk, next, length, 1)) < 0)
            return QOR_LOAD_FAILED;
        names.emplace_back(
            std::string(reinterpret_cast<const char*>(chunk.Data()) + next, static_cast<size_t>(length)));
        next += length;
    }
    // Only an Object or Curves resource is held: the destructor removes what the id names, which
    // must never be another node's camera or light.
    const QorResource* stored = GetManager() != nullptr ? GetManager()->Find(resourceId, false) : nullptr;
    const bool holdable =
        stored != nullptr && (stored->GetKind() == QorResource::kObject || stored->GetKind() == QorResource::kCurves);
    if (holdable)
        resource_.Take(*this, GetManager()->Find(resourceId, false));
    else
        resource_.Forget();
    names_ = std::move(names);
    // Returns the end given by the header and not the read position, so bytes after the last name
    // are stepped over.
    return header.end;
}
