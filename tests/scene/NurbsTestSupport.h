#pragma once

// Short ways to build NURBS surfaces for the NURBS tests and benchmark.

#include "core/QorVector.h"
#include "scene/QorSurfaceNURBS.h"

#include <functional>
#include <memory>

namespace nurbs_test {

// A patch over nu × nv control points made by position(u, v), appended to the surface's points
// (weight 1) and indexed row by row; its knots are built and it is sampled at the level.
inline QorNURBSPatch* AddGridPatch(QorSurfaceNURBS& surface, int nu, int nv,
                                   const std::function<QorVector(int, int)>& position, int degreeU = 3, int degreeV = 3,
                                   int typeU = QorNURBSPatch::kClampedKnots, int typeV = QorNURBSPatch::kClampedKnots,
                                   int level = 4) {
    const int first = surface.GetControlPointCount();
    for (int u = 0; u < nu; ++u) {
        for (int v = 0; v < nv; ++v) {
            QorControlPoint point;
            point.SetPosition(position(u, v));
            surface.GetControlPoints().push_back(point);
        }
    }
    auto* patch = new QorNURBSPatch(&surface);
    patch->SetDegreeU(degreeU);
    patch->SetDegreeV(degreeV);
    patch->SetKnotTypeU(typeU);
    patch->SetKnotTypeV(typeV);
    patch->AllocateControlGrid(nu, nv);
    for (int u = 0; u < nu; ++u)
        for (int v = 0; v < nv; ++v)
            patch->SetControlIndex(u, v, first + u * nv + v);
    patch->BuildKnots();
    surface.AddPatch(patch);
    patch->Tessellate(level);
    return patch;
}

// A flat grid in z = 0 with U along x and V along y, spaced by one.
inline QorVector FlatGrid(int u, int v) {
    return QorVector(u, v, 0.0, 1.0);
}

} // namespace nurbs_test
