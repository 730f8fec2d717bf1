// The worker pool's poll: a caller that says stop while a pass runs parks every worker after the
// point in hand, and the next run finishes the pass with no point done twice or left out.

#include "render/QorRenderJob.h"
#include "render/QorRenderWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(QorRenderWorkerPool, APollThatSaysStopParksTheWorkersAfterThePointsInHand) {
    constexpr int32_t kColumns = 400;
    constexpr int32_t kRows = 3;
    constexpr int32_t kWorkers = 3;
    QorRenderJob job(0, 0);
    job.TakeCommand();
    QorRenderContext frame;
    QorRenderWorkerPool pool(job, kWorkers);
    pool.BorrowFrame(frame);
    std::vector<std::atomic<int32_t>> visits(static_cast<size_t>(kColumns * kRows));
    std::atomic<int32_t> done{0};
    // A slow point: a pass takes 400 ms of work on each worker, twenty times the poll interval.
    pool.BeginPass(0, kRows - 1, 0, kColumns - 1, [&](QorRenderContext&, int32_t x, int32_t y) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        visits[static_cast<size_t>(y * kColumns + x)].fetch_add(1);
        done.fetch_add(1);
    });
    int32_t polls = 0;
    int32_t doneAtStop = -1;
    EXPECT_FALSE(pool.Run([&] {
        ++polls;
        doneAtStop = done.load();
        return false;
    }));
    // Asked once while the workers walked, and never again once it said stop.
    EXPECT_EQ(polls, 1);
    ASSERT_GE(doneAtStop, 0);
    EXPECT_LT(doneAtStop, kColumns * kRows);
    EXPECT_LE(done.load(), doneAtStop + kWorkers);
    EXPECT_FALSE(pool.IsPassDone());

    // Without a poll the pass ends where it stopped.
    EXPECT_TRUE(pool.Run());
    EXPECT_EQ(done.load(), kColumns * kRows);
    for (const std::atomic<int32_t>& count : visits)
        ASSERT_EQ(count.load(), 1);
    pool.ReturnFrame();
}

TEST(QorRenderWorkerPool, APollThatSaysGoOnLeavesThePassWhole) {
    QorRenderJob job(0, 0);
    job.TakeCommand();
    QorRenderContext frame;
    QorRenderWorkerPool pool(job, 2);
    pool.BorrowFrame(frame);
    std::atomic<int32_t> done{0};
    pool.BeginPass(0, 1, 0, 49, [&](QorRenderContext&, int32_t, int32_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        done.fetch_add(1);
    });
    int32_t polls = 0;
    EXPECT_TRUE(pool.Run([&] {
        ++polls;
        return true;
    }));
    EXPECT_EQ(done.load(), 100);
    EXPECT_GE(polls, 1);
    pool.ReturnFrame();
}

} // namespace
