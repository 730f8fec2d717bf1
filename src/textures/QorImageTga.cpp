/*
 * Reads and writes uncompressed true-colour Targa pictures. Reading accepts 24 or 32 bits per
 * pixel; writing produces 24. TgaHeaderFits is the shared gate: ReadTGA hands it to ReadWith, and
 * DecodeTGA runs it before using any header field. Pixels in memory are 0xAARRGGBB with the top
 * row first, so both directions reorder rows where the file stores them bottom-up.
 */
#include "textures/QorImageIO.h"
#include "textures/QorImageIOSupport.h"

#include "platform/QorByteOrder.h"

#include <cstring>

// Targa: uncompressed and run-length true-colour files.

using namespace QorImageIOSupport;

namespace {

// The header's own refusals, and whether the pixels it states fit in a file of this length.
bool TgaHeaderFits(const uint8_t* data, size_t size, uint64_t length, int64_t maxPixels) {
    if (data == nullptr || size < 18)
        return false;
    const uint8_t idLength = data[0];
    const uint8_t colorMapType = data[1];
    const uint8_t imageType = data[2];
    const int64_t width = QorByteOrder::U16(data + 12);
    const int64_t height = QorByteOrder::U16(data + 14);
    const int bits = data[16];
    const uint8_t descriptor = data[17];
    // Uncompressed true colour only; colour-mapped, run-length and right-to-left files are refused
    // rather than read as garbage.
    if (colorMapType != 0 || imageType != 2 || (bits != 24 && bits != 32) || (descriptor & 0x10) != 0)
        return false;
    // Pixels follow the 18-byte header and the id field. A 64 by 64 picture of 24 bits with a
    // 10-byte id needs 28 + 12288 = 12316 bytes.
    const uint64_t start = 18u + idLength;
    return QorPictureSizeAllowed(width, height, maxPixels) &&
           start + static_cast<uint64_t>(width * height * (bits / 8)) <= length;
}

} // namespace

bool QorImageIO::ReadTGA(const std::string& path, QorPicture& picture) {
    return ReadWith(path, picture, DecodeTGA, [](const uint8_t* head, size_t size, uint64_t length) {
        return TgaHeaderFits(head, size, length, kQorMaxPicturePixels);
    });
}

bool QorImageIO::WriteTGA(const std::string& path, const QorPicture& picture) {
    return WriteWith(path, picture, EncodeTGA);
}

bool QorImageIO::DecodeTGA(const uint8_t* data, size_t size, QorPicture& picture, int64_t maxPixels) {
    picture.Clear();
    if (!TgaHeaderFits(data, size, size, maxPixels))
        return false;
    const int64_t width = QorByteOrder::U16(data + 12);
    const int64_t height = QorByteOrder::U16(data + 14);
    const uint8_t descriptor = data[17];
    const int bytesPerPixel = data[16] / 8;
    const uint64_t start = 18u + data[0];
    if (!picture.Allocate(width, height, maxPixels))
        return false;
    const bool topDown = (descriptor & 0x20) != 0;
    const uint8_t* src = data + start;
    for (int64_t r = 0; r < height; ++r) {
        // Without the top-down bit the first stored row is the bottom one: of 4 rows, r = 0 goes
        // to row 3.
        uint32_t* row = &picture.pixels[static_cast<size_t>((topDown ? r : height - 1 - r) * width)];
        // A fourth byte per pixel is stepped over, not read: the decoded picture is always opaque.
        for (int64_t x = 0; x < width; ++x, src += bytesPerPixel)
            row[x] =
                0xFF000000u | (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[1]) << 8) | src[0];
    }
    return true;
}

bool QorImageIO::EncodeTGA(const QorPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    // The header stores width and height in 16 bits each.
    if (!IsValid(picture) || picture.width > 0xFFFF || picture.height > 0xFFFF)
        return false;
    const size_t w = static_cast<size_t>(picture.width);
    const size_t h = static_cast<size_t>(picture.height);
    out.reserve(18 + w * h * 3);
    const uint8_t header[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), header, header + 12);
    QorByteOrder::Append<uint16_t>(out, static_cast<uint16_t>(w));
    QorByteOrder::Append<uint16_t>(out, static_cast<uint16_t>(h));
    out.push_back(24);
    // A zero descriptor marks the rows as bottom-up, which is why the loop below starts with the
    // last one.
    out.push_back(0);
    out.resize(18 + w * h * 3);
    // Taken after the resize, since a resize may move the buffer.
    uint8_t* dst = out.data() + 18;
    for (size_t r = 0; r < h; ++r) {
        const uint32_t* row = &picture.pixels[(h - 1 - r) * w];
        for (size_t x = 0; x < w; ++x, dst += 3) {
            dst[0] = static_cast<uint8_t>(row[x]);
            dst[1] = static_cast<uint8_t>(row[x] >> 8);
            dst[2] = static_cast<uint8_t>(row[x] >> 16);
        }
    }
    return true;
}
