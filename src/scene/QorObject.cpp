/*
 * Keeps an ordered list of reference-counted surfaces and runs copying, bounding, ray testing,
 * light sampling, saving and loading over it. A surface enters through AddSurface, which stamps
 * the owner id and takes the reference; the Take, Insert and Replace calls move references without
 * changing any count. Loaded surfaces start without a surface-info list, so LinkSurfacesToNode has
 * to run once the owner node is in the world. The ray tests depend on that link: they reach the
 * geometry they test through each surface's record, not through the surface itself.
 */
#include "scene/QorObject.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfaceTags.h"

#include "core/QorChunkTags.h"
#include "core/QorMath.h"
#include "core/QorResourceManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceHeightField.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceQuadric.h"
#include "scene/QorSurfaceSphere.h"
#include "scene/QorSurfaceTorus.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <memory>

namespace {

// One message per thread, so loads on different threads do not overwrite each other's. Load clears
// it on entry, and it then stands until the next Load on the same thread.
thread_local QorString lastLoadError;

// The default answers the polygonal tag for every kind not listed. Load asks only after
// CreateSurface has accepted the kind, so there the default means polygonal. A kind added to
// CreateSurface needs a case here too, or its stored chunks would be compared with the polygonal
// tag and refused.
uint16_t SurfaceChunkTag(int32_t kind) {
    switch (kind) {
    case QorSurface::kNURBS:
        return QOR_CHUNK_SURFACE_NURBS;
    case QorSurface::kSphere:
        return QorSurfaceSphere::kChunkTag;
    case QorSurface::kQuadric:
        return QorSurfaceQuadric::kChunkTag;
    case QorSurface::kTorus:
        return QorSurfaceTorus::kChunkTag;
    case QorSurface::kHeightField:
        return QorSurfaceHeightField::kChunkTag;
    default:
        return QOR_CHUNK_SURFACE_POLYGONAL;
    }
}

QorString SurfaceKindError(int32_t kind) {
    const QorString name = QorSurface::GetKindName(kind);
    // A kind inside the known range reached this point only because CreateSurface made nothing for
    // it, so the message blames the program's version; a number outside the range is put down to a
    // damaged file.
    if (kind >= QorSurface::kNURBS && kind <= QorSurface::kHeightField)
        return QorString("The Object holds a ") + name + " surface (kind " + QorString(kind) +
               "), which this version cannot read yet.";
    return QorString("The Object holds a surface of unknown kind ") + QorString(kind) + ": the file is damaged.";
}

QorVolumeRay VolumeRay(const QorRenderRay& ray) {
    QorVolumeRay volumeRay;
    volumeRay.origin = ray.origin;
    volumeRay.direction = ray.direction;
    volumeRay.maxDistance = ray.maxDistance;
    // The counters point straight into the ray's statistics array, so volume tests are counted
    // where they happen. Without statistics both pointers keep the defaults of QorVolumeRay.
    if (ray.statistics != nullptr) {
        volumeRay.testCounter = ray.statistics + QorRenderRay::kCounterVolumeTests;
        volumeRay.hitCounter = ray.statistics + QorRenderRay::kCounterBoundingHits;
    }
    return volumeRay;
}

// Scales to 0 to 255 and cuts off the fraction: 0.5 gives 127.5 and so 127, 1.2 gives 306 and so
// 255, -0.1 gives 0.
uint8_t ColorByte(double value) {
    // Vertex colours may lie outside 0 to 1; a byte must not wrap.
    const double scaled = 255.0 * value;
    // Written as a negated comparison so that NaN also ends here as 0; converting NaN to an
    // integer is undefined.
    if (!(scaled > 0.0))
        return 0;
    return scaled >= 255.0 ? 255 : static_cast<uint8_t>(scaled);
}

} // namespace

QorObject::QorObject(QorWorldLookup* world, int32_t ownerNodeId)
    : QorResource(kObject, "Object", world, ownerNodeId, nullptr), generic_(nullptr) {
    // Made in the body, after the base class is built, because GetNodeSurfaceInfos looks up the
    // owner node through the world and id the base was given. Without that node the list is null.
    generic_ = new QorSurfaceGeneric(GetNodeSurfaceInfos());
}

QorObject::~QorObject() {
    delete generic_;
    // Released, not deleted: a surface that something else still references outlives this Object.
    RemoveAllSurfaces();
    FreeAreaSamples();
}

void QorObject::RegisterResourceKind() {
    QorResourceManager::RegisterKind(
        kObject, [](QorWorldLookup* world) -> QorResource* { return new QorObject(world, -1); },
        [](QorResource* resource) {
            // The factory makes the Object with owner -1, so its surfaces cannot find a node's
            // list while loading; this second callback links them afterwards.
            if (auto* object = dynamic_cast<QorObject*>(resource))
                object->LinkSurfacesToNode();
        });
}

QorString QorObject::GetLastLoadError() {
    return lastLoadError;
}

// The surface comes back without a reference from any Object; AddSurface takes that. The list may
// be null, as it is when Load calls.
QorSurface* QorObject::CreateSurface(int32_t kind, QorSurfaceInfoList* list) {
    if (kind == QorSurface::kPolygonal)
        return new QorSurfacePolygonal(list);
    if (kind == QorSurface::kNURBS)
        return new QorSurfaceNURBS(list);
    if (kind == QorSurface::kSphere)
        return new QorSurfaceSphere(list);
    if (kind == QorSurface::kQuadric)
        return new QorSurfaceQuadric(list);
    if (kind == QorSurface::kTorus)
        return new QorSurfaceTorus(list);
    if (kind == QorSurface::kHeightField)
        return new QorSurfaceHeightField(list);
    // Callers must expect null: Load fails on it, while CopyFrom leaves that surface out.
    return nullptr;
}

// The list belongs to the node, so the pointer is good only as long as the node is.
QorSurfaceInfoList* QorObject::GetNodeSurfaceInfos() const {
    QorWorldNode* node = GetNode();
    return node != nullptr ? &node->GetSurfaceInfos() : nullptr;
}

// --- Surfaces ---

QorSurface* QorObject::AddSurface(QorSurface* surface) {
    if (surface == nullptr)
        return nullptr;
    surface->SetOwnerObjectId(GetId());
    // Load and CopyFrom pass in newly made surfaces and keep no reference of their own, so this is
    // the one that RemoveAllSurfaces later gives back.
    surface->AddRef();
    surfaces_.Append(surface);
    return surface;
}

QorSurface* QorObject::FindSurfaceByInfoId(int32_t infoId) const {
    // One pass over the surfaces; each record is found through its list's id index.
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* surface = surfaces_.GetAt(i);
        const QorSurfaceInfo* record = surface->GetSurfaceInfo();
        if (record != nullptr && record->GetId() == infoId)
            return surface;
    }
    return nullptr;
}

// Compares the id the surface itself carries and does not ask for its record. It therefore also
// removes surfaces whose record is already gone, which FindSurfaceByInfoId passes over.
void QorObject::RemoveSurfacesByInfoId(int32_t infoId) {
    // Matches are gathered first because removing while counting through the list would shift the
    // later surfaces down and skip some.
    std::vector<QorSurface*> removed;
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* surface = surfaces_.GetAt(i);
        if (surface->GetSurfaceInfoId() == infoId)
            removed.push_back(surface);
    }
    for (QorSurface* surface : removed) {
        surfaces_.Remove(surface, false);
        // Comes after the unlinking, since giving up the last reference may destroy the surface
        // while the list still pointed to it.
        surface->Release();
    }
}

void QorObject::RemoveSurfacesByInfoIds(const std::unordered_set<int32_t>& infoIds) {
    // The references came over with the taken surfaces, so they are given back here; the indices
    // are not needed.
    for (const auto& [index, surface] : TakeSurfacesByInfoIds(infoIds))
        surface->Release();
}

std::vector<std::pair<int32_t, QorSurface*>>
QorObject::TakeSurfacesByInfoIds(const std::unordered_set<int32_t>& infoIds) {
    std::vector<std::pair<int32_t, QorSurface*>> taken;
    if (infoIds.empty())
        return taken;
    // The surfaces that stay are linked into a list of their own, swapped in once whole: one pass,
    // however many go, and a list that runs out of memory meanwhile is left as it was.
    QorList<QorSurface> kept;
    // The index stored is the one in the full list, before anything is taken out. With ids A 7, B
    // 9, C 7 and the set {7}, taken becomes (0, A), (2, C) and kept holds B.
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* surface = surfaces_.GetAt(i);
        if (infoIds.count(surface->GetSurfaceInfoId()) != 0)
            taken.emplace_back(i, surface);
        else
            kept.Append(surface);
    }
    if (taken.empty())
        return taken;
    // Only the links change. The surfaces that stay keep the reference they had, and those taken
    // keep theirs for the caller.
    surfaces_.Swap(kept);
    return taken;
}

void QorObject::InsertTakenSurfaces(const std::vector<std::pair<int32_t, QorSurface*>>& taken) {
    if (taken.empty())
        return;
    // The new order is linked aside and swapped in once whole: a list that runs out of memory
    // meanwhile is left as it was.
    QorList<QorSurface> order;
    size_t next = 0;
    const auto appendTaken = [&] { order.Append(taken[next++].second); };
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        // The saved index is compared with the length of the new order, not with i, because it
        // counted kept and taken surfaces together. With B in the list and (0, A), (2, C) taken, A
        // goes in at length 0, then B; C is still waiting at length 1 and is added by the loop
        // after this one, giving A, B, C.
        while (next < taken.size() && taken[next].first <= order.GetCount())
            appendTaken();
        order.Append(surfaces_.GetAt(i));
    }
    while (next < taken.size())
        appendTaken();
    surfaces_.Swap(order);
    // No AddRef here: the references that TakeSurfacesByInfoIds handed out return with the
    // surfaces. The owner id is set on the whole list, which leaves those that stayed as they
    // were.
    for (int i = 0; i < surfaces_.GetCount(); ++i)
        surfaces_.GetAt(i)->SetOwnerObjectId(GetId());
}

QorSurface* QorObject::ReplaceSurfaceByInfoId(int32_t infoId, QorSurface* surface) {
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* old = surfaces_.GetAt(i);
        if (old->GetSurfaceInfoId() == infoId) {
            // Done only once a match is found, so without one the new surface is untouched and its
            // reference stays with the caller. The surface must not be null, and it keeps the
            // surface-info id it came with; this method does not give it infoId.
            surface->SetOwnerObjectId(GetId());
            surfaces_.SetAt(i, surface);
            return old;
        }
    }
    return nullptr;
}

std::unordered_map<int32_t, QorSurface*> QorObject::MapSurfacesByInfoId() const {
    // The record ids of each list the surfaces name, gathered once per list.
    std::unordered_map<const QorSurfaceInfoList*, std::unordered_set<int32_t>> recordIds;
    std::unordered_map<int32_t, QorSurface*> found;
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* surface = surfaces_.GetAt(i);
        const QorSurfaceInfoList* list = surface->GetSurfaceInfoList();
        if (list == nullptr)
            continue;
        // The iterator is valid whether or not the entry is new; made is true only the first time
        // a list is seen, so its records are walked once however many surfaces share it.
        auto [ids, made] = recordIds.try_emplace(list);
        if (made) {
            std::unordered_set<int32_t>& listIds = ids->second;
            list->ForEach([&](const QorSurfaceInfo* record) { listIds.insert(record->GetId()); });
        }
        // A surface whose id has no record in its list is left out, as FindSurfaceByInfoId would
        // do. For two surfaces with the same id, try_emplace keeps the first.
        if (ids->second.count(surface->GetSurfaceInfoId()) != 0)
            found.try_emplace(surface->GetSurfaceInfoId(), surface);
    }
    return found;
}

void QorObject::RemoveAllSurfaces() {
    // Released once the list is empty, without a list of them: an Object goes also where memory
    // has run out.
    surfaces_.TakeAll([](QorSurface* surface) { surface->Release(); });
}

void QorObject::LinkSurfacesToNode() {
    QorSurfaceInfoList* list = GetNodeSurfaceInfos();
    if (list == nullptr)
        return;
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* surface = surfaces_.GetAt(i);
        surface->SetSurfaceInfoList(list);
        surface->SetOwnerObjectId(GetId());
    }
}

// --- Copies ---

void QorObject::CopyBaseFrom(const QorObject& other) {
    if (&other == this)
        return;
    // The qualified name matters: a plain CopyFrom would call the override below, which calls this
    // method again without end.
    QorResource::CopyFrom(other);
    generic_->CopyFrom(*other.generic_);
}

void QorObject::CopyFrom(const QorResource& other) {
    // Besides saving work, this keeps the loop below finite: it appends to this list, and if that
    // were also the source, the count would grow with every step.
    if (&other == this)
        return;
    const auto* object = dynamic_cast<const QorObject*>(&other);
    // Another kind of resource has no surfaces to offer, so only the common part is copied.
    if (object == nullptr) {
        QorResource::CopyFrom(other);
        return;
    }
    CopyBaseFrom(*object);
    QorSurfaceInfoList* list = GetNodeSurfaceInfos();
    for (int i = 0; i < object->surfaces_.GetCount(); ++i) {
        const QorSurface* source = object->surfaces_.GetAt(i);
        // Each surface is copied into a new one rather than shared, so changing the copy's
        // geometry leaves the source alone. A kind that CreateSurface cannot make is dropped from
        // the copy.
        QorSurface* copy = CreateSurface(source->GetKind(), list);
        if (copy == nullptr)
            continue;
        copy->CopyFrom(*source);
        // Follows the surface's CopyFrom so that this Object's id is the last owner id written.
        AddSurface(copy);
    }
}

QorObject* QorObject::Clone(int32_t ownerNodeId) const {
    auto* copy = new QorObject(GetWorld(), ownerNodeId);
    // The new Object has no surfaces yet, so the appending CopyFrom yields the same surfaces in
    // the same order.
    copy->CopyFrom(*this);
    return copy;
}

QorObject* QorObject::CloneEmpty(int32_t ownerNodeId) const {
    auto* copy = new QorObject(GetWorld(), ownerNodeId);
    copy->CopyBaseFrom(*this);
    return copy;
}

// --- Geometry ---

QorBoundingBox QorObject::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    for (int i = 0; i < surfaces_.GetCount(); ++i)
        box.AddBox(surfaces_.GetAt(i)->GetBoundingBox(matrix));
    return box;
}

QorBoundingBox QorObject::GetOwnBoundingBox() const {
    OwnBoxKey key;
    // Sets this key apart from the default one. An Object without surfaces has count, addresses
    // and newest all 0, and without this flag the first call would take the unbuilt box for a
    // current one.
    key.valid = true;
    key.count = surfaces_.GetCount();
    for (int i = 0; i < key.count; ++i) {
        const QorSurface* surface = surfaces_.GetAt(i);
        // A sum does not depend on the order of the surfaces, and neither does the union of their
        // boxes, so reordering the list rightly keeps the stored box.
        key.addresses += reinterpret_cast<uintptr_t>(surface);
        key.newest = std::max(key.newest, surface->GetGeometryRevision());
    }
    // Any change of a surface's geometry gives it a revision newer than all before; a surface added,
    // removed or replaced changes the count or the addresses.
    if (!(key == ownBoxKey_)) {
        ownBox_ = GetBoundingBox(MatrixIdentity());
        ownBoxKey_ = key;
    }
    return ownBox_;
}

void QorObject::Transform(const QorMatrix& matrix) {
    generic_->Transform(matrix);
    for (int i = 0; i < surfaces_.GetCount(); ++i)
        surfaces_.GetAt(i)->Transform(matrix);
}

int32_t QorObject::GetTriangleCount() const {
    int32_t count = 0;
    for (int i = 0; i < surfaces_.GetCount(); ++i)
        count += surfaces_.GetAt(i)->GetTriangleCount();
    return count;
}

int32_t QorObject::GetVertexCount() const {
    int32_t count = 0;
    for (int i = 0; i < surfaces_.GetCount(); ++i)
        count += surfaces_.GetAt(i)->GetVertexCount();
    return count;
}

int32_t QorObject::GetExtraCount() const {
    int32_t count = 0;
    for (int i = 0; i < surfaces_.GetCount(); ++i)
        count += surfaces_.GetAt(i)->GetExtraCount();
    return count;
}

// --- Ray tests ---

bool QorObject::IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) {
    ray.Count(QorRenderRay::kCounterObjectTests);
    // A copy that is not const, because its reach is shortened before each surface's volume test.
    QorVolumeRay volumeRay = VolumeRay(ray);
    bool any = false;
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* surface = surfaces_.GetAt(i);
        const QorSurfaceInfo* record = surface->GetSurfaceInfo();
        // The rays meet the render surface held by the record; the surface in the list supplies
        // only its kind for the counters.
        QorSurface* render = record != nullptr ? record->GetRenderSurface() : nullptr;
        // A volume beyond the nearest hit so far cannot hold a nearer one.
        volumeRay.maxDistance = std::fmin(ray.maxDistance, hit.distance);
        // The distance in hit is read before anything has been hit, so the caller must set it
        // beforehand. With a ray limit of 100 and a hit at 12, the reach here is 12, and a volume
        // that begins farther away is passed over. A hit carried in from another Object shortens
        // it the same way.
        if (render == nullptr || !render->GetBoundingVolume()->IntersectsRay(volumeRay))
            continue;
        ray.Count(QorRenderRay::kCounterVolumeHits + surface->GetKind());
        if (render->IntersectRay(context, ray, hit, flag)) {
            ray.Count(QorRenderRay::kCounterSurfaceHits + surface->GetKind());
            any = true;
        }
    }
    if (any)
        ray.Count(QorRenderRay::kCounterObjectHits);
    return any;
}

bool QorObject::CollectRayHits(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    ray.Count(QorRenderRay::kCounterObjectTests);
    // Const, unlike in IntersectRay: every crossing is wanted, so a near hit must not shorten the
    // reach for the surfaces after it.
    const QorVolumeRay volumeRay = VolumeRay(ray);
    bool any = false;
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* surface = surfaces_.GetAt(i);
        const QorSurfaceInfo* record = surface->GetSurfaceInfo();
        QorSurface* render = record != nullptr ? record->GetRenderSurface() : nullptr;
        if (render == nullptr || !render->GetBoundingVolume()->IntersectsLine(volumeRay))
            continue;
        ray.Count(QorRenderRay::kCounterVolumeHits + surface->GetKind());
        if (render->IntersectRayAll(context, ray, hits)) {
            ray.Count(QorRenderRay::kCounterSurfaceHits + surface->GetKind());
            any = true;
        }
    }
    if (any)
        ray.Count(QorRenderRay::kCounterObjectHits);
    return any;
}

bool QorObject::IntersectShadowRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit) {
    ray.Count(QorRenderRay::kCounterObjectTests);
    const QorVolumeRay volumeRay = VolumeRay(ray);
    bool any = false;
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        QorSurface* surface = surfaces_.GetAt(i);
        const QorSurfaceInfo* record = surface->GetSurfaceInfo();
        QorSurface* render = record != nullptr ? record->GetRenderSurface() : nullptr;
        // Tests the line and ignores hits found so far. The loop also does not stop at the first
        // surface hit; the same hit record passes through each render surface whose volume the
        // line meets.
        if (render == nullptr || !render->GetBoundingVolume()->IntersectsLine(volumeRay))
            continue;
        ray.Count(QorRenderRay::kCounterVolumeHits + surface->GetKind());
        if (render->IntersectShadowRay(context, ray, hit)) {
            ray.Count(QorRenderRay::kCounterSurfaceHits + surface->GetKind());
            any = true;
        }
    }
    if (any)
        ray.Count(QorRenderRay::kCounterObjectHits);
    return any;
}

// --- Area samples ---

void QorObject::FreeAreaSamples() {
    areaSamples_ = {};
}

void QorObject::BuildAreaSampler(int32_t count) {
    SampleArea(count, nullptr);
}

void QorObject::BuildAreaSampler(int32_t count, QorRandom& random) {
    SampleArea(count, &random);
}

// Works in two passes: the first adds up the area of each polygonal surface, the second shares out
// count by area, first among the surfaces and then among each one's triangles. A null generator
// means the draws come from QorMath's own.
void QorObject::SampleArea(int32_t count, QorRandom* random) {
    // Dropped before anything is checked, so an early return leaves no samples of an earlier call
    // behind.
    FreeAreaSamples();
    std::vector<const QorSurfacePolygonal*> meshes;
    std::vector<double> areas;
    double total = 0.0;
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(surfaces_.GetAt(i));
        if (mesh == nullptr)
            continue;
        double area = 0.0;
        for (int32_t t = 0; t < mesh->GetTriangleCount(); ++t)
            area += mesh->GetTriangleArea(t);
        meshes.push_back(mesh);
        areas.push_back(area);
        total += area;
    }
    // The negated comparison also turns away a NaN total, and what passes is large enough to
    // divide by.
    if (count <= 0 || !(total >= kMinSampledArea))
        return;

    areaSamples_.reserve(static_cast<size_t>(count));
    for (size_t m = 0; m < meshes.size(); ++m) {
        const QorSurfacePolygonal& mesh = *meshes[m];
        const double surfaceArea = areas[m];
        // A surface without area gets no samples, and its area is a divisor below.
        if (!(surfaceArea > 0.0))
            continue;
        // Rounded down for each surface, which is how points go missing: areas 3 and 1 with a
        // count of 10 give 7.5 and 2.5, so 7 and 2, nine points in all.
        const int64_t share = static_cast<int64_t>(surfaceArea / total * count);
        // Rounding the running sum instead of each triangle's own part carries the fractions
        // forward. A share of 7 over three equal triangles gives targets 2, 4 and 7, so 2, 2 and 3
        // samples; rounding each alone would give 2, 2, 2.
        double running = 0.0;
        int64_t previous = 0;
        const int32_t triangles = mesh.GetTriangleCount();
        for (int32_t t = 0; t < triangles; ++t) {
            running += mesh.GetTriangleArea(t);
            // The last triangle takes what rounding of the running sum would leave over.
            const int64_t target = t == triangles - 1 ? share : static_cast<int64_t>(share * running / surfaceArea);
            const int64_t samples = target - previous;
            previous = target;
            const QorPolyTriangle& triangle = mesh.GetTriangles()[static_cast<size_t>(t)];
            const QorPolyVertex& v0 = mesh.GetVertices()[static_cast<size_t>(triangle.vertices[0])];
            const QorPolyVertex& v1 = mesh.GetVertices()[static_cast<size_t>(triangle.vertices[1])];
            const QorPolyVertex& v2 = mesh.GetVertices()[static_cast<size_t>(triangle.vertices[2])];
            const QorVector e1 = QorVector::Subtract(v1.position, v0.position);
            const QorVector e2 = QorVector::Subtract(v2.position, v0.position);
            // Since v2 - v1 is e2 - e1, this equals the cross product of e2 and e1. For corners
            // (0,0,0), (1,0,0), (0,1,0) it points to (0,0,-1); swapping the arguments or the
            // winding turns it round.
            const QorVector normal = QorVector::Cross(QorVector::Subtract(v2.position, v1.position), e1).Normalized();
            // The size check is a second bound, so that rounding in the shares cannot push the
            // list past count.
            for (int64_t k = 0; k < samples && static_cast<int32_t>(areaSamples_.size()) < count; ++k) {
                double s = 0.0, u = 0.0;
                // s and u span the parallelogram of e1 and e2, and a pair summing to more than 1,
                // such as 0.7 and 0.6, lies beyond the triangle. Drawing again keeps the points
                // evenly spread, but makes the number of draws vary, so the state the generator is
                // left in depends on the values drawn.
                do {
                    s = random != nullptr ? QorMath::Random(*random) : QorMath::Random();
                    u = random != nullptr ? QorMath::Random(*random) : QorMath::Random();
                } while (s + u > 1.0);
                QorAreaSample sample;
                sample.position[0] = static_cast<float>(v0.position.x + s * e1.x + u * e2.x);
                sample.position[1] = static_cast<float>(v0.position.y + s * e1.y + u * e2.y);
                sample.position[2] = static_cast<float>(v0.position.z + s * e1.z + u * e2.z);
                sample.normal[0] = static_cast<float>(normal.x);
                sample.normal[1] = static_cast<float>(normal.y);
                sample.normal[2] = static_cast<float>(normal.z);
                // Uses the same s and u as the position, so the colour belongs to that very point.
                // With red 0, 1, 0 at the corners and s = 0.25, the value is 0.25 and the byte 63.
                sample.color[0] = ColorByte(v0.color.r + s * (v1.color.r - v0.color.r) + u * (v2.color.r - v0.color.r));
                sample.color[1] = ColorByte(v0.color.g + s * (v1.color.g - v0.color.g) + u * (v2.color.g - v0.color.g));
                sample.color[2] = ColorByte(v0.color.b + s * (v1.color.b - v0.color.b) + u * (v2.color.b - v0.color.b));
                areaSamples_.push_back(sample);
            }
        }
    }
}

// --- Chunk ---

int32_t QorObject::GetSaveSize(int flags) const {
    // Must match what Save writes byte for byte, because Save puts this number in the chunk
    // header. The 12 covers what is neither resource chunk nor surface: the header and the surface
    // count.
    int32_t size = QorResource::GetSaveSize(flags) + 12;
    for (int i = 0; i < surfaces_.GetCount(); ++i)
        size += kSurfaceKindSize + surfaces_.GetAt(i)->GetSaveSize(flags);
    return size;
}

int QorObject::Save(uint8_t* buffer, int offset) const {
    // The qualified call gives the size of this class's own chunk even if a derived class
    // overrides GetSaveSize. The buffer must already have room for it from offset on; nothing here
    // checks that.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_OBJECT_RESOURCE, QorObject::GetSaveSize(0));
    offset = QorResource::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, surfaces_.GetCount());
    for (int i = 0; i < surfaces_.GetCount(); ++i) {
        const QorSurface* surface = surfaces_.GetAt(i);
        offset = QorChunk::WriteInt32(buffer, offset, surface->GetKind());
        offset = surface->Save(buffer, offset);
    }
    return offset;
}

int QorObject::Load(const QorLoadBuffer& buffer, int offset) {
    lastLoadError = QorString();
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_OBJECT_RESOURCE, header, chunk, next)) {
        // Open also returns false for a chunk it merely skips. Then next is not negative, the
        // message stays empty and loading goes on behind that chunk.
        if (next < 0)
            lastLoadError = "The Object's chunk is cut short.";
        return next;
    }
    next = QorResource::Load(chunk, next);
    int32_t count = 0;
    // A kind and at least a chunk header per surface.
    next = QorChunk::ReadCount(chunk, next, count, kSurfaceKindSize + QorChunk::kHeaderSize);
    if (next < 0) {
        lastLoadError = "The Object's chunk is damaged.";
        return QOR_LOAD_FAILED;
    }
    // Surfaces wait here until all have been read, so any failing return deletes them and leaves
    // the Object's list as it was. The resource's own part has been loaded by then and is not put
    // back.
    std::vector<std::unique_ptr<QorSurface>> read;
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = -1;
        next = QorChunk::ReadInt32(chunk, next, kind);
        // When the kind could not be read no surface is made, and the negative next leads to the
        // damage message below rather than to the one about kinds.
        std::unique_ptr<QorSurface> surface(next < 0 ? nullptr : CreateSurface(kind, nullptr));
        if (next >= 0 && surface == nullptr) {
            lastLoadError = SurfaceKindError(kind);
            return QOR_LOAD_FAILED;
        }
        // The kind and the surface's own chunk must agree: a reader skips a foreign chunk by its
        // length, which would otherwise leave an empty surface standing in for the stored one.
        QorChunkHeader surfaceHeader;
        if (next >= 0 &&
            (QorChunk::ReadHeader(chunk, next, surfaceHeader) < 0 || !surfaceHeader.Is(SurfaceChunkTag(kind))))
            next = QOR_LOAD_FAILED;
        // The header was only looked at: next has not moved, so the surface's Load starts at its
        // own header.
        if (next >= 0)
            next = surface->Load(chunk, next);
        // One exit for an unreadable kind, a wrong chunk tag and a failed surface. The number in
        // the message counts from 0, so the second surface is reported as 1.
        if (next < 0) {
            lastLoadError = QorString("Surface ") + QorString(i) + " of the Object is damaged.";
            return QOR_LOAD_FAILED;
        }
        read.push_back(std::move(surface));
    }
    // Nothing can fail the load from here on. Each pointer is let go as AddSurface takes its
    // reference, so the surface has one owner throughout.
    for (std::unique_ptr<QorSurface>& surface : read)
        AddSurface(surface.release());
    // Returns the end the header gives rather than next, so whatever the chunk holds after its
    // last surface is passed over.
    return header.end;
}
