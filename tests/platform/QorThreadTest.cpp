#include "platform/QorClock.h"
#include "platform/QorThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

TEST(QorThread, RunsTheBodyUnderItsName) {
    struct Case {
        std::string name;
        std::string seen;
    };
    for (const Case& c : {Case{"QorRender", "QorRender"}, Case{"AVeryLongThreadName", "AVeryLongThread"}}) {
        QorThread thread;
        std::string seen;
        ASSERT_TRUE(thread.Start(c.name, [&] { seen = QorThread::GetCurrentName(); }));
        thread.Join();
        EXPECT_EQ(seen, c.seen);
        EXPECT_FALSE(thread.IsRunning());
    }
}

TEST(QorThread, StartsAgainOnlyAfterJoin) {
    QorThread thread;
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    ASSERT_TRUE(thread.Start("first", [&] {
        while (!release.load())
            QorThread::Sleep(1);
        ++runs;
    }));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start("second", [&] { ++runs; }));
    release = true;
    thread.Join();
    EXPECT_FALSE(thread.IsJoinable());
    ASSERT_TRUE(thread.Start("third", [&] { ++runs; }));
    thread.Join();
    EXPECT_EQ(runs.load(), 2);
}

TEST(QorThread, EmptyBodyIsRefused) {
    QorThread thread;
    EXPECT_FALSE(thread.Start("none", nullptr));
    EXPECT_FALSE(thread.IsJoinable());
}

TEST(QorThread, DestructorJoins) {
    std::atomic<bool> done{false};
    {
        QorThread thread;
        thread.Start("late", [&] {
            QorThread::Sleep(10);
            done = true;
        });
    }
    EXPECT_TRUE(done.load());
}

TEST(QorThread, SleepWaitsAtLeastTheTimeAsked) {
    const int64_t before = QorClock::SteadyMilliseconds();
    QorThread::Sleep(15);
    EXPECT_GE(QorClock::SteadyMilliseconds() - before, 15);
}

} // namespace
