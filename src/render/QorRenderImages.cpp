#include "render/QorRenderImages.h"

#include <cstddef>
#include <new>
#include <stdexcept>

bool QorRenderImages::Allocate(int32_t width, int32_t height) {
    if (width == width_ && height == height_ && !images_[0].empty())
        return true;
    Free();
    if (width < 1 || height < 1)
        return false;
    const size_t points = static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1);
    try {
        images_[0].assign(points * 4, 0.0f);
        images_[1].assign(points * 4, 0.0f);
    } catch (const std::bad_alloc&) {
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
        images_[2].reserve(floats);
        if (glowCopy)
            images_[3].reserve(floats);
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
