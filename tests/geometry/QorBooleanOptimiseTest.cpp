// The optimisation rules on small flat fans made by cutting (split tag 0), and what they leave.

#include "geometry/QorBooleanMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

struct Fan {
    std::vector<QorVector> points;
    std::vector<std::array<int32_t, 3>> triangles;
    int32_t tag = 0;
};

QorBooleanMesh Make(const Fan& fan) {
    QorBooleanMesh mesh;
    for (const QorVector& p : fan.points) {
        QorBooleanVertexData d;
        d.position = p;
        mesh.AddVertex(d);
    }
    for (const auto& t : fan.triangles) {
        const int32_t i = mesh.AddTriangle(t[0], t[1], t[2], fan.tag, 0);
        mesh.GetTriangle(i).flags |= QorBooleanTriangle::kFlagKept;
    }
    return mesh;
}

std::set<std::set<int32_t>> Live(const QorBooleanMesh& mesh) {
    std::set<std::set<int32_t>> live;
    for (int32_t i = 0; i < mesh.GetTriangleCount(); ++i) {
        const QorBooleanTriangle& t = mesh.GetTriangle(i);
        if (!t.removed)
            live.insert({t.corners[0], t.corners[1], t.corners[2]});
    }
    return live;
}

double Area(const QorBooleanMesh& mesh) {
    double area = 0.0;
    for (int32_t i = 0; i < mesh.GetTriangleCount(); ++i) {
        const QorBooleanTriangle& t = mesh.GetTriangle(i);
        if (!t.removed)
            area += QorVector::Cross(QorVector::Subtract(t.positions[1], t.positions[0]),
                                     QorVector::Subtract(t.positions[2], t.positions[0]))
                        .Length() /
                    2.0;
    }
    return area;
}

// A square around its centre vertex: four triangles.
Fan FanSquare(double centreHeight = 0.0) {
    Fan fan;
    fan.points = {{0, 0, centreHeight, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {-1, 0, 0, 1}, {0, -1, 0, 1}};
    fan.triangles = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    return fan;
}

} // namespace

TEST(BooleanOptimiseRulesTest, AValenceFourVertexTakesTheDiagonalOfTheSecondAndFourthRingVertices) {
    QorBooleanMesh mesh = Make(FanSquare());
    mesh.Optimize(1e-5);
    const std::set<std::set<int32_t>> expected = {{4, 1, 2}, {4, 2, 3}};
    EXPECT_EQ(Live(mesh), expected);
    EXPECT_NEAR(Area(mesh), 2.0, 1e-12);
}

TEST(BooleanOptimiseRulesTest, ACreaseAndTheOperandsOwnTrianglesAreNeverChanged) {
    QorBooleanMesh crease = Make(FanSquare(0.3));
    const auto before = Live(crease);
    crease.Optimize(1e-5);
    EXPECT_EQ(Live(crease), before);

    Fan own = FanSquare();
    own.tag = QorBooleanTriangle::kTagSurface;
    QorBooleanMesh surface = Make(own);
    surface.Optimize(1e-5);
    EXPECT_EQ(Live(surface).size(), 4u);
}

TEST(BooleanOptimiseRulesTest, ValenceThreeAndFiveFansAreReCovered) {
    Fan three;
    three.points = {{0.2, 0.2, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    three.triangles = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}};
    QorBooleanMesh a = Make(three);
    a.Optimize(1e-5);
    EXPECT_EQ(Live(a), (std::set<std::set<int32_t>>{{1, 2, 3}}));

    Fan five;
    five.points.push_back({0, 0, 0, 1});
    for (int i = 0; i < 5; ++i)
        five.points.push_back({std::cos(i * 2 * 3.14159265 / 5), std::sin(i * 2 * 3.14159265 / 5), 0, 1});
    for (int i = 0; i < 5; ++i)
        five.triangles.push_back({0, 1 + i, 1 + (i + 1) % 5});
    QorBooleanMesh b = Make(five);
    const double area = Area(b);
    b.Optimize(1e-5);
    EXPECT_EQ(Live(b).size(), 3u);
    EXPECT_NEAR(Area(b), area, 1e-9);
    EXPECT_TRUE(b.GetVertex(0).removed);
}

// A vertex on the border of a strip: dropped when it lies on the straight line between its border
// neighbours, kept when it stands off that line by more than the threshold.
TEST(BooleanOptimiseRulesTest, ABorderVertexGoesOnlyWhenItIsOnTheLine) {
    for (double offLine : {0.0, 0.01}) {
        Fan strip;
        strip.points = {{0, 0, 0, 1}, {1, offLine, 0, 1}, {2, 0, 0, 1}, {0, 1, 0, 1}, {2, 1, 0, 1}};
        strip.triangles = {{0, 1, 3}, {1, 4, 3}, {1, 2, 4}};
        QorBooleanMesh mesh = Make(strip);
        mesh.Optimize(1e-3);
        EXPECT_EQ(mesh.GetVertex(1).removed, offLine == 0.0) << offLine;
        EXPECT_EQ(Live(mesh).size(), offLine == 0.0 ? 2u : 3u) << offLine;
    }
}

// A sliver hanging on the border by one edge goes when its area is at most threshold x 0.01.
TEST(BooleanOptimiseRulesTest, ASmallBorderSliverGoesAndALargerOneStays) {
    for (double height : {1e-9, 1e-2}) {
        Fan fan;
        fan.points = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0.5, -height, 0, 1}, {1, 1, 0.5, 1}};
        // The sliver (0, 3, 1) shares only the edge 0-1; the crease keeps the rest as it is.
        fan.triangles = {{0, 1, 2}, {0, 3, 1}, {1, 4, 2}};
        QorBooleanMesh mesh = Make(fan);
        mesh.Optimize(1e-5);
        const bool gone = Live(mesh).count({0, 3, 1}) == 0;
        EXPECT_EQ(gone, height < 1e-6) << height;
    }
}
