#pragma once

#include "platform/QorByteBlock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The scene file layout (.yvf), also used by the crash report's emergency scene: the magic "YVF1",
// the uncompressed size U u32, the compressed size C u32, then C bytes of the zlib-compressed scene
// root chunk. Nothing follows.
namespace QorSceneFile {

constexpr char kMagic[4] = {'Y', 'V', 'F', '1'};
constexpr int kHeaderSize = 12;
// The largest scene a file holds: U is unsigned 32-bit, but a scene's save size is a signed 32-bit
// count. A stated U above it is taken for damage.
constexpr uint32_t kMaxUncompressedSize = 0x7FFFFFFFu;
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
    // A sound header whose U the process cannot hold: the caller's room check refused it, or its
    // allocation failed.
    kNoRoom,
};

// Whether the process can hold a chunk of the stated size, asked before it is allocated.
using RoomCheck = std::function<bool(uint32_t uncompressed)>;

// The whole file for the chunk; empty when compression failed.
std::vector<uint8_t> Wrap(const uint8_t* chunk, int32_t size);
// The same into file, whose memory is reused; false (file emptied) when compression failed.
bool Wrap(const uint8_t* chunk, int32_t size, std::vector<uint8_t>& file);
enum class WrapResult : int32_t { kOk, kNoMemory, kFailed };
// Wrap, telling memory that ran out from the compression's other failures.
WrapResult WrapInto(const uint8_t* chunk, int32_t size, std::vector<uint8_t>& file);
// The whole file for the chunk into fd (from its start) as it is compressed, never whole in memory:
// the header first with both sizes 0 (so a file cut short reads as damaged), the compressed data as
// it is made, then the sizes over the header. False when compressing or writing failed.
bool WriteStreamed(int fd, const uint8_t* chunk, int32_t size);
// The chunk the file holds, chunk emptied on failure. The stated sizes are checked against the
// file size, the range and the deflate ratio, then against fits (when given), before anything is
// allocated.
Status Read(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk, const RoomCheck& fits = {});
// The same into a block that is not zeroed before zlib writes it: the open's own path.
Status Read(const uint8_t* data, int64_t size, QorByteBlock& chunk, const RoomCheck& fits = {});
// Read, answering only whether it succeeded.
bool Unwrap(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk);

// The largest scene a save writes: kMaxUncompressedSize, unless a test lowered it.
uint32_t GetSaveLimit();
// The refusal of a save (or of an import that would make the scene) past the save limit:
// "The scene is too large to be saved: 2.3 GB of the 2 GB a scene file can hold."; bytes 0 when
// the size is past what a save size can state.
std::string TooLargeText(uint64_t bytes);

} // namespace QorSceneFile

// Tests only: a save limit below the format's, so a scene past it needs no 2 GB to build. 0 puts
// the format's back.
namespace QorSceneFileTestHooks {
void SetSaveLimit(uint32_t bytes);
} // namespace QorSceneFileTestHooks
