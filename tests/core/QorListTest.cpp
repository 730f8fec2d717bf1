#include "core/QorList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

// An element that counts its own deletions.
struct Tracked {
    explicit Tracked(int v, int* deletions = nullptr) : value(v), deletions_(deletions) {}
    ~Tracked() {
        if (deletions_ != nullptr)
            ++*deletions_;
    }
    int value;
    int* deletions_;
};

std::vector<int> ListValues(const QorList<Tracked>& list) {
    std::vector<int> values;
    for (int i = 0; i < list.GetCount(); ++i)
        values.push_back(list.GetAt(i) != nullptr ? list.GetAt(i)->value : -999);
    return values;
}

// Three elements a, b, c, owned by the fixture.
class ListOfThree : public testing::Test {
protected:
    void SetUp() override {
        list.Append(&a);
        list.Append(&b);
        list.Append(&c);
    }
    Tracked a{1}, b{2}, c{3};
    QorList<Tracked> list;
};

TEST(QorList, EmptyList) {
    QorList<Tracked> list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.GetCursorIndex(), -1);
    Tracked t(1);
    EXPECT_FALSE(list.Remove(&t, false));
    list.RemoveAll(true);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ListOfThree, OutOfRangeGivesNullAndKeepsCursor) {
    EXPECT_EQ(list.GetAt(1), &b);
    for (int index : {3, -1, 100, -100000}) {
        EXPECT_EQ(list.GetAt(index), nullptr) << index;
        EXPECT_EQ(list.GetCursorIndex(), 1) << index;
    }
    // Out of range can be neither written nor seen by a later access.
    Tracked other(9);
    EXPECT_FALSE(list.SetAt(3, &other));
    EXPECT_FALSE(list.SetAt(-1, &other));
    EXPECT_EQ(list.GetAt(5), nullptr);
    EXPECT_EQ(ListValues(list), (std::vector<int>{1, 2, 3}));
}

TEST_F(ListOfThree, CursorFollowsInOrderAndJumps) {
    EXPECT_EQ(list.GetCursorIndex(), -1);
    EXPECT_EQ(list.GetAt(0), &a);
    EXPECT_EQ(list.GetCursorIndex(), 0);
    EXPECT_EQ(list.GetAt(1), &b);
    EXPECT_EQ(list.GetAt(2), &c);
    EXPECT_EQ(list.GetAt(2), &c);
    EXPECT_EQ(list.GetCursorIndex(), 2);
    // Backwards walks from the head and still lands on the right element.
    EXPECT_EQ(list.GetAt(1), &b);
    EXPECT_EQ(list.GetCursorIndex(), 1);
    EXPECT_EQ(list.GetAt(0), &a);
    EXPECT_EQ(list.GetAt(2), &c);
}

TEST_F(ListOfThree, AppendAndPrependResetTheCursor) {
    EXPECT_EQ(list.GetAt(2), &c);
    Tracked d(4), z(0);
    EXPECT_EQ(list.Append(&d, 77), &d);
    EXPECT_EQ(list.GetCursorIndex(), -1);
    EXPECT_EQ(list.GetAt(3), &d);
    list.Prepend(&z);
    EXPECT_EQ(list.GetCursorIndex(), -1);
    EXPECT_EQ(list.GetAt(3), &c);
    EXPECT_EQ(ListValues(list), (std::vector<int>{0, 1, 2, 3, 4}));
}

// The last element is reached at once from anywhere, and the walk goes on from it; after a removal
// at the tail, the new last one is the one reached.
TEST_F(ListOfThree, LastElementAfterChangesIsTheTail) {
    Tracked d(4);
    list.Append(&d);
    EXPECT_EQ(list.GetAt(3), &d);
    EXPECT_EQ(list.GetCursorIndex(), 3);
    EXPECT_EQ(list.GetAt(4), nullptr);
    EXPECT_TRUE(list.Remove(&d, false));
    EXPECT_EQ(list.GetAt(2), &c);
    list.Prepend(&d);
    EXPECT_EQ(list.GetAt(3), &c);
    EXPECT_EQ(list.GetAt(0), &d);
    EXPECT_EQ(list.GetAt(1), &a);
    EXPECT_TRUE(list.Remove(&c, false));
    EXPECT_EQ(list.GetAt(2), &b);
    EXPECT_EQ(ListValues(list), (std::vector<int>{4, 1, 2}));
}

TEST(QorList, PrependToEmptySetsTail) {
    QorList<Tracked> list;
    Tracked a(1), b(2);
    list.Prepend(&a);
    list.Append(&b);
    EXPECT_EQ(ListValues(list), (std::vector<int>{1, 2}));
}

TEST_F(ListOfThree, SetAtReplacesInPlace) {
    Tracked x(9);
    EXPECT_TRUE(list.SetAt(1, &x));
    EXPECT_EQ(ListValues(list), (std::vector<int>{1, 9, 3}));
    EXPECT_EQ(b.value, 2);
}

TEST(QorList, RemoveEveryOccurrenceAtHeadAndTail) {
    QorList<Tracked> list;
    Tracked a(1), b(2), c(3), d(4);
    list.Append(&a);
    list.Append(&b);
    list.Append(&c);
    list.Append(&a);
    EXPECT_EQ(list.GetAt(3), &a);
    EXPECT_TRUE(list.Remove(&a, false));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCursorIndex(), -1);
    EXPECT_EQ(ListValues(list), (std::vector<int>{2, 3}));
    // The tail moved to c: appending goes after it.
    list.Append(&d);
    EXPECT_EQ(ListValues(list), (std::vector<int>{2, 3, 4}));
}

TEST(QorList, RemoveLeavesEqualValuesAlone) {
    QorList<Tracked> list;
    Tracked a(1), twin(1);
    list.Append(&a);
    list.Append(&twin);
    list.Append(&a);
    EXPECT_TRUE(list.Remove(&a, false));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), &twin);
}

TEST_F(ListOfThree, RemoveOfAbsentPointerChangesNothingButTheCursor) {
    EXPECT_EQ(list.GetAt(1), &b);
    Tracked absent(5);
    EXPECT_FALSE(list.Remove(&absent, true));
    EXPECT_EQ(list.GetCursorIndex(), -1);
    EXPECT_EQ(ListValues(list), (std::vector<int>{1, 2, 3}));
}

TEST(QorList, RemoveDownToOneAndToNone) {
    QorList<Tracked> list;
    Tracked a(1), b(2);
    list.Append(&a);
    list.Append(&b);
    EXPECT_TRUE(list.Remove(&a, false));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), &b);
    list.Append(&a);
    EXPECT_EQ(ListValues(list), (std::vector<int>{2, 1}));
    EXPECT_TRUE(list.Remove(&a, false));
    EXPECT_TRUE(list.Remove(&b, false));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
    // Head and tail are both gone: the list builds up again from nothing.
    list.Append(&b);
    list.Prepend(&a);
    EXPECT_EQ(ListValues(list), (std::vector<int>{1, 2}));
}

TEST(QorList, RemoveNullNodes) {
    QorList<Tracked> list;
    Tracked a(1);
    list.Append(nullptr);
    list.Append(&a);
    list.Append(nullptr);
    EXPECT_TRUE(list.Remove(nullptr, true));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), &a);
}

// Deleting a pointer that the list held twice must delete it once.
TEST(QorList, DuplicateOwnedElementIsDeletedOnce) {
    int deletions = 0;
    {
        QorList<Tracked> list;
        Tracked* twice = new Tracked(1, &deletions);
        list.Append(twice);
        list.Append(new Tracked(2, &deletions));
        list.Append(twice);
        EXPECT_TRUE(list.Remove(twice, true));
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(list.GetCount(), 1);
        list.RemoveAll(true);
        EXPECT_EQ(deletions, 2);
    }
    {
        QorList<Tracked> list;
        Tracked* twice = new Tracked(1, &deletions);
        list.Append(twice);
        list.Append(nullptr);
        list.Prepend(twice);
        list.RemoveAll(true);
        EXPECT_EQ(deletions, 3);
        EXPECT_EQ(list.GetCount(), 0);
    }
}

// Duplicates scattered through a long list (seeded order) meet when the list is taken down: each
// element goes once, however far apart its copies stood.
TEST(QorList, ScatteredDuplicatesAreDeletedOnceEach) {
    for (const int count : {1, 2, 7, 1000}) {
        int deletions = 0;
        std::vector<Tracked*> order;
        for (int i = 0; i < count; ++i)
            for (int copy = 0; copy < 1 + i % 3; ++copy)
                order.push_back(new Tracked(i, &deletions));
        // Copies of one element: every later copy of element i stands for the first.
        for (size_t k = 1; k < order.size(); ++k)
            if (order[k]->value == order[k - 1]->value) {
                delete order[k];
                order[k] = order[k - 1];
            }
        deletions = 0;
        std::mt19937 random(static_cast<uint32_t>(count));
        std::shuffle(order.begin(), order.end(), random);
        QorList<Tracked> list;
        for (Tracked* element : order)
            list.Append(element);
        list.Append(nullptr);
        list.RemoveAll(true);
        EXPECT_EQ(deletions, count) << count << " elements";
        EXPECT_EQ(list.GetCount(), 0);
    }
}

// TakeAll hands every element over in list order, with the list already empty.
TEST(QorList, TakeAllHandsOverInOrderFromAnEmptyList) {
    Tracked a{1}, b{2};
    QorList<Tracked> list;
    list.Append(&a);
    list.Append(&b);
    list.Append(&a);
    std::vector<int> taken;
    list.TakeAll([&](Tracked* element) {
        EXPECT_EQ(list.GetCount(), 0);
        taken.push_back(element->value);
    });
    EXPECT_EQ(taken, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(list.GetAt(0), nullptr);
}

TEST(QorList, DestructorLeavesElementsRemoveAllDeletes) {
    int deletions = 0;
    Tracked* kept = new Tracked(1, &deletions);
    {
        QorList<Tracked> list;
        list.Append(kept);
    }
    EXPECT_EQ(deletions, 0);
    delete kept;
    EXPECT_EQ(deletions, 1);

    QorList<Tracked> list;
    Tracked* second = list.Append(new Tracked(2, &deletions));
    list.RemoveAll(false);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(second->value, 2);
    delete second;
    EXPECT_EQ(deletions, 2);

    list.Append(new Tracked(4, &deletions));
    list.Append(new Tracked(5, &deletions));
    list.RemoveAll(true);
    EXPECT_EQ(deletions, 4);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
}

// An element whose destructor looks at the list finds it already consistent.
TEST(QorList, DeletedElementSeesConsistentList) {
    struct Watcher {
        QorList<Watcher>* list;
        int* seenCount;
        ~Watcher() { *seenCount = list->GetCount() + (list->GetAt(0) != nullptr ? 100 : 0); }
    };
    QorList<Watcher> list;
    int seen = -1;
    Watcher* w = new Watcher{&list, &seen};
    list.Append(w);
    list.Remove(w, true);
    EXPECT_EQ(seen, 0);
    seen = -1;
    list.Append(new Watcher{&list, &seen});
    list.RemoveAll(true);
    EXPECT_EQ(seen, 0);
}

// Two readers walking the same list by index: the shared cursor must never hand out a wrong element.
TEST(QorList, ConcurrentReadersByIndex) {
    constexpr int kCount = 2000;
    std::vector<Tracked> storage;
    storage.reserve(kCount);
    QorList<Tracked> list;
    for (int i = 0; i < kCount; ++i) {
        storage.emplace_back(i);
        list.Append(&storage.back(), i);
    }
    std::atomic<int> wrong{0};
    auto walk = [&](int stride) {
        for (int round = 0; round < 5; ++round)
            for (int i = 0; i < kCount; i += stride)
                if (list.GetAt(i) == nullptr || list.GetAt(i)->value != i)
                    ++wrong;
    };
    std::thread first(walk, 1);
    std::thread second(walk, 3);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
