// The mesh grid and the mesh k-d tree on the meshes that break search structures: nothing to
// search, one triangle, triangles without area, a flat mesh, a mesh far from the origin and
// corners that are not finite numbers. Each structure must answer every ray as trying every
// triangle does: the same nearest distance, and a hit for any-hit queries exactly when there is one.

#include "scene/QorMeshGrid.h"
#include "scene/QorMeshKdTree.h"
#include "support/MeshTriangleRays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Corners {
    double c[3][3];
};

QorMeshTriangle MakeCornersTriangle(const Corners& corners, int32_t index) {
    QorMeshTriangle triangle;
    for (int corner = 0; corner < 3; ++corner)
        for (int axis = 0; axis < 3; ++axis)
            triangle.positions[corner][axis] = corners.c[corner][axis];
    triangle.index = index;
    triangle.Precompute();
    return triangle;
}

std::vector<QorMeshTriangle> MakeEdgeCaseMesh(const std::vector<Corners>& corners) {
    std::vector<QorMeshTriangle> triangles;
    for (size_t i = 0; i < corners.size(); ++i)
        triangles.push_back(MakeCornersTriangle(corners[i], static_cast<int32_t>(i)));
    return triangles;
}

// Small random triangles around a centre.
std::vector<Corners> RandomCorners(std::mt19937& random, int count, const double centre[3], double spread) {
    std::uniform_real_distribution<double> place(-spread, spread), size(-1.0, 1.0);
    std::vector<Corners> corners(static_cast<size_t>(count));
    for (Corners& triangle : corners) {
        const double at[3] = {centre[0] + place(random), centre[1] + place(random), centre[2] + place(random)};
        for (auto& corner : triangle.c)
            for (int axis = 0; axis < 3; ++axis)
                corner[axis] = at[axis] + size(random);
    }
    return corners;
}

std::vector<QorMeshTriangle> Empty() {
    return {};
}

std::vector<QorMeshTriangle> OneTriangle() {
    return MakeEdgeCaseMesh({Corners{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}});
}

// Coincident corners, corners on one line, and three triangles with area among them.
std::vector<QorMeshTriangle> ZeroArea() {
    std::vector<Corners> corners;
    for (int i = 0; i < 30; ++i) {
        const double x = i * 0.3;
        corners.push_back(Corners{{{x, 0, 0}, {x, 0, 0}, {x, 0, 0}}});
        corners.push_back(Corners{{{x, 0, 0}, {x + 1, 1, 1}, {x + 2, 2, 2}}});
    }
    corners.push_back(Corners{{{0, -1, -1}, {4, -1, -1}, {0, 3, -1}}});
    corners.push_back(Corners{{{2, 0, 2}, {6, 0, 2}, {2, 4, 2}}});
    corners.push_back(Corners{{{1, 1, -3}, {1, 5, -3}, {5, 1, 1}}});
    return MakeEdgeCaseMesh(corners);
}

// The unit square of z = 0 cut into 2 n^2 triangles: the box has no depth.
std::vector<QorMeshTriangle> OnePlane() {
    const int n = 12;
    std::vector<Corners> corners;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double x0 = double(i) / n, x1 = double(i + 1) / n, y0 = double(j) / n, y1 = double(j + 1) / n;
            corners.push_back(Corners{{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}}});
            corners.push_back(Corners{{{x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}});
        }
    }
    return MakeEdgeCaseMesh(corners);
}

std::vector<QorMeshTriangle> FarFromOrigin() {
    std::mt19937 random(1006u);
    const double centre[3] = {1e6, -1e6, 1e6};
    return MakeEdgeCaseMesh(RandomCorners(random, 400, centre, 6.0));
}

// Corners that are NaN, +inf or -inf among finite triangles: such triangles are never hit and
// must not stretch the structure's box to infinity.
std::vector<QorMeshTriangle> NonFiniteCorners() {
    std::mt19937 random(1007u);
    const double centre[3] = {0, 0, 0};
    std::vector<Corners> corners = RandomCorners(random, 300, centre, 8.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < corners.size(); i += 7)
        corners[i].c[i % 3][(i / 7) % 3] = nan;
    for (size_t i = 3; i < corners.size(); i += 11)
        corners[i].c[1][i % 3] = (i % 2 == 0) ? inf : -inf;
    corners[5].c[0][0] = corners[5].c[1][1] = corners[5].c[2][2] = inf;
    return MakeEdgeCaseMesh(corners);
}

QorRenderRay MakeRayTowards(const double origin[3], const double towards[3]) {
    QorRenderRay ray;
    ray.origin = QorVector(origin[0], origin[1], origin[2], 1.0);
    ray.direction = QorVector(towards[0] - origin[0], towards[1] - origin[1], towards[2] - origin[2], 0.0).Normalized();
    ray.direction.w = 0.0;
    return ray;
}

// Rays aimed at every finite triangle's centre from points around it, rays along the axes, and
// rays from the mesh's surroundings in random directions.
std::vector<QorRenderRay> RaysFor(const std::vector<QorMeshTriangle>& triangles) {
    std::mt19937 random(77u);
    std::uniform_real_distribution<double> offset(-10.0, 10.0);
    std::vector<QorRenderRay> rays;
    double centre[3] = {0, 0, 0};
    int finite = 0;
    for (const QorMeshTriangle& triangle : triangles) {
        double at[3];
        bool usable = true;
        for (int axis = 0; axis < 3; ++axis) {
            at[axis] = (triangle.positions[0][axis] + triangle.positions[1][axis] + triangle.positions[2][axis]) / 3.0;
            usable = usable && std::isfinite(at[axis]);
        }
        if (!usable)
            continue;
        for (int axis = 0; axis < 3; ++axis)
            centre[axis] += at[axis];
        ++finite;
        for (int k = 0; k < 2; ++k) {
            const double from[3] = {at[0] + offset(random), at[1] + offset(random), at[2] + offset(random)};
            rays.push_back(MakeRayTowards(from, at));
        }
        // Straight down the z axis, head on to the flat mesh's plane.
        const double above[3] = {at[0], at[1], at[2] + 5.0};
        rays.push_back(MakeRayTowards(above, at));
    }
    for (int axis = 0; axis < 3 && finite > 0; ++axis)
        centre[axis] /= finite;
    for (int k = 0; k < 300; ++k) {
        const double from[3] = {centre[0] + offset(random), centre[1] + offset(random), centre[2] + offset(random)};
        const double to[3] = {centre[0] + offset(random), centre[1] + offset(random), centre[2] + offset(random)};
        rays.push_back(MakeRayTowards(from, to));
    }
    // From the world's origin, which is a million units from the far mesh.
    const double origin[3] = {0, 0, 0};
    if (finite > 0 && (centre[0] != 0.0 || centre[1] != 0.0 || centre[2] != 0.0))
        rays.push_back(MakeRayTowards(origin, centre));
    return rays;
}

struct MeshCase {
    const char* name;
    std::function<std::vector<QorMeshTriangle>()> make;
    // Rays of RaysFor that must hit: the structures are not all agreeing on nothing.
    int leastHits;
};

struct StructureCase {
    const char* name;
    // 1 grid, 2 k-d tree.
    int structure;
    int32_t first, second;
};

TEST(QorMeshStructureEdgeCases, GridAndTreeAnswerAsTryingEveryTriangle) {
    const MeshCase meshes[] = {
        {"empty", Empty, 0},
        {"one triangle", OneTriangle, 2},
        {"zero-area triangles", ZeroArea, 3},
        {"all in one plane", OnePlane, 400},
        {"far from the origin (1e6)", FarFromOrigin, 600},
        {"NaN and infinite corners", NonFiniteCorners, 400},
    };
    const StructureCase structures[] = {
        {"grid defaults", 1, 8, 64},
        {"grid coarse", 1, 1, 2},
        {"k-d defaults", 2, 8, 8},
        {"k-d deep", 2, 24, 2},
    };
    for (const MeshCase& meshCase : meshes) {
        SCOPED_TRACE(meshCase.name);
        const std::vector<QorMeshTriangle> triangles = meshCase.make();
        const std::vector<QorRenderRay> rays = RaysFor(triangles);
        for (const StructureCase& structure : structures) {
            SCOPED_TRACE(structure.name);
            QorMeshGrid grid;
            QorMeshKdTree tree;
            QorMeshMailbox mailbox;
            if (structure.structure == 1) {
                grid.SetResolution(15.0, structure.first, structure.second);
                grid.Build(triangles, false);
                EXPECT_EQ(grid.IsEmpty(), triangles.empty());
            } else {
                tree.SetLimits(structure.first, structure.second);
                tree.Build(triangles, false);
                EXPECT_EQ(tree.IsEmpty(), triangles.empty());
            }
            auto trace = [&](const QorRenderRay& ray, QorRenderHit& hit, bool nearest) {
                return structure.structure == 1 ? grid.IntersectRay(nullptr, ray, hit, nearest, &mailbox)
                                                 : tree.IntersectRay(nullptr, ray, hit, nearest);
            };
            int hits = 0;
            for (size_t r = 0; r < rays.size(); ++r) {
                QorRenderHit expected, actual;
                const bool expectedHit = TryEveryTriangle(triangles, rays[r], expected, true);
                ASSERT_EQ(trace(rays[r], actual, true), expectedHit) << "ray " << r;
                if (expectedHit) {
                    ++hits;
                    // Every structure runs the same test on the same triangle: the same distance.
                    EXPECT_EQ(actual.distance, expected.distance) << "ray " << r;
                    EXPECT_TRUE(actual.triangle == expected.triangle || actual.distance == expected.distance);
                }
                QorRenderHit anyExpected, anyActual;
                EXPECT_EQ(trace(rays[r], anyActual, false), TryEveryTriangle(triangles, rays[r], anyExpected, false))
                    << "ray " << r;
            }
            EXPECT_GE(hits, meshCase.leastHits);
        }
    }
}

// Triangles whose corners are not all finite are left out of the structure: the box the structure
// clips rays to is that of the finite triangles alone.
TEST(QorMeshStructureEdgeCases, NonFiniteCornersLeaveTheBoxFinite) {
    const std::vector<QorMeshTriangle> triangles = NonFiniteCorners();
    QorMeshGrid grid;
    grid.Build(triangles, false);
    QorMeshKdTree tree;
    tree.Build(triangles, false);
    const double from[3] = {0, 0, -1000}, to[3] = {0, 0, 0};
    const QorRenderRay ray = MakeRayTowards(from, to);
    for (int structure = 1; structure <= 2; ++structure) {
        SCOPED_TRACE(structure);
        double t0 = 0.0, t1 = 1e12;
        ASSERT_TRUE(structure == 1 ? grid.ClipRay(ray, t0, t1) : tree.ClipRay(ray, t0, t1));
        EXPECT_TRUE(std::isfinite(t0));
        EXPECT_TRUE(std::isfinite(t1));
        // The finite triangles lie within 10 of the origin.
        EXPECT_GT(t0, 985.0);
        EXPECT_LT(t1, 1015.0);
    }
}

} // namespace
