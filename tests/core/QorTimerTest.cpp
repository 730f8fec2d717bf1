/*
 * Tests a timer through its public elapsed and running fields, mostly on a fake clock: a plain
 * function that returns one shared number. To let time pass, a test moves that number and calls
 * Update. The last test leaves the fixture out and sleeps on the real clock.
 */
#include "core/QorTimer.h"

#include "platform/QorThread.h"

#include <gtest/gtest.h>

namespace {

int64_t g_fakeNow = 0;
int64_t FakeClock() {
    return g_fakeNow;
}

// A timer on a clock the test moves by hand.
class QorTimerTest : public ::testing::Test {
protected:
    // Starting away from 0 shows up a timer that counts from 0 and not from its construction: its
    // first Update would add 100000 too much.
    void SetUp() override { g_fakeNow = 100000; }
};

TEST_F(QorTimerTest, ConstructedRunningWithNothingElapsed) {
    QorTimer timer(&FakeClock);
    EXPECT_EQ(timer.elapsed, 0);
    EXPECT_EQ(timer.running, 1);
}

TEST_F(QorTimerTest, UpdatesAddTheTimeBetweenThem) {
    QorTimer timer(&FakeClock);
    g_fakeNow += 250;
    timer.Update();
    EXPECT_EQ(timer.elapsed, 250);
    g_fakeNow += 1500;
    timer.Update();
    EXPECT_EQ(timer.elapsed, 1750);
    timer.Update();
    EXPECT_EQ(timer.elapsed, 1750);
}

TEST_F(QorTimerTest, UpdateWhileStoppedChangesNothing) {
    QorTimer timer(&FakeClock);
    timer.running = 0;
    g_fakeNow += 1000;
    timer.Update();
    EXPECT_EQ(timer.elapsed, 0);
}

TEST_F(QorTimerTest, StartCountsFromNow) {
    QorTimer timer(&FakeClock);
    timer.running = 0;
    g_fakeNow += 1000;
    timer.Start();
    EXPECT_EQ(timer.running, 1);
    // The 1000 spent stopped must not count: Start takes 101000 as its reference, so the Update at
    // 101040 adds 40.
    g_fakeNow += 40;
    timer.Update();
    EXPECT_EQ(timer.elapsed, 40);
}

TEST_F(QorTimerTest, ResetClearsAndKeepsRunningState) {
    QorTimer timer(&FakeClock);
    g_fakeNow += 300;
    timer.Update();
    timer.running = 0;
    timer.Reset();
    EXPECT_EQ(timer.elapsed, 0);
    EXPECT_EQ(timer.running, 0);
    // Set directly, without Start, so the 20 is counted from 100300, the time of the last Update
    // and the Reset.
    timer.running = 1;
    g_fakeNow += 20;
    timer.Update();
    EXPECT_EQ(timer.elapsed, 20);
}

TEST(QorTimer, RealClockAdvances) {
    QorTimer timer;
    QorThread::Sleep(12);
    timer.Update();
    // Only a lower bound, as a sleep may last longer than asked.
    EXPECT_GE(timer.elapsed, 12);
}

} // namespace
