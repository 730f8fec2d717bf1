// Ray records: their creation from a context, the medium stack and its bounds, and the hit list.

#include "render/QorHitList.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "scene/QorStructEnviorment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks ray records without tracing anything: made-up surface addresses, multiples of 16 that the
// tests compare but never read through, serve as the media a ray is inside. Rays are set up from a
// fresh context, media are pushed, removed and popped, and a hit list is filled by Append, a write
// into the returned record, then InsertSorted, which has to follow the write because it orders by
// distance.
const QorSurface* Surface(intptr_t n) {
    return reinterpret_cast<const QorSurface*>(n * 16);
}

TEST(QorRay, PrimaryAndChildTakeTheirIdsDepthAndFlags) {
    QorRenderContext context;
    QorRay primary;
    primary.InitPrimary(context);
    EXPECT_EQ(primary.id, 1);
    EXPECT_EQ(primary.depth, 0);
    EXPECT_EQ(primary.GetMediumCount(), 0);
    EXPECT_EQ(primary.motionBlur, 0);
    EXPECT_EQ(primary.statistics, context.GetStatistics());
    primary.kind = kRaySecondary;
    primary.time = 0.25;
    primary.timeFixed = 1;
    ASSERT_TRUE(primary.PushMedium(Surface(1), 7));

    QorRay child;
    child.InitChild(context, primary);
    EXPECT_EQ(child.id, 2);
    EXPECT_EQ(child.depth, 1);
    EXPECT_EQ(child.kind, kRaySecondary);
    EXPECT_EQ(child.time, 0.25);
    EXPECT_EQ(child.timeFixed, 1);
    EXPECT_EQ(child.TopMediumSurface(), Surface(1));
    EXPECT_EQ(child.TopMediumMaterialId(), 7);
}

TEST(QorRay, EmptyStackAnswersNoneAndAFullOneRefusesThePush) {
    QorRay ray;
    EXPECT_EQ(ray.PopMedium(), nullptr);
    EXPECT_EQ(ray.GetMediumCount(), 0);
    EXPECT_EQ(ray.TopMediumMaterialId(), -1);
    for (int i = 0; i < QorRay::kMaxMedia; ++i)
        ASSERT_TRUE(ray.PushMedium(Surface(i + 1), i));
    // The refused push leaves no trace: the count stays at the limit, the top is still the last
    // surface that fitted, and the refused surface is not found inside.
    EXPECT_FALSE(ray.PushMedium(Surface(999), 999));
    EXPECT_EQ(ray.GetMediumCount(), QorRay::kMaxMedia);
    EXPECT_EQ(ray.TopMediumSurface(), Surface(QorRay::kMaxMedia));
    EXPECT_FALSE(ray.IsInsideSurface(Surface(999)));
}

TEST(QorRay, RemovingAMiddleEntryTakesItsMaterialIdAlong) {
    QorRay ray;
    ray.PushMedium(Surface(1), 11);
    ray.PushMedium(Surface(2), 22);
    ray.PushMedium(Surface(3), 33);
    EXPECT_EQ(ray.RemoveMedium(Surface(2)), 1);
    ASSERT_EQ(ray.GetMediumCount(), 2);
    EXPECT_EQ(ray.GetMediumSurface(1), Surface(3));
    EXPECT_EQ(ray.GetMediumMaterialId(1), 33);
    // Removing a surface that is not on the stack changes nothing and returns 2 here, the current
    // count, whereas removing Surface(2) returned 1, the index where it stood.
    EXPECT_EQ(ray.RemoveMedium(Surface(9)), 2);
    EXPECT_EQ(ray.GetMediumCount(), 2);
    EXPECT_EQ(ray.PopMedium(), Surface(3));
}

TEST(QorRay, MissingMaterialsTakeTheEnvironmentsMediaIOR) {
    QorRenderContext context;
    QorRay ray;
    ray.InitPrimary(context);
    EXPECT_EQ(ray.RelativeIOR(nullptr, nullptr), 1.0);
    EXPECT_EQ(ray.GetCurrentMaterial(), nullptr);
    ray.PushMedium(Surface(1), 0);
    EXPECT_EQ(ray.GetCurrentMaterial(), nullptr);
    EXPECT_EQ(ray.GetOuterMaterial(), nullptr);
}

TEST(QorHitList, NineAppendsGrowItOnceAndEqualDistancesKeepTheirArrival) {
    QorHitList list;
    EXPECT_EQ(list.GetCapacity(), 8);
    const double distances[] = {3, 1, 2, 1, 5, 4, 9, 8, 7};
    // The first eight records fill the initial capacity; the ninth forces the growth to 16, and
    // the records already sorted must survive it in order.
    for (int i = 0; i < 9; ++i) {
        QorRayHit& hit = list.Append();
        hit.distance = distances[i];
        hit.triangle = i;
        list.InsertSorted();
    }
    EXPECT_EQ(list.GetCapacity(), 16);
    ASSERT_EQ(list.GetCount(), 9);
    // The records arrived as 0 (3), 1 (1), 2 (2), 3 (1): 1 before 3, then 2, then 0.
    const int expected[] = {1, 3, 2, 0, 5, 4, 8, 7, 6};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list.GetHit(i).triangle, expected[i]) << "position " << i;
    // Index 9 is one past the last record, and reading it yields a record with triangle -1.
    EXPECT_EQ(list.GetHit(9).triangle, -1);
    list.Free();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 8);
}

} // namespace
