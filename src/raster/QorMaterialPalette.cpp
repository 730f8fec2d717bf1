/*
 * Paints a scrollable grid of material thumbnails into the caller's pixel buffer and works out
 * which parts of it show. Draw and GetVisibleAreas each derive a cell's place from its index, with
 * the same insets of 12 and 10 pixels, so a layout change in one must be repeated in the other.
 * Nothing is kept between calls.
 */
#include "raster/QorMaterialPalette.h"

#include <algorithm>

namespace {

// Clamps before scaling and cuts off the fraction, so 0.5 becomes 127 and a component above 1
// cannot spill into its neighbour.
uint32_t PackArgb(const QorColor& c) {
    const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

} // namespace

// Rounds up and counts a negative count as 0: 8 cells give (8 + 6) / 7 = 2 rows.
int32_t QorMaterialPalette::GetRows(int32_t count) {
    return (std::max(count, 0) + kColumns - 1) / kColumns;
}

int32_t QorMaterialPalette::GetScrollRange(int32_t count) {
    return kPitch * GetRows(count) + kMargin;
}

// The lower bounds of the three steps keep scrolling alive when r is small: r = 40 gives 2 here,
// raised to 5.
int32_t QorMaterialPalette::GetLineStep(int32_t r) {
    return std::max(r / 20, 5);
}

int32_t QorMaterialPalette::GetPageStep(int32_t r) {
    return std::max(r / 10, 5);
}

int32_t QorMaterialPalette::GetWheelStep(int32_t r) {
    return std::max(r / 15, 25);
}

QorColor QorMaterialPalette::GetFrameColour(bool current, bool hovered) {
    if (current && hovered)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    if (current)
        return {1.0f, 1.0f, 0.0f, 1.0f};
    if (hovered)
        return {0.5f, 0.95f, 0.65f, 1.0f};
    return {0.3f, 0.7f, 0.4f, 1.0f};
}

void QorMaterialPalette::Draw(uint32_t* pixels, int32_t width, int32_t height, int32_t offset,
                              const std::vector<Cell>& cells, int32_t currentId, int32_t hoveredId) {
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    std::fill(pixels, pixels + static_cast<size_t>(width) * height, 0xFF000000u);
    const int32_t bandTop = kBand;
    const int32_t bandBottom = height - kBand; // exclusive
    const auto put = [&](int32_t x, int32_t y, uint32_t c) {
        if (x >= 0 && x < width && y >= bandTop && y < bandBottom && y >= 0 && y < height)
            pixels[static_cast<size_t>(y) * width + x] = c;
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        const int32_t column = static_cast<int32_t>(i) % kColumns;
        const int32_t row = static_cast<int32_t>(i) / kColumns;
        // Cell 8 has column 1 and row 1, so its frame runs from x 103 to 193. Cell 0's frame ends
        // at 102 where cell 1's starts at 103: neighbours touch without sharing a pixel.
        const int32_t left = kPitch * column + 12;
        const int32_t right = kPitch * column + 102;
        const int32_t top = kPitch * row + offset + 10;
        const int32_t bottom = kPitch * row + offset + 100;
        if (bottom < bandTop || top >= bandBottom)
            continue;
        const Cell& cell = cells[i];
        // The tests for negative ids keep a cell with the default id -1 from lighting up when
        // nothing is current or hovered.
        const uint32_t frame = PackArgb(GetFrameColour(cell.materialId == currentId && currentId >= 0,
                                                       cell.materialId == hoveredId && hoveredId >= 0));
        for (int32_t x = left; x <= right; ++x) {
            put(x, top, frame);
            put(x, bottom, frame);
        }
        for (int32_t y = top; y <= bottom; ++y) {
            put(left, y, frame);
            put(right, y, frame);
        }
        if (cell.preview == nullptr)
            continue;
        for (int32_t y = 0; y < kSide; ++y) {
            const int32_t py = top + 1 + y;
            if (py < bandTop || py >= bandBottom)
                continue;
            for (int32_t x = 0; x < kSide; ++x) {
                const uint8_t* p = cell.preview + static_cast<size_t>(y * kSide + x) * 4;
                put(left + 1 + x, py,
                    static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                        static_cast<uint32_t>(p[1]) << 8 | p[0]);
            }
        }
    }
}

std::vector<QorMaterialPalette::Area> QorMaterialPalette::GetVisibleAreas(int32_t height, int32_t offset,
                                                                          const std::vector<Cell>& cells) {
    std::vector<Area> areas;
    // Inclusive here, while Draw's bandBottom is exclusive: a height of 200 gives 189 here and 190
    // there.
    const int32_t bandBottom = height - kBand - 1;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int32_t column = static_cast<int32_t>(i) % kColumns;
        const int32_t row = static_cast<int32_t>(i) / kColumns;
        const int32_t top = kPitch * row + offset + 10;
        const int32_t bottom = top + kSide;
        if (bottom < kBand || top > bandBottom)
            continue;
        const int32_t left = kPitch * column + 12;
        // Clipped to the band: row 0 at offset -50 spans -40 to 49 and is reported as 10 to 49.
        areas.push_back({cells[i].materialId, left, std::max(top, kBand), left + kSide, std::min(bottom, bandBottom)});
    }
    return areas;
}
