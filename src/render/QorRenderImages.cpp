/*
 * Sizes and empties the float buffers that a render works in. Allocate has to come before
 * ReserveWork, which takes its float count from the colour image. The width and height are set
 * only after both fills have succeeded, so a width above zero means that colour and glow exist at
 * that size.
 */
#include "render/QorRenderImages.h"

#include "platform/QorLargePages.h"

#include <cstddef>
#include <new>
#include <stdexcept>

bool QorRenderImages::Allocate(int32_t width, int32_t height) {
    if (width == width_ && height == height_ && !images_[0].empty())
        return true;
    Free();
    if (width < 1 || height < 1)
        return false;
    // One point more than pixels each way: 320 × 240 gives 321 × 241 = 77361 points, so 309444
    // floats an image.
    const size_t points = static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1);
    try {
        // Tens of megabytes each at print sizes: filled in large pages, the faults of their first
        // writes no longer hold up the start of every render.
        QorLargePages::Fill(images_[0], points * 4, 0.0f);
        QorLargePages::Fill(images_[1], points * 4, 0.0f);
    } catch (const std::bad_alloc&) {
        // A failure on the glow empties the colour too, so callers never meet one image without
        // the other.
        Free();
        return false;
    } catch (const std::length_error&) {
        Free();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool QorRenderImages::ReserveWork(bool glowCopy) {
    const size_t floats = images_[0].size();
    try {
        QorLargePages::Reserve(images_[2], floats);
        if (glowCopy)
            QorLargePages::Reserve(images_[3], floats);
    } catch (const std::bad_alloc&) {
        images_[2] = {};
        images_[3] = {};
        return false;
    } catch (const std::length_error&) {
        images_[2] = {};
        images_[3] = {};
        return false;
    }
    return true;
}

void QorRenderImages::Free() {
    for (std::vector<float>& image : images_)
        image = {};
    width_ = 0;
    height_ = 0;
}
