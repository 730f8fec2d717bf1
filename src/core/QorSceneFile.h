#pragma once

#include "platform/QorByteBlock.h"

#include <cstdint>
#include <vector>

// The scene file layout (.yvf), also used by the crash report's emergency scene: the magic "YVF1",
// the uncompressed size U u32, the compressed size C u32, then C bytes of the zlib-compressed scene
// root chunk. Nothing follows.
namespace QorSceneFile {

constexpr char kMagic[4] = {'Y', 'V', 'F', '1'};
constexpr int kHeaderSize = 12;
// A stored uncompressed size above this is taken for damage, so a file never drives an
// allocation without bound.
constexpr uint32_t kMaxUncompressedSize = 1u << 30;
// Deflate cannot expand data by more than this factor, so a U above C times this is a lie.
constexpr uint64_t kMaxDeflateRatio = 1032;
// The largest file that can hold a scene: anything bigger is refused before it is read.
constexpr int64_t kMaxFileSize = kHeaderSize + int64_t{UINT32_MAX};

enum class Status : int32_t {
    kOk,
    // Shorter than the magic, or another magic.
    kWrongType,
    // A header whose sizes disagree with the file or with each other, or data that does not
    // decompress to exactly U bytes.
    kDamaged,
};

// The whole file for the chunk; empty when compression failed.
std::vector<uint8_t> Wrap(const uint8_t* chunk, int32_t size);
// The same into file, whose memory is reused; false (file emptied) when compression failed.
bool Wrap(const uint8_t* chunk, int32_t size, std::vector<uint8_t>& file);
// The whole file for the chunk into fd (from its start) as it is compressed, never whole in memory:
// the header first with both sizes 0 (so a file cut short reads as damaged), the compressed data as
// it is made, then the sizes over the header. False when compressing or writing failed.
bool WriteStreamed(int fd, const uint8_t* chunk, int32_t size);
// The chunk the file holds, chunk emptied on failure. The stated sizes are checked against the
// file size, the limit and the deflate ratio before anything is allocated.
Status Read(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk);
// The same into a block that is not zeroed before zlib writes it: the open's own path.
Status Read(const uint8_t* data, int64_t size, QorByteBlock& chunk);
// Read, answering only whether it succeeded.
bool Unwrap(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk);

} // namespace QorSceneFile
