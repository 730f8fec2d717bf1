// The material palette without a widget: its rows and scroll range, the scroll steps, the frame
// colours, the cells drawn into the band and clipped by it, and the thumbnail areas the tips and
// the mouse use.

#include "raster/QorMaterialPalette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

namespace P = QorMaterialPalette;

TEST(MaterialPalette, RowsAndScrollRange) {
    struct Case {
        int32_t materials, rows, range;
    };
    const Case cases[] = {{0, 0, 25}, {1, 1, 116}, {7, 1, 116}, {8, 2, 207}, {14, 2, 207}, {15, 3, 298}};
    for (const Case& c : cases) {
        EXPECT_EQ(P::GetRows(c.materials), c.rows) << c.materials;
        EXPECT_EQ(P::GetScrollRange(c.materials), c.range) << c.materials;
    }
}

TEST(MaterialPalette, StepsHaveTheirFloors) {
    struct Case {
        int32_t r, line, page, wheel;
    };
    const Case cases[] = {{1, 5, 5, 25}, {60, 5, 6, 25}, {400, 20, 40, 26}, {1000, 50, 100, 66}};
    for (const Case& c : cases) {
        EXPECT_EQ(P::GetLineStep(c.r), c.line) << c.r;
        EXPECT_EQ(P::GetPageStep(c.r), c.page) << c.r;
        EXPECT_EQ(P::GetWheelStep(c.r), c.wheel) << c.r;
    }
}

TEST(MaterialPalette, CellsAreDrawnInsideTheBandOnly) {
    constexpr int32_t width = 660;
    constexpr int32_t height = 150;
    std::vector<uint32_t> pixels(width * height, 0x12345678u);
    // A thumbnail of one colour: blue 1, green 2, red 3, alpha 0xFF.
    std::vector<uint8_t> preview(P::kSide * P::kSide * 4);
    for (size_t i = 0; i < preview.size(); i += 4) {
        preview[i] = 1;
        preview[i + 1] = 2;
        preview[i + 2] = 3;
        preview[i + 3] = 0xFF;
    }
    const std::vector<P::Cell> cells = {{10, preview.data()}, {11, preview.data()}, {12, nullptr},
                                        {13, preview.data()}, {14, preview.data()}, {15, preview.data()},
                                        {16, preview.data()}, {17, preview.data()}};
    P::Draw(pixels.data(), width, height, -40, cells, 11, 10);
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; };
    // Row 0 is scrolled 40 up: its top frame line (y = -30) is gone, the band starts black.
    EXPECT_EQ(at(5, 5), 0xFF000000u);
    EXPECT_EQ(at(12 + 45, 9), 0xFF000000u);
    // The thumbnail's visible rows and the side frames of cells 0 (hovered) and 1 (current).
    EXPECT_EQ(at(13 + 10, 10), 0xFF030201u);
    EXPECT_EQ(at(12, 20), 0xFF7FF2A5u);
    EXPECT_EQ(at(91 + 12, 20), 0xFFFFFF00u);
    // The bottom frame of row 0 at y = 100 - 40.
    EXPECT_EQ(at(12 + 30, 60), 0xFF7FF2A5u);
    // Cell 2 has no preview: its frame only, the inside stays black.
    EXPECT_EQ(at(2 * 91 + 12, 30), 0xFF4CB266u);
    EXPECT_EQ(at(2 * 91 + 50, 30), 0xFF000000u);
    // The eighth cell opens row 1 at y = 91 - 40 + 10; the band ends at y = 140.
    EXPECT_EQ(at(12, 61), 0xFF4CB266u);
    EXPECT_EQ(at(13 + 5, 139), 0xFF030201u);
    EXPECT_EQ(at(13 + 5, 140), 0xFF000000u);
}

TEST(MaterialPalette, VisibleAreasFollowTheScroll) {
    const std::vector<P::Cell> cells(9, P::Cell{});
    std::vector<P::Cell> named = cells;
    for (size_t i = 0; i < named.size(); ++i)
        named[i].materialId = static_cast<int32_t>(100 + i);
    const std::vector<P::Area> top = P::GetVisibleAreas(150, 0, named);
    ASSERT_EQ(top.size(), 9u);
    EXPECT_EQ(top[0].materialId, 100);
    EXPECT_EQ(top[0].left, 12);
    EXPECT_EQ(top[0].right, 101);
    EXPECT_EQ(top[0].top, 10);
    EXPECT_EQ(top[7].top, 101);
    // The second row is clipped at the band's end.
    EXPECT_EQ(top[7].bottom, 139);
    // Scrolled by a row: the first row has left the band.
    const std::vector<P::Area> scrolled = P::GetVisibleAreas(150, -100, named);
    ASSERT_EQ(scrolled.size(), 2u);
    EXPECT_EQ(scrolled[0].materialId, 107);
}

} // namespace
