/*
 * Lets guarded bodies throw and checks what reaches the crash handler: the thread's whole name and
 * the exception's text. The handler appends to a shared list under a lock, since it may run on a
 * worker thread, and the list is checked once Join and the direct calls are over.
 */
#include "platform/QorWorkerThreads.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Reported {
    std::string thread;
    std::string what;
};

std::mutex reportedLock;
std::vector<Reported> reported;

TEST(QorWorkerThreadsTest, AFailingBodyIsReportedWithItsThreadName) {
    QorWorkerThreads::SetCrashHandler([](const std::string& thread, const std::string& what) {
        std::lock_guard<std::mutex> lock(reportedLock);
        reported.push_back({thread, what});
    });
    QorThread thread;
    std::string seenName;
    ASSERT_TRUE(QorWorkerThreads::StartGuarded(thread, QorWorkerThreads::kRenderThread, [&] {
        seenName = QorThread::GetCurrentName();
        throw std::runtime_error("render failed");
    }));
    thread.Join();
    // An int has no what() to quote, so the fixed text "unknown exception" is expected.
    QorWorkerThreads::RunGuarded(QorWorkerThreads::kPreviewThread, [] { throw 7; });
    QorWorkerThreads::RunGuarded(QorWorkerThreads::kTextureThread, [] {});
    QorWorkerThreads::SetCrashHandler(nullptr);
    // Without a handler a failure still ends only the body.
    QorWorkerThreads::RunGuarded(QorWorkerThreads::kTextureThread, [] { throw std::logic_error("x"); });

    // Four bodies ran but two entries are expected: one returned normally, and the last threw
    // after the handler was cleared.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].thread, "Vantor Render Thread");
    EXPECT_EQ(reported[0].what, "render failed");
    EXPECT_EQ(reported[1].thread, "Vantor Preview Thread");
    EXPECT_EQ(reported[1].what, "unknown exception");
    // Linux keeps 15 characters of a thread's name.
    EXPECT_EQ(seenName, std::string("Vantor Render Thread").substr(0, 15));
}

} // namespace
