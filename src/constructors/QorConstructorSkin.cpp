/*
 * Samples curves for skins and fits clamped NURBS patches through grids of points. Patches::Add
 * interpolates a grid, adds a patch to the surface and gathers its control points in points_,
 * while the patch stores just indices into that list. Finish then writes the points to the surface
 * and builds knots and samples, so it must follow the last Add, and one Patches object must serve
 * one surface.
 */
#include "constructors/QorConstructorSkin.h"

#include "scene/QorBoundingVolume.h"
#include "scene/QorCurve.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"

#include <algorithm>

namespace QorConstructorSkin {

QorVector SampleByLength(const QorCurve& curve, const QorMatrix& matrix, double u) {
    QorVector p = QorMatrix::Transform(matrix, curve.EvaluatePointNormalized(u, true));
    // Sets w back to 1, so that the result is a plain point whatever the transform left there.
    p.w = 1.0;
    return p;
}

// Degree 3 over 4 points stays 3 and over 2 points becomes 1; a single point would give 0 and is
// raised to 1.
int32_t FitDegree(int32_t degree, int32_t count) {
    return std::max(1, std::min(degree, count - 1));
}

bool Patches::Add(QorSurfaceNURBS& surface, std::vector<QorVector> grid, int32_t rows, int32_t columns, int32_t degreeU,
                  int32_t degreeV, bool flipRows) {
    if (rows < 2 || columns < 2 || grid.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns))
        return false;
    const int32_t p = FitDegree(degreeU, rows);
    const int32_t q = FitDegree(degreeV, columns);
    // Works in place: afterwards grid holds control points instead of the points to pass through,
    // hence the parameter by value. Failing here leaves the surface untouched, as no patch exists
    // yet.
    if (!QorSurfaceNURBS::InterpolateGrid(grid.data(), rows, columns, p, q, QorNURBSPatch::kClampedKnots,
                                          QorNURBSPatch::kClampedKnots))
        return false;
    auto* patch = new QorNURBSPatch(&surface);
    patch->SetDegreeU(p);
    patch->SetDegreeV(q);
    patch->SetKnotTypeU(QorNURBSPatch::kClampedKnots);
    patch->SetKnotTypeV(QorNURBSPatch::kClampedKnots);
    surface.AddPatch(patch);
    if (!patch->AllocateControlGrid(rows, columns)) {
        // The patch joined the surface before its grid was allocated, so a failure has to take it
        // out again.
        surface.RemovePatch(patch);
        return false;
    }
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // The size before the push is the index of the point pushed next. Flipping changes the
            // patch row alone, so with 4 rows grid row 0 goes to patch row 3 while points_ keeps
            // the grid's order.
            patch->SetControlIndex(flipRows ? rows - 1 - r : r, c, static_cast<int32_t>(points_.size()));
            points_.push_back(grid[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)]);
        }
    }
    return true;
}

void Patches::Finish(QorSurfaceNURBS& surface) const {
    surface.AllocateControlPoints(GetPointCount());
    for (size_t i = 0; i < points_.size(); ++i) {
        QorVector p = points_[i];
        p.w = 1.0;
        surface.GetControlPoint(static_cast<int32_t>(i))->SetPositionWeight(p, 1.0);
    }
    const int32_t steps = surface.GetDisplaySteps();
    for (int i = 0; i < surface.GetPatchCount(); ++i) {
        QorNURBSPatch* patch = surface.GetPatch(i);
        // Knots come after the control points and before Tessellate, which evaluates the patch
        // from both; the box below is measured last.
        patch->BuildKnotsU();
        patch->BuildKnotsV();
        patch->Tessellate(steps);
    }
    if (QorBoundingVolume* volume = surface.GetBoundingVolume())
        volume->SetFromBox(0, surface.GetBoundingBox(MatrixIdentity()));
}

} // namespace QorConstructorSkin
