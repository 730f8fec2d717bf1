#pragma once

#include <cstdint>
#include <vector>

// The four float RGBA images of a render (colour, glow and a work copy of each), of (width + 1) ×
// (height + 1) points: pass 1 samples pixel corners. Colour and glow are made at once; the work
// copies only hold memory once reserved, and a pass that reads them first copies colour or glow
// over them whole, so they are never filled before that copy.
class QorRenderImages {
public:
    // Colour and glow, zero-filled; the work copies empty. False, with every image released, when
    // the memory cannot be had.
    bool Allocate(int32_t width, int32_t height);
    // Room for the colour's work copy and, when asked, the glow's, so that the copies a pass makes
    // cannot fail; false when the memory cannot be had (colour and glow are kept).
    bool ReserveWork(bool glowCopy);
    void Free();

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // 0 colour, 1 glow, 2 colour work copy, 3 glow work copy; 4 floats per point, row by row.
    std::vector<float>& GetImage(int index) { return images_[index & 3]; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<float> images_[4];
};
