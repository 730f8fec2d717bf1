/*
 * Checks loops that are cut into blocks and shared among threads, by recording what the loop
 * bodies see. Visits turns one loop into a visit count for each element, which several tests
 * compare with a list of ones. A chosen thread count would carry over into the next test, so tests
 * that choose one hold a ThreadCountGuard, or set it back to 0 themselves. The last test compares
 * the two in-order listings with lists built by a plain loop.
 */
#include "platform/QorParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// Restores the machine's thread count after a test that chose one.
struct ThreadCountGuard {
    // Zero selects the default count again. Being a destructor, this also runs when a failed
    // ASSERT leaves the test early.
    ~ThreadCountGuard() { QorParallel::SetThreadCount(0); }
};

// Counts how often each element was handed to the body.
std::vector<int> Visits(size_t count, size_t grain) {
    // Blocks may run on different threads, so the counters are atomic: with plain ints a lost
    // increment could hide an element visited twice. make_unique starts them all at zero.
    auto visits = std::make_unique<std::atomic<int>[]>(count);
    QorParallel::For(count, grain, [&](size_t begin, size_t end) {
        EXPECT_LT(begin, end);
        EXPECT_LE(end, count);
        for (size_t i = begin; i < end; ++i)
            visits[i].fetch_add(1);
    });
    std::vector<int> result(count);
    for (size_t i = 0; i < count; ++i)
        result[i] = visits[i].load();
    return result;
}

TEST(QorParallelForTest, EveryElementIsVisitedOnceWhateverTheThreadsAndGrain) {
    ThreadCountGuard guard;
    struct Case {
        size_t count;
        size_t grain;
    };
    // The pairs sit at the edges: a grain of 0, a count equal to the grain, one element more than
    // the grain, and a count that does not divide evenly (1,000,003 is 244 times 4096 with 579
    // left over).
    const Case cases[] = {{1, 1}, {7, 0}, {100, 100}, {101, 100}, {1000, 1}, {1'000'003, 4096}};
    for (const int32_t threads : {1, 2, 3, 8, 32}) {
        QorParallel::SetThreadCount(threads);
        // The count is reported as it was set, even where 32 is more than the machine has
        // processors.
        EXPECT_EQ(QorParallel::ThreadCount(), threads);
        for (const Case& c : cases) {
            const std::vector<int> visits = Visits(c.count, c.grain);
            for (size_t i = 0; i < c.count; ++i)
                ASSERT_EQ(visits[i], 1) << "threads " << threads << ", count " << c.count << ", element " << i;
        }
    }
    QorParallel::For(0, 1, [](size_t, size_t) { FAIL() << "an empty loop calls nothing"; });
}

TEST(QorParallelForTest, ShortLoopsAndLoopsInsideLoopsRunOnTheCallingThread) {
    ThreadCountGuard guard;
    QorParallel::SetThreadCount(8);
    const std::thread::id caller = std::this_thread::get_id();
    int calls = 0;
    // A count no larger than the grain stays one block, so calls may be a plain int: only the
    // calling thread touches it.
    QorParallel::For(50, 50, [&](size_t begin, size_t end) {
        ++calls;
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(begin, 0u);
        EXPECT_EQ(end, 50u);
    });
    EXPECT_EQ(calls, 1);

    std::atomic<int> innerWhole{0};
    std::atomic<int> innerOther{0};
    std::atomic<int> outerCalls{0};
    // The outer loop does split, and each of its blocks starts an inner loop that could split too.
    // Inside a block the inner loop must instead make a single call for 0 to 1000 on the thread it
    // is already on.
    QorParallel::For(64, 1, [&](size_t, size_t) {
        outerCalls.fetch_add(1);
        const std::thread::id outer = std::this_thread::get_id();
        QorParallel::For(1000, 1, [&](size_t begin, size_t end) {
            if (begin == 0 && end == 1000)
                innerWhole.fetch_add(1);
            if (std::this_thread::get_id() != outer)
                innerOther.fetch_add(1);
        });
    });
    EXPECT_GT(outerCalls.load(), 1);
    // One whole-range inner call for each outer block, so no inner loop was cut up or skipped.
    EXPECT_EQ(innerWhole.load(), outerCalls.load());
    EXPECT_EQ(innerOther.load(), 0);
}

TEST(QorParallelForTest, AThrowingBlockIsRethrownAfterTheOthersRan) {
    ThreadCountGuard guard;
    QorParallel::SetThreadCount(4);
    std::atomic<size_t> done{0};
    std::atomic<size_t> failed{0};
    EXPECT_THROW(QorParallel::For(10'000, 10,
                                  [&](size_t begin, size_t end) {
                                      if (begin == 0) {
                                          // Where the first block ends is up to the loop, so its
                                          // size is noted here and the expected total is worked
                                          // out from it.
                                          failed.store(end - begin);
                                          throw std::runtime_error("first block fails");
                                      }
                                      done.fetch_add(end - begin);
                                  }),
                 std::runtime_error);
    // Cut into several blocks, all but the first ran.
    EXPECT_GT(failed.load(), 0u);
    // Below 2500 elements, the first block is less than an even share for four threads, so there
    // was other work left to run after the throw.
    EXPECT_LT(failed.load(), 10'000u / 4);
    // If the first block held 100 elements, done must be 9900. The bodies use this test's locals,
    // so For may not return before the last block has ended.
    EXPECT_EQ(done.load(), 10'000u - failed.load());
    // The pool is usable again afterwards.
    EXPECT_EQ(Visits(5000, 7), std::vector<int>(5000, 1));
}

TEST(QorParallelForTest, LoopsFromSeveralThreadsAtOnceAllFinish) {
    ThreadCountGuard guard;
    QorParallel::SetThreadCount(4);
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            // Four callers with 50 rounds each make 200 loops that compete for the same threads. A
            // block lost or run twice shows up as a list that is not all ones.
            for (int round = 0; round < 50; ++round)
                if (Visits(2000, 16) != std::vector<int>(2000, 1))
                    wrong.fetch_add(1);
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(QorParallelForTest, TheDefaultCountIsTheProcessorsTheProcessMayRunOn) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    // Choosing 3 first shows that 0 really brings the default back, rather than leaving a count
    // that was never changed.
    QorParallel::SetThreadCount(3);
    QorParallel::SetThreadCount(0);
    EXPECT_EQ(QorParallel::ThreadCount(), CPU_COUNT(&set));
}

// The two in-order listings give what one pass in index order gives, for any count against the
// block size, on one thread and on eight: ListInOrder (several entries per index, or none) and
// CompactInOrder (each kept index at its place, the size asked for once).
TEST(QorParallelForTest, InOrderListsEqualOnePassWhateverTheThreadsAndBlocks) {
    ThreadCountGuard guard;
    // With a 64-bit size_t the factor leaves 5 when divided by 7, so indices 0, 3 and 6 of every
    // seven are kept. Each block then holds both kept and dropped indices.
    auto keep = [](size_t i) { return (i * 2654435761u) % 7 < 3; };
    for (const int threads : {1, 8}) {
        QorParallel::SetThreadCount(threads);
        // With blocks of 64 these are no block, one block just short, exactly full, one element
        // over, and many blocks.
        for (const size_t count : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{10'000}}) {
            SCOPED_TRACE(testing::Message() << count << " on " << threads);
            std::vector<int32_t> expected, twice;
            for (size_t i = 0; i < count; ++i)
                if (keep(i)) {
                    expected.push_back(static_cast<int32_t>(i));
                    twice.push_back(static_cast<int32_t>(i));
                    twice.push_back(-static_cast<int32_t>(i));
                }
            std::vector<std::vector<int32_t>> blocks;
            std::vector<int32_t> listed;
            // Each kept index adds itself and its negative, so the list starts 0, 0, 3, -3, 6, -6.
            // Pairs split up or blocks joined out of order would change it.
            QorParallel::ListInOrder(count, 64, blocks, listed, [&](size_t i, std::vector<int32_t>& out) {
                if (keep(i)) {
                    out.push_back(static_cast<int32_t>(i));
                    out.push_back(-static_cast<int32_t>(i));
                }
            });
            EXPECT_EQ(listed, twice);
            std::vector<int32_t> offsets, compact;
            int sized = 0;
            QorParallel::CompactInOrder(
                count, 64, offsets, keep,
                [&](size_t n) {
                    ++sized;
                    // The list must have its size before any index is placed, as the last callback
                    // writes straight to compact[at]. The filler -1 is no valid index, so a place
                    // left unwritten shows.
                    compact.assign(n, -1);
                },
                [&](size_t i, size_t at) { compact[at] = static_cast<int32_t>(i); });
            // Asked once even when the count is 0 and nothing is kept.
            EXPECT_EQ(sized, 1);
            EXPECT_EQ(compact, expected);
        }
    }
}

} // namespace
