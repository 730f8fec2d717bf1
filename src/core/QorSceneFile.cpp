/*
 * Packs a scene's root chunk into a compressed file image and unpacks it again. Writing either
 * builds the image in a vector or streams it to a descriptor; in both cases the sizes are filled
 * in after compression, when the compressed length is known. Reading checks the header first, then
 * allocates, then inflates into a local buffer that reaches the caller only on success. The save
 * limit is a separate process-wide value used here for the refusal text; the writers do not
 * consult it.
 */
#include "core/QorSceneFile.h"

#include "core/QorParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// Stores the lowest byte first whatever the host's byte order, so 0x01020304 becomes 04 03 02 01;
// GetU32 is its inverse.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// pwrite may accept only part of the bytes, so the loop advances until none are left. It takes an
// explicit position and leaves the descriptor's own offset alone.
bool WriteAt(int fd, const uint8_t* bytes, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t put = pwrite(fd, bytes, size, at);
        if (put < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, since retrying without progress could loop forever.
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<size_t>(put);
        at += put;
    }
    return true;
}

// Where the streamed data goes next in the file.
struct StreamTarget {
    int fd = -1;
    uint64_t written = 0;
};

// The sink handed to QorParallelDeflate::Compress, with context pointing at a StreamTarget.
// written counts compressed bytes only, so the header size is added to get the file position, and
// it advances only after a complete write.
bool PutStreamed(void* context, const uint8_t* bytes, size_t size) {
    auto& target = *static_cast<StreamTarget*>(context);
    if (!WriteAt(target.fd, bytes, size, static_cast<off_t>(QorSceneFile::kHeaderSize + target.written)))
        return false;
    target.written += size;
    return true;
}

} // namespace

bool QorSceneFile::WriteStreamed(int fd, const uint8_t* chunk, int32_t size) {
    if (fd < 0 || size < 0 || (size > 0 && chunk == nullptr) || static_cast<uint32_t>(size) > kMaxUncompressedSize)
        return false;
    uint8_t header[kHeaderSize] = {};
    std::memcpy(header, kMagic, 4);
    if (!WriteAt(fd, header, sizeof(header), 0))
        return false;
    StreamTarget target{fd, 0};
    // The total is kept in 64 bits and checked before it is narrowed to the header's 32-bit field.
    if (!QorParallelDeflate::Compress(chunk, static_cast<size_t>(size), PutStreamed, &target) ||
        target.written > UINT32_MAX)
        return false;
    PutU32(header + 4, static_cast<uint32_t>(size));
    PutU32(header + 8, static_cast<uint32_t>(target.written));
    // This second write at position 0 completes the file. Each earlier failure returns before it,
    // leaving the zero sizes in place.
    return WriteAt(fd, header, sizeof(header), 0);
}

std::vector<uint8_t> QorSceneFile::Wrap(const uint8_t* chunk, int32_t size) {
    std::vector<uint8_t> file;
    Wrap(chunk, size, file);
    return file;
}

bool QorSceneFile::Wrap(const uint8_t* chunk, int32_t size, std::vector<uint8_t>& file) {
    return WrapInto(chunk, size, file) == WrapResult::kOk;
}

QorSceneFile::WrapResult QorSceneFile::WrapInto(const uint8_t* chunk, int32_t size, std::vector<uint8_t>& file) {
    file.clear();
    if (size < 0 || (size > 0 && chunk == nullptr))
        return WrapResult::kFailed;
    try {
        // Reserves the header's room first: the compressed data must follow it, and the compressed
        // size is later taken as the file size minus these 12 bytes.
        file.resize(kHeaderSize);
    } catch (const std::bad_alloc&) {
        return WrapResult::kNoMemory;
    }
    const QorParallelDeflate::Result result = QorParallelDeflate::CompressInto(chunk, static_cast<size_t>(size), file);
    // Data that compressed well but exceeds the 32-bit size field also lands here, and is reported
    // as kFailed because result is still kOk.
    if (result != QorParallelDeflate::Result::kOk || file.size() - kHeaderSize > UINT32_MAX) {
        file.clear();
        return result == QorParallelDeflate::Result::kNoMemory ? WrapResult::kNoMemory : WrapResult::kFailed;
    }
    std::memcpy(file.data(), kMagic, 4);
    PutU32(file.data() + 4, static_cast<uint32_t>(size));
    PutU32(file.data() + 8, static_cast<uint32_t>(file.size() - kHeaderSize));
    return WrapResult::kOk;
}

namespace {

// The uncompressed size the header states, once it agrees with the file, the range, the ratio and
// then the room the caller has.
QorSceneFile::Status CheckHeader(const uint8_t* data, int64_t size, const QorSceneFile::RoomCheck& fits,
                                 uint32_t& uncompressed) {
    using QorSceneFile::Status;
    // The magic is compared before the full header length is required, so a file of 4 to 11 bytes
    // that starts with it is damaged, not of the wrong type.
    if (data == nullptr || size < 4 || std::memcmp(data, QorSceneFile::kMagic, 4) != 0)
        return Status::kWrongType;
    if (size < QorSceneFile::kHeaderSize)
        return Status::kDamaged;
    uncompressed = GetU32(data + 4);
    const uint32_t compressed = GetU32(data + 8);
    // The product is computed in 64 bits and cannot wrap. With 100 compressed bytes the header may
    // state at most 103200 uncompressed ones. A bare header with both sizes 0 passes this test and
    // fails later in Inflate, because no zlib stream follows it.
    if (int64_t{compressed} != size - QorSceneFile::kHeaderSize || uncompressed > QorSceneFile::kMaxUncompressedSize ||
        uint64_t{uncompressed} > QorSceneFile::kMaxDeflateRatio * compressed)
        return Status::kDamaged;
    // The caller is asked last, so kNoRoom is given only for a header that passed the other
    // checks.
    return fits && !fits(uncompressed) ? Status::kNoRoom : Status::kOk;
}

// Exactly uncompressed bytes into out, or kDamaged.
QorSceneFile::Status Inflate(const uint8_t* data, int64_t size, uint8_t* out, uint32_t uncompressed) {
    // Goes in as the room in out and comes back as the number of bytes written.
    uLongf produced = uncompressed;
    // A zero-size buffer still needs a valid address for zlib.
    uint8_t dummy = 0;
    const int result = uncompress(uncompressed == 0 ? &dummy : out, &produced, data + QorSceneFile::kHeaderSize,
                                  static_cast<uLong>(size - QorSceneFile::kHeaderSize));
    // A stream that ends early still gives Z_OK, so the produced count has to be compared as well.
    return result == Z_OK && produced == uncompressed ? QorSceneFile::Status::kOk : QorSceneFile::Status::kDamaged;
}

} // namespace

QorSceneFile::Status QorSceneFile::Read(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk,
                                        const RoomCheck& fits) {
    chunk.clear();
    uint32_t uncompressed = 0;
    Status status = CheckHeader(data, size, fits, uncompressed);
    if (status != Status::kOk)
        return status;
    std::vector<uint8_t> out;
    try {
        out.resize(uncompressed);
    } catch (const std::bad_alloc&) {
        return Status::kNoRoom;
    }
    // Inflates into a local vector, so bytes from a stream that fails halfway never reach the
    // caller.
    status = Inflate(data, size, out.data(), uncompressed);
    if (status == Status::kOk)
        chunk = std::move(out);
    return status;
}

QorSceneFile::Status QorSceneFile::Read(const uint8_t* data, int64_t size, QorByteBlock& chunk, const RoomCheck& fits) {
    // The old contents go before the header is checked, so a refused file leaves chunk empty as
    // well.
    chunk = QorByteBlock();
    uint32_t uncompressed = 0;
    Status status = CheckHeader(data, size, fits, uncompressed);
    if (status != Status::kOk)
        return status;
    QorByteBlock out;
    try {
        out = QorByteBlock(uncompressed);
    } catch (const std::bad_alloc&) {
        return Status::kNoRoom;
    }
    status = Inflate(data, size, out.Data(), uncompressed);
    if (status == Status::kOk)
        chunk = std::move(out);
    return status;
}

bool QorSceneFile::Unwrap(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk) {
    return Read(data, size, chunk) == Status::kOk;
}

namespace {

std::atomic<uint32_t> gSceneSaveLimit{QorSceneFile::kMaxUncompressedSize};

// A size in tenths of a binary unit: GB from 1 GB up, MB below.
struct SizeTenths {
    uint64_t tenths;
    uint64_t unit;
};

SizeTenths ToSizeTenths(uint64_t bytes, bool up) {
    constexpr uint64_t kGB = uint64_t{1} << 30;
    // The unit follows the exact byte count, before rounding: one byte under 1 GB, rounded up,
    // reads 1024 MB.
    const uint64_t unit = bytes >= kGB ? kGB : uint64_t{1} << 20;
    // Far past any scene, and ten times it still fits.
    const uint64_t capped = std::min(bytes, uint64_t{1} << 59);
    // Adding unit - 1 rounds up and adding half a unit rounds to nearest. 2.25 GB is 22.5 tenths
    // and gives 23 when rounded up, while the default limit, one byte under 2 GB, rounds to 20 and
    // reads 2 GB.
    return {(capped * 10 + (up ? unit - 1 : unit / 2)) / unit, unit};
}

// "2.3 GB", "70 MB": a whole number without its tenth.
std::string SizeText(const SizeTenths& amount) {
    const char* unit = amount.unit == uint64_t{1} << 30 ? "GB" : "MB";
    char text[48];
    if (amount.tenths % 10 == 0)
        std::snprintf(text, sizeof(text), "%llu %s", static_cast<unsigned long long>(amount.tenths / 10), unit);
    else
        std::snprintf(text, sizeof(text), "%llu.%llu %s", static_cast<unsigned long long>(amount.tenths / 10),
                      static_cast<unsigned long long>(amount.tenths % 10), unit);
    return text;
}

} // namespace

uint32_t QorSceneFile::GetSaveLimit() {
    return gSceneSaveLimit.load();
}

std::string QorSceneFile::TooLargeText(uint64_t bytes) {
    // The limit to the nearest tenth, the scene's rounded up and never shown as the limit itself.
    const SizeTenths limit = ToSizeTenths(GetSaveLimit(), false);
    SizeTenths scene = ToSizeTenths(bytes, true);
    // A scene just past the limit can round to the same tenth. At exactly 2 GB both are 20 tenths,
    // so the scene is raised to 21 and reads 2.1 GB of the 2 GB.
    if (scene.unit == limit.unit && scene.tenths <= limit.tenths)
        scene.tenths = limit.tenths + 1;
    return "The scene is too large to be saved: " + (bytes > 0 ? SizeText(scene) + " of" : std::string("more than")) +
           " the " + SizeText(limit) + " a scene file can hold.";
}

void QorSceneFileTestHooks::SetSaveLimit(uint32_t bytes) {
    // Zero and values at or above the format's maximum both select that maximum, so the limit can
    // only be lowered.
    gSceneSaveLimit.store(bytes > 0 && bytes < QorSceneFile::kMaxUncompressedSize ? bytes
                                                                                  : QorSceneFile::kMaxUncompressedSize);
}
