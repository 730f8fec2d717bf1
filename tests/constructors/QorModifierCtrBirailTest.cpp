#include "constructors/QorModifierCtrBirailNURBS.h"
#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrBirailPoly.h"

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

// A tent from (0, 0) over (1, h) to (2, 0).
Polyline Tent(double h) {
    return {P(0, 0), P(1, h), P(2, 0)};
}

class Birail : public source_test::SourceFixture {
protected:
    // Rails along z from z = 0 to 2: the first at x = 0, the second at x = 2 (+ spread at the end).
    template <typename T = QorModifierCtrBirailPoly> T* Make(double spread = 0.0) {
        T* b = Build<T>();
        b->SetFixedNode(0, AddCurvesNode("Rail 1", {{P(0, 0, 0), P(0, 0, 2)}})->GetId());
        b->SetFixedNode(1, AddCurvesNode("Rail 2", {{P(2, 0, 0), P(2 + spread, 0, 2)}})->GetId());
        b->railSamples = 5;
        b->profileSamples = 3;
        node->GetStack().Evaluate();
        return b;
    }
    void AddProfile(QorModifierCtrSourceList* b, const Polyline& line, double position, bool reversed = false) {
        QorCurveSource* p = b->AddSource(AddCurvesNode("Profile", {line})->GetId());
        p->SetCarriedValue(position);
        p->SetCarriedFlag(reversed);
        node->GetStack().Evaluate();
    }
    QorSurfacePolygonal* Mesh() { return Poly(Output(), 0); }
    // Row r (rail sample), column j (profile sample) of a 5 x 3 grid.
    const QorVector& V(int r, int j) { return Mesh()->GetVertices()[static_cast<size_t>(r * 3 + j)].position; }
};

TEST_F(Birail, WithoutProfilesTheRowsRunStraightAcross) {
    Make();
    ASSERT_EQ(Mesh()->GetVertexCount(), 15);
    EXPECT_EQ(Mesh()->GetFaceCount(), 4 * 2);
    for (int r = 0; r < 5; ++r) {
        constructor_test::ExpectPoint(V(r, 0), 0, 0, 0.5 * r);
        constructor_test::ExpectPoint(V(r, 1), 1, 0, 0.5 * r);
        constructor_test::ExpectPoint(V(r, 2), 2, 0, 0.5 * r);
        EXPECT_FLOAT_EQ(Mesh()->GetVertices()[static_cast<size_t>(r * 3 + 1)].uvw[0].u, 0.5f);
        EXPECT_FLOAT_EQ(Mesh()->GetVertices()[static_cast<size_t>(r * 3 + 1)].uvw[0].v, r / 4.0f);
    }
}

TEST_F(Birail, BetweenStraightParallelRailsOneProfileIsExtruded) {
    auto* b = Make();
    // Drawn elsewhere: the profile is moved onto the rails whatever its position.
    AddProfile(b, {P(5, 3), P(6, 4), P(7, 3)}, 0.8);
    for (int r = 0; r < 5; ++r) {
        constructor_test::ExpectPoint(V(r, 0), 0, 0, 0.5 * r);
        constructor_test::ExpectPoint(V(r, 1), 1, 1, 0.5 * r);
        constructor_test::ExpectPoint(V(r, 2), 2, 0, 0.5 * r);
    }
    // Reversed, it is used from its end; a symmetric tent looks the same.
    b->GetSource(0)->SetCarriedFlag(true);
    node->GetStack().Evaluate();
    constructor_test::ExpectPoint(V(2, 1), 1, 1, 1);
    EXPECT_TRUE(AllFinite(*Mesh()));
}

TEST_F(Birail, ProportionalScalesAboutTheStartOtherwiseTheProfileIsSheared) {
    auto* b = Make(2.0); // the rails are 2 apart at the start and 4 at the end
    AddProfile(b, Tent(1), 0);
    // Last row: A = (0, 0, 2), B = (4, 0, 2); scaled by 2 about its start.
    constructor_test::ExpectPoint(V(4, 1), 2, 2, 2);
    constructor_test::ExpectPoint(V(4, 2), 4, 0, 2);
    b->proportional = 0;
    node->GetStack().Evaluate();
    // Kept at size: the middle moves by half the end's shift of 2.
    constructor_test::ExpectPoint(V(4, 1), 2, 1, 2);
    constructor_test::ExpectPoint(V(4, 2), 4, 0, 2);
}

TEST_F(Birail, TwoProfilesBlendLinearlyBetweenTheirPositions) {
    auto* b = Make();
    // Added out of order: used by position.
    AddProfile(b, Tent(4), 0.75);
    AddProfile(b, Tent(0), 0.25);
    for (uint8_t smooth : {0, 1}) {
        b->smooth = smooth;
        node->GetStack().Evaluate();
        EXPECT_NEAR(V(0, 1).y, 0.0, 1e-12) << "before the first position, the first alone";
        EXPECT_NEAR(V(1, 1).y, 0.0, 1e-12);
        EXPECT_NEAR(V(2, 1).y, 2.0, 1e-12) << "halfway";
        EXPECT_NEAR(V(3, 1).y, 4.0, 1e-12);
        EXPECT_NEAR(V(4, 1).y, 4.0, 1e-12);
    }
}

TEST_F(Birail, SmoothProfilesFollowAParabolaAndCoincidentOnesFallBackToTheTent) {
    auto* b = Make();
    AddProfile(b, Tent(0), 0.0);
    AddProfile(b, Tent(1), 0.5);
    AddProfile(b, Tent(0), 1.0);
    // h(s) = 4 s (1 - s) through the three.
    for (int r = 0; r < 5; ++r)
        EXPECT_NEAR(V(r, 1).y, 4 * 0.25 * r * (1 - 0.25 * r), 1e-9) << r;
    b->smooth = 0;
    node->GetStack().Evaluate();
    EXPECT_NEAR(V(1, 1).y, 0.5, 1e-12) << "piecewise linear";

    // Two profiles at the same position: the parabola is singular. The rows fall back to the
    // tent blend, never to the origin.
    b->smooth = 1;
    b->GetSource(2)->SetCarriedValue(0.5);
    node->GetStack().Evaluate();
    for (int r = 0; r < 5; ++r) {
        EXPECT_NEAR(V(r, 0).x, 0.0, 1e-9) << r;
        EXPECT_NEAR(V(r, 2).x, 2.0, 1e-9) << "every point stays on the rails";
        EXPECT_NEAR(V(r, 0).z, 0.5 * r, 1e-9);
    }
    EXPECT_TRUE(AllFinite(*Mesh()));
}

TEST_F(Birail, AClosedProfileIsOnlyMovedOntoTheFirstRail) {
    auto* b = Make();
    AddProfile(b, source_test::Square(5, 5, 0, 0.5), 0);
    // The square from its first corner (4.5, 4.5): halfway round its perimeter lies the far corner.
    for (int r = 0; r < 5; ++r) {
        constructor_test::ExpectPoint(V(r, 0), 0, 0, 0.5 * r);
        constructor_test::ExpectPoint(V(r, 1), 1, 1, 0.5 * r);
        constructor_test::ExpectPoint(V(r, 2), 0, 0, 0.5 * r);
    }
}

TEST_F(Birail, WithoutBothRailsTheSurfaceIsEmpty) {
    auto* b = Make();
    AddProfile(b, Tent(1), 0);
    b->SetFixedNode(1, -1);
    node->GetStack().Evaluate();
    EXPECT_EQ(Mesh()->GetVertexCount(), 0);
    b->SetFixedNode(1, AddCurvesNode("Point", {{P(2, 0, 0)}})->GetId());
    node->GetStack().Evaluate();
    EXPECT_EQ(Mesh()->GetVertexCount(), 0) << "one control point";
    // Counts below two, or beyond what can be built, from a damaged file.
    b->SetFixedNode(1, AddCurvesNode("Rail", {{P(2, 0, 0), P(2, 0, 2)}})->GetId());
    b->railSamples = 0;
    node->GetStack().Evaluate();
    EXPECT_EQ(Mesh()->GetVertexCount(), 2 * 3);
    b->railSamples = 1 << 30;
    node->GetStack().Evaluate();
    EXPECT_EQ(Mesh()->GetVertexCount(), 0);
}

TEST_F(Birail, NURBSBirailFitsOnePatchWithLoweredDegrees) {
    auto* b = Make<QorModifierCtrBirailNURBS>();
    AddProfile(b, Tent(1), 0);
    auto* s = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetPatchCount(), 1);
    EXPECT_EQ(s->GetPatch(0)->GetNU(), 5);
    EXPECT_EQ(s->GetPatch(0)->GetNV(), 3);
    EXPECT_EQ(s->GetPatch(0)->GetDegreeU(), 3);
    EXPECT_EQ(s->GetPatch(0)->GetDegreeV(), 2) << "three profile samples allow degree 2";
    const QorControlPoint* corner = s->GetControlPoint(s->GetPatch(0)->GetControlIndex(4, 2));
    EXPECT_NEAR(corner->x, 2.0, 1e-9);
    EXPECT_NEAR(corner->z, 2.0, 1e-9);
}

} // namespace
