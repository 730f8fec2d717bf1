// The material palette scrolled to the end of its range: at any count of materials and any height
// of the view, every cell of the last row shows whole inside the band, frame and thumbnail drawn.

#include "raster/QorMaterialPalette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

namespace P = QorMaterialPalette;

// Fault: the range counted 90 pixels a row against the 91 the cells are drawn on, so with 1,000
// materials the last row was cut in half and the one before it was the last that showed.
TEST(MaterialPaletteLastRow, ShowsWholeAtTheEndOfTheRangeAtAnyCount) {
    constexpr int32_t kWidth = P::kPitch * P::kColumns + 16;
    std::vector<uint8_t> preview(static_cast<size_t>(P::kSide) * P::kSide * 4, 0x80);
    for (int32_t height : {230, 331, 500}) {
        for (int32_t count : {1, 7, 30, 36, 100, 999, 1000, 1001, 5000}) {
            SCOPED_TRACE(testing::Message() << count << " materials, " << height << " pixels high");
            std::vector<P::Cell> numbered(static_cast<size_t>(count), P::Cell{0, preview.data()});
            for (int32_t i = 0; i < count; ++i)
                numbered[static_cast<size_t>(i)].materialId = i;
            const int32_t r = P::GetScrollRange(count) - height;
            const int32_t offset = r > 0 ? -r : 0;
            const std::vector<P::Area> areas = P::GetVisibleAreas(height, offset, numbered);
            ASSERT_FALSE(areas.empty());
            // The last row's cells are among the visible ones, each its whole side high.
            const int32_t lastRow = (count - 1) / P::kColumns;
            int32_t shown = 0;
            for (const P::Area& area : areas) {
                if (area.materialId / P::kColumns != lastRow)
                    continue;
                ++shown;
                EXPECT_EQ(area.bottom - area.top, P::kSide) << area.materialId;
            }
            EXPECT_EQ(shown, count - lastRow * P::kColumns);
            EXPECT_EQ(areas.back().materialId, count - 1);

            // As drawn: the last cell's bottom frame line is inside the band, below it only black.
            std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * height, 0);
            P::Draw(pixels.data(), kWidth, height, offset, numbered, -1, -1);
            const int32_t column = (count - 1) % P::kColumns;
            const int32_t x = P::kPitch * column + 12 + P::kSide / 2;
            const int32_t frameBottom = P::kPitch * lastRow + offset + 100;
            ASSERT_LT(frameBottom, height - P::kBand);
            EXPECT_NE(pixels[static_cast<size_t>(frameBottom) * kWidth + x], 0xFF000000u);
            EXPECT_EQ(pixels[static_cast<size_t>(frameBottom + 1) * kWidth + x], 0xFF000000u);
        }
    }
}

} // namespace
