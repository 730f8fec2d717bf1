#include "constructors/QorModifierCtrBevelNURBS.h"
#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrBevelPoly.h"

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
using source_test::Square;

class Bevel : public source_test::SourceFixture {
protected:
    // The square's five control points as the samples.
    template <typename T = QorModifierCtrBevelPoly> T* Make(const std::vector<source_test::Polyline>& lines) {
        T* b = BuildOn<T>(AddCurvesNode("Curve", lines));
        b->GetSource(0)->SetMode(QorCurveSource::kModeInBetween);
        b->GetSource(0)->SetInBetweenCount(0);
        node->GetStack().Evaluate();
        return b;
    }
    QorSurfacePolygonal* Mesh() { return Poly(Output(), 0); }
    const QorVector& V(int index) { return Mesh()->GetVertices()[static_cast<size_t>(index)].position; }
};

TEST_F(Bevel, WithoutSidesItIsAPlainExtrusionCentredOnTheCurve) {
    auto* b = Make({Square(0, 0, 0)});
    b->topSide = 0;
    b->bottomSide = 0;
    b->bevelExtrudeDepth = 2;
    b->extrudeSegments = 1;
    node->GetStack().Evaluate();
    const int q = 3;
    ASSERT_EQ(Mesh()->GetVertexCount(), 5 * q);
    EXPECT_EQ(Mesh()->GetFaceCount(), 4 * 2);
    for (int k = 0; k < 5; ++k)
        for (int p = 0; p < q; ++p)
            EXPECT_NEAR(V(k * q + p).z, -1.0 + p, 1e-9);
    EXPECT_FLOAT_EQ(Mesh()->GetVertices()[2].uvw[0].u, 2.0f / 3);
    // A flat bevel puts its points on the wall's end: welded, they are linked, not merged.
    b->topSide = 1;
    b->bevelWidth = 0;
    b->bevelDepth = 0;
    node->GetStack().Evaluate();
    ASSERT_EQ(Mesh()->GetVertexCount(), 5 * 4);
    EXPECT_TRUE(Mesh()->AreVerticesLinked(2, 3));
    b->weldSeams = 0;
    node->GetStack().Evaluate();
    EXPECT_EQ(mesh_test::LinkedVertexCount(*Mesh()), 0);
}

TEST_F(Bevel, BevelsGoInwardForBothWindings) {
    // Counter-clockwise the plane normal is +z; clockwise it is -z. Either way a positive width
    // brings the bevels' outer ends toward the inside of the curve.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        node->GetStack().Clear();
        auto* b = Make({source_test::Circle(0, 0, 1, 0, 32, reversed)});
        b->capSegments = 0;
        node->GetStack().Evaluate();
        // Profile: bottom start, bottom end, wall end, top end (Q = 4).
        const int q = 4;
        ASSERT_EQ(Mesh()->GetVertexCount(), 33 * q);
        const QorVector& start = V(0);
        const QorVector& wall = V(1);
        const QorVector& top = V(3);
        const double up = reversed ? -1.0 : 1.0;
        // The side direction is square to the polygon's edge, not quite radial.
        EXPECT_NEAR(std::hypot(start.x, start.y), 0.9, 1e-3) << "the bottom bevel starts W inside";
        EXPECT_NEAR(std::hypot(wall.x, wall.y), 1.0, 1e-9) << "the wall stands on the curve";
        EXPECT_NEAR(std::hypot(top.x, top.y), 0.9, 1e-3);
        EXPECT_NEAR(start.z * up, -(0.05 + 0.2), 1e-9);
        EXPECT_NEAR(top.z * up, 0.05 + 0.2, 1e-9);
        EXPECT_TRUE(AllFinite(*Mesh()));
    }
}

TEST_F(Bevel, ShapesRoundOrCoveTheEdges) {
    auto* b = Make({{P(0, 0), P(1, 0), P(1, 1)}});
    b->capSegments = 1;
    b->bevelWidth = 1;
    b->bevelDepth = 1;
    b->topSide = 0;
    b->surfacePosition = 2; // the curve is the bottom bevel's start
    // Sample 0 at (0, 0): tangent +x, normal +z (the curve turns left), side S = -y.
    const struct {
        int32_t shape;
        double side, up; // the middle point of the bevel, along S and N from its start
    } cases[] = {
        {0, 0.5, 0.5},
        {1, std::sin(constructor_test::kPi / 4), 1 - std::cos(constructor_test::kPi / 4)},
        {2, 1 - std::cos(constructor_test::kPi / 4), std::sin(constructor_test::kPi / 4)},
        {7, 0.5, 0.5}, // a damaged shape counts as straight
    };
    for (const auto& c : cases) {
        b->profileShape = c.shape;
        node->GetStack().Evaluate();
        constructor_test::ExpectPoint(V(0), 0, 0, 0);
        constructor_test::ExpectPoint(V(1), 0, -c.side, c.up);
        constructor_test::ExpectPoint(V(2), 0, -1, 1);
    }
    // A damaged position counts as the centre.
    b->profileShape = 0;
    b->surfacePosition = 9;
    node->GetStack().Evaluate();
    constructor_test::ExpectPoint(V(0), 0, 1, -(0.05 + 1));
}

TEST_F(Bevel, StartingPointsFollowTheSurfacePosition) {
    auto* b = Make({{P(0, 0), P(1, 0), P(1, 1)}});
    b->bevelWidth = 0.5;
    b->bevelDepth = 0.25;
    b->bevelExtrudeDepth = 1;
    // Sample 0: N = +z, S = -y. The first profile point for each position and side setting.
    const struct {
        int32_t position;
        uint8_t top, bottom;
        double y, z;
    } cases[] = {
        {0, 0, 0, 0, -0.5},    {0, 1, 1, 0.5, -0.75}, {1, 0, 0, 0, -1}, {1, 1, 0, -0.5, -1.25},
        {1, 0, 1, 0.5, -1.25}, {1, 1, 1, 0, -1.5},    {2, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        b->surfacePosition = c.position;
        b->topSide = c.top;
        b->bottomSide = c.bottom;
        node->GetStack().Evaluate();
        SCOPED_TRACE(testing::Message() << c.position << int(c.top) << int(c.bottom));
        constructor_test::ExpectPoint(V(0), 0, c.y, c.z);
    }
    // On top: the curve is the profile's upper end.
    b->surfacePosition = 1;
    node->GetStack().Evaluate();
    constructor_test::ExpectPoint(V(4 - 1), 0, 0, 0);
}

TEST_F(Bevel, CapSegmentsStepEachBevelAndANegativeWidthTurnsItOutward) {
    auto* b = Make({{P(0, 0), P(1, 0), P(1, 1)}, {P(5, 0), P(6, 0)}});
    const struct {
        int32_t caps;
        uint8_t top, bottom;
        int q;
    } cases[] = {{0, 1, 1, 4}, {3, 1, 1, 10}, {3, 0, 1, 6}, {3, 0, 0, 2}};
    for (const auto& c : cases) {
        b->capSegments = c.caps;
        b->topSide = c.top;
        b->bottomSide = c.bottom;
        node->GetStack().Evaluate();
        // Three samples of the first curve, two of the second: one band each.
        EXPECT_EQ(Mesh()->GetVertexCount(), (3 + 2) * c.q) << c.caps;
        EXPECT_EQ(Mesh()->GetFaceCount(), (2 + 1) * (c.q - 1)) << c.caps;
    }
    // Sample 0 has S = -y: a positive width starts the bottom bevel W toward +y (inside), a
    // negative one toward -y.
    b->capSegments = 0;
    b->topSide = 1;
    b->bottomSide = 1;
    for (double width : {0.1, -0.1}) {
        b->bevelWidth = width;
        node->GetStack().Evaluate();
        EXPECT_NEAR(V(0).y, width, 1e-12) << width;
        EXPECT_NEAR(V(1).y, 0.0, 1e-12) << "the wall stands on the curve";
    }
}

TEST_F(Bevel, NURBSBevelHasAPatchPerCurveAndNoFlatDepth) {
    auto* b = Make<QorModifierCtrBevelNURBS>({Square(0, 0, 0), Square(5, 0, 0), {P(0, 0), P(1, 0), P(1, 1)}});
    b->bevelDepth = 0;
    node->GetStack().Evaluate();
    auto* s = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetPatchCount(), 3);
    QorNURBSPatch* patch = s->GetPatch(0);
    EXPECT_EQ(patch->GetNU(), 5);
    EXPECT_EQ(patch->GetNV(), 4);
    EXPECT_EQ(patch->GetDegreeU(), 3);
    EXPECT_EQ(patch->GetDegreeV(), 1);
    // The bottom bevel rises by 0.0001, not 0.
    const double z0 = s->GetControlPoint(patch->GetControlIndex(0, 0))->z;
    const double z1 = s->GetControlPoint(patch->GetControlIndex(0, 1))->z;
    EXPECT_NEAR(z1 - z0, 0.0001, 1e-9);
    // The open curve of three samples: the profile degree is lowered to 2.
    EXPECT_EQ(s->GetPatch(2)->GetDegreeU(), 2);
    EXPECT_EQ(s->GetControlPointCount(), 5 * 4 * 2 + 3 * 4);
}

} // namespace
