/*
 * Converts BMP files to 32-bit ARGB pixels, top row first, and writes such pixels back. DecodeBmp
 * checks the header, settles the channel masks and the palette, and only then allocates the
 * picture. Run-length data goes through DecodeRle into a buffer of palette indexes, while other
 * data is read row by row from its place in the file. Offsets and sizes taken from the file are
 * checked against its length before the bytes they lead to are read.
 */
#include "platform/QorImageFormats.h"

#include "platform/QorByteOrder.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

// BMP: our own reader of the common variants (bit fields, palettes, run-length) and a 32-bit writer.

namespace QorImageFormats {

// One channel of a bit-field pixel, scaled to 0-255.
struct BitField {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;

    // Finds the lowest set bit and the largest value the field can hold: mask 0x7C00 gives shift
    // 10 and max 31. A zero mask must skip the loop, which would find no set bit to stop at.
    explicit BitField(uint32_t m = 0) : mask(m) {
        if (mask != 0) {
            while (((mask >> shift) & 1u) == 0)
                ++shift;
            max = mask >> shift;
        }
    }
    // Returns absent for a channel without a mask. Otherwise scales with rounding, so the full
    // field becomes 255: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132. The product needs 64 bits
    // when the mask is wide.
    uint32_t Get(uint32_t value, uint32_t absent) const {
        if (max == 0)
            return absent;
        const uint64_t v = (value & mask) >> shift;
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

// Expands run-length data into indexes, which must already hold width * height entries; pixels the
// data skips keep their old value. Ends with true at the end-of-bitmap code or once y reaches
// height, and with false when the data runs out first.
bool DecodeRle(const uint8_t* data, size_t size, size_t pos, bool fourBit, int64_t width, int64_t height,
               std::vector<uint8_t>& indexes) {
    int64_t x = 0;
    int64_t y = 0; // file row; row 0 is the bottom row
    // Pixels beyond the right edge are dropped, but x still advances; only an end-of-line code
    // starts the next row.
    auto put = [&](uint8_t index) {
        if (x < width && y < height)
            indexes[static_cast<size_t>(y * width + x)] = index;
        ++x;
    };
    while (y < height) {
        if (pos + 2 > size)
            return false;
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // In 4-bit data the two halves of the byte alternate, high half first: count 5 with
            // value 0x12 gives 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k)
                put(fourBit ? static_cast<uint8_t>((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // move right and up
            if (pos + 2 > size)
                return false;
            // Both moves only go forward. A jump past the last row ends the loop as a finished
            // picture.
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else { // literal pixels, padded to a 16-bit boundary
            // Five 4-bit pixels take 3 bytes, and the step below adds one more to keep pos on an
            // even distance.
            const size_t bytes = fourBit ? (value + 1u) / 2u : value;
            if (pos + bytes > size)
                return false;
            for (int k = 0; k < value; ++k) {
                const uint8_t b = data[pos + (fourBit ? k / 2 : k)];
                put(fourBit ? static_cast<uint8_t>((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            pos += bytes + (bytes & 1u);
        }
    }
    return true;
}

// False for a file that is malformed, of an unsupported variant or too large for maxPixels. The
// size is set before the pixel data is decoded, so a false result can still leave outWidth,
// outHeight and pixels changed.
bool DecodeBmp(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& outWidth, int32_t& outHeight,
               int64_t maxPixels) {
    // 26 bytes cover the file header and the 12-byte header, the shortest accepted; longer headers
    // are covered by the headerEnd check.
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t dataOffset = QorByteOrder::U32(data + 10);
    const uint32_t headerSize = QorByteOrder::U32(data + 14);
    // Summed in 64 bits, so a huge headerSize cannot wrap round and pass the check.
    const uint64_t headerEnd = 14ull + headerSize;
    if (headerEnd > size)
        return false;

    int64_t width = 0;
    int64_t height = 0;
    int bpp = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    int paletteEntry = 4;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint64_t paletteStart = headerEnd;

    if (headerSize == 12) {
        width = QorByteOrder::U16(data + 18);
        height = QorByteOrder::U16(data + 20);
        bpp = QorByteOrder::U16(data + 24);
        paletteEntry = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
               headerSize == 124) {
        width = QorByteOrder::S32(data + 18);
        height = QorByteOrder::S32(data + 22);
        bpp = QorByteOrder::U16(data + 28);
        compression = QorByteOrder::U32(data + 30);
        colorsUsed = QorByteOrder::U32(data + 46);
        if (headerSize == 64 && compression > 2) // the older header's codes 3 and 4 mean other codings
            return false;
        if (compression == 3 || compression == 6) {
            const int count = (compression == 6) ? 4 : 3;
            // The masks start at byte 54 either way. After a 40-byte header they lie outside it
            // and push the palette back by 12 or 16 bytes; in the longer headers they are fields
            // of the header itself.
            const uint64_t maskStart = (headerSize == 40) ? headerEnd : 54;
            if (headerSize == 40)
                paletteStart += 4ull * count;
            if (maskStart + 4ull * count > size)
                return false;
            for (int i = 0; i < count; ++i)
                masks[i] = QorByteOrder::U32(data + maskStart + 4 * i);
            if (headerSize >= 56 && compression == 3)
                masks[3] = QorByteOrder::U32(data + 66);
        }
    } else {
        return false;
    }

    // A negative height marks a file stored top row first. Height is 64-bit, so even the lowest
    // 32-bit value can be negated.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (!SizeAllowed(width, height, maxPixels))
        return false;

    // Settles which depths go with which coding. After this bpp is one of 1, 4, 8, 16, 24 and 32,
    // which the palette shift and the row loops below rely on.
    switch (compression) {
    case 0:
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return false;
        // Without bit fields, 16-bit pixels hold five bits per channel and 32-bit pixels eight.
        // The alpha mask stays 0, so both come out opaque.
        if (bpp == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bpp == 32) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
        }
        break;
    case 1:
        if (bpp != 8 || topDown)
            return false;
        break;
    case 2:
        if (bpp != 4 || topDown)
            return false;
        break;
    case 3:
    case 6:
        if (bpp != 16 && bpp != 32)
            return false;
        break;
    default:
        return false;
    }

    // Palette, limited to what the file really holds.
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        // A colour count of 0 or one too large for the depth means the full palette: 16 entries at
        // 4 bits.
        uint64_t count = (colorsUsed != 0 && colorsUsed <= (1u << bpp)) ? colorsUsed : (1u << bpp);
        if (paletteStart >= size)
            return false;
        count = std::min<uint64_t>(count, (size - paletteStart) / paletteEntry);
        if (count == 0)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* e = data + paletteStart + i * paletteEntry;
            palette.push_back(Argb(e[2], e[1], e[0]));
        }
    }
    // The palette may be shorter than the depth allows, so an index past its end gives black.
    const auto colorOf = [&](uint32_t index) { return index < palette.size() ? palette[index] : Argb(0, 0, 0); };

    if (dataOffset >= size)
        return false;
    if (!AllocatePixels(pixels, width, height, 0))
        return false;
    outWidth = static_cast<int32_t>(width);
    outHeight = static_cast<int32_t>(height);
    // File rows run bottom to top unless topDown: in a picture 3 rows high, file row 0 lands in
    // row 2.
    const auto destRow = [&](int64_t fileRow) {
        return &pixels[static_cast<size_t>((topDown ? fileRow : height - 1 - fileRow) * width)];
    };

    if (compression == 1 || compression == 2) {
        std::vector<uint8_t> indexes;
        try {
            // Starts at 0, so pixels that the run-length data jumps over take the first palette
            // colour.
            indexes.assign(static_cast<size_t>(width * height), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!DecodeRle(data, size, dataOffset, compression == 2, width, height, indexes))
            return false;
        for (int64_t r = 0; r < height; ++r) {
            uint32_t* row = destRow(r);
            for (int64_t x = 0; x < width; ++x)
                row[x] = colorOf(indexes[static_cast<size_t>(r * width + x)]);
        }
        return true;
    }

    // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes and a stride of 12. The last
    // row is only required to have its 9, so a file that leaves out the final padding is still
    // read.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
    const uint64_t lastRowBytes = (static_cast<uint64_t>(width) * bpp + 7) / 8;
    if (dataOffset + stride * static_cast<uint64_t>(height - 1) + lastRowBytes > size)
        return false;
    const BitField fields[4] = {BitField(masks[0]), BitField(masks[1]), BitField(masks[2]), BitField(masks[3])};
    // The usual 8-bit channels need no scaling: a straight copy, much faster on large pictures.
    const bool plain32 = bpp == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF &&
                         (masks[3] == 0 || masks[3] == 0xFF000000u);
    // Without an alpha mask the fourth byte carries no meaning and is overwritten with 255.
    const uint32_t opaque = (masks[3] == 0) ? 0xFF000000u : 0;
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* src = data + dataOffset + stride * r;
        uint32_t* row = destRow(r);
        if (bpp == 24) {
            for (int64_t x = 0; x < width; ++x, src += 3)
                row[x] = Argb(src[2], src[1], src[0]);
        } else if (plain32) {
            for (int64_t x = 0; x < width; ++x)
                row[x] = QorByteOrder::U32(src + 4 * x) | opaque;
        } else if (bpp >= 16) {
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t v = (bpp == 16) ? QorByteOrder::U16(src + 2 * x) : QorByteOrder::U32(src + 4 * x);
                row[x] = Argb(fields[0].Get(v, 0), fields[1].Get(v, 0), fields[2].Get(v, 0), fields[3].Get(v, 255));
            }
        } else {
            for (int64_t x = 0; x < width; ++x) {
                uint32_t index;
                if (bpp == 1)
                    index = (src[x >> 3] >> (7 - (x & 7))) & 1u;
                else if (bpp == 4)
                    index = (x & 1) ? (src[x >> 1] & 0x0Fu) : (src[x >> 1] >> 4u);
                else
                    index = src[x];
                row[x] = colorOf(index);
            }
        }
    }
    return true;
}

// 32 bits per pixel, bottom row first; the alpha byte is stored as it stands.
bool EncodeBmp(const uint32_t* pixels, int32_t width, int32_t height, std::vector<uint8_t>& out) {
    // The file stores its sizes in 32 bits, so a larger picture is refused before out is touched.
    // The 54 bytes are the 14-byte file header and the 40-byte picture header.
    const uint64_t imageBytes = static_cast<uint64_t>(width) * height * 4;
    if (imageBytes + 54 > std::numeric_limits<uint32_t>::max())
        return false;
    out.clear();
    out.reserve(static_cast<size_t>(imageBytes + 54));
    out.push_back('B');
    out.push_back('M');
    // The order and width of these fields are the format: DecodeBmp reads them back at fixed
    // offsets, such as the width at byte 18 and the depth at 28.
    QorByteOrder::Append<uint32_t>(out, static_cast<uint32_t>(imageBytes + 54));
    QorByteOrder::Append<uint32_t>(out, 0);
    QorByteOrder::Append<uint32_t>(out, 54);
    QorByteOrder::Append<uint32_t>(out, 40);
    QorByteOrder::Append<uint32_t>(out, static_cast<uint32_t>(width));
    // A positive height declares the bottom row first, which the row loop below must match.
    QorByteOrder::Append<uint32_t>(out, static_cast<uint32_t>(height));
    QorByteOrder::Append<uint16_t>(out, 1);
    QorByteOrder::Append<uint16_t>(out, 32);
    // Coding 0 with no alpha mask: DecodeBmp reads such a file back as opaque, whatever alpha was
    // stored.
    QorByteOrder::Append<uint32_t>(out, 0);
    QorByteOrder::Append<uint32_t>(out, static_cast<uint32_t>(imageBytes));
    QorByteOrder::Append<uint32_t>(out, 3780); // 96 dots per inch
    QorByteOrder::Append<uint32_t>(out, 3780);
    QorByteOrder::Append<uint32_t>(out, 0);
    QorByteOrder::Append<uint32_t>(out, 0);
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(imageBytes));
    // Taken after the resize, which could otherwise move the buffer. Rows of 4-byte pixels need no
    // padding, so dst runs on from row to row.
    uint8_t* dst = out.data() + start;
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x, dst += 4) {
            const uint32_t p = row[x];
            dst[0] = static_cast<uint8_t>(p);
            dst[1] = static_cast<uint8_t>(p >> 8);
            dst[2] = static_cast<uint8_t>(p >> 16);
            dst[3] = static_cast<uint8_t>(p >> 24);
        }
    }
    return true;
}

} // namespace QorImageFormats
