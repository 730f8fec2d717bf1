// The tree's median selection leaves the points in the order the first median-of-three quickselect
// left them: the tree built on that order decides the order of a radius search, and so the welded
// rings that scene files store.

#include "geometry/QorKdTree.h"
#include "geometry/QorKdTreeSelect.h"
#include "geometry/QorKdTreeSelectParallel.h"
#include "geometry/OracleQuickselect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// The selection as first written, kept as the oracle.
void OracleQuickselect(std::vector<std::pair<double, int>>& a, int32_t l, int32_t r, int32_t k) {
    ::OracleQuickselect(
        l, r, k, [&a](int32_t p) { return a[static_cast<size_t>(p)].first; },
        [&a](int32_t x, int32_t y) { std::swap(a[static_cast<size_t>(x)], a[static_cast<size_t>(y)]); });
}

using SelectUnderTest = std::function<void(std::vector<std::pair<double, int>>&, int32_t, int32_t, int32_t)>;

const SelectUnderTest kSelectsUnderTest[] = {
    [](std::vector<std::pair<double, int>>& a, int32_t l, int32_t r, int32_t k) {
        QorKdTreeSelect(
            l, r, k, [&a](int32_t p) { return a[static_cast<size_t>(p)].first; },
            [&a](int32_t x, int32_t y) { std::swap(a[static_cast<size_t>(x)], a[static_cast<size_t>(y)]); });
    },
    [](std::vector<std::pair<double, int>>& a, int32_t l, int32_t r, int32_t k) {
        QorKdTreeSelectGuided(
            l, r, k, [&a](int32_t p) { return a[static_cast<size_t>(p)].first; },
            [&a](int32_t x, int32_t y) { std::swap(a[static_cast<size_t>(x)], a[static_cast<size_t>(y)]); });
    },
    // Every round on the pool, in blocks of a few points: the stops of the two scans fall in one
    // block and in blocks apart.
    [](std::vector<std::pair<double, int>>& a, int32_t l, int32_t r, int32_t k) {
        QorKdTreeSelectParallel(
            l, r, k, [&a](int32_t p) { return a[static_cast<size_t>(p)].first; },
            [&a](int32_t x, int32_t y) { std::swap(a[static_cast<size_t>(x)], a[static_cast<size_t>(y)]); }, 3, 4);
    },
    // The rounds over 600 points or more on the pool, the smaller ones as the plain selection.
    [](std::vector<std::pair<double, int>>& a, int32_t l, int32_t r, int32_t k) {
        QorKdTreeSelectParallel(
            l, r, k, [&a](int32_t p) { return a[static_cast<size_t>(p)].first; },
            [&a](int32_t x, int32_t y) { std::swap(a[static_cast<size_t>(x)], a[static_cast<size_t>(y)]); }, 600, 64);
    },
};
const char* const kSelectUnderTestNames[] = {"select", "guided select", "parallel select, every round",
                                             "parallel select from 600 points"};

struct SelectPattern {
    const char* name;
    // The value at position i of n, with a random source for the noisy ones.
    double (*value)(int i, int n, std::mt19937& random);
};

const SelectPattern kSelectPatterns[] = {
    {"random", [](int, int, std::mt19937& r) { return std::uniform_real_distribution<double>(-1, 1)(r); }},
    {"few values", [](int, int, std::mt19937& r) { return double(std::uniform_int_distribution<int>(0, 3)(r)); }},
    {"all equal", [](int, int, std::mt19937&) { return 0.0; }},
    {"signed zeros", [](int i, int, std::mt19937&) { return i % 3 == 0 ? -0.0 : 0.0; }},
    {"ascending", [](int i, int, std::mt19937&) { return double(i); }},
    {"descending", [](int i, int, std::mt19937&) { return double(-i); }},
    {"organ pipe", [](int i, int n, std::mt19937&) { return double(std::min(i, n - i)); }},
    // A ring of a revolved surface on one axis: a cosine over the turn.
    {"ring", [](int i, int n, std::mt19937&) { return std::cos(2 * M_PI * i / n); }},
    {"pole beside a ring",
     [](int i, int n, std::mt19937&) { return i < n / 2 ? 0.0 : 0.866 * std::sin(4 * M_PI * i / n); }},
    {"ascending with equal runs", [](int i, int, std::mt19937&) { return double(i / 7); }},
    {"descending then equal", [](int i, int n, std::mt19937&) { return i < n / 3 ? double(-i) : -1e9; }},
};

// Every pattern at sizes about the switch to the guided scans, each selection leaves the same
// permutation as the oracle; the median of a whole range and of a part of a larger array.
TEST(QorKdTreeSelect, LeavesThePermutationOfTheFirstQuickselect) {
    for (const SelectPattern& pattern : kSelectPatterns) {
        SCOPED_TRACE(pattern.name);
        for (const int n : {2, 3, 4, 5, 17, 64, 255, 1000, 4099}) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                std::mt19937 random(seed);
                std::vector<std::pair<double, int>> input;
                for (int i = 0; i < n; ++i)
                    input.emplace_back(pattern.value(i, n, random), i);
                // Shuffled pieces of the same values too, after the first seed.
                if (seed > 1)
                    std::shuffle(input.begin() + n / 4, input.begin() + n / 2, random);
                std::uniform_int_distribution<int> anyK(0, n - 1);
                for (const int32_t k : {(n - 1) / 2, anyK(random), 0, n - 1}) {
                    std::vector<std::pair<double, int>> expected = input;
                    OracleQuickselect(expected, 0, n - 1, k);
                    for (size_t s = 0; s < std::size(kSelectsUnderTest); ++s) {
                        std::vector<std::pair<double, int>> got = input;
                        kSelectsUnderTest[s](got, 0, n - 1, k);
                        ASSERT_EQ(got, expected)
                            << kSelectUnderTestNames[s] << ", n " << n << ", k " << k << ", seed " << seed;
                    }
                }
                if (n >= 5) {
                    // A part of the array: the points beyond it stay where they are.
                    const int32_t l = n / 5;
                    const int32_t r = n - 1 - n / 7;
                    const int32_t k = (l + r) / 2;
                    std::vector<std::pair<double, int>> expected = input;
                    OracleQuickselect(expected, l, r, k);
                    for (size_t s = 0; s < std::size(kSelectsUnderTest); ++s) {
                        std::vector<std::pair<double, int>> got = input;
                        kSelectsUnderTest[s](got, l, r, k);
                        ASSERT_EQ(got, expected) << kSelectUnderTestNames[s] << ", part of " << n << ", seed " << seed;
                    }
                }
            }
        }
    }
}

// The tree over a revolved surface's points (a pole of coincident points, a pole of points far
// closer than any weld distance, rings whose coordinates repeat) is the tree the oracle builds:
// the same node, axis and children everywhere.
TEST(QorKdTreeSelect, TreeOverASphereIsTheOraclesTree) {
    for (const int n : {96, 1024, 3000}) {
        SCOPED_TRACE(n);
        std::vector<QorVector> points;
        for (int i = 0; i <= 3; ++i) {
            const double t = i * M_PI / 3;
            for (int j = 0; j <= n; ++j) {
                const double p = j * (2 * M_PI / n);
                points.push_back(QorVector(std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p), 1.0));
            }
        }
        const auto count = static_cast<int32_t>(points.size());
        QorKdTree tree(count);
        for (int32_t i = 0; i < count; ++i)
            tree.Add(&points[static_cast<size_t>(i)], i);
        tree.Build();

        // The oracle's tree: the plain selection on the coordinates, node by node.
        std::vector<int32_t> axis(static_cast<size_t>(count)), below(static_cast<size_t>(count)),
            above(static_cast<size_t>(count));
        std::vector<std::pair<double, int>> entries(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            entries[static_cast<size_t>(i)].second = i;
        std::function<int32_t(int32_t, int32_t, int32_t)> build = [&](int32_t begin, int32_t size, int32_t a) {
            if (size < 1)
                return QorKdTreeNode::kNone;
            std::vector<std::pair<double, int>> part(entries.begin() + begin, entries.begin() + begin + size);
            for (auto& e : part) {
                const QorVector& p = points[static_cast<size_t>(e.second)];
                e.first = a == 0 ? p.x : a == 1 ? p.y : p.z;
            }
            const int32_t k = (size - 1) / 2;
            if (size > 1)
                OracleQuickselect(part, 0, size - 1, k);
            std::copy(part.begin(), part.end(), entries.begin() + begin);
            const int32_t index = part[static_cast<size_t>(k)].second;
            axis[static_cast<size_t>(index)] = a;
            below[static_cast<size_t>(index)] = build(begin, k, (a + 1) % 3);
            above[static_cast<size_t>(index)] = build(begin + k + 1, size - k - 1, (a + 1) % 3);
            return index;
        };
        const int32_t root = build(0, count, 0);
        ASSERT_NE(tree.GetRoot(), nullptr);
        EXPECT_EQ(tree.GetRoot(), tree.GetNode(root));
        for (int32_t i = 0; i < count; ++i) {
            const QorKdTreeNode* node = tree.GetNode(i);
            ASSERT_EQ(node->axis, axis[static_cast<size_t>(i)]) << "node " << i;
            ASSERT_EQ(node->below, below[static_cast<size_t>(i)]) << "node " << i;
            ASSERT_EQ(node->above, above[static_cast<size_t>(i)]) << "node " << i;
        }
    }
}

} // namespace
