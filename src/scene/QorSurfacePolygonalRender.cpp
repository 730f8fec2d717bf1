// The operations of the polygonal surface that lean on other subsystems: displacement, and the
// render builds through the mesh subdivider into render meshes.

#include "scene/QorSurfacePolygonal.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorMeshSubdivider.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceMesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

namespace {

std::atomic<QorResourceManager*> resourceManager{nullptr};

// The material resource of the id, or null.
QorResource* FindMaterial(int32_t id) {
    QorResourceManager* manager = resourceManager.load();
    if (manager == nullptr || id < 0)
        return nullptr;
    QorResource* resource = manager->Find(id, false);
    return resource != nullptr && resource->GetKind() == QorResource::kMaterial ? resource : nullptr;
}

} // namespace

void QorSurfacePolygonal::SetResourceManager(QorResourceManager* manager) {
    resourceManager.store(manager);
}

QorResourceManager* QorSurfacePolygonal::GetResourceManager() {
    return resourceManager.load();
}

// --- Displacement ---

bool QorSurfacePolygonal::Displace(QorResource* material, double amount) {
    // The displacement section of the material's shader runs on the shading machine, which this
    // build does not have: not available.
    return false;
}

// --- Render builds ---

int32_t QorSurfacePolygonal::GetRenderSubdivisionCount(const QorSurfaceInfo& record) const {
    int64_t n = 0;
    switch (record.GetPolyQualityMode()) {
    case QorSurfaceInfo::kQualityFixed:
        n = record.GetPolySubdivisions();
        break;
    case QorSurfaceInfo::kQualityBudget: {
        // In 64 bits, and never from zero triangles, which would never reach the budget.
        const int64_t budget = record.GetPolyTriangleBudget();
        int64_t p = 4 * int64_t{GetTriangleCount()};
        if (p > 0) {
            while (p < budget && n < kMaxRenderSubdivisions) {
                p *= 4;
                ++n;
            }
        }
        break;
    }
    case QorSurfaceInfo::kQualityEdgeLength: {
        const double wanted = record.GetPolyEdgeLength();
        double length = GetLongestTriangleEdge();
        // An edge length of 0 or below (or not a number) can never be reached.
        if (wanted > 0.0) {
            while (length > wanted && n < kMaxRenderSubdivisions) {
                length /= 2.0;
                ++n;
            }
        }
        break;
    }
    default:
        break;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, kMaxRenderSubdivisions));
}

int32_t QorSurfacePolygonal::GetSubsurfaceRefinementPasses(int32_t samples) {
    if (samples < 5000)
        return 8;
    if (samples < 20000)
        return 4;
    if (samples < 50000)
        return 3;
    if (samples < 100000)
        return 2;
    return 1;
}

QorSurfaceMesh* QorSurfacePolygonal::BuildRenderSurfaceAt(const QorMatrix& matrix, int32_t flag,
                                                          bool noAccelerator) const {
    // The default record is built only for a surface without one: a record is a tree of
    // allocations, and one made and freed per node fragments the heap of a large scene.
    std::optional<QorSurfaceInfo> defaults;
    const QorSurfaceInfo* found = GetSurfaceInfo();
    const QorSurfaceInfo& record = found != nullptr ? *found : defaults.emplace(nullptr, kPolygonal, "");
    QorResource* material = FindMaterial(record.GetMaterialId());
    const int32_t steps = GetRenderSubdivisionCount(record);

    // Displacement changes nothing in this build (Displace), so without subdivision the surface's
    // own triangles are read, not a copy of the whole surface made per node.
    if (steps < 1)
        return BuildRenderMesh(matrix, flag, noAccelerator);
    std::unique_ptr<QorSurfacePolygonal> work;
    for (int32_t i = 0; i < steps; ++i) {
        QorMeshSubdivider subdivider;
        const QorSurfacePolygonal& from = work ? *work : *this;
        work.reset(subdivider.Subdivide(from, record.GetSubdivisionWeight(), false, false, true, true));
    }
    if (material != nullptr)
        work->Displace(material, record.GetDisplacementAmount());
    work->ComputeTriangleNormals();
    work->AverageLinkedVertices();
    return work->BuildRenderMesh(matrix, flag, noAccelerator);
}

// The shutter copies only lend their corners to the frame's copy, which is searched.
QorSurface* QorSurfacePolygonal::BuildRenderSurfaceAtStart(const QorMatrix& matrix, int32_t flag) {
    return BuildRenderSurfaceAt(matrix, flag, true);
}

QorSurface* QorSurfacePolygonal::BuildRenderSurface(const QorMatrix& matrix, int32_t flag) {
    return BuildRenderSurfaceAt(matrix, flag, false);
}

QorSurface* QorSurfacePolygonal::BuildRenderSurfaceAtEnd(const QorMatrix& matrix, int32_t flag) {
    return BuildRenderSurfaceAt(matrix, flag, true);
}

QorSurfaceMesh* QorSurfacePolygonal::BuildRenderMesh(const QorMatrix& matrix, int32_t flag, bool noAccelerator) const {
    auto* mesh = new QorSurfaceMesh(GetSurfaceInfoList());
    mesh->SetSurfaceInfoId(GetSurfaceInfoId());
    mesh->SetOwnerObjectId(GetOwnerObjectId());
    mesh->AllocateTriangles(GetTriangleCount());

    std::optional<QorSurfaceInfo> defaults;
    const QorSurfaceInfo* found = GetSurfaceInfo();
    const QorSurfaceInfo& record = found != nullptr ? *found : defaults.emplace(nullptr, kPolygonal, "");
    // Subsurface sample points are added by the renderer once the mesh is built: it knows the
    // material's coefficients and the node and frame their seeds come from.

    // A triangle that no face covers takes group 0 rather than an unset one.
    std::vector<int32_t> groupOf(triangles_.size(), 0);
    for (const QorPolyFace& face : faces_) {
        const int32_t group = face.group >= 0 && face.group < kGroupCount ? face.group : 0;
        for (int i = 0; i < (face.IsQuad() ? 2 : 1); ++i) {
            const int32_t t = face.triangles[i];
            if (t >= 0 && t < GetTriangleCount())
                groupOf[static_cast<size_t>(t)] = group;
        }
    }

    std::vector<QorMeshTriangle>& out = mesh->GetTriangles();
    for (size_t t = 0; t < triangles_.size(); ++t) {
        const QorPolyTriangle& triangle = triangles_[t];
        const QorPolyGroup& group = groups_[groupOf[t]];
        QorMeshTriangle& target = out[t];
        target.materialId = group.materialId != -1 ? group.materialId : record.GetMaterialId();
        bool smooth = record.IsSmooth();
        if ((group.flags & QorPolyGroup::kFlagFlat) != 0)
            smooth = false;
        else if ((group.flags & QorPolyGroup::kFlagSmooth) != 0)
            smooth = true;
        for (int corner = 0; corner < 3; ++corner) {
            const QorPolyVertex& vertex = vertices_[static_cast<size_t>(triangle.vertices[corner])];
            target.positions[corner][0] = vertex.position.x;
            target.positions[corner][1] = vertex.position.y;
            target.positions[corner][2] = vertex.position.z;
            const QorVector& normal = smooth ? vertex.normal : triangle.normal;
            target.normals[corner][0] = static_cast<float>(normal.x);
            target.normals[corner][1] = static_cast<float>(normal.y);
            target.normals[corner][2] = static_cast<float>(normal.z);
            target.colors[corner] = vertex.color.ToARGB();
            for (int channel = 0; channel < QorPolyVertex::kChannelCount; ++channel) {
                target.uvw[QorMeshTriangle::UVWIndex(0, corner, channel)] = vertex.uvw[channel].u;
                target.uvw[QorMeshTriangle::UVWIndex(1, corner, channel)] = vertex.uvw[channel].v;
                target.uvw[QorMeshTriangle::UVWIndex(2, corner, channel)] = vertex.uvw[channel].w;
            }
        }
    }
    mesh->Prepare(matrix, noAccelerator);
    return mesh;
}
