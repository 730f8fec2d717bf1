/*
 * Checks how a captured image is reduced to its final size: the choice of factor from the sample
 * count, then the copy that flips bottom-up rows and averages blocks. Synthetic sources encode
 * each pixel's position in its colour, so a wrong row, column or block shows up as a wrong byte.
 */
#include "raster/QorCaptureCopy.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CaptureSupersampleFactor, ThreeFromEightSamplesTwoFromFour) {
    // The cases pin the steps at 4 and 8 samples: 6 still gives 2, and 16 stays at 3. With
    // supersampling off, even 8 samples give 1.
    const struct {
        int samples;
        bool supersample;
        int factor;
    } cases[] = {{0, true, 1}, {2, true, 1}, {4, true, 2}, {6, true, 2}, {8, true, 3}, {16, true, 3}, {8, false, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CaptureSupersampleFactor(c.samples, c.supersample), c.factor) << c.samples << c.supersample;
}

namespace {

// A source image of (factor w) x (factor h) pixels, rows stored bottom to top with padding, whose
// pixel (x, y) from the top has blue x, green y, red value(x, y).
std::vector<uint8_t> Source(int w, int h, int factor, int pitch, int (*red)(int, int)) {
    const int sw = w * factor, sh = h * factor;
    // The filler differs from the pixel data, so padding copied by mistake is noticed.
    std::vector<uint8_t> bytes(static_cast<size_t>(pitch * sh), 0xEE);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            // With 2 rows and a pitch of 16, pixel (1, 0) from the top lies at (2 - 1 - 0) * 16 +
            // 1 * 4 = 20.
            uint8_t* p = &bytes[static_cast<size_t>((sh - 1 - y) * pitch + x * 4)];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(red(x, y));
            p[3] = 7;
        }
    return bytes;
}

} // namespace

TEST(CopyCapture, FactorOneCopiesRowsTopToBottom) {
    const auto source = Source(3, 2, 1, 16, [](int x, int y) { return x + 10 * y; });
    std::vector<uint8_t> out(3 * 2 * 4);
    ASSERT_TRUE(CopyCapture(source.data(), 16, 1, 3, 2, out.data()));
    // The output is packed, 12 bytes a row without the source's 4 bytes of padding, and alpha
    // stays 7 because nothing is averaged.
    const uint8_t expected[] = {0, 0, 0, 7, 1, 0, 1, 7, 2, 0, 2, 7, 0, 1, 10, 7, 1, 1, 11, 7, 2, 1, 12, 7};
    EXPECT_EQ(out, std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

TEST(CopyCapture, TwoAndThreeAverageTheirBlocksWithOpaqueAlpha) {
    // 2 x 2 blocks: blue (0 + 1 + 0 + 1) >> 2 = 0, green (0 + 0 + 1 + 1) >> 2 = 0; red three 255s
    // and one 0: 765 >> 2 = 191.
    const auto two = Source(2, 1, 2, 16, [](int x, int y) { return x == 0 && y == 0 ? 0 : 255; });
    std::vector<uint8_t> out(2 * 4);
    ASSERT_TRUE(CopyCapture(two.data(), 16, 2, 2, 1, out.data()));
    // The second block has blue (2 + 3 + 2 + 3) >> 2 = 2. Alpha is 255 although the source holds
    // 7.
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 191, 255, 2, 0, 255, 255}));
    // 3 x 3: blue (0+1+2) x 3 / 9 = 1, green 1, red eight 10s and one 100: 180 / 9 = 20.
    const auto three = Source(1, 1, 3, 12, [](int x, int y) { return x == 1 && y == 1 ? 100 : 10; });
    std::vector<uint8_t> single(4);
    ASSERT_TRUE(CopyCapture(three.data(), 12, 3, 1, 1, single.data()));
    EXPECT_EQ(single, (std::vector<uint8_t>{1, 1, 20, 255}));
}

TEST(CopyCapture, RefusesFactorsAndSizesItCannotCopy) {
    // Factors 4 and 0 lie just outside the range 1 to 3; the other two calls pass a zero width and
    // a null source.
    std::vector<uint8_t> pixels(64);
    EXPECT_FALSE(CopyCapture(pixels.data(), 16, 4, 1, 1, pixels.data()));
    EXPECT_FALSE(CopyCapture(pixels.data(), 16, 0, 1, 1, pixels.data()));
    EXPECT_FALSE(CopyCapture(pixels.data(), 16, 1, 0, 1, pixels.data()));
    EXPECT_FALSE(CopyCapture(nullptr, 16, 1, 1, 1, pixels.data()));
}
