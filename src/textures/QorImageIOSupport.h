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

template <typename Picture>
bool ReadWith(const std::string& path, Picture& picture, bool (*decode)(const uint8_t*, size_t, Picture&, int64_t)) {
    std::vector<uint8_t> bytes;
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
