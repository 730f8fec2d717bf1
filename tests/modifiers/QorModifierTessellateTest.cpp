/*
 * Checks how a mesh is subdivided: one small polygon mesh or NURBS surface goes through the
 * modifier, and the returned surface is compared by counts, exact positions, normals or saved
 * bytes. The expected counts follow from one rule: each step turns a face into four, so n steps
 * multiply the count by 4^n. Zero or negative steps, and surfaces that are not polygon meshes,
 * must come back as unchanged copies. The last test feeds script lines to the same step count that
 * the other tests set directly.
 */
#include "modifiers/QorModifierTessellate.h"

#include "modifiers/SurfaceModifierTestSupport.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceNURBS.h"

#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {


// Takes ownership of the raw pointer the modifier returns. The downcast is unchecked, so this is
// for polygon input only.
std::unique_ptr<QorSurfacePolygonal> TessellatedMesh(QorModifierTessellate& modifier, const QorSurfacePolygonal& input) {
    return std::unique_ptr<QorSurfacePolygonal>(
        static_cast<QorSurfacePolygonal*>(modifier.ModifySurfacePolygonal(input)));
}

TEST(QorModifierTessellate, OneTriangleBecomesFourInItsPlane) {
    const auto triangle =
        mesh_test::MakeMesh({QorVector(0, 0, 2, 1), QorVector(4, 0, 2, 1), QorVector(0, 4, 2, 1)}, {{0, 1, 2}}, {});
    QorModifierTessellate tessellate(nullptr, nullptr, 0);
    EXPECT_EQ(tessellate.GetIterations(), 1);
    EXPECT_EQ(tessellate.GetAnimatable().GetCount(), 0);
    const auto result = TessellatedMesh(tessellate, *triangle);
    EXPECT_EQ(result->GetFaceCount(), 4);
    EXPECT_EQ(result->GetTriangleCount(), 4);
    ASSERT_EQ(result->GetVertexCount(), 6);
    // Exact comparison works here: halving 0, 2 and 4 loses nothing in binary floating point.
    for (const QorPolyVertex& v : result->GetVertices())
        EXPECT_EQ(v.position.z, 2.0);
    // The old corners stay, the new points are the midpoints.
    int corners = 0, midpoints = 0;
    for (const QorPolyVertex& v : result->GetVertices()) {
        const double x = v.position.x, y = v.position.y;
        corners += (x == 0 && y == 0) || (x == 4 && y == 0) || (x == 0 && y == 4) ? 1 : 0;
        midpoints += (x == 2 && y == 0) || (x == 0 && y == 2) || (x == 2 && y == 2) ? 1 : 0;
    }
    // Three corners and three midpoints use up the six vertices, so no vertex lies elsewhere and
    // each shared edge midpoint exists once, not once per small triangle.
    EXPECT_EQ(corners, 3);
    EXPECT_EQ(midpoints, 3);
}

TEST(QorModifierTessellate, TwoStepsOnAQuadInterpolateTheNormals) {
    auto quad = mesh_test::MakeQuad();
    // Normals leaning apart, so an interpolated normal differs from a recomputed one (0, 0, 1).
    quad->GetVertices()[0].normal = QorVector(-0.6, 0, 0.8, 0);
    quad->GetVertices()[1].normal = QorVector(0.6, 0, 0.8, 0);
    quad->GetVertices()[2].normal = QorVector(0.6, 0, 0.8, 0);
    quad->GetVertices()[3].normal = QorVector(-0.6, 0, 0.8, 0);
    QorModifierTessellate tessellate(nullptr, nullptr, 0);
    tessellate.SetIterations(2);
    const auto result = TessellatedMesh(tessellate, *quad);
    EXPECT_EQ(result->GetFaceCount(), 16);
    for (const QorPolyFace& face : result->GetFaces())
        EXPECT_TRUE(face.IsQuad());
    // The midpoint of the bottom edge gets the normalised mean of its ends.
    bool found = false;
    for (const QorPolyVertex& v : result->GetVertices()) {
        if (v.position.x == 0.5 && v.position.y == 0.0) {
            found = true;
            EXPECT_NEAR(v.normal.x, 0.0, 1e-12);
            EXPECT_NEAR(v.normal.z, 1.0, 1e-12);
        }
        // Made in the second step, between the corner normal (-0.6, 0, 0.8) and the first step's
        // (0, 0, 1). Their mean (-0.3, 0, 0.9) normalises to x of about -0.316, while a recomputed
        // normal would have x = 0.
        if (v.position.x == 0.25 && v.position.y == 0.0) {
            EXPECT_LT(v.normal.x, -0.1) << "leans as its ends do, not recomputed";
        }
    }
    EXPECT_TRUE(found);
}

TEST(QorModifierTessellate, CountsOnACubeAndNoStepIsACopyWithItsVolume) {
    const auto cube = mesh_test::MakeCube();
    QorModifierTessellate tessellate(nullptr, nullptr, 0);
    tessellate.SetIterations(2);
    // 12 triangles times 4 times 4.
    EXPECT_EQ(TessellatedMesh(tessellate, *cube)->GetTriangleCount(), 192);

    auto stale = mesh_test::MakeCube();
    // Set by hand to ±5, so a copy that still reports -5 has taken the volume over instead of
    // deriving it from the vertices.
    stale->GetBoundingVolume()->SetBox(1, QorVector(-5, -5, -5, 1), QorVector(5, 5, 5, 1));
    for (int32_t iterations : {0, -1}) {
        tessellate.SetIterations(iterations);
        const auto copy = TessellatedMesh(tessellate, *stale);
        EXPECT_EQ(mesh_test::SaveBytes(*copy), mesh_test::SaveBytes(*stale)) << iterations;
        EXPECT_EQ(copy->GetBoundingVolume()->GetMinimum().x, -5.0) << "the volume is not recomputed";
    }
}

TEST(QorModifierTessellate, NURBSSurfacesPassThrough) {
    QorSurfaceNURBS nurbs(nullptr);
    nurbs_test::AddGridPatch(nurbs, 4, 4, nurbs_test::FlatGrid);
    QorModifierTessellate tessellate(nullptr, nullptr, 0);
    // The input lives on the stack and the result is deleted here, so passing through has to mean
    // a new object, not the input's own address.
    std::unique_ptr<QorSurface> result(tessellate.ModifySurfaceNURBS(nurbs));
    ASSERT_EQ(result->GetKind(), QorSurface::kNURBS);
    EXPECT_EQ(mesh_test::SaveBytes(*result), mesh_test::SaveBytes(nurbs));
}

TEST(QorModifierTessellate, ScriptWord) {
    QorModifierTessellate tessellate(nullptr, nullptr, 0);
    EXPECT_EQ(surface_modifier_test::Script(tessellate, "iterations 7").result, 1);
    EXPECT_EQ(tessellate.GetIterations(), 7) << "no range check";
    // The last argument turns on test mode, where the line is parsed and reported as valid but not
    // applied.
    EXPECT_EQ(surface_modifier_test::Script(tessellate, "iterations 2", true).result, 1);
    EXPECT_EQ(tessellate.GetIterations(), 7) << "test mode stores nothing";
    const auto bad = surface_modifier_test::Script(tessellate, "iterations x");
    EXPECT_EQ(bad.result, -1);
    EXPECT_EQ(bad.text, "Int value expected.");
    // 0 means the word is not known to this modifier, as opposed to -1 for a known word with a bad
    // value.
    EXPECT_EQ(surface_modifier_test::Script(tessellate, "weight 1").result, 0);
    EXPECT_EQ(tessellate.GetIterations(), 7);
}

} // namespace
