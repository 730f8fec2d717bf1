#include "platform/QorRawThreads.h"
#include "platform/QorSanitizedHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct RawThreadsSeen {
    std::atomic<int> runs[QorRawThreads::kMaxThreads] = {};
    std::atomic<long> tids[QorRawThreads::kMaxThreads] = {};
    std::atomic<int> waiting{0};
    int count = 0;
};

// Each index records the thread it ran on, then waits for every other: all run at once.
void RecordRawThread(int index, void* context) {
    auto& seen = *static_cast<RawThreadsSeen*>(context);
    seen.runs[index].fetch_add(1);
    seen.tids[index].store(syscall(SYS_gettid));
    seen.waiting.fetch_add(1);
    while (seen.waiting.load() < seen.count) {
    }
}

size_t ThreadsOfThisProcess() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Every index runs once, each other than the first on a thread of its own alongside the others,
// and no thread is left once Run returns.
TEST(QorRawThreads, EachIndexRunsOnceOnItsOwnThreadAndAllHaveEndedAfterwards) {
#if defined(QOR_SANITIZED_HEAP)
    // A sanitizer keeps state per thread that these threads, sharing the caller's, would corrupt;
    // the program starts them only in the crash child on its own heap, which a sanitizer build has not.
    GTEST_SKIP() << "the sanitizer tracks its own threads";
#endif
    const size_t before = ThreadsOfThisProcess();
    for (int count : {1, 4, 9}) {
        SCOPED_TRACE(count);
        RawThreadsSeen seen;
        seen.count = count;
        EXPECT_EQ(QorRawThreads::Run(count, RecordRawThread, &seen), count);
        std::set<long> tids;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(seen.runs[i].load(), 1) << i;
            tids.insert(seen.tids[i].load());
        }
        EXPECT_EQ(tids.size(), static_cast<size_t>(count));
        EXPECT_EQ(seen.tids[0].load(), syscall(SYS_gettid));
        EXPECT_EQ(ThreadsOfThisProcess(), before);
    }
    EXPECT_GE(QorRawThreads::UsableProcessors(), 1);
}

} // namespace
