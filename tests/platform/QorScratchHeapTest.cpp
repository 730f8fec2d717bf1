#include "platform/QorScratchHeap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

namespace {

constexpr size_t kMegabyte = size_t{1} << 20;

} // namespace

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
