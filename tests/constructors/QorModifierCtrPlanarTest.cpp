/*
 * Checks how a planar fill turns curves into one polygonal surface: its height or tilt, facing,
 * texture range, holes, grid tessellation and empty results. Each test puts lines into a curves
 * node, or uses no source, builds the modifier on it, and reads surface 0 of the output through
 * the fixture's helpers. A change to the modifier's members shows after the stack is evaluated
 * again, so that call stands between such a change and its checks.
 */
#include "constructors/QorModifierCtrPlanarPoly.h"

#include "constructors/MeshTestSupport.h"
#include "constructors/SourceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using mesh_test::AllFinite;
using mesh_test::Poly;
using source_test::Circle;
using source_test::P;

class Planar : public source_test::SourceFixture {
protected:
    QorSurfacePolygonal* Fill() { return Poly(Output(), 0); }
    // The fill of the 64-gon: its samples by length cut its corners a little.
    static constexpr double kPolygonArea = 3.1365484905459393;
    // Sums the triangle areas of surface 0. The surface is fetched anew at each step, so the
    // result follows the latest evaluation.
    double Area() {
        double area = 0.0;
        for (int t = 0; t < Fill()->GetTriangleCount(); ++t)
            area += Fill()->GetTriangleArea(t);
        return area;
    }
};

TEST_F(Planar, ACircleInTheXYPlaneFillsAtItsHeight) {
    auto* planar = BuildOn<QorModifierCtrPlanarPoly>(AddCurvesNode("Circle", {Circle(0, 0, 1, 2.5)}));
    QorSurfacePolygonal* s = Fill();
    ASSERT_GT(planar->GetTriangleCount(), 0);
    EXPECT_EQ(s->GetTriangleCount(), planar->GetTriangleCount());
    EXPECT_EQ(s->GetFaceCount(), planar->GetTriangleCount());
    EXPECT_TRUE(AllFinite(*s));
    // Each range starts inverted, so 0 and 1 must both really occur among the vertices for the
    // four range checks below to pass.
    float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
    for (const QorPolyVertex& v : s->GetVertices()) {
        EXPECT_NEAR(v.position.z, 2.5, 1e-9);
        u0 = std::min(u0, v.uvw[0].u), u1 = std::max(u1, v.uvw[0].u);
        v0 = std::min(v0, v.uvw[0].v), v1 = std::max(v1, v.uvw[0].v);
        EXPECT_FLOAT_EQ(v.uvw[0].w, 0.5f);
    }
    EXPECT_FLOAT_EQ(u0, 0.0f);
    EXPECT_FLOAT_EQ(u1, 1.0f);
    EXPECT_FLOAT_EQ(v0, 0.0f);
    EXPECT_FLOAT_EQ(v1, 1.0f);
    for (const QorPolyTriangle& t : s->GetTriangles())
        EXPECT_NEAR(t.normal.z, 1.0, 1e-9) << "the fill faces along the curves' normal";
    EXPECT_NEAR(Area(), kPolygonArea, 1e-3 * kPolygonArea);

    planar->flipNormals = 1;
    node->GetStack().Evaluate();
    EXPECT_NEAR(Fill()->GetTriangles()[0].normal.z, -1.0, 1e-9);
}

TEST_F(Planar, TheOtherWindingFacesTheOtherWayInTheSamePlane) {
    BuildOn<QorModifierCtrPlanarPoly>(AddCurvesNode("Circle", {Circle(0, 0, 1, 2.5, 64, true)}));
    ASSERT_GT(Fill()->GetTriangleCount(), 0);
    for (const QorPolyVertex& v : Fill()->GetVertices())
        EXPECT_NEAR(v.position.z, 2.5, 1e-9);
    for (const QorPolyTriangle& t : Fill()->GetTriangles())
        EXPECT_NEAR(t.normal.z, -1.0, 1e-9);
}

TEST_F(Planar, ATiltedCircleIsFilledInItsOwnPlane) {
    QorWorldNode* source = AddCurvesNode("Circle", {Circle(0, 0, 1, 0)});
    source->GetTransform().SetRotate(40, 25, 0, 0.0);
    source->UpdateTransform();
    BuildOn<QorModifierCtrPlanarPoly>(source);
    ASSERT_GT(Fill()->GetTriangleCount(), 0);
    // The circle's centre is the origin and a rotation keeps it there, so the tilted plane passes
    // through it and a vertex in that plane has dot product 0 with the normal.
    const QorVector n = Fill()->GetTriangles()[0].normal;
    for (const QorPolyVertex& v : Fill()->GetVertices())
        EXPECT_NEAR(QorVector::Dot(v.position, n), 0.0, 1e-9) << "every vertex in the plane through the origin";
    EXPECT_NEAR(Area(), kPolygonArea, 1e-3 * kPolygonArea);
}

TEST_F(Planar, NestedCurvesMakeAHoleAndShortCurvesAreSkipped) {
    QorWorldNode* source = AddCurvesNode("Ring", {Circle(0, 0, 2, 0), Circle(0, 0, 1, 0)});
    auto* planar = BuildOn<QorModifierCtrPlanarPoly>(source);
    // The outer circle has radius 2 and so 4 times the unit polygon's area; the hole takes 1 of
    // these away and leaves 3.
    EXPECT_NEAR(Area(), 3 * kPolygonArea, 3e-3 * kPolygonArea);
    for (const QorPolyVertex& v : Fill()->GetVertices())
        EXPECT_GE(std::hypot(v.position.x, v.position.y), 0.99);

    // The single point encloses nothing and is dropped, so the unit circle alone gives the area.
    // No Evaluate stands here: the checks count on SetLines to carry the new curves to the output.
    SetLines(source, {{P(5, 5)}, Circle(0, 0, 1, 0)});
    EXPECT_GT(planar->GetTriangleCount(), 0);
    EXPECT_NEAR(Area(), kPolygonArea, 1e-3 * kPolygonArea);
}

TEST_F(Planar, TheSegmentTessellatorFillsOnAGridWelded) {
    QorWorldNode* source = AddCurvesNode("Circle", {Circle(0, 0, 1, 0)});
    auto* planar = BuildOn<QorModifierCtrPlanarPoly>(source);
    const int32_t polygon = planar->GetTriangleCount();
    planar->segmentTessellator = 1;
    planar->optimizeSurface = 0;
    node->GetStack().Evaluate();
    const int32_t grid = planar->GetTriangleCount();
    EXPECT_GT(grid, polygon);
    EXPECT_EQ(Fill()->GetTriangleCount(), grid);
    // Triangles with corners of their own would need exactly 3 * grid vertices, so a smaller count
    // shows sharing.
    EXPECT_LT(Fill()->GetVertexCount(), 3 * grid) << "merged: the grid's points are shared";
    EXPECT_TRUE(AllFinite(*Fill()));
    // The grid's triangles run counter-clockwise and are taken as they are, the polygon
    // tessellator's reversed: the two fills face opposite ways.
    for (const QorPolyTriangle& t : Fill()->GetTriangles())
        EXPECT_NEAR(t.normal.z, -1.0, 1e-9);
    planar->optimizeSurface = 1;
    node->GetStack().Evaluate();
    EXPECT_LT(planar->GetTriangleCount(), grid);

    // A curve without extent across the grid: the tessellator refuses, the surface stays empty.
    SetLines(source, {{P(0, 0), P(1, 0), P(2, 0)}});
    EXPECT_EQ(planar->GetTriangleCount(), 0);
    EXPECT_EQ(Fill()->GetVertexCount(), 0);
}

TEST_F(Planar, WithoutASourceTheCountIsZero) {
    auto* planar = BuildOn<QorModifierCtrPlanarPoly>(nullptr);
    EXPECT_EQ(planar->GetTriangleCount(), 0);
    // The output still holds its one surface, with no vertices in it, and source 0 exists with its
    // sampling counts although no node feeds it.
    ASSERT_EQ(Output()->GetSurfaceCount(), 1);
    EXPECT_EQ(Fill()->GetVertexCount(), 0);
    EXPECT_EQ(planar->GetSource(0)->GetUniformCount(), 128);
    EXPECT_EQ(planar->GetSource(0)->GetInBetweenCount(), 4);
}

} // namespace
