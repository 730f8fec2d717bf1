#include "platform/QorScratchHeap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory_resource>
#include <new>
#include <vector>

namespace {

constexpr size_t kMegabyte = size_t{1} << 20;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VANTOR_FAIL_ALLOCATIONS 1
// While set, this thread's every operator new runs out, as a machine out of memory does.
thread_local bool tOutOfMemory = false;
#endif

} // namespace

#if defined(VANTOR_FAIL_ALLOCATIONS)
// Every call passes through unless a test has run this thread out of memory (this whole test
// program shares the replacement). The default operator delete frees with free().
void* operator new(size_t bytes) {
    if (tOutOfMemory)
        throw std::bad_alloc();
    if (void* p = std::malloc(bytes != 0 ? bytes : 1))
        return p;
    throw std::bad_alloc();
}
#endif

// One step's block handed back is the next step's, whole or as the parts it is asked for.
TEST(QorScratchHeap, ABlockHandedBackIsHandedOutAgain) {
    QorScratchHeap heap;
    void* first = heap.allocate(8 * kMegabyte);
    heap.deallocate(first, 8 * kMegabyte);
    void* again = heap.allocate(8 * kMegabyte);
    EXPECT_EQ(again, first);
    heap.deallocate(again, 8 * kMegabyte);
    void* part = heap.allocate(3 * kMegabyte);
    void* rest = heap.allocate(5 * kMegabyte);
    EXPECT_EQ(part, first);
    EXPECT_EQ(rest, static_cast<std::byte*>(first) + 3 * kMegabyte);
    EXPECT_EQ(heap.GetOwnedBytes(), 8 * kMegabyte);
    // Handed back in either order, the parts make the whole block again.
    heap.deallocate(part, 3 * kMegabyte);
    heap.deallocate(rest, 5 * kMegabyte);
    EXPECT_EQ(heap.allocate(8 * kMegabyte), first);
    EXPECT_EQ(heap.GetOwnedBytes(), 8 * kMegabyte);
}

// The smallest part that holds a request serves it, so that a later, larger one still finds the
// large part whole; what none holds comes fresh from the system.
TEST(QorScratchHeap, TheSmallestPartThatHoldsARequestServesIt) {
    QorScratchHeap heap;
    void* large = heap.allocate(16 * kMegabyte);
    void* small = heap.allocate(4 * kMegabyte);
    heap.deallocate(large, 16 * kMegabyte);
    heap.deallocate(small, 4 * kMegabyte);
    EXPECT_EQ(heap.allocate(4 * kMegabyte), small);
    EXPECT_EQ(heap.allocate(16 * kMegabyte), large);
    EXPECT_EQ(heap.GetOwnedBytes(), 20 * kMegabyte);
    EXPECT_NE(heap.allocate(kMegabyte), nullptr);
    EXPECT_EQ(heap.GetOwnedBytes(), 21 * kMegabyte);
}

// Below a megabyte the ordinary heap serves: the scratch keeps only what is worth keeping.
TEST(QorScratchHeap, SmallBlocksComeFromTheOrdinaryHeap) {
    QorScratchHeap heap;
    std::pmr::vector<int32_t> list(1000, 7, &heap);
    EXPECT_EQ(heap.GetOwnedBytes(), 0u);
    std::pmr::vector<int32_t> large(kMegabyte, 7, &heap);
    EXPECT_GE(heap.GetOwnedBytes(), 4 * kMegabyte);
    EXPECT_EQ(large.back(), 7);
}

// Handing parts back runs in destructors, often because memory ran out: it never takes memory,
// however the parts come back (apart, touching, out of order, leaving gaps in several blocks).
TEST(QorScratchHeap, HandingBackTakesNoMemory) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizers own operator new";
#else
    QorScratchHeap heap;
    std::vector<void*> parts;
    for (int block = 0; block < 3; ++block) {
        void* whole = heap.allocate(12 * kMegabyte);
        heap.deallocate(whole, 12 * kMegabyte);
        for (int i = 0; i < 6; ++i)
            parts.push_back(heap.allocate(2 * kMegabyte));
    }
    const size_t owned = heap.GetOwnedBytes();
    tOutOfMemory = true;
    bool ranOut = false;
    try {
        for (size_t i = 0; i < parts.size(); i += 2)
            heap.deallocate(parts[i], 2 * kMegabyte);
        for (size_t i = parts.size() - 1; i < parts.size(); i -= 2)
            heap.deallocate(parts[i], 2 * kMegabyte);
    } catch (const std::bad_alloc&) {
        ranOut = true;
    }
    tOutOfMemory = false;
    EXPECT_FALSE(ranOut);
    // Every block came back whole.
    for (int block = 0; block < 3; ++block)
        EXPECT_NE(heap.allocate(12 * kMegabyte), nullptr);
    EXPECT_EQ(heap.GetOwnedBytes(), owned);
#endif
}
