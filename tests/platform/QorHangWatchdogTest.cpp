#include "platform/QorHangWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Forcing a report ends the process's one crash report, so it is tested in crash_probe; here only
// the watchdog's life.
TEST(QorHangWatchdog, PollsTheKeysEverySecondAndStopsInTime) {
    std::atomic<int> polls{0};
    QorHangWatchdog watchdog;
    ASSERT_TRUE(watchdog.Start([&polls] {
        ++polls;
        return false;
    }));
    EXPECT_FALSE(watchdog.Start()) << "a second start while running";
    EXPECT_TRUE(watchdog.IsRunning());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (polls.load() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(polls.load(), 1);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(watchdog.Stop(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2000));
    EXPECT_FALSE(watchdog.IsRunning());
    EXPECT_FALSE(watchdog.HasReported());
    EXPECT_TRUE(watchdog.Stop()) << "stopping a stopped watchdog";
}

} // namespace
