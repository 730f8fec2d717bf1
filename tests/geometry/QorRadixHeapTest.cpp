/*
 * Checks a priority queue that pairs a double key with an int32_t value and hands the pairs back
 * least key first. The tests push only keys at or above the last one popped, unless Clear comes
 * between. Push, Pop, Clear and PeekAhead are each judged by what later pops return.
 */
#include "geometry/QorRadixHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

TEST(QorRadixHeap, PopsInAscendingOrderAsAShortestPathSearchPushes) {
    // Each pop pushes a few keys at or above it, as relaxing the edges of a settled vertex does;
    // small and repeated lengths give ties, zero lengths the rings.
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> fanOut(0, 3);
    std::uniform_int_distribution<int> choice(0, 9);
    std::uniform_real_distribution<double> length(0.0, 2.5);
    QorRadixHeap heap;
    std::vector<std::pair<double, int32_t>> pushed;
    for (int32_t v = 0; v < 5; ++v) {
        heap.Push(0.0, v);
        pushed.push_back({0.0, v});
    }
    std::vector<std::pair<double, int32_t>> popped;
    int32_t next = 5;
    double last = 0.0;
    // At most 20000 values are ever pushed, so the bound on popped only ends the loop for a heap
    // that invents entries; the IsEmpty check below then fails.
    while (!heap.IsEmpty() && popped.size() < 20000) {
        const auto [key, value] = heap.Pop();
        ASSERT_GE(key, last);
        last = key;
        popped.push_back({key, value});
        for (int n = fanOut(random); n > 0 && next < 20000; --n, ++next) {
            const int c = choice(random);
            const double added = key + (c == 0 ? 0.0 : c == 1 ? 0.25 : length(random));
            heap.Push(added, next);
            pushed.push_back({added, next});
        }
    }
    EXPECT_TRUE(heap.IsEmpty());
    EXPECT_EQ(heap.GetSize(), 0u);
    // Pops of equal keys may come in another order than their pushes, so both lists are sorted and
    // compared as multisets, with keys exactly equal.
    std::sort(pushed.begin(), pushed.end());
    std::sort(popped.begin(), popped.end());
    EXPECT_EQ(popped, pushed);
}

TEST(QorRadixHeap, ClearStartsAgainFromZero) {
    QorRadixHeap heap;
    heap.Push(4.0, 1);
    heap.Push(2.0, 2);
    EXPECT_EQ(heap.GetSize(), 2u);
    EXPECT_EQ(heap.Pop(), (std::pair<double, int32_t>{2.0, 2}));
    // The 4.0 is still inside and 2.0 was the last key popped, so Clear must drop the one and
    // forget the other before 1.0 and 0.5 may be pushed.
    heap.Clear();
    EXPECT_TRUE(heap.IsEmpty());
    heap.Push(1.0, 3);
    heap.Push(0.5, 4);
    EXPECT_EQ(heap.Pop(), (std::pair<double, int32_t>{0.5, 4}));
    EXPECT_EQ(heap.Pop(), (std::pair<double, int32_t>{1.0, 3}));
}

TEST(QorRadixHeap, PeekAheadNamesTheComingPopsOfTheLeastKey) {
    QorRadixHeap heap;
    EXPECT_EQ(heap.PeekAhead(0), -1);
    for (int32_t v = 0; v < 4; ++v)
        heap.Push(1.5, 10 + v);
    heap.Push(3.0, 99);
    // Nothing sits at the last key popped (0) yet: the first pop moves the 1.5s down.
    EXPECT_EQ(heap.PeekAhead(0), -1);
    heap.Pop();
    std::vector<int32_t> peeked;
    // Values pushed here are never negative, which lets -1 end the walk.
    for (size_t k = 0; heap.PeekAhead(k) >= 0; ++k)
        peeked.push_back(heap.PeekAhead(k));
    ASSERT_EQ(peeked.size(), 3u);
    for (const int32_t value : peeked)
        EXPECT_EQ(heap.Pop().second, value);
    // The 3.0 is still inside, but the last key popped is 1.5, and only entries at that key are
    // named.
    EXPECT_EQ(heap.PeekAhead(0), -1);
    EXPECT_EQ(heap.Pop(), (std::pair<double, int32_t>{3.0, 99}));
}
