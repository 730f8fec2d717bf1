/*
 * Puts small test objects into the render object cache and checks ids, lookups, refused adds,
 * queued releases and the moment of destruction. The objects report from their destructors: one
 * type raises a counter, the other asks the cache whether it can still be found. An object goes in
 * through a unique_ptr passed by reference, so the caller can see afterwards whether the cache
 * took it. A direct release destroys the object at once, while a queued one waits for
 * ProcessQueuedReleases.
 */
#include "raster/QorDrawingLog.h"
#include "raster/QorRenderObjectCache.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace {

// Counts its destructions, to show which objects a release destroys.
class Counted : public QorGLRenderObject {
public:
    explicit Counted(int* destroyed, int32_t resource = -1, int32_t key = -1)
        : QorGLRenderObject(kSurfaceMesh, -1, resource, key), destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }

private:
    int* destroyed_;
};

// The object needs a named unique_ptr of the base type, as the cache takes it by reference. Were
// the add refused, the object would die here on return and raise the counter.
int32_t Add(QorRenderObjectCache& cache, int* destroyed, int32_t resource = -1, int32_t key = -1) {
    std::unique_ptr<QorGLRenderObject> object = std::make_unique<Counted>(destroyed, resource, key);
    return cache.AddRenderObject(object);
}

} // namespace

TEST(QorRenderObjectCache, IdsOnlyGrowAndReleasedIdsAreNeverFoundAgain) {
    QorRenderObjectCache cache;
    int destroyed = 0;
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Add(cache, &destroyed), i);
    EXPECT_EQ(cache.FindRenderObject(5)->GetId(), 5);
    EXPECT_TRUE(cache.ReleaseRenderObject(5));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Add(cache, &destroyed), 6) << "a released id is not given again";
    EXPECT_EQ(cache.FindRenderObject(5), nullptr);
    EXPECT_FALSE(cache.ReleaseRenderObject(5)) << "already released";
    // Releasing -1, the id of an uncached object, reports success though nothing is destroyed; the
    // counter total below would show otherwise.
    EXPECT_TRUE(cache.ReleaseRenderObject(-1));
    EXPECT_EQ(cache.FindRenderObject(-1), nullptr);
    EXPECT_EQ(cache.GetCount(), 6);
    cache.ReleaseAllRenderObjects();
    // One object was destroyed by the direct release of id 5, and the other six go here: 1 + 6 =
    // 7.
    EXPECT_EQ(destroyed, 7);
    EXPECT_EQ(cache.FindRenderObject(6), nullptr) << "held before all were released";
    EXPECT_FALSE(cache.ReleaseRenderObject(6));
    // Releasing everything does not reset the id counter, so an id held from before cannot come to
    // name a new object.
    EXPECT_EQ(Add(cache, &destroyed), 7);
}

TEST(QorRenderObjectCache, LookupsByResourceKeyAndPosition) {
    QorRenderObjectCache cache;
    int destroyed = 0;
    Add(cache, &destroyed, 40, 0);
    const int32_t second = Add(cache, &destroyed, 41, 0);
    const int32_t third = Add(cache, &destroyed, 41, 2);
    // Two objects share resource 41; the lookup without a key gives the one added first.
    EXPECT_EQ(cache.FindRenderObjectByResource(41)->GetId(), second);
    EXPECT_EQ(cache.FindRenderObjectByResourceKey(41, 2)->GetId(), third);
    EXPECT_EQ(cache.FindRenderObjectByResourceKey(41, 3), nullptr);
    EXPECT_EQ(cache.GetRenderObjectAt(1)->GetId(), second);
    EXPECT_EQ(cache.GetRenderObjectAt(3), nullptr);
    EXPECT_EQ(cache.GetRenderObjectAt(-1), nullptr);
}

TEST(QorRenderObjectCache, SpentCounterLeavesTheObjectWithTheCallerAndLogsOnce) {
    // The constructor argument is the first id. Starting one below the maximum leaves a single id
    // to give, as the maximum itself is not issued.
    QorRenderObjectCache cache(std::numeric_limits<int32_t>::max() - 1);
    int destroyed = 0;
    EXPECT_EQ(Add(cache, &destroyed), std::numeric_limits<int32_t>::max() - 1);
    // The line count belongs to the whole log and not to this cache, so the test compares against
    // a baseline taken just before the refused adds.
    const int64_t lines = QorDrawingLog::GetLineCount();
    std::unique_ptr<QorGLRenderObject> object = std::make_unique<Counted>(&destroyed);
    EXPECT_EQ(cache.AddRenderObject(object), -1);
    ASSERT_NE(object, nullptr) << "the caller draws it uncached";
    EXPECT_EQ(object->GetId(), -1);
    EXPECT_EQ(cache.AddRenderObject(object), -1);
    EXPECT_EQ(QorDrawingLog::GetLineCount(), lines + 1);
    EXPECT_EQ(cache.GetCount(), 1);
}

TEST(QorRenderObjectCache, ReleasesQueuedFromOtherThreadsWaitForTheNextPaint) {
    QorRenderObjectCache cache;
    int destroyed = 0;
    std::vector<int32_t> ids;
    for (int i = 0; i < 64; ++i)
        ids.push_back(Add(cache, &destroyed));
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads already run. Thread 1
    // queues ids 1, 5, ..., 61; the four sets are disjoint and cover all 64.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < 64; i += 4)
                cache.QueueRelease(ids[static_cast<size_t>(i)]);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, 0) << "queueing destroys nothing";
    EXPECT_EQ(cache.GetQueuedCount(), 64);
    cache.QueueRelease(-1);
    cache.QueueRelease(1000);
    // The two ids queued last name no object here, and they do not raise the processed count above
    // 64.
    EXPECT_EQ(cache.ProcessQueuedReleases(), 64);
    EXPECT_EQ(destroyed, 64);
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.ProcessQueuedReleases(), 0);
}

namespace {

// Looks the cache up from its destructor, as an object freeing shared buffers may.
class LooksBack : public QorGLRenderObject {
public:
    // The result goes through a pointer to the test's own variable, since the object no longer
    // exists when the test reads it.
    LooksBack(QorRenderObjectCache& cache, bool* foundItself)
        : QorGLRenderObject(kSurfaceMesh, -1, -1, -1), cache_(cache), foundItself_(foundItself) {}
    ~LooksBack() override { *foundItself_ = cache_.FindRenderObject(GetId()) != nullptr; }

private:
    QorRenderObjectCache& cache_;
    bool* foundItself_;
};

} // namespace

TEST(QorRenderObjectCache, ManyIdsReleasedInRunsKeepTheRestAndTheirOrder) {
    // Ids start at 3, so entry i has id i + 3. This keeps ids, positions and resources from
    // agreeing by chance.
    QorRenderObjectCache cache(3);
    int destroyed = 0;
    std::vector<int32_t> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(Add(cache, &destroyed, i));
    // A long run released (whole pages among it) and every third of the rest.
    for (int i = 100; i < 700; ++i)
        EXPECT_TRUE(cache.ReleaseRenderObject(ids[size_t(i)]));
    for (int i = 0; i < 1000; i += 3) {
        if (i < 100 || i >= 700) {
            EXPECT_TRUE(cache.ReleaseRenderObject(ids[size_t(i)]));
        }
    }
    // The run removes 600 objects and the multiples of 3 outside it another 134, which leaves 266
    // here.
    std::vector<int32_t> kept;
    for (int i = 0; i < 1000; ++i)
        if ((i < 100 || i >= 700) && i % 3 != 0)
            kept.push_back(ids[size_t(i)]);
    ASSERT_EQ(cache.GetCount(), static_cast<int32_t>(kept.size()));
    EXPECT_EQ(destroyed, 1000 - static_cast<int>(kept.size()));
    for (size_t k = 0; k < kept.size(); ++k) {
        ASSERT_NE(cache.FindRenderObject(kept[k]), nullptr);
        // Positions close up after releases: position k is the k-th survivor in the order of
        // adding, whatever gaps the ids have.
        EXPECT_EQ(cache.GetRenderObjectAt(static_cast<int32_t>(k))->GetId(), kept[k]);
    }
    for (int i = 100; i < 700; ++i)
        EXPECT_EQ(cache.FindRenderObject(ids[size_t(i)]), nullptr);
    EXPECT_EQ(cache.FindRenderObject(2), nullptr) << "below the first id";
    EXPECT_EQ(cache.FindRenderObject(cache.GetNextId()), nullptr) << "not issued yet";
    EXPECT_EQ(cache.FindRenderObjectByResource(701)->GetId(), ids[701]);
    EXPECT_EQ(cache.FindRenderObjectByResource(300), nullptr);
    // Ids go on from where they were, into a page emptied long ago or a new one.
    EXPECT_EQ(Add(cache, &destroyed), 1003);
    EXPECT_NE(cache.FindRenderObject(1003), nullptr);
}

TEST(QorRenderObjectCache, AnObjectIsOutOfTheTableBeforeItsDestructorRuns) {
    QorRenderObjectCache cache;
    // Starts as true, so the check below passes only if the destructor ran and found nothing.
    bool foundItself = true;
    std::unique_ptr<QorGLRenderObject> alone = std::make_unique<LooksBack>(cache, &foundItself);
    const int32_t id = cache.AddRenderObject(alone);
    // Alone in its page: the page goes with it.
    EXPECT_TRUE(cache.ReleaseRenderObject(id));
    EXPECT_FALSE(foundItself);
    EXPECT_EQ(cache.GetCount(), 0);
}
