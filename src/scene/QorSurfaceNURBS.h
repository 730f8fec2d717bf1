#pragma once

#include "core/QorList.h"
#include "scene/QorControlPoint.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurface.h"

#include <cstdint>
#include <vector>

class QorSurfaceInfo;
class QorSurfacePolygonal;
class QorWorldNode;

// The number of display subdivisions per patch span for a node: the object node properties'
// NURBS display steps (1, 4 or 8). Installed by the node-properties code.
using QorNURBSStepsProvider = int32_t (*)(const QorWorldNode* node);

// The NURBS surface (kind 2): rational B-spline patches that share one array of control points.
// Constructors build it, often by fitting control points through a grid of points
// (InterpolateGrid); the NURBS editor edits it; the renderer and the exporters receive it as a
// polygonal mesh (ToPolygonal and the render builds).
//
// Chunk 0x2320: header | surface base chunk 0x2100 | control-point count n i32 | n points (48
// bytes each) | patch count i32 | the patches' chunks 0x2321 | two editor words i32. The patches
// follow the points so that each can sample the surface while it is read.
class QorSurfaceNURBS : public QorSurface {
public:
    static constexpr uint16_t kChunkTag = 0x2320;
    // The render builds hold every quality mode's level to 1 .. kMaxRenderLevel.
    static constexpr int32_t kMaxRenderLevel = 64;
    // Display steps without a node or a provider: normal display quality.
    static constexpr int32_t kDefaultDisplaySteps = 4;
    // Vertices nearer than this are tied into rings in the meshes.
    static constexpr double kWeldDistance = 1e-7;
    // A mesh takes patches only while its vertex count stays within this (its triangle count is
    // then within the 32-bit counts as well).
    static constexpr int64_t kMaxMeshVertices = int64_t{1} << 29;

    // Kind 2, no control points, no patches, editor words 0.
    explicit QorSurfaceNURBS(QorSurfaceInfoList* list);
    // Deletes every patch.
    ~QorSurfaceNURBS() override;

    using QorSurface::CopyFrom;

    QorSurfaceNURBS* Clone() const override;
    // The base's, then (from another NURBS surface) a copy of its control points, copies of its
    // patches owned by this surface in place of this one's, and the editor words.
    void CopyFrom(const QorSurface& other) override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length. Otherwise the control points and
    // patches are replaced by the stored ones, each patch sampled at its level. Damage (see
    // QorNURBSPatch::Load; also counts beyond the chunk) fails with QOR_LOAD_FAILED and leaves
    // the surface as it was.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // The control points under the matrix; empty without points.
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;
    // The base's, then every control point as a four-component vector (weights stay), then every
    // patch's samples.
    void Transform(const QorMatrix& matrix) override;
    // In every patch, placement source (0 .. 3) to placement target.
    void CopyMappingChannel(int source, int target) override;
    // The renderer's triangle mesh at the levels of the surface record's NURBS quality (see
    // GetRenderLevels), owned by the caller.
    QorSurface* BuildRenderSurfaceAtStart(const QorMatrix& matrix, int32_t flag) override;
    QorSurface* BuildRenderSurface(const QorMatrix& matrix, int32_t flag) override;
    QorSurface* BuildRenderSurfaceAtEnd(const QorMatrix& matrix, int32_t flag) override;
    // The control-point count.
    int32_t GetVertexCount() const override { return static_cast<int32_t>(points_.size()); }

    // --- Control points ---

    // n default records (n > 0), none otherwise.
    void AllocateControlPoints(int32_t n);
    void FreeControlPoints();
    int32_t GetControlPointCount() const { return static_cast<int32_t>(points_.size()); }
    // Null outside the array.
    QorControlPoint* GetControlPoint(int32_t index);
    const QorControlPoint* GetControlPoint(int32_t index) const;
    std::vector<QorControlPoint>& GetControlPoints() { return points_; }
    const std::vector<QorControlPoint>& GetControlPoints() const { return points_; }

    // --- Patches ---

    int32_t GetPatchCount() const { return patches_.GetCount(); }
    // Null outside the list.
    QorNURBSPatch* GetPatch(int index) const { return patches_.GetAt(index); }
    // Takes ownership and makes this surface the patch's owner; null is ignored.
    void AddPatch(QorNURBSPatch* patch);
    // Unlinks and deletes the patch; false when it is not in the list.
    bool RemovePatch(QorNURBSPatch* patch);
    void ClearPatches();

    int32_t GetEditorWord(int index) const { return index == 0 || index == 1 ? editorWords_[index] : 0; }
    void SetEditorWord(int index, int32_t value);

    // --- Meshes ---

    // A new polygonal surface for the same surface-info list, owned by the caller: every patch with
    // more control points than its degree in both directions sampled at the levels (each held to
    // 1 .. QorNURBSPatch::kMaxLevel), one vertex per sample with the patch's texture placements,
    // two triangles and a quad face per cell; then normals, edges and volume, and the vertices
    // within 1e-7 tied into rings and averaged.
    QorSurfacePolygonal* ToPolygonal(int32_t levelU, int32_t levelV) const;
    // The levels of the record's NURBS quality: mode 0 its levels; mode 1 the smallest L from 2 up
    // with L² × (Σ nu nv) at least the budget, less one; mode 2 one more level per halving of the
    // longest control edge down to the edge length; any other mode 4. Always 1 .. kMaxRenderLevel:
    // a surface without patches (mode 1) gets 1, an edge length of 0 or below (mode 2) the most.
    void GetRenderLevels(const QorSurfaceInfo& record, int32_t& levelU, int32_t& levelV) const;

    // --- Operations of the tools and constructors ---

    // Appends the other's control points (with weld, each of them that lies strictly nearer than
    // the distance to one of this surface's own points takes that point instead) and a new patch
    // for each of the other's patches: same sizes, degrees and knot types, the grid renumbered,
    // knots rebuilt, sampled at the owner node's display steps. The volume takes the box of the
    // points; both change flags are set.
    void Attach(const QorSurfaceNURBS& other, bool weld, double distance);
    // Replaces the m × n grid of points (row index U, row by row) by the control points of the
    // surface of degrees p, q and knot types typeU, typeV that passes through them. False, with the
    // grid unchanged, for fewer than two points in a direction, a degree below 1 or above the
    // bound, an unknown knot type, a clamped direction whose points all coincide (no parameters),
    // or a failed solve.
    static bool InterpolateGrid(QorVector* grid, int32_t m, int32_t n, int32_t p, int32_t q, int32_t typeU,
                                int32_t typeV);

    // The display steps of the node whose surface-info list this surface uses.
    int32_t GetDisplaySteps() const;
    static void SetDisplayStepsProvider(QorNURBSStepsProvider provider);

private:
    // ToPolygonal's steps without the final update and weld.
    QorSurfacePolygonal* BuildMesh(int32_t levelU, int32_t levelV) const;
    QorSurface* BuildRenderSurfaceAt(const QorMatrix& matrix, int32_t flag) const;

    std::vector<QorControlPoint> points_;
    QorList<QorNURBSPatch> patches_;
    int32_t editorWords_[2] = {0, 0};
};
