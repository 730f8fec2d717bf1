#include "core/ChunkTestSupport.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"

#include <gtest/gtest.h>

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

} // namespace
