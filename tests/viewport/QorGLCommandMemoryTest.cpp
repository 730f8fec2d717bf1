#include "viewport/QorGLCommandMemory.h"

#include "platform/QorSanitizedHeap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <future>
#include <thread>

// The draw commands' blocks are kept per thread, so that a frame takes no lock per command: a block
// comes back to the thread that gives it, is handed out again there, and never to another thread
// meanwhile. Under a sanitizer every block is the heap's and nothing is kept.
TEST(QorGLCommandMemory, BlocksAreKeptByTheThreadThatGivesThemBack) {
#ifdef QOR_SANITIZED_HEAP
    GTEST_SKIP() << "every block comes from the heap under a sanitizer";
#else
    for (const std::size_t size : {std::size_t{8}, std::size_t{96}, std::size_t{200}, std::size_t{512}}) {
        SCOPED_TRACE(size);
        // Given back on the same thread: the next take of the size has it again.
        void* own = QorGLCommandMemory::Take(size);
        QorGLCommandMemory::Give(own, size);
        void* again = QorGLCommandMemory::Take(size);
        EXPECT_EQ(again, own);

        // Given back on another thread: this thread's next take does not have it, that thread's does.
        std::promise<void> given, taken;
        void* tookThere = nullptr;
        std::thread other([&] {
            QorGLCommandMemory::Give(again, size);
            given.set_value();
            taken.get_future().wait();
            tookThere = QorGLCommandMemory::Take(size);
        });
        given.get_future().wait();
        void* here = QorGLCommandMemory::Take(size);
        taken.set_value();
        other.join();
        EXPECT_NE(here, again);
        EXPECT_EQ(tookThere, again);
        QorGLCommandMemory::Give(here, size);
        QorGLCommandMemory::Give(tookThere, size);
    }
#endif
}
