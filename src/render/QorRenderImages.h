#pragma once

#include <cstdint>
#include <vector>

// The four float RGBA images of a render (colour, glow and a work copy of each), of (width + 1) ×
// (height + 1) points: pass 1 samples pixel corners.
class QorRenderImages {
public:
    // False, with every image released, when the memory cannot be had.
    bool Allocate(int32_t width, int32_t height);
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
