#pragma once

#include "platform/QorImageCodec.h"
#include "textures/QorPicture.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// What every format file of QorImageIO shares: a picture's own checks and the file round trip
// around a decoder or encoder on memory. Only those files include this.
namespace QorImageIOSupport {

inline bool IsValid(const QorPicture& p) {
    return QorPictureSizeAllowed(p.width, p.height) &&
           static_cast<int64_t>(p.pixels.size()) == static_cast<int64_t>(p.width) * p.height;
}

inline bool IsValid(const QorHdrPicture& p) {
    return QorPictureSizeAllowed(p.width, p.height) &&
           static_cast<int64_t>(p.pixels.size()) == static_cast<int64_t>(p.width) * p.height * 4;
}

template <typename Picture> bool Fail(Picture& picture) {
    picture.Clear();
    return false;
}

// Whether a file whose first bytes (up to kHeadBytes) are these, of this length, may be the format:
// judged before the whole file is read, so a large file that is no such picture costs nothing.
using HeaderJudge = bool (*)(const uint8_t* head, size_t size, uint64_t length);
constexpr size_t kHeadBytes = 256;

template <typename Picture>
bool ReadWith(const std::string& path, Picture& picture, bool (*decode)(const uint8_t*, size_t, Picture&, int64_t),
              HeaderJudge judge = nullptr) {
    std::vector<uint8_t> bytes;
    uint64_t length = 0;
    if (judge != nullptr &&
        (!QorImageCodec::ReadFileHead(path, bytes, kHeadBytes, length) || !judge(bytes.data(), bytes.size(), length)))
        return Fail(picture);
    if (!QorImageCodec::ReadWholeFile(path, bytes))
        return Fail(picture);
    return decode(bytes.data(), bytes.size(), picture, kQorMaxPicturePixels);
}

template <typename Picture>
bool WriteWith(const std::string& path, const Picture& picture, bool (*encode)(const Picture&, std::vector<uint8_t>&)) {
    std::vector<uint8_t> bytes;
    try {
        if (!encode(picture, bytes))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return QorImageCodec::WriteWholeFile(path, bytes.data(), bytes.size());
}

} // namespace QorImageIOSupport
