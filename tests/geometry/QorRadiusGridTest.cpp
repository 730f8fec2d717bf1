#include "geometry/QorKdTree.h"
#include "geometry/QorKdTreeLayout.h"
#include "geometry/QorRadiusGrid.h"
#include "platform/QorParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Points = std::vector<QorVector>;

// Points on a coarse lattice (many ties on every axis, many coincident), some moved by less than
// the distance, some flat.
std::vector<QorVector> LatticePoints(std::mt19937& random, int count, double spacing, double jitter, bool flat) {
    std::uniform_int_distribution<int> cell(0, 9);
    std::uniform_real_distribution<double> move(-jitter, jitter);
    std::vector<QorVector> points;
    for (int i = 0; i < count; ++i) {
        const double z = flat ? 0.0 : cell(random) * spacing + move(random);
        points.push_back(QorVector(cell(random) * spacing + move(random), cell(random) * spacing + move(random), z, 1));
    }
    return points;
}

// The values a k-d tree search reports, in its order.
std::vector<int32_t> TreeSearch(QorKdTree& tree, const QorVector& centre, double radiusSquared, size_t count) {
    std::vector<const QorKdTreeNode*> results(count);
    QorKdTreeQuery query;
    query.centre = centre;
    query.results = results.data();
    query.radiusSquared = radiusSquared;
    tree.FindInRadius(query);
    std::vector<int32_t> values;
    for (int32_t r = 0; r < query.resultCount; ++r)
        values.push_back(results[static_cast<size_t>(r)]->value);
    return values;
}

// The points in the tree, each under its index.
void AddAll(QorKdTree& tree, const Points& points) {
    for (size_t i = 0; i < points.size(); ++i)
        tree.Add(&points[i], static_cast<int32_t>(i));
    tree.Build();
}

// The points the grid finds around point i, in its order.
std::vector<int32_t> GridFinds(QorRadiusGrid& grid, int32_t i) {
    std::vector<int32_t> found;
    grid.Search(
        i, [](int32_t, int32_t) { return false; }, [&](int32_t j, int32_t) { found.push_back(j); });
    return found;
}

struct GridCase {
    const char* name;
    double spacing;
    double jitter;
    bool flat;
};

constexpr GridCase kGridCases[] = {
    {"coincident clusters", 1.0, 0.0, false},
    {"flat coincident clusters", 1.0, 0.0, true},
    {"clusters moved within the distance", 1.0, 0.004, false},
    {"spacing about the distance", 0.01, 0.002, false},
    {"flat, spacing about the distance", 0.01, 0.002, true},
    // Lattice places five cells apart: the points alone at their place keep no cell.
    {"places apart, some alone", 0.05, 0.0, false},
};

} // namespace

// The grid finds what the k-d tree finds, and the layout orders it as the tree's search does.
TEST(QorRadiusGrid, FindsTheTreeSetsInTheTreeOrder) {
    const double distance = 0.01;
    for (const GridCase& c : kGridCases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 8; ++seed) {
            std::mt19937 random(seed * 7919);
            const std::vector<QorVector> points = LatticePoints(random, 1500, c.spacing, c.jitter, c.flat);
            QorKdTree tree(static_cast<int32_t>(points.size()));
            AddAll(tree, points);
            QorRadiusGrid grid;
            ASSERT_TRUE(grid.Build(points, distance));
            QorKdTreeLayout layout;
            layout.Build(points);
            for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i) {
                const std::vector<int32_t> expected =
                    TreeSearch(tree, points[static_cast<size_t>(i)], distance * distance, points.size());
                std::vector<int32_t> found = GridFinds(grid, i);
                std::sort(found.begin(), found.end());
                layout.SortInVisitOrder(points[static_cast<size_t>(i)], found);
                ASSERT_EQ(found, expected) << "seed " << seed << ", point " << i;
            }
        }
    }
}

// A layout large enough for the pool is the same on one thread and on eight: both order what the
// grid finds as the tree's search does, ties on every axis included; so does one that arranges
// only the subtrees holding the points wanted, for those points.
TEST(QorRadiusGrid, ALargeLayoutIsTheSameOnOneThreadAndOnEight) {
    const double distance = 0.01;
    for (const GridCase& c : {kGridCases[0], kGridCases[3]}) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(102);
        const std::vector<QorVector> points = LatticePoints(random, 140000, c.spacing, c.jitter, c.flat);
        QorKdTree tree(static_cast<int32_t>(points.size()));
        AddAll(tree, points);
        QorRadiusGrid grid;
        ASSERT_TRUE(grid.Build(points, distance));
        QorParallel::SetThreadCount(1);
        QorKdTreeLayout one;
        one.Build(points);
        QorParallel::SetThreadCount(8);
        QorKdTreeLayout eight;
        eight.Build(points);
        // Only a block of the points wanted, away from the lowest corner: the subtrees apart from it
        // are left unarranged.
        std::vector<uint8_t> wanted(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            const double x = points[i].x / c.spacing;
            wanted[i] = x > 2.5 && x < 6.5 && points[i].y / c.spacing > 5.5 ? 1 : 0;
        }
        QorKdTreeLayout corner;
        corner.Build(points, &wanted);
        QorParallel::SetThreadCount(0);
        for (int32_t i = 0; i < static_cast<int32_t>(points.size()); i += 997) {
            const std::vector<int32_t> expected =
                TreeSearch(tree, points[static_cast<size_t>(i)], distance * distance, points.size());
            std::vector<int32_t> found = GridFinds(grid, i);
            std::sort(found.begin(), found.end());
            std::vector<int32_t> again = found;
            one.SortInVisitOrder(points[static_cast<size_t>(i)], found);
            eight.SortInVisitOrder(points[static_cast<size_t>(i)], again);
            ASSERT_EQ(found, expected) << "point " << i;
            ASSERT_EQ(again, expected) << "point " << i;
            std::vector<int32_t> inCorner;
            for (const int32_t j : expected)
                if (wanted[static_cast<size_t>(j)] != 0)
                    inCorner.push_back(j);
            std::vector<int32_t> sorted = inCorner;
            std::sort(sorted.begin(), sorted.end());
            corner.SortInVisitOrder(points[static_cast<size_t>(i)], sorted);
            ASSERT_EQ(sorted, inCorner) << "point " << i << ", the corner wanted";
        }
    }
}

TEST(QorRadiusGrid, RefusesWhatHasNoCells) {
    QorRadiusGrid grid;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(grid.Build(Points{QorVector(0, 0, 0, 1), QorVector(nan, 0, 0, 1)}, 1.0));
    EXPECT_FALSE(grid.Build(Points{QorVector(0, 0, infinity, 1)}, 1.0));
    EXPECT_FALSE(grid.Build(Points{QorVector(0, 0, 0, 1)}, 0.0));
    EXPECT_FALSE(grid.Build(Points{QorVector(0, 0, 0, 1)}, nan));
    EXPECT_FALSE(grid.Build(Points{QorVector(0, 0, 0, 1)}, 1e300));
    EXPECT_TRUE(grid.Build(Points{}, 1.0));
    // A spread no double holds still has cells: only the coordinates must be finite.
    EXPECT_TRUE(grid.Build(Points{QorVector(-1e308, 0, 0, 1), QorVector(1e308, 0, 0, 1)}, 1.0));
    // Bounds taken block by block on the pool: a point past the first block refuses as well.
    Points many(200000, QorVector(1, 2, 3, 1));
    many[150000].y = nan;
    EXPECT_FALSE(grid.Build(many, 1.0));
}

// Pairs closer than the distance, one in each of the 26 directions, among thousands of points
// alone: the few cells kept find their neighbours across every face, edge and corner, as the tree
// does.
TEST(QorRadiusGrid, FewKeptCellsAmongManyFindNeighboursAllRound) {
    const double distance = 0.01;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Points points;
        // Places 0.05 apart, each with one point or none.
        std::uniform_int_distribution<int> coin(0, 3);
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                for (int z = 0; z < 20; ++z)
                    if (coin(random) != 0)
                        points.push_back(QorVector(x * 0.05, y * 0.05, z * 0.05, 1));
        // Each pair halfway between places, its second point 0.005 along each axis of its direction.
        std::uniform_int_distribution<int> place(0, 18);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    if (dx == 0 && dy == 0 && dz == 0)
                        continue;
                    const QorVector base((place(random) + 0.5) * 0.05, (place(random) + 0.5) * 0.05,
                                         (place(random) + 0.5) * 0.05, 1);
                    points.push_back(base);
                    points.push_back(QorVector(base.x + dx * 0.005, base.y + dy * 0.005, base.z + dz * 0.005, 1));
                }
        QorKdTree tree(static_cast<int32_t>(points.size()));
        AddAll(tree, points);
        QorRadiusGrid grid;
        ASSERT_TRUE(grid.Build(points, distance));
        int32_t paired = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i) {
            std::vector<int32_t> expected =
                TreeSearch(tree, points[static_cast<size_t>(i)], distance * distance, points.size());
            std::sort(expected.begin(), expected.end());
            std::vector<int32_t> found = GridFinds(grid, i);
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, expected) << "point " << i;
            paired += found.size() > 1 ? 1 : 0;
        }
        EXPECT_EQ(paired, 2 * 26);
    }
}

// Cells grow with the spread of the points rather than overflow: a far outlier leaves the near
// pairs found.
TEST(QorRadiusGrid, FarOutlierKeepsNearPairs) {
    const std::vector<QorVector> points = {QorVector(0, 0, 0, 1), QorVector(0.5e-7, 0, 0, 1), QorVector(1e12, 0, 0, 1),
                                           QorVector(-3e11, 2e11, 1e10, 1)};
    QorRadiusGrid grid;
    ASSERT_TRUE(grid.Build(points, 1e-7));
    std::vector<int32_t> found;
    grid.Search(
        1, [](int32_t, int32_t) { return false; }, [&](int32_t j, int32_t) { found.push_back(j); });
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int32_t>{0, 1}));
}

// The most points a search passes: what tells the weld whether any search can find two points to
// order, and so whether the tree's layout will be wanted.
TEST(QorRadiusGrid, LargestSpanIsTheMostPointsASearchPasses) {
    const struct {
        const char* name;
        Points points;
        int64_t largest;
    } cases[] = {
        {"all apart", {QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1)}, 0},
        {"a pair", {QorVector(0, 0, 0, 1), QorVector(0, 0, 0, 1), QorVector(1, 1, 1, 1)}, 2},
        {"a pair in neighbouring cells",
         {QorVector(0, 0, 0, 1), QorVector(0.015, 0.015, 0, 1), QorVector(1, 1, 1, 1)},
         2},
        {"three at a point beside a pair",
         {QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1),
          QorVector(0, 0, 0, 1)},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QorRadiusGrid grid;
        ASSERT_TRUE(grid.Build(c.points, 0.01));
        EXPECT_EQ(grid.GetLargestSpan(), c.largest);
        int64_t most = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(c.points.size()); ++i)
            most = std::max(most, grid.IsAlone(i) ? int64_t{0} : grid.GetSearchSpan(i));
        EXPECT_EQ(most, c.largest);
    }
}

// A point's place is its rank in the points sorted stably by cell, z, y and x from the top, those
// with no neighbour after the rest: on whole-number lattice points, far larger than the cells, the
// cells' order is the coordinates' own, so the places are known without the grid. Enough points
// that the sort cuts them into blocks, on one thread and on several, with many coincident (a
// cluster's members in index order across blocks) and with the coordinates' digits spread over
// several passes.
TEST(QorRadiusGrid, PlacesAreTheStableOrderOfTheCells) {
    const struct {
        const char* name;
        int places;
    } cases[] = {
        {"crowded lattice, every point has company", 10},
        {"sparse lattice, many alone", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(4099);
        std::uniform_int_distribution<int> coordinate(0, c.places - 1);
        Points points;
        for (int i = 0; i < 300000; ++i)
            points.push_back(QorVector(coordinate(random), coordinate(random), coordinate(random), 1));
        for (const int32_t threads : {1, 3, 8}) {
            SCOPED_TRACE(threads);
            QorParallel::SetThreadCount(threads);
            QorRadiusGrid grid;
            const bool built = grid.Build(points, 0.01);
            QorParallel::SetThreadCount(0);
            ASSERT_TRUE(built);
            std::vector<int32_t> expected(points.size());
            for (size_t i = 0; i < points.size(); ++i)
                expected[i] = static_cast<int32_t>(i);
            std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
                const QorVector& p = points[static_cast<size_t>(a)];
                const QorVector& q = points[static_cast<size_t>(b)];
                const bool aloneP = grid.IsAlone(a);
                const bool aloneQ = grid.IsAlone(b);
                if (aloneP != aloneQ)
                    return aloneQ;
                if (p.z != q.z)
                    return p.z < q.z;
                if (p.y != q.y)
                    return p.y < q.y;
                return p.x < q.x;
            });
            int32_t mismatches = 0;
            for (size_t place = 0; place < expected.size(); ++place)
                mismatches += grid.GetPlace(expected[place]) == static_cast<int32_t>(place) ? 0 : 1;
            EXPECT_EQ(mismatches, 0);
        }
    }
}
