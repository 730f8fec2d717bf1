#include "scene/QorPolyEdgeTable.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// The plain way: a set of the pairs seen, in the order of first use.
Pairs PlainUnique(const Pairs& added) {
    std::set<std::pair<int32_t, int32_t>> seen;
    Pairs unique;
    for (const auto& [i, j] : added) {
        const std::pair<int32_t, int32_t> edge(std::min(i, j), std::max(i, j));
        if (seen.insert(edge).second)
            unique.push_back(edge);
    }
    return unique;
}

Pairs TableUnique(QorPolyEdgeTable& table, int32_t vertexCount, const Pairs& added) {
    std::vector<QorPolyEdge> edges;
    table.Reset(vertexCount, &edges);
    for (const auto& [i, j] : added)
        table.Add(i, j);
    Pairs unique;
    for (const QorPolyEdge& e : edges) {
        EXPECT_EQ(e.flags, 0u);
        EXPECT_EQ(e.spare, 0);
        unique.emplace_back(e.vertices[0], e.vertices[1]);
    }
    return unique;
}

struct Case {
    const char* name;
    int32_t vertices;
    // Pairs drawn from this many vertices around a moving centre, or anywhere when 0.
    int32_t neighbourhood;
    // Share of pairs at vertex 0, which then has far more edges than its short list holds.
    double fan;
    // Share of ends outside 0 to vertices - 1, as a damaged mesh has.
    double outside;
};

constexpr Case kCases[] = {
    {"local pairs", 2000, 8, 0.0, 0.0},          {"pairs anywhere", 300, 0, 0.0, 0.0},
    {"a fan at vertex 0", 2000, 8, 0.3, 0.0},    {"indices outside the mesh", 500, 8, 0.0, 0.1},
    {"every kind at once", 1000, 16, 0.2, 0.05},
};

} // namespace

// One table reused across cases of different sizes gives the plain set's edges every time.
TEST(QorPolyEdgeTable, GivesThePlainSetsEdgesInOrderOfFirstUse) {
    QorPolyEdgeTable table;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 10; ++seed) {
            std::mt19937 random(seed * 104729);
            std::uniform_real_distribution<double> share(0.0, 1.0);
            std::uniform_int_distribution<int32_t> anywhere(0, c.vertices - 1);
            std::uniform_int_distribution<int32_t> near(-c.neighbourhood, c.neighbourhood);
            std::uniform_int_distribution<int32_t> wild(-3, c.vertices + 3);
            Pairs added;
            for (int n = 0; n < 6000; ++n) {
                const int32_t centre = n * c.vertices / 6000;
                auto end = [&] {
                    if (share(random) < c.outside)
                        return share(random) < 0.5 ? -1 - wild(random) % 3 : c.vertices + wild(random) % 3;
                    return c.neighbourhood == 0 ? anywhere(random)
                                                : std::clamp(centre + near(random), 0, c.vertices - 1);
                };
                const int32_t i = share(random) < c.fan ? 0 : end();
                added.emplace_back(i, end());
            }
            ASSERT_EQ(TableUnique(table, c.vertices, added), PlainUnique(added)) << "seed " << seed;
        }
    }
}

// The pair (-1, -1) packs to the word that marks a free slot; it is still one edge.
TEST(QorPolyEdgeTable, PairOfMinusOnesIsOneEdge) {
    QorPolyEdgeTable table;
    const Pairs added = {{-1, -1}, {0, 1}, {-1, -1}, {1, 0}};
    EXPECT_EQ(TableUnique(table, 2, added), (Pairs{{-1, -1}, {0, 1}}));
}
