// Radiance HDR, OpenEXR and Terragen: the readers and writers of HDR pictures.

#include "textures/QorImageIO.h"

#include "support/TestFiles.h"
#include "textures/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Fills the fields directly instead of calling Allocate, so the caller must pass exactly w * h * 4
// floats, in the order red, green, blue, alpha.
QorHdrPicture MakeHdr(int w, int h, std::vector<float> pixels) {
    QorHdrPicture p;
    p.width = w;
    p.height = h;
    p.pixels = std::move(pixels);
    return p;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The first part is taken by value and extended, so a header shared by several cases stays as it
// was.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The tests compare whole files with this text, so any change to the header the writer makes, even
// to its comment line, must be made here too.
const std::string kHeader1x1 = "#?RADIANCE\n# Written by Vantor\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n";

// EXPECT is used because ASSERT cannot return from a function that answers a value. After a failed
// encode the test goes on with whatever bytes there are.
std::vector<uint8_t> EncodeHdr(const QorHdrPicture& p) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(QorImageIO::EncodeRadiance(p, out));
    return out;
}

bool DecodeHdr(const std::vector<uint8_t>& b, QorHdrPicture& p) {
    return QorImageIO::DecodeRadiance(b.data(), b.size(), p);
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Radiance HDR

TEST(QorImageIORadiance, WritesTheHeaderAndTheWorkedPixel) {
    // The largest channel sets the shared exponent: 1.0 = 0.5 * 2^1 gives the byte 1 + 128 = 129
    // and steps of 1/128, so the channels become 128, 64 and 32. Reading adds half a step: 128.5 /
    // 128 = 1.00390625. Alpha has no place in the format, so 0.7 comes back as 1.
    const std::vector<uint8_t> bytes = EncodeHdr(MakeHdr(1, 1, {1.0f, 0.5f, 0.25f, 0.7f}));
    EXPECT_EQ(bytes, Concat(Bytes(kHeader1x1), {128, 64, 32, 129}));
    QorHdrPicture back;
    ASSERT_TRUE(DecodeHdr(bytes, back));
    EXPECT_EQ(back.pixels, (std::vector<float>{1.00390625f, 0.50390625f, 0.25390625f, 1.0f}));
}

TEST(QorImageIORadiance, BlackIsFourZeroBytesAndReadsBackOpaque) {
    // A largest channel of 1e-15 is too small for the writer and counts as black. An exponent byte
    // of 0 has to read back as exactly 0, without the half step added to other pixels.
    const std::vector<uint8_t> bytes = EncodeHdr(MakeHdr(1, 1, {0.0f, 0.0f, 1e-15f, 0.0f}));
    EXPECT_EQ(bytes, Concat(Bytes(kHeader1x1), {0, 0, 0, 0}));
    QorHdrPicture back;
    ASSERT_TRUE(DecodeHdr(bytes, back));
    EXPECT_EQ(back.pixels, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

// Scanlines of at least 8 pixels are run-length coded plane by plane: a run of 4 or more equal
// bytes as (128 + n, value), 2 or 3 equal bytes before a run as a short run, the rest literal.
TEST(QorImageIORadiance, RunLengthPlanesAsWritten) {
    // Red bytes 1, 2, 3, 3, 3, 3, 3, 4 (as 1/256 ... at exponent 129 with green 255 setting the
    // exponent); green all 255; blue 5, 5, 7, 7, 7, 7, 7, 7.
    const int red[8] = {1, 2, 3, 3, 3, 3, 3, 4};
    const int blue[8] = {5, 5, 7, 7, 7, 7, 7, 7};
    std::vector<float> px;
    // Each value lies in the middle of its step, at (byte + 0.5) / 128. It is cut down to that
    // byte when written and the reader adds the half again, so this picture survives the trip
    // without loss.
    for (int x = 0; x < 8; ++x)
        px.insert(px.end(), {(red[x] + 0.5f) / 128.0f, 255.5f / 128.0f, (blue[x] + 0.5f) / 128.0f, 1.0f});
    const std::vector<uint8_t> bytes = EncodeHdr(MakeHdr(8, 1, px));
    const std::string header = "#?RADIANCE\n# Written by Vantor\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n";
    // The row starts with 2, 2 and the width as high and low byte. Red is a literal of two bytes
    // (1, 2), a run of five 3s (128 + 5 = 133) and a literal of one (4). Green is a run of eight,
    // 136. Blue has its two 5s as the short run 130 before the run of six 7s, 134. The exponent
    // plane is again a run of eight.
    EXPECT_EQ(bytes, Concat(Bytes(header), {2, 2, 0, 8,            //
                                            2, 1, 2, 133, 3, 1, 4, // red
                                            136, 255,              // green
                                            130, 5, 134, 7,        // blue
                                            136, 129}));           // exponent
    QorHdrPicture back;
    ASSERT_TRUE(DecodeHdr(bytes, back));
    for (size_t i = 0; i < px.size(); ++i)
        EXPECT_FLOAT_EQ(back.pixels[i], px[i]) << i;
}

// Exact powers of two keep their exponent: a logarithm would put some of them one too low.
TEST(QorImageIORadiance, PowersOfTwoEncodeExactly) {
    // 2^k is 0.5 * 2^(k + 1), so the exponent byte is k + 1 + 128. The range runs from 83 for k =
    // -46 up to 255 for k = 126, the largest a byte holds. The half-size green must come out as 64
    // at the same exponent.
    for (int k = -46; k <= 126; ++k) {
        const float m = std::ldexp(1.0f, k);
        const std::vector<uint8_t> bytes = EncodeHdr(MakeHdr(1, 1, {m, m / 2, 0.0f, 1.0f}));
        // With a single pixel in the file, its four bytes are the last four, whatever the header's
        // length.
        const std::vector<uint8_t> rgbe(bytes.end() - 4, bytes.end());
        ASSERT_EQ(rgbe, (std::vector<uint8_t>{128, 64, 0, static_cast<uint8_t>(k + 129)})) << "2^" << k;
    }
}

// Values the format cannot hold saturate instead of wrapping the exponent byte.
TEST(QorImageIORadiance, OutOfRangeValuesSaturate) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2^127 would need the exponent byte 256, so the pixel becomes the largest one, 255 at
    // exponent 255, and small channels beside it vanish to 0. NaN and negative channels count as 0
    // and must not disturb the others: green 1.0 still gives 128 at exponent 129. If no channel is
    // left above 0, the pixel is black.
    const std::pair<std::vector<float>, std::vector<uint8_t>> cases[] = {
        {{std::ldexp(1.0f, 127), 0, 0, 1}, {255, 0, 0, 255}},
        {{std::ldexp(1.5f, 127), 0.5f, 0, 1}, {255, 0, 0, 255}},
        {{std::numeric_limits<float>::max(), 1, 0, 1}, {255, 0, 0, 255}},
        {{inf, 0, 0, 1}, {255, 0, 0, 255}},
        {{nan, 1.0f, 0, 1}, {0, 128, 0, 129}},
        {{-4.0f, 1.0f, 0, 1}, {0, 128, 0, 129}},
        {{-4.0f, -1.0f, nan, 1}, {0, 0, 0, 0}},
    };
    for (const auto& [pixel, expected] : cases) {
        const std::vector<uint8_t> bytes = EncodeHdr(MakeHdr(1, 1, pixel));
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), expected) << pixel[0];
    }
}

// The writer's limit is 8196 pixels; the reader sizes its scanline from the width it has checked,
// so the writer's widest files, past the old fixed 8192-pixel buffer, read back.
TEST(QorImageIORadiance, WidthLimitAndTheWidestFilesReadBack) {
    std::vector<uint8_t> out;
    QorHdrPicture tooWide;
    // The allocation has to succeed, so that the refusal below comes from the writer's width limit
    // and not from an empty picture.
    ASSERT_TRUE(tooWide.Allocate(8197, 1));
    EXPECT_FALSE(QorImageIO::EncodeRadiance(tooWide, out));
    for (int w : {8193, 8196}) {
        QorHdrPicture p;
        ASSERT_TRUE(p.Allocate(w, 2));
        // Green is 1 and red stays below 2, so every pixel has exponent 129 and red, in the middle
        // of its step, reads back unchanged. Blue holds the row number, which tells the two rows
        // apart.
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < 2; ++y) {
                float* px = p.At(x, y);
                px[0] = static_cast<float>(x % 256 + 0.5) / 128.0f;
                px[1] = 1.0f;
                px[2] = static_cast<float>(y);
                px[3] = 1.0f;
            }
        QorHdrPicture back;
        ASSERT_TRUE(DecodeHdr(EncodeHdr(p), back)) << w;
        ASSERT_EQ(back.width, w);
        // The last pixel of the last row is the one a short scanline buffer would lose. Blue there
        // was 1.0, which reads back with the half step added.
        EXPECT_FLOAT_EQ(back.At(w - 1, 1)[0], p.At(w - 1, 1)[0]);
        EXPECT_FLOAT_EQ(back.At(w - 1, 1)[2], 1.00390625f);
    }
}

TEST(QorImageIORadiance, RoundTripThroughFiles) {
    const std::string dir = vantor_test::MakeTempDir("hdr");
    QorHdrPicture p;
    ASSERT_TRUE(p.Allocate(37, 5));
    // Factors from 2^-6 to 2^6 make the channels of one pixel differ widely in size, which is the
    // hard case for a shared exponent. At 37 pixels the rows are written in the run-length form.
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = (i % 4 == 3) ? 1.0f : std::ldexp(static_cast<float>(i % 97 + 1), static_cast<int>(i % 13) - 6);
    ASSERT_TRUE(QorImageIO::WriteRadiance(dir + "/a.hdr", p));
    QorHdrPicture back;
    ASSERT_TRUE(QorImageIO::ReadRadiance(dir + "/a.hdr", back));
    ASSERT_EQ(back.width, 37);
    ASSERT_EQ(back.height, 5);
    // Shared exponent: each channel within 1/128 of the pixel's largest channel.
    for (size_t i = 0; i < p.pixels.size(); i += 4) {
        // The largest channel has a mantissa byte of at least 128, so one step is never more than
        // m / 128. A small channel can lose much of its own value, so the tolerance must come from
        // m and not from that channel.
        const float m = std::max({p.pixels[i], p.pixels[i + 1], p.pixels[i + 2]});
        for (size_t c = 0; c < 3; ++c)
            ASSERT_NEAR(back.pixels[i + c], p.pixels[i + c], m / 128.0f) << i;
        ASSERT_EQ(back.pixels[i + 3], 1.0f);
    }
}

// Flat scanlines with the old repeat pixels: 1, 1, 1, n repeats the previous pixel n << shift
// times, the shift growing by 8 with each repeat in a row. Here 1 + 43 + (1 << 8) = 300 pixels.
TEST(QorImageIORadiance, ReadsOldFormRepeats) {
    // A width of 300 would allow the run-length form, but the row does not start with 2, 2, so its
    // bytes are read as flat pixels.
    const std::vector<uint8_t> bytes =
        Concat(Bytes("#?RADIANCE\n\n-Y 1 +X 300\n"), {128, 64, 32, 129, 1, 1, 1, 43, 1, 1, 1, 1});
    QorHdrPicture p;
    ASSERT_TRUE(DecodeHdr(bytes, p));
    ASSERT_EQ(p.width, 300);
    for (int x = 0; x < 300; ++x)
        ASSERT_EQ(p.At(x, 0)[0], 1.00390625f) << x;
}

// Narrow files in the run-length form (as the earlier writer made them) are still read, and
// header lines are not checked.
TEST(QorImageIORadiance, ReadsNarrowRunLengthFilesAndAnyHeaderLines) {
    // Behind 2, 2, 0, 2 stand the planes of a row of two pixels: red as a literal (128, 64), then
    // green 64, blue 32 and exponent 129, each as a run of two (130). The header also has one
    // empty line more than usual before the resolution line.
    const std::vector<uint8_t> bytes =
        Concat(Bytes("anything\nEXPOSURE=1\n\n\n-Y 1 +X 2\n"), {2, 2, 0, 2, 2, 128, 64, 130, 64, 130, 32, 130, 129});
    QorHdrPicture p;
    ASSERT_TRUE(DecodeHdr(bytes, p));
    EXPECT_EQ(p.pixels, (std::vector<float>{1.00390625f, 0.50390625f, 0.25390625f, 1.0f, 0.50390625f, 0.50390625f,
                                            0.25390625f, 1.0f}));
}

// Damaged files fail cleanly: nothing is written past a scanline, no repeat reads a pixel that
// is not there, and a width or height the data cannot hold is refused before allocating.
TEST(QorImageIORadiance, RefusesDamagedFiles) {
    const std::string h8 = "#?RADIANCE\n\n-Y 1 +X 8\n";
    // Each case breaks one rule. A run of 137 means nine bytes in a row of eight. In the shift
    // case four repeats of count 0 use up the shifts 0, 8, 16 and 24 without filling a pixel, so
    // the fifth would shift by 32. A million rows cannot come out of four bytes, however well they
    // are packed.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"repeat at the start of a scanline", Concat(Bytes("#?RADIANCE\n\n-Y 1 +X 2\n"), {1, 1, 1, 1, 5, 5, 5, 5})},
        {"repeat past the end of the scanline", Concat(Bytes("#?RADIANCE\n\n-Y 1 +X 3\n"), {9, 9, 9, 129, 1, 1, 1, 3})},
        {"repeat shift past 24 bits",
         Concat(Bytes("#?RADIANCE\n\n-Y 1 +X 9\n"),
                {9, 9, 9, 129, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 9})},
        {"run past the end of the scanline", Concat(Bytes(h8), {2, 2, 0, 8, 137, 1})},
        {"literal past the end of the scanline", Concat(Bytes(h8), {2, 2, 0, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"literal of no bytes", Concat(Bytes(h8), {2, 2, 0, 8, 0, 0, 0, 0})},
        {"scanline of another width", Concat(Bytes(h8), {2, 2, 0, 9, 137, 1, 137, 1, 137, 1, 137, 1})},
        {"cut inside a scanline", Concat(Bytes(h8), {2, 2, 0, 8, 136, 1, 136, 1, 136})},
        {"no scanlines", Bytes(h8)},
        {"no resolution line", Bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n")},
        {"no empty line", Bytes("#?RADIANCE\n-Y 1 +X 1\n")},
        {"resolution not numbers", Bytes("#?RADIANCE\n\n-Y a +X 1\n1234")},
        {"resolution missing the width", Bytes("#?RADIANCE\n\n-Y 1 +X \n1234")},
        {"width 0", Bytes("#?RADIANCE\n\n-Y 1 +X 0\n1234")},
        {"absurd size", Bytes("#?RADIANCE\n\n-Y 100000 +X 100000\n1234")},
        {"more rows than bytes", Bytes("#?RADIANCE\n\n-Y 1000000 +X 1\n1234")},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : cases) {
        // The picture starts with one pixel, so the check for emptiness proves that a refused file
        // clears what the caller passed in.
        QorHdrPicture p = MakeHdr(1, 1, {1, 1, 1, 1});
        EXPECT_FALSE(DecodeHdr(bytes, p)) << name;
        EXPECT_TRUE(p.IsEmpty()) << name;
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(QorImageIO::EncodeRadiance(QorHdrPicture(), out));
}

// ------------------------------------------------------------------------------------------------
// OpenEXR

namespace {

// Converts by moving the exponent from bias 127 to bias 15 and cutting the mantissa from 23 bits
// to 10. Only zero and values in the normal half range (2^-14 up to below 65536) come out right;
// there is no rounding and no care for denormals or infinity. For example -3.0 is 0xC0400000 and
// becomes 0xC200.
uint16_t Half(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Zero has the exponent field 0, which would turn negative under the new bias. Passing on the
    // top 16 bits keeps the sign of -0.
    if ((bits & 0x7FFFFFFF) == 0)
        return static_cast<uint16_t>(bits >> 16);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(exponent) << 10 | ((bits >> 13) & 0x3FF));
}

// The value is made unsigned before the shift, so negative window corners are stored in two's
// complement: -3 becomes FD FF FF FF.
void PutI32(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Layout of a header attribute: name and type, each ended by a zero byte, the value's size in 32
// bits, then the value. Patch counts its distances from the end of the type, so the size lies at 0
// and the value begins at 4.
void PutAttribute(std::vector<uint8_t>& b, const std::string& name, const std::string& type,
                  const std::vector<uint8_t>& value) {
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.insert(b.end(), type.begin(), type.end());
    b.push_back(0);
    PutI32(b, static_cast<int32_t>(value.size()));
    b.insert(b.end(), value.begin(), value.end());
}

// An uncompressed scanline file with half channels A, B, G, R over the data window
// (x0, y0) - (x1, y1); pixel (x, y) is given by f.
template <typename F> std::vector<uint8_t> HandMadeExr(int x0, int y0, int x1, int y1, F f) {
    std::vector<uint8_t> b = {0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0};
    std::vector<uint8_t> channels;
    // The format wants the channels sorted by name, and the pixel rows below must follow the same
    // order.
    for (const char* name : {"A", "B", "G", "R"}) {
        channels.push_back(static_cast<uint8_t>(name[0]));
        channels.push_back(0);
        PutI32(channels, 1); // half
        PutI32(channels, 0); // linear flag and reserved bytes
        PutI32(channels, 1);
        PutI32(channels, 1);
    }
    // An empty name ends the channel list, and in the same way a single zero byte after the last
    // attribute ends the header.
    channels.push_back(0);
    std::vector<uint8_t> window;
    for (int v : {x0, y0, x1, y1})
        PutI32(window, v);
    std::vector<uint8_t> one, zero2(8, 0);
    const float unit = 1.0f;
    one.resize(4);
    std::memcpy(one.data(), &unit, 4);
    PutAttribute(b, "channels", "chlist", channels);
    PutAttribute(b, "compression", "compression", {0});
    PutAttribute(b, "dataWindow", "box2i", window);
    PutAttribute(b, "displayWindow", "box2i", window);
    PutAttribute(b, "lineOrder", "lineOrder", {0});
    PutAttribute(b, "pixelAspectRatio", "float", one);
    PutAttribute(b, "screenWindowCenter", "v2f", zero2);
    PutAttribute(b, "screenWindowWidth", "float", one);
    b.push_back(0);
    // Both corners of the data window belong to it, hence the + 1: from 2 to 4 are three columns.
    const int width = x1 - x0 + 1;
    // The table of row offsets stands before the rows, but an offset is known only once its row is
    // reached. So 8 bytes per row are reserved here and filled in by the loop.
    const size_t tableAt = b.size();
    b.resize(b.size() + 8 * static_cast<size_t>(y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y) {
        // Taken before the row's own header, since the offset must point at its y coordinate. The
        // table is indexed by y - y0 because y itself may start above zero or be negative.
        const uint64_t offset = b.size();
        for (int i = 0; i < 8; ++i)
            b[tableAt + 8 * static_cast<size_t>(y - y0) + i] = static_cast<uint8_t>(offset >> (8 * i));
        PutI32(b, y);
        // The size of the row's pixels in bytes, four channels of two bytes each: 24 for a row of
        // three pixels.
        PutI32(b, width * 4 * 2);
        // f answers red, green, blue, alpha, so the indices run backwards to give A, B, G, R. A
        // row holds all values of one channel before the next channel begins.
        for (int channel : {3, 2, 1, 0}) // A, B, G, R
            for (int x = x0; x <= x1; ++x) {
                const uint16_t h = Half(f(x, y)[channel]);
                b.push_back(static_cast<uint8_t>(h));
                b.push_back(static_cast<uint8_t>(h >> 8));
            }
    }
    return b;
}

// Sets a 32-bit field at the given distance after an attribute's name and type.
std::vector<uint8_t> Patch(std::vector<uint8_t> b, const std::string& nameAndType, size_t after, int32_t value) {
    // Only the first match is changed, and nameAndType must occur in b, as both patterns below do
    // in each file from HandMadeExr. Since b is a copy, calls can be nested to change two fields.
    const auto at = std::search(b.begin(), b.end(), nameAndType.begin(), nameAndType.end());
    const size_t field = static_cast<size_t>(at - b.begin()) + nameAndType.size() + after;
    for (int i = 0; i < 4; ++i)
        b[field + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return b;
}

// The lengths are given because the text contains zero bytes; without them the string would end
// after the name. 10 + 1 + 5 + 1 = 17 here and 8 + 1 + 6 + 1 = 16 below.
const std::string kDataWindow("dataWindow\0box2i\0", 17);
const std::string kChannels("channels\0chlist\0", 16);

// Red and green carry the pixel's own file coordinates, so a picture read from the wrong origin
// shows at once. The small whole numbers and fractions used are exact as half floats.
std::array<float, 4> FixturePixel(int x, int y) {
    return {static_cast<float>(x), static_cast<float>(y), 0.5f, 0.25f};
}

} // namespace

TEST(QorImageIOExr, RoundTripKeepsHalfValuesAndAlpha) {
    const std::string dir = vantor_test::MakeTempDir("exr");
    // The values include 65504, the largest half float, numbers a half can only approximate (0.1,
    // 1e-3), a negative one, and a pixel with alpha 0 whose colour has to survive. For a value of
    // 0 the tolerance below is 0 as well, so zeros must return exactly.
    const QorHdrPicture p =
        MakeHdr(3, 2, {0.0f,     0.5f,  1.25f, 0.25f, 1024.0f, -2.0f, 0.125f, 1.0f, 3.0f, 0.0f, 7.5f, 0.0f,
                       65504.0f, 1e-3f, 2.0f,  0.75f, 0.1f,    0.2f,  0.3f,   0.4f, 8.0f, 4.0f, 2.0f, 1.0f});
    ASSERT_TRUE(QorImageIO::WriteEXR(dir + "/a.exr", p));
    QorHdrPicture back;
    ASSERT_TRUE(QorImageIO::ReadEXR(dir + "/a.exr", back));
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 2);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        EXPECT_NEAR(back.pixels[i], p.pixels[i], std::fabs(p.pixels[i]) / 1024.0f) << i; // 11-bit mantissa
}

// The frame buffer is shifted by the data window's origin: a window that starts at (2, 3) is
// read from its first pixel, not from (0, 0).
TEST(QorImageIOExr, ReadsADataWindowAwayFromTheOrigin) {
    // Columns 2 to 4 and rows 3 to 4 give a picture of 3 x 2 whose first pixel must hold (2, 3).
    const std::vector<uint8_t> bytes = HandMadeExr(2, 3, 4, 4, FixturePixel);
    QorHdrPicture p;
    ASSERT_TRUE(QorImageIO::DecodeEXR(bytes.data(), bytes.size(), p));
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const float* px = p.At(x, y);
            EXPECT_EQ(px[0], static_cast<float>(x + 2));
            EXPECT_EQ(px[1], static_cast<float>(y + 3));
            EXPECT_EQ(px[2], 0.5f);
            EXPECT_EQ(px[3], 0.25f);
        }
    // Negative origins too.
    const std::vector<uint8_t> negative = HandMadeExr(-3, -1, -2, 0, FixturePixel);
    // The window from (-3, -1) to (-2, 0) is 2 x 2, so the last pixel lies in file row 0. The
    // picture still holds the previous result, which the decoder has to replace.
    ASSERT_TRUE(QorImageIO::DecodeEXR(negative.data(), negative.size(), p));
    EXPECT_EQ(p.At(0, 0)[0], -3.0f);
    EXPECT_EQ(p.At(1, 1)[1], 0.0f);
}

// Errors inside the library become a plain false.
TEST(QorImageIOExr, DamagedFilesAnswerFalse) {
    const std::vector<uint8_t> good = HandMadeExr(0, 0, 3, 3, FixturePixel);
    // Window distances skip the 4-byte size, then count the corners x0, y0, x1, y1: 4 + 8 is the
    // right edge and 4 + 12 the bottom. A bottom of -5 lies above the top at 0. Edges of 15999 and
    // 11999 state 16000 x 12000, or 192 million pixels. Distance 0 hits the attribute's size
    // itself, where 0x60000000 claims 1.5 GiB.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"not an EXR file", Bytes("this is not an image at all")},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
        {"cut inside the pixels", std::vector<uint8_t>(good.begin(), good.end() - 20)},
        {"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"data window upside down", Patch(good, kDataWindow, 4 + 12, -5)},
        {"data window of absurd size", Patch(good, kDataWindow, 4 + 8, 1 << 30)},
        // Within the picture limit, but far more pixels than a file of a few hundred bytes holds.
        {"data window larger than the file", Patch(Patch(good, kDataWindow, 4 + 8, 15999), kDataWindow, 4 + 12, 11999)},
        // The library would allocate this attribute at its stated size before finding the file short.
        {"attribute longer than the file", Patch(good, kChannels, 0, 0x60000000)},
    };
    for (const auto& [name, bytes] : cases) {
        QorHdrPicture p = MakeHdr(1, 1, {1, 1, 1, 1});
        EXPECT_FALSE(QorImageIO::DecodeEXR(bytes.data(), bytes.size(), p)) << name;
        EXPECT_TRUE(p.IsEmpty()) << name;
    }
    QorHdrPicture p;
    // The limit counts pixels and is inclusive: 4 x 4 = 16 passes at 16.
    EXPECT_TRUE(QorImageIO::DecodeEXR(good.data(), good.size(), p, 16));
    EXPECT_FALSE(QorImageIO::DecodeEXR(good.data(), good.size(), p, 15)); // 4 x 4 is above a limit of 15
    // An empty path and a path to no file are plain refusals too.
    EXPECT_FALSE(QorImageIO::ReadEXR("", p));
    EXPECT_FALSE(QorImageIO::ReadEXR(vantor_test::MakeTempDir("exr") + "/none.exr", p));
}

TEST(QorImageIOExr, OpenExrToolsReadOurFilesAndWeReadTheirs) {
    if (!image_test::HaveTool("exrheader") || !image_test::HaveTool("exrmaketiled"))
        GTEST_SKIP() << "the OpenEXR tools are not installed";
    const std::string dir = vantor_test::MakeTempDir("exr");
    QorHdrPicture p;
    ASSERT_TRUE(p.Allocate(5, 3));
    // Multiples of a quarter this small are exact as half floats. That is what allows the
    // comparison for equality at the end, after our writer and the tool have both rewritten the
    // picture.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            float* px = p.At(x, y);
            px[0] = static_cast<float>(x);
            px[1] = static_cast<float>(y) * 0.5f;
            px[2] = 2.0f;
            px[3] = 0.25f * static_cast<float>(x % 4);
        }
    ASSERT_TRUE(QorImageIO::WriteEXR(dir + "/ours.exr", p));
    std::string header;
    ASSERT_EQ(image_test::RunTool({"exrheader", dir + "/ours.exr"}, &header), 0);
    // The texts are the tool's own wording, so they pin what our writer puts in the header. The
    // window names its last pixel, (4 2), for a picture of 5 x 3.
    EXPECT_NE(header.find("compression (type compression): piz"), std::string::npos) << header;
    EXPECT_NE(header.find("dataWindow (type box2i): (0 0) - (4 2)"), std::string::npos) << header;
    EXPECT_NE(header.find("lineOrder (type lineOrder): increasing y"), std::string::npos) << header;
    EXPECT_NE(header.find("pixelAspectRatio (type float): 1"), std::string::npos) << header;
    EXPECT_NE(header.find("16-bit floating-point"), std::string::npos) << header;

    // The tool rewrites our file tiled; reading its file gives the same pixels.
    ASSERT_EQ(image_test::RunTool({"exrmaketiled", dir + "/ours.exr", dir + "/tiled.exr"}), 0);
    QorHdrPicture back;
    ASSERT_TRUE(QorImageIO::ReadEXR(dir + "/tiled.exr", back));
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, p.pixels);
}

// ------------------------------------------------------------------------------------------------
// Terragen

namespace {

// Builds a Terragen file in memory, starting from the 16-byte magic. The methods append and answer
// the object itself, so a file reads as one chain in the order of its bytes.
struct Terrain {
    std::vector<uint8_t> bytes = Bytes("TERRAGENTERRAIN ");

    // Takes exactly four characters, so a shorter marker has to be padded by the caller, as in
    // "EOF " with its space.
    Terrain& Marker(const char* name) {
        bytes.insert(bytes.end(), name, name + 4);
        return *this;
    }
    Terrain& U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    // A marker with a 16-bit value and two bytes of padding, eight bytes in all.
    Terrain& Count(const char* name, uint16_t v) { return Marker(name).U16(v).U16(0); }
    // The filler is not zero, so a reader that took these bytes for a marker or a value would give
    // a visibly different result.
    Terrain& Skip(size_t n) {
        bytes.insert(bytes.end(), n, 0xEE);
        return *this;
    }
};

bool DecodeTer(const std::vector<uint8_t>& b, QorHdrPicture& p) {
    return QorImageIO::DecodeTerragen(b.data(), b.size(), p);
}

} // namespace

// Elevation e becomes scale · e / 65536 + base in single precision; skipped blocks and unknown
// markers are passed over.
TEST(QorImageIOTerragen, ReadsHeightsFromMarkers) {
    Terrain t;
    t.Count("XPTS", 3).Count("YPTS", 2).Marker("SCAL").Skip(12).Marker("CRAD").Skip(4).Marker("CRVM").Skip(4);
    // ABCD has no data, so the reader must find ALTW directly behind it. With the scale 16384 an
    // elevation of 4 adds 16384 * 4 / 65536 = 1 to the base of -10, giving -9; the extremes 32767
    // and -32768 show that elevations are signed.
    t.Marker("ABCD").Marker("ALTW").U16(16384).U16(static_cast<uint16_t>(-10));
    const int16_t elevations[] = {0, 4, -4, 32767, -32768, 100};
    for (int16_t e : elevations)
        t.U16(static_cast<uint16_t>(e));
    QorHdrPicture p;
    ASSERT_TRUE(DecodeTer(t.bytes, p));
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    const float expected[] = {-10.0f, -9.0f, -11.0f, 8181.75f, -8202.0f, 15.0f};
    for (int i = 0; i < 6; ++i) {
        // Elevations fill the picture row by row from row 0, and the one height goes into red,
        // green and blue alike.
        const float* px = p.At(i % 3, i / 3);
        EXPECT_EQ(px[0], expected[i]) << i;
        EXPECT_EQ(px[1], expected[i]);
        EXPECT_EQ(px[2], expected[i]);
        EXPECT_EQ(px[3], 1.0f);
    }
}

TEST(QorImageIOTerragen, SizeWithoutPointCountsGivesSizePlusOne) {
    Terrain t;
    // SIZE 256 stands for 257 x 257 points. The scale 65535 / 2 = 32767 is the largest a signed
    // 16-bit field holds.
    t.Count("SIZE", 256).Marker("ALTW").U16(65535 / 2).U16(0);
    for (int i = 0; i < 257 * 257; ++i)
        t.U16(static_cast<uint16_t>(i % 1000));
    QorHdrPicture p;
    ASSERT_TRUE(DecodeTer(t.bytes, p));
    EXPECT_EQ(p.width, 257);
    EXPECT_EQ(p.height, 257);
    const float scale = 32767.0f;
    // The last elevation is 66048 % 1000 = 48, so the height is 32767 * 48 / 65536, about 23.9993.
    // Getting it right shows that all 66049 elevations were read in step.
    EXPECT_EQ(p.At(256, 256)[0], scale * static_cast<float>((257 * 257 - 1) % 1000) / 65536.0f);
}

// Reading ends at the end of the data even without the markers it expects.
TEST(QorImageIOTerragen, RefusesFilesWithoutHeights) {
    // Gives each case a fresh file that holds only the magic, so no case sees the markers of
    // another.
    const auto build = [](auto f) {
        Terrain t;
        f(t);
        return t.bytes;
    };
    // The first case has an ALTW behind the EOF marker, which must not be reached. SIZE 1 needs
    // four elevations, so a single one is too few. The three bytes after the unknown markers are
    // less than a marker, and reading has to stop there instead of waiting for a fourth.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"EOF before ALTW", build([](Terrain& t) { t.Count("SIZE", 2).Marker("EOF ").Marker("ALTW").U16(1).U16(0); })},
        {"no markers at all", build([](Terrain&) {})},
        {"only unknown markers", build([](Terrain& t) { t.Marker("ABCD").Marker("WXYZ").Skip(3); })},
        {"ALTW without a size", build([](Terrain& t) { t.Marker("ALTW").U16(1).U16(0).U16(5); })},
        {"elevations cut short", build([](Terrain& t) { t.Count("SIZE", 1).Marker("ALTW").U16(1).U16(0).U16(5); })},
        {"SCAL cut short", build([](Terrain& t) { t.Count("SIZE", 1).Marker("SCAL").Skip(5); })},
        {"XPTS of 0", build([](Terrain& t) { t.Count("XPTS", 0).Count("YPTS", 1).Marker("ALTW").U16(1).U16(0); })},
        {"wrong magic", Bytes("TERRAGENTERRAIX SIZE")},
        {"magic cut short", Bytes("TERRAGEN")},
    };
    for (const auto& [name, bytes] : cases) {
        // Filled beforehand, so that a refusal which left the old pixel in place would fail the
        // test.
        QorHdrPicture p = MakeHdr(1, 1, {1, 1, 1, 1});
        EXPECT_FALSE(DecodeTer(bytes, p)) << name;
        EXPECT_TRUE(p.IsEmpty()) << name;
    }
}

TEST(QorImageIOTerragen, ReadsFromAFile) {
    const std::string dir = vantor_test::MakeTempDir("ter");
    Terrain t;
    // SIZE 1 gives 2 x 2 points, for which the four elevations 0 to 3 follow; a closing EOF marker
    // behind them does no harm.
    t.Count("SIZE", 1).Marker("ALTW").U16(65535).U16(1).U16(0).U16(1).U16(2).U16(3).Marker("EOF ");
    ASSERT_TRUE(vantor_test::WriteBytes(dir + "/a.ter", t.bytes));
    QorHdrPicture p;
    ASSERT_TRUE(QorImageIO::ReadTerragen(dir + "/a.ter", p));
    EXPECT_EQ(p.width, 2);
    EXPECT_FALSE(QorImageIO::ReadTerragen(dir + "/none.ter", p));
}

// ------------------------------------------------------------------------------------------------
// Cross-checks with ImageMagick for our Radiance code

TEST(QorImageIOCrossCheck, RadianceBothWays) {
    if (!image_test::HaveTool("convert") || !image_test::HaveTool("identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::string dir = vantor_test::MakeTempDir("hdr");
    for (int w : {5, 23}) { // flat and run-length scanlines
        QorHdrPicture p;
        ASSERT_TRUE(p.Allocate(w, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < w; ++x) {
                float* px = p.At(x, y);
                px[0] = static_cast<float>(x) / static_cast<float>(w);
                px[1] = static_cast<float>(y) / 4.0f;
                px[2] = 0.5f;
                px[3] = 1.0f;
            }
        const std::string ours = dir + "/ours" + std::to_string(w) + ".hdr";
        ASSERT_TRUE(QorImageIO::WriteRadiance(ours, p));
        std::string size;
        ASSERT_EQ(image_test::RunTool({"identify", "-format", "%w %h", ours}, &size), 0);
        EXPECT_EQ(size, std::to_string(w) + " 4");
        std::string raw;
        // ImageMagick keeps HDR values linear; the label stops it from converting them to sRGB.
        ASSERT_EQ(image_test::RunTool({"convert", ours, "-set", "colorspace", "sRGB", "-depth", "8", "rgb:-"}, &raw),
                  0);
        // The tool writes three bytes per pixel while our picture has four floats. Byte i
        // therefore belongs to pixel i / 3 and channel i % 3: byte 7 is the green of pixel 2, at
        // index 2 * 4 + 1 = 9.
        ASSERT_EQ(raw.size(), static_cast<size_t>(w) * 4 * 3);
        for (size_t i = 0; i < raw.size(); ++i)
            ASSERT_NEAR(static_cast<uint8_t>(raw[i]) / 255.0f, p.pixels[i / 3 * 4 + i % 3], 3.0f / 255.0f) << i;

        // ImageMagick's own file of the same picture.
        const std::string theirs = dir + "/theirs" + std::to_string(w) + ".hdr";
        // The way back starts from the 8-bit values the tool has just made, so its file is
        // compared with raw and not with p, which would add the first conversion's rounding to the
        // error.
        ASSERT_TRUE(vantor_test::WriteBytes(dir + "/in.rgb", std::vector<uint8_t>(raw.begin(), raw.end())));
        ASSERT_EQ(image_test::RunTool(
                      {"convert", "-size", std::to_string(w) + "x4", "-depth", "8", "rgb:" + dir + "/in.rgb", theirs}),
                  0);
        QorHdrPicture back;
        ASSERT_TRUE(QorImageIO::ReadRadiance(theirs, back));
        ASSERT_EQ(back.width, w);
        ASSERT_EQ(back.height, 4);
        for (size_t i = 0; i < raw.size(); ++i)
            ASSERT_NEAR(back.pixels[i / 3 * 4 + i % 3], static_cast<uint8_t>(raw[i]) / 255.0f, 1.0f / 128.0f) << i;
    }
}

// A row's least bytes bound the stated size: 65536 pixels fit 12 bytes (a pixel, 255 repeats,
// 255 << 8 repeats), so 12 bytes load and 8 are refused before the picture is allocated.
TEST(QorImageIORadiance, RowsAreCheckedAgainstTheFewestBytesTheyCanTake) {
    const std::vector<uint8_t> head = Bytes("#?RADIANCE\n\n-Y 1 +X 65536\n");
    QorHdrPicture p;
    // One pixel, 255 repeats and 255 << 8 = 65280 repeats make exactly 65536. The last pixel is
    // checked because only the second repeat reaches it.
    ASSERT_TRUE(DecodeHdr(Concat(head, {128, 64, 32, 129, 1, 1, 1, 255, 1, 1, 1, 255}), p));
    EXPECT_EQ(p.width, 65536);
    EXPECT_EQ(p.At(65535, 0)[0], 1.00390625f);
    // Without the second repeat the bytes cover only 1 + 255 = 256 pixels. The picture from the
    // successful decode is still in p and must be gone after the refusal.
    EXPECT_FALSE(DecodeHdr(Concat(head, {128, 64, 32, 129, 1, 1, 1, 255}), p));
    EXPECT_TRUE(p.IsEmpty());
}
