#pragma once

#include "core/QorList.h"
#include "core/QorResource.h"
#include "scene/QorRenderRay.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QorRandom;
class QorSurface;
class QorSurfaceGeneric;
class QorSurfaceInfoList;

// A point drawn on the surface of an emitting Object, in the Object's own space.
struct QorAreaSample {
    float position[3] = {0.0f, 0.0f, 0.0f};
    // The unit normal of the triangle the point lies on.
    float normal[3] = {0.0f, 0.0f, 0.0f};
    // Interpolated from the triangle's vertex colours, 0 to 255.
    uint8_t color[3] = {0, 0, 0};
};

// The geometry of one object node (resource kind 3, "Object"): an ordered list of surfaces that it
// holds by reference, and an empty generic surface that is never saved. It copies, bounds and
// transforms its surfaces together, runs the renderer's ray tests over their render surfaces,
// and spreads sample points over its polygonal area for objects that emit light.
//
// Chunk 0x2000: header | resource chunk 0x1110 | surface count i32 | per surface: kind i32 and the
// surface's chunk (0x2310 for a polygonal surface).
class QorObject : public QorResource {
public:
    static constexpr int32_t kSurfaceKindSize = 4;
    // Below this total area an Object takes no samples.
    static constexpr double kMinSampledArea = 1e-7;

    // Kind 3, "Object", an empty base parameter block, no surfaces; the generic surface is made for
    // the owner node's surface-info list when the world has the node.
    QorObject(QorWorldLookup* world, int32_t ownerNodeId);
    // Deletes the generic surface and releases every surface.
    ~QorObject() override;

    using QorResource::Clone;
    using QorResource::CopyFrom;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Appends the stored surfaces, each with this Object's id as owner and one reference; their
    // surface-info lists are set later by LinkSurfacesToNode. A chunk of another tag or version is
    // skipped by its length. A surface this build cannot read (unknown kinds),
    // a count beyond the chunk or a damaged surface fails the load with GetLastLoadError telling
    // why, and adds no surface.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The resource's part, the generic surface, then copies of the other's surfaces appended
    // after this Object's own, made for the owner node's surface-info list.
    void CopyFrom(const QorResource& other) override;
    QorObject* Clone(int32_t ownerNodeId) const override;
    bool HasKeyAt(double time) const override { return false; }
    void ApplyAtTime(double time) override {}
    // The union of the surfaces' boxes under the matrix; invalid without surfaces.
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;
    // GetBoundingBox under the identity, kept from one call to the next while neither the list of
    // surfaces nor any surface's geometry revision changed: what the views ask every frame.
    QorBoundingBox GetOwnBoundingBox() const;

    // The resource's part and the generic surface only.
    void CopyBaseFrom(const QorObject& other);
    // A new Object for the same world and the node, without surfaces.
    QorObject* CloneEmpty(int32_t ownerNodeId) const;
    // The generic surface, then every surface.
    void Transform(const QorMatrix& matrix);

    // The renderer's ray tests over the render surfaces that the renderer built for the frame:
    // counter 159 always, 160 + kind for a surface whose render surface's volume the ray meets,
    // 180 + kind for a surface hit and 179 when any was hit. Every surface is tested; the hit
    // keeps the nearest. A surface without its record or render surface is passed over.
    bool IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag);
    bool IntersectShadowRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit);
    // Every crossing of the ray's line with the render surfaces whose volume the line meets, with
    // the same counters; true when any was appended.
    bool CollectRayHits(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits);

    int32_t GetObjectSize() const { return static_cast<int32_t>(sizeof(QorObject)); }
    int32_t GetTriangleCount() const;
    int32_t GetVertexCount() const;
    int32_t GetExtraCount() const;

    int32_t GetSurfaceCount() const { return surfaces_.GetCount(); }
    // Null outside 0 .. count - 1.
    QorSurface* GetSurface(int index) const { return surfaces_.GetAt(index); }
    // Hands each surface, in order, to `each` under one taking of the list's lock (GetSurface takes it
    // per surface): the views read a node's surfaces so every frame. `each` must not change the list.
    template <typename Each> void ForEachSurface(Each each) const { surfaces_.ForEach(each); }
    QorSurfaceGeneric* GetGenericSurface() const { return generic_; }
    // Gives the surface this Object's id as owner, takes a reference and appends it.
    QorSurface* AddSurface(QorSurface* surface);
    // The first surface whose record has the id; surfaces without a record are passed over.
    QorSurface* FindSurfaceByInfoId(int32_t infoId) const;
    // Removes and releases every surface whose surface-info id is the id.
    void RemoveSurfacesByInfoId(int32_t infoId);
    // The same for every id of the set, in one pass over the surfaces.
    void RemoveSurfacesByInfoIds(const std::unordered_set<int32_t>& infoIds);
    // Unlinks, in one pass, every surface whose surface-info id is in the set, without releasing
    // it: each with the index it had, in the list's order. Their references pass to the caller.
    // Either runs out of memory with the surfaces as they were.
    std::vector<std::pair<int32_t, QorSurface*>> TakeSurfacesByInfoIds(const std::unordered_set<int32_t>& infoIds);
    // Puts surfaces back at the indices they had (ascending, as TakeSurfacesByInfoIds gives them),
    // in one pass; an index past the end appends. The Object takes their references over and
    // gives them its id as owner.
    void InsertTakenSurfaces(const std::vector<std::pair<int32_t, QorSurface*>>& taken);
    // Puts the surface in place of the first one whose surface-info id is the id and returns that
    // one; null, with nothing changed, when there is none. The references change hands: the
    // Object takes the new one's, the caller gets the old one's.
    QorSurface* ReplaceSurfaceByInfoId(int32_t infoId, QorSurface* surface);
    // FindSurfaceByInfoId for every record id at once: each id maps to the first surface that has a
    // record of that id.
    std::unordered_map<int32_t, QorSurface*> MapSurfacesByInfoId() const;
    void RemoveAllSurfaces();
    // With the owner node in the world, every surface takes the node's surface-info list and this
    // Object's id; without it nothing changes.
    void LinkSurfacesToNode();

    // Spreads count points over the triangles of the polygonal surfaces, in proportion to their
    // area; none when the total area is below 1e-7. Truncation may leave fewer than count.
    void BuildAreaSampler(int32_t count);
    // The same drawing from the caller's generator (the renderer's own).
    void BuildAreaSampler(int32_t count, QorRandom& random);
    void FreeAreaSamples();
    const std::vector<QorAreaSample>& GetAreaSamples() const { return areaSamples_; }
    int32_t GetAreaSampleCount() const { return static_cast<int32_t>(areaSamples_.size()); }

    // A new surface of the kind for the list (polygonal, NURBS, sphere, quadric, torus, height
    // field), or null for a kind this build cannot make.
    static QorSurface* CreateSurface(int32_t kind, QorSurfaceInfoList* list);
    // Why the last Load on this thread failed; empty after a load that succeeded.
    static QorString GetLastLoadError();
    // Files the Object kind with the resource manager: its factory and its after-load fix-up
    // (LinkSurfacesToNode). The global engine object calls it at start-up.
    static void RegisterResourceKind();

private:
    void SampleArea(int32_t count, QorRandom* random);
    // The owner node's surface-info list, or null.
    QorSurfaceInfoList* GetNodeSurfaceInfos() const;

    QorList<QorSurface> surfaces_;
    QorSurfaceGeneric* generic_;
    // What GetOwnBoundingBox was made from: the list (its count and its surfaces' addresses) and the
    // newest geometry revision among its surfaces.
    struct OwnBoxKey {
        bool valid = false;
        int32_t count = 0;
        uintptr_t addresses = 0;
        uint64_t newest = 0;
        bool operator==(const OwnBoxKey&) const = default;
    };
    mutable OwnBoxKey ownBoxKey_;
    mutable QorBoundingBox ownBox_;
    std::vector<QorAreaSample> areaSamples_;
};
