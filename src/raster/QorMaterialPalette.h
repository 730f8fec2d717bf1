#pragma once

#include "core/QorColor.h"

#include <cstdint>
#include <vector>

// The material selector's palette of thumbnails, without a widget: 7 cells a row on a pitch of
// 91 pixels, each a frame around an 89 × 89 preview, drawn into the band 10 pixels inside the
// image's top and bottom and shifted by the scroll offset; the scroll range and steps.
namespace QorMaterialPalette {

inline constexpr int32_t kColumns = 7;
inline constexpr int32_t kPitch = 91;
inline constexpr int32_t kSide = 89;
inline constexpr int32_t kBand = 10;
// What the scroll range holds beyond the rows: the bands above and below them, and black under the
// last row's frame.
inline constexpr int32_t kMargin = 25;

struct Cell {
    int32_t materialId = -1;
    // 89 × 89 pixels, 4 bytes each (blue, green, red, alpha); null draws the frame only.
    const uint8_t* preview = nullptr;
};

// The visible part of a thumbnail, in image pixels, edges included.
struct Area {
    int32_t materialId;
    int32_t left, top, right, bottom;
};

int32_t GetRows(int32_t count);
// kPitch × rows + kMargin: scrolled to the end, the last row shows whole inside the band.
int32_t GetScrollRange(int32_t count);
// r = range − page.
int32_t GetLineStep(int32_t r);
int32_t GetPageStep(int32_t r);
int32_t GetWheelStep(int32_t r);
QorColor GetFrameColour(bool current, bool hovered);

// Black, then every cell's frame and thumbnail clipped to the band; offset is the negated scroll
// position. pixels: width × height, 0xAARRGGBB.
void Draw(uint32_t* pixels, int32_t width, int32_t height, int32_t offset, const std::vector<Cell>& cells,
          int32_t currentId, int32_t hoveredId);
// The thumbnail areas that show in the band, for the tips and the mouse.
std::vector<Area> GetVisibleAreas(int32_t height, int32_t offset, const std::vector<Cell>& cells);

} // namespace QorMaterialPalette
