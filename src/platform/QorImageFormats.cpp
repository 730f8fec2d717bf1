/*
 * Replaces whatever the vector held with width × height copies of fill; SizeAllowed must have
 * bounded that product beforehand.
 */
#include "platform/QorImageFormats.h"

#include <new>

namespace QorImageFormats {

bool AllocatePixels(std::vector<uint32_t>& pixels, int64_t width, int64_t height, uint32_t fill) {
    try {
        pixels.assign(static_cast<size_t>(width * height), fill);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace QorImageFormats
