#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest picture a reader or the resampler makes: 2^28 pixels (1 GiB as a standard picture).
// Readers check a file's stated size against it before they allocate anything.
constexpr int64_t kQorMaxPicturePixels = int64_t(1) << 28;

// True when width and height are positive, fit an int32 and their product is at most maxPixels.
// Always false while a QorPictureSizeProbe listens on the thread: it takes the size instead.
bool QorPictureSizeAllowed(int64_t width, int64_t height, int64_t maxPixels = kQorMaxPicturePixels);

// Standard picture: width × height 32-bit pixels 0xAARRGGBB (bytes blue, green, red, alpha in
// memory), row-major, row 0 at the top.
struct QorPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    bool IsEmpty() const { return pixels.empty(); }
    // Zeroed pixels of the given size; false, leaving the picture empty, when the size is not
    // allowed or the memory cannot be had.
    bool Allocate(int64_t newWidth, int64_t newHeight, int64_t maxPixels = kQorMaxPicturePixels);
    void Clear();

    uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// HDR picture: four float32 values red, green, blue, alpha per pixel, row-major, rows in the
// order of the file's rows.
struct QorHdrPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> pixels;

    bool IsEmpty() const { return pixels.empty(); }
    bool Allocate(int64_t newWidth, int64_t newHeight, int64_t maxPixels = kQorMaxPicturePixels);
    void Clear();

    float* At(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* At(int32_t x, int32_t y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};
