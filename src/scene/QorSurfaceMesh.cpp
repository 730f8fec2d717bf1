#include "scene/QorSurfaceMesh.h"

#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceInfo.h"

#include <cmath>
#include <utility>

namespace {

// Hits nearer than this to the ray's origin are the surface the ray leaves.
constexpr double kMinHitDistance = 1e-9;
// How far outside its edges a crossing still counts for a triangle: the two triangles of a shared
// edge round their coordinates differently, and without the margin a ray through the edge can
// miss both.
constexpr double kEdgeMargin = 1e-9;

QorVector Corner(const QorRenderTriangle& triangle, int corner) {
    return QorVector(triangle.positions[corner][0], triangle.positions[corner][1], triangle.positions[corner][2], 1.0);
}

} // namespace

QorSurfaceMesh::QorSurfaceMesh(QorSurfaceInfoList* list) : QorSurface(list, kMesh) {}

QorSurfaceMesh::~QorSurfaceMesh() = default;

QorSurfaceMesh* QorSurfaceMesh::Clone() const {
    auto* copy = new QorSurfaceMesh(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

void QorSurfaceMesh::CopyFrom(const QorSurface& other) {
    if (&other == this)
        return;
    QorSurface::CopyFrom(other);
    if (const auto* mesh = dynamic_cast<const QorSurfaceMesh*>(&other)) {
        triangles_ = mesh->triangles_;
        searchStructure_ = mesh->searchStructure_;
        // The tree refers to this mesh's own triangles, so it is built again rather than copied.
        meshTriangles_.clear();
        kdTree_.Clear();
        grid_.Clear();
        if (!mesh->kdTree_.IsEmpty())
            BuildSearchStructure(2, mesh->kdTree_.GetDepthLimit(), mesh->kdTree_.GetLeafSize());
        else if (!mesh->grid_.IsEmpty())
            BuildSearchStructure(1);
        subsurfaceData_ = mesh->subsurfaceData_;
        subsurfaceDataCount_ = mesh->subsurfaceDataCount_;
        subsurfacePointCount_ = mesh->subsurfacePointCount_;
    }
}

void QorSurfaceMesh::AllocateTriangles(int32_t count) {
    kdTree_.Clear();
    grid_.Clear();
    meshTriangles_.clear();
    triangles_.assign(static_cast<size_t>(count > 0 ? count : 0), QorRenderTriangle());
}

void QorSurfaceMesh::SetSubsurfaceData(std::vector<float> data, int32_t count, int32_t pointCount) {
    subsurfaceData_ = std::move(data);
    subsurfaceDataCount_ = count;
    subsurfacePointCount_ = pointCount;
}

QorBoundingBox QorSurfaceMesh::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    for (const QorRenderTriangle& triangle : triangles_) {
        for (int corner = 0; corner < 3; ++corner)
            box.AddPoint(QorMatrix::Transform(matrix, Corner(triangle, corner)));
    }
    return box;
}

void QorSurfaceMesh::Finish(const QorMatrix& matrix, int32_t flag) {
    for (QorRenderTriangle& triangle : triangles_) {
        for (int corner = 0; corner < 3; ++corner) {
            const QorVector p = QorMatrix::Transform(matrix, Corner(triangle, corner));
            triangle.positions[corner][0] = p.x;
            triangle.positions[corner][1] = p.y;
            triangle.positions[corner][2] = p.z;
            float* n = triangle.normals[corner];
            const QorVector turned = QorMatrix::Transform(matrix, QorVector(n[0], n[1], n[2], 0.0)).Normalized();
            n[0] = static_cast<float>(turned.x);
            n[1] = static_cast<float>(turned.y);
            n[2] = static_cast<float>(turned.z);
        }
    }
    GetBoundingVolume()->SetFromBox(QorBoundingVolume::kTypeSphereAndBox, GetBoundingBox(MatrixIdentity()));
    const QorSurfaceInfo* record = GetSurfaceInfo();
    searchStructure_ = record != nullptr ? record->GetRaySearchStructure() : 0;
    BuildSearchStructure(searchStructure_);
}

void QorSurfaceMesh::BuildSearchStructure(int32_t searchStructure, int32_t depthLimit, int32_t leafSize) {
    kdTree_.Clear();
    grid_.Clear();
    meshTriangles_.clear();
    if ((searchStructure != 1 && searchStructure != 2) || triangles_.size() <= 16)
        return;
    meshTriangles_.resize(triangles_.size());
    for (size_t i = 0; i < triangles_.size(); ++i)
        meshTriangles_[i].SetFrom(triangles_[i], static_cast<int32_t>(i));
    if (searchStructure == 1) {
        grid_.Build(meshTriangles_, false);
        return;
    }
    kdTree_.SetLimits(depthLimit, leafSize);
    kdTree_.Build(meshTriangles_, false);
}

bool QorSurfaceMesh::Crosses(const QorRenderTriangle& triangle, const QorRenderRay& ray, double& t, double& u,
                             double& v) const {
    const QorVector p0 = Corner(triangle, 0);
    const QorVector e1 = QorVector::Subtract(Corner(triangle, 1), p0);
    const QorVector e2 = QorVector::Subtract(Corner(triangle, 2), p0);
    const QorVector p = QorVector::Cross(ray.direction, e2);
    const double determinant = QorVector::Dot(e1, p);
    if (std::fabs(determinant) < 1e-300)
        return false;
    const double inverse = 1.0 / determinant;
    const QorVector s = QorVector::Subtract(ray.origin, p0);
    u = QorVector::Dot(s, p) * inverse;
    if (u < -kEdgeMargin || u > 1.0 + kEdgeMargin)
        return false;
    const QorVector q = QorVector::Cross(s, e1);
    v = QorVector::Dot(ray.direction, q) * inverse;
    if (v < -kEdgeMargin || u + v > 1.0 + kEdgeMargin)
        return false;
    t = QorVector::Dot(e2, q) * inverse;
    return true;
}

bool QorSurfaceMesh::IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) {
    if (!kdTree_.IsEmpty() || !grid_.IsEmpty()) {
        QorRenderHit candidate = hit;
        candidate.distance = std::fmin(hit.distance, ray.maxDistance);
        const bool found = grid_.IsEmpty() ? kdTree_.IntersectRay(this, ray, candidate, true)
                                           : grid_.IntersectRay(this, ray, candidate, true, nullptr);
        if (!found)
            return false;
        hit = candidate;
        return true;
    }
    bool found = false;
    const double limit = std::fmin(hit.distance, ray.maxDistance);
    double nearest = limit;
    for (size_t i = 0; i < triangles_.size(); ++i) {
        double t = -1.0, u = 0.0, v = 0.0;
        if (Crosses(triangles_[i], ray, t, u, v) && t > kMinHitDistance && t < nearest) {
            nearest = t;
            hit.distance = t;
            hit.surface = this;
            hit.triangle = static_cast<int32_t>(i);
            hit.u = u;
            hit.v = v;
            hit.materialId = triangles_[i].materialId;
            hit.moving = 0;
            found = true;
        }
    }
    return found;
}

bool QorSurfaceMesh::IntersectShadowRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit) {
    const double limit = std::fmin(hit.distance, ray.maxDistance);
    if (!kdTree_.IsEmpty() || !grid_.IsEmpty()) {
        QorRenderHit candidate = hit;
        candidate.distance = limit;
        return grid_.IsEmpty() ? kdTree_.IntersectRay(this, ray, candidate, false)
                               : grid_.IntersectRay(this, ray, candidate, false, nullptr);
    }
    for (const QorRenderTriangle& triangle : triangles_) {
        double t = -1.0, u = 0.0, v = 0.0;
        if (Crosses(triangle, ray, t, u, v) && t > kMinHitDistance && t < limit)
            return true;
    }
    return false;
}

bool QorSurfaceMesh::IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    bool any = false;
    for (size_t i = 0; i < triangles_.size(); ++i) {
        double t = 0.0, u = 0.0, v = 0.0;
        if (!Crosses(triangles_[i], ray, t, u, v))
            continue;
        QorRenderHit& hit = hits.Append();
        hit.distance = t;
        hit.surface = this;
        hit.triangle = static_cast<int32_t>(i);
        hit.u = u;
        hit.v = v;
        hit.materialId = triangles_[i].materialId;
        hits.InsertSorted();
        any = true;
    }
    return any;
}

QorVector QorSurfaceMesh::GetHitPoint(const QorRenderRay& ray, const QorRenderHit& hit) const {
    QorVector point = QorVector::Add(ray.origin, QorVector::Scale(ray.direction, hit.distance));
    point.w = 1.0;
    return point;
}

QorVector QorSurfaceMesh::GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const {
    if (hit.triangle < 0 || hit.triangle >= GetTriangleCount())
        return QorVector();
    const QorRenderTriangle& triangle = triangles_[static_cast<size_t>(hit.triangle)];
    const double weights[3] = {1.0 - hit.u - hit.v, hit.u, hit.v};
    QorVector normal;
    for (int corner = 0; corner < 3; ++corner) {
        normal.x += weights[corner] * triangle.normals[corner][0];
        normal.y += weights[corner] * triangle.normals[corner][1];
        normal.z += weights[corner] * triangle.normals[corner][2];
    }
    normal = normal.Normalized();
    normal.w = 0.0;
    return normal;
}

QorVector QorSurfaceMesh::GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const {
    if (hit.triangle < 0 || hit.triangle >= GetTriangleCount() || channel < 0 || channel > 3)
        return QorVector();
    const QorRenderTriangle& triangle = triangles_[static_cast<size_t>(hit.triangle)];
    const double weights[3] = {1.0 - hit.u - hit.v, hit.u, hit.v};
    double uvw[3] = {0.0, 0.0, 0.0};
    for (int component = 0; component < 3; ++component) {
        for (int corner = 0; corner < 3; ++corner)
            uvw[component] += weights[corner] * triangle.uvw[QorRenderTriangle::UVWIndex(component, corner, channel)];
    }
    return QorVector(uvw[0], uvw[1], uvw[2], 0.0);
}
