/*
 * Checks the k-d tree's radius search against a linear scan, and its shape against cases worked by
 * hand. Most tests fill a vector of points, hand it to BuildTree, which adds each point under its
 * index and builds, then compare Search with a list of indices known beforehand or taken from
 * BruteForce. Nodes refer to the points by address, so the vector must be complete before the tree
 * is filled and must outlive it. Search sorts what it finds, so the order in which the tree
 * reports points plays no part here.
 */
#include "geometry/QorKdTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The values a search found, sorted, with a check that each reported distance is the true one.
std::vector<int32_t> Search(QorKdTree& tree, const std::vector<QorVector>& points, const QorVector& centre,
                            double radiusSquared) {
    // Any point may be a hit, so the array has room for the whole set; the extra slot keeps data()
    // on real storage when the set is empty.
    std::vector<const QorKdTreeNode*> results(points.size() + 1);
    QorKdTreeQuery query;
    query.centre = centre;
    query.results = results.data();
    query.radiusSquared = radiusSquared;
    tree.FindInRadius(query);
    std::vector<int32_t> values;
    for (int i = 0; i < query.resultCount; ++i) {
        const QorVector& p = *results[static_cast<size_t>(i)]->point;
        const double dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
        // Compared exactly, not within a tolerance: the tree has to arrive at the same rounded
        // sum, and to store it at the same place as its node.
        EXPECT_EQ(query.resultDistances[i], dx * dx + dy * dy + dz * dz);
        values.push_back(results[static_cast<size_t>(i)]->value);
    }
    std::sort(values.begin(), values.end());
    return values;
}

std::vector<int32_t> BruteForce(const std::vector<QorVector>& points, const QorVector& centre, double radiusSquared) {
    std::vector<int32_t> values;
    for (size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - centre.x, dy = points[i].y - centre.y, dz = points[i].z - centre.z;
        if (dx * dx + dy * dy + dz * dz < radiusSquared)
            values.push_back(static_cast<int32_t>(i));
    }
    return values;
}

void BuildTree(QorKdTree& tree, const std::vector<QorVector>& points) {
    for (size_t i = 0; i < points.size(); ++i)
        tree.Add(&points[i], static_cast<int32_t>(i));
    EXPECT_TRUE(tree.Build());
}

TEST(QorKdTree, EmptyTreeFindsNothing) {
    QorKdTree tree(10);
    EXPECT_TRUE(tree.Build());
    EXPECT_EQ(tree.GetRoot(), nullptr);
    const std::vector<QorVector> none;
    EXPECT_TRUE(Search(tree, none, QorVector(0, 0, 0), 1e9).empty());
}

TEST(QorKdTree, SinglePointFoundOnlyStrictlyInsideRadius) {
    const std::vector<QorVector> points{QorVector(1, 0, 0, 1)};
    QorKdTree tree(1);
    BuildTree(tree, points);
    EXPECT_EQ(Search(tree, points, QorVector(0, 0, 0), 1.0001), std::vector<int32_t>{0});
    // Exactly at the radius: not found.
    EXPECT_TRUE(Search(tree, points, QorVector(0, 0, 0), 1.0).empty());
    // A radius of 0 finds nothing, not even the point itself.
    EXPECT_TRUE(Search(tree, points, QorVector(1, 0, 0), 0.0).empty());
}

TEST(QorKdTree, DuplicatePointsAreAllFoundFromEachOfThem) {
    std::vector<QorVector> points(200, QorVector(0.25, -3.0, 7.5, 1.0));
    points.push_back(QorVector(10, 10, 10, 1));
    QorKdTree tree(static_cast<int32_t>(points.size()));
    BuildTree(tree, points);
    std::vector<int32_t> expected(200);
    for (int i = 0; i < 200; ++i)
        expected[static_cast<size_t>(i)] = i;
    for (int from : {0, 57, 199})
        EXPECT_EQ(Search(tree, points, points[static_cast<size_t>(from)], 1e-12), expected);
}

// Seeded random sets of several shapes against the brute-force answer, radii from tiny to huge.
TEST(QorKdTree, FindInRadiusMatchesBruteForce) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int set = 0; set < 12; ++set) {
        const int count = set == 0 ? 1 : 1 + static_cast<int>(random() % 3000);
        std::vector<QorVector> points;
        for (int i = 0; i < count; ++i) {
            // The sets take turns: scattered points with duplicates, a flat grid, plain scattered
            // points. The grid has whole numbers from -4 to 4 on two axes, at most 81 places for
            // up to 3000 points, so ties on an axis and distances equal to a whole radius are
            // common. A duplicate needs an earlier point to copy, hence i > 0.
            if (set % 3 == 1 && i > 0 && random() % 4 == 0)
                points.push_back(points[random() % points.size()]); // duplicates
            else if (set % 3 == 2)
                points.push_back(QorVector(std::round(unit(random) * 4), std::round(unit(random) * 4), 0.0, 1.0));
            else
                points.push_back(QorVector(unit(random), unit(random), unit(random), 1.0));
        }
        QorKdTree tree(set % 2 == 0 ? count : 0); // half of them grow from an empty array
        BuildTree(tree, points);
        for (int q = 0; q < 40; ++q) {
            const QorVector centre = q % 4 == 0 ? points[random() % points.size()]
                                                : QorVector(unit(random) * 1.2, unit(random) * 1.2, unit(random));
            // The exponent is uniform from -3 to 0.5, so radii run from 0.001 to about 3.16, with
            // small ones as frequent as large.
            const double radius = std::pow(10.0, -3.0 + 3.5 * (unit(random) + 1.0) / 2.0);
            ASSERT_EQ(Search(tree, points, centre, radius * radius), BruteForce(points, centre, radius * radius))
                << "set " << set << " query " << q;
        }
        // Grid points at exactly the radius (squared distance 1) are left out, as the brute force does.
        ASSERT_EQ(Search(tree, points, QorVector(0, 0, 0), 1.0), BruteForce(points, QorVector(0, 0, 0), 1.0));
    }
}

TEST(QorKdTree, SortedInputStillBuildsABalancedTree) {
    std::vector<QorVector> points;
    // The points ascend on x and y and descend on z, so it is the split at the median that keeps
    // the halves even: 4095 leaves 2047 on each side, then 1023, down to 1.
    for (int i = 0; i < 4095; ++i)
        points.push_back(QorVector(i, i * 2.0, -i, 1.0));
    QorKdTree tree(static_cast<int32_t>(points.size()));
    BuildTree(tree, points);
    EXPECT_EQ(tree.GetDepth(), 12); // 2^12 - 1 points
    // The nearest neighbours are a step of (1, 2, -1) away, squared distance 6, well outside 1.5.
    EXPECT_EQ(Search(tree, points, points[2000], 1.5), std::vector<int32_t>{2000});
}

TEST(QorKdTree, RootSplitsAtTheLowerMedianOfX) {
    const std::vector<QorVector> points{QorVector(4, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(3, 0, 0, 1),
                                        QorVector(2, 0, 0, 1)};
    QorKdTree tree(4);
    BuildTree(tree, points);
    ASSERT_NE(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetRoot()->value, 3); // x = 2, position (4 - 1) / 2 = 1 of 1, 2, 3, 4
    EXPECT_EQ(tree.GetRoot()->axis, 0);
}

TEST(QorKdTree, ArrayKeepsSpareNodesAndDoublesWhenFull) {
    std::vector<QorVector> points(40, QorVector(0, 0, 0, 1));
    QorKdTree tree(16);
    EXPECT_EQ(tree.GetRoom(), 16 + 128);
    for (int i = 0; i < 17; ++i)
        tree.Add(&points[static_cast<size_t>(i)], i);
    // The seventeenth Add finds the 16 places taken and doubles them, with the 128 spare nodes
    // still on top. Nodes 16 and 0 then show that the new entry arrived and an old one survived
    // the growth.
    EXPECT_EQ(tree.GetCapacity(), 32);
    EXPECT_EQ(tree.GetRoom(), 32 + 128);
    EXPECT_EQ(tree.GetNode(16)->value, 16);
    EXPECT_EQ(tree.GetNode(0)->point, &points[0]);
}

// More results than the 4096 distances of the least buffer: every distance is still stored.
TEST(QorKdTree, ManyResultsKeepTheirDistances) {
    std::vector<QorVector> points;
    for (int i = 0; i < 5000; ++i)
        points.push_back(QorVector(i * 1e-4, 0, 0, 1));
    QorKdTree tree(0);
    BuildTree(tree, points);
    // The farthest point is at x = 0.4999, squared about 0.25, so the radius takes in the full
    // set; Search compares each distance on the way.
    EXPECT_EQ(Search(tree, points, QorVector(0, 0, 0), 1.0).size(), 5000u);
}

} // namespace
