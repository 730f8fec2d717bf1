/*
 * Fills octrees with irradiance samples and checks where the samples land, how a full leaf splits,
 * what happens at the depth limit, and that a radius query agrees with a brute-force scan. Each
 * test builds its own root cube from a centre and a half size, so no state passes between them.
 * Samples go in through Insert first; the counting, collecting and gathering calls then read the
 * tree.
 */
#include "render/QorSampleOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace {

// The tag goes into the first value channel so that a test can recognise the sample later.
QorIrradianceSample* Sample(double x, double y, double z, float tag = 0.0f) {
    auto* sample = new QorIrradianceSample;
    sample->position[0] = x;
    sample->position[1] = y;
    sample->position[2] = z;
    sample->value[0] = tag;
    return sample;
}

} // namespace

TEST(QorSampleOctree, TheEighthSampleSplitsTheRootAndCentrePlanesGoUp) {
    QorSampleOctree root(0, 0, 0, 1);
    // Bits 0, 1 and 2 of i pick the sign of x, y and z: i = 5 gives (0.5, -0.5, 0.5). Seven
    // octants get one sample each and the all-positive one stays empty for the eighth.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(root.Insert(Sample((i & 1) ? 0.5 : -0.5, (i & 2) ? 0.5 : -0.5, (i & 4) ? 0.5 : -0.5)));
    EXPECT_EQ(root.GetCount(), 7);
    ASSERT_TRUE(root.Insert(Sample(0, 0, 0))); // on every centre plane: child 7
    // After a split the count field holds a marker, so the total has to come from CountSamples.
    EXPECT_EQ(root.GetCount(), QorSampleOctree::kInterior);
    EXPECT_EQ(root.CountSamples(), 8);
    const QorSampleOctree* upper = root.GetChild(7);
    EXPECT_EQ(upper->GetCount(), 1);
    EXPECT_EQ(upper->GetDepth(), 1);
    EXPECT_DOUBLE_EQ(upper->GetCentre()[0], 0.5);
    EXPECT_DOUBLE_EQ(upper->GetHalfSize(), 0.5);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(root.GetChild(i)->GetCount(), 1) << i;
}

TEST(QorSampleOctree, SamplesAtOnePointCascadeToTheDepthLimit) {
    QorSampleOctree root(0, 0, 0, 1);
    // Equal positions choose the same child at every level, so no split can separate them.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(root.Insert(Sample(0.3, 0.3, 0.3, static_cast<float>(i))));
    // The split at depth 33 is refused and one of the eight is no longer held.
    EXPECT_EQ(root.CountSamples(), 7);
    const double at[3] = {0.3, 0.3, 0.3};
    const QorSampleOctree* node = &root;
    while (node->GetCount() == QorSampleOctree::kInterior)
        node = node->GetChild(node->ChildIndex(at));
    EXPECT_EQ(node->GetDepth(), 33);
    EXPECT_FALSE(root.Insert(Sample(0.3, 0.3, 0.3))) << "its path reaches depth 32";
    EXPECT_EQ(root.CountSamples(), 7);
}

TEST(QorSampleOctree, GatherFindsTheNearestWithinTheRadius) {
    QorSampleOctree root(0, 0, 0, 10);
    std::mt19937 random(31);
    // Points stay within 9 of the centre, inside the cube's half size of 10.
    std::uniform_real_distribution<double> coordinate(-9.0, 9.0);
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < 600; ++i) {
        points.push_back({coordinate(random), coordinate(random), coordinate(random)});
        root.Insert(Sample(points.back()[0], points.back()[1], points.back()[2]));
    }
    EXPECT_EQ(root.CountSamples(), 600);
    for (int q = 0; q < 50; ++q) {
        // A sphere of radius 3 holds about 12 of the 600 points, so 1 and 5 are mostly cut by the
        // maximum and 30 by the radius.
        for (int maximum : {1, 5, 30}) {
            QorSampleQuery query;
            query.position[0] = coordinate(random);
            query.position[1] = coordinate(random);
            query.position[2] = coordinate(random);
            query.maximum = maximum;
            query.radius = 3.0;
            root.Gather(query);
            std::vector<double> brute;
            for (const auto& p : points) {
                const double dx = p[0] - query.position[0], dy = p[1] - query.position[1],
                             dz = p[2] - query.position[2];
                const double s = dx * dx + dy * dy + dz * dz;
                if (s <= 9.0)
                    brute.push_back(s);
            }
            std::sort(brute.begin(), brute.end());
            brute.resize(std::min(brute.size(), static_cast<size_t>(maximum)));
            // Only the first found entries count, and they are squared distances; sorting removes
            // any dependence on their order.
            std::vector<double> found(query.distances.begin(), query.distances.begin() + query.found);
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, brute);
        }
    }
}

TEST(QorSampleOctree, AGatherThatDoesNotReachANodeVisitsNone) {
    QorSampleOctree root(0, 0, 0, 1);
    root.Insert(Sample(0.5, 0.5, 0.5));
    QorSampleQuery query;
    // The gap to the cube's face is 3 - 1 = 2, just over the radius.
    query.position[0] = 3.0;
    query.maximum = 4;
    query.radius = 1.99; // the cube ends at x = 1
    root.Gather(query);
    EXPECT_EQ(query.found, 0);
}

TEST(QorSampleOctree, OneLeafCountsAndCollectsInInsertionOrder) {
    QorSampleOctree root(0, 0, 0, 1);
    // Five samples do not fill a leaf, so the root stays unsplit.
    for (int i = 0; i < 5; ++i)
        root.Insert(Sample(0.1 * i, 0, 0, static_cast<float>(i)));
    EXPECT_EQ(root.CountSamples(), 5);
    std::vector<QorIrradianceSample*> list;
    root.CollectSamples(list);
    ASSERT_EQ(list.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list[static_cast<size_t>(i)]->value[0], static_cast<float>(i));
    root.Free();
    EXPECT_EQ(root.CountSamples(), 0);
}
