/*
 * Tests a list of pointers that is read by rank, the position among the remaining elements, but
 * removed from by slot, the place Append returned. Removing leaves a hole, so slots stay put while
 * ranks close up. Only compacting moves elements, and it reports each new slot through a callback
 * that the owner must use to update its stored slot. The last test runs random operations beside a
 * plain vector that holds the expected order.
 */
#include "core/QorRankedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Remembers its own slot, since removal needs the slot and not the rank. -1 means not in a list.
struct Item {
    int value = 0;
    int32_t slot = -1;
};

std::vector<int> RankedValues(const QorRankedList<Item>& list) {
    std::vector<int> values;
    // A null within the count is recorded as -999, a value no test item has, so it shows up as a
    // mismatch instead of a crash.
    for (int32_t i = 0; i < list.GetCount(); ++i)
        values.push_back(list.GetAt(i) != nullptr ? list.GetAt(i)->value : -999);
    return values;
}

TEST(QorRankedList, EmptyListHasNothingAtAnyIndexOrSlot) {
    QorRankedList<Item> list;
    EXPECT_EQ(list.GetCount(), 0);
    for (int32_t index : {0, -1, 1, 1000}) {
        EXPECT_EQ(list.GetAt(index), nullptr) << index;
        EXPECT_EQ(list.GetSlot(index), nullptr) << index;
        EXPECT_FALSE(list.RemoveSlot(index)) << index;
    }
}

TEST(QorRankedList, RemovingLeavesTheOthersInOrderAndAHoleCannotBeRemovedTwice) {
    std::vector<Item> items(5);
    QorRankedList<Item> list;
    for (int i = 0; i < 5; ++i) {
        items[static_cast<size_t>(i)].value = i;
        items[static_cast<size_t>(i)].slot = list.Append(&items[static_cast<size_t>(i)]);
    }
    // The values 1, 2 and 4 move up to ranks 0, 1 and 2, so rank 3 no longer exists, although the
    // slots of the remaining items are unchanged.
    EXPECT_TRUE(list.RemoveSlot(items[0].slot));
    EXPECT_TRUE(list.RemoveSlot(items[3].slot));
    EXPECT_FALSE(list.RemoveSlot(items[3].slot));
    EXPECT_EQ(RankedValues(list), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(list.GetAt(3), nullptr);
    // Walking backwards and jumping reach the same elements as the forward walk.
    EXPECT_EQ(list.GetAt(2)->value, 4);
    EXPECT_EQ(list.GetAt(0)->value, 1);
    EXPECT_EQ(list.GetAt(1)->value, 2);
}

TEST(QorRankedList, CompactingKeepsTheOrderAndReportsEveryNewSlot) {
    std::vector<Item> items(10);
    QorRankedList<Item> list;
    for (int i = 0; i < 10; ++i) {
        items[static_cast<size_t>(i)].value = i;
        items[static_cast<size_t>(i)].slot = list.Append(&items[static_cast<size_t>(i)]);
    }
    // Without this update the items would keep their old slots after compacting, and the lookups
    // by slot at the end would fail.
    auto moved = [](Item* item, int32_t slot) { item->slot = slot; };
    for (int i : {0, 2, 4, 6, 8}) {
        list.RemoveSlot(items[static_cast<size_t>(i)].slot);
        // Half holes is not yet sparse.
        EXPECT_FALSE(list.CompactIfSparse(moved));
    }
    // The sixth hole among ten slots tips the balance: the 4 elements left are fewer than the
    // holes, so the list shrinks to 4 slots.
    list.RemoveSlot(items[9].slot);
    EXPECT_TRUE(list.CompactIfSparse(moved));
    EXPECT_EQ(list.GetSlotCount(), 4);
    EXPECT_EQ(RankedValues(list), (std::vector<int>{1, 3, 5, 7}));
    for (int i : {1, 3, 5, 7})
        EXPECT_EQ(list.GetSlot(items[static_cast<size_t>(i)].slot), &items[static_cast<size_t>(i)]);
}

// Seeded random appends, removals, walks and jumps against a plain vector.
TEST(QorRankedList, RandomOperationsMatchAVector) {
    std::mt19937 random(1010);
    // Allocated in full at the start, so the pointers held by the list and the model stay valid.
    std::vector<Item> items(3000);
    std::vector<Item*> model;
    QorRankedList<Item> list;
    auto moved = [](Item* item, int32_t slot) { item->slot = slot; };
    size_t next = 0;
    for (int step = 0; step < 20000; ++step) {
        // 0 to 3 append, 4 to 6 remove, 7 and 8 jump to one rank, 9 walks the whole list. Once the
        // items are used up, 0 to 3 remove as well, and an empty model with nothing left to append
        // falls through to the walk.
        const int action = static_cast<int>(random() % 10);
        if ((action < 4 || model.empty()) && next < items.size()) {
            Item* item = &items[next];
            item->value = static_cast<int>(next++);
            item->slot = list.Append(item);
            model.push_back(item);
        } else if (action < 7 && !model.empty()) {
            const size_t at = random() % model.size();
            // The slot is read from the item, so this also depends on earlier compactions having
            // reported it correctly.
            ASSERT_TRUE(list.RemoveSlot(model[at]->slot));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            list.CompactIfSparse(moved);
            // Limits the space lost to holes. Five elements may stay in ten slots, but with four
            // left the limit is 9, so the list must have been compacted.
            ASSERT_LE(list.GetSlotCount(), 2 * list.GetCount() + 1);
        } else if (action < 9 && !model.empty()) {
            const int32_t at = static_cast<int32_t>(random() % model.size());
            ASSERT_EQ(list.GetAt(at), model[static_cast<size_t>(at)]) << "step " << step;
        } else {
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(list.GetAt(static_cast<int32_t>(i)), model[i]) << "step " << step;
        }
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(model.size()));
    }
    std::vector<Item*> walked;
    list.ForEach([&walked](Item* item) { walked.push_back(item); });
    EXPECT_EQ(walked, model);
}

} // namespace
