#include "textures/QorResample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QorPicture Make(int w, int h, const std::vector<uint32_t>& pixels) {
    QorPicture p;
    p.width = w;
    p.height = h;
    p.pixels = pixels;
    return p;
}

uint32_t GreyPixel(uint32_t level, uint32_t alpha = 0xFF) {
    return alpha << 24 | level << 16 | level << 8 | level;
}

} // namespace

// Each destination pixel is the mean of its 2 × 2 block; the source alpha does not matter, the
// result is opaque.
TEST(QorResample, HalvingAveragesEachBlock) {
    // Blocks of levels {0, 40, 80, 120}, {10, 10, 10, 10}, {200, 100, 0, 100}, {255, 255, 255, 255}.
    QorPicture p = Make(4, 4,
                        {GreyPixel(0, 0), GreyPixel(40), GreyPixel(10), GreyPixel(10),   //
                         GreyPixel(80), GreyPixel(120, 7), GreyPixel(10), GreyPixel(10), //
                         GreyPixel(200), GreyPixel(100), GreyPixel(255), GreyPixel(255), //
                         GreyPixel(0), GreyPixel(100), GreyPixel(255), GreyPixel(255, 0)});
    ASSERT_TRUE(QorResample::Resample(p, 2, 2));
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 2);
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{GreyPixel(60), GreyPixel(10), GreyPixel(100), GreyPixel(255)}));
}

// 5 columns to 2: the first takes columns 0, 1, 2 with weights 0.4, 0.4, 0.2; the second runs
// from column 2 to the last column, 4, with weights 0.2, 0.4, 0.4.
TEST(QorResample, OddWidthLastBlockEndsAtTheLastColumn) {
    QorPicture p = Make(5, 1, {GreyPixel(0), GreyPixel(50), GreyPixel(100), GreyPixel(150), GreyPixel(200)});
    ASSERT_TRUE(QorResample::Resample(p, 2, 1));
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{GreyPixel(40), GreyPixel(160)}));

    // Only the second destination column sees the last source column.
    QorPicture q = Make(5, 1, {GreyPixel(0), GreyPixel(50), GreyPixel(100), GreyPixel(150), GreyPixel(0)});
    ASSERT_TRUE(QorResample::Resample(q, 2, 1));
    EXPECT_EQ(q.pixels, (std::vector<uint32_t>{GreyPixel(40), GreyPixel(80)}));
}

TEST(QorResample, EnlargingRepeatsEachPixel) {
    const uint32_t a = 0xFF102030u, b = 0xFF405060u, c = 0xFF708090u, d = 0xFFA0B0C0u;
    QorPicture p = Make(2, 2, {a, b, c, d});
    ASSERT_TRUE(QorResample::Resample(p, 4, 4));
    EXPECT_EQ(p.pixels, (std::vector<uint32_t>{a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}));
}

// Bytes go in as /255 and come out rounded: white stays white however often it is halved, as the
// BLP writer does level after level.
TEST(QorResample, WhiteStaysWhiteThroughEveryLevel) {
    QorPicture p;
    ASSERT_TRUE(p.Allocate(256, 256));
    for (uint32_t& px : p.pixels)
        px = 0xFFFFFFFFu;
    while (p.width > 1) {
        ASSERT_TRUE(QorResample::Resample(p, p.width / 2, p.height / 2));
        for (uint32_t px : p.pixels)
            ASSERT_EQ(px, 0xFFFFFFFFu) << p.width;
    }
}

// Column products pass 32 bits (46001 × 50000): the mapping must still be exact. Destination
// column j mixes source columns j and j + 1 with weights 1 − (j + 1)/50000 and (j + 1)/50000.
TEST(QorResample, WidePicturesMapColumnsWithoutOverflow) {
    const int w = 50000;
    QorPicture p;
    ASSERT_TRUE(p.Allocate(w, 1));
    for (int x = 0; x < w; ++x)
        p.pixels[static_cast<size_t>(x)] = GreyPixel(x % 2 == 0 ? 0 : 250);
    ASSERT_TRUE(QorResample::Resample(p, w - 1, 1));
    ASSERT_EQ(p.width, w - 1);
    EXPECT_EQ(p.pixels[0], GreyPixel(0));       // 250 · 1/50000
    EXPECT_EQ(p.pixels[46000], GreyPixel(230)); // 250 · 46001/50000 = 230.005
    EXPECT_EQ(p.pixels[46001], GreyPixel(20));  // 250 · (1 − 46002/50000) = 19.99
    EXPECT_EQ(p.pixels[w - 2], GreyPixel(250)); // the last column: 250 · 49999/50000, the last source column
}

TEST(QorResample, RefusedRequestsLeaveThePictureAsItIs) {
    QorPicture empty;
    EXPECT_FALSE(QorResample::Resample(empty, 4, 4));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.width, 0);

    const QorPicture original = Make(2, 1, {GreyPixel(1), GreyPixel(2)});
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-3, 2}, {1 << 16, 1 << 16}}) {
        QorPicture p = original;
        EXPECT_FALSE(QorResample::Resample(p, w, h)) << w << " x " << h;
        EXPECT_EQ(p.pixels, original.pixels);
        EXPECT_EQ(p.width, 2);
    }
    // A size that disagrees with the pixel count is not read past its end.
    QorPicture bad = Make(4, 4, {GreyPixel(1)});
    EXPECT_FALSE(QorResample::Resample(bad, 2, 2));
}
