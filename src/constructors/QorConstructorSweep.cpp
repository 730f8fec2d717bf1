/*
 * Gathers swept geometry in plain lists and writes it to a surface in one go. MeshBuilder takes
 * vertices first, then quads and triangles that name them by the index AddVertex returned;
 * PatchBuilder takes grids of points and adds a patch for each. In both, Finish comes last, sizes
 * the surface's storage from the lists and leaves the builder unchanged. Every quad or triangle
 * also gets a face record pointing at its triangles.
 */
#include "constructors/QorConstructorSweep.h"

#include "core/QorMatrix.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCurves.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

namespace QorConstructorSweep {

namespace {

constexpr double kWeldDistance = 1e-14;
constexpr int32_t kVolumeType = 0;

} // namespace

std::vector<const QorCurve*> CurvesOf(const QorCurves* curves) {
    std::vector<const QorCurve*> list;
    // The null test sits in the loop condition, so null curves give an empty list. The list
    // borrows its curves, which must outlive it.
    for (int i = 0; curves != nullptr && i < curves->GetCurveCount(); ++i)
        list.push_back(curves->GetCurve(i));
    return list;
}

int32_t MeshBuilder::AddVertex(const QorVector& position, float u, float v) {
    positions_.push_back({position, u, v});
    return static_cast<int32_t>(positions_.size()) - 1;
}

// Both triangles share the diagonal a-c. Corners 0, 1, 2, 3 give (0, 1, 2) and (2, 3, 0), or
// flipped (2, 1, 0) and (0, 3, 2); the face record keeps the order a, b, c, d either way.
void MeshBuilder::AddQuad(int32_t a, int32_t b, int32_t c, int32_t d, bool flip) {
    const int32_t first[3] = {flip ? c : a, b, flip ? a : c};
    const int32_t second[3] = {flip ? a : c, d, flip ? c : a};
    AddQuadTriangles(a, b, c, d, first, second);
}

void MeshBuilder::AddQuadTriangles(int32_t a, int32_t b, int32_t c, int32_t d, const int32_t first[3],
                                   const int32_t second[3]) {
    // Read before the insert, so it is the index of the first new triangle: with 4 stored already,
    // the face gets 4 and 5.
    const int32_t t = GetTriangleCount();
    triangles_.insert(triangles_.end(), {first[0], first[1], first[2], second[0], second[1], second[2]});
    faces_.push_back({1, {a, b, c, d}, {t, t + 1}});
}

void MeshBuilder::AddTriangle(int32_t a, int32_t b, int32_t c) {
    const int32_t t = GetTriangleCount();
    triangles_.insert(triangles_.end(), {a, b, c});
    // The leading 0 marks a triangle for Finish, and -1 fills the corner and triangle slots that
    // it does not read.
    faces_.push_back({0, {a, b, c, -1}, {t, -1}});
}

void MeshBuilder::Finish(QorSurfacePolygonal& surface, bool weld, bool merge) const {
    // With no triangles the surface is not touched at all, even if vertices were added.
    if (triangles_.empty())
        return;
    surface.AllocateMesh(GetVertexCount(), GetTriangleCount(), static_cast<int32_t>(faces_.size()), 0, 0);
    std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    // The normalized position is a provisional normal; ComputeVertexNormals at the end works them
    // out from the finished mesh.
    for (size_t i = 0; i < positions_.size(); ++i)
        vertices[i].Set(positions_[i].position, positions_[i].position.Normalized(), positions_[i].u, positions_[i].v,
                        0.5f);
    std::vector<QorPolyTriangle>& triangles = surface.GetTriangles();
    // The indices lie flat, three to a triangle: triangle 2 reads entries 6, 7 and 8.
    for (size_t t = 0; t < triangles.size(); ++t)
        triangles[t].Set(triangles_[3 * t], triangles_[3 * t + 1], triangles_[3 * t + 2]);
    std::vector<QorPolyFace>& faces = surface.GetFaces();
    for (size_t f = 0; f < faces_.size(); ++f) {
        const Face& face = faces_[f];
        if (face.quad != 0)
            faces[f].SetQuad(face.vertices[0], face.vertices[1], face.vertices[2], face.vertices[3], face.triangles[0],
                             face.triangles[1]);
        else
            faces[f].SetTriangle(face.vertices[0], face.vertices[1], face.vertices[2], face.triangles[0]);
    }
    // Welding needs the triangles and faces in place, and comes before the update and the normals
    // so that both see the welded mesh.
    if (weld)
        surface.WeldVertices(kWeldDistance, merge);
    surface.UpdateMesh(kVolumeType);
    surface.ComputeVertexNormals();
}

// Unlike Patches::Add, this takes the degrees and knot types as given, without lowering them to
// the point counts.
void PatchBuilder::AddPatch(QorSurfaceNURBS& surface, std::vector<QorVector> grid, int32_t rows, int32_t columns,
                            int32_t degreeU, int32_t degreeV, int32_t knotTypeU, int32_t knotTypeV, bool reverseRows) {
    auto* patch = new QorNURBSPatch(&surface);
    patch->SetDegreeU(degreeU);
    patch->SetDegreeV(degreeV);
    patch->SetKnotTypeU(knotTypeU);
    patch->SetKnotTypeV(knotTypeV);
    surface.AddPatch(patch);
    // Returns before any point is stored, so the indices of later patches still agree with
    // points_.
    if (!patch->AllocateControlGrid(rows, columns))
        return;
    // Where the points admit no interpolation (too few for a degree, all coincident) they stay
    // the control points.
    QorSurfaceNURBS::InterpolateGrid(grid.data(), rows, columns, degreeU, degreeV, knotTypeU, knotTypeV);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // Indices run on over all patches of the builder. Reversed, row r of 4 goes to patch
            // row 3 - r, which turns the patch's direction without reordering the points.
            patch->SetControlIndex(reverseRows ? rows - 1 - r : r, c, static_cast<int32_t>(points_.size()));
            points_.push_back(grid[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)]);
        }
    }
}

void PatchBuilder::Finish(QorSurfaceNURBS& surface) const {
    surface.AllocateControlPoints(GetPointCount());
    for (size_t i = 0; i < points_.size(); ++i) {
        QorVector p = points_[i];
        // Interpolation may leave another w in the point, so it is set to 1 beside the weight of
        // 1.
        p.w = 1.0;
        surface.GetControlPoint(static_cast<int32_t>(i))->SetPositionWeight(p, 1.0);
    }
    const int32_t steps = surface.GetDisplaySteps();
    for (int i = 0; i < surface.GetPatchCount(); ++i) {
        QorNURBSPatch* patch = surface.GetPatch(i);
        // The knots depend on the degrees and types set in AddPatch and must exist before
        // Tessellate samples the patch.
        patch->BuildKnotsU();
        patch->BuildKnotsV();
        patch->Tessellate(steps);
    }
    if (QorBoundingVolume* volume = surface.GetBoundingVolume())
        volume->SetFromBox(kVolumeType, surface.GetBoundingBox(MatrixIdentity()));
}

} // namespace QorConstructorSweep
