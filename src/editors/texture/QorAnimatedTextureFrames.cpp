/*
 * Turns a frame range into numbers, a number into a file path and a frame count into a yes or no
 * on memory, without shared state.
 */
#include "editors/texture/QorAnimatedTextureFrames.h"

#include <algorithm>
#include <cstdlib>

namespace QorAnimatedTextureFrames {

std::vector<int32_t> FrameNumbers(int32_t start, int32_t end, int32_t step) {
    std::vector<int32_t> frames;
    const int64_t by = std::max(step, 1);
    // A 64-bit counter can step past an end of INT32_MAX and stop; a start above end gives an
    // empty list.
    for (int64_t f = start; f <= end; f += by)
        frames.push_back(static_cast<int32_t>(f));
    return frames;
}

std::string FileName(const std::string& folder, const std::string& prefix, int32_t number, int32_t digits,
                     const std::string& extension) {
    // Widening first lets INT32_MIN lose its sign without overflow.
    std::string text = std::to_string(std::llabs(static_cast<long long>(number)));
    const size_t width = static_cast<size_t>(std::clamp(digits, 0, kMaxDigits));
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    // The sign comes after padding: -7 with 3 digits gives "-007".
    if (number < 0)
        text.insert(0, 1, '-');
    return folder + prefix + text + "." + extension;
}

bool FitsInMemory(int64_t frames, int32_t side) {
    const int64_t perFrame = static_cast<int64_t>(side) * side * 4 * 2;
    // Dividing the limit avoids an overflowing product: side 512 takes 2^21 bytes per frame, so
    // 512 frames still fit.
    return frames >= 0 && (perFrame == 0 || frames <= kMemoryLimit / perFrame);
}

} // namespace QorAnimatedTextureFrames
