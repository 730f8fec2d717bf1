#pragma once

#include "scene/QorRenderRay.h"

#include <array>
#include <cstdint>

// The render statistics: one array of 64-bit counters shared by the render context and the scene's
// ray tests, which raise their counters by the same indices. The renderer's 43 counters lie at
// 153 .. 195: rays (primary, secondary, shadow), tests (bounding surfaces, render triangles, CSG
// sets, objects, then by surface kind 0 .. 15), hits in the same order.
namespace QorRenderStatistics {

using Counters = std::array<int64_t, QorRenderRay::kStatisticsSize>;

constexpr int kFirst = 153;
constexpr int kCount = 43;
constexpr int kPrimaryRays = 153;
constexpr int kSecondaryRays = 154;
constexpr int kShadowRays = 155;
constexpr int kBoundingTests = QorRenderRay::kCounterVolumeTests;
constexpr int kTriangleTests = 157;
constexpr int kCSGTests = 158;
constexpr int kObjectTests = QorRenderRay::kCounterObjectTests;
constexpr int kKindTests = QorRenderRay::kCounterVolumeHits;
constexpr int kBoundingHits = QorRenderRay::kCounterBoundingHits;
constexpr int kTriangleHits = 177;
constexpr int kCSGHits = 178;
constexpr int kObjectHits = QorRenderRay::kCounterObjectHits;
constexpr int kKindHits = QorRenderRay::kCounterSurfaceHits;
static_assert(kKindHits + 16 == QorRenderRay::kStatisticsSize, "the array ends with the hits by kind");
static_assert(kFirst + kCount == QorRenderRay::kStatisticsSize, "the 43 counters end the array");

// A row of the progress dialog: its caption and the counters of its "Tests" and "Hits" columns
// (-1: the row has no such column; the ray rows show one count).
struct Row {
    const char* caption;
    int tests;
    int hits;
};

constexpr std::array<Row, 13> kRows = {{
    {"Primary", kPrimaryRays, -1},
    {"Secondary", kSecondaryRays, -1},
    {"Shadow", kShadowRays, -1},
    {"Bounding Surfaces", kBoundingTests, kBoundingHits},
    {"Render Triangles", kTriangleTests, kTriangleHits},
    {"CSG Sets", kCSGTests, kCSGHits},
    {"Objects", kObjectTests, kObjectHits},
    {"Polygonal Surfaces", kKindTests + 1, kKindHits + 1},
    {"NURBS Surfaces", kKindTests + 2, kKindHits + 2},
    {"Sphere Surfaces", kKindTests + 3, kKindHits + 3},
    {"Quadric Surfaces", kKindTests + 4, kKindHits + 4},
    {"Torus Surfaces", kKindTests + 5, kKindHits + 5},
    {"H-Fields Surfaces", kKindTests + 6, kKindHits + 6},
}};

} // namespace QorRenderStatistics
