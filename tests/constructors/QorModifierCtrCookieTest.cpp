#include "constructors/QorModifierCtrCookiePoly.h"

#include "constructors/MeshTestSupport.h"
#include "constructors/SourceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using mesh_test::AllFinite;
using mesh_test::Poly;
using source_test::P;
using source_test::Square;

class Cookie : public source_test::SourceFixture {
protected:
    // A square of side 2 about the origin at z = 0, sampled at its corners.
    QorModifierCtrCookiePoly* Make(const std::vector<source_test::Polyline>& lines) {
        auto* cookie = BuildOn<QorModifierCtrCookiePoly>(AddCurvesNode("Outline", lines));
        cookie->GetSource(0)->SetMode(QorCurveSource::kModeInBetween);
        cookie->GetSource(0)->SetInBetweenCount(0);
        node->GetStack().Evaluate();
        return cookie;
    }
    QorSurfacePolygonal* Slab() { return Poly(Output(), 0); }
    // The vertices of the walls: everything after the top and bottom copies of the fill.
    int32_t WallStart(int32_t fillVertices) const { return 2 * fillVertices; }
};

TEST_F(Cookie, TheDefaultsMakeAHalfUnitSlabWithFourVertexRings) {
    auto* cookie = Make({Square(0, 0, 0)});
    EXPECT_EQ(cookie->bevelExtrudeSegments, 0);
    EXPECT_EQ(cookie->bevelCapSegments, 0);
    EXPECT_EQ(cookie->bevelWidth, 0.1);
    EXPECT_EQ(cookie->bevelDepth, 0.2);
    EXPECT_EQ(cookie->bevelExtrudeDepth, 0.1);
    QorSurfacePolygonal* s = Slab();
    ASSERT_GT(s->GetVertexCount(), 0);
    EXPECT_TRUE(AllFinite(*s));
    double top = -1, bottom = 1;
    for (const QorPolyVertex& v : s->GetVertices()) {
        top = std::max(top, v.position.z);
        bottom = std::min(bottom, v.position.z);
    }
    EXPECT_NEAR(top, 0.5, 1e-12);
    EXPECT_NEAR(bottom, 0.0, 1e-12);
    // Fill: the 5 corner samples (the last repeating the first) give 2 triangles over 5 points;
    // the walls: one loop of 4 or 5 points, rings of 4 vertices, one ring more than points.
    const int32_t fill = 5;
    const int32_t walls = s->GetVertexCount() - WallStart(fill);
    EXPECT_EQ(walls % 4, 0);
    const QorVector& p = s->GetVertices()[static_cast<size_t>(WallStart(fill))].position;
    const QorVector& b1 = s->GetVertices()[static_cast<size_t>(WallStart(fill) + 1)].position;
    const QorVector& b2 = s->GetVertices()[static_cast<size_t>(WallStart(fill) + 2)].position;
    const QorVector& e = s->GetVertices()[static_cast<size_t>(WallStart(fill) + 3)].position;
    EXPECT_NEAR(p.z, 0.0, 1e-12);
    EXPECT_NEAR(b1.z, 0.2, 1e-12);
    EXPECT_NEAR(b2.z, 0.3, 1e-12);
    EXPECT_NEAR(e.z, 0.5, 1e-12);
    EXPECT_NEAR(std::hypot(b1.x - p.x, b1.y - p.y), 0.1, 1e-12);
    EXPECT_NEAR(std::hypot(e.x - p.x, e.y - p.y), 0.0, 1e-12) << "E lies straight above p";
    EXPECT_GT(std::max(std::fabs(b1.x), std::fabs(b1.y)), std::max(std::fabs(p.x), std::fabs(p.y)))
        << "the rim's middle stands out from the outline";
}

TEST_F(Cookie, RimStylesFollowTheirProfiles) {
    auto* cookie = Make({Square(0, 0, 0)});
    const QorVector a(0, 0, 0, 1), da(1, 0, 0), b(1, 0, 1, 1), db(0, 0, 1);
    const struct {
        int32_t style;
        double x, z;
    } cases[] = {
        {QorModifierCtrCookiePoly::kStraight, 0.5, 0.5},
        {QorModifierCtrCookiePoly::kConvex, std::sin(3.141592653589793 / 4), 1 - std::cos(3.141592653589793 / 4)},
        {QorModifierCtrCookiePoly::kConcave, 1 - std::cos(3.141592653589793 / 4), std::sin(3.141592653589793 / 4)},
        {7, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        cookie->bevelStyle = c.style;
        const QorVector m = cookie->GetBevelPoint(a, da, b, db, 0.5);
        EXPECT_NEAR(m.x, c.x, 1e-12) << c.style;
        EXPECT_NEAR(m.z, c.z, 1e-12) << c.style;
        EXPECT_EQ(m.w, 1.0);
        const QorVector end = cookie->GetBevelPoint(a, da, b, db, 1.0);
        if (c.style <= 2) {
            EXPECT_NEAR(end.x + end.z, 2.0, 1e-12) << "every style ends at B";
        }
    }
    // Convex rings bulge out of the straight chamfer; concave ones hollow it.
    cookie->bevelCapSegments = 4;
    double reach[3] = {};
    for (int32_t style = 0; style < 3; ++style) {
        cookie->bevelStyle = style;
        node->GetStack().Evaluate();
        const QorVector& mid = Slab()->GetVertices()[static_cast<size_t>(WallStart(5) + 2)].position;
        reach[style] = std::max(std::fabs(mid.x), std::fabs(mid.y));
        EXPECT_TRUE(AllFinite(*Slab()));
    }
    EXPECT_GT(reach[1], reach[0]);
    EXPECT_LT(reach[2], reach[0]);
}

TEST_F(Cookie, TopAndBottomCanBeLeftOff) {
    auto* cookie = Make({Square(0, 0, 0)});
    const int32_t all = Slab()->GetVertexCount();
    cookie->topSurface = 0;
    cookie->bottomSurface = 0;
    node->GetStack().Evaluate();
    EXPECT_EQ(Slab()->GetVertexCount(), all - 10);
    for (const QorPolyFace& f : Slab()->GetFaces())
        EXPECT_TRUE(f.IsQuad()) << "only wall quads are left";
}

TEST_F(Cookie, ANegativeWidthMovesTheRimInward) {
    auto* cookie = Make({Square(0, 0, 0)});
    cookie->bevelWidth = -0.1;
    node->GetStack().Evaluate();
    const QorVector& p = Slab()->GetVertices()[static_cast<size_t>(WallStart(5))].position;
    const QorVector& b1 = Slab()->GetVertices()[static_cast<size_t>(WallStart(5) + 1)].position;
    EXPECT_LT(std::max(std::fabs(b1.x), std::fabs(b1.y)), std::max(std::fabs(p.x), std::fabs(p.y)));
}

TEST_F(Cookie, WallsFaceAwayFromTheRegionWhereTheOutlineRunsCounterClockwise) {
    // A ring-shaped cookie: walls around both outlines. Each wall quad's first triangle is
    // checked against the side its loop's region lies on, for each triangulator's loop order.
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "segment tessellator" : "polygon tessellator");
        node->GetStack().Clear();
        auto* cookie = Make({source_test::Circle(0, 0, 2, 0, 32), source_test::Circle(0, 0, 1, 0, 32)});
        cookie->GetSource(0)->SetMode(QorCurveSource::kModeUniform);
        cookie->GetSource(0)->SetUniformCount(64);
        cookie->planarSegmentTessellator = grid ? 1 : 0;
        cookie->topSurface = 0;
        cookie->bottomSurface = 0;
        node->GetStack().Evaluate();
        QorSurfacePolygonal* s = Slab();
        ASSERT_GT(s->GetTriangleCount(), 0);
        int outerOut = 0, outerIn = 0, innerOut = 0, innerIn = 0;
        for (const QorPolyTriangle& t : s->GetTriangles()) {
            const QorVector& a = s->GetVertices()[static_cast<size_t>(t.vertices[0])].position;
            const double r = std::hypot(a.x, a.y);
            const double radial = (t.normal.x * a.x + t.normal.y * a.y) / std::max(r, 1e-12);
            if (std::fabs(radial) < 0.5)
                continue;
            (r > 1.5 ? (radial > 0 ? outerOut : outerIn) : (radial > 0 ? innerOut : innerIn))++;
        }
        EXPECT_GT(outerOut, 0);
        EXPECT_EQ(outerIn, 0) << "the outer outline runs counter-clockwise seen from n";
        // What the triangulators' loop orders give for the hole (both circles are drawn
        // counter-clockwise). The polygon tessellator returns the hole's loop clockwise, so its
        // walls face into the hole, away from the slab's material. The segment tessellator keeps
        // each curve's own direction, so this hole's walls face into the material.
        if (grid) {
            EXPECT_GT(innerOut, 0);
            EXPECT_EQ(innerIn, 0);
        } else {
            EXPECT_GT(innerIn, 10 * innerOut);
        }
    }
}

TEST_F(Cookie, WithoutAFillNothingIsBuilt) {
    BuildOn<QorModifierCtrCookiePoly>(nullptr);
    ASSERT_EQ(Output()->GetSurfaceCount(), 1);
    EXPECT_EQ(Slab()->GetVertexCount(), 0);
    node->GetStack().Clear();
    Make({{P(0, 0), P(1, 0)}});
    EXPECT_EQ(Slab()->GetVertexCount(), 0) << "an open two-point curve fills nothing, so no walls either";
}

} // namespace
