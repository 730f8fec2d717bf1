/*
 * Stretches surfaces across a list of section curves, as a mesh or a NURBS patch, and compares
 * them with positions worked out by hand. A test hands its sections to Make, then sets the loft's
 * fields and evaluates the stack again. Sections follow one another as rows and the curve segments
 * give the columns, so vertex r * (curveSegments + 1) + j is column j of row r. Clearing the stack
 * drops the loft, so a test that does so takes a new pointer from Make.
 */
#include "constructors/QorModifierCtrLoftNURBS.h"
#include "constructors/QorModifierCtrLoftPoly.h"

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
using source_test::Polyline;

// A straight section from (0, 0, z) to (2, 0, z) of the given number of control points.
Polyline Section(double z, int points, double scale = 1.0) {
    // At least 2 points are needed, because the step divides by points - 1. Section(0, 4) has x =
    // 0, 2/3, 4/3 and 2, and a scale of 2 moves the end to x = 4.
    Polyline line;
    for (int i = 0; i < points; ++i)
        line.push_back(P(2.0 * scale * i / (points - 1), 0, z));
    return line;
}

class Loft : public source_test::SourceFixture {
protected:
    template <typename T = QorModifierCtrLoftPoly> T* Make(const std::vector<Polyline>& sections) {
        T* loft = Build<T>();
        // The order in which sources are added is the order of the rows. Each section gets its own
        // node, because only the first curve of a source is lofted.
        for (size_t i = 0; i < sections.size(); ++i)
            loft->AddSource(AddCurvesNode(("Section " + std::to_string(i)).c_str(), {sections[i]})->GetId());
        node->GetStack().Evaluate();
        return loft;
    }
    QorSurfacePolygonal* Mesh() { return Poly(Output(), 0); }
    const QorVector& V(int index) { return Mesh()->GetVertices()[static_cast<size_t>(index)].position; }
};

TEST_F(Loft, SectionsOfFourAndFortyPointsJoinAtEqualArcLengthFractions) {
    auto* loft = Make({Section(0, 4), Section(1, 40, 2.0)});
    loft->curveSegments = 10;
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = Mesh();
    ASSERT_EQ(s->GetVertexCount(), 11 * 2);
    EXPECT_EQ(s->GetTriangleCount(), 2 * 10);
    EXPECT_EQ(s->GetFaceCount(), 10);
    for (int j = 0; j <= 10; ++j) {
        // Column 5 is halfway along both: x = 1 on the section of length 2 and x = 2 on the one of
        // length 4, however many control points they have.
        EXPECT_NEAR(V(j).x, 0.2 * j, 1e-9);
        EXPECT_NEAR(V(11 + j).x, 0.4 * j, 1e-9) << "the same fraction of the longer section";
        EXPECT_NEAR(V(11 + j).z, 1.0, 1e-12);
        EXPECT_FLOAT_EQ(s->GetVertices()[static_cast<size_t>(j)].uvw[0].u, j / 10.0f);
        EXPECT_FLOAT_EQ(s->GetVertices()[static_cast<size_t>(11 + j)].uvw[0].v, 1.0f);
    }
    EXPECT_TRUE(AllFinite(*s));
}

TEST_F(Loft, SectionSegmentsAddRowsPerSpan) {
    auto* loft = Make({Section(0, 2), Section(3, 2)});
    loft->curveSegments = 3;
    for (int segments : {0, 3}) {
        loft->sectionSegments = segments;
        node->GetStack().Evaluate();
        // The two sections' own rows plus the added ones: 3 segments give 5 rows at z = 0, 0.75,
        // 1.5, 2.25 and 3.
        const int rows = segments + 2;
        ASSERT_EQ(Mesh()->GetVertexCount(), 4 * rows) << segments;
        EXPECT_EQ(Mesh()->GetFaceCount(), 3 * (rows - 1));
        for (int r = 0; r < rows; ++r)
            EXPECT_NEAR(V(4 * r).z, 3.0 * r / (rows - 1), 1e-12);
    }
}

TEST_F(Loft, SmoothedSectionsFollowTheirPolynomial) {
    // Sections at heights z = 0, 1, 2 with x offsets 0, 1, 0: the parabola x = 2z - z^2.
    std::vector<Polyline> three;
    const double offsets[] = {0.0, 1.0, 0.0, -2.0, 5.0};
    for (int i = 0; i < 3; ++i)
        three.push_back({P(offsets[i], 0, i), P(offsets[i], 1, i)});
    auto* loft = Make(three);
    loft->curveSegments = 3;
    // Two spans of 3 + 1 steps and the closing row make 2 * 4 + 1 = 9 rows, a quarter of a span
    // apart.
    loft->sectionSegments = 3;
    node->GetStack().Evaluate();
    // Rows 0..8; row 4 passes the middle section exactly.
    ASSERT_EQ(Mesh()->GetVertexCount(), 4 * 9);
    for (int r = 0; r < 9; ++r) {
        const double z = r / 4.0;
        EXPECT_NEAR(V(4 * r).x, 2 * z - z * z, 1e-9) << r;
        EXPECT_NEAR(V(4 * r).z, z, 1e-9);
        EXPECT_FLOAT_EQ(Mesh()->GetVertices()[static_cast<size_t>(4 * r)].uvw[0].v, static_cast<float>(z))
            << "v runs 0 to 2 over the two spans";
    }
    loft->smooth = 0;
    node->GetStack().Evaluate();
    EXPECT_NEAR(V(4 * 2).x, 0.5, 1e-12) << "linear when not smoothed";
    EXPECT_FLOAT_EQ(Mesh()->GetVertices()[4 * 6].uvw[0].v, 0.5f);

    // Five sections: every span takes a cubic through four of them, and passes each section.
    node->GetStack().Clear();
    std::vector<Polyline> five;
    for (int i = 0; i < 5; ++i)
        five.push_back({P(offsets[i], 0, i), P(offsets[i], 1, i)});
    loft = Make(five);
    loft->curveSegments = 3;
    // Four spans of 2 steps and the closing row give 9 rows: the even ones lie on the sections,
    // the odd ones halfway between two.
    loft->sectionSegments = 1;
    node->GetStack().Evaluate();
    ASSERT_EQ(Mesh()->GetVertexCount(), 4 * 9);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(V(4 * 2 * i).x, offsets[i], 1e-9) << i;
    // The first span's midpoint: the cubic through sections 0..3 at 0.5.
    const auto cubic = [&](int a, double t) {
        // Lagrange interpolation through sections a to a + 3, placed at t = 0, 1, 2 and 3. For a =
        // 0 and t = 0.5 the weights 0.3125, 0.9375, -0.3125 and 0.0625 on the offsets 0, 1, 0 and
        // -2 sum to 0.8125.
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            double l = 1;
            for (int m = 0; m < 4; ++m)
                if (m != k)
                    l *= (t - m) / (k - m);
            sum += l * offsets[a + k];
        }
        return sum;
    };
    EXPECT_NEAR(V(4 * 1).x, cubic(0, 0.5), 1e-9);
    // Row 5 is at 2.5 along the sections and its window starts at section 1, which makes t = 1.5.
    // Row 7, at 3.5, uses the same window with t = 2.5, and its v equals that t.
    EXPECT_NEAR(V(4 * 5).x, cubic(1, 1.5), 1e-9) << "a middle span: the window from one section before";
    EXPECT_NEAR(V(4 * 7).x, cubic(1, 2.5), 1e-9) << "the last span: sections n - 4 .. n - 1";
    EXPECT_FLOAT_EQ(Mesh()->GetVertices()[4 * 7].uvw[0].v, 2.5f);

    // Two sections smoothed stay linear.
    node->GetStack().Clear();
    loft = Make({Section(0, 2), {P(2, 0, 1), P(4, 0, 1)}});
    loft->sectionSegments = 1;
    node->GetStack().Evaluate();
    // Vertex 17 opens row 1, since the default 16 curve segments give 17 columns; x is midway
    // between 0 and 2.
    EXPECT_NEAR(V(17).x, 1.0, 1e-12);
}

TEST_F(Loft, ReverseFlagFlipAndWeld) {
    auto* loft = Make({source_test::Circle(0, 0, 1, 0, 16), source_test::Circle(0, 0, 1, 2, 16)});
    loft->curveSegments = 16;
    node->GetStack().Evaluate();
    // The closed sections' first and last columns coincide and are linked.
    EXPECT_TRUE(Mesh()->AreVerticesLinked(0, 16));
    // The sign of this volume comes from the triangles' winding, so flipping them all has to
    // negate it.
    const double volume = mesh_test::SignedVolume(*Mesh());
    loft->flipNormals = 1;
    node->GetStack().Evaluate();
    EXPECT_NEAR(mesh_test::SignedVolume(*Mesh()), -volume, 1e-9);
    loft->weldSeams = 0;
    node->GetStack().Evaluate();
    EXPECT_EQ(mesh_test::LinkedVertexCount(*Mesh()), 0);

    node->GetStack().Clear();
    loft = Make({Section(0, 2), Section(1, 2)});
    loft->curveSegments = 4;
    // The carried flag reverses section 1. With 5 columns its row runs from vertex 5 to 9, so x
    // falls from 2 to 0.
    loft->GetSource(1)->SetCarriedFlag(true);
    node->GetStack().Evaluate();
    EXPECT_NEAR(V(5).x, 2.0, 1e-12) << "the reversed section is sampled from its end";
    EXPECT_NEAR(V(9).x, 0.0, 1e-12);
}

TEST_F(Loft, AnyUnusableSectionEmptiesTheLoft) {
    auto* loft = Make({Section(0, 2)});
    EXPECT_EQ(Mesh()->GetVertexCount(), 0) << "one section";
    loft->AddSource(AddCurvesNode("Point", {{P(0, 0, 1)}})->GetId());
    node->GetStack().Evaluate();
    EXPECT_EQ(Mesh()->GetVertexCount(), 0) << "one control point";
    // The unusable source is taken out first, so that the next case fails for its own reason
    // alone.
    ASSERT_TRUE(loft->RemoveSource(1));
    loft->AddSource(AddCurvesNode("Empty", {})->GetId());
    node->GetStack().Evaluate();
    EXPECT_EQ(Mesh()->GetVertexCount(), 0) << "no curves";
    ASSERT_TRUE(loft->RemoveSource(1));
    loft->AddSource(AddCurvesNode("Two", {Section(1, 2), Section(5, 2)})->GetId());
    node->GetStack().Evaluate();
    EXPECT_EQ(Mesh()->GetVertexCount(), 2 * 17) << "only the first curve is lofted";
    EXPECT_NEAR(V(17).z, 1.0, 1e-12);
    // Counts that only a file can hold build nothing rather than fail.
    for (int32_t segments : {0, -4, 1 << 30}) {
        loft->curveSegments = segments;
        node->GetStack().Evaluate();
        EXPECT_EQ(Mesh()->GetVertexCount(), 0) << segments;
    }
}

TEST_F(Loft, NURBSLoftLowersItsDegreesToTheGrid) {
    auto* loft = Make<QorModifierCtrLoftNURBS>({Section(0, 2), Section(1, 2)});
    loft->sectionsDegree = 3;
    loft->curvesDegree = 16;
    node->GetStack().Evaluate();
    auto* s = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetPatchCount(), 1);
    QorNURBSPatch* patch = s->GetPatch(0);
    EXPECT_EQ(patch->GetNU(), 2);
    EXPECT_EQ(patch->GetNV(), 9);
    // The requested degrees 3 and 16 are cut to one less than the number of points in their
    // direction: 2 - 1 = 1 and 9 - 1 = 8.
    EXPECT_EQ(patch->GetDegreeU(), 1) << "two sections: at most degree 1";
    EXPECT_EQ(patch->GetDegreeV(), 8);
    EXPECT_EQ(s->GetControlPointCount(), 18);
    // Degree 1 across the sections interpolates them exactly.
    EXPECT_NEAR(s->GetControlPoint(patch->GetControlIndex(1, 0))->z, 1.0, 1e-9);
    loft->flipNormals = 1;
    node->GetStack().Evaluate();
    s = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0));
    EXPECT_NEAR(s->GetControlPoint(s->GetPatch(0)->GetControlIndex(1, 0))->z, 0.0, 1e-9) << "rows reversed";

    // Coincident sections cannot be interpolated across: the surface stays empty.
    node->GetStack().Clear();
    Make<QorModifierCtrLoftNURBS>({{P(0, 0), P(0, 0)}, {P(0, 0), P(0, 0)}});
    s = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetPatchCount(), 0);
}

} // namespace
