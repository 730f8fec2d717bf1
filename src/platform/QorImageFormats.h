#pragma once

#include "platform/QorPictureSizeProbe.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The formats behind QorImageCodec, one file each; only the codec's own files include this.
// Decoders fill straight ARGB pixels and refuse stated sizes above maxPixels before allocating; each
// asks SizeAllowed first, so a size probe (QorPictureSizeProbe) reads the size its header states.
namespace QorImageFormats {

inline bool SizeAllowed(int64_t width, int64_t height, int64_t maxPixels) {
    if (QorPictureSizeProbe::Takes(width, height))
        return false;
    constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
    return width > 0 && height > 0 && width <= kIntMax && height <= kIntMax && width * height <= maxPixels;
}

// Sizes the output; false instead of an exception when the memory cannot be had.
bool AllocatePixels(std::vector<uint32_t>& pixels, int64_t width, int64_t height, uint32_t fill);

constexpr uint32_t Argb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

bool DecodeBmp(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
               int64_t maxPixels);
bool EncodeBmp(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out);

bool DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
               int64_t maxPixels);
bool EncodePng(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out);

bool DecodeJpeg(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
                int64_t maxPixels);
bool EncodeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int quality, std::vector<uint8_t>& out);

bool DecodeTiff(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
                int64_t maxPixels);
bool EncodeTiff(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out);

bool DecodeGif(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height,
               int64_t maxPixels);
bool EncodeGif(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out);

// The GIF writer's colours: the exact palette (0x00RRGGBB) when the picture has at most 256
// colours, otherwise a median cut; one palette index a pixel. False when memory runs out.
bool QuantizeForGif(const uint32_t* pixels, size_t count, std::vector<uint32_t>& palette,
                    std::vector<uint8_t>& indexes);

} // namespace QorImageFormats
