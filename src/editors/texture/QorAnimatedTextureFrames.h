#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The arithmetic of the animated texture preview: which frames a range renders, what their files
// are called, and whether their pictures fit in memory.
namespace QorAnimatedTextureFrames {

// Both the rendered pixels and the preview-sized copy of every frame count against this.
constexpr int64_t kMemoryLimit = int64_t{1} << 30;
constexpr int32_t kMaxDigits = 16;

// start, start + step, ... up to end; a step below 1 counts as 1.
std::vector<int32_t> FrameNumbers(int32_t start, int32_t end, int32_t step);
// folder + prefix + the number padded with "0" to digits + "." + extension. Negative numbers keep
// their sign in front of the padding.
std::string FileName(const std::string& folder, const std::string& prefix, int32_t number, int32_t digits,
                     const std::string& extension);
// frames × side² × 4 bytes × 2 within the limit.
bool FitsInMemory(int64_t frames, int32_t side);

} // namespace QorAnimatedTextureFrames
