/*
 * Checks the recursive lock, its scoped holder and the event that threads wait on. Whether the
 * lock is free is always asked from a second thread, because the owner of a recursive lock can
 * take it again. The event tests first cover the manual and auto reset modes on one thread, then
 * waiters on several.
 */
#include "platform/QorCriticalSection.h"
#include "platform/QorSyncEvent.h"
#include "platform/QorThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

bool TryLockFromOtherThread(QorCriticalSection& section) {
    bool got = false;
    std::thread other([&] {
        // The lock belongs to the thread that took it, so this thread must also release it. The
        // join below makes the plain bool readable by the caller.
        got = section.TryLock();
        if (got)
            section.Unlock();
    });
    other.join();
    return got;
}

TEST(QorCriticalSection, IsRecursiveAndExcludesOtherThreads) {
    QorCriticalSection section;
    section.Lock();
    section.Lock();
    EXPECT_FALSE(TryLockFromOtherThread(section));
    // Two locks need two unlocks: after this first one the section is still held.
    section.Unlock();
    EXPECT_FALSE(TryLockFromOtherThread(section));
    section.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(section));
}

TEST(QorCriticalSection, ScopedLockReleasesEarlyAndAtScopeEnd) {
    QorCriticalSection section;
    {
        QorLock lock(section);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(TryLockFromOtherThread(section));
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(TryLockFromOtherThread(section));
        // Taken again after the early release, so the end of the scope has something to release.
        lock.Lock();
        EXPECT_FALSE(TryLockFromOtherThread(section));
    }
    EXPECT_TRUE(TryLockFromOtherThread(section));

    QorLock deferred(section, false);
    EXPECT_FALSE(deferred.IsLocked());
    EXPECT_TRUE(TryLockFromOtherThread(section));
}

TEST(QorCriticalSection, SerialisesIncrements) {
    QorCriticalSection section;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                QorLock lock(section);
                // A plain int on purpose: without the lock, increments from the four threads could
                // overwrite each other and the sum fall short of 80000.
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

TEST(QorSyncEvent, ResetModes) {
    struct Case {
        bool manual;
        bool secondWait;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        QorSyncEvent event(c.manual);
        EXPECT_FALSE(event.Wait(0));
        event.Set();
        EXPECT_TRUE(event.Wait(0));
        // A manual event stays set after a successful wait, while an auto event was cleared by the
        // first one.
        EXPECT_EQ(event.Wait(0), c.secondWait) << "manual " << c.manual;
        event.Reset();
        EXPECT_FALSE(event.IsSet());
        EXPECT_FALSE(event.Wait(0));
    }
}

TEST(QorSyncEvent, InitiallySet) {
    QorSyncEvent event(false, true);
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
}

TEST(QorSyncEvent, TimeOutReportsNotSignalled) {
    QorSyncEvent event;
    EXPECT_FALSE(event.Wait(20));
}

TEST(QorSyncEvent, SetFromAnotherThreadWakesAWaiter) {
    QorSyncEvent event;
    std::thread setter([&] {
        QorThread::Sleep(10);
        event.Set();
    });
    // The event stays set until a wait takes it, so this returns even if Set runs first. That wait
    // also clears it, as the last check shows.
    EXPECT_TRUE(event.Wait(QOR_WAIT_INFINITE));
    setter.join();
    EXPECT_FALSE(event.IsSet());
}

TEST(QorSyncEvent, ManualResetReleasesEveryWaiter) {
    QorSyncEvent event(true);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(10000))
                ++released;
        });
    // Some waiters may not be waiting yet. The event stays set, so latecomers pass too.
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 3);
}

TEST(QorSyncEvent, AutoResetReleasesOneWaiterPerSet) {
    QorSyncEvent event(false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(10000))
                ++released;
        });
    event.Set();
    // The first release is awaited before the second Set, so that the two signals stay apart.
    while (released.load() < 1)
        QorThread::Sleep(1);
    // Leaves the other waiter time to get through, should one Set wrongly release both.
    QorThread::Sleep(20);
    EXPECT_EQ(released.load(), 1);
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 2);
}

} // namespace
