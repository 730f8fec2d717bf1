#pragma once

#include "core/QorChunk.h"
#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "scene/QorSurfaceMapping.h"

#include <cstdint>

class QorSurface;
class QorSurfaceInfoList;

// The settings a node keeps for one of its surfaces: name, material, texture mapping, shading
// switches, render quality, and the three render surfaces that the renderer builds per frame
// (owned). Found by its id in the node's QorSurfaceInfoList.
//
// Chunk 0x2120: header | kind i32 | name (save form) | material id i32 | mapping 0x5400 | smooth,
// flip normals, double-sided, display as box u8 | displacement f64 | subsurface samples, ray
// search structure, polygonal quality mode, subdivisions, triangle budget i32 | polygonal edge
// length, subdivision weight f64 | NURBS quality mode, level U, level V, budget i32 | NURBS edge
// length f64. The id is saved by the list.
class QorSurfaceInfo {
public:
    enum QualityMode : int32_t { kQualityFixed = 0, kQualityBudget = 1, kQualityEdgeLength = 2 };

    QorSurfaceInfo(QorSurfaceInfoList* list, int32_t kind, const QorString& name);
    QorSurfaceInfo(const QorSurfaceInfo&) = delete;
    QorSurfaceInfo& operator=(const QorSurfaceInfo&) = delete;
    // Deletes the render surfaces it still holds and closes the mapping's panel.
    virtual ~QorSurfaceInfo();

    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. Damage fails with
    // QOR_LOAD_FAILED and leaves the record as it was; otherwise every saved field, kind and name
    // included, is replaced.
    virtual int Load(const QorLoadBuffer& buffer, int offset);
    virtual bool HasKeyAt(double time) const;
    virtual void ApplyAtTime(double time);
    virtual void ReleaseStartSurface();
    virtual void ReleaseRenderSurface();
    virtual void ReleaseEndSurface();
    // With the render surface and the start surface present, the render surface derives its motion
    // from it; the start surface is released when that succeeds. Always false.
    virtual bool ComputeMotionFromStart(const QorMatrix& matrix);
    virtual bool ComputeMotionFromEnd(const QorMatrix& matrix);
    // With the render surface present, it derives its motion from both shutter surfaces (either
    // may be null); then both are released.
    virtual void ComputeMotionFromBoth(const QorMatrix& matrix);

    // Every saved field, the display channel and the owned-by-record byte. The id becomes -1, the
    // changed byte 1; render surfaces this record held are released and none are copied.
    void CopyFrom(const QorSurfaceInfo& other);
    // A new record (list, kind 1, "") that has copied this one.
    QorSurfaceInfo* Clone(QorSurfaceInfoList* list) const;

    QorSurfaceInfoList* GetList() const { return list_; }
    void SetList(QorSurfaceInfoList* list) { list_ = list; }
    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }
    QorString GetName() const { return name_; }
    // The name without a copy, for comparing; valid until the name changes.
    const QorString& GetNameRef() const { return name_; }
    // A record in a list tells the list, whose name index follows it.
    void SetName(const QorString& name);
    int32_t GetId() const { return id_; }
    // A record in a list's id index tells the list, so that its lookups stay right.
    void SetId(int32_t id);
    int32_t GetMaterialId() const { return materialId_; }
    void SetMaterialId(int32_t id) { materialId_ = id; }
    int32_t GetDisplayChannel() const { return displayChannel_; }
    void SetDisplayChannel(int32_t channel) { displayChannel_ = channel; }
    QorSurfaceMapping& GetMapping() { return mapping_; }
    const QorSurfaceMapping& GetMapping() const { return mapping_; }
    bool IsOwnedByRecord() const { return ownedByRecord_ != 0; }
    void SetOwnedByRecord(bool owned) { ownedByRecord_ = owned ? 1 : 0; }

    bool IsSmooth() const { return smooth_ != 0; }
    uint8_t GetSmooth() const { return smooth_; }
    void SetSmooth(bool on) { smooth_ = on ? 1 : 0; }
    bool IsFlipNormals() const { return flipNormals_ != 0; }
    void SetFlipNormals(bool on) { flipNormals_ = on ? 1 : 0; }
    bool IsDoubleSided() const { return doubleSided_ != 0; }
    void SetDoubleSided(bool on) { doubleSided_ = on ? 1 : 0; }
    bool IsDisplayAsBox() const { return displayAsBox_ != 0; }
    void SetDisplayAsBox(bool on) { displayAsBox_ = on ? 1 : 0; }
    double GetDisplacementAmount() const { return displacementAmount_; }
    void SetDisplacementAmount(double amount) { displacementAmount_ = amount; }
    int32_t GetSubsurfaceSamples() const { return subsurfaceSamples_; }
    void SetSubsurfaceSamples(int32_t samples) { subsurfaceSamples_ = samples; }
    int32_t GetRaySearchStructure() const { return raySearchStructure_; }
    void SetRaySearchStructure(int32_t structure) { raySearchStructure_ = structure; }

    int32_t GetPolyQualityMode() const { return polyQualityMode_; }
    void SetPolyQualityMode(int32_t mode) { polyQualityMode_ = mode; }
    int32_t GetPolySubdivisions() const { return polySubdivisions_; }
    void SetPolySubdivisions(int32_t steps) { polySubdivisions_ = steps; }
    int32_t GetPolyTriangleBudget() const { return polyTriangleBudget_; }
    void SetPolyTriangleBudget(int32_t budget) { polyTriangleBudget_ = budget; }
    double GetPolyEdgeLength() const { return polyEdgeLength_; }
    void SetPolyEdgeLength(double length) { polyEdgeLength_ = length; }
    double GetSubdivisionWeight() const { return subdivisionWeight_; }
    void SetSubdivisionWeight(double weight) { subdivisionWeight_ = weight; }
    int32_t GetNURBSQualityMode() const { return nurbsQualityMode_; }
    void SetNURBSQualityMode(int32_t mode) { nurbsQualityMode_ = mode; }
    int32_t GetNURBSLevelU() const { return nurbsLevelU_; }
    void SetNURBSLevelU(int32_t level) { nurbsLevelU_ = level; }
    int32_t GetNURBSLevelV() const { return nurbsLevelV_; }
    void SetNURBSLevelV(int32_t level) { nurbsLevelV_ = level; }
    int32_t GetNURBSBudget() const { return nurbsBudget_; }
    void SetNURBSBudget(int32_t budget) { nurbsBudget_ = budget; }
    double GetNURBSEdgeLength() const { return nurbsEdgeLength_; }
    void SetNURBSEdgeLength(double length) { nurbsEdgeLength_ = length; }

    // The renderer stores the surfaces it builds here; the record owns them. Storing over a
    // surface deletes it.
    QorSurface* GetStartSurface() const { return startSurface_; }
    QorSurface* GetRenderSurface() const { return renderSurface_; }
    QorSurface* GetEndSurface() const { return endSurface_; }
    void SetStartSurface(QorSurface* surface);
    void SetRenderSurface(QorSurface* surface);
    void SetEndSurface(QorSurface* surface);

    bool IsChanged() const { return changed_ != 0; }
    void SetChanged(bool changed) { changed_ = changed ? 1 : 0; }
    bool IsViewOverride() const { return viewOverride_ != 0; }
    void SetViewOverride(bool on) { viewOverride_ = on ? 1 : 0; }
    // Set by the side bar's surfaces page while the surface is selected there; the views highlight it.
    // Neither saved nor copied.
    bool IsSelected() const { return selected_ != 0; }
    void SetSelected(bool on) { selected_ = on ? 1 : 0; }

private:
    friend class QorSurfaceInfoList;

    int Read(const QorLoadBuffer& buffer, int offset);
    static void Replace(QorSurface*& slot, QorSurface* surface);
    // Replace, binding the new surface to this record.
    void Hold(QorSurface*& slot, QorSurface* surface);

    QorSurfaceInfoList* list_;
    // The list whose id index holds this record (set and cleared by that list only); never copied.
    QorSurfaceInfoList* indexedBy_ = nullptr;
    // Its index in that list, set by the list's name index and read only while that index stands.
    int32_t place_ = -1;
    int32_t kind_;
    QorString name_;
    int32_t id_ = -1;
    int32_t materialId_ = -1;
    int32_t displayChannel_ = 0;
    QorSurfaceMapping mapping_;
    uint8_t ownedByRecord_ = 0;
    uint8_t smooth_ = 1;
    uint8_t flipNormals_ = 0;
    uint8_t doubleSided_ = 0;
    uint8_t displayAsBox_ = 0;
    double displacementAmount_ = 0.1;
    int32_t subsurfaceSamples_ = 1000;
    int32_t raySearchStructure_ = 1;
    QorSurface* startSurface_ = nullptr;
    QorSurface* renderSurface_ = nullptr;
    QorSurface* endSurface_ = nullptr;
    int32_t polyQualityMode_ = kQualityFixed;
    int32_t polySubdivisions_ = 0;
    int32_t polyTriangleBudget_ = 10000;
    double polyEdgeLength_ = 0.1;
    double subdivisionWeight_ = 0.0;
    int32_t nurbsQualityMode_ = kQualityFixed;
    int32_t nurbsLevelU_ = 4;
    int32_t nurbsLevelV_ = 4;
    int32_t nurbsBudget_ = 10000;
    double nurbsEdgeLength_ = 0.1;
    uint8_t changed_ = 0;
    uint8_t viewOverride_ = 0;
    uint8_t selected_ = 0;
};
