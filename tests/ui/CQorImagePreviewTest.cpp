// The image preview: buffer size, area-weighted fitting, clipped drawing, and the swatch.

#include "ui/controls/CQorImagePreview.h"

#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Checks what an image preview puts into its pixel buffer, which is four pixels smaller than the
// widget each way. A test sizes the widget, allocates the buffer, mostly through Sized, makes its
// drawing calls and reads the outcome back with At, or with CountOf over the whole buffer.
// Allocation has to follow the resize, as drawing without a buffer does nothing; ShowColor
// allocates its own. Pixels are compared as 0xAARRGGBB.
uint32_t At(const CQorImagePreview& preview, int x, int y) {
    return preview.GetBuffer().pixel(x, y);
}

int CountOf(const CQorImagePreview& preview, uint32_t pixel) {
    int n = 0;
    for (int y = 0; y < preview.GetBufferHeight(); ++y)
        for (int x = 0; x < preview.GetBufferWidth(); ++x)
            n += At(preview, x, y) == pixel ? 1 : 0;
    return n;
}

// The sizes passed here are the widget's, so the buffer is 4 less: 14 by 10 gives 10 × 6, and 5 by
// 5 a single pixel.
CQorImagePreview& Sized(CQorImagePreview& preview, int width, int height) {
    preview.resize(width, height);
    preview.AllocateBuffer();
    return preview;
}

const QorColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);

TEST(CQorImagePreview, TheBufferIsFourPixelsSmaller) {
    CQorImagePreview preview;
    preview.resize(104, 104);
    int32_t w = 0, h = 0;
    ASSERT_NE(preview.AllocateBuffer(&w, &h), nullptr);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(preview.GetBufferWidth(), 100);
    EXPECT_EQ(CountOf(preview, 0u), 100 * 100);
}

TEST(CQorImagePreview, ATinyWidgetHasNoBufferAndDrawsNothing) {
    CQorImagePreview preview;
    preview.resize(3, 3);
    // Starting at -1 shows that the zeros are written even when no buffer is made.
    int32_t w = -1, h = -1;
    EXPECT_EQ(preview.AllocateBuffer(&w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(preview.HasBuffer());
    const float one[4] = {1, 1, 1, 1};
    const uint8_t bytes[4] = {255, 255, 255, 255};
    const uint32_t pixel = 0xffffffffu;
    // With no buffer these calls must do nothing, and ShowColor, which otherwise allocates, must
    // not end up with one either.
    preview.Clear();
    preview.Fill(kWhite);
    preview.SetPixel(0, 0, kWhite);
    preview.DrawLine(0, 0, 5, 0, kWhite);
    preview.CopyPixels(&pixel, 1, 0, 0, 0, 0, 1, 1);
    preview.CopyScaled(bytes, 1, 1);
    preview.CopyScaledFloat(one, 1, 1);
    preview.CopyScaledPixel(one, 1, 1, 0, 0);
    preview.ShowColor(kWhite);
    EXPECT_FALSE(preview.HasBuffer());
    // 5 × 4 gives 1 × 0: still none.
    preview.resize(5, 4);
    EXPECT_EQ(preview.AllocateBuffer(), nullptr);
}

TEST(CQorImagePreview, TwoByTwoIntoOnePixelIsTheAverage) {
    CQorImagePreview preview;
    Sized(preview, 5, 5);
    // Red, green, blue and white as RGBA floats, all falling on the one pixel of a 5 by 5 widget.
    const float image[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
    preview.CopyScaledFloat(image, 2, 2);
    // Each channel (1 + 0 + 0 + 1) / 4 = 0.5, times 255 truncated.
    EXPECT_EQ(At(preview, 0, 0), 0xff7f7f7fu);
    // The same four colours in BGRA order. Per channel 2 × 255 / 256 / 4 = 0.498, and times 255
    // that is 127.002, cut to 0x7f.
    const uint8_t bgra[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    preview.CopyScaled(bgra, 2, 2);
    // Bytes are read as byte / 256, so 255 is 0.996; alpha of the result is always 1.
    EXPECT_EQ(At(preview, 0, 0), 0xff7f7f7fu);
}

TEST(CQorImagePreview, OnePixelFillsTheBufferAndColoursAreClamped) {
    CQorImagePreview preview;
    Sized(preview, 14, 10);
    // Red 2.0 is held at 1 and blue -1.0 at 0, while 0.5 gives 127.5, cut to 0x7f. The alpha of 0
    // is replaced by 255.
    const float image[4] = {2.0f, 0.5f, -1.0f, 0.0f};
    preview.CopyScaledFloat(image, 1, 1);
    EXPECT_EQ(CountOf(preview, 0xffff7f00u), 10 * 6);
}

TEST(CQorImagePreview, AStrideLeavesTheRowsTailOut) {
    CQorImagePreview preview;
    Sized(preview, 6, 5);
    // Two columns of black and white, and a red third point per row that is past the width.
    std::vector<float> image;
    for (int row = 0; row < 2; ++row)
        for (const float value : {0.0f, 1.0f})
            image.insert(image.end(), {value, value, value, 1.0f});
    std::vector<float> strided;
    for (int row = 0; row < 2; ++row) {
        strided.insert(strided.end(), image.begin() + row * 8, image.begin() + row * 8 + 8);
        strided.insert(strided.end(), {1.0f, 0.0f, 0.0f, 1.0f});
    }
    // The stride counts points, not floats or bytes. Read with a row length of 2, the second row
    // would begin at the red point and tint the result.
    preview.CopyScaledFloat(strided.data(), 2, 2, 3);
    EXPECT_EQ(At(preview, 0, 0), 0xff000000u);
    EXPECT_EQ(At(preview, 1, 0), 0xffffffffu);
    // One point again, as a render row progresses.
    strided[4] = 0.0f;
    strided[5] = 0.0f;
    strided[6] = 0.0f;
    // The point at (1, 0) is now black and the one below it still white, so the right pixel
    // becomes (0 + 1) / 2 = 0.5, or 0x7f.
    preview.CopyScaledPixel(strided.data(), 2, 2, 1, 0, 3);
    EXPECT_EQ(At(preview, 1, 0), 0xff7f7f7fu);
    EXPECT_EQ(At(preview, 0, 0), 0xff000000u);
}

TEST(CQorImagePreview, DownscalingWeighsByArea) {
    CQorImagePreview preview;
    Sized(preview, 6, 5);
    // Three columns into two: the middle one is shared half and half.
    const float image[12] = {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    preview.CopyScaledFloat(image, 3, 1);
    // Left: 1 × 2/3 + 0 × 1/3 over the weights' sum 1, so 0.667 → 170; right: 0.
    EXPECT_NEAR(qRed(At(preview, 0, 0)), 170, 1);
    EXPECT_EQ(qRed(At(preview, 0, 0)), qBlue(At(preview, 0, 0)));
    // The right pixel takes the other half of the middle column and the third column, both black.
    EXPECT_EQ(At(preview, 1, 0), 0xff000000u);
}

// lit names the pixels expected to turn white: the start is included, the end is not.
struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<std::array<int, 2>> lit;
};

const LineCase kLineCases[] = {
    {"APointDrawsNothing", 5, 5, 5, 5, {}},
    {"HorizontalWithoutItsEnd", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    {"VerticalWithoutItsEnd", 1, 0, 1, 2, {{1, 0}, {1, 1}}},
    {"BackwardsDrawsNothing", 6, 3, 2, 3, {}},
    {"DiagonalDrawsNothing", 0, 0, 4, 4, {}},
    {"ClippedAtTheRight", 7, 1, 20, 1, {{7, 1}}},
    {"ClippedAtTheTop", 0, -5, 0, 1, {{0, 0}}},
    {"OutsideDrawsNothing", -3, 9, 3, 9, {}},
};

class PreviewLines : public testing::TestWithParam<LineCase> {};

TEST_P(PreviewLines, EndExclusiveAndClipped) {
    const LineCase& c = GetParam();
    CQorImagePreview preview;
    Sized(preview, 12, 12);
    preview.DrawLine(c.x0, c.y0, c.x1, c.y1, kWhite);
    // The count and the positions together prove the exact set, so a stray pixel elsewhere fails
    // as well.
    EXPECT_EQ(CountOf(preview, 0xffffffffu), static_cast<int>(c.lit.size()));
    for (const auto& [x, y] : c.lit)
        EXPECT_EQ(At(preview, x, y), 0xffffffffu) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewLines, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CQorImagePreview, PixelsAndBlocksClip) {
    CQorImagePreview preview;
    Sized(preview, 8, 8);
    preview.SetPixel(-1, 0, kWhite);
    // The buffer is 4 × 4, so column 4 is the first one past the edge.
    preview.SetPixel(4, 0, kWhite);
    EXPECT_EQ(CountOf(preview, 0xffffffffu), 0);
    const std::vector<uint32_t> block(9, 0xff112233u);
    // At (2, 2) just 2 × 2 of the 3 × 3 block fits, hence 4 pixels.
    preview.CopyPixels(block.data(), 3, 2, 2, 0, 0, 3, 3);
    EXPECT_EQ(CountOf(preview, 0xff112233u), 4);
    EXPECT_EQ(At(preview, 2, 2), 0xff112233u);
    // Here the block's first row and column fall away and the rest lands on (0, 0) to (1, 1).
    preview.CopyPixels(block.data(), 3, -1, -1, 0, 0, 3, 3);
    EXPECT_EQ(At(preview, 0, 0), 0xff112233u);
    EXPECT_EQ(At(preview, 1, 1), 0xff112233u);
    // A source block wider than its rows is refused.
    preview.Clear();
    // Three columns from column 1 would end at 4 in rows of 3, so nothing is copied, not even the
    // two columns that exist.
    preview.CopyPixels(block.data(), 3, 0, 0, 1, 0, 3, 1);
    EXPECT_EQ(CountOf(preview, 0xff112233u), 0);
}

TEST(CQorImagePreview, ASwatchIsOneCall) {
    CQorImagePreview preview;
    preview.resize(24, 14);
    // No AllocateBuffer comes first, as this call makes the 20 × 10 buffer itself. The buffer
    // keeps the given alpha of 0, where the scaled copies write 255.
    preview.ShowColor(QorColor(1.0f, 0.0f, 0.5f, 0.0f));
    ASSERT_TRUE(preview.HasBuffer());
    EXPECT_EQ(CountOf(preview, 0x00ff007fu), 20 * 10);
    // Painted opaque, whatever the alpha.
    const QImage shown = preview.grab().toImage();
    EXPECT_EQ(shown.pixel(10, 7), 0xffff007fu);
}

TEST(CQorImagePreview, TheCaptionIsKept) {
    CQorImagePreview preview;
    preview.SetCaption("Frame 3");
    preview.SetCaptionColor(1, 0, 0, 1);
    EXPECT_EQ(preview.GetCaption(), QorString("Frame 3"));
}

} // namespace
