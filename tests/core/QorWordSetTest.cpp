// The flat word set against the standard set: seeded random words (a narrow range so many repeat,
// the free-slot marker among them), inserts and lookups agreeing at every step, a reserve, and a clear for reuse.

#include "core/QorWordSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_set>

TEST(WordSet, AgreesWithTheStandardSetOnSeededWordsWithRepeatsAndTheMarkerWord) {
    for (uint32_t seed : {1u, 7u, 2026u}) {
        std::mt19937_64 random(seed);
        QorWordSet set;
        std::unordered_set<uint64_t> reference;
        if (seed == 7u)
            set.Reserve(3000);
        EXPECT_TRUE(set.Empty());
        EXPECT_FALSE(set.Contains(~uint64_t{0}));
        for (int i = 0; i < 20000; ++i) {
            uint64_t word = random() % 5000;
            // Pairs as the mesh operations make them, and the marker word, now and then.
            if (i % 7 == 0)
                word = (word << 32) | (word * 3 + 1);
            if (i % 997 == 0)
                word = ~uint64_t{0};
            ASSERT_EQ(set.Insert(word), reference.insert(word).second) << seed << " " << i;
            const uint64_t probe = random() % 6000;
            ASSERT_EQ(set.Contains(probe), reference.count(probe) != 0) << seed << " " << i;
        }
        EXPECT_EQ(set.Size(), reference.size());
        for (uint64_t word : reference)
            ASSERT_TRUE(set.Contains(word));
        EXPECT_TRUE(set.Contains(~uint64_t{0}));
        // Cleared for the next use: nothing held, the marker word neither, and each word new again.
        set.Clear();
        EXPECT_TRUE(set.Empty());
        EXPECT_FALSE(set.Contains(~uint64_t{0}));
        for (uint64_t word : reference)
            ASSERT_FALSE(set.Contains(word)) << seed;
        for (uint64_t word : reference)
            ASSERT_TRUE(set.Insert(word)) << seed;
        EXPECT_EQ(set.Size(), reference.size());
    }
}
