/*
 * Checks the nearest-point search against a linear scan over the same points, with exact equality
 * of the squared distances. Nearest takes the best squared distance and its index by reference:
 * the caller sets a starting bound, and the two change only when a closer point turns up, so a
 * search may start at infinity or from a point already known.
 */
#include "geometry/QorNearestPoints.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

double Squared(const QorVector& q, const QorVector& p) {
    const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    return dx * dx + dy * dy + dz * dz;
}

// Point sets that have broken nearest searches: flat ones (every point on one plane, so a split
// across it separates nothing), ones on a lattice with many ties and coincident points, a line,
// and scattered ones.
std::vector<QorVector> MakePoints(std::mt19937& random, int shape, int count) {
    std::uniform_int_distribution<int> cell(0, 7);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    std::vector<QorVector> points;
    for (int i = 0; i < count; ++i) {
        switch (shape) {
        case 0:
            points.push_back(QorVector(coordinate(random), coordinate(random), 0.0, 1.0));
            break;
        case 1:
            points.push_back(QorVector(cell(random) * 0.5, cell(random) * 0.5, cell(random) * 0.5, 1.0));
            break;
        case 2:
            points.push_back(QorVector(1.0, coordinate(random), 1.0, 1.0));
            break;
        default:
            points.push_back(QorVector(coordinate(random), coordinate(random), coordinate(random), 1.0));
            break;
        }
    }
    return points;
}

} // namespace

TEST(QorNearestPoints, FindsTheLeastSquaredDistanceExactlyOnEveryShape) {
    std::mt19937 random(7331);
    std::uniform_real_distribution<double> coordinate(-12.0, 12.0);
    for (int shape = 0; shape < 4; ++shape)
        for (const int count : {1, 2, 3, 17, 400}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " count " << count);
            const std::vector<QorVector> points = MakePoints(random, shape, count);
            QorNearestPoints tree;
            tree.Build(points);
            ASSERT_EQ(tree.GetCount(), count);
            // The index Nearest gives back is used on the input vector below, so the tree must
            // answer in the input's numbering, however it arranges the points.
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(tree.GetPoint(i).x, points[static_cast<size_t>(i)].x);
            // The remainder of k by 3 picks the kind of query. The lattice query for k = 25 is
            // (0.5, 1.5, 0), as 25 % 8 = 1 and 25 / 8 = 3.
            for (int k = 0; k < 200; ++k) {
                // Queries on the points themselves, on the lattice and the plane, and anywhere.
                QorVector q = k % 3 == 0   ? points[static_cast<size_t>(k % count)]
                              : k % 3 == 1 ? QorVector(k % 8 * 0.5, k / 8 % 8 * 0.5, 0.0, 1.0)
                                           : QorVector(coordinate(random), coordinate(random), coordinate(random), 1.0);
                double expected = std::numeric_limits<double>::infinity();
                for (const QorVector& p : points)
                    expected = std::min(expected, Squared(q, p));
                // Without a bound, and starting from some point's distance as the editor does.
                double best = std::numeric_limits<double>::infinity();
                int32_t nearest = -1;
                tree.Nearest(q, best, nearest);
                EXPECT_EQ(best, expected);
                ASSERT_GE(nearest, 0);
                // Judged by distance and not by index: coincident points and lattice ties can
                // leave several right answers.
                EXPECT_EQ(Squared(q, points[static_cast<size_t>(nearest)]), expected);
                // The remainder keeps the start a valid index. When it is already a nearest point,
                // nothing is closer and the bound has to come back unchanged.
                const int32_t start = (k * 7) % count;
                best = Squared(q, points[static_cast<size_t>(start)]);
                nearest = start;
                tree.Nearest(q, best, nearest);
                EXPECT_EQ(best, expected);
                EXPECT_EQ(Squared(q, points[static_cast<size_t>(nearest)]), expected);
            }
        }
}

TEST(QorNearestPoints, ABoundBelowEveryPointKeepsTheAnswer) {
    QorNearestPoints tree;
    tree.Build(std::vector<QorVector>{QorVector(0, 0, 0, 1), QorVector(3, 0, 0, 1)});
    // From (1, 0, 0) the points are at squared distances 1 and 4, both above 0.5. The index 9
    // belongs to neither, so a stray write would show.
    double best = 0.5;
    int32_t nearest = 9;
    tree.Nearest(QorVector(1, 0, 0, 1), best, nearest);
    EXPECT_EQ(best, 0.5);
    EXPECT_EQ(nearest, 9);
    // An empty set finds nothing.
    QorNearestPoints empty;
    empty.Build(std::vector<QorVector>{});
    // An infinite bound would let either earlier point in, so an index still at 9 comes from the
    // set being empty.
    best = std::numeric_limits<double>::infinity();
    empty.Nearest(QorVector(1, 0, 0, 1), best, nearest);
    EXPECT_EQ(nearest, 9);
}
