#include "core/QorReserveMore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Room made before every append (the lists that must not fail halfway do so): the vector grows by
// doubling, and the append that follows never allocates.
TEST(QorReserveMore, RoomBeforeEveryAppendGrowsByDoubling) {
    std::vector<int> items;
    int growths = 0;
    for (int i = 0; i < 100000; ++i) {
        const size_t capacity = items.capacity();
        QorReserveMore(items, 1);
        ASSERT_GE(items.capacity(), items.size() + 1);
        growths += items.capacity() != capacity ? 1 : 0;
        const int* data = items.data();
        items.push_back(i);
        ASSERT_EQ(items.data(), data) << "the append allocated at " << i;
    }
    EXPECT_LE(growths, 18);
}

TEST(QorReserveMore, MakesAtLeastTheRoomAskedAndNothingWhenItIsThere) {
    struct Case {
        size_t size;
        size_t capacity;
        size_t more;
        size_t atLeast;
    };
    for (const Case& c :
         {Case{0, 0, 0, 0}, Case{0, 0, 5, 5}, Case{10, 10, 1000, 1010}, Case{10, 16, 6, 16}, Case{10, 16, 7, 32}}) {
        std::vector<int> items;
        items.reserve(c.capacity);
        items.resize(c.size);
        const size_t before = items.capacity();
        QorReserveMore(items, c.more);
        EXPECT_GE(items.capacity(), c.atLeast) << c.size << " + " << c.more;
        if (c.size + c.more <= before) {
            EXPECT_EQ(items.capacity(), before) << c.size << " + " << c.more;
        }
    }
}

} // namespace
