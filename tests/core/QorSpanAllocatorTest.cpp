/*
 * Checks the span allocator against a slow model that keeps one flag for each slot. One test
 * drives both with the same random calls and compares the offsets, free slots and free runs after
 * each step. The others fix by hand which frees are refused, how growth extends the free tail and
 * what a reset leaves. An allocator starts with no capacity, so a span can be placed only after
 * Grow.
 */
#include "core/QorSpanAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

// The slots one by one: the smallest free run that fits, the lowest of equal ones.
class SlotLine {
public:
    void Grow(int64_t capacity) { used_.resize(static_cast<size_t>(capacity), false); }
    // Gives (first slot, length) for each unbroken free stretch, from low to high. With slots
    // used, free, free, used, free it gives (1, 2) and (4, 1). Allocate relies on this order to
    // settle ties.
    std::vector<std::pair<int64_t, int64_t>> Runs() const {
        std::vector<std::pair<int64_t, int64_t>> runs;
        for (int64_t i = 0; i < static_cast<int64_t>(used_.size());) {
            if (used_[static_cast<size_t>(i)]) {
                ++i;
                continue;
            }
            int64_t j = i;
            while (j < static_cast<int64_t>(used_.size()) && !used_[static_cast<size_t>(j)])
                ++j;
            runs.emplace_back(i, j - i);
            i = j;
        }
        return runs;
    }
    int64_t Allocate(int64_t length) {
        int64_t best = -1;
        int64_t bestLength = 0;
        // The strict comparison keeps the earlier of two equal runs. With free runs of 5 at 0, 3
        // at 10 and 3 at 20, a length of 3 goes to 10.
        for (const auto& [first, runLength] : Runs())
            if (runLength >= length && (best < 0 || runLength < bestLength)) {
                best = first;
                bestLength = runLength;
            }
        for (int64_t i = 0; best >= 0 && i < length; ++i)
            used_[static_cast<size_t>(best + i)] = true;
        return best;
    }
    // Has no bounds check, so callers pass only spans that Allocate returned.
    void Free(int64_t first, int64_t length) {
        for (int64_t i = 0; i < length; ++i)
            used_[static_cast<size_t>(first + i)] = false;
    }
    int64_t FreeSlots() const {
        int64_t n = 0;
        for (const bool used : used_)
            n += used ? 0 : 1;
        return n;
    }

private:
    std::vector<bool> used_;
};

TEST(QorSpanAllocator, PlacesAndFreesAsTheSlotsOneByOneDo) {
    for (const uint32_t seed : {1u, 7u, 42u, 2024u}) {
        std::mt19937 random(seed);
        QorSpanAllocator spans;
        SlotLine line;
        std::vector<std::pair<int64_t, int64_t>> given;
        int64_t capacity = 0;
        for (int step = 0; step < 3000; ++step) {
            const int what = static_cast<int>(random() % 10);
            // Half the draws allocate and four in ten free. The rest grow the line, as does a free
            // drawn while nothing is given out. Before the first growth both sides must answer -1.
            if (what < 5) {
                const auto length = static_cast<int64_t>(1 + random() % 12);
                const int64_t first = spans.Allocate(length);
                ASSERT_EQ(first, line.Allocate(length)) << "seed " << seed << " step " << step;
                if (first >= 0)
                    given.emplace_back(first, length);
            } else if (what < 9 && !given.empty()) {
                const size_t k = random() % given.size();
                spans.Free(given[k].first, given[k].second);
                line.Free(given[k].first, given[k].second);
                // A span leaves the list once freed, so this test frees each one a single time.
                given.erase(given.begin() + static_cast<std::ptrdiff_t>(k));
            } else if (capacity < 400) {
                capacity += static_cast<int64_t>(1 + random() % 40);
                spans.Grow(capacity);
                line.Grow(capacity);
            }
            ASSERT_EQ(spans.GetFreeSlots(), line.FreeSlots()) << "seed " << seed << " step " << step;
            ASSERT_EQ(spans.GetFreeRuns(), static_cast<int64_t>(line.Runs().size()))
                << "seed " << seed << " step " << step;
        }
    }
}

TEST(QorSpanAllocator, SpansNeverGivenOutAreNotFreed) {
    QorSpanAllocator spans;
    spans.Grow(100);
    ASSERT_EQ(spans.Allocate(10), 0);
    ASSERT_EQ(spans.Allocate(10), 10);
    // Leaves two free runs, 0 to 9 and 20 to 99, around the span still held at 10: 90 free slots.
    spans.Free(0, 10);
    const struct {
        const char* what;
        int64_t first;
        int64_t length;
    } refused[] = {
        {"freed twice", 0, 10},         {"overlaps a free run", 5, 10},
        {"ends past the line", 95, 10}, {"starts before the line", -1, 5},
        {"of no length", 12, 0},        {"inside the free tail", 50, 5},
    };
    for (const auto& c : refused) {
        spans.Free(c.first, c.length);
        EXPECT_EQ(spans.GetFreeSlots(), 90) << c.what;
        EXPECT_EQ(spans.GetFreeRuns(), 2) << c.what;
    }
    // Filling the gap must merge both neighbours into one run of 100.
    spans.Free(10, 10);
    EXPECT_EQ(spans.GetFreeSlots(), 100);
    EXPECT_EQ(spans.GetFreeRuns(), 1);
}

TEST(QorSpanAllocator, GrowingJoinsTheFreeTailAndAResetEmptiesTheLine) {
    QorSpanAllocator spans;
    EXPECT_EQ(spans.Allocate(1), -1);
    spans.Grow(8);
    ASSERT_EQ(spans.Allocate(6), 0);
    // Only slots 6 and 7 are free. Growing to 10 stretches that same run to four slots, so the
    // next request for 4 fits at 6.
    EXPECT_EQ(spans.Allocate(4), -1);
    spans.Grow(10);
    EXPECT_EQ(spans.GetFreeRuns(), 1);
    EXPECT_EQ(spans.Allocate(4), 6);
    // A capacity below the present one is ignored.
    spans.Grow(5);
    EXPECT_EQ(spans.GetCapacity(), 10);
    spans.Reset();
    EXPECT_EQ(spans.GetCapacity(), 0);
    EXPECT_EQ(spans.GetFreeSlots(), 0);
    EXPECT_EQ(spans.Allocate(1), -1);
}

} // namespace
