/*
 * Checks the picture encoders and decoders for BMP, GIF, JPEG, PNG and TIFF on pixels held as
 * 0xAARRGGBB words, top row first. Round trips go through EncodeOrDie and DecodeBytes; BMP
 * variants are built byte by byte with MakeBmp, and ImageMagick serves as an independent reader
 * and writer where it is installed. Refused input must leave an empty picture, so failure tests
 * look at the outputs as well as the result. The last part feeds mutated files to the decoder
 * twice, first under a QorPictureSizeProbe that stops after the header, then in full, and compares
 * the two sizes.
 */
#include "platform/QorImageCodec.h"
#include "platform/QorPictureSizeProbe.h"

#include "support/TestFiles.h"
#include "textures/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using image_test::Channel;
using image_test::MaxRgbError;
using image_test::Pattern;

namespace {

// The order matters: FindEncoder is expected to return a type's index in this list.
const char* const kAllMime[] = {"image/bmp", "image/gif", "image/jpeg", "image/png", "image/tiff"};

// A failed encode is recorded as a test failure, but the bytes are still returned and the caller
// goes on, so a decode failure after it may be just a consequence.
std::vector<uint8_t> EncodeOrDie(const std::string& mime, const std::vector<uint32_t>& pixels, int w, int h,
                                 int quality = 80) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(QorImageCodec::Encode(mime, pixels.data(), w, h, quality, bytes)) << mime;
    return bytes;
}

struct Decoded {
    bool ok = false;
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

// The limit is a number of pixels, not bytes, and a picture of exactly that many is accepted.
Decoded DecodeBytes(const std::vector<uint8_t>& bytes, int64_t maxPixels = QorImageCodec::kMaxPixels) {
    Decoded d;
    d.ok = QorImageCodec::Decode(bytes.data(), bytes.size(), d.pixels, d.width, d.height, maxPixels);
    return d;
}

// A smooth picture, the kind JPEG is made for.
std::vector<uint32_t> Smooth(int w, int h) {
    // Red grows with x, green with y and blue with their sum, each from 0 to 255. Both sizes must
    // be at least 2, or a divisor becomes 0. Up to 256 by 256 no two pixels share a colour, as the
    // steps in red and green are then at least one level.
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<size_t>(y) * w + x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / (w - 1)) << 16 |
                                                static_cast<uint32_t>(y * 255 / (h - 1)) << 8 |
                                                static_cast<uint32_t>((x + y) * 255 / (w + h - 2));
    return p;
}

// ------------------------------------------------------------------------------------------------
// Hand-made BMP files: file header, info header, optional masks or palette, pixel rows.

struct BmpLayout {
    // The defaults describe an uncompressed 24-bit file with the 40-byte header, so a case sets
    // just what differs. A negative height means that the rows are stored top-down.
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> masks;   // written after a 40-byte header, or inside a larger one
    std::vector<uint32_t> palette; // 0x00RRGGBB
    std::vector<uint8_t> data;     // the pixel rows as stored
};

// Writes the low byte first whatever the host's byte order, as BMP requires: 40 becomes 28 00 00
// 00 in hex.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Builds the info header, masks and palette first, because the file header in front of them must
// state their total length. Sizes and formats are written as given, without checks, so that broken
// files can be made too.
std::vector<uint8_t> MakeBmp(const BmpLayout& s) {
    std::vector<uint8_t> info;
    // The core header has 16-bit sizes and no compression field, so compression and masks in the
    // layout are ignored and a negative height cannot be expressed.
    if (s.headerSize == 12) {
        Put32(info, 12);
        Put16(info, static_cast<uint16_t>(s.width));
        Put16(info, static_cast<uint16_t>(s.height));
        Put16(info, 1);
        Put16(info, s.bpp);
    } else {
        Put32(info, s.headerSize);
        Put32(info, static_cast<uint32_t>(s.width));
        // A negative height keeps its two's complement bits: -2 is stored as 0xFFFFFFFE.
        Put32(info, static_cast<uint32_t>(s.height));
        Put16(info, 1);
        Put16(info, s.bpp);
        Put32(info, s.compression);
        Put32(info, static_cast<uint32_t>(s.data.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, static_cast<uint32_t>(s.palette.size()));
        Put32(info, 0);
        // In a larger header the masks start at offset 40 and belong to the header, so they must
        // go in before it is filled up to its stated size.
        if (s.headerSize > 40)
            for (uint32_t m : s.masks)
                Put32(info, m);
        // The fields above take exactly 40 bytes. A larger header is padded with zeros, while a
        // stated size of 20 cuts the fields short, which the refusal test uses. Masks that follow
        // a 40-byte header are added after this line, since the resize would cut them off.
        info.resize(s.headerSize, 0);
        if (s.headerSize == 40)
            for (uint32_t m : s.masks)
                Put32(info, m);
    }
    // Palette entries are stored blue, green, red, with a fourth zero byte except after the core
    // header, whose entries have three bytes.
    for (uint32_t c : s.palette) {
        info.push_back(static_cast<uint8_t>(c));
        info.push_back(static_cast<uint8_t>(c >> 8));
        info.push_back(static_cast<uint8_t>(c >> 16));
        if (s.headerSize != 12)
            info.push_back(0);
    }
    std::vector<uint8_t> file = {'B', 'M'};
    Put32(file, static_cast<uint32_t>(14 + info.size() + s.data.size()));
    Put32(file, 0);
    // The pixel rows start after the 14-byte file header and the info block. With a 40-byte header
    // and two palette entries that is 14 + 40 + 8 = 62.
    Put32(file, static_cast<uint32_t>(14 + info.size()));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), s.data.begin(), s.data.end());
    return file;
}

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu,
                   kBlack = 0xFF000000u;

} // namespace

// ------------------------------------------------------------------------------------------------

TEST(QorImageCodec, EncodersAreFoundByExactMimeType) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QorImageCodec::FindEncoder(kAllMime[i]), i);
    // There is no folding of case, trimming of spaces or alias for jpg: a near miss gives -1 like
    // an unknown type.
    for (const char* other : {"image/jpg", "image/JPEG", "image/x-exr", "", "image/png "})
        EXPECT_EQ(QorImageCodec::FindEncoder(other), -1) << other;
}

TEST(QorImageCodec, FormatIsTakenFromTheSignatureNotTheName) {
    const std::vector<uint32_t> px = Pattern(4, 3);
    for (const char* mime : kAllMime) {
        const std::vector<uint8_t> bytes = EncodeOrDie(mime, px, 4, 3);
        EXPECT_EQ(QorImageCodec::DetectMimeType(bytes.data(), bytes.size()), mime);
    }
    // Bytes that match none of the five formats give an empty type, and so does a null pointer
    // with length 0.
    const uint8_t exr[] = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    EXPECT_EQ(QorImageCodec::DetectMimeType(exr, sizeof(exr)), "");
    EXPECT_EQ(QorImageCodec::DetectMimeType(nullptr, 0), "");
}

// Lossless formats keep every colour; PNG and TIFF keep alpha too, while a 32-bit BMP stores the
// alpha byte where readers take it as padding. Odd sizes catch row padding and strip ends.
TEST(QorImageCodec, LosslessRoundTripsKeepColours) {
    const int w = 37, h = 23;
    const std::vector<uint32_t> px = Pattern(w, h, true);
    for (const char* mime : {"image/bmp", "image/png", "image/tiff"}) {
        const std::vector<uint8_t> bytes = EncodeOrDie(mime, px, w, h);
        const Decoded d = DecodeBytes(bytes);
        ASSERT_TRUE(d.ok) << mime;
        EXPECT_EQ(d.width, w) << mime;
        EXPECT_EQ(d.height, h) << mime;
        ASSERT_EQ(d.pixels.size(), px.size());
        EXPECT_EQ(MaxRgbError(d.pixels, px), 0) << mime;
        if (std::string(mime) != "image/bmp") {
            EXPECT_EQ(d.pixels, px) << mime;
        } else {
            // Pixel data starts at 14 + 40 = 54 and the bottom row is stored first. The first four
            // bytes are therefore blue, green, red and alpha of the leftmost pixel in the last
            // row, which puts its alpha at 54 + 3.
            EXPECT_EQ(bytes[54 + 3], px[static_cast<size_t>(h - 1) * w] >> 24); // the alpha byte as it stands
            for (uint32_t p : d.pixels)
                ASSERT_EQ(p >> 24, 255u);
        }
    }
}

TEST(QorImageCodec, GifKeepsPicturesOfAtMost256ColoursExactly) {
    const int w = 41, h = 17;
    // A GIF colour table has a power-of-two size from 2 to 256. 1, 3 and 200 leave a table partly
    // filled, while 2 and 256 fill one exactly.
    for (int colours : {1, 2, 3, 200, 256}) {
        const std::vector<uint32_t> px = image_test::FewColours(w, h, colours);
        const Decoded d = DecodeBytes(EncodeOrDie("image/gif", px, w, h));
        ASSERT_TRUE(d.ok) << colours;
        ASSERT_EQ(d.width, w);
        ASSERT_EQ(d.height, h);
        EXPECT_EQ(d.pixels, px) << colours << " colours";
    }
}

// Above 256 colours the quantiser picks a palette: every channel stays within 12 levels of the
// original on this picture of 4096 colours, and the mean error is below 4 levels.
TEST(QorImageCodec, GifQuantisesManyColoursWithinAStatedError) {
    const int w = 64, h = 64;
    const std::vector<uint32_t> px = Smooth(w, h);
    const Decoded d = DecodeBytes(EncodeOrDie("image/gif", px, w, h));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.pixels.size(), px.size());
    EXPECT_LE(MaxRgbError(px, d.pixels), 12);
    // The mean is taken over the three colour channels of 4096 pixels, 12288 samples in all, so
    // their differences may add up to less than 49152. It catches a picture that is slightly off
    // everywhere, which the limit on the largest error would let through.
    double sum = 0;
    for (size_t i = 0; i < px.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(Channel(px[i], shift) - Channel(d.pixels[i], shift));
    EXPECT_LT(sum / (px.size() * 3.0), 4.0);
    for (uint32_t p : d.pixels)
        EXPECT_EQ(p >> 24, 255u);
}

// JPEG at the default quality 80: within 8 levels per channel on a smooth picture; a lower
// quality makes a smaller file, so the quality really reaches the encoder.
TEST(QorImageCodec, JpegRoundTripIsWithinAStatedErrorAndHonoursQuality) {
    const int w = 48, h = 40;
    const std::vector<uint32_t> px = Smooth(w, h);
    const std::vector<uint8_t> bytes = EncodeOrDie("image/jpeg", px, w, h, 80);
    const Decoded d = DecodeBytes(bytes);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, w);
    ASSERT_EQ(d.height, h);
    EXPECT_LE(MaxRgbError(px, d.pixels), 8);
    for (uint32_t p : d.pixels)
        ASSERT_EQ(p >> 24, 255u);
    // A busy picture has much fine detail for the quantiser to drop, so the two qualities give
    // clearly different sizes.
    const std::vector<uint32_t> busy = Pattern(w, h);
    EXPECT_LT(EncodeOrDie("image/jpeg", busy, w, h, 20).size(), EncodeOrDie("image/jpeg", busy, w, h, 95).size());
}

TEST(QorImageCodec, EncodeRefusesUnknownTypesAndEmptyPictures) {
    const std::vector<uint32_t> px = Pattern(2, 2);
    // Filled beforehand to show that a refused encode empties the output and does not leave old
    // bytes for the caller to save.
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(QorImageCodec::Encode("image/x-exr", px.data(), 2, 2, 80, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(QorImageCodec::Encode("image/png", px.data(), 0, 2, 80, out));
    EXPECT_FALSE(QorImageCodec::Encode("image/png", nullptr, 2, 2, 80, out));
    // The pixel buffer holds just four pixels, so the width must be refused before any pixel is
    // read.
    EXPECT_FALSE(QorImageCodec::Encode("image/gif", px.data(), 70000, 1, 80, out)); // GIF sizes are 16-bit
}

// Every decoder checks the stated size against the limit before it allocates: a picture of
// exactly the limit loads, one pixel less of limit refuses it.
TEST(QorImageCodec, StatedSizeAboveTheLimitIsRefused) {
    const int w = 30, h = 20;
    const std::vector<uint32_t> px = image_test::FewColours(w, h, 50);
    for (const char* mime : kAllMime) {
        const std::vector<uint8_t> bytes = EncodeOrDie(mime, px, w, h);
        // 30 * 20 is 600 pixels: a limit of 600 loads the picture, and 599 refuses it with no
        // pixels and a width of 0.
        EXPECT_TRUE(DecodeBytes(bytes, w * h).ok) << mime;
        const Decoded refused = DecodeBytes(bytes, w * h - 1);
        EXPECT_FALSE(refused.ok) << mime;
        EXPECT_TRUE(refused.pixels.empty()) << mime;
        EXPECT_EQ(refused.width, 0) << mime;
    }
}

TEST(QorImageCodec, TruncatedFilesAreRefused) {
    const int w = 32, h = 24;
    const std::vector<uint32_t> px = Pattern(w, h);
    for (const char* mime : kAllMime) {
        const std::vector<uint8_t> whole = EncodeOrDie(mime, px, w, h);
        // The cuts range from no bytes at all to a file that lacks its last tenth. Even there a
        // decoder may not fill in the missing rows and report success.
        for (double part : {0.0, 0.05, 0.5, 0.9}) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * part));
            EXPECT_FALSE(DecodeBytes(cut).ok) << mime << " cut to " << part;
        }
    }
}

// A stated size is held against the data before the picture is allocated (a large TIFF decodes
// whole first; a JPEG needs a bit a block): pictures that really are there still load, down to
// a flat JPEG, the tightest its coding gets, and a large TIFF cut short is refused.
TEST(QorImageCodec, LargePicturesWhoseDataIsThereStillLoad) {
    // 4320000 pixels take 17280000 bytes once decoded, far more than the flat picture needs as a
    // JPEG. A check that compares stated size with file size must allow for such ratios.
    const int w = 2400, h = 1800;
    const std::vector<uint32_t> flat(static_cast<size_t>(w) * h, 0xFF336699u);
    const std::vector<uint32_t> smooth = Smooth(w, h);
    for (const auto* px : {&flat, &smooth}) {
        const std::vector<uint8_t> tiff = EncodeOrDie("image/tiff", *px, w, h);
        const Decoded d = DecodeBytes(tiff);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.pixels, *px);
        std::vector<uint8_t> cut(tiff.begin(), tiff.begin() + static_cast<std::ptrdiff_t>(tiff.size() * 9 / 10));
        EXPECT_FALSE(DecodeBytes(cut).ok);

        // Quality 10 keeps the file small, which makes the size check hardest to pass. The wide
        // error bound of 64 allows for that quality; the point is that the picture loads.
        const Decoded j = DecodeBytes(EncodeOrDie("image/jpeg", *px, w, h, 10));
        ASSERT_TRUE(j.ok);
        EXPECT_EQ(j.width, w);
        EXPECT_LE(MaxRgbError(j.pixels, *px), 64);
    }
}

// ------------------------------------------------------------------------------------------------
// BMP variants, from byte tables

TEST(QorImageCodecBmp, ReadsTheCommonVariants) {
    // The expected pixels are in decoded order with the top row first, whichever way the file
    // stores its rows.
    struct Case {
        const char* name;
        BmpLayout layout;
        std::vector<uint32_t> expected; // row 0 at the top
    };
    std::vector<Case> cases;
    {
        Case c{"24-bit, bottom-up, rows padded to 4 bytes", {}, {}};
        // A row of three pixels takes 9 bytes and is padded to 12, so a reader that ignored the
        // padding would take the second row from the wrong offset.
        c.layout.width = 3;
        c.layout.height = 2;
        // Bottom row first: white, black, (0x10,0x20,0x30); then red, green, blue.
        c.layout.data = {0xFF, 0xFF, 0xFF, 0, 0,    0, 0x30, 0x20, 0x10, 0, 0, 0,
                         0,    0,    0xFF, 0, 0xFF, 0, 0xFF, 0,    0,    0, 0, 0};
        c.expected = {kRed, kGreen, kBlue, kWhite, kBlack, 0xFF102030u};
        cases.push_back(c);
    }
    {
        Case c{"8-bit palette, top-down", {}, {}};
        c.layout.width = 2;
        // The negative height makes the first stored row the top one. Each row has two index bytes
        // and two of padding, so the indices are 0, 1 and then 2, 0.
        c.layout.height = -2;
        c.layout.bpp = 8;
        c.layout.palette = {0xFF0000, 0x00FF00, 0x0000FF};
        c.layout.data = {0, 1, 0, 0, 2, 0, 0, 0};
        c.expected = {kRed, kGreen, kBlue, kRed};
        cases.push_back(c);
    }
    {
        Case c{"1-bit palette", {}, {}};
        // Ten pixels need two bytes, padded to four. The high bit is the leftmost pixel, and just
        // the top two bits of 0x40 are used.
        c.layout.width = 10;
        c.layout.height = 1;
        c.layout.bpp = 1;
        c.layout.palette = {0x000000, 0xFFFFFF};
        c.layout.data = {0xA5, 0x40, 0, 0}; // 1010 0101 01
        c.expected = {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite};
        cases.push_back(c);
    }
    {
        Case c{"8-bit run-length with end of line, delta and literal", {}, {}};
        c.layout.width = 4;
        c.layout.height = 2;
        c.layout.bpp = 8;
        c.layout.compression = 1;
        c.layout.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
        // Bottom row: 3 × red, then one green; end of line; top row: literal blue, green, red
        // (padded), then a delta of one to the right is not needed: end of bitmap.
        c.layout.data = {3, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 1};
        // The literal run covers three of the top row's four pixels. The fourth is not written by
        // the data and is expected black, which is also palette entry 0.
        c.expected = {kBlue, kGreen, kRed, kBlack, kRed, kRed, kRed, kGreen};
        cases.push_back(c);
    }
    {
        Case c{"4-bit run-length", {}, {}};
        c.layout.width = 4;
        c.layout.height = 1;
        c.layout.bpp = 4;
        c.layout.compression = 2;
        c.layout.palette = {0x000000, 0xFF0000, 0x00FF00};
        // A run byte holds two palette indices, high half first, and they alternate for the run's
        // length: 4 and 0x12 give 1, 2, 1, 2. The pair 0, 1 ends the bitmap.
        c.layout.data = {4, 0x12, 0, 1}; // alternating red, green
        c.expected = {kRed, kGreen, kRed, kGreen};
        cases.push_back(c);
    }
    {
        Case c{"16-bit 5-6-5 bit fields", {}, {}};
        c.layout.width = 2;
        c.layout.height = 1;
        c.layout.bpp = 16;
        c.layout.compression = 3;
        // With the 40-byte header the masks follow it. The stored word 0xF800 has 31 in its five
        // red bits, which must be scaled to 255; a mere shift by three would give 248 and miss the
        // expected red.
        c.layout.masks = {0xF800, 0x07E0, 0x001F};
        c.layout.data = {0x00, 0xF8, 0x1F, 0x00}; // red, blue
        c.expected = {kRed, kBlue};
        cases.push_back(c);
    }
    {
        Case c{"32-bit bit fields with alpha in a version 5 header", {}, {}};
        c.layout.headerSize = 124;
        c.layout.width = 1;
        c.layout.height = 1;
        c.layout.bpp = 32;
        c.layout.compression = 3;
        // The fourth mask makes the top byte real alpha, so 0x80 must survive. A 32-bit file
        // without such a mask decodes as opaque, as the round-trip test shows for the encoder's
        // own output.
        c.layout.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        c.layout.data = {0x30, 0x20, 0x10, 0x80};
        c.expected = {0x80102030u};
        cases.push_back(c);
    }
    {
        Case c{"24-bit with the 12-byte core header", {}, {}};
        // The core header puts the pixel data at 14 + 12 = 26. The single pixel's three bytes are
        // padded to four.
        c.layout.headerSize = 12;
        c.layout.width = 1;
        c.layout.height = 1;
        c.layout.data = {0x30, 0x20, 0x10, 0};
        c.expected = {0xFF102030u};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        const Decoded d = DecodeBytes(MakeBmp(c.layout));
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.width, c.layout.width) << c.name;
        // The sign of the stored height gives just the row order, so the decoded height is
        // positive in the top-down case as well.
        EXPECT_EQ(d.height, std::abs(c.layout.height)) << c.name;
        EXPECT_EQ(d.pixels, c.expected) << c.name;
    }
}

TEST(QorImageCodecBmp, RefusesWhatItCannotReadSafely) {
    // The base is a well-formed file: a row of two 24-bit pixels takes 6 bytes, padded to 8, and
    // two rows make 16. Its refusal in a case below therefore comes from that case's change.
    const auto base = [] {
        BmpLayout s;
        s.width = 2;
        s.height = 2;
        s.data.assign(16, 0x40);
        return s;
    };
    struct Case {
        const char* name;
        BmpLayout layout;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change) {
        BmpLayout s = base();
        change(s);
        cases.push_back({name, s});
    };
    add("width 0", [](BmpLayout& s) { s.width = 0; });
    add("height 0", [](BmpLayout& s) { s.height = 0; });
    // The product is 2^40 pixels, which is 0 when cut to 32 bits, so the size check has to
    // multiply in 64 bits.
    add("absurd size", [](BmpLayout& s) {
        s.width = 1 << 20;
        s.height = 1 << 20;
    });
    add("rows cut short", [](BmpLayout& s) { s.data.resize(10); });
    add("7 bits per pixel", [](BmpLayout& s) { s.bpp = 7; });
    add("JPEG inside", [](BmpLayout& s) { s.compression = 4; });
    add("run-length stored top-down", [](BmpLayout& s) {
        s.bpp = 8;
        s.compression = 1;
        s.height = -2;
        s.palette = {0};
    });
    // The data is one run of two pixels and an end of line, without the closing 0, 1. Running out
    // of data counts as a cut file and not as a finished picture.
    add("run-length without its end", [](BmpLayout& s) {
        s.bpp = 8;
        s.compression = 1;
        s.palette = {0};
        s.data = {2, 0, 0, 0};
    });
    // MakeBmp cuts the header to 20 bytes, a size between the core header of 12 and the usual 40.
    add("header of unknown size", [](BmpLayout& s) { s.headerSize = 20; });
    for (const Case& c : cases) {
        const Decoded d = DecodeBytes(MakeBmp(c.layout));
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_TRUE(d.pixels.empty()) << c.name;
    }
}

// ------------------------------------------------------------------------------------------------
// Files

TEST(QorImageCodecFiles, SaveReplacesTheFileAndAFailedSaveLeavesItAlone) {
    const std::string dir = vantor_test::MakeTempDir("codec");
    const std::string path = dir + "/picture.png";
    // The two pictures differ in size, so loading the second one proves that the whole file was
    // replaced.
    const std::vector<uint32_t> first = Pattern(5, 4), second = Pattern(3, 3);
    ASSERT_TRUE(QorImageCodec::Save(path, "image/png", first.data(), 5, 4, 80));
    ASSERT_TRUE(QorImageCodec::Save(path, "image/png", second.data(), 3, 3, 80));
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(QorImageCodec::Load(path, px, w, h));
    EXPECT_EQ(px, second);

    const std::vector<uint8_t> before = vantor_test::ReadBytes(path);
    EXPECT_FALSE(QorImageCodec::Save(path, "image/x-none", first.data(), 5, 4, 80));
    EXPECT_EQ(vantor_test::ReadBytes(path), before);
    // The folder count below would also notice if this failed save had created the missing folder.
    EXPECT_FALSE(QorImageCodec::Save(dir + "/missing/folder/x.png", "image/png", first.data(), 5, 4, 80));
    // Nothing but the picture is left in the folder: no temporary files.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(QorImageCodecFiles, ReadWholeFileTakesOnlyRegularFilesWithinTheLimit) {
    const std::string dir = vantor_test::MakeTempDir("codec");
    std::vector<uint8_t> bytes;
    // A folder, a missing file and an empty path all give false instead of empty content that
    // looks like success.
    EXPECT_FALSE(QorImageCodec::ReadWholeFile(dir, bytes));
    EXPECT_FALSE(QorImageCodec::ReadWholeFile(dir + "/none", bytes));
    EXPECT_FALSE(QorImageCodec::ReadWholeFile("", bytes));
    ASSERT_TRUE(vantor_test::WriteBytes(dir + "/f", {1, 2, 3, 4, 5}));
    EXPECT_TRUE(QorImageCodec::ReadWholeFile(dir + "/f", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Five bytes against a limit of 4: the file is refused and the bytes of the earlier good read
    // are cleared.
    EXPECT_FALSE(QorImageCodec::ReadWholeFile(dir + "/f", bytes, 4));
    EXPECT_TRUE(bytes.empty());
    // Pixels and sizes hold values beforehand to show that a failed Load resets them. The five
    // bytes in the file match no format.
    std::vector<uint32_t> px = {1};
    int32_t w = 1, h = 1;
    EXPECT_FALSE(QorImageCodec::Load(dir + "/f", px, w, h));
    EXPECT_TRUE(px.empty());
    EXPECT_EQ(w, 0);
}

// ------------------------------------------------------------------------------------------------
// Cross-checks with ImageMagick

namespace {

// The tests use both programs, so one without the other counts as not installed and the tests are
// skipped.
bool HaveMagick() {
    return image_test::HaveTool("convert") && image_test::HaveTool("identify");
}

// Turns 0xAARRGGBB words into bytes in the order red, green, blue, alpha, the layout of
// ImageMagick's raw rgba files. FromRgba is the inverse.
std::vector<uint8_t> ToRgba(const std::vector<uint32_t>& px) {
    std::vector<uint8_t> raw;
    for (uint32_t p : px) {
        raw.push_back(static_cast<uint8_t>(p >> 16));
        raw.push_back(static_cast<uint8_t>(p >> 8));
        raw.push_back(static_cast<uint8_t>(p));
        raw.push_back(static_cast<uint8_t>(p >> 24));
    }
    return raw;
}

// The bytes go through uint8_t because char may be signed: 0xFF would otherwise widen to
// 0xFFFFFFFF and overwrite the other channels. One to three bytes left at the end are dropped, so
// the caller compares the pixel count.
std::vector<uint32_t> FromRgba(const std::string& raw) {
    std::vector<uint32_t> px;
    for (size_t i = 0; i + 3 < raw.size(); i += 4)
        px.push_back(static_cast<uint32_t>(static_cast<uint8_t>(raw[i + 3])) << 24 |
                     static_cast<uint32_t>(static_cast<uint8_t>(raw[i])) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(raw[i + 1])) << 8 |
                     static_cast<uint32_t>(static_cast<uint8_t>(raw[i + 2])));
    return px;
}

} // namespace

TEST(QorImageCodecCrossCheck, ImageMagickReadsOurFilesWithTheSameSizeAndPixels) {
    if (!HaveMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string dir = vantor_test::MakeTempDir("magick");
    const int w = 19, h = 7;
    const std::vector<uint32_t> withAlpha = Pattern(w, h, true);
    const std::vector<uint32_t> few = image_test::FewColours(w, h, 100);
    struct Case {
        const char* mime;
        const char* file;
        const std::vector<uint32_t>* pixels;
        bool alphaKept;
    };
    // PNG and TIFF get the picture with alpha and must return it unchanged. BMP and GIF get 100
    // colours, few enough for a GIF palette to hold exactly, and just their colours are compared.
    const Case cases[] = {{"image/png", "a.png", &withAlpha, true},
                          {"image/tiff", "a.tiff", &withAlpha, true},
                          {"image/bmp", "a.bmp", &few, false},
                          {"image/gif", "a.gif", &few, false}};
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(QorImageCodec::Save(path, c.mime, c.pixels->data(), w, h, 80)) << c.mime;
        std::string size;
        ASSERT_EQ(image_test::RunTool({"identify", "-format", "%w %h", path}, &size), 0) << c.mime;
        EXPECT_EQ(size, "19 7") << c.mime;
        std::string raw;
        // Writes the decoded picture to standard output as raw bytes without a header, four for
        // each pixel, so it can be compared without trusting another file format.
        ASSERT_EQ(image_test::RunTool({"convert", path, "-depth", "8", "rgba:-"}, &raw), 0) << c.mime;
        const std::vector<uint32_t> theirs = FromRgba(raw);
        ASSERT_EQ(theirs.size(), c.pixels->size()) << c.mime;
        EXPECT_EQ(MaxRgbError(theirs, *c.pixels), 0) << c.mime;
        if (c.alphaKept) {
            EXPECT_EQ(theirs, *c.pixels) << c.mime;
        }
    }
}

TEST(QorImageCodecCrossCheck, WeReadFilesImageMagickWrites) {
    if (!HaveMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string dir = vantor_test::MakeTempDir("magick");
    const int w = 21, h = 9;
    const std::vector<uint32_t> rgba = Pattern(w, h, true);
    const std::vector<uint32_t> few = image_test::FewColours(w, h, 60);
    const std::vector<uint32_t> smooth = Smooth(w, h);
    ASSERT_TRUE(vantor_test::WriteBytes(dir + "/in.rgba", ToRgba(rgba)));
    ASSERT_TRUE(vantor_test::WriteBytes(dir + "/few.rgba", ToRgba(few)));
    ASSERT_TRUE(vantor_test::WriteBytes(dir + "/smooth.rgba", ToRgba(smooth)));
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    struct Case {
        const char* name;
        std::vector<std::string> options; // between the input and the output
        const char* input;
        const char* output;
        int maxError;
        bool alphaKept;
    };
    // An error of 0 is right even for the 16-bit PNG, since an 8-bit level widened to 16 bits
    // narrows back to the same level. The palette formats use the picture of 60 colours, which
    // needs no quantising. JPEG alone is given room for loss.
    const Case cases[] = {
        {"PNG with alpha", {}, "in.rgba", "o1.png", 0, true},
        {"16-bit PNG", {"-depth", "16"}, "in.rgba", "o2.png", 0, true},
        {"TIFF with alpha", {}, "in.rgba", "o3.tiff", 0, true},
        {"TIFF, ZIP, planar",
         {"-alpha", "off", "-compress", "zip", "-interlace", "plane"},
         "in.rgba",
         "o4.tiff",
         0,
         false},
        {"32-bit BMP", {}, "in.rgba", "o5.bmp", 0, true},
        {"24-bit BMP", {"-alpha", "off", "-type", "TrueColor"}, "few.rgba", "o6.bmp", 0, false},
        {"8-bit palette BMP", {"-alpha", "off", "-type", "Palette"}, "few.rgba", "o7.bmp", 0, false},
        {"GIF", {"-alpha", "off"}, "few.rgba", "o8.gif", 0, false},
        {"interlaced GIF", {"-alpha", "off", "-interlace", "GIF"}, "few.rgba", "o9.gif", 0, false},
        {"JPEG", {"-alpha", "off", "-quality", "95"}, "smooth.rgba", "o10.jpg", 6, false},
    };
    for (const Case& c : cases) {
        // Raw input has no header, so its size and depth must come before the file name. The
        // case's own options come after it and so apply to the output.
        std::vector<std::string> args = {"convert", "-size", size,
                                         "-depth",  "8",     std::string("rgba:") + dir + "/" + c.input};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir + "/" + c.output);
        ASSERT_EQ(image_test::RunTool(args), 0) << c.name;
        std::vector<uint32_t> px;
        int32_t pw = 0, ph = 0;
        ASSERT_TRUE(QorImageCodec::Load(dir + "/" + c.output, px, pw, ph)) << c.name;
        ASSERT_EQ(pw, w) << c.name;
        ASSERT_EQ(ph, h) << c.name;
        // Copied into a std::string so that the comparisons below look at the text; comparing two
        // char pointers would compare addresses.
        const std::string input = c.input;
        const std::vector<uint32_t>& expected = input == "few.rgba" ? few : input == "smooth.rgba" ? smooth : rgba;
        EXPECT_LE(MaxRgbError(px, expected), c.maxError) << c.name;
        if (c.alphaKept) {
            EXPECT_EQ(px, expected) << c.name;
        }
    }
}

// Grey and CMYK JPEGs come back as RGB: a grey level stays a grey level in every channel.
TEST(QorImageCodecCrossCheck, GreyAndCmykJpegsBecomeRgb) {
    if (!HaveMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string dir = vantor_test::MakeTempDir("magick");
    // CMYK stores ink and not light, so a decoder that mixed up the two would turn the gradient
    // over and fail the checks on the first and last pixel.
    for (const char* space : {"Gray", "CMYK"}) {
        const std::string path = dir + "/" + space + ".jpg";
        ASSERT_EQ(image_test::RunTool({"convert", "-size", "16x8", "gradient:white-black", "-colorspace", space,
                                       "-quality", "95", path}),
                  0);
        std::vector<uint32_t> px;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(QorImageCodec::Load(path, px, w, h)) << space;
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 8);
        // Top row near white, bottom row near black, each pixel grey.
        EXPECT_GT(Channel(px[0], 8), 220) << space;
        EXPECT_LT(Channel(px[px.size() - 1], 8), 35) << space;
        // Red and blue are held against green. The tolerance of 6 leaves room for JPEG loss and
        // for the conversion between colour spaces.
        for (uint32_t p : px) {
            EXPECT_NEAR(Channel(p, 16), Channel(p, 8), 6) << space;
            EXPECT_NEAR(Channel(p, 0), Channel(p, 8), 6) << space;
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Seeded fuzz: mutated files of each format never crash a decoder, and what it answers is whole;
// read only as far as its header, it states the size of every picture it makes.

class QorImageCodecFuzz : public ::testing::TestWithParam<const char*> {};

TEST_P(QorImageCodecFuzz, MutatedFilesFailCleanlyOrDecodeWhole) {
    const std::string mime = GetParam();
    const int w = 24, h = 16;
    std::vector<std::vector<uint8_t>> seeds = {EncodeOrDie(mime, Pattern(w, h, true), w, h),
                                               EncodeOrDie(mime, image_test::FewColours(w, h, 5), w, h)};
    // The encoder writes plain 32-bit BMPs, so mutating its output would hardly reach the
    // run-length reader. This seed also contains a delta, the bytes 0, 2, 1, 0, which moves one
    // pixel to the right and which the table of variants does not cover.
    if (mime == "image/bmp") {
        BmpLayout rle;
        rle.width = 4;
        rle.height = 2;
        rle.bpp = 8;
        rle.compression = 1;
        rle.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0};
        rle.data = {3, 1, 1, 2, 0, 0, 0, 3, 3, 2, 1, 0, 0, 2, 1, 0, 0, 1};
        seeds.push_back(MakeBmp(rle));
    }
    // About a million pixels, far above the 384 of the encoded seeds. It leaves room for mutated
    // sizes yet keeps a damaged header from asking for a huge picture 5000 times.
    constexpr int64_t kLimit = 1 << 20;
    // The fixed seed is meant to make a failure repeatable, so the input number in the message is
    // enough to find it again.
    image_test::Mutator mutator(20240611u);
    int decoded = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::vector<uint8_t> input = mutator.Mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
        // The header read: the decoder stopped at its size check, with nothing decoded.
        bool stated = false;
        int64_t statedWidth = 0;
        int64_t statedHeight = 0;
        {
            // While the probe lives, a decode ends at its size check and reports failure even for
            // a good file. Its scope must close before the full decode below, or that one would
            // stop early too.
            QorPictureSizeProbe probe;
            const Decoded header = DecodeBytes(input, kLimit);
            ASSERT_FALSE(header.ok);
            ASSERT_TRUE(header.pixels.empty());
            stated = probe.HasSize();
            statedWidth = probe.GetWidth();
            statedHeight = probe.GetHeight();
        }
        const Decoded d = DecodeBytes(input, kLimit);
        if (d.ok) {
            ++decoded;
            ASSERT_GT(d.width, 0);
            ASSERT_GT(d.height, 0);
            // Multiplied in 64 bits, as two damaged 32-bit sizes could overflow an int and slip
            // under the limit.
            ASSERT_LE(int64_t(d.width) * d.height, kLimit);
            ASSERT_EQ(d.pixels.size(), size_t(d.width) * size_t(d.height));
            // Every picture the decoder makes is the size its header read states.
            ASSERT_TRUE(stated) << "input " << i;
            ASSERT_EQ(statedWidth, d.width) << "input " << i;
            ASSERT_EQ(statedHeight, d.height) << "input " << i;
        } else {
            // A failed decode may have stopped halfway, but it must not hand out a partial picture
            // or a size.
            ASSERT_TRUE(d.pixels.empty());
            ASSERT_EQ(d.width, 0);
        }
    }
    // Some mutations leave a readable file; the test would be vacuous if none did.
    EXPECT_GT(decoded, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, QorImageCodecFuzz,
                         ::testing::Values("image/bmp", "image/gif", "image/jpeg", "image/png", "image/tiff"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain a slash, so the six characters of
                             // "image/" are cut off: "image/png" becomes "png".
                             return std::string(info.param).substr(6);
                         });
