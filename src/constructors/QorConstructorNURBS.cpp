/*
 * Creates NURBS surfaces of one patch and fills them with control points. AddSurface comes first
 * and gives the patch its degrees and knot types; Place or Interpolate then computes a grid of
 * points, which Store writes before the knots and the tessellation are made. Both filling methods
 * set the bounding volume on success and on refusal.
 */
#include "constructors/QorConstructorNURBS.h"

#include "constructors/QorConstructorGrid.h"
#include "core/QorMatrix.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceNURBS.h"

#include <algorithm>
#include <vector>

namespace QorConstructorNURBS {

namespace {

constexpr int32_t kVolumeType = 0;

// The counts are tested after being raised: count 1 with degree 1 becomes 2 and passes, while
// count 3 with degree 3 fails. The product is formed in 64 bits, so large counts cannot wrap past
// the limit.
bool Buildable(const Direction& u, const Direction& v) {
    const int32_t nu = BuildCount(u.count), nv = BuildCount(v.count);
    return u.degree >= 1 && v.degree >= 1 && nu > u.degree && nv > v.degree &&
           int64_t{nu} * nv <= QorConstructorGrid::kMaxVertices;
}

void SetVolume(QorSurfaceNURBS& surface) {
    if (QorBoundingVolume* volume = surface.GetBoundingVolume())
        volume->SetFromBox(kVolumeType, surface.GetBoundingBox(MatrixIdentity()));
}

// Stores the points (i outer, j inner) as control points of weight 1 named by the patch's grid,
// then builds the knots and samples the patch.
void Store(QorSurfaceNURBS& surface, int32_t nu, int32_t nv, const std::vector<QorVector>& points) {
    QorNURBSPatch* patch = surface.GetPatch(0);
    surface.AllocateControlPoints(nu * nv);
    patch->AllocateControlGrid(nu, nv);
    for (int32_t i = 0; i < nu; ++i) {
        for (int32_t j = 0; j < nv; ++j) {
            // The index must match the layout the callers fill, with j running fastest: for nv =
            // 4, point (2, 1) is number 9.
            const int32_t k = i * nv + j;
            surface.GetControlPoint(k)->SetPositionWeight(points[static_cast<size_t>(k)], 1.0);
            patch->SetControlIndex(i, j, k);
        }
    }
    patch->BuildKnotsU();
    patch->BuildKnotsV();
    patch->Tessellate(surface.GetDisplaySteps());
}

} // namespace

int32_t BuildCount(int32_t count) {
    return std::max(count, kMinCount);
}

QorSurfaceNURBS* AddSurface(QorObject& object, QorSurfaceInfoList* records, int32_t recordId, const Direction& u,
                            const Direction& v) {
    auto* surface = new QorSurfaceNURBS(records);
    surface->SetSurfaceInfoId(recordId);
    auto* patch = new QorNURBSPatch(surface);
    patch->SetDegreeU(u.degree);
    patch->SetDegreeV(v.degree);
    patch->SetKnotTypeU(u.knotType);
    patch->SetKnotTypeV(v.knotType);
    surface->AddPatch(patch);
    object.AddSurface(surface);
    return surface;
}

// The directions should be those given to AddSurface, since the check uses these degrees but the
// patch keeps its own.
bool Place(QorSurfaceNURBS& surface, const Direction& u, const Direction& v, const GridPoint& point) {
    if (!Buildable(u, v) || surface.GetPatchCount() < 1) {
        SetVolume(surface);
        return false;
    }
    const int32_t nu = BuildCount(u.count), nv = BuildCount(v.count);
    std::vector<QorVector> points(static_cast<size_t>(nu) * static_cast<size_t>(nv));
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j)
            points[static_cast<size_t>(i * nv + j)] = point(i, j);
    Store(surface, nu, nv, points);
    // The volume follows Store, as its box is taken from the surface's present content.
    SetVolume(surface);
    return true;
}

bool Interpolate(QorSurfaceNURBS& surface, const Direction& u, const Direction& v, const GridPoint& sample) {
    const int32_t nu = BuildCount(u.count), nv = BuildCount(v.count);
    if (!Buildable(u, v) || nu > kMaxSampledCount || nv > kMaxSampledCount || surface.GetPatchCount() < 1) {
        SetVolume(surface);
        return false;
    }
    std::vector<QorVector> grid(static_cast<size_t>(nu) * static_cast<size_t>(nv));
    for (int32_t i = 0; i < nu; ++i) {
        for (int32_t j = 0; j < nv; ++j) {
            QorVector p = sample(i, j);
            // Samples get weight 1 here whatever the callback returned in w.
            p.w = 1.0;
            grid[static_cast<size_t>(i * nv + j)] = p;
        }
    }
    // Samples that coincide along a clamped direction (a radius or sweep of 0) have no parameters
    // to interpolate at; the collapsed shape then keeps its samples as control points.
    QorSurfaceNURBS::InterpolateGrid(grid.data(), nu, nv, u.degree, v.degree, u.knotType, v.knotType);
    // The grid was passed for solving in place, so the same array now supplies the control points.
    Store(surface, nu, nv, grid);
    SetVolume(surface);
    return true;
}

} // namespace QorConstructorNURBS
