// The frame's hierarchy over the render copies: its walk visits every item a ray's box test admits,
// and the tracer through it finds what the node walk finds (same node, surface, triangle and
// distance, ties to the node the walk meets first) on scenes with many objects, coincident
// objects, hidden and shadow-only nodes, CSG groups, mirrored and scaled copies and a mesh far
// from the origin.

#include "render/QorRenderCopyHierarchy.h"
#include "render/TraceTestSupport.h"
#include "scene/QorBoundingVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Box = QorRenderCopyHierarchy::Box;

Box MakeBox(double x, double y, double z, double r) {
    Box box;
    const double c[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        box.lo[a] = c[a] - r;
        box.hi[a] = c[a] + r;
    }
    return box;
}

// Whether the segment from o along d (0 .. reach) touches the box: a plain slab test.
bool Touches(const Box& box, const double o[3], const double d[3], double reach) {
    // near starts at 0, so a box wholly behind the origin fails: z from -11 to -9 seen from 0
    // along +z leaves far = -9 below near.
    double near = 0.0, far = reach;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to the slab is decided by its origin alone, since dividing by zero gives
        // infinities, or NaN when the origin lies on a face. The test also holds for -0.0, which
        // the random rays use.
        if (d[a] == 0.0) {
            if (o[a] < box.lo[a] || o[a] > box.hi[a])
                return false;
            continue;
        }
        double t0 = (box.lo[a] - o[a]) / d[a], t1 = (box.hi[a] - o[a]) / d[a];
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
    }
    // Equality counts as a touch: a flat box has lo equal to hi on one axis, so near and far can
    // meet in a single value.
    return near <= far;
}

TEST(QorRenderCopyHierarchy, AnEmptyHierarchyVisitsNothingAndUnboundedItemsAreAlwaysVisited) {
    QorRenderCopyHierarchy empty;
    empty.Build();
    const double o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    int visits = 0;
    EXPECT_FALSE(empty.Walk(o, d, [] { return 1e4; }, [&](int32_t) {
        ++visits;
        return false;
    }));
    EXPECT_EQ(visits, 0);

    QorRenderCopyHierarchy mixed;
    const Box behind = MakeBox(0, 0, -10, 1);
    // An item added with a null box has no bounds to test; the visitor receives items by their
    // order of adding, here 0 to 2.
    mixed.Add({}, nullptr);
    mixed.Add({}, &behind);
    mixed.Add({}, nullptr);
    mixed.Build();
    std::vector<int32_t> seen;
    mixed.Walk(o, d, [] { return 1e4; }, [&](int32_t i) {
        seen.push_back(i);
        return false;
    });
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 2}));
    // A visit that returns true ends the walk.
    seen.clear();
    EXPECT_TRUE(mixed.Walk(o, d, [] { return 1e4; }, [&](int32_t i) {
        seen.push_back(i);
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<int32_t>{0}));
}

// The check runs one way. The walk may visit more items than the plain slab test admits, but one
// missed item fails, because a tracer would lose the hit there.
TEST(QorRenderCopyHierarchy, TheWalkVisitsEveryBoxTheRayTouchesOnSeededRandomScenes) {
    std::mt19937 random(101u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const int count : {1, 2, 5, 64, 1000}) {
        QorRenderCopyHierarchy hierarchy;
        std::vector<Box> boxes;
        for (int i = 0; i < count; ++i) {
            // Every fifth box flat (a plane's) and a few far from the origin.
            Box box = MakeBox(20 * unit(random), 20 * unit(random), 20 * unit(random), 0.1 + std::fabs(unit(random)));
            if (i % 5 == 0)
                box.hi[1] = box.lo[1];
            // Items 3, 100, 197 and so on move by 1e6 on all three axes. No ray here is long
            // enough to reach them; they are there to stretch the bounds the hierarchy works with.
            if (i % 97 == 3)
                for (int a = 0; a < 3; ++a) {
                    box.lo[a] += 1e6;
                    box.hi[a] += 1e6;
                }
            boxes.push_back(box);
            // The pointer into boxes holds only until a later push_back reallocates the vector, so
            // the test relies on Add being done with it when it returns.
            hierarchy.Add({}, &boxes.back());
        }
        hierarchy.Build();
        for (int r = 0; r < 200; ++r) {
            const double o[3] = {25 * unit(random), 25 * unit(random), 25 * unit(random)};
            double d[3] = {unit(random), unit(random), unit(random)};
            // Rays along an axis and along a plane.
            if (r % 7 == 0)
                d[0] = d[1] = 0.0;
            // Rays 0, 77 and 154 fall under both rules, lose all three components and are skipped
            // below.
            if (r % 11 == 0)
                d[2] = -0.0;
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length == 0.0)
                continue;
            for (double& c : d)
                c /= length;
            const double reach = r % 3 == 0 ? 15.0 : 1e4;
            std::set<int32_t> visited;
            hierarchy.Walk(o, d, [&] { return reach; }, [&](int32_t i) {
                visited.insert(i);
                return false;
            });
            for (int i = 0; i < count; ++i) {
                if (Touches(boxes[static_cast<size_t>(i)], o, d, reach)) {
                    EXPECT_TRUE(visited.count(i) == 1) << count << " boxes, ray " << r << ", box " << i;
                }
            }
        }
    }
}

TEST(QorRenderCopyHierarchy, BoxOfVolumeHoldsTheVolumeAndRefusesOneEveryRayPasses) {
    QorBoundingVolume none;
    Box box;
    EXPECT_FALSE(QorRenderCopyHierarchy::BoxOfVolume(none, box));

    QorBoundingVolume volume;
    volume.SetBox(QorBoundingVolume::kTypeBox, QorVector(-1, -2, -3, 1), QorVector(1, 2, 3, 1));
    // Rotated, mirrored and moved far away.
    volume.Transform(QorMatrix::Multiply(MatrixTranslation(QorVector(1e6, 0, -5, 0)),
                                         QorMatrix::Multiply(MatrixRotationX(30), MatrixScaling(-1, 2, 1))));
    ASSERT_TRUE(QorRenderCopyHierarchy::BoxOfVolume(volume, box));
    // Along a world axis an oriented box reaches as far as the sum of its half extents times the
    // size of each axis's component there. Half extents of 1 turned by 30 degrees about x reach
    // 0.866 + 0.5 = 1.366 in y.
    for (int a = 0; a < 3; ++a) {
        const QorVector& c = volume.GetWorldCentre();
        const double centre = a == 0 ? c.x : a == 1 ? c.y : c.z;
        double extent = 0.0;
        for (int i = 0; i < 3; ++i) {
            const QorVector& axis = volume.GetWorldAxis(i);
            extent += std::fabs(a == 0 ? axis.x : a == 1 ? axis.y : axis.z) * volume.GetWorldHalfExtent(i);
        }
        // The bounds may lie outside the exact extent but not inside it, which leaves room for
        // padding against rounding at 1e6.
        EXPECT_LE(box.lo[a], centre - extent);
        EXPECT_GE(box.hi[a], centre + extent);
        EXPECT_LE(box.lo[a], centre - std::sqrt(volume.GetSquaredWorldRadius()));
    }

    QorBoundingVolume broken;
    broken.SetBox(QorBoundingVolume::kTypeSphereAndBox, QorVector(-1, -1, -1, 1), QorVector(1, 1, 1, 1));
    // An infinite centre gives no finite bounds, and comparisons with the NaN values that can
    // follow from it would be false, so such a volume must be refused.
    broken.Transform(MatrixTranslation(QorVector(std::numeric_limits<double>::infinity(), 0, 0, 0)));
    EXPECT_FALSE(QorRenderCopyHierarchy::BoxOfVolume(broken, box));
}

// --- The tracer through the hierarchy against the node walk ---

class CopyHierarchyTracing : public trace_test::TraceScene {
protected:
    // Traces the same world ray by the walk and through the hierarchy; both must agree entirely.
    void ExpectSameHits(const QorVector& from, const QorVector& along, int32_t kind, const std::string& what) {
        // Two rays are built from the same input because a trace writes its result into the ray.
        // TraceNode from the root is the node walk, TraceScene the way through the hierarchy.
        QorRay walked = WorldRay(from, along, kind);
        QorRay fast = WorldRay(from, along, kind);
        const bool a = walked.TraceNode(Root(), kind != kRayShadow);
        const bool b = fast.TraceScene(kind != kRayShadow);
        ASSERT_EQ(a, b) << what;
        // A miss has no hit to compare, and for a shadow ray the answer is just whether something
        // blocks it.
        if (!a || kind == kRayShadow)
            return;
        EXPECT_EQ(walked.hit.node, fast.hit.node) << what;
        EXPECT_EQ(walked.hit.surface, fast.hit.surface) << what;
        EXPECT_EQ(walked.hit.triangle, fast.hit.triangle) << what;
        // Distances and u, v are compared exactly: the hierarchy may change which objects are
        // tested, but the arithmetic of a hit must stay the same.
        EXPECT_EQ(walked.hit.distance, fast.hit.distance) << what;
        EXPECT_EQ(walked.hit.u, fast.hit.u) << what;
        EXPECT_EQ(walked.hit.v, fast.hit.v) << what;
    }
    void ExpectSameHitsOnRandomRays(uint32_t seed, int count, const QorVector& centre, double spread) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (int r = 0; r < count; ++r) {
            // Rays start on a plane 3 × spread before the centre and aim into a cube around it.
            // For centre z = 1 and spread 5 they start at z = -14 and aim between -4 and 6.
            const QorVector from(centre.x + spread * unit(random), centre.y + spread * unit(random),
                                 centre.z - 3 * spread, 1.0);
            const QorVector target(centre.x + spread * unit(random), centre.y + spread * unit(random),
                                   centre.z + spread * unit(random), 1.0);
            const QorVector along(target.x - from.x, target.y - from.y, target.z - from.z, 0.0);
            for (const int32_t kind : {kRayCamera, kRaySecondary, kRayShadow})
                ExpectSameHits(from, along, kind, "ray " + std::to_string(r) + ", kind " + std::to_string(kind));
        }
    }
};

TEST_F(CopyHierarchyTracing, ManySpheresAndMeshesGiveTheWalksHits) {
    // A grid of 10 × 5 × 3 spheres, one apart in x and y and 1.5 in z. Item 127 goes to (2.5, 0,
    // 3) with size 0.32.
    for (int i = 0; i < 150; ++i) {
        QorWorldNode* node = Sphere("S" + std::to_string(i), (i % 10) - 4.5, ((i / 10) % 5) - 2.0, (i / 50) * 1.5,
                                    0.3 + 0.02 * (i % 7));
        // Scaled and mirrored copies among them.
        if (i % 9 == 0)
            Place(node, (i % 10) - 4.5, ((i / 10) % 5) - 2.0, (i / 50) * 1.5, -1.0, 1.5, 0.7);
        // The steps 13, 17, 19 and 23 have no common multiple below 150 except 0, so node 0 takes
        // every flag and any other node at most one.
        if (i % 13 == 0)
            Properties(node).renderable = 0;
        if (i % 17 == 0)
            Properties(node).castsShadows = 0;
        if (i % 19 == 0)
            Properties(node).visibleInSecondaryRays = 0;
        if (i % 23 == 0)
            node->SetHidden(true);
    }
    Create("polyCube", "Cube", 0.2, 0.1, -1.0);
    Create("polyPlane", "Floor", 0.0, -2.6, 0.0);
    Frame();
    // Without this check the comparison could pass with both rays taking the node walk.
    ASSERT_NE(context.GetCopyHierarchy(), nullptr);
    ExpectSameHitsOnRandomRays(7u, 300, QorVector(0, 0, 1, 1), 5.0);
}

TEST_F(CopyHierarchyTracing, CoincidentObjectsKeepTheNodeTheWalkKeeps) {
    // Three equal spheres in one place and two equal cubes: every hit is a tie, which the walk
    // settles by each surface's own rule in its order.
    for (int i = 0; i < 3; ++i)
        Sphere("Same" + std::to_string(i), 0.0, 0.0, 0.0, 1.0);
    Create("polyCube", "CubeA", 0.0, 0.0, 3.0);
    Create("polyCube", "CubeB", 0.0, 0.0, 3.0);
    // Many others around them push the three into different leaves of the hierarchy.
    for (int i = 0; i < 40; ++i)
        Sphere("Around" + std::to_string(i), 3.0 * std::cos(i * 0.3), 3.0 * std::sin(i * 0.3), 0.5 * i, 0.2);
    Frame();
    QorRay ray = WorldRay(QorVector(0.1, 0.2, -6), QorVector(0, 0, 1));
    ASSERT_TRUE(ray.TraceScene(true));
    // Only the prefix is checked here; which of the three wins is left to the walk, and the next
    // line compares the exact node.
    EXPECT_EQ(ray.hit.node->GetName().ToStdString().substr(0, 4), "Same");
    ExpectSameHits(QorVector(0.1, 0.2, -6), QorVector(0, 0, 1), kRayCamera, "the centre ray");
    ExpectSameHits(QorVector(0.1, 0.2, 6), QorVector(0, 0, -1), kRayCamera, "the ray through the cubes");
    ExpectSameHitsOnRandomRays(11u, 100, QorVector(0, 0, 0, 1), 1.2);
    ExpectSameHitsOnRandomRays(12u, 100, QorVector(0, 0, 3, 1), 0.8);
}

TEST_F(CopyHierarchyTracing, CSGGroupsGiveTheWalksHits) {
    QorWorldNode* a = Sphere("A", 0, 0, 0, 1.0);
    QorWorldNode* b = Sphere("B", 0.8, 0, 0, 1.0);
    MakeCSG(QorWorldNode::kCSGSub, {a, b});
    for (int i = 0; i < 20; ++i)
        Sphere("P" + std::to_string(i), -3.0 + 0.3 * i, 1.5, 0.0, 0.25);
    Frame();
    ExpectSameHitsOnRandomRays(5u, 150, QorVector(0, 0, 0, 1), 2.0);
}

TEST_F(CopyHierarchyTracing, AMeshFarFromTheOriginGivesTheWalksHits) {
    // At 1e6 a float has steps of 0.0625, so this scene can show a loss of precision in the bounds
    // or the rays that a scene near the origin would hide.
    Create("polysphere", "Far", 1e6, 0.0, 0.0);
    for (int i = 0; i < 10; ++i)
        Sphere("N" + std::to_string(i), 1e6 + 2.0 * i - 9.0, 2.0, 0.0, 0.5);
    Frame();
    ExpectSameHitsOnRandomRays(3u, 150, QorVector(1e6, 0, 0, 1), 2.0);
}

TEST_F(CopyHierarchyTracing, AnEmptySceneAndAMotionBlurFrameTraceWithoutAHierarchyCheck) {
    Frame();
    QorRay ray = WorldRay(QorVector(0, 0, -5), QorVector(0, 0, 1));
    EXPECT_FALSE(ray.TraceScene(true));
    context.EndFrame();

    Sphere("Moving", 0, 0, 0, 1.0);
    Settings().SetMotionBlur(true);
    Frame();
    // Motion blur keeps the walk, whose time samples the tracer reads.
    EXPECT_EQ(context.GetCopyHierarchy(), nullptr);
    QorRay blurred = WorldRay(QorVector(0, 0, -5), QorVector(0, 0, 1));
    EXPECT_TRUE(blurred.TraceScene(true));
}

} // namespace
