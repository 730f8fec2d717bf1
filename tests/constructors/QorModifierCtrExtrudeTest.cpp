#include "constructors/QorModifierCtrExtrudeNURBS.h"
#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrExtrudePoly.h"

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

class Extrude : public source_test::SourceFixture {
protected:
    // The square's four corners and the repeated first, sampled at its five control points.
    QorModifierCtrExtrudePoly* Make(QorWorldNode* profile, QorWorldNode* path = nullptr) {
        auto* e = BuildOn<QorModifierCtrExtrudePoly>(profile);
        e->GetSource(0)->SetMode(QorCurveSource::kModeInBetween);
        e->GetSource(0)->SetInBetweenCount(0);
        if (path != nullptr)
            e->SetSourceNode(QorModifierCtrSourced::kSecond, path->GetId());
        node->GetStack().Evaluate();
        return e;
    }
    const QorVector& V(int index) { return Poly(Output(), 0)->GetVertices()[static_cast<size_t>(index)].position; }
};

TEST_F(Extrude, ASquareAlongItsNormalMakesRingsAtEvenSteps) {
    auto* e = Make(AddCurvesNode("Square", {Square(0, 0, 0)}));
    e->extrudeDistance = 2;
    e->extrudeSegments = 4;
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = Poly(Output(), 0);
    ASSERT_EQ(s->GetVertexCount(), 5 * 5);
    EXPECT_EQ(s->GetTriangleCount(), 4 * 4 * 2);
    EXPECT_EQ(s->GetFaceCount(), 16);
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(V(r * 5 + k).z, 0.5 * r, 1e-12);
            EXPECT_FLOAT_EQ(s->GetVertices()[static_cast<size_t>(r * 5 + k)].uvw[0].u, k / 5.0f);
            EXPECT_FLOAT_EQ(s->GetVertices()[static_cast<size_t>(r * 5 + k)].uvw[0].v, r / 4.0f);
        }
    constructor_test::ExpectPoint(V(0), -1, -1, 0);
    // The walls face outward: the first side runs along y = -1.
    EXPECT_NEAR(s->GetTriangles()[0].normal.y, -1.0, 1e-12);

    e->flipNormals = 1;
    node->GetStack().Evaluate();
    EXPECT_NEAR(Poly(Output(), 0)->GetTriangles()[0].normal.y, 1.0, 1e-12);

    // Scaled to nothing, the last ring's points coincide: welded they share one ring.
    e->scale = 0;
    node->GetStack().Evaluate();
    EXPECT_TRUE(Poly(Output(), 0)->AreVerticesLinked(20, 24));
    e->weldSeams = 0;
    node->GetStack().Evaluate();
    EXPECT_EQ(mesh_test::LinkedVertexCount(*Poly(Output(), 0)), 0);
    e->scale = 1;

    e->direction = 1;
    node->GetStack().Evaluate();
    constructor_test::ExpectPoint(V(4 * 5), 1.0, -1, 0); // direction X moves the last ring by 2 along x
}

TEST_F(Extrude, ScaleAndTwistActAboutThePivot) {
    source_test::Polyline corners = Square(3, 0, 0);
    corners.pop_back();
    auto* e = Make(AddCurvesNode("Square", {corners}));
    e->scale = 0.5;
    e->twist = 90;
    node->GetStack().Evaluate();
    // The last ring: the square around its centre (3, 0) at half size, turned a quarter about +z,
    // one unit up.
    constructor_test::ExpectPoint(V(4 + 0), 3 + 0.5, -0.5, 1);
    constructor_test::ExpectPoint(V(4 + 1), 3 + 0.5, 0.5, 1);
    EXPECT_TRUE(AllFinite(*Poly(Output(), 0)));
}

TEST_F(Extrude, AlongAPathTheRingsFollowThePathsOwnCoordinates) {
    QorWorldNode* path = AddCurvesNode("Path", {{P(0, 0, 0), P(0, 0, 3)}});
    QorWorldNode* profile = AddCurvesNode("Square", {Square(0, 0, 0)});
    auto* e = Make(profile, path);
    e->style = 1;
    e->GetSource(1)->SetUniformCount(4);
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = Poly(Output(), 0);
    ASSERT_EQ(s->GetVertexCount(), 4 * 5);
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(V(r * 5).z, r * 1.0, 1e-9);

    // Scale about the path's start, not the profile's centre, unless asked.
    SetLines(path, {{P(2, 0, 0), P(2, 0, 3)}});
    e->scale = 0.0;
    node->GetStack().Evaluate();
    // Pivot (2, 0, 0) plus the path point (2, 0, 3) in its own coordinates.
    constructor_test::ExpectPoint(V(3 * 5), 4, 0, 3);
    e->alwaysUseCenterPivot = 1;
    node->GetStack().Evaluate();
    constructor_test::ExpectPoint(V(3 * 5), 2 - 0.2, -0.2, 3); // the mean of the five points: the first corner counts twice

    // Moving the path node moves the pivot but not the offsets.
    e->alwaysUseCenterPivot = 0;
    path->GetTransform().SetTranslate(0, 5, 0, 0.0);
    path->UpdateTransform();
    node->GetStack().Evaluate();
    constructor_test::ExpectPoint(V(3 * 5), 4, 5, 3);
}

TEST_F(Extrude, TheTangentStyleTurnsTheProfileAlongThePath) {
    // A path that leaves along +x: the profile, facing +z, is turned to face +x.
    QorWorldNode* path = AddCurvesNode("Path", {{P(0, 0, 0), P(4, 0, 0)}});
    auto* e = Make(AddCurvesNode("Square", {Square(0, 0, 0)}), path);
    e->style = 2;
    e->up = 2;
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = Poly(Output(), 0);
    ASSERT_EQ(s->GetVertexCount(), 4 * 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(V(k).x, 0.0, 1e-9) << "ring 0 lies across the path";
    for (int r = 1; r < 4; ++r)
        EXPECT_NEAR(V(r * 5).x - V(0).x, 4.0 * r / 3, 1e-9);
    EXPECT_TRUE(AllFinite(*s));

    // Up hints along the path or the normal: the frame falls back to another axis, never NaN.
    for (int up : {0, 1, 3}) {
        e->up = up;
        node->GetStack().Evaluate();
        EXPECT_TRUE(AllFinite(*Poly(Output(), 0))) << up;
        EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 20) << up;
    }
}

TEST_F(Extrude, FrameRotationCarriesOneFrameOntoTheOther) {
    const QorVector fa(0, 0, 1), ua(0, 1, 0), fb(1, 0, 0), ub(0, 0, 1);
    const QorMatrix r = QorModifierCtrExtrudePoly::GetFrameRotation(fa, ua, fb, ub);
    constructor_test::ExpectPoint(QorMatrix::Transform(r, fa), 1, 0, 0);
    constructor_test::ExpectPoint(QorMatrix::Transform(r, ua), 0, 0, 1);
    // A hint along the forward axis spans no frame: X is taken instead (not parallel to +z).
    const QorMatrix d = QorModifierCtrExtrudePoly::GetFrameRotation(fa, fa, fa, QorVector(0, 0, 2));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(d.m[i][j], i == j ? 1.0 : 0.0, 1e-12);
}

TEST_F(Extrude, WithoutAUsablePathOnlyTheDistanceStyleBuilds) {
    QorWorldNode* path = AddCurvesNode("Path", {{P(0, 0, 0)}});
    auto* e = Make(AddCurvesNode("Two", {Square(0, 0, 0), Square(5, 0, 0)}), path);
    EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 2 * 2 * 5) << "two profile curves, two bands";
    for (int style : {1, 2}) {
        e->style = style;
        node->GetStack().Evaluate();
        EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 0) << style;
    }
}

TEST_F(Extrude, NURBSPatchesRunAlongTheProfileAndTheExtrusion) {
    QorWorldNode* profile = AddCurvesNode("Square", {Square(0, 0, 0)});
    auto* e = BuildOn<QorModifierCtrExtrudeNURBS>(profile);
    e->extrudeSegments = 3;
    node->GetStack().Evaluate();
    auto* s = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetPatchCount(), 1);
    QorNURBSPatch* patch = s->GetPatch(0);
    EXPECT_EQ(patch->GetNU(), 16);
    EXPECT_EQ(patch->GetNV(), 4);
    EXPECT_EQ(patch->GetDegreeU(), 3);
    EXPECT_EQ(patch->GetDegreeV(), 1);
    // Profile point 0 sits in row m - 1; with the extrusion of degree 1 its columns lie on the rings.
    const QorControlPoint* last = s->GetControlPoint(patch->GetControlIndex(15, 3));
    EXPECT_NEAR(last->z, 1.0, 1e-9);
    EXPECT_NEAR(last->x, -1.0, 1e-9);
    EXPECT_NEAR(last->y, -1.0, 1e-9);
    e->flipNormals = 1;
    node->GetStack().Evaluate();
    patch = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0))->GetPatch(0);
    const QorControlPoint* first =
        dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0))->GetControlPoint(patch->GetControlIndex(0, 3));
    EXPECT_NEAR(first->x, -1.0, 1e-9);
    EXPECT_NEAR(first->z, 1.0, 1e-9);
}

} // namespace
