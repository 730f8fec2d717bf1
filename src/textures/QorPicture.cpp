/*
 * Gives both picture kinds their zeroed pixel storage behind one shared size check. Each Allocate
 * empties the picture first and sets width and height last, so a refused size or a caught
 * std::bad_alloc leaves 0 × 0.
 */
#include "textures/QorPicture.h"

#include "platform/QorPictureSizeProbe.h"

#include <limits>
#include <new>

bool QorPictureSizeAllowed(int64_t width, int64_t height, int64_t maxPixels) {
    // Asked before the range checks, so a listening probe is also handed sizes that would be
    // refused below.
    if (QorPictureSizeProbe::Takes(width, height))
        return false;
    constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
    if (width <= 0 || height <= 0 || width > kIntMax || height > kIntMax)
        return false;
    // Both factors are below 2^31, so the product cannot overflow 64 bits.
    return width * height <= maxPixels;
}

namespace {

template <typename T> bool AllocatePixels(std::vector<T>& pixels, int64_t count) {
    try {
        pixels.assign(static_cast<size_t>(count), T(0));
        return true;
    } catch (const std::bad_alloc&) {
        pixels.clear();
        pixels.shrink_to_fit();
        return false;
    }
}

} // namespace

bool QorPicture::Allocate(int64_t newWidth, int64_t newHeight, int64_t maxPixels) {
    Clear();
    // The size check must come first: it keeps the product from being formed for negative or
    // overflowing sizes.
    if (!QorPictureSizeAllowed(newWidth, newHeight, maxPixels) || !AllocatePixels(pixels, newWidth * newHeight))
        return false;
    width = static_cast<int32_t>(newWidth);
    height = static_cast<int32_t>(newHeight);
    return true;
}

void QorPicture::Clear() {
    width = 0;
    height = 0;
    pixels.clear();
    // clear() alone keeps the capacity; this asks the vector to give the memory back.
    pixels.shrink_to_fit();
}

bool QorHdrPicture::Allocate(int64_t newWidth, int64_t newHeight, int64_t maxPixels) {
    Clear();
    // Four floats per pixel: the default limit of 2^28 pixels makes 2^30 floats, 4 GiB.
    if (!QorPictureSizeAllowed(newWidth, newHeight, maxPixels) || !AllocatePixels(pixels, newWidth * newHeight * 4))
        return false;
    width = static_cast<int32_t>(newWidth);
    height = static_cast<int32_t>(newHeight);
    return true;
}

void QorHdrPicture::Clear() {
    width = 0;
    height = 0;
    pixels.clear();
    pixels.shrink_to_fit();
}
