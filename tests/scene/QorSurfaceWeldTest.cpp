#include "MeshTestSupport.h"

#include "geometry/QorKdTree.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct WeldCase {
    const char* name;
    double spacing;
    double jitter;
    bool flat;
    // Random rings tied before the weld.
    int rings;
    bool withNaN;
};

constexpr double kDistance = 0.01;

constexpr WeldCase kWeldCases[] = {
    {"coincident clusters", 1.0, 0.0, false, 0, false},
    {"flat coincident clusters", 1.0, 0.0, true, 0, false},
    {"clusters moved within the distance", 1.0, 0.004, false, 0, false},
    {"chains about the distance apart", 0.01, 0.002, false, 0, false},
    {"flat chains about the distance apart", 0.01, 0.002, true, 0, false},
    {"rings tied before", 1.0, 0.003, false, 40, false},
    {"a position not a number", 1.0, 0.0, false, 10, true},
};

// A triangle soup over lattice points: many ties on every axis and many coincident vertices.
std::unique_ptr<QorSurfacePolygonal> RandomSoup(const WeldCase& c, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, 7);
    std::uniform_real_distribution<double> move(-c.jitter, c.jitter);
    std::vector<QorVector> points;
    std::vector<std::array<int32_t, 3>> triangles;
    for (int t = 0; t < 300; ++t) {
        for (int k = 0; k < 3; ++k) {
            const double z = c.flat ? 0.0 : cell(random) * c.spacing + move(random);
            points.push_back(
                QorVector(cell(random) * c.spacing + move(random), cell(random) * c.spacing + move(random), z, 1));
        }
        triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    if (c.withNaN)
        points[17].y = std::numeric_limits<double>::quiet_NaN();
    auto mesh = mesh_test::MakeMesh(points, triangles, {});
    std::uniform_int_distribution<int32_t> vertex(0, static_cast<int32_t>(points.size()) - 1);
    for (int r = 0; r < c.rings; ++r)
        mesh->LinkVertices(vertex(random), vertex(random));
    return mesh;
}


struct ClusterCase {
    const char* name;
    // Points on a circle far smaller than the distance, as a pole's ring of a revolved surface.
    int pole;
    // Further tight clusters of 16 to 64 points.
    int clusters;
    // A point about half the distance from the pole: the pole is not closed and goes the plain way.
    bool looseNeighbour;
    int rings;
    // Twenty points in one grid cell, in two groups farther apart than the distance: every search
    // passes them all, but they are not all mutually near.
    bool crowd;
};

constexpr ClusterCase kClusterCases[] = {
    {"a pole", 1500, 0, false, 0, false},
    {"a pole and clusters", 1200, 40, false, 0, false},
    {"a pole with a loose neighbour", 1400, 20, true, 0, false},
    {"a pole and clusters tied before", 1300, 30, false, 60, false},
    {"a pole and a crowd", 1200, 0, false, 0, true},
};

// Enough points in one place that the weld looks for clusters, beside a lattice soup.
std::unique_ptr<QorSurfacePolygonal> ClusterSoup(const ClusterCase& c, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<QorVector> points;
    auto circle = [&](const QorVector& centre, int count, double radius) {
        for (int k = 0; k < count; ++k) {
            const double angle = 2.0 * M_PI * k / count;
            points.push_back(
                QorVector(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z, 1));
        }
    };
    circle(QorVector(0.5, 0.5, -1.0, 1), c.pole, 1.2e-16);
    for (int k = 0; k < c.clusters; ++k) {
        const QorVector centre(8 * unit(random), 8 * unit(random), 8 * unit(random), 1);
        circle(centre, 16 + static_cast<int>(48 * unit(random)), kDistance * 0.2 * unit(random));
    }
    if (c.crowd) {
        // The lowest point fixes the grid's origin; the cells are 1.01 times the distance wide.
        points.push_back(QorVector(-1, -1, -1, 1));
        const double cell = 1.01 * kDistance;
        std::uniform_real_distribution<double> spread(-0.02 * cell, 0.02 * cell);
        for (int k = 0; k < 20; ++k) {
            // Ten at either of two opposite corners of one cell, the corners farther apart than the distance.
            const double corner = -1 + (k % 2 == 0 ? 49.06 : 49.94) * cell;
            points.push_back(QorVector(corner + spread(random), corner + spread(random), corner + spread(random), 1));
        }
    }
    if (c.looseNeighbour)
        points.push_back(QorVector(0.5 + 0.6 * kDistance, 0.5, -1.0, 1));
    for (int k = 0; k < 600; ++k)
        points.push_back(QorVector(std::floor(8 * unit(random)), std::floor(8 * unit(random)),
                                   std::floor(8 * unit(random)) + 0.003 * unit(random), 1));
    // Shuffled, so a cluster's lowest-numbered member is anywhere in it.
    std::shuffle(points.begin(), points.end(), random);
    while (points.size() % 3 != 0)
        points.push_back(QorVector(20, 20, 20, 1));
    std::vector<std::array<int32_t, 3>> triangles;
    for (int32_t t = 0; 3 * t < static_cast<int32_t>(points.size()); ++t)
        triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    auto mesh = mesh_test::MakeMesh(points, triangles, {});
    std::uniform_int_distribution<int32_t> vertex(0, static_cast<int32_t>(points.size()) - 1);
    for (int r = 0; r < c.rings; ++r)
        mesh->LinkVertices(vertex(random), vertex(random));
    return mesh;
}

// The tree weld's link pass, a search per vertex in the tree's order, with the vertices' rings
// tracked beside the mesh so that a pair already in one ring is passed without walking it: the
// same links as WeldVerticesByTree, fast enough for a ring of thousands.
void LinkByTreeReference(QorSurfacePolygonal& mesh, double distance) {
    std::vector<QorPolyVertex>& vertices = mesh.GetVertices();
    const auto count = static_cast<int32_t>(vertices.size());
    std::vector<int32_t> ring(static_cast<size_t>(count));
    std::iota(ring.begin(), ring.end(), 0);
    auto find = [&ring](int32_t v) {
        while (ring[static_cast<size_t>(v)] != v)
            v = ring[static_cast<size_t>(v)] = ring[static_cast<size_t>(ring[static_cast<size_t>(v)])];
        return v;
    };
    for (int32_t v = 0; v < count; ++v)
        if (vertices[static_cast<size_t>(v)].next >= 0)
            ring[static_cast<size_t>(find(v))] = find(vertices[static_cast<size_t>(v)].next);
    QorKdTree tree(count);
    for (int32_t i = 0; i < count; ++i)
        tree.Add(&vertices[static_cast<size_t>(i)].position, i);
    tree.Build();
    std::vector<const QorKdTreeNode*> results(static_cast<size_t>(count));
    QorKdTreeQuery query;
    query.results = results.data();
    query.radiusSquared = distance * distance;
    for (int32_t i = 0; i < count; ++i) {
        query.centre = vertices[static_cast<size_t>(i)].position;
        tree.FindInRadius(query);
        for (int32_t r = 0; r < query.resultCount; ++r) {
            const int32_t j = results[static_cast<size_t>(r)]->value;
            if (j == i || find(j) == find(i))
                continue;
            mesh.LinkVertices(i, j);
            ring[static_cast<size_t>(find(j))] = find(i);
        }
    }
}

} // namespace

// A cluster searched once links the same rings as a search from every member: the same bytes as
// the tree weld, linked, merged, and after the linked vertices are averaged in ring order.
TEST(QorSurfaceWeld, ClustersSearchedOnceSaveTheTreeWeldsBytes) {
    for (const ClusterCase& c : kClusterCases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            for (const bool merge : {false, true}) {
                const auto reference = ClusterSoup(c, seed);
                const auto fast = ClusterSoup(c, seed);
                if (merge)
                    reference->WeldVerticesByTree(kDistance, true);
                else
                    LinkByTreeReference(*reference, kDistance);
                fast->WeldVertices(kDistance, merge);
                ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference))
                    << "seed " << seed << (merge ? ", merge" : ", link");
                if (!merge) {
                    reference->AverageLinkedVertices();
                    fast->AverageLinkedVertices();
                    ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference))
                        << "seed " << seed << ", averaged";
                }
            }
        }
    }
}

// The grid weld gives the k-d tree weld's mesh byte for byte: the same merged numbering, the same
// rings in the same order, the same flags.
TEST(QorSurfaceWeld, GridWeldSavesTheTreeWeldsBytes) {
    for (const WeldCase& c : kWeldCases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 8; ++seed) {
            for (const bool merge : {false, true}) {
                const auto reference = RandomSoup(c, seed);
                const auto fast = RandomSoup(c, seed);
                reference->WeldVerticesByTree(kDistance, merge);
                fast->WeldVertices(kDistance, merge);
                ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference))
                    << "seed " << seed << (merge ? ", merge" : ", link");
            }
        }
    }
}

// The fast reference above links as the tree weld does, rings tied before included.
TEST(QorSurfaceWeld, ReferenceLinkPassMatchesTheTreeWeld) {
    for (const WeldCase& c : kWeldCases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const auto tree = RandomSoup(c, seed);
            const auto reference = RandomSoup(c, seed);
            tree->WeldVerticesByTree(kDistance, false);
            LinkByTreeReference(*reference, kDistance);
            ASSERT_EQ(mesh_test::SaveBytes(*reference), mesh_test::SaveBytes(*tree)) << "seed " << seed;
        }
    }
}

// Twice over: the second weld meets the rings of the first.
TEST(QorSurfaceWeld, LinkWeldOverItsOwnRingsMatchesTheTree) {
    const WeldCase c = kWeldCases[2];
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const auto reference = RandomSoup(c, seed);
        const auto fast = RandomSoup(c, seed);
        reference->WeldVerticesByTree(kDistance / 2, false);
        reference->WeldVerticesByTree(kDistance, false);
        fast->WeldVertices(kDistance / 2, false);
        fast->WeldVertices(kDistance, false);
        ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference)) << "seed " << seed;
    }
}

// A primitive of radius 0 at 100 x 100 segments puts every vertex at one point. Linking walked the
// ring for every pair, cubic in its size, and never finished; now the ring is the first vertex
// followed by the others in the reverse of the order the tree search from it meets them.
TEST(QorSurfaceWeld, RadiusZeroPrimitiveOfTenThousandVerticesLinksIntoOneRing) {
    const int32_t count = 101 * 101;
    QorSurfacePolygonal mesh(nullptr);
    mesh.AllocateMesh(count, 0, 0, 0, 0);
    for (QorPolyVertex& vertex : mesh.GetVertices())
        vertex.Set(QorVector(0, 0, 0, 1), QorVector(0, 0, 1, 0), 0, 0, 0);
    mesh.WeldVertices(1e-7, false);

    std::vector<QorVector> points(static_cast<size_t>(count), QorVector(0, 0, 0, 1));
    QorKdTree tree(count);
    for (int32_t i = 0; i < count; ++i)
        tree.Add(&points[static_cast<size_t>(i)], i);
    tree.Build();
    std::vector<const QorKdTreeNode*> results(static_cast<size_t>(count));
    QorKdTreeQuery query;
    query.centre = points[0];
    query.results = results.data();
    query.radiusSquared = 1e-14;
    tree.FindInRadius(query);
    ASSERT_EQ(query.resultCount, count);

    int32_t v = 0;
    for (int32_t r = count - 1; r >= 0; --r) {
        const int32_t expected = results[static_cast<size_t>(r)]->value;
        if (expected == 0)
            continue;
        v = mesh.GetVertices()[static_cast<size_t>(v)].next;
        ASSERT_EQ(v, expected) << "result " << r;
    }
    EXPECT_EQ(mesh.GetVertices()[static_cast<size_t>(v)].next, 0);
    for (const QorPolyVertex& vertex : mesh.GetVertices())
        EXPECT_NE(vertex.flags & QorPolyVertex::kFlagLinked, 0u);
}
