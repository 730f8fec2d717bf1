#include "platform/QorClock.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorCrashText.h"
#include "platform/QorCrashThreadNames.h"
#include "platform/QorParallelFor.h"
#include "platform/QorThread.h"
#include "platform/QorWorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <thread>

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

// The crash files name a thread by its whole name, never the 15 characters the system keeps nor the
// name of the thread that created it; the name is forgotten when the thread ends.
TEST(QorThread, CrashFilesKnowTheWholeNameWhileTheThreadLives) {
    for (const char* name :
         {QorWorkerThreads::kRenderThread, QorWorkerThreads::kPreviewThread, QorWorkerThreads::kTextureThread}) {
        QorThread thread;
        std::string published;
        pid_t tid = 0;
        ASSERT_TRUE(QorWorkerThreads::StartGuarded(thread, name, [&] {
            tid = QorCrashText::CurrentTid();
            char read[QorCrashThreadNames::kNameSize] = {};
            if (QorCrashThreadNames::Read(tid, read, sizeof(read)))
                published = read;
        }));
        thread.Join();
        EXPECT_EQ(published, name);
        char after[QorCrashThreadNames::kNameSize] = {};
        EXPECT_FALSE(QorCrashThreadNames::Read(tid, after, sizeof(after))) << name;
    }
}

// A thread a library starts inherits its creator's name with the system: the main thread keeps the
// program's file name there and its own name for the crash files alone, so such a thread never
// passes for the main thread in a dump.
TEST(QorThread, ALibrarysThreadDoesNotInheritTheMainThreadsName) {
    QorCrashCapture::SetThreadName(QorCrashCapture::kMainThreadName);
    std::string inherited;
    std::thread library([&] { inherited = QorThread::GetCurrentName(); });
    library.join();
    EXPECT_EQ(inherited, std::string(program_invocation_short_name).substr(0, 15));
    char read[QorCrashThreadNames::kNameSize] = {};
    ASSERT_TRUE(QorCrashThreadNames::Read(QorCrashText::CurrentTid(), read, sizeof(read)));
    EXPECT_STREQ(read, QorCrashCapture::kMainThreadName);
}

// The pool's threads are numbered workers of their own.
TEST(QorThread, PoolThreadsAreNumberedWorkers) {
    QorParallel::SetThreadCount(4);
    std::mutex lock;
    std::set<std::string> names;
    const pid_t caller = QorCrashText::CurrentTid();
    std::atomic<int> onPool{0};
    // Enough slow blocks that every helper takes some.
    for (int round = 0; round < 50 && onPool.load() == 0; ++round) {
        QorParallel::For(64, 1, [&](size_t, size_t) {
            QorThread::Sleep(2);
            if (QorCrashText::CurrentTid() == caller)
                return;
            char read[QorCrashThreadNames::kNameSize] = {};
            ASSERT_TRUE(QorCrashThreadNames::Read(QorCrashText::CurrentTid(), read, sizeof(read)));
            std::lock_guard<std::mutex> guard(lock);
            names.insert(read);
            ++onPool;
        });
    }
    QorParallel::SetThreadCount(0);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_TRUE(name == "Vantor Worker 1" || name == "Vantor Worker 2" || name == "Vantor Worker 3") << name;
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
