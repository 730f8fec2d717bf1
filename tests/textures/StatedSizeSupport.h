/*
 * Patches the stated width and height inside an encoded image held in a byte vector and leaves the
 * pixel data alone. StateSize picks a branch by extension, matched exactly in lower case without a
 * dot, finds the size fields and writes them through PutLE or PutBE. Each branch checks its bounds
 * first, because the helpers check none. The vector keeps its length except for hdr, whose size is
 * text.
 */
#pragma once

// Files that state another size than the pixels they hold: a good file of each format with the
// size fields of its header rewritten (checksums kept valid), as a file built to claim a picture
// far larger than it holds would be.

#include <cstdint>
#include <string>
#include <vector>

namespace stated_size_test {

// Bitwise CRC-32 as PNG uses it. 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch.
inline uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites in place: at + bytes must lie within b, and higher bits of value are dropped. 0x0102
// in 2 bytes becomes 02 01.
inline void PutLE(std::vector<uint8_t>& b, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutBE(std::vector<uint8_t>& b, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

inline uint32_t GetLE(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | b[at + i];
    return value;
}

// Rewrites the size the header of a file of this extension (as the writers of this program make
// them) states; false when the extension is not known here or the header is not where it should be.
inline bool StateSize(const std::string& extension, std::vector<uint8_t>& b, uint32_t width, uint32_t height) {
    if (extension == "png") {
        if (b.size() < 33)
            return false;
        PutBE(b, 16, width, 4);
        PutBE(b, 20, height, 4);
        // Must follow both size writes: the checksum covers the 4-byte chunk type and the 13
        // header bytes holding them, 17 from offset 12.
        PutBE(b, 29, Crc32(b.data() + 12, 17), 4);
        return true;
    }
    if (extension == "bmp") {
        if (b.size() < 26)
            return false;
        PutLE(b, 18, width, 4);
        PutLE(b, 22, height, 4);
        return true;
    }
    if (extension == "tga") {
        // The fields are 16 bits wide, so 65536 would be stored as 0; such sizes are refused.
        if (b.size() < 18 || width > 0xFFFF || height > 0xFFFF)
            return false;
        PutLE(b, 12, width, 2);
        PutLE(b, 14, height, 2);
        return true;
    }
    if (extension == "gif") {
        if (b.size() < 10 || width > 0xFFFF || height > 0xFFFF)
            return false;
        PutLE(b, 6, width, 2);
        PutLE(b, 8, height, 2);
        return true;
    }
    if (extension == "blp") {
        if (b.size() < 20)
            return false;
        PutLE(b, 12, width, 4);
        PutLE(b, 16, height, 4);
        return true;
    }
    if (extension == "jpeg" || extension == "jpg") {
        if (width > 0xFFFF || height > 0xFFFF)
            return false;
        // Looks for the first frame header. Marker, length and precision take 5 bytes, then height
        // comes before width; the last byte written is at + 8.
        for (size_t at = 2; at + 9 < b.size(); ++at)
            if (b[at] == 0xFF && (b[at + 1] == 0xC0 || b[at + 1] == 0xC1 || b[at + 1] == 0xC2)) {
                PutBE(b, at + 5, height, 2);
                PutBE(b, at + 7, width, 2);
                return true;
            }
        return false;
    }
    if (extension == "tif" || extension == "tiff") {
        if (b.size() < 8 || b[0] != 'I' || b[1] != 'I')
            return false;
        const size_t ifd = GetLE(b, 4, 4);
        if (ifd + 2 > b.size())
            return false;
        const size_t count = GetLE(b, ifd, 2);
        int done = 0;
        for (size_t i = 0; i < count && ifd + 2 + 12 * (i + 1) <= b.size(); ++i) {
            const size_t entry = ifd + 2 + 12 * i;
            const uint32_t tag = GetLE(b, entry, 2);
            if (tag != 256 && tag != 257)
                continue;
            // The entry may hold a 2-byte SHORT; as one LONG, the full 32-bit value fits in the
            // entry itself.
            PutLE(b, entry + 2, 4, 2); // LONG
            PutLE(b, entry + 4, 1, 4);
            PutLE(b, entry + 8, tag == 256 ? width : height, 4);
            ++done;
        }
        // With one tag missing this is false, though the other may already be rewritten.
        return done == 2;
    }
    if (extension == "hdr") {
        const std::string text(b.begin(), b.end());
        const size_t start = text.find("\n-Y ");
        const size_t end = start == std::string::npos ? start : text.find('\n', start + 1);
        if (end == std::string::npos)
            return false;
        const std::string line = "\n-Y " + std::to_string(height) + " +X " + std::to_string(width);
        // The line's closing newline stays; the bytes after it move if the new text differs in
        // length.
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(start), b.begin() + static_cast<std::ptrdiff_t>(end));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(start), line.begin(), line.end());
        return true;
    }
    if (extension == "exr") {
        static const char kName[] = "dataWindow\0box2i\0";
        const std::string text(b.begin(), b.end());
        // The explicit length keeps the embedded zeros in the search, 17 bytes in all.
        const size_t at = text.find(std::string(kName, sizeof(kName) - 1));
        if (at == std::string::npos || at + sizeof(kName) - 1 + 4 + 16 > b.size())
            return false;
        const size_t box = at + sizeof(kName) - 1 + 4;
        const uint32_t minX = GetLE(b, box, 4);
        const uint32_t minY = GetLE(b, box + 4, 4);
        // The window's maximum is inclusive: minimum 0 and width 100 give 99. Unsigned wraparound
        // also suits a negative minimum: -5 and width 10 give 4.
        PutLE(b, box + 8, minX + width - 1, 4);
        PutLE(b, box + 12, minY + height - 1, 4);
        return true;
    }
    return false;
}

} // namespace stated_size_test
