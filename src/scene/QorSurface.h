#pragma once

#include "core/QorBaseClass.h"
#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "core/QorBoundingBox.h"
#include "scene/QorPolyRecords.h"
#include "scene/QorRenderRay.h"

#include <cstdint>
#include <vector>

class QorBoundingVolume;
class QorHistoryManager;
class QorSurfaceInfo;
class QorSurfaceInfoList;

// Releases a display mesh of the drawing system by its slot; installed by the interface.
using QorDisplaySlotRelease = void (*)(int32_t slot);

// The base of every piece of geometry of an Object: a kind, the id of the Object that holds it, the
// id of its settings record in the owning node's surface-info list (and that list), a bounding
// volume, change flags, and a proxy of points and segments that the views draw for surfaces
// without a mesh. Its table of operations includes the render interface through which the
// renderer traces rays against the render surfaces it builds (kinds 3 to 7).
//
// Chunk 0x2100: header | base chunk 0x1010 | bounding volume 0x2010 | kind, owner object id,
// surface-info id, proxy point count n, proxy segment count m i32 | n points (4 f64) | m segments
// (4 i32). Every kind's chunk begins with it.
class QorSurface : public QorBaseClass {
public:
    enum Kind : int32_t {
        kGeneric = 0,
        kPolygonal = 1,
        kNURBS = 2,
        kSphere = 3,
        kQuadric = 4,
        kTorus = 5,
        kHeightField = 6,
        // The renderer's triangle mesh, built for drawing and rendering only.
        kMesh = 7,
    };
    static constexpr int32_t kUndoPolygonal = 67;
    static constexpr int32_t kUndoNURBS = 68;

    // Owner object id, surface-info id and display slot -1, the three flags 1, a new volume.
    QorSurface(QorSurfaceInfoList* list, int32_t kind);
    // Deletes the volume and the proxy, and releases both display slots.
    ~QorSurface() override;

    using QorBaseClass::CopyFrom;

    // Null in the base; every creatable kind gives a new surface of its kind for the same list
    // that has copied this one.
    QorSurface* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length. Damage fails with
    // QOR_LOAD_FAILED and leaves the surface as it was: a stored kind that is not this surface's,
    // proxy counts beyond the chunk, a segment whose points lie outside the proxy. The list
    // pointer stays.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    void Destroy() override;
    int GetBaseKind() const override { return 3; }
    QorString GetBaseName() const override { return "QorSurface"; }

    // Name and hidden flag, a clone of the other's volume, kind, surface-info id and the proxy.
    // Owner object id, list, display slot and flags stay.
    virtual void CopyFrom(const QorSurface& other);
    // The next RecordUndo records nothing.
    virtual void DisableUndo();
    // Pushes undo kind 67 (polygonal) or 68 (NURBS) "Surface - <node>:<record> - <action>" with
    // this surface and a hidden clone of it, onto the installed history manager.
    virtual void RecordUndo(const QorString& action);
    // The proxy points under the matrix; empty when there are none.
    virtual QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const;
    // The volume and the proxy points; sets the geometry-changed flag.
    virtual void Transform(const QorMatrix& matrix);
    virtual void CopyMappingChannel(int source, int target);

    // --- The render interface ---

    // New render surfaces, owned by the caller, of the geometry at the shutter-open time, the
    // frame's time and the shutter-close time, in the renderer's space given by the matrix. The
    // flag 1 asks for subsurface-scattering data. Null in the base.
    virtual QorSurface* BuildRenderSurfaceAtStart(const QorMatrix& matrix, int32_t flag);
    virtual QorSurface* BuildRenderSurface(const QorMatrix& matrix, int32_t flag);
    virtual QorSurface* BuildRenderSurfaceAtEnd(const QorMatrix& matrix, int32_t flag);
    // Called on a render surface to derive its motion from the shutter surfaces.
    virtual bool ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start);
    virtual bool ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end);
    virtual void ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end);
    // Whether the ray meets the surface nearer than the hit holds; a hit updates the record.
    virtual bool IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag);
    // Whether anything of the surface blocks the ray nearer than the hit holds.
    virtual bool IntersectShadowRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit);
    // Appends every crossing of the ray's line, behind its origin too, without distance limits;
    // false when none (CSG groups sort them).
    virtual bool IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits);
    virtual double GetDistance(const QorVector& point) const;
    virtual QorVector GetHitPoint(const QorRenderRay& ray, const QorRenderHit& hit) const;
    virtual QorVector GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const;
    virtual QorVector GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const;
    virtual QorVector GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                                   double v) const;
    // The vertex colour at the hit, for surfaces that carry one (the render mesh); false without.
    virtual bool GetHitColor(const QorRenderHit& hit, QorColor& colour) const { return false; }

    virtual int32_t GetTriangleCount() const;
    virtual int32_t GetVertexCount() const;
    // 0 for every kind.
    virtual int32_t GetExtraCount() const;

    // --- Non-virtual ---

    // The record of the list with the surface's surface-info id; null when there is no list or no
    // such record. Every caller copes with null. A render copy its record holds answers from the
    // record it was bound to, without a walk of the list: rays ask this for every hit.
    QorSurfaceInfo* GetSurfaceInfo() const;
    // Called by a record that takes this surface over as one of its render copies: the record is
    // kept when it is the one the list lookup gives. A new list or id drops it again.
    void BindSurfaceInfo(QorSurfaceInfo* record);
    // "Polygonal", "NURBS", "Sphere", "Quadric", "Torus", "Height Field" for kinds 1 to 6, "" else.
    QorString GetKindName() const;
    static QorString GetKindName(int32_t kind);
    // Replaces both proxy arrays by default records of the sizes (negative sizes count as 0).
    void AllocatePointArrays(int32_t pointCount, int32_t segmentCount);

    int32_t GetKind() const { return kind_; }
    int32_t GetOwnerObjectId() const { return ownerObjectId_; }
    void SetOwnerObjectId(int32_t id) { ownerObjectId_ = id; }
    int32_t GetSurfaceInfoId() const { return surfaceInfoId_; }
    void SetSurfaceInfoId(int32_t id) {
        surfaceInfoId_ = id;
        boundInfo_ = nullptr;
    }
    QorSurfaceInfoList* GetSurfaceInfoList() const { return list_; }
    void SetSurfaceInfoList(QorSurfaceInfoList* list) {
        list_ = list;
        boundInfo_ = nullptr;
    }
    int32_t GetDisplaySlot() const { return displaySlot_; }
    void SetDisplaySlot(int32_t slot) { displaySlot_ = slot; }
    bool IsGeometryChanged() const { return geometryChanged_ != 0; }
    // A change of geometry also marks the editor's mesh for a rebuild, and gives the surface a new
    // revision.
    void SetGeometryChanged(bool changed) {
        geometryChanged_ = changed ? 1 : 0;
        if (changed) {
            editedDisplayChanges_ |= kEditedRebuild;
            geometryRevision_ = NewRevision();
        }
    }
    // A number that changes whenever the geometry is marked changed, copied or loaded: drawn from
    // one counter for all surfaces and Objects, so a newer change always has a greater number. What
    // keeps figures of the geometry (an Object's box) compares it.
    uint64_t GetGeometryRevision() const { return geometryRevision_; }
    static uint64_t NewRevision();
    // The second display slot: the mesh a surface editor draws of this surface. It has flags of its
    // own, so that a surface drawn both by its node and by an editor keeps both meshes.
    static constexpr uint8_t kEditedRebuild = 0x1;
    // Selection or display bits only: the mesh rewrites its colours in place.
    static constexpr uint8_t kEditedColors = 0x2;
    int32_t GetEditedDisplaySlot() const { return editedDisplaySlot_; }
    void SetEditedDisplaySlot(int32_t slot) { editedDisplaySlot_ = slot; }
    uint8_t GetEditedDisplayChanges() const { return editedDisplayChanges_; }
    void MarkEditedDisplay(uint8_t changes) { editedDisplayChanges_ |= changes; }
    void ClearEditedDisplayChanges(uint8_t changes = 0xFF) { editedDisplayChanges_ &= static_cast<uint8_t>(~changes); }
    bool IsSecondChanged() const { return secondChanged_ != 0; }
    void SetSecondChanged(bool changed) { secondChanged_ = changed ? 1 : 0; }
    bool IsUndoEnabled() const { return undoEnabled_ != 0; }

    QorBoundingVolume* GetBoundingVolume() const { return volume_; }
    int32_t GetProxyPointCount() const { return static_cast<int32_t>(proxyPoints_.size()); }
    int32_t GetProxySegmentCount() const { return static_cast<int32_t>(proxySegments_.size()); }
    std::vector<QorVector>& GetProxyPoints() { return proxyPoints_; }
    const std::vector<QorVector>& GetProxyPoints() const { return proxyPoints_; }
    std::vector<QorPolyEdge>& GetProxySegments() { return proxySegments_; }
    const std::vector<QorPolyEdge>& GetProxySegments() const { return proxySegments_; }

    // Where RecordUndo pushes; installed by the global engine object, null records nothing.
    static void SetHistoryManager(QorHistoryManager* manager);
    static QorHistoryManager* GetHistoryManager();
    // How a display slot is released at destruction; installed by the interface.
    static void SetDisplaySlotRelease(QorDisplaySlotRelease release);

protected:
    // The base chunk's fields after the header: what Load reads into a scratch surface first.
    int ReadBase(const QorLoadBuffer& buffer, int offset);

private:
    QorBoundingVolume* volume_;
    int32_t kind_;
    int32_t ownerObjectId_ = -1;
    int32_t surfaceInfoId_ = -1;
    QorSurfaceInfoList* list_;
    // The record holding this surface as a render copy; it outlives the copy, which it deletes.
    QorSurfaceInfo* boundInfo_ = nullptr;
    int32_t displaySlot_ = -1;
    int32_t editedDisplaySlot_ = -1;
    uint8_t geometryChanged_ = 1;
    uint8_t editedDisplayChanges_ = kEditedRebuild;
    uint8_t secondChanged_ = 1;
    uint8_t undoEnabled_ = 1;
    uint64_t geometryRevision_ = NewRevision();
    std::vector<QorVector> proxyPoints_;
    std::vector<QorPolyEdge> proxySegments_;
};
