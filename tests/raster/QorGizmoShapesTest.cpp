/*
 * Checks the triangle meshes used for gizmos and helper icons, and the small functions behind
 * them. Build turns a shape code and a placement into a vertex list, BuildLathe makes a mesh from
 * a profile of points, Shade colours a normal against the view direction, and TurnOnto supplies
 * the rotation for aiming a shape. The tests need no graphics device, since the results are plain
 * vertices, colours and matrices.
 */
#include "raster/QorGizmoShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace GS = QorGizmoShapes;

TEST(QorGizmoShapes, TheEightShapesHaveTheirVertexCountsAndSizes) {
    // The box shows how the counts arise: 6 faces of 2 triangles with 3 vertices each make 36. The
    // extents need not be centred: the X cone runs from 0 to 2 along its own axis, so its origin
    // is at one end.
    const struct {
        int32_t shape;
        size_t vertices;
        // Extent of the shape along x and y with the identity placement.
        float minX, maxX, minY, maxY;
    } cases[] = {
        {GS::kBox, 36, -1, 1, -1, 1},   {GS::kBall, 336, -1, 1, -1, 1}, {GS::kConeX, 96, 0, 2, -1, 1},
        {GS::kConeY, 96, -1, 1, 0, 2},  {GS::kConeZ, 96, -1, 1, -1, 1}, {GS::kCamera, 456, -4, 6, -6, 2},
        {GS::kBulb, 672, -2, 2, -2, 2}, {GS::kLamp, 672, -4, 4, -4, 4},
    };
    const GS::Placement placement;
    // The alpha sits in the top byte of the packed colour. 0.35 x 255 is 89.25, which the
    // conversion cuts to 89.
    for (const auto& c : cases) {
        const std::vector<GS::Vertex> v = GS::Build(c.shape, placement);
        // Has to stop the test on a mismatch: with an empty list the iterators found below would
        // be the end iterator, and reading through them is undefined.
        ASSERT_EQ(v.size(), c.vertices) << c.shape;
        const auto [minX, maxX] = std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.x < b.x; });
        const auto [minY, maxY] = std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.y < b.y; });
        EXPECT_NEAR(minX->x, c.minX, 1e-5) << c.shape;
        EXPECT_NEAR(maxX->x, c.maxX, 1e-5) << c.shape;
        EXPECT_NEAR(minY->y, c.minY, 1e-5) << c.shape;
        EXPECT_NEAR(maxY->y, c.maxY, 1e-5) << c.shape;
        // Every vertex carries the gizmo's 35% alpha.
        for (const GS::Vertex& vertex : v)
            ASSERT_EQ(vertex.color >> 24, uint32_t(0.35f * 255.0f)) << c.shape;
    }
    // Codes without a shape give an empty list, not a substitute shape.
    EXPECT_TRUE(GS::Build(8, placement).empty());
    EXPECT_TRUE(GS::Build(-1, placement).empty());
}

TEST(QorGizmoShapes, ShadingKeepsAQuarterAwayFromTheViewerAndPlacementIgnoresTheTranslationRow) {
    const QorColor base(1.0f, 0.5f, 0.0f, 1.0f);
    const QorVector d(0, 0, 1, 0);
    // The direction d points away from the viewer, so a normal opposite to it faces the viewer and
    // keeps the full colour. The edge-on normal already gets the same quarter as one facing away:
    // green 0.5 becomes 0.125. Alpha comes from kAlpha, not from the base colour's 1.
    const QorColor facing = GS::Shade(QorVector(0, 0, -1, 0), d, base);
    const QorColor away = GS::Shade(QorVector(0, 0, 1, 0), d, base);
    const QorColor edge = GS::Shade(QorVector(1, 0, 0, 0), d, base);
    EXPECT_FLOAT_EQ(facing.r, 1.0f);
    EXPECT_FLOAT_EQ(facing.g, 0.5f);
    EXPECT_FLOAT_EQ(away.r, 0.25f);
    EXPECT_FLOAT_EQ(edge.g, 0.125f);
    EXPECT_FLOAT_EQ(away.a, GS::kAlpha);

    GS::Placement placement;
    placement.position = QorVector(10, 0, 0, 1);
    // The box spans -1 to 1, so scaled by 2 and moved to x = 10 it covers 8 to 12. If the 100
    // below counted, it would cover 108 to 112.
    placement.transform = MatrixScaling(2, 2, 2);
    placement.transform.m[0][3] = 100.0; // no effect
    const std::vector<GS::Vertex> v = GS::Build(GS::kBox, placement);
    const auto [minX, maxX] = std::minmax_element(v.begin(), v.end(), [](auto& a, auto& b) { return a.x < b.x; });
    EXPECT_FLOAT_EQ(minX->x, 8.0f);
    EXPECT_FLOAT_EQ(maxX->x, 12.0f);
}

TEST(QorGizmoShapes, ALatheOfTooFewPointsIsEmpty) {
    const GS::Placement placement;
    // Two profile points are too few, and in the next case two segments around the axis are too
    // few.
    EXPECT_TRUE(GS::BuildLathe({QorVector(0, 1, 0, 1), QorVector(0, -1, 0, 1)}, 16, 1, placement).empty());
    EXPECT_TRUE(
        GS::BuildLathe({QorVector(0, 1, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, -1, 0, 1)}, 2, 1, placement).empty());
    // Three profile points form two bands. Both end points lie on the axis, so a band needs one
    // triangle per segment: 3 vertices x 2 bands x 8 segments = 48.
    EXPECT_EQ(
        GS::BuildLathe({QorVector(0, 1, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, -1, 0, 1)}, 8, 0, placement).size(),
        size_t(3 * 2 * 8));
}

TEST(QorGizmoShapes, TurnOntoCarriesOneDirectionOntoAnother) {
    const QorVector down(0, -1, 0, 0);
    const QorVector halfTurnAxis(1, 0, 0, 0);
    // All targets have unit length, because a rotation keeps the length of down and the result is
    // compared with them directly. The first two are parallel to down, where a cross product is
    // zero and yields no axis to turn about.
    const QorVector targets[] = {QorVector(0, -1, 0, 0), QorVector(0, 1, 0, 0), QorVector(1, 0, 0, 0),
                                 QorVector(0, -0.6, 0.8, 0), QorVector(0.48, 0.6, -0.64, 0)};
    for (const QorVector& to : targets) {
        const QorVector turned = QorMatrix::Transform(GS::TurnOnto(down, to, halfTurnAxis), down);
        EXPECT_NEAR(turned.x, to.x, 1e-12);
        EXPECT_NEAR(turned.y, to.y, 1e-12);
        EXPECT_NEAR(turned.z, to.z, 1e-12);
    }
    // Opposite directions turn half way about the axis given: x stays, z flips.
    const QorMatrix half = GS::TurnOnto(down, QorVector(0, 1, 0, 0), halfTurnAxis);
    // Checking down alone would not show which axis was used: a half turn about Z also takes down
    // to up, but it flips x and keeps z.
    EXPECT_NEAR(QorMatrix::Transform(half, QorVector(1, 0, 0, 0)).x, 1.0, 1e-12);
    EXPECT_NEAR(QorMatrix::Transform(half, QorVector(0, 0, 1, 0)).z, -1.0, 1e-12);
}
