#include "MeshTestSupport.h"

#include "geometry/QorKdTree.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <limits>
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

} // namespace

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
