/*
 * Decodes a Terragen height field into a float picture whose red, green and blue all hold the
 * height. After the 16-byte signature the decoder walks four-byte markers, gathers the grid size
 * from them and stops successfully at the altitude block, so the size must come before the
 * heights. Data that ends without that block is refused.
 */
#include "textures/QorImageIO.h"
#include "textures/QorImageIOSupport.h"

#include "platform/QorByteOrder.h"

#include <cstring>

// Terragen height fields.

bool QorImageIO::ReadTerragen(const std::string& path, QorHdrPicture& picture) {
    return QorImageIOSupport::ReadWith(path, picture, DecodeTerragen, [](const uint8_t* head, size_t size, uint64_t) {
        return size >= 16 && std::memcmp(head, "TERRAGENTERRAIN ", 16) == 0;
    });
}

bool QorImageIO::DecodeTerragen(const uint8_t* data, size_t size, QorHdrPicture& picture, int64_t maxPixels) {
    picture.Clear();
    if (data == nullptr || size < 16 || std::memcmp(data, "TERRAGENTERRAIN ", 16) != 0)
        return false;
    size_t pos = 16;
    int64_t xPoints = 0;
    int64_t yPoints = 0;
    // pos never passes size, so size - pos cannot wrap below zero; a skip beyond the end fails
    // instead.
    const auto skip = [&](size_t n) {
        if (n > size - pos)
            return false;
        pos += n;
        return true;
    };
    // The loop ends at the end of the data at the latest: every pass consumes four bytes.
    while (size - pos >= 4) {
        const uint8_t* marker = data + pos;
        pos += 4;
        const auto is = [&](const char* name) { return std::memcmp(marker, name, 4) == 0; };
        if (is("XPTS") || is("YPTS") || is("SIZE")) {
            if (size - pos < 4)
                return false;
            const int64_t value = QorByteOrder::U16(data + pos);
            // The value takes two bytes, but four are consumed to reach the next marker.
            pos += 4;
            // SIZE states one less than the points per side: 256 gives 257 by 257.
            if (is("XPTS"))
                xPoints = value;
            else if (is("YPTS"))
                yPoints = value;
            else
                xPoints = yPoints = value + 1;
        } else if (is("SCAL")) {
            if (!skip(12))
                return false;
        } else if (is("CRAD") || is("CRVM")) {
            if (!skip(4))
                return false;
        } else if (is("ALTW")) {
            if (size - pos < 4 || !QorPictureSizeAllowed(xPoints, yPoints, maxPixels))
                return false;
            const float scale = static_cast<int16_t>(QorByteOrder::U16(data + pos));
            const float base = static_cast<int16_t>(QorByteOrder::U16(data + pos + 2));
            pos += 4;
            // Checked before allocating, so a header that states more heights than the data holds
            // costs no memory.
            if (static_cast<uint64_t>(xPoints * yPoints) * 2 > size - pos)
                return false;
            if (!picture.Allocate(xPoints, yPoints, maxPixels))
                return false;
            float* out = picture.pixels.data();
            for (int64_t i = 0; i < xPoints * yPoints; ++i, pos += 2) {
                const float e = static_cast<int16_t>(QorByteOrder::U16(data + pos));
                // With scale 16384, base 10 and a stored height of 100 this gives 16384 · 100 /
                // 65536 + 10 = 35.
                const float value = scale * e / 65536.0f + base;
                *out++ = value;
                *out++ = value;
                *out++ = value;
                *out++ = 1.0f;
            }
            return true;
        } else if (is("EOF ")) {
            return false;
        }
    }
    return false;
}
