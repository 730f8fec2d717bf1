#pragma once

#include "core/QorColor.h"
#include "scene/QorMeshGrid.h"
#include "scene/QorMeshKdTree.h"
#include "scene/QorMeshLimits.h"
#include "scene/QorMeshTriangle.h"
#include "scene/QorSubsurfaceSample.h"
#include "scene/QorSurface.h"

#include <cstdint>
#include <memory>
#include <vector>

// The renderer's triangle mesh (surface kind 7), a render copy of a polygonal surface for one
// frame, never saved: flat triangle records in the renderer's space with their normals, colours,
// texture channels, materials and motion paths, searched through the grid, the k-d tree or
// triangle by triangle as the surface's record chooses.
class QorSurfaceMesh : public QorSurface {
public:
    explicit QorSurfaceMesh(QorSurfaceInfoList* list);
    ~QorSurfaceMesh() override;

    using QorSurface::CopyFrom;

    QorSurfaceMesh* Clone() const override;
    void CopyFrom(const QorSurface& other) override;
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;
    // Take the shutter copies' corners and normals as keys when they have as many triangles (else
    // the mesh stays still); true: the caller may release the copy.
    bool ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) override;
    bool ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) override;
    // Fits every triangle's path through its keys and rebuilds the search structure over the
    // swept bounds.
    void ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) override;
    bool IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) override;
    bool IntersectShadowRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit) override;
    bool IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) override;
    // A mesh has no inside.
    double GetDistance(const QorVector& point) const override { return 0.0; }
    QorVector GetHitPoint(const QorRenderRay& ray, const QorRenderHit& hit) const override;
    // The corners' normals weighted by the hit's barycentric weights, normalised (at the hit's
    // time on a moving triangle); a zero sum gives the zero vector.
    QorVector GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const override;
    // (u, v, w, 0) of the channel (0 to 3; any other gives zero) weighted like the normal.
    QorVector GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const override;
    // The point of the hit's plane whose coordinates in the channel are (u, v), outside the
    // triangle too; the hit point when the channel's coordinates are collinear.
    QorVector GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                           double v) const override;
    int32_t GetTriangleCount() const override { return static_cast<int32_t>(triangles_.size()); }
    // The corners' packed colours weighted like the normal.
    bool GetHitColor(const QorRenderHit& hit, QorColor& colour) const override;

    // One default triangle per triangle (a negative count as 0), no search structure.
    void AllocateTriangles(int32_t count);
    std::vector<QorMeshTriangle>& GetTriangles() { return triangles_; }
    const std::vector<QorMeshTriangle>& GetTriangles() const { return triangles_; }

    // Places the filled triangles in the renderer's space (positions as points, normals as
    // directions), numbers them, computes their intersection data, sets the bounding volume
    // (no test below 4 triangles, sphere only below the threshold) and, unless told not to,
    // builds the search structure.
    void Prepare(const QorMatrix& matrix, bool noAccelerator);
    // Above the acceleration threshold: the grid (record choice 1) or the k-d tree (2); with motion,
    // moving triangles by their swept bounds. Triangles that can never be hit stay out of both.
    void BuildAccelerator(bool motion);
    // The record's choice as read by Prepare; tests and benchmarks set it directly.
    int32_t GetSearchStructure() const { return searchStructure_; }
    void SetSearchStructure(int32_t choice) { searchStructure_ = choice; }
    const QorMeshLimits& GetLimits() const { return limits_; }
    void SetLimits(const QorMeshLimits& limits) { limits_ = limits; }
    const QorMeshKdTree& GetKdTree() const { return kdTree_; }
    const QorMeshGrid& GetGrid() const { return grid_; }

    // The limits that Prepare gives new meshes; the renderer sets them from its settings before it
    // builds a frame.
    static void SetFrameLimits(const QorMeshLimits& limits);
    static QorMeshLimits GetFrameLimits();

    // The subsurface sample points the sampler left to the mesh, and the point count that the
    // material recommends for the sampled area. A new set of samples drops the octree.
    std::vector<QorSubsurfaceSample>& GetSubsurfaceSamples() { return subsurfaceSamples_; }
    const std::vector<QorSubsurfaceSample>& GetSubsurfaceSamples() const { return subsurfaceSamples_; }
    int32_t GetSubsurfaceSampleCount() const { return static_cast<int32_t>(subsurfaceSamples_.size()); }
    int32_t GetSubsurfaceMinimumCount() const { return subsurfaceMinimum_; }
    void SetSubsurfaceSamples(std::vector<QorSubsurfaceSample> samples, int32_t minimum);
    // The octree over the samples with its aggregates, set only once it is complete; null until
    // then, and shading then sees no subsurface light.
    const QorSubsurfaceOctree* GetSubsurfaceOctree() const { return subsurfaceOctree_.get(); }
    void SetSubsurfaceOctree(std::shared_ptr<const QorSubsurfaceOctree> octree) {
        subsurfaceOctree_ = std::move(octree);
    }

private:
    const QorMeshTriangle* HitTriangle(const QorRenderHit& hit) const;
    // The three weights of the hit (A, B, C).
    static void Weights(const QorRenderHit& hit, double weights[3]);
    // Copies the other mesh's corners and normals into the key slots (quadratic: start, linear:
    // end), or the mesh's own when the counts differ; widens the bounding box by them.
    void TakeMotionKey(const QorSurface* other, bool start);
    // Marks every still triangle whose corners an earlier triangle already has.
    void MarkCopies();

    std::vector<QorMeshTriangle> triangles_;
    QorMeshLimits limits_;
    QorBoundingBox motionBox_;
    QorMeshKdTree kdTree_;
    QorMeshGrid grid_;
    int32_t searchStructure_ = 0;
    // False once Prepare or BuildAccelerator found no triangle with area: rays skip the mesh.
    bool anyHittable_ = true;
    std::vector<QorSubsurfaceSample> subsurfaceSamples_;
    int32_t subsurfaceMinimum_ = 0;
    std::shared_ptr<const QorSubsurfaceOctree> subsurfaceOctree_;
};
