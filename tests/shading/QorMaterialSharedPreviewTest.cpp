#include "core/ChunkTestSupport.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "textures/QorTextureBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const QorMaterial::Preview& PreviewSeen(const QorMaterial& material) {
    return material.GetPreview();
}

// A material never previewed holds no preview of its own: every such material shows, saves and
// loads the one grey picture. It gets its own when one is written, and a loaded picture that is
// not grey is its own.
TEST(QorMaterialSharedPreview, OnlyAWrittenPreviewIsAMaterialsOwn) {
    QorShader::RegisterResourceClasses();
    QorMaterial::RegisterResourceClasses();
    QorMaterial first;
    QorMaterial second;
    EXPECT_EQ(&PreviewSeen(first), &PreviewSeen(second));
    EXPECT_EQ(PreviewSeen(first)[0], QorMaterial::kPreviewGrey);
    EXPECT_EQ(PreviewSeen(first)[QorMaterial::kPreviewBytes - 1], QorMaterial::kPreviewGrey);

    // Saved grey and loaded back: still shared, and the bytes are the grey ones.
    const std::vector<uint8_t> grey = chunk_test::SaveBytes(first);
    QorMaterial loadedGrey;
    ASSERT_EQ(loadedGrey.Load(chunk_test::View(grey), 0), static_cast<int>(grey.size()));
    EXPECT_EQ(&PreviewSeen(loadedGrey), &PreviewSeen(first));
    EXPECT_EQ(chunk_test::SaveBytes(loadedGrey), grey);

    second.GetPreview()[3] = 9;
    EXPECT_NE(&PreviewSeen(second), &PreviewSeen(first));
    EXPECT_EQ(PreviewSeen(second)[3], 9);
    EXPECT_EQ(PreviewSeen(second)[4], QorMaterial::kPreviewGrey);
    EXPECT_EQ(PreviewSeen(first)[3], QorMaterial::kPreviewGrey);

    const std::vector<uint8_t> written = chunk_test::SaveBytes(second);
    QorMaterial loaded;
    ASSERT_EQ(loaded.Load(chunk_test::View(written), 0), static_cast<int>(written.size()));
    EXPECT_NE(&PreviewSeen(loaded), &PreviewSeen(first));
    EXPECT_EQ(PreviewSeen(loaded)[3], 9);
    EXPECT_EQ(chunk_test::SaveBytes(loaded), written);
}

// The placeholder's preview is made once a size and then copied: each size still shows the
// filtered checkerboard evaluated pixel by pixel, and a cancel still leaves the rows after it black.
TEST(QorMaterialSharedPreview, TheKeptPlaceholderPreviewIsTheEvaluatedOne) {
    QorPicture checker;
    checker.Allocate(48, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x)
            checker.pixels[static_cast<size_t>(y * 48 + x)] = ((x / 8 + y / 8) % 2 == 0) ? 0xFFC0C0C0u : 0xFF606060u;
    QorTextureBitmap placeholder(nullptr);
    placeholder.SetPicture(checker);
    for (const int32_t n : {16, 64, 37}) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> expected(static_cast<size_t>(n * n));
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                QorColor color = placeholder.EvaluateFiltered(static_cast<double>(j) / n, static_cast<double>(i) / n, 4,
                                                              0.01, 9, true, true);
                color.Clamp();
                expected[static_cast<size_t>(i * n + j)] = color.ToARGB();
            }
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint32_t> pixels;
            EXPECT_EQ(QorMaterialData::BuildPreviewPixels(nullptr, n, pixels, nullptr), n);
            EXPECT_EQ(pixels, expected);
        }
        std::vector<uint32_t> cut;
        EXPECT_EQ(QorMaterialData::BuildPreviewPixels(nullptr, n, cut, [](int32_t row) { return row < 2; }), 3);
        EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + 3 * n, expected.begin()));
        EXPECT_TRUE(std::all_of(cut.begin() + 3 * n, cut.end(), [](uint32_t p) { return p == 0u; }));
    }
}

} // namespace
