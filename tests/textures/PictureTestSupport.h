#pragma once

// Small pictures the picture tests write and compare: one colour, and the shared test pattern as
// an 8-bit and as a floating-point picture.

#include "ImageTestSupport.h"
#include "textures/QorPicture.h"

#include <cstdint>

namespace image_test {

inline QorPicture SolidPicture(int32_t width, int32_t height, uint32_t pixel) {
    QorPicture picture;
    picture.Allocate(width, height);
    for (uint32_t& p : picture.pixels)
        p = pixel;
    return picture;
}

inline QorPicture PatternPicture(int32_t width, int32_t height) {
    QorPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = Pattern(width, height, false);
    return picture;
}

inline QorHdrPicture HdrPatternPicture(int32_t width, int32_t height) {
    QorHdrPicture picture;
    picture.Allocate(width, height);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = (i % 4 == 3) ? 1.0f : static_cast<float>((i * 7) % 23) / 8.0f;
    return picture;
}

} // namespace image_test
