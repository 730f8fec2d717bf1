/*
 * Exercises saving, loading, encoding and decoding of pictures through the static functions of
 * QorImageIO, by extension and for Targa and BLP directly. Most tests build a QorPicture of
 * 0xAARRGGBB pixels, send it through a temporary file or a byte vector, and compare what comes
 * back exactly or within a colour limit. Layout tests look at the bytes themselves, so an encoder
 * and decoder that share the same mistake cannot hide it from each other. Refusal tests first show
 * that an intact input is accepted, or hand in an already filled picture, so that a failure must
 * both be reported and leave the output empty.
 */
#include "textures/QorImageIO.h"

#include "platform/QorImageCodec.h"
#include "support/TestFiles.h"
#include "textures/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using image_test::MaxRgbError;

namespace {

// Nothing here ties the pixel count to the size: the caller passes w * h values, top row first, or
// gets an inconsistent picture.
QorPicture MakePicture(int w, int h, std::vector<uint32_t> pixels) {
    QorPicture p;
    p.width = w;
    p.height = h;
    p.pixels = std::move(pixels);
    return p;
}

QorPicture PatternPicture(int w, int h, bool varyAlpha = false) {
    return MakePicture(w, h, image_test::Pattern(w, h, varyAlpha));
}

// A smooth picture, the kind JPEG keeps well.
QorPicture SmoothPicture(int w, int h, uint32_t alpha = 0xFF) {
    QorPicture p;
    p.Allocate(w, h);
    // Both sides must be at least 2, because the ramps divide by w - 1 and h - 1. Red and green
    // run from 0 to 255, and blue drifts around 128: at 64 x 32 it goes from 113 (x 0, y 31) to
    // 159 (x 63, y 0). Much larger sizes would push blue out of its byte and into green.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = alpha << 24 | static_cast<uint32_t>(x * 255 / (w - 1)) << 16 |
                         static_cast<uint32_t>(y * 255 / (h - 1)) << 8 | static_cast<uint32_t>(128 + (x - y) / 2);
    return p;
}

// Reads little-endian, so 40 00 00 00 gives 64. Each byte is widened before its shift, since a
// plain uint8_t becomes a signed int and a shift by 24 could reach the sign bit. There is no range
// check: at + 3 must lie inside the vector.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The inverse of U32At: 784 is 0x310 and is stored as 10 03 00 00. It overwrites in place and
// never grows the vector, so the four bytes must already exist.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Format codes and extensions

TEST(QorImageIOFormats, ExtensionsMapToCodesWithoutRegardToCase) {
    // The whole string has to match, so a leading dot or an extra letter gives 0, the code for no
    // format. Two spellings share code 7 and two share code 9.
    const std::pair<const char*, int> table[] = {
        {"avi", 1}, {"blp", 2},  {"BMP", 3},  {"exr", 4}, {"gif", 5}, {"Hdr", 6},  {"jpg", 7},  {"JPEG", 7}, {"png", 8},
        {"tif", 9}, {"TIFF", 9}, {"tga", 10}, {"jp", 0},  {"", 0},    {".png", 0}, {"pngx", 0}, {"ter", 0}};
    for (const auto& [extension, code] : table)
        EXPECT_EQ(QorImageIO::GetFormatFromExtension(extension), code) << extension;
    // The position in this array is the code. The way back gives one spelling per code, so "jpg"
    // goes to 7 and returns as "jpeg".
    const char* names[] = {"", "avi", "blp", "bmp", "exr", "gif", "hdr", "jpeg", "png", "tiff", "tga"};
    for (int code = 0; code <= 10; ++code)
        EXPECT_EQ(QorImageIO::GetFormatExtension(code), names[code]) << code;
    // Codes just outside 0 to 10 must give an empty string instead of reading past a table.
    EXPECT_EQ(QorImageIO::GetFormatExtension(-1), "");
    EXPECT_EQ(QorImageIO::GetFormatExtension(11), "");
}

TEST(QorImageIOFormats, PathFormatComesFromTheLastFourOrThreeCharacters) {
    // Only the end of the path counts: "dir.png/x" ends in "ng/x" and gives 0. A path that is
    // nothing but ".png" gives 8, although the same text passed as an extension gives 0.
    const std::pair<const char*, int> table[] = {
        {"x.JPG", 7},  {"x.jpeg", 7},         {"x.jp", 0},      {"x", 0},    {"", 0},
        {"a.tiff", 9}, {"a/b.tif", 9},        {"dir.png/x", 0}, {".png", 8}, {"render.hdr", 6},
        {"m.avi", 1},  {"archive.tar.gz", 0}, {"photo.Jpeg", 7}};
    for (const auto& [path, code] : table)
        EXPECT_EQ(QorImageIO::GetFormatOfPath(path), code) << path;
}

// The engine's strings reach the same operations; a path with a 0 byte inside is refused rather
// than cut short to another file's name.
TEST(QorImageIOFormats, EngineStringsWorkAsPaths) {
    const std::string dir = vantor_test::MakeTempDir("io");
    // The extension lookup gives 0 for text with a leading dot, so this holds only if the engine's
    // function returns the extension without one.
    EXPECT_EQ(QorImageIO::GetFormatFromExtension(ExtractFileExtension(QorString("a/b.JPG"))), 7);
    EXPECT_EQ(QorImageIO::GetFormatOfPath(QorString("x.tiff")), 9);
    const QorPicture picture = PatternPicture(3, 2);
    const QorString path((dir + "/s.tga").c_str());
    ASSERT_TRUE(QorImageIO::SaveImage(path, picture));
    QorPicture back;
    ASSERT_TRUE(QorImageIO::LoadImage(path, back));
    EXPECT_EQ(back.pixels, picture.pixels);

    // The 0 byte is added as a one-character string because a literal would end there when
    // converted. The part before it names s.tga, which exists, so a reader that stopped at the 0
    // would succeed and be caught.
    const std::string cut = dir + "/s.tga" + std::string(1, '\0') + ".png";
    EXPECT_FALSE(QorImageIO::LoadImage(cut, back));
    // The full name ends in .tga, so the format alone gives no ground for refusal, and a t.tga on
    // disk would show that the path had been cut.
    EXPECT_FALSE(QorImageIO::SaveImage(dir + "/t.tga" + std::string(1, '\0') + ".tga", picture));
    EXPECT_FALSE(std::filesystem::exists(dir + "/t.tga"));
}

TEST(QorImageIOFormats, JpegQualityDefaultsTo80AndIsClamped) {
    // The quality is shared by the whole process, so it is put back at the end for later tests.
    // The checks in between are EXPECT, not ASSERT, so a failed one still reaches the restore.
    const int saved = QorImageIO::GetJpegQuality();
    EXPECT_EQ(QorImageIO::kDefaultJpegQuality, 80);
    QorImageIO::SetJpegQuality(150);
    EXPECT_EQ(QorImageIO::GetJpegQuality(), 100);
    QorImageIO::SetJpegQuality(-5);
    EXPECT_EQ(QorImageIO::GetJpegQuality(), 0);
    QorImageIO::SetJpegQuality(saved);
}

// ------------------------------------------------------------------------------------------------
// LoadImage and SaveImage

// Every format LoadImage reads gives alpha 255, whatever alpha the picture was saved with.
TEST(QorImageIOLoadSave, RoundTripsByExtensionGiveOpaquePixels) {
    const std::string dir = vantor_test::MakeTempDir("io");
    // Odd sizes bring out row and block handling: 33 pixels of 3 bytes make 99, which BMP pads to
    // 100, and neither side is a multiple of JPEG's 8-pixel blocks.
    const int w = 33, h = 21;
    const QorPicture busy = PatternPicture(w, h, true);
    // A GIF palette holds at most 256 colours, so a picture limited to 120 can come back exactly.
    const QorPicture few = MakePicture(w, h, image_test::FewColours(w, h, 120));
    const QorPicture smooth = SmoothPicture(w, h, 0x40);
    struct Case {
        const char* file;
        const QorPicture* picture;
        int maxError;
    };
    // The lossless formats must match exactly. JPEG gets a small allowance on the smooth picture,
    // and BLP a slightly larger one because its levels are JPEG data too.
    const Case cases[] = {{"a.bmp", &busy, 0},   {"a.png", &busy, 0},    {"a.tif", &busy, 0},
                          {"a.TIFF", &busy, 0},  {"a.tga", &busy, 0},    {"a.gif", &few, 0},
                          {"a.jpg", &smooth, 8}, {"a.jpeg", &smooth, 8}, {"a.blp", &smooth, 10}};
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(QorImageIO::SaveImage(path, *c.picture)) << c.file;
        QorPicture back;
        ASSERT_TRUE(QorImageIO::LoadImage(path, back)) << c.file;
        ASSERT_EQ(back.width, w) << c.file;
        ASSERT_EQ(back.height, h) << c.file;
        EXPECT_LE(MaxRgbError(back.pixels, c.picture->pixels), c.maxError) << c.file;
        for (uint32_t p : back.pixels)
            ASSERT_EQ(p >> 24, 255u) << c.file;
    }
}

// A transparent PNG loads opaque, while the file itself keeps the alpha it was saved with.
TEST(QorImageIOLoadSave, SavingPassesAlphaLoadingForcesItOpaque) {
    const std::string dir = vantor_test::MakeTempDir("io");
    const QorPicture picture = PatternPicture(6, 5, true);
    ASSERT_TRUE(QorImageIO::SaveImage(dir + "/t.png", picture));
    // The codec reads the same file without going through LoadImage. Matching pixels here, alpha
    // included, show that it is loading, not saving, that makes the picture opaque.
    std::vector<uint32_t> raw;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(QorImageCodec::Load(dir + "/t.png", raw, w, h));
    EXPECT_EQ(raw, picture.pixels);
    QorPicture loaded;
    ASSERT_TRUE(QorImageIO::LoadImage(dir + "/t.png", loaded));
    // The OR fills just the top byte: 0x7F102030 must load as 0xFF102030, with its colour
    // untouched.
    for (size_t i = 0; i < loaded.pixels.size(); ++i)
        EXPECT_EQ(loaded.pixels[i], picture.pixels[i] | 0xFF000000u);
}

TEST(QorImageIOLoadSave, RefusesFormatsItDoesNotHandle) {
    const std::string dir = vantor_test::MakeTempDir("io");
    const QorPicture picture = PatternPicture(4, 4);
    // A real PNG under these names is still refused: the extension decides first.
    ASSERT_TRUE(QorImageIO::SaveImage(dir + "/real.png", picture));
    const std::vector<uint8_t> png = vantor_test::ReadBytes(dir + "/real.png");
    // The first three names have format codes of their own but are neither loaded nor saved here;
    // the other three map to code 0. Both kinds must be refused alike.
    for (const char* name : {"x.exr", "x.hdr", "x.avi", "x.jp", "x", "x.ter"}) {
        ASSERT_TRUE(vantor_test::WriteBytes(dir + "/" + name, png));
        // Starting from a filled picture shows that a refused load empties its output and does not
        // leave the old pixels behind.
        QorPicture out = picture;
        EXPECT_FALSE(QorImageIO::LoadImage(dir + "/" + name, out)) << name;
        EXPECT_TRUE(out.IsEmpty()) << name;
        EXPECT_FALSE(QorImageIO::SaveImage(dir + "/new_" + std::string(name), picture)) << name;
        // A refused save must not leave even an empty file behind.
        EXPECT_FALSE(std::filesystem::exists(dir + "/new_" + std::string(name))) << name;
    }
    // Within the codec formats the file's signature decides, as with any image library.
    ASSERT_TRUE(vantor_test::WriteBytes(dir + "/named.jpg", png));
    QorPicture out;
    EXPECT_TRUE(QorImageIO::LoadImage(dir + "/named.jpg", out));
    EXPECT_EQ(out.pixels, picture.pixels);
    EXPECT_FALSE(QorImageIO::LoadImage(dir + "/missing.png", out));
}

TEST(QorImageIOLoadSave, JpegQualitySettingReachesTheEncoder) {
    const std::string dir = vantor_test::MakeTempDir("io");
    const QorPicture picture = PatternPicture(64, 48);
    const int saved = QorImageIO::GetJpegQuality();
    QorImageIO::SetJpegQuality(20);
    ASSERT_TRUE(QorImageIO::SaveImage(dir + "/low.jpg", picture));
    QorImageIO::SetJpegQuality(95);
    ASSERT_TRUE(QorImageIO::SaveImage(dir + "/high.jpg", picture));
    QorImageIO::SetJpegQuality(saved);
    // Both files hold the same picture, so the quality setting is the only thing that can account
    // for the difference in size.
    EXPECT_LT(std::filesystem::file_size(dir + "/low.jpg"), std::filesystem::file_size(dir + "/high.jpg"));
}

TEST(QorImageIOLoadSave, InconsistentPicturesAreNotWritten) {
    const std::string dir = vantor_test::MakeTempDir("io");
    QorPicture bad = PatternPicture(4, 4);
    // A 4 x 4 picture needs 16 pixels. With 10, an encoder that went by width and height alone
    // would read past the end of the vector.
    bad.pixels.resize(10);
    for (const char* name : {"a.png", "a.bmp", "a.tga", "a.blp", "a.gif", "a.jpg", "a.tif"}) {
        EXPECT_FALSE(QorImageIO::SaveImage(dir + "/" + name, bad)) << name;
        EXPECT_FALSE(QorImageIO::SaveImage(dir + "/" + name, QorPicture())) << name;
    }
}

// ------------------------------------------------------------------------------------------------
// Targa

TEST(QorImageIOTga, WritesTheHeaderAndBottomRowFirst) {
    // Top row red, green; bottom row blue, (0x10, 0x20, 0x30) with an alpha that is dropped.
    const QorPicture picture = MakePicture(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x7F102030u});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(QorImageIO::EncodeTGA(picture, bytes));
    // The 18 header bytes hold type 2 (uncompressed true colour), width and height as 16-bit
    // little-endian values, 0x18 for 24 bits, and a descriptor of 0, meaning a bottom-left origin.
    // Pixels are stored blue, green, red with no row padding, so blue 0xFF0000FF becomes FF 00 00
    // and 0x7F102030 becomes 30 20 10.
    EXPECT_EQ(bytes, vantor_test::Hex("00 00 02 00 00 00 00 00 00 00 00 00 02 00 02 00 18 00"
                                      "FF 00 00  30 20 10"
                                      "00 00 FF  00 FF 00"));
}

TEST(QorImageIOTga, RoundTripKeepsColoursAndRowOrder) {
    const std::string dir = vantor_test::MakeTempDir("tga");
    // Unequal odd sides reveal swapped dimensions or padded rows, and the varying alpha shows that
    // the 24-bit file drops it.
    const QorPicture picture = PatternPicture(13, 7, true);
    ASSERT_TRUE(QorImageIO::WriteTGA(dir + "/a.tga", picture));
    QorPicture back;
    ASSERT_TRUE(QorImageIO::ReadTGA(dir + "/a.tga", back));
    ASSERT_EQ(back.width, 13);
    ASSERT_EQ(back.height, 7);
    for (size_t i = 0; i < back.pixels.size(); ++i)
        ASSERT_EQ(back.pixels[i], picture.pixels[i] | 0xFF000000u) << i;
}

TEST(QorImageIOTga, ReadsTopDownThirtyTwoBitAndImageIdVariants) {
    // 2 × 1 pixels, 32 bits, origin at the top, 3 bytes of image id to skip.
    const std::vector<uint8_t> bytes =
        vantor_test::Hex("03 00 02 00 00 00 00 00 00 00 00 00 02 00 01 00 20 28  41 42 43  30 20 10 00  60 50 40 80");
    QorPicture p;
    ASSERT_TRUE(QorImageIO::DecodeTGA(bytes.data(), bytes.size(), p));
    // Descriptor 0x28 is the top-origin bit 0x20 plus 8 alpha bits. The pixels' fourth bytes, 00
    // and 80, are ignored and both come back as alpha 255.
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFF102030u, 0xFF405060u}));

    // 1 × 2, 24 bits, top-down: the first file row is row 0.
    const std::vector<uint8_t> top =
        vantor_test::Hex("00 00 02 00 00 00 00 00 00 00 00 00 01 00 02 00 18 20  03 02 01  06 05 04");
    // The picture from the first decode is reused, so its 2 x 1 contents must be replaced
    // completely.
    ASSERT_TRUE(QorImageIO::DecodeTGA(top.data(), top.size(), p));
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{0xFF010203u, 0xFF040506u}));
}

// Variants the reader cannot read are refused rather than read as garbage; short files too.
TEST(QorImageIOTga, RefusesOtherVariantsAndShortFiles) {
    // A 2 x 1 picture at 24 bits: 18 header bytes and exactly 6 bytes of pixels. It has to decode,
    // or the refusals below would prove nothing.
    const std::string good = "00 00 02 00 00 00 00 00 00 00 00 00 02 00 01 00 18 00 01 02 03 04 05 06";
    ASSERT_TRUE([&] {
        QorPicture p;
        const auto b = vantor_test::Hex(good);
        return QorImageIO::DecodeTGA(b.data(), b.size(), p);
    }());
    // Most rows change one property of the good file: type 0x0A is run-length, descriptor 0x10
    // sets the right-to-left bit, and the short one has 5 of its 6 pixel bytes. In the last, an id
    // length of 255 would put the pixels at byte 273 of a 21-byte file.
    const std::pair<const char*, std::string> cases[] = {
        {"run-length", "00 00 0A 00 00 00 00 00 00 00 00 00 02 00 01 00 18 00 01 02 03 04 05 06"},
        {"colour-mapped", "00 01 01 00 00 00 00 00 00 00 00 00 02 00 01 00 08 00 00 00"},
        {"16 bits", "00 00 02 00 00 00 00 00 00 00 00 00 02 00 01 00 10 00 01 02 03 04"},
        {"right to left", "00 00 02 00 00 00 00 00 00 00 00 00 02 00 01 00 18 10 01 02 03 04 05 06"},
        {"cut short", "00 00 02 00 00 00 00 00 00 00 00 00 02 00 01 00 18 00 01 02 03 04 05"},
        {"width 0", "00 00 02 00 00 00 00 00 00 00 00 00 00 00 01 00 18 00"},
        {"height 0", "00 00 02 00 00 00 00 00 00 00 00 00 02 00 00 00 18 00"},
        {"header only in part", "00 00 02 00 00 00 00 00"},
        {"image id past the end", "FF 00 02 00 00 00 00 00 00 00 00 00 01 00 01 00 18 00 01 02 03"},
    };
    for (const auto& [name, hex] : cases) {
        const auto b = vantor_test::Hex(hex);
        QorPicture p = PatternPicture(2, 2);
        EXPECT_FALSE(QorImageIO::DecodeTGA(b.data(), b.size(), p)) << name;
        EXPECT_TRUE(p.IsEmpty()) << name;
    }
    std::vector<uint8_t> out;
    // Stored in 16 bits, 70000 would wrap to 4464, so the encoder has to refuse it.
    EXPECT_FALSE(QorImageIO::EncodeTGA(PatternPicture(70000, 1), out)); // 16-bit sizes
}

// ------------------------------------------------------------------------------------------------
// BLP

TEST(QorImageIOBlp, LevelCounts) {
    // The shorter side sets the count: levels halve until it reaches 1. For 256 x 64 that is 64,
    // 32, 16, 8, 4, 2, 1, so 7 levels, and a picture with a side of 1 has just one.
    const std::tuple<int, int, int> table[] = {{256, 256, 9},
                                               {256, 64, 7},
                                               {64, 256, 7},
                                               {1, 8, 1},
                                               {2, 2, 2},
                                               {1, 1, 1},
                                               {2, 1, 1},
                                               {5, 2, 2},
                                               {3, 300, 2},
                                               // 17 halvings would not fit the 16 slots of the header
                                               {1 << 17, 1 << 17, 16}};
    for (const auto& [w, h, levels] : table)
        EXPECT_EQ(QorImageIO::GetBlpLevelCount(w, h), levels) << w << " x " << h;
}

// The header, the 624-byte shared JPEG header at 160 and the levels from 784 on, each level a
// valid JPEG of its own size when spliced after the shared header.
TEST(QorImageIOBlp, WrittenLayoutAndEveryLevelDecodes) {
    const QorPicture picture = SmoothPicture(64, 32);
    std::vector<uint8_t> b;
    ASSERT_TRUE(QorImageIO::EncodeBLP(picture, b));
    ASSERT_GT(b.size(), 784u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "BLP1");
    // This word tells the two layouts apart: 0 for JPEG levels, 1 for the palette files built
    // further down.
    EXPECT_EQ(U32At(b, 4), 0u);
    const uint32_t levels = U32At(b, 8);
    EXPECT_EQ(levels, 6u); // 64x32, 32x16, 16x8, 8x4, 4x2, 2x1
    EXPECT_EQ(U32At(b, 12), 64u);
    EXPECT_EQ(U32At(b, 16), 32u);
    EXPECT_EQ(U32At(b, 20), 0u);
    EXPECT_EQ(U32At(b, 24), 0u);
    EXPECT_EQ(U32At(b, 156), 0u);
    EXPECT_EQ(b[160], 0xFF);
    EXPECT_EQ(b[161], 0xD8);
    const std::vector<uint8_t> shared(b.begin() + 160, b.begin() + 784);
    // Levels must follow one another without gaps. Adding up the sizes predicts each offset, and
    // at the end the sum must equal the file size, which rules out stray bytes.
    uint32_t expectedOffset = 784;
    for (uint32_t level = 0; level < 16; ++level) {
        // The header has 16 offsets from 28 and 16 sizes from 92, 4 bytes each, so the two tables
        // end at 156. Slots beyond the level count must be 0.
        const uint32_t offset = U32At(b, 28 + 4 * level), size = U32At(b, 92 + 4 * level);
        if (level >= levels) {
            EXPECT_EQ(offset, 0u);
            EXPECT_EQ(size, 0u);
            continue;
        }
        ASSERT_EQ(offset, expectedOffset) << level;
        ASSERT_GT(size, 0u);
        ASSERT_LE(offset + size, b.size());
        expectedOffset += size;
        std::vector<uint8_t> jpeg = shared;
        // A level's bytes are not a complete JPEG by themselves; they decode only behind the 624
        // shared bytes.
        jpeg.insert(jpeg.end(), b.begin() + offset, b.begin() + offset + size);
        std::vector<uint32_t> px;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(QorImageCodec::Decode(jpeg.data(), jpeg.size(), px, w, h)) << level;
        // Plain shifts are enough, with no lower limit of 1, because the last level is 2 x 1 and
        // the chain stops there.
        EXPECT_EQ(w, 64 >> level);
        EXPECT_EQ(h, 32 >> level);
    }
    EXPECT_EQ(expectedOffset, b.size());
}

TEST(QorImageIOBlp, TwoByTwoHasTwoLevels) {
    std::vector<uint8_t> b;
    ASSERT_TRUE(QorImageIO::EncodeBLP(PatternPicture(2, 2), b));
    EXPECT_EQ(U32At(b, 8), 2u);
    EXPECT_EQ(U32At(b, 28), 784u);
    EXPECT_EQ(U32At(b, 32), 784u + U32At(b, 92));
}

// A file in the layout other writers make: the first 624 bytes of a whole JPEG as the shared
// header, the rest as level 0, whatever markers the cut falls between.
TEST(QorImageIOBlp, ReadsAHandMadeFileOfTheSharedHeaderLayout) {
    const QorPicture picture = SmoothPicture(40, 24);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(QorImageCodec::Encode("image/jpeg", picture.pixels.data(), 40, 24, 90, jpeg));
    // Bytes must remain after the first 624, or level 0 would be empty.
    ASSERT_GT(jpeg.size(), 624u);
    std::vector<uint8_t> b(160, 0);
    b[0] = 'B', b[1] = 'L', b[2] = 'P', b[3] = '1';
    Set32(b, 8, 1);
    Set32(b, 12, 40);
    Set32(b, 16, 24);
    Set32(b, 28, 784);
    Set32(b, 92, static_cast<uint32_t>(jpeg.size() - 624));
    // No splitting is needed: appended whole at 160, the JPEG's first 624 bytes fill 160 to 783
    // and the rest begins at 784, where the offset set above points.
    b.insert(b.end(), jpeg.begin(), jpeg.end());
    QorPicture back;
    ASSERT_TRUE(QorImageIO::DecodeBLP(b.data(), b.size(), back));
    ASSERT_EQ(back.width, 40);
    ASSERT_EQ(back.height, 24);
    EXPECT_LE(MaxRgbError(back.pixels, picture.pixels), 10);
    for (uint32_t p : back.pixels)
        ASSERT_EQ(p >> 24, 255u);
}

// Palette files: 256 entries after the header, indices from 1180; each pixel is its entry's four
// bytes as they stand.
TEST(QorImageIOBlp, ReadsPaletteFiles) {
    // 156 header bytes plus 256 entries of 4 bytes make 1180. The signature, level count, offsets
    // and sizes stay 0, and the decoder must manage without them.
    std::vector<uint8_t> b(1180, 0);
    Set32(b, 4, 1);
    Set32(b, 12, 3);
    Set32(b, 16, 2);
    Set32(b, 156 + 4 * 0, 0x00102030u);
    Set32(b, 156 + 4 * 7, 0x80405060u);
    Set32(b, 156 + 4 * 255, 0xFFFFFFFFu);
    for (uint8_t index : {0, 7, 255, 255, 7, 0})
        b.push_back(index);
    QorPicture p;
    ASSERT_TRUE(QorImageIO::DecodeBLP(b.data(), b.size(), p));
    // Alpha comes from the palette as well, so 0x00 and 0x80 survive here, whereas JPEG levels
    // decode opaque.
    EXPECT_EQ(p.pixels,
              (std::vector<uint32_t>{0x00102030u, 0x80405060u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x80405060u, 0x00102030u}));
}

TEST(QorImageIOBlp, RoundTripThroughFiles) {
    const std::string dir = vantor_test::MakeTempDir("blp");
    const QorPicture picture = SmoothPicture(50, 30);
    ASSERT_TRUE(QorImageIO::WriteBLP(dir + "/a.blp", picture));
    QorPicture back;
    ASSERT_TRUE(QorImageIO::ReadBLP(dir + "/a.blp", back));
    ASSERT_EQ(back.width, 50);
    ASSERT_EQ(back.height, 30);
    EXPECT_LE(MaxRgbError(back.pixels, picture.pixels), 10);
}

TEST(QorImageIOBlp, RefusesDamagedFiles) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(QorImageIO::EncodeBLP(SmoothPicture(16, 16), good));
    // A 2 x 2 palette picture: four index bytes, all pointing at entry 0.
    std::vector<uint8_t> palette(1180 + 4, 0);
    Set32(palette, 4, 1);
    Set32(palette, 12, 2);
    Set32(palette, 16, 2);
    {
        QorPicture p;
        ASSERT_TRUE(QorImageIO::DecodeBLP(good.data(), good.size(), p));
        ASSERT_TRUE(QorImageIO::DecodeBLP(palette.data(), palette.size(), p));
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each variant edits a fresh copy, so one case's damage never carries into the next. The
    // generic parameter accepts lambdas of different types.
    auto variant = [&](const char* name, const std::vector<uint8_t>& from, auto change) {
        std::vector<uint8_t> b = from;
        change(b);
        cases.push_back({name, b});
    };
    variant("level offset past the end", good, [](auto& b) { Set32(b, 28, static_cast<uint32_t>(b.size() + 1)); });
    // Level 0 still starts at 784, so a size equal to the whole file runs 784 bytes past its end.
    variant("level size past the end", good, [](auto& b) { Set32(b, 92, static_cast<uint32_t>(b.size())); });
    // 0xFFFFFF00 + 0x200 wraps to 0x100 in 32 bits, which would look like an end well inside the
    // file. The bounds check must not add the two in 32 bits.
    variant("offset and size wrapping 32 bits", good, [](auto& b) {
        Set32(b, 28, 0xFFFFFF00u);
        Set32(b, 92, 0x200u);
    });
    variant("level size 0", good, [](auto& b) { Set32(b, 92, 0); });
    // The header now says 32 x 16 while the JPEG in level 0 is still 16 x 16.
    variant("header size disagrees with the JPEG", good, [](auto& b) { Set32(b, 12, 32); });
    variant("width 0", good, [](auto& b) { Set32(b, 12, 0); });
    variant("cut inside the shared header", good, [](auto& b) { b.resize(500); });
    variant("cut inside level 0", good, [](auto& b) { b.resize(784 + U32At(b, 92) / 2); });
    variant("cut inside the header", good, [](auto& b) { b.resize(100); });
    variant("palette indices past the end", palette, [](auto& b) { b.resize(b.size() - 1); });
    // 65536 x 16384 is 2^30 pixels, or 2^32 bytes once decoded, a count that becomes 0 in 32 bits.
    // With four index bytes present, the file must be refused.
    variant("palette of absurd size", palette, [](auto& b) {
        Set32(b, 12, 65536);
        Set32(b, 16, 16384);
    });
    for (const Case& c : cases) {
        QorPicture p = PatternPicture(2, 2);
        EXPECT_FALSE(QorImageIO::DecodeBLP(c.bytes.data(), c.bytes.size(), p)) << c.name;
        EXPECT_TRUE(p.IsEmpty()) << c.name;
    }
}

// ------------------------------------------------------------------------------------------------
// Cross-checks with ImageMagick for our own Targa code

TEST(QorImageIOCrossCheck, TargaBothWays) {
    // The comparison needs an outside program, so its absence skips the test and does not fail it.
    if (!image_test::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string dir = vantor_test::MakeTempDir("tga");
    const QorPicture picture = PatternPicture(11, 6);
    ASSERT_TRUE(QorImageIO::WriteTGA(dir + "/ours.tga", picture));
    std::string raw;
    // ImageMagick keeps a Targa's rows in file order unless asked to honour the origin.
    ASSERT_EQ(image_test::RunTool({"convert", dir + "/ours.tga", "-auto-orient", "-depth", "8", "rgb:-"}, &raw), 0);
    ASSERT_EQ(raw.size(), picture.pixels.size() * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        // Each char goes through uint8_t first: where char is signed, 0xFF would otherwise widen
        // to 0xFFFFFFFF and spill over the other channels.
        const uint32_t theirs = static_cast<uint32_t>(static_cast<uint8_t>(raw[3 * i])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(raw[3 * i + 1])) << 8 |
                                static_cast<uint8_t>(raw[3 * i + 2]);
        ASSERT_EQ(theirs, picture.pixels[i] & 0xFFFFFFu) << i;
    }

    // ImageMagick's own Targa files, 24 and 32 bits, top row first with the origin bit saying so.
    std::vector<uint8_t> rgba;
    // The shifts put the bytes in red, green, blue, alpha order, as the raw rgba input expects:
    // 0xFF102030 becomes 10 20 30 FF.
    for (uint32_t p : picture.pixels)
        for (int shift : {16, 8, 0, 24})
            rgba.push_back(static_cast<uint8_t>(p >> shift));
    ASSERT_TRUE(vantor_test::WriteBytes(dir + "/in.rgba", rgba));
    for (const char* alpha : {"off", "on"}) {
        const std::string out = dir + "/theirs_" + alpha + ".tga";
        // Raw input has no header, so size and depth must be given on the command line.
        // Compression is turned off because the reader refuses run-length files.
        ASSERT_EQ(image_test::RunTool({"convert", "-size", "11x6", "-depth", "8", "rgba:" + dir + "/in.rgba", "-alpha",
                                       alpha, "-orient", "TopLeft", "-compress", "none", out}),
                  0);
        QorPicture back;
        ASSERT_TRUE(QorImageIO::ReadTGA(out, back)) << alpha;
        ASSERT_EQ(back.width, 11);
        ASSERT_EQ(back.height, 6);
        // Targa loses nothing, so the colours must match exactly with and without an alpha channel
        // in the file.
        EXPECT_EQ(MaxRgbError(back.pixels, picture.pixels), 0) << alpha;
    }
}
