// Seeded fuzz of our own readers: mutated files never crash a reader, never make a picture above
// the limit, and whatever a reader answers is whole (false with an empty picture, or true with
// width × height pixels). The header read that stops a reader before it decodes (a size probe)
// never crashes either, makes no picture, and states the size of every picture the reader makes.
// Fixed seeds and counts; each format runs well within a second.

#include "textures/QorImageIO.h"
#include "PictureTestSupport.h"

#include "platform/QorPictureSizeProbe.h"

#include "textures/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// 2^20 = 1048576 pixels. Each decode gets it as its last argument, and the product of width and
// height of each decoded picture is held against it, so a mutated size field cannot ask for more.
constexpr int64_t kLimit = 1 << 20;

template <typename Picture> using Decoder = std::function<bool(const uint8_t*, size_t, Picture&, int64_t)>;

// Runs decode on count mutated files, taking the seed files in turn (input i starts from seed i
// modulo their number). The mutator carries its state from one input to the next, so a failing
// input i comes back only by running all inputs before it with the same seed.
template <typename Picture>
void Fuzz(const std::vector<std::vector<uint8_t>>& seeds, const Decoder<Picture>& decode, uint32_t seed, int count,
          size_t channelsPerPixel) {
    for (const auto& s : seeds) {
        Picture p;
        ASSERT_TRUE(decode(s.data(), s.size(), p, kLimit)) << "a seed file does not decode";
    }
    image_test::Mutator mutator(seed);
    int decoded = 0;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> input = mutator.Mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
        bool stated = false;
        int64_t statedWidth = 0;
        int64_t statedHeight = 0;
        {
            // While the probe lives, decode has to answer false and leave the picture empty even
            // for an undamaged file. The block ends its life before the second decode, which must
            // be free to succeed, so the stated size is copied out first.
            QorPictureSizeProbe probe;
            Picture header;
            ASSERT_FALSE(decode(input.data(), input.size(), header, kLimit));
            ASSERT_TRUE(header.IsEmpty());
            stated = probe.HasSize();
            statedWidth = probe.GetWidth();
            statedHeight = probe.GetHeight();
        }
        Picture p;
        if (decode(input.data(), input.size(), p, kLimit)) {
            ++decoded;
            ASSERT_GT(p.width, 0);
            ASSERT_GT(p.height, 0);
            ASSERT_LE(int64_t(p.width) * p.height, kLimit);
            // The last factor is the number of array elements per pixel: 1 for QorPicture, 4 for
            // the floats of QorHdrPicture. A 9 x 7 Targa gives 63 elements, a 12 x 4 Radiance
            // picture 192.
            ASSERT_EQ(p.pixels.size(), size_t(p.width) * size_t(p.height) * channelsPerPixel);
            // Checked only for files that decode. A file with a good header and damaged pixels may
            // state a size and still be refused.
            ASSERT_TRUE(stated) << "input " << i;
            ASSERT_EQ(statedWidth, p.width) << "input " << i;
            ASSERT_EQ(statedHeight, p.height) << "input " << i;
        } else {
            ASSERT_TRUE(p.IsEmpty());
            ASSERT_EQ(p.width, 0);
        }
    }
    EXPECT_GT(decoded, 0); // some mutations leave a readable file, or the test would prove nothing
}

// Appends the low byte first: 300 becomes 0x2C, 0x01.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

} // namespace

TEST(QorImageIOFuzz, Targa) {
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(QorImageIO::EncodeTGA(image_test::PatternPicture(9, 7), a));
    ASSERT_TRUE(QorImageIO::EncodeTGA(image_test::PatternPicture(1, 3), b));
    Fuzz<QorPicture>({a, b}, QorImageIO::DecodeTGA, 101u, 20000, 1);
}

TEST(QorImageIOFuzz, Blp) {
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(QorImageIO::EncodeBLP(image_test::PatternPicture(8, 8), jpeg));
    // A hand-made file beside the encoder's own: 1180 bytes, zero but for the fields set below,
    // then one byte for each of the 4 x 3 = 12 pixels.
    std::vector<uint8_t> palette(1180, 0);
    palette[4] = 1;
    palette[12] = 4;
    palette[16] = 3;
    for (int i = 0; i < 12; ++i)
        palette.push_back(static_cast<uint8_t>(i * 20));
    Fuzz<QorPicture>({jpeg, palette}, QorImageIO::DecodeBLP, 202u, 5000, 1);
}

TEST(QorImageIOFuzz, Radiance) {
    // Three row forms: 12 pixels are wide enough for run-length planes, 5 are written flat, and
    // the hand-made rows use old repeats, 1 + 43 + (1 << 8) = 300 pixels from 12 bytes each.
    std::vector<uint8_t> runLength, flat;
    ASSERT_TRUE(QorImageIO::EncodeRadiance(image_test::HdrPatternPicture(12, 4), runLength));
    ASSERT_TRUE(QorImageIO::EncodeRadiance(image_test::HdrPatternPicture(5, 3), flat));
    const std::string old = "#?RADIANCE\n\n-Y 2 +X 300\n";
    std::vector<uint8_t> repeats(old.begin(), old.end());
    for (int row = 0; row < 2; ++row)
        repeats.insert(repeats.end(), {128, 64, 32, 129, 1, 1, 1, 43, 1, 1, 1, 1});
    Fuzz<QorHdrPicture>({runLength, flat, repeats}, QorImageIO::DecodeRadiance, 303u, 20000, 4);
}

TEST(QorImageIOFuzz, OpenExr) {
    std::vector<uint8_t> exr;
    ASSERT_TRUE(QorImageIO::EncodeEXR(image_test::HdrPatternPicture(16, 8), exr));
    Fuzz<QorHdrPicture>({exr}, QorImageIO::DecodeEXR, 404u, 5000, 4);
}

TEST(QorImageIOFuzz, Terragen) {
    const std::string magic = "TERRAGENTERRAIN ";
    std::vector<uint8_t> t(magic.begin(), magic.end());
    // Two ways to state the size: here 4 by 4 points and 16 elevations, with a SCAL block to pass
    // over; in the second file SIZE 2, which means 3 x 3 points and so 9 elevations.
    for (const char* marker : {"XPTS", "YPTS"}) {
        t.insert(t.end(), marker, marker + 4);
        Put16(t, 4);
        Put16(t, 0);
    }
    const std::string scal = "SCAL";
    t.insert(t.end(), scal.begin(), scal.end());
    t.insert(t.end(), 12, 0);
    const std::string altw = "ALTW";
    t.insert(t.end(), altw.begin(), altw.end());
    Put16(t, 300);
    Put16(t, 5);
    for (int i = 0; i < 16; ++i)
        Put16(t, static_cast<uint16_t>(i * 1000));
    std::vector<uint8_t> sized(magic.begin(), magic.end());
    const std::string size = "SIZE";
    sized.insert(sized.end(), size.begin(), size.end());
    Put16(sized, 2);
    Put16(sized, 0);
    sized.insert(sized.end(), altw.begin(), altw.end());
    Put16(sized, 1);
    Put16(sized, 0);
    for (int i = 0; i < 9; ++i)
        Put16(sized, static_cast<uint16_t>(i));
    Fuzz<QorHdrPicture>({t, sized}, QorImageIO::DecodeTerragen, 505u, 20000, 4);
}
