#pragma once

#include "core/QorColor.h"

#include <algorithm>
#include <cstdint>

// The geometry of the texture editor's thumbnail grid: two columns of 105 x 105 thumbnails in
// 107-pixel cells, each in a one-pixel frame, clipped to a band 10 pixels inside the top and the
// bottom of the grid, scrolled by a vertical offset.
namespace QorTextureGrid {

constexpr int32_t kImage = 105;
constexpr int32_t kFrame = 106;
constexpr int32_t kCell = 107;
constexpr int32_t kLeft = 12;
constexpr int32_t kTop = 10;
constexpr int32_t kBand = 10;
constexpr int32_t kColumns = 2;

// Two rows of 106 pixels per row of thumbnails and 25 more.
inline int32_t ScrollMaximum(int32_t count) {
    return kFrame * ((count + 1) / kColumns) + 25;
}
inline int32_t LineStep(int32_t range) {
    return std::max(range / 20, 5);
}
inline int32_t PageStep(int32_t range) {
    return std::max(range / 10, 5);
}
inline int32_t WheelStep(int32_t range) {
    return std::max(range / 15, 25);
}
// A move by step (negative: up) from position, limited to 0 .. range.
inline int32_t Move(int32_t position, int32_t range, int32_t step) {
    return std::clamp(position + step, 0, std::max(range, 0));
}

// Where thumbnail i sits for the grid offset: its frame's top-left corner.
inline int32_t CellLeft(int32_t index) {
    return kLeft + kCell * (index % kColumns);
}
inline int32_t CellTop(int32_t index, int32_t offset) {
    return kTop + kCell * (index / kColumns) + offset;
}
// The visible rows of a frame from y0 (band kBand .. height - kBand): false when none is.
inline bool VisibleRows(int32_t y0, int32_t height, int32_t& top, int32_t& bottom) {
    top = std::max(y0, kBand);
    bottom = std::min(y0 + kFrame, height - kBand);
    return top < bottom;
}

// Frame colours: the current texture yellow (white under the mouse), others green (lighter under
// the mouse).
inline QorColor FrameColour(bool current, bool hovered) {
    if (current)
        return hovered ? QorColor(1.0f, 1.0f, 1.0f, 1.0f) : QorColor(1.0f, 1.0f, 0.0f, 1.0f);
    return hovered ? QorColor(0.5f, 0.95f, 0.65f, 1.0f) : QorColor(0.3f, 0.7f, 0.4f, 1.0f);
}

} // namespace QorTextureGrid
