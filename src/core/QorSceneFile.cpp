#include "core/QorSceneFile.h"

#include "core/QorParallelDeflate.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool WriteAt(int fd, const uint8_t* bytes, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t put = pwrite(fd, bytes, size, at);
        if (put < 0 && errno == EINTR)
            continue;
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
    if (!QorParallelDeflate::Compress(chunk, static_cast<size_t>(size), PutStreamed, &target) ||
        target.written > UINT32_MAX)
        return false;
    PutU32(header + 4, static_cast<uint32_t>(size));
    PutU32(header + 8, static_cast<uint32_t>(target.written));
    return WriteAt(fd, header, sizeof(header), 0);
}

std::vector<uint8_t> QorSceneFile::Wrap(const uint8_t* chunk, int32_t size) {
    std::vector<uint8_t> file;
    Wrap(chunk, size, file);
    return file;
}

bool QorSceneFile::Wrap(const uint8_t* chunk, int32_t size, std::vector<uint8_t>& file) {
    file.clear();
    if (size < 0 || (size > 0 && chunk == nullptr) || static_cast<uint32_t>(size) > kMaxUncompressedSize)
        return false;
    file.resize(kHeaderSize);
    if (!QorParallelDeflate::Compress(chunk, static_cast<size_t>(size), file) ||
        file.size() - kHeaderSize > UINT32_MAX) {
        file.clear();
        return false;
    }
    std::memcpy(file.data(), kMagic, 4);
    PutU32(file.data() + 4, static_cast<uint32_t>(size));
    PutU32(file.data() + 8, static_cast<uint32_t>(file.size() - kHeaderSize));
    return true;
}

namespace {

// The uncompressed size the header states, once it agrees with the file and the limits.
QorSceneFile::Status CheckHeader(const uint8_t* data, int64_t size, uint32_t& uncompressed) {
    using QorSceneFile::Status;
    if (data == nullptr || size < 4 || std::memcmp(data, QorSceneFile::kMagic, 4) != 0)
        return Status::kWrongType;
    if (size < QorSceneFile::kHeaderSize)
        return Status::kDamaged;
    uncompressed = GetU32(data + 4);
    const uint32_t compressed = GetU32(data + 8);
    if (int64_t{compressed} != size - QorSceneFile::kHeaderSize || uncompressed > QorSceneFile::kMaxUncompressedSize ||
        uint64_t{uncompressed} > QorSceneFile::kMaxDeflateRatio * compressed)
        return Status::kDamaged;
    return Status::kOk;
}

// Exactly uncompressed bytes into out, or kDamaged.
QorSceneFile::Status Inflate(const uint8_t* data, int64_t size, uint8_t* out, uint32_t uncompressed) {
    uLongf produced = uncompressed;
    // A zero-size buffer still needs a valid address for zlib.
    uint8_t dummy = 0;
    const int result = uncompress(uncompressed == 0 ? &dummy : out, &produced, data + QorSceneFile::kHeaderSize,
                                  static_cast<uLong>(size - QorSceneFile::kHeaderSize));
    return result == Z_OK && produced == uncompressed ? QorSceneFile::Status::kOk : QorSceneFile::Status::kDamaged;
}

} // namespace

QorSceneFile::Status QorSceneFile::Read(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk) {
    chunk.clear();
    uint32_t uncompressed = 0;
    Status status = CheckHeader(data, size, uncompressed);
    if (status != Status::kOk)
        return status;
    std::vector<uint8_t> out(uncompressed);
    status = Inflate(data, size, out.data(), uncompressed);
    if (status == Status::kOk)
        chunk = std::move(out);
    return status;
}

QorSceneFile::Status QorSceneFile::Read(const uint8_t* data, int64_t size, QorByteBlock& chunk) {
    chunk = QorByteBlock();
    uint32_t uncompressed = 0;
    Status status = CheckHeader(data, size, uncompressed);
    if (status != Status::kOk)
        return status;
    QorByteBlock out(uncompressed);
    status = Inflate(data, size, out.Data(), uncompressed);
    if (status == Status::kOk)
        chunk = std::move(out);
    return status;
}

bool QorSceneFile::Unwrap(const uint8_t* data, int64_t size, std::vector<uint8_t>& chunk) {
    return Read(data, size, chunk) == Status::kOk;
}
