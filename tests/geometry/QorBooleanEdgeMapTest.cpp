/*
 * Checks that the edge map keeps a separate list of triangles for each 64-bit key, walked from
 * Find through GetNext until a negative entry, and that growth and reservation leave the lists
 * unchanged.
 */
#include "geometry/QorBooleanEdgeMap.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

std::vector<int32_t> TrianglesOf(const QorBooleanEdgeMap& map, uint64_t key) {
    std::vector<int32_t> out;
    for (int32_t e = map.Find(key); e >= 0; e = map.GetNext(e))
        out.push_back(map.GetTriangle(e));
    return out;
}

} // namespace

TEST(BooleanEdgeMapTest, EmptyAndMissingKeysHaveNoEntries) {
    QorBooleanEdgeMap map;
    EXPECT_EQ(map.Find(0), -1);
    map.Add(5, 1);
    EXPECT_EQ(map.Find(0), -1);
    EXPECT_EQ(map.Find(6), -1);
    // Key 5 was present until here, so the next check shows that Clear really drops entries.
    map.Clear();
    EXPECT_EQ(map.Find(5), -1);
}

TEST(BooleanEdgeMapTest, EachKeyListsItsTrianglesInTheOrderAddedThroughGrowth) {
    // Far more keys than the first table holds, with and without a reservation, keys that share
    // their low and high halves, and key 0.
    for (const size_t reserve : {size_t{0}, size_t{5000}}) {
        QorBooleanEdgeMap map;
        map.Reserve(reserve);
        std::map<uint64_t, std::vector<int32_t>> expected;
        for (int32_t t = 0; t < 20000; ++t) {
            // At t = 0 both halves are 0 and all three keys are 0, so triangle 0 must be listed
            // three times: repeats are kept.
            const auto a = static_cast<uint64_t>(t % 977), b = static_cast<uint64_t>((t * 7) % 1499);
            for (const uint64_t key : {(a << 32) | b, b << 32, a}) {
                map.Add(key, t);
                expected[key].push_back(t);
            }
        }
        for (const auto& [key, triangles] : expected)
            ASSERT_EQ(TrianglesOf(map, key), triangles) << key << " reserve " << reserve;
    }
}
