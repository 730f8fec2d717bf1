#pragma once

#include "scene/QorMeshGrid.h"
#include "scene/QorMeshKdTree.h"
#include "scene/QorMeshTriangle.h"
#include "scene/QorSurface.h"

#include <cstdint>
#include <vector>

// One triangle of a render mesh, in the renderer's space once the mesh is finished.
struct QorRenderTriangle {
    // Corners 0 to 2, x, y, z.
    double positions[3][3] = {};
    float normals[3][3] = {};
    // 0xAARRGGBB per corner.
    uint32_t colors[3] = {0, 0, 0};
    // Ordered by component, then corner, then channel: u of corner 0 for channels 0 to 3, u of
    // corner 1, u of corner 2, then the v values and the w values in the same order.
    float uvw[36] = {};
    int32_t materialId = -1;

    static constexpr int UVWIndex(int component, int corner, int channel) {
        return component * 12 + corner * 4 + channel;
    }
};

// The renderer's triangle mesh (surface kind 7), built from polygonal and NURBS surfaces for
// drawing and rendering and never saved. A mesh of more than 16 triangles whose record asks for the
// grid (1) or the k-d tree (2) traces through it; others try every triangle.
class QorSurfaceMesh : public QorSurface {
public:
    explicit QorSurfaceMesh(QorSurfaceInfoList* list);
    ~QorSurfaceMesh() override;

    using QorSurface::CopyFrom;

    QorSurfaceMesh* Clone() const override;
    void CopyFrom(const QorSurface& other) override;
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;
    bool IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) override;
    bool IntersectShadowRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit) override;
    bool IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) override;
    QorVector GetHitPoint(const QorRenderRay& ray, const QorRenderHit& hit) const override;
    // The corners' normals interpolated at the hit, normalised.
    QorVector GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const override;
    QorVector GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const override;
    int32_t GetTriangleCount() const override { return static_cast<int32_t>(triangles_.size()); }

    // One default render triangle per triangle (a negative count as 0).
    void AllocateTriangles(int32_t count);
    std::vector<QorRenderTriangle>& GetRenderTriangles() { return triangles_; }
    const std::vector<QorRenderTriangle>& GetRenderTriangles() const { return triangles_; }

    // Places the mesh in the renderer's space (positions as points, normals as directions) and
    // fits the bounding volume around it; the flag is the subsurface request of the build.
    void Finish(const QorMatrix& matrix, int32_t flag);
    // The record's ray search structure as read by Finish (1 or 2 asks for one; other values none).
    int32_t GetSearchStructure() const { return searchStructure_; }
    // Builds the intersection data and, above 16 triangles, the grid (1) or the k-d tree (2);
    // Finish calls it with the record's choice and the default limits.
    void BuildSearchStructure(int32_t searchStructure, int32_t depthLimit = 8, int32_t leafSize = 8);
    const QorMeshKdTree& GetKdTree() const { return kdTree_; }
    const QorMeshGrid& GetGrid() const { return grid_; }
    const std::vector<QorMeshTriangle>& GetMeshTriangles() const { return meshTriangles_; }

    // What the subsurface sampler leaves to the mesh: its refined data, their count, and the
    // point count that the material wants for the sampled area.
    const std::vector<float>& GetSubsurfaceData() const { return subsurfaceData_; }
    int32_t GetSubsurfaceDataCount() const { return subsurfaceDataCount_; }
    int32_t GetSubsurfacePointCount() const { return subsurfacePointCount_; }
    void SetSubsurfaceData(std::vector<float> data, int32_t count, int32_t pointCount);

private:
    // Whether the ray's line crosses the triangle; t is the distance along it (negative behind the
    // origin), u and v the barycentric weights of corners 1 and 2.
    bool Crosses(const QorRenderTriangle& triangle, const QorRenderRay& ray, double& t, double& u, double& v) const;

    std::vector<QorRenderTriangle> triangles_;
    std::vector<QorMeshTriangle> meshTriangles_;
    QorMeshKdTree kdTree_;
    QorMeshGrid grid_;
    int32_t searchStructure_ = 0;
    std::vector<float> subsurfaceData_;
    int32_t subsurfaceDataCount_ = 0;
    int32_t subsurfacePointCount_ = 0;
};
