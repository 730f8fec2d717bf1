/*
 * Reads and writes BLP pictures, from files or in memory. Reading takes the first level alone,
 * either as palette indexes or as a JPEG made by joining the shared tables to that level's own
 * data. Writing encodes a chain of halved pictures as JPEGs, splits each into tables and frame,
 * and requires identical tables, so that one copy padded to a fixed size serves every level.
 * Reader and writer rely on the same layout: 156 header bytes, 4 more and 624 of tables put the
 * first frame at 784.
 */
#include "textures/QorImageIO.h"
#include "textures/QorImageIOSupport.h"

#include "platform/QorByteOrder.h"
#include "textures/QorResample.h"

#include <algorithm>
#include <cstring>
#include <limits>

// BLP: JPEG levels that share one 624-byte header of tables, or a palette.

namespace {

// Splits an encoded JPEG into the tables that every level shares (SOI, APPn, DQT, DHT, COM) and
// the part that belongs to the level (the frame header, the scan and EOI). Spliced back together
// the two are a complete JPEG again, with the tables before the frame.
bool SplitJpeg(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& tables, std::vector<uint8_t>& frame) {
    tables.clear();
    frame.clear();
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    // The start marker goes with the tables, so a frame is no JPEG by itself and must follow them.
    tables.insert(tables.end(), jpeg.begin(), jpeg.begin() + 2);
    size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (jpeg[pos] != 0xFF)
            return false;
        const uint8_t marker = jpeg[pos + 1];
        if (marker == 0xDA) { // start of scan: the rest is the level's
            // Copied without parsing, because the coded data after a scan header has no segment
            // lengths to step by.
            frame.insert(frame.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.end());
            return true;
        }
        // Big-endian, counting its own two bytes but not the marker's: 00 43 means 67, so the next
        // marker is 69 bytes on.
        const size_t length = static_cast<size_t>((jpeg[pos + 2] << 8) | jpeg[pos + 3]);
        if (length < 2 || pos + 2 + length > jpeg.size())
            return false;
        const auto begin = jpeg.begin() + static_cast<std::ptrdiff_t>(pos);
        const auto end = begin + static_cast<std::ptrdiff_t>(2 + length);
        const bool shared = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB || marker == 0xC4 || marker == 0xFE;
        // C4, C8 and CC lie within this range but start no frame; C4 holds Huffman tables and
        // counts as shared.
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Any other segment, such as a restart interval, fails the split rather than being dropped
        // from the rebuilt JPEG.
        if (shared)
            tables.insert(tables.end(), begin, end);
        else if (frameHeader)
            frame.insert(frame.end(), begin, end);
        else
            return false;
        pos += 2 + length;
    }
    // The data ended before a scan began, so there is no level to store.
    return false;
}

// Pads the tables to exactly the shared header length with a comment segment.
bool PadJpegTables(std::vector<uint8_t>& tables) {
    const size_t target = QorImageIO::kBlpJpegHeaderSize;
    if (tables.size() == target)
        return true;
    // A comment segment takes at least four bytes, so a gap of one to three cannot be filled.
    if (tables.size() + 4 > target)
        return false;
    // For 589 bytes of tables this gives 33, and the two marker bytes plus 33 reach 624.
    const size_t length = target - tables.size() - 2; // the segment's length counts its own two bytes
    tables.push_back(0xFF);
    tables.push_back(0xFE);
    tables.push_back(static_cast<uint8_t>(length >> 8));
    tables.push_back(static_cast<uint8_t>(length));
    tables.resize(target, 0);
    return true;
}

} // namespace

bool QorImageIO::ReadBLP(const std::string& path, QorPicture& picture) {
    // The judge sees up to 256 bytes, enough for the 156-byte header, so a picture of a refused
    // size is turned away before the whole file is read.
    return QorImageIOSupport::ReadWith(path, picture, DecodeBLP, [](const uint8_t* head, size_t size, uint64_t) {
        return size >= static_cast<size_t>(kBlpHeaderSize) &&
               QorPictureSizeAllowed(QorByteOrder::U32(head + 12), QorByteOrder::U32(head + 16), kQorMaxPicturePixels);
    });
}

bool QorImageIO::WriteBLP(const std::string& path, const QorPicture& picture) {
    return QorImageIOSupport::WriteWith(path, picture, EncodeBLP);
}

bool QorImageIO::DecodeBLP(const uint8_t* data, size_t size, QorPicture& picture, int64_t maxPixels) {
    picture.Clear();
    if (data == nullptr || size < static_cast<size_t>(kBlpHeaderSize))
        return false;
    // 1 selects the palette form; any other value is handled as JPEG.
    const uint32_t compression = QorByteOrder::U32(data + 4);
    const int64_t width = QorByteOrder::U32(data + 12);
    const int64_t height = QorByteOrder::U32(data + 16);
    if (!QorPictureSizeAllowed(width, height, maxPixels))
        return false;

    if (compression == 1) {
        // 256 palette entries after the header, then one index byte per pixel.
        constexpr uint64_t kIndexStart = kBlpHeaderSize + 1024;
        // The length is tested before allocating, so a short file costs no pixel memory: a 4 x 4
        // picture needs 1180 + 16 = 1196 bytes.
        if (kIndexStart + static_cast<uint64_t>(width * height) > size || !picture.Allocate(width, height, maxPixels))
            return false;
        const uint8_t* palette = data + kBlpHeaderSize;
        const uint8_t* index = data + kIndexStart;
        for (uint32_t& p : picture.pixels)
            p = QorByteOrder::U32(palette + 4 * *index++);
        return true;
    }

    // First entries of the offset table (from byte 28) and the length table (from byte 92); later
    // levels are not read.
    const uint64_t offset = QorByteOrder::U32(data + 28);
    const uint64_t length = QorByteOrder::U32(data + 92);
    constexpr uint64_t kJpegHeaderStart = kBlpHeaderSize + 4;
    // The offset is compared with the size first, since size - offset would wrap round for an
    // offset past the end.
    if (kJpegHeaderStart + kBlpJpegHeaderSize > size || length == 0 || offset > size || length > size - offset)
        return false;
    std::vector<uint8_t> jpeg;
    try {
        jpeg.reserve(kBlpJpegHeaderSize + length);
        jpeg.insert(jpeg.end(), data + kJpegHeaderStart, data + kJpegHeaderStart + kBlpJpegHeaderSize);
        jpeg.insert(jpeg.end(), data + offset, data + offset + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Decode is not told which format to expect, so this check is what holds the level to JPEG.
    if (QorImageCodec::DetectMimeType(jpeg.data(), jpeg.size()) != "image/jpeg")
        return false;
    int32_t decodedWidth = 0;
    int32_t decodedHeight = 0;
    if (!QorImageCodec::Decode(jpeg.data(), jpeg.size(), picture.pixels, decodedWidth, decodedHeight, maxPixels))
        return QorImageIOSupport::Fail(picture);
    // A level that does not match the header's size is damage, not a picture to stretch.
    if (decodedWidth != width || decodedHeight != height)
        return QorImageIOSupport::Fail(picture);
    picture.width = decodedWidth;
    picture.height = decodedHeight;
    for (uint32_t& p : picture.pixels)
        p |= 0xFF000000u;
    return true;
}

// Counts halvings until either side reaches 1, so the shorter side decides: 256 x 64 gives 7
// levels, 8 x 64 gives 4. A side that is already 1 gives a single level.
int QorImageIO::GetBlpLevelCount(int32_t width, int32_t height) {
    int levels = 1;
    if (width >= 2) {
        int32_t w = width;
        int32_t h = height;
        // The limit matches the header, whose two tables have room for 16 four-byte entries each.
        while (h > 1 && levels < kBlpMaxLevels) {
            h /= 2;
            w /= 2;
            ++levels;
            if (w <= 1)
                break;
        }
    }
    return levels;
}

bool QorImageIO::EncodeBLP(const QorPicture& picture, std::vector<uint8_t>& out) {
    out.clear();
    if (!QorImageIOSupport::IsValid(picture))
        return false;
    const int levels = GetBlpLevelCount(picture.width, picture.height);
    // A working copy, because each pass shrinks it while the header still needs the original size.
    QorPicture work = picture;
    std::vector<uint8_t> sharedTables;
    std::vector<std::vector<uint8_t>> frames;
    for (int level = 0; level < levels; ++level) {
        std::vector<uint8_t> jpeg, tables, frame;
        if (!QorImageCodec::Encode("image/jpeg", work.pixels.data(), work.width, work.height, kBlpJpegQuality, jpeg) ||
            !SplitJpeg(jpeg, tables, frame))
            return false;
        if (level == 0)
            sharedTables = tables;
        else if (tables != sharedTables)
            return false; // a level whose tables differ could not share the header
        frames.push_back(std::move(frame));
        // Each level is made from the one before, not from the original; after the last level
        // there is nothing left to shrink.
        if (level + 1 < levels &&
            !QorResample::Resample(work, std::max(1, work.width / 2), std::max(1, work.height / 2)))
            return false;
    }
    // Padding waits until the loop is done, as the comparisons there need the tables unpadded.
    if (!PadJpegTables(sharedTables))
        return false;

    uint64_t total = kBlpFirstLevelOffset;
    for (const auto& frame : frames)
        total += frame.size();
    // Offsets are stored in 32 bits, so the sum is kept in 64 and checked before any is narrowed.
    // Every failure return comes before the first byte is appended, which leaves the output empty.
    if (total > std::numeric_limits<uint32_t>::max())
        return false;
    out.reserve(static_cast<size_t>(total));
    out.insert(out.end(), {'B', 'L', 'P', '1'});
    QorByteOrder::Append<uint32_t>(out, 0); // JPEG
    QorByteOrder::Append<uint32_t>(out, static_cast<uint32_t>(levels));
    QorByteOrder::Append<uint32_t>(out, static_cast<uint32_t>(picture.width));
    QorByteOrder::Append<uint32_t>(out, static_cast<uint32_t>(picture.height));
    QorByteOrder::Append<uint32_t>(out, 0);
    QorByteOrder::Append<uint32_t>(out, 0);
    // Zeroes both level tables, so entries past the last level stay 0.
    out.resize(kBlpHeaderSize, 0);
    uint32_t offset = kBlpFirstLevelOffset;
    for (int level = 0; level < levels; ++level) {
        const uint32_t length = static_cast<uint32_t>(frames[static_cast<size_t>(level)].size());
        // Offsets count from the start of the file: if the first frame has 5000 bytes, the second
        // level starts at 784 + 5000 = 5784.
        QorByteOrder::Store<uint32_t>(out.data() + 28 + 4 * level, offset);
        QorByteOrder::Store<uint32_t>(out.data() + 92 + 4 * level, length);
        offset += length;
    }
    // These are the four bytes DecodeBLP skips between header and tables; without them the frames
    // would start before 784.
    QorByteOrder::Append<uint32_t>(out, 0);
    out.insert(out.end(), sharedTables.begin(), sharedTables.end());
    // Must keep the order in which the offsets were handed out.
    for (const auto& frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return true;
}
