/*
 * Revolves small profile curves about an axis and checks the resulting meshes and NURBS patches by
 * count, index and position. A test adds a curves node, builds a lathe on it, changes the lathe's
 * fields and evaluates the node's stack again before reading the output. Mesh vertices lie ring
 * after ring, one ring per profile sample and one column more than there are sweep segments, so
 * with the default 16 segments vertex 17 starts the second ring. Pointers into the output are
 * fetched again after a rebuild.
 */
#include "constructors/QorModifierCtrLatheNURBS.h"
#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrLathePoly.h"

#include "constructors/MeshTestSupport.h"
#include "constructors/SourceTestSupport.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using mesh_test::AllFinite;
using mesh_test::Poly;
using source_test::P;

class Lathe : public source_test::SourceFixture {
protected:
    // A straight vertical profile at radius 1 from y = 0 to y = 2, sampled at its two ends.
    QorWorldNode* Vertical() { return AddCurvesNode("Profile", {{P(1, 0), P(1, 2)}}); }
    // Two uniform samples put one ring at either end of a straight profile. A caller that changes
    // a field of the returned lathe has to evaluate the stack again.
    QorModifierCtrLathePoly* Poly2(QorWorldNode* source) {
        auto* lathe = BuildOn<QorModifierCtrLathePoly>(source);
        lathe->GetSource(0)->SetUniformCount(2);
        node->GetStack().Evaluate();
        return lathe;
    }
    // Degrees about Y, from +x towards +z, in the range -180 to 180: (0, y, 1) gives 90.
    static double Angle(const QorVector& p) { return std::atan2(p.z, p.x) * 180 / constructor_test::kPi; }
};

TEST_F(Lathe, AStraightProfileMakesOneBandAroundY) {
    Poly2(Vertical());
    QorSurfacePolygonal* s = Poly(Output(), 0);
    ASSERT_NE(s, nullptr);
    // Sixteen segments need 17 columns, since the last column repeats the place of the first with
    // its own texture u.
    EXPECT_EQ(s->GetVertexCount(), 2 * 17);
    EXPECT_EQ(s->GetTriangleCount(), 32);
    ASSERT_EQ(s->GetFaceCount(), 16);
    for (const QorPolyFace& f : s->GetFaces())
        EXPECT_TRUE(f.IsQuad());
    EXPECT_TRUE(AllFinite(*s));
    // Ring 0 at y = 0, ring 1 at y = 2, every vertex at radius 1; texture u at column centres.
    for (int k = 0; k <= 16; ++k) {
        const QorPolyVertex& v = s->GetVertices()[static_cast<size_t>(k)];
        EXPECT_NEAR(std::hypot(v.position.x, v.position.z), 1.0, 1e-12);
        EXPECT_NEAR(v.position.y, 0.0, 1e-12);
        // Column 0 has u = 0.5 / 16 = 0.03125 and column 16 has 16.5 / 16 = 1.03125, so the two
        // seam columns stay separate vertices and are linked instead.
        EXPECT_FLOAT_EQ(v.uvw[0].u, static_cast<float>((k + 0.5) / 16));
        EXPECT_FLOAT_EQ(v.uvw[0].v, 0.25f);
        EXPECT_NEAR(s->GetVertices()[static_cast<size_t>(17 + k)].position.y, 2.0, 1e-12);
    }
    EXPECT_GT(s->GetVertices()[16].uvw[0].u, 1.0f) << "the last column's u lies past 1";
    EXPECT_TRUE(s->AreVerticesLinked(0, 16)) << "the seam is welded into a ring";
    EXPECT_TRUE(s->AreVerticesLinked(17, 33));
    // The band faces outward: a triangle's normal points away from the axis.
    const QorPolyTriangle& t = s->GetTriangles()[0];
    const QorVector& a = s->GetVertices()[static_cast<size_t>(t.vertices[0])].position;
    EXPECT_GT(QorVector::Dot(t.normal, QorVector(a.x, 0, a.z)), 0.0);
}

TEST_F(Lathe, OptionsChangeTheBand) {
    QorWorldNode* source = Vertical();
    auto* lathe = Poly2(source);
    // Copied by value, because the next evaluation rebuilds the triangles this normal comes from.
    const QorVector before = Poly(Output(), 0)->GetTriangles()[0].normal;

    lathe->flipNormals = 1;
    node->GetStack().Evaluate();
    const QorVector flipped = Poly(Output(), 0)->GetTriangles()[0].normal;
    EXPECT_NEAR(QorVector::Dot(before, flipped), -1.0, 1e-12);
    EXPECT_TRUE(Poly(Output(), 0)->GetFaces()[0].IsQuad()) << "faces stay quads whatever the flip";

    lathe->flipNormals = 0;
    lathe->weldSeams = 0;
    node->GetStack().Evaluate();
    EXPECT_EQ(mesh_test::LinkedVertexCount(*Poly(Output(), 0)), 0);

    lathe->weldSeams = 1;
    // From 0 to 90 degrees, 4 segments step by 90 / 4 = 22.5 degrees and give 5 columns.
    lathe->enableSweep = 1;
    lathe->startSweepAngle = 0;
    lathe->endSweepAngle = 90;
    lathe->sweepSegments = 4;
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = Poly(Output(), 0);
    ASSERT_EQ(s->GetVertexCount(), 2 * 5);
    for (int k = 0; k <= 4; ++k)
        EXPECT_NEAR(Angle(s->GetVertices()[static_cast<size_t>(k)].position), 22.5 * k, 1e-9) << k;
}

TEST_F(Lathe, CapsCloseTheEndsWithRingsOnTheAxis) {
    auto* lathe = Poly2(Vertical());
    // The cap is one more ring, on the axis and ahead of the profile's rings, so vertices 0 to 16
    // now belong to the cap.
    lathe->capTop = 1;
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = Poly(Output(), 0);
    ASSERT_EQ(s->GetVertexCount(), 3 * 17);
    for (int k = 0; k <= 16; ++k) {
        const QorVector& p = s->GetVertices()[static_cast<size_t>(k)].position;
        EXPECT_NEAR(std::hypot(p.x, p.z), 0.0, 1e-12);
        EXPECT_NEAR(p.y, 0.0, 1e-12) << "at the curve's start";
    }
    // The cap's quads each hold one triangle of zero area.
    int zero = 0;
    // Triangles 0 to 31 are the cap's 16 quads. Two corners of such a quad coincide on the axis,
    // so one of its two triangles collapses and the other keeps its area.
    for (int t = 0; t < 32; ++t)
        zero += s->GetTriangleArea(t) < 1e-12 ? 1 : 0;
    EXPECT_EQ(zero, 16);
    EXPECT_TRUE(s->AreVerticesLinked(0, 5)) << "the points of the cap on the axis share a ring";

    lathe->capBottom = 1;
    node->GetStack().Evaluate();
    s = Poly(Output(), 0);
    ASSERT_EQ(s->GetVertexCount(), 4 * 17);
    EXPECT_NEAR(s->GetVertices()[3 * 17].position.y, 2.0, 1e-12);
    EXPECT_NEAR(s->GetVertices()[3 * 17].position.x, 0.0, 1e-12);
    EXPECT_TRUE(AllFinite(*s));
}

TEST_F(Lathe, AxesAndTwoCurves) {
    // Two profiles, each two samples, give two bands in one surface.
    QorWorldNode* source = AddCurvesNode("Two", {{P(1, 0), P(1, 2)}, {P(3, 0, 1), P(3, 1, 1)}});
    auto* lathe = Poly2(source);
    QorSurfacePolygonal* s = Poly(Output(), 0);
    ASSERT_EQ(Output()->GetSurfaceCount(), 1);
    // Four samples give 4 * 17 = 68 vertices, but there are just 2 * 32 = 64 triangles: no band
    // joins the first curve's end to the second curve's start.
    EXPECT_EQ(s->GetVertexCount(), 4 * 17);
    EXPECT_EQ(s->GetTriangleCount(), 64);
    EXPECT_NEAR(std::hypot(s->GetVertices()[34].position.x, s->GetVertices()[34].position.z), std::sqrt(10.0), 1e-12);

    // About X the radius is measured from X and x stays.
    lathe->axis = 0;
    node->GetStack().Evaluate();
    s = Poly(Output(), 0);
    // Vertex 17 comes from the profile point (1, 2, 0): about X it keeps x = 1 and has radius 2,
    // about Z it keeps z = 0 and has radius sqrt(5).
    const QorVector& p = s->GetVertices()[17].position;
    EXPECT_NEAR(p.x, 1.0, 1e-12);
    EXPECT_NEAR(std::hypot(p.y, p.z), 2.0, 1e-12);
    lathe->axis = 2;
    node->GetStack().Evaluate();
    const QorVector& q = Poly(Output(), 0)->GetVertices()[17].position;
    EXPECT_NEAR(q.z, 0.0, 1e-12);
    EXPECT_NEAR(std::hypot(q.x, q.y), std::hypot(1.0, 2.0), 1e-12);
}

TEST_F(Lathe, TheSourceNodeMatrixPlacesTheProfile) {
    QorWorldNode* source = Vertical();
    // The axis stays in place while the profile moves: its first point (1, 0) lands at (3, 5),
    // which gives a ring of radius 3 at height 5.
    source->GetTransform().SetTranslate(2, 5, 0, 0.0);
    source->UpdateTransform();
    Poly2(source);
    const QorVector& p = Poly(Output(), 0)->GetVertices()[0].position;
    EXPECT_NEAR(std::hypot(p.x, p.z), 3.0, 1e-12);
    EXPECT_NEAR(p.y, 5.0, 1e-12);
}

TEST_F(Lathe, WithoutAUsableSourceTheSurfaceIsEmpty) {
    // The linked flag tells a lathe without a source from one whose source has no curves, as both
    // have an empty list of lines.
    const struct {
        const char* name;
        std::vector<source_test::Polyline> lines;
        bool linked;
    } cases[] = {
        {"no source", {}, false},
        {"a curve of one control point", {{P(1, 0)}}, true},
        {"no curves", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QorWorldNode* source = c.linked ? AddCurvesNode("S", c.lines) : nullptr;
        node->GetStack().Clear();
        BuildOn<QorModifierCtrLathePoly>(source);
        ASSERT_EQ(Output()->GetSurfaceCount(), 1);
        EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 0);
        node->GetStack().Clear();
        BuildOn<QorModifierCtrLatheNURBS>(source);
        ASSERT_EQ(Output()->GetSurfaceCount(), 1);
        EXPECT_EQ(dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0))->GetPatchCount(), 0);
    }
}

TEST_F(Lathe, NURBSRowsPassThroughTheRevolvedSamples) {
    QorWorldNode* source = AddCurvesNode("Profile", {{P(1, 0), P(1, 1), P(1, 2), P(1, 3)}});
    auto* lathe = BuildOn<QorModifierCtrLatheNURBS>(source);
    lathe->GetSource(0)->SetUniformCount(4);
    lathe->enableSweep = 1;
    lathe->endSweepAngle = 90;
    // Here the segment count is the number of rows: 4 segments give 4 rows, where the polygonal
    // lathe makes 5 columns. The start angle keeps its default, which the check for 0 degrees
    // relies on.
    lathe->sweepSegments = 4;
    node->GetStack().Evaluate();
    auto* s = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetPatchCount(), 1);
    QorNURBSPatch* patch = s->GetPatch(0);
    EXPECT_EQ(patch->GetNU(), 4);
    EXPECT_EQ(patch->GetNV(), 4);
    EXPECT_EQ(patch->GetKnotTypeU(), QorNURBSPatch::kClampedKnots);
    EXPECT_EQ(patch->GetDegreeU(), 3);
    ASSERT_GT(patch->GetRows(), 1);
    // Clamped ends interpolate exactly: the first sample row at 0 degrees, the last at 90.
    const QorVector* first = patch->GetSamplePoint(0, 0);
    const QorVector* last = patch->GetSamplePoint(patch->GetRows() - 1, 0);
    EXPECT_NEAR(Angle(*first), 0.0, 1e-9);
    EXPECT_NEAR(Angle(*last), 90.0, 1e-9);
    // The sweep is a quarter circle of radius 1: every sample lies near it and on the profile's heights.
    for (const QorVector& p : patch->GetSamplePoints()) {
        EXPECT_NEAR(std::hypot(p.x, p.z), 1.0, 0.01);
        EXPECT_GE(p.y, -1e-9);
        EXPECT_LE(p.y, 3.0 + 1e-9);
    }

    // Without a sweep the rows close around: closed knots and no repeated row.
    lathe->enableSweep = 0;
    lathe->sweepSegments = 8;
    node->GetStack().Evaluate();
    patch = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0))->GetPatch(0);
    EXPECT_EQ(patch->GetKnotTypeU(), QorNURBSPatch::kClosedKnots);
    EXPECT_EQ(patch->GetNU(), 8);
    for (const QorVector& p : patch->GetSamplePoints())
        EXPECT_NEAR(std::hypot(p.x, p.z), 1.0, 0.02);

    // Flipping reverses the rows.
    const int32_t before = patch->GetControlIndex(0, 0);
    lathe->flipNormals = 1;
    node->GetStack().Evaluate();
    patch = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0))->GetPatch(0);
    // With 8 rows, row 0 moves to row 8 - 1 - 0 = 7.
    EXPECT_EQ(patch->GetControlIndex(7, 0), before);

    // A second curve is a second patch of the same surface.
    SetLines(source, {{P(1, 0), P(1, 3)}, {P(2, 0), P(2, 3)}});
    // No Evaluate call stands between the edit and this check: changing the source's lines
    // rebuilds the lathe that follows it.
    EXPECT_EQ(dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0))->GetPatchCount(), 2);
}

TEST_F(Lathe, AProfilePointOnTheAxisGivesARingOfRadiusZero) {
    // The first sample (0, 2) has radius 0, so its 17 vertices share one point and half of the
    // band's triangles have no area; the mesh must still hold finite numbers.
    Poly2(AddCurvesNode("Cone", {{P(0, 2), P(1, 0)}}));
    QorSurfacePolygonal* s = Poly(Output(), 0);
    for (int k = 0; k <= 16; ++k)
        EXPECT_NEAR(std::hypot(s->GetVertices()[static_cast<size_t>(k)].position.x,
                               s->GetVertices()[static_cast<size_t>(k)].position.z),
                    0.0, 1e-12);
    EXPECT_TRUE(AllFinite(*s));
}

TEST_F(Lathe, CountsFromAFileThatCannotBeBuiltLeaveItEmpty) {
    auto* lathe = Poly2(Vertical());
    lathe->sweepSegments = 0;
    node->GetStack().Evaluate();
    EXPECT_TRUE(AllFinite(*Poly(Output(), 0))) << "a count below 1 builds as 1";
    // Two rings of 2^30 + 1 columns would need 2147483650 vertices, more than a signed 32-bit
    // count can hold.
    lathe->sweepSegments = 1 << 30;
    node->GetStack().Evaluate();
    EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 0);
}

} // namespace
