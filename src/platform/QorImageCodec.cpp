/*
 * Turns picture files into 32-bit pixels and back by handing each call to the code for one format.
 * When decoding, the leading bytes decide: DetectMimeType names the format, and FindEncoder turns
 * that name into the index that picks the decoder. When encoding, the caller's MIME type enters
 * the same lookup. Load and Save put file reads and writes around these two steps, and a decode or
 * encode that fails leaves its outputs empty.
 */
#include "platform/QorImageCodec.h"
#include "platform/QorFile.h"
#include "platform/QorImageFormats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

// The dispatcher: a format by its MIME type or signature, each format in its own file.
namespace {

// The order must match the Codec enumerators, because FindEncoder's index is used as a Codec
// value: "image/jpeg" is at index 2 and CODEC_JPEG is 2. A new format needs an entry in both lists
// and a case in both switches.
const char* const kMimeTypes[] = {"image/bmp", "image/gif", "image/jpeg", "image/png", "image/tiff"};
enum Codec { CODEC_BMP = 0, CODEC_GIF, CODEC_JPEG, CODEC_PNG, CODEC_TIFF };

} // namespace

// ---------------------------------------------------------------------------------------------

int QorImageCodec::FindEncoder(const std::string& mimeType) {
    for (int i = 0; i < static_cast<int>(std::size(kMimeTypes)); ++i)
        if (mimeType == kMimeTypes[i])
            return i;
    return -1;
}

std::string QorImageCodec::DetectMimeType(const uint8_t* data, size_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data == nullptr)
        return "";
    // Each test checks the size before it reads, so short data falls through to "". The five
    // formats start with different bytes, so the order of the tests does not affect the result.
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return kMimeTypes[CODEC_PNG];
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return kMimeTypes[CODEC_JPEG];
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
        return kMimeTypes[CODEC_GIF];
    // "II" marks little-endian and "MM" big-endian files, so the number after it is 42, 0 in one
    // and 0, 42 in the other. 43 in place of 42 marks a BigTIFF.
    if (size >= 4 && ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
                      (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43))))
        return kMimeTypes[CODEC_TIFF];
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return kMimeTypes[CODEC_BMP];
    return "";
}

bool QorImageCodec::Decode(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width,
                           int32_t& height, int64_t maxPixels) {
    pixels.clear();
    width = 0;
    height = 0;
    bool ok = false;
    // Null or unrecognised data gives "", for which FindEncoder returns -1, so the default case
    // leaves ok false.
    switch (FindEncoder(DetectMimeType(data, size))) {
    case CODEC_BMP:
        ok = QorImageFormats::DecodeBmp(data, size, pixels, width, height, maxPixels);
        break;
    case CODEC_GIF:
        ok = QorImageFormats::DecodeGif(data, size, pixels, width, height, maxPixels);
        break;
    case CODEC_JPEG:
        ok = QorImageFormats::DecodeJpeg(data, size, pixels, width, height, maxPixels);
        break;
    case CODEC_PNG:
        ok = QorImageFormats::DecodePng(data, size, pixels, width, height, maxPixels);
        break;
    case CODEC_TIFF:
        ok = QorImageFormats::DecodeTiff(data, size, pixels, width, height, maxPixels);
        break;
    default:
        break;
    }
    // A decoder's word is not enough: the pixel count must also equal width × height, multiplied
    // in 64 bits so that large sizes do not overflow. Callers may index the rows on the strength
    // of this.
    if (ok && static_cast<int64_t>(pixels.size()) == static_cast<int64_t>(width) * height)
        return true;
    pixels.clear();
    // clear alone keeps the capacity, which after a half-decoded picture can be very large.
    pixels.shrink_to_fit();
    width = 0;
    height = 0;
    return false;
}

bool QorImageCodec::Encode(const std::string& mimeType, const uint32_t* pixels, int32_t width, int32_t height,
                           int jpegQuality, std::vector<uint8_t>& out) {
    out.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    bool ok = false;
    // The encoders grow out as they write, and running out of memory there becomes an ordinary
    // false.
    try {
        switch (FindEncoder(mimeType)) {
        case CODEC_BMP:
            ok = QorImageFormats::EncodeBmp(pixels, width, height, out);
            break;
        case CODEC_GIF:
            ok = QorImageFormats::EncodeGif(pixels, width, height, out);
            break;
        case CODEC_JPEG:
            ok = QorImageFormats::EncodeJpeg(pixels, width, height, jpegQuality, out);
            break;
        case CODEC_PNG:
            ok = QorImageFormats::EncodePng(pixels, width, height, out);
            break;
        case CODEC_TIFF:
            ok = QorImageFormats::EncodeTiff(pixels, width, height, out);
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Drops whatever was written before the failure, so a caller does not get part of a file.
    if (!ok)
        out.clear();
    return ok;
}

bool QorImageCodec::Load(const std::string& path, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    // A file of none of the formats is refused by its first bytes, however large it is.
    constexpr size_t kSignatureBytes = 8;
    std::vector<uint8_t> bytes;
    uint64_t length = 0;
    // The order matters: the head is read and judged first, and only then does ReadWholeFile
    // refill the same vector. Eight bytes are enough because the longest signature, PNG's, has
    // eight. A shorter file is judged by the bytes it has, and an empty one is refused.
    if (!ReadFileHead(path, bytes, kSignatureBytes, length) || DetectMimeType(bytes.data(), bytes.size()).empty() ||
        !ReadWholeFile(path, bytes)) {
        pixels.clear();
        width = 0;
        height = 0;
        return false;
    }
    // Decode works out the format again from the full data, and the default pixel limit applies.
    return Decode(bytes.data(), bytes.size(), pixels, width, height);
}

bool QorImageCodec::Save(const std::string& path, const std::string& mimeType, const uint32_t* pixels, int32_t width,
                         int32_t height, int jpegQuality) {
    std::vector<uint8_t> bytes;
    // The target file is touched only after the encoding has succeeded.
    return Encode(mimeType, pixels, width, height, jpegQuality, bytes) &&
           WriteWholeFile(path, bytes.data(), bytes.size());
}

bool QorImageCodec::ReadFileHead(const std::string& path, std::vector<uint8_t>& head, size_t maxBytes,
                                 uint64_t& length) {
    head.clear();
    length = 0;
    QorFile file;
    if (file.OpenRead(path) != 0)
        return false;
    const int64_t size = file.GetLength();
    if (size < 0)
        return false;
    length = static_cast<uint64_t>(size);
    // A file shorter than maxBytes gives a shorter head, not a failure: 5 bytes with a limit of 8
    // give a head of 5.
    head.resize(static_cast<size_t>(std::min<uint64_t>(length, maxBytes)));
    int64_t count = 0;
    // Reading fewer bytes than the length promised counts as a failure, and the partial head is
    // dropped.
    if (file.Read(static_cast<int64_t>(head.size()), head.data(), &count) != 0 ||
        count != static_cast<int64_t>(head.size())) {
        head.clear();
        return false;
    }
    return true;
}

bool QorImageCodec::ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
    // The limit is passed on as a signed number, so larger values are capped at INT64_MAX instead
    // of turning negative.
    const int64_t limit = maxBytes > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(maxBytes);
    return QorReadWholeFile(path, bytes, limit);
}

bool QorImageCodec::WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
    // A null pointer is accepted only with size 0, which stands for an empty file.
    if (data == nullptr && size > 0)
        return false;
    return QorWriteWholeFile(path, data, static_cast<int64_t>(size));
}
