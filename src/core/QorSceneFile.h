#pragma once

#include <cstdint>
#include <vector>

// The scene file layout (.yvf), also used by the crash report's emergency scene: the magic "YVF1",
// the uncompressed size u32, the compressed size u32, then the zlib-compressed scene root chunk.
namespace QorSceneFile {

constexpr char kMagic[4] = {'Y', 'V', 'F', '1'};
constexpr int kHeaderSize = 12;
// A stored uncompressed size above this is taken for damage, so a file never drives an
// allocation without bound.
constexpr uint32_t kMaxUncompressedSize = 1u << 30;

// The whole file for the chunk; empty when compression failed.
std::vector<uint8_t> Wrap(const uint8_t* chunk, int32_t size);
// The chunk the file holds. False, with chunk emptied, for another magic, sizes that disagree with
// the bytes present or with what decompression gives, or damaged compressed data.
bool Unwrap(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk);

} // namespace QorSceneFile
