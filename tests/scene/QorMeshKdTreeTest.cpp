// The ray-triangle test and the mesh k-d tree: hits with their weights, moving triangles, and the
// tree's answers against trying every triangle.

#include "scene/QorMeshGrid.h"
#include "scene/MeshRayTestSupport.h"
#include "scene/QorMeshKdTree.h"
#include "support/MeshTriangleRays.h"
#include "scene/QorSurfaceMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

QorMeshTriangle MakeTriangle(const double a[3], const double b[3], const double c[3], int32_t index = 0) {
    QorMeshTriangle triangle;
    for (int axis = 0; axis < 3; ++axis) {
        triangle.positions[0][axis] = a[axis];
        triangle.positions[1][axis] = b[axis];
        triangle.positions[2][axis] = c[axis];
    }
    triangle.index = index;
    triangle.Precompute();
    return triangle;
}

// Corners A = 0, B = e1, C = e2 in the plane normal to the given axis; the ray comes along that
// axis from -5 towards the point at weights (u, v) of B and C, shifted by an offset.
struct HitCase {
    const char* name;
    double u, v;
    double dirScale; // -1: pointing away (the triangle is behind the origin); 0: parallel
    double reach;
    bool hits;
};

TEST(QorMeshTriangle, HitTableForEachDominantAxis) {
    const HitCase cases[] = {
        {"inside", 0.25, 0.25, 1.0, 1e9, true},
        {"on edge AB", 0.5, 0.0, 1.0, 1e9, true},
        {"on edge BC", 0.5, 0.5, 1.0, 1e9, true},
        {"on vertex C", 0.0, 1.0, 1.0, 1e9, true},
        {"outside", 0.75, 0.5, 1.0, 1e9, false},
        {"parallel", 0.25, 0.25, 0.0, 1e9, false},
        {"behind origin", 0.25, 0.25, -1.0, 1e9, false},
        {"beyond the reach", 0.25, 0.25, 1.0, 4.0, false},
        {"exactly at the reach", 0.25, 0.25, 1.0, 5.0, true},
    };
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        double a[3] = {0, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 0, 0};
        b[u] = 2.0;
        c[v] = 2.0;
        // Tilt the plane a little so the projection is not trivial.
        b[axis] = 0.3;
        const QorMeshTriangle triangle = MakeTriangle(a, b, c, 7);
        ASSERT_EQ(triangle.flags & QorMeshTriangle::kAxisMask, 1 << axis);
        for (const HitCase& hitCase : cases) {
            SCOPED_TRACE(std::string(hitCase.name) + " axis " + std::to_string(axis));
            double target[3];
            for (int k = 0; k < 3; ++k)
                target[k] = (1 - hitCase.u - hitCase.v) * a[k] + hitCase.u * b[k] + hitCase.v * c[k];
            double origin[3] = {target[0], target[1], target[2]};
            double direction[3] = {0, 0, 0};
            origin[axis] -= 5.0;
            direction[axis] = hitCase.dirScale;
            if (hitCase.dirScale == 0.0)
                direction[u] = 1.0;
            QorRenderRay ray = mesh_ray::MakeRay(origin[0], origin[1], origin[2], direction[0], direction[1], direction[2]);
            QorRenderHit hit;
            hit.distance = hitCase.reach;
            const bool hits = triangle.Intersect(nullptr, ray, hit, 0);
            EXPECT_EQ(hits, hitCase.hits);
            if (hits) {
                EXPECT_NEAR(hit.distance, 5.0, 1e-12);
                EXPECT_NEAR(hit.u, hitCase.u, 1e-12);
                EXPECT_NEAR(hit.v, hitCase.v, 1e-12);
                EXPECT_EQ(hit.triangle, 7);
                EXPECT_EQ(hit.moving, 0);
            }
        }
    }
}

TEST(QorMeshTriangle, CollectModeCountsCrossingsBehindTheOriginAndDegenerateOnesNever) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    const QorMeshTriangle triangle = MakeTriangle(a, b, c);
    QorRenderHit hit;
    EXPECT_TRUE(triangle.Intersect(nullptr, mesh_ray::MakeRay(0.2, 0.2, 1, 0, 0, 1), hit, 1));
    EXPECT_NEAR(hit.distance, -1.0, 1e-12);
    // Starting on the triangle: no hit when looking for the nearest.
    QorRenderHit fresh;
    EXPECT_FALSE(triangle.Intersect(nullptr, mesh_ray::MakeRay(0.2, 0.2, 0, 0, 0, 1), fresh, 0));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double line[3] = {2, 0, 0}, bad[3] = {nan, 0, 0};
    for (const QorMeshTriangle& degenerate :
         {MakeTriangle(a, b, line), MakeTriangle(a, b, b), MakeTriangle(a, b, bad)}) {
        EXPECT_EQ(degenerate.flags & QorMeshTriangle::kAxisMask, 0);
        QorRenderHit none;
        EXPECT_FALSE(degenerate.Intersect(nullptr, mesh_ray::MakeRay(0.5, 0, 1, 0, 0, -1), none, 1));
    }
}

// A triangle keyed at -1, 0 and +1 along a bent path is hit where it is at the ray's time.
TEST(QorMeshTriangle, MovingTriangleIsHitAtItsInterpolatedPosition) {
    const double offsets[3][3] = {{-2.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.0, 3.0, 0.5}}; // times -1, 0, 1
    double keys[3][3][3];
    const double base[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int key = 0; key < 3; ++key)
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                keys[key][corner][axis] = base[corner][axis] + offsets[key][axis];
    QorMeshTriangle triangle = MakeTriangle(base[0], base[1], base[2]);
    triangle.SetMotion(keys[0], keys[1], keys[2]);
    const double times[3] = {-1.0, 0.0, 1.0};
    for (int key = 0; key < 3; ++key) {
        SCOPED_TRACE(key);
        const double* o = offsets[key];
        for (int other = 0; other < 3; ++other) {
            const double* p = offsets[other];
            QorRenderHit hit;
            const bool hits =
                triangle.Intersect(nullptr, mesh_ray::MakeRay(0.25 + p[0], 0.25 + p[1], 10, 0, 0, -1, times[key]), hit, 0);
            EXPECT_EQ(hits, other == key);
            if (hits) {
                EXPECT_NEAR(hit.distance, 10.0 - o[2], 1e-9);
                EXPECT_NEAR(hit.u, 0.25, 1e-9);
                EXPECT_NEAR(hit.v, 0.25, 1e-9);
                EXPECT_EQ(hit.moving, 1);
                EXPECT_DOUBLE_EQ(hit.time, times[key]);
            }
        }
    }
    // A moving triangle exactly at the reach is not hit.
    QorRenderHit atReach;
    atReach.distance = 10.0;
    EXPECT_FALSE(triangle.Intersect(nullptr, mesh_ray::MakeRay(0.25, 0.25, 10, 0, 0, -1, 0.0), atReach, 0));
}

// Small random triangles in a box; some moving when asked.
std::vector<QorMeshTriangle> RandomMesh(std::mt19937& random, int count, bool moving) {
    std::uniform_real_distribution<double> place(-10.0, 10.0), size(-1.0, 1.0), step(-0.5, 0.5);
    std::vector<QorMeshTriangle> triangles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double centre[3] = {place(random), place(random), place(random)};
        double corners[3][3];
        for (auto& corner : corners)
            for (int axis = 0; axis < 3; ++axis)
                corner[axis] = centre[axis] + size(random);
        triangles[static_cast<size_t>(i)] = MakeTriangle(corners[0], corners[1], corners[2], i);
        if (moving && i % 2 == 0) {
            double before[3][3], after[3][3];
            const double shiftBefore[3] = {step(random), step(random), step(random)};
            const double shiftAfter[3] = {step(random), step(random), step(random)};
            for (int corner = 0; corner < 3; ++corner)
                for (int axis = 0; axis < 3; ++axis) {
                    before[corner][axis] = corners[corner][axis] + shiftBefore[axis];
                    after[corner][axis] = corners[corner][axis] + shiftAfter[axis];
                }
            triangles[static_cast<size_t>(i)].SetMotion(before, corners, after);
        }
    }
    return triangles;
}

// grid false: a k-d tree of the depth limit and leaf size; true: a grid of the ratio and the
// minimum and maximum size.
struct TreeCase {
    const char* name;
    bool grid;
    int depth, leaf;
    bool moving;
    bool mailbox;
};

TEST(QorMeshKdTree, TreeAndGridAgreeWithTryingEveryTriangleOnRandomMeshesAndRays) {
    const TreeCase cases[] = {
        {"k-d defaults", false, 8, 8, false, false}, {"k-d deep", false, 24, 2, false, false},
        {"k-d shallow", false, 1, 1, false, false},  {"k-d moving", false, 16, 4, true, false},
        {"grid defaults", true, 8, 64, false, true}, {"grid coarse", true, 1, 2, false, false},
        {"grid fine", true, 32, 128, false, true},   {"grid moving", true, 8, 64, true, true},
    };
    for (const TreeCase& treeCase : cases) {
        SCOPED_TRACE(treeCase.name);
        std::mt19937 random(3001u);
        const std::vector<QorMeshTriangle> triangles = RandomMesh(random, 3000, treeCase.moving);
        QorMeshKdTree kdTree;
        QorMeshGrid grid;
        QorMeshMailbox mailbox;
        if (treeCase.grid) {
            grid.SetResolution(15.0, treeCase.depth, treeCase.leaf);
            grid.Build(triangles, treeCase.moving);
        } else {
            kdTree.SetLimits(treeCase.depth, treeCase.leaf);
            kdTree.Build(triangles, treeCase.moving);
        }
        auto trace = [&](const QorRenderRay& ray, QorRenderHit& hit, bool nearest) {
            return treeCase.grid ? grid.IntersectRay(nullptr, ray, hit, nearest, treeCase.mailbox ? &mailbox : nullptr)
                                 : kdTree.IntersectRay(nullptr, ray, hit, nearest);
        };
        std::uniform_real_distribution<double> place(-15.0, 15.0), unit(-1.0, 1.0), time(-1.0, 1.0);
        int hits = 0;
        for (int round = 0; round < 3000; ++round) {
            QorRenderRay ray = mesh_ray::MakeRay(place(random), place(random), place(random), unit(random), unit(random),
                                       unit(random), treeCase.moving ? time(random) : 0.0);
            if (round % 5 == 0)
                ray.direction = QorVector(0, 0, 1, 0); // axis-parallel rays meet split planes head on
            QorRenderHit expected, actual;
            if (round % 7 == 0)
                expected.distance = actual.distance = 8.0;
            const bool expectedHit = TryEveryTriangle(triangles, ray, expected, true);
            ASSERT_EQ(trace(ray, actual, true), expectedHit) << round;
            if (expectedHit) {
                ++hits;
                ASSERT_NEAR(actual.distance, expected.distance, 1e-9 * expected.distance) << round;
                if (actual.triangle != expected.triangle) {
                    EXPECT_EQ(actual.distance, expected.distance) << round;
                }
            }
            QorRenderHit anyExpected, anyActual;
            EXPECT_EQ(trace(ray, anyActual, false), TryEveryTriangle(triangles, ray, anyExpected, false)) << round;
        }
        EXPECT_GT(hits, 300); // the rays do meet the mesh
    }
}

// A fan of triangles around shared vertices: the unit grid of z = 0 cut into 2 n^2 triangles,
// traced through the mesh by each search structure; rays aimed at every inner shared vertex and edge midpoint.
TEST(QorMeshKdTree, SharedEdgesAndVerticesOfAGridAreNotMissed) {
    for (int structure : {0, 1, 2}) {
        SCOPED_TRACE(structure);
        const int n = 12;
        QorSurfaceMesh mesh(nullptr);
        mesh.AllocateTriangles(2 * n * n);
        auto set = [](QorMeshTriangle& t, int corner, double x, double y) {
            t.positions[corner][0] = x;
            t.positions[corner][1] = y;
            t.positions[corner][2] = 0.3 * x + 0.2 * y; // tilted so the rounding is not trivial
            t.normals[corner][2] = 1.0f;
        };
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                QorMeshTriangle& a = mesh.GetTriangles()[static_cast<size_t>(2 * (j * n + i))];
                QorMeshTriangle& b = mesh.GetTriangles()[static_cast<size_t>(2 * (j * n + i) + 1)];
                set(a, 0, i, j), set(a, 1, i + 1, j), set(a, 2, i + 1, j + 1);
                set(b, 0, i, j), set(b, 1, i + 1, j + 1), set(b, 2, i, j + 1);
            }
        }
        QorMeshLimits limits;
        limits.kdLeafSize = 2;
        mesh.SetLimits(limits);
        mesh.SetSearchStructure(structure);
        mesh.Prepare(MatrixIdentity(), false);
        ASSERT_TRUE(structure == 0 || !(mesh.GetKdTree().IsEmpty() && mesh.GetGrid().IsEmpty()));
        std::mt19937 random(3002u);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        int misses = 0;
        for (int j = 1; j < 2 * n; ++j) {
            for (int i = 1; i < 2 * n; ++i) {
                const double x = 0.5 * i, y = 0.5 * j;
                const QorVector target(x, y, 0.3 * x + 0.2 * y, 1.0);
                for (int k = 0; k < 4; ++k) {
                    QorRenderRay ray;
                    ray.origin =
                        QorVector(x + 3 * unit(random), y + 3 * unit(random), target.z + 5 + unit(random), 1.0);
                    ray.direction = QorVector::Subtract(target, ray.origin).Normalized();
                    ray.direction.w = 0.0;
                    QorRenderHit hit;
                    if (!mesh.IntersectRay(0, ray, hit, 0))
                        ++misses;
                }
            }
        }
        EXPECT_EQ(misses, 0);
    }
}

// With the default ratio 15, 100 triangles in a cube ask for 666 cells: the grid stops below that.
TEST(QorMeshGrid, ResolutionFollowsTheTriangleCountAndFlatMeshesGetTheMinimum) {
    std::mt19937 random(3003u);
    std::vector<QorMeshTriangle> cube = RandomMesh(random, 100, false);
    QorMeshGrid grid;
    grid.Build(cube, false);
    EXPECT_LT(grid.GetCount(0) * grid.GetCount(1) * grid.GetCount(2), 666);
    EXPECT_GE(std::min({grid.GetCount(0), grid.GetCount(1), grid.GetCount(2)}), 8);
    std::vector<QorMeshTriangle> big = RandomMesh(random, 200000, false);
    grid.Build(big, false);
    EXPECT_EQ(grid.GetCount(0), 64);
    // A flat mesh: 8 cells of size 0 along z, and rays still find it, along the flat axis too.
    std::vector<QorMeshTriangle> flat;
    for (int i = 0; i < 40; ++i) {
        const double a[3] = {double(i), 0, 0}, b[3] = {double(i) + 1, 0, 0}, c[3] = {double(i), 1, 0};
        flat.push_back(MakeTriangle(a, b, c, i));
    }
    grid.Build(flat, false);
    EXPECT_EQ(grid.GetCount(2), 8);
    for (const QorRenderRay& ray : {mesh_ray::MakeRay(10.2, 0.2, 5, 0, 0, -1), mesh_ray::MakeRay(9.9, 0.0, 5, 0.1, 0.05, -1)}) {
        QorRenderHit hit;
        EXPECT_TRUE(grid.IntersectRay(nullptr, ray, hit, true, nullptr));
        EXPECT_EQ(hit.triangle, 10);
    }
}

// Triangles under a node of a built tree.
int64_t SubtreeTriangles(const QorMeshKdTree& tree, int32_t index) {
    if (index < 0)
        return 0;
    const QorMeshKdNode& node = tree.GetNodes()[static_cast<size_t>(index)];
    if (node.axis == 0)
        return node.count;
    return SubtreeTriangles(tree, node.below) + SubtreeTriangles(tree, node.straddle) +
           SubtreeTriangles(tree, node.above);
}

void ExpectSameKdTree(const QorMeshKdTree& one, const QorMeshKdTree& other) {
    ASSERT_EQ(one.GetNodes().size(), other.GetNodes().size());
    EXPECT_EQ(one.GetReferences(), other.GetReferences());
    for (size_t i = 0; i < one.GetNodes().size(); ++i) {
        const QorMeshKdNode& a = one.GetNodes()[i];
        const QorMeshKdNode& b = other.GetNodes()[i];
        ASSERT_EQ(a.axis, b.axis) << i;
        ASSERT_EQ(a.below, b.below) << i;
        ASSERT_EQ(a.straddle, b.straddle) << i;
        ASSERT_EQ(a.above, b.above) << i;
        ASSERT_EQ(a.split, b.split) << i;
        ASSERT_EQ(a.first, b.first) << i;
        ASSERT_EQ(a.count, b.count) << i;
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_EQ(a.low[axis], b.low[axis]) << i;
            ASSERT_EQ(a.high[axis], b.high[axis]) << i;
        }
    }
}

// Helper threads take the large subtrees of a large mesh: the tree is node for node the one a
// single thread builds, with the surface-area heuristic and with middle splits. A suite of its own,
// so that its large mesh runs beside the others.
TEST(QorMeshKdTreeHelpers, BuildTheSameTreeAsOneThread) {
    std::mt19937 random(8128u);
    const std::vector<QorMeshTriangle> triangles = RandomMesh(random, 100000, false);
    for (const bool heuristic : {true, false}) {
        SCOPED_TRACE(heuristic);
        QorMeshKdTree alone, helped;
        alone.SetLimits(16, 4, heuristic);
        helped.SetLimits(16, 4, heuristic);
        QorMeshKdTree::SetBuildHelpers(0);
        alone.Build(triangles, false);
        QorMeshKdTree::SetBuildHelpers(7);
        helped.Build(triangles, false);
        QorMeshKdTree::SetBuildHelpers(-1);
        // Two children large enough to be given to helpers.
        const QorMeshKdNode& root = alone.GetNodes().front();
        int large = 0;
        for (int32_t child : {root.below, root.straddle, root.above})
            large += SubtreeTriangles(alone, child) >= 32768 ? 1 : 0;
        EXPECT_GE(large, 2);
        ExpectSameKdTree(alone, helped);
    }
}

TEST(QorMeshKdTree, SmallMeshesAndOtherChoicesGetNoTree) {
    QorSurfaceMesh mesh(nullptr);
    mesh.AllocateTriangles(16);
    mesh.SetSearchStructure(2);
    mesh.BuildAccelerator(false);
    EXPECT_TRUE(mesh.GetKdTree().IsEmpty());
    mesh.AllocateTriangles(17);
    // Triangles with area: those without it never get a structure.
    for (int32_t i = 0; i < 17; ++i) {
        const double a[3] = {double(i), 0, 0}, b[3] = {i + 1.0, 0, 0}, c[3] = {double(i), 1, 0};
        mesh.GetTriangles()[static_cast<size_t>(i)] = MakeTriangle(a, b, c, i);
    }
    mesh.SetSearchStructure(1);
    mesh.BuildAccelerator(false);
    EXPECT_TRUE(mesh.GetKdTree().IsEmpty());
    mesh.SetSearchStructure(2);
    mesh.BuildAccelerator(false);
    EXPECT_FALSE(mesh.GetKdTree().IsEmpty());
    // A copy builds its own tree over its own triangles.
    QorSurfaceMesh* copy = mesh.Clone();
    EXPECT_FALSE(copy->GetKdTree().IsEmpty());
    delete copy;
}

} // namespace
