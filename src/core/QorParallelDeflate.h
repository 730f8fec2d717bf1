#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One zlib stream (header, deflate data, Adler-32) of a large buffer, deflated on every core:
// the input is cut into blocks, each deflated at zlib's default level with the 32 KiB before it as
// its dictionary and ended on a byte boundary, so the blocks joined in order are the stream that one
// deflate would have made, give or take a few bytes a block. zlib's uncompress reads it unchanged.
namespace QorParallelDeflate {

// Input per block. Large enough that the few bytes a block adds and its dictionary's set-up are
// lost in its output; small enough that every core gets several blocks of a scene.
inline constexpr size_t kBlockSize = size_t{1} << 20;

enum class Result : int32_t {
    kOk,
    // Memory ran out: for a block's deflate state or output, or for out.
    kNoMemory,
    kFailed,
};

// Appends the stream of size bytes at data to out; on failure out is as it was. The threads that help allocate nothing
// from the C library's heap, so none of them leaves an arena behind; the blocks' outputs are kept for the next call
// until the room the process has is measured (QorMemoryRoom), which gives them back.
Result CompressInto(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
// The same, answering only whether it succeeded.
bool Compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Takes the stream piece by piece, in order: called once at a time (from whichever thread finished
// the piece); false stops the compression.
using Sink = bool (*)(void* context, const uint8_t* bytes, size_t size);

// The same stream handed to sink as it is made (header, each block as soon as it and the blocks
// before it are done, Adler-32), so a large buffer never waits whole in memory as compressed
// bytes. False when zlib or the sink failed; what the sink took is then a cut stream.
bool Compress(const uint8_t* data, size_t size, Sink sink, void* context);

} // namespace QorParallelDeflate
