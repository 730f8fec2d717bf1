#include "MeshTestSupport.h"

#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

constexpr double kFarWeldDistance = 0.01;

struct FarWeldCase {
    const char* name;
    // Points shared by many vertices, and how many vertices each holds at most.
    int clusters;
    int clusterSize;
    // Scattered points near the clusters, some within the distance of them.
    int scattered;
    // Points far out, at the ends of the doubles' range or beyond a million cells.
    std::vector<QorVector> far;
    // Random rings tied before the weld.
    int rings;
    // The side of the cube the clusters and scattered points lie in.
    double spread = 0.1;
};

const std::vector<FarWeldCase>& FarWeldCases() {
    static const std::vector<FarWeldCase> cases = {
        {"clusters alone", 6, 60, 0, {}, 0},
        {"clusters and two points at the ends of the range",
         5,
         60,
         40,
         {QorVector(1.7e308, 1.7e308, 1.7e308, 1), QorVector(-1.7e308, -1.7e308, -1.7e308, 1)},
         0},
        {"one axis spanning the range",
         4,
         50,
         60,
         {QorVector(-1.7976931348623157e308, 0, 0, 1), QorVector(1.7976931348623157e308, 0.5, 0, 1)},
         20},
        {"far points coincident with each other",
         3,
         40,
         30,
         {QorVector(1e308, -1e308, 5, 1), QorVector(1e308, -1e308, 5, 1), QorVector(1e308, -1e308, 5.001, 1),
          QorVector(-1e300, 0, 0, 1)},
         10},
        // Enough points in the one crowded cell that the far points make for the weld to search
        // them by the tree.
        {"many points in one cell beside far ones",
         3,
         10,
         1200,
         {QorVector(1.7e308, 0, 0, 1), QorVector(0, -1.7e308, 0, 1)},
         10,
         0.4},
        {"zero of both signs",
         2,
         30,
         20,
         {QorVector(-0.0, -0.0, -0.0, 1), QorVector(0.0, -0.0, 0.0, 1), QorVector(1e200, 0, 0, 1)},
         5},
    };
    return cases;
}

// Vertices in threes as triangles: clusters of coincident vertices, points around them (half of
// them within the distance of a cluster), far points, and rings tied at random.
std::unique_ptr<QorSurfacePolygonal> FarWeldSoup(const FarWeldCase& c, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(-c.spread / 2, c.spread / 2);
    std::uniform_real_distribution<double> near(-0.006, 0.006);
    std::vector<QorVector> centres;
    for (int k = 0; k < c.clusters; ++k)
        centres.emplace_back(place(random), place(random), place(random), 1);
    std::vector<QorVector> points;
    for (int k = 0; k < c.clusters; ++k) {
        const int size = 1 + static_cast<int>(random() % static_cast<unsigned>(c.clusterSize));
        for (int m = 0; m < size; ++m)
            points.push_back(centres[static_cast<size_t>(k)]);
    }
    for (int s = 0; s < c.scattered; ++s) {
        if (s % 2 == 0 && !centres.empty()) {
            const QorVector& centre = centres[random() % centres.size()];
            points.emplace_back(centre.x + near(random), centre.y + near(random), centre.z + near(random), 1);
        } else {
            points.emplace_back(place(random), place(random), place(random), 1);
        }
    }
    for (const QorVector& p : c.far)
        points.push_back(p);
    std::shuffle(points.begin(), points.end(), random);
    while (points.size() % 3 != 0)
        points.push_back(points[random() % points.size()]);
    std::vector<std::array<int32_t, 3>> triangles;
    for (int32_t t = 0; 3 * t < static_cast<int32_t>(points.size()); ++t)
        triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    auto mesh = mesh_test::MakeMesh(points, triangles, {});
    std::uniform_int_distribution<int32_t> vertex(0, static_cast<int32_t>(points.size()) - 1);
    for (int r = 0; r < c.rings; ++r)
        mesh->LinkVertices(vertex(random), vertex(random));
    return mesh;
}

} // namespace

// Clusters of coincident vertices, with or without points spread over the whole range of the
// doubles: the weld joins what the k-d tree weld joins, into the same numbering and the same
// rings in the same order, byte for byte.
TEST(QorSurfaceWeldFarPoints, WeldMatchesTheTreeWeld) {
    for (const FarWeldCase& c : FarWeldCases()) {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 6; ++seed) {
            for (const bool merge : {false, true}) {
                const auto reference = FarWeldSoup(c, seed);
                const auto fast = FarWeldSoup(c, seed);
                reference->WeldVerticesByTree(kFarWeldDistance, merge);
                fast->WeldVertices(kFarWeldDistance, merge);
                ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference))
                    << "seed " << seed << (merge ? ", merge" : ", link");
            }
        }
    }
}

// A second link weld meets the rings of the first, clusters searched once each time.
TEST(QorSurfaceWeldFarPoints, LinkWeldTwiceMatchesTheTreeWeld) {
    const FarWeldCase& c = FarWeldCases()[1];
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const auto reference = FarWeldSoup(c, seed);
        const auto fast = FarWeldSoup(c, seed);
        reference->WeldVerticesByTree(kFarWeldDistance / 3, false);
        reference->WeldVerticesByTree(kFarWeldDistance, false);
        fast->WeldVertices(kFarWeldDistance / 3, false);
        fast->WeldVertices(kFarWeldDistance, false);
        ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference)) << "seed " << seed;
    }
}
