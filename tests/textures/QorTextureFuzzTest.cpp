/*
 * Feeds randomly damaged bytes to the texture loaders and checks that each input is either refused
 * or gives an object that can be used. The fixture builds one valid texture with a cropped bitmap
 * and a keyed filter; its saved bytes are the starting point for most of the mutations. A shared
 * helper loads the input, evaluates the texture, saves it and loads it again. The last test goes
 * straight to the filter and bitmap chunks, without the texture around them. Fixed seeds make a
 * failing mutation number repeatable.
 */
#include "ImageTestSupport.h"
#include "QorTextureTestSupport.h"

#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureFilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using texture_test::SavedBytes;
using texture_test::TextureRef;

// The tests add 0 to 3 to this seed, so they draw different mutation sequences that stay the same
// from run to run.
constexpr uint32_t kTextureSeed = 20240615;
constexpr int kTextureMutations = 1500;

// Loads every mutation of the valid input; whatever loads must save and load again to the same
// bytes, and evaluate. Returns how many loaded.
int FuzzTextures(const std::vector<uint8_t>& valid, uint32_t seed,
                 const std::function<bool(QorTexture&, const std::vector<uint8_t>&)>& load) {
    // One mutator runs through the whole loop, so an input depends on the draws before it. To
    // repeat mutation 700, the earlier ones must be generated too.
    image_test::Mutator mutator(seed);
    int loaded = 0;
    for (int i = 0; i < kTextureMutations; ++i) {
        const std::vector<uint8_t> input = mutator.Mutate(valid);
        // A fresh texture per round keeps the remains of one damaged input from affecting the
        // next.
        TextureRef texture;
        if (!load(*texture, input))
            continue;
        ++loaded;
        // The colours are not looked at; these calls have to get through whatever sizes, crops and
        // sample counts the damaged input left behind.
        texture->Evaluate(0.3, 0.7);
        texture->Evaluate3D(0.9, 0.1, 0.5);
        texture->EvaluateFiltered(0.0, 1.0, 4, 0.3, 16, true, true);
        // The second load is compared with this save and not with the mutated input, since a load
        // may settle on other values than the damaged bytes held. From the first save on, the
        // bytes must no longer change.
        const std::vector<uint8_t> saved = SavedBytes(*texture);
        TextureRef again;
        EXPECT_EQ(again->Load(QorLoadBuffer(saved.data(), static_cast<int32_t>(saved.size())), 0),
                  static_cast<int>(saved.size()))
            << "mutation " << i;
        EXPECT_EQ(SavedBytes(*again), saved) << "mutation " << i;
    }
    return loaded;
}

// Holds a texture whose chunk covers many branches of the loader: an image file on disk, a crop, a
// filter with keys on two tracks and a preview state.
class TextureFuzzTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the tests load chunks with nested resources, which need their
        // classes registered.
        QorTexture::RegisterResourceClasses();
        folder = vantor_test::MakeTempDir("fuzz") + "/";
        QorPicture picture;
        picture.Allocate(6, 3);
        picture.pixels = image_test::Pattern(6, 3);
        ASSERT_TRUE(QorImageIO::SaveImage(folder + "f.bmp", picture));

        auto* bitmap = new QorTextureBitmap(nullptr);
        ASSERT_TRUE(bitmap->LoadImage(QorImageIO::FORMAT_BMP, "f.bmp", QorString(folder)));
        bitmap->SetCrop(1, 1, 4, 2);
        texture->SetDefinition(bitmap);
        texture->EditFilter([](QorTextureFilter& filter) {
            filter.SetFilterType(QorTextureFilter::kGaussian);
            // Keys put track data of varying length into the saved bytes, so mutations can also
            // hit key counts and key values.
            filter.GetParameterTable().GetAt(0)->InsertKey(QorControllerKey(2.0f, 0.1));
            filter.GetParameterTable().GetAt(1)->InsertKey(QorControllerKey(4.0f, 25.0));
        });
        texture->SetPreviewState(QorTexture::kPreviewCurrent);
    }

    std::string folder;
    TextureRef texture;
};

TEST_F(TextureFuzzTest, MutatedTextureChunksLoadOrFailCleanly) {
    const std::vector<uint8_t> valid = SavedBytes(*texture);
    const int loaded = FuzzTextures(valid, kTextureSeed, [](QorTexture& t, const std::vector<uint8_t>& input) {
        // Load answers with an end offset or a negative value on failure, which is turned here
        // into the yes or no the helper expects.
        return t.Load(QorLoadBuffer(input.data(), static_cast<int32_t>(input.size())), 0) >= 0;
    });
    // The two limits guard the test itself. If nothing loaded, the evaluating and saving would
    // never run; if all 1500 loaded, the damage would not be reaching the checks.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, kTextureMutations);
}

TEST_F(TextureFuzzTest, MutatedTextureFilesLoadOrFailCleanly) {
    // The file form has its own entry points: SaveFileImage for the bytes and LoadFileImage, which
    // answers with a bool, in place of Save and Load.
    const std::vector<uint8_t> valid = texture->SaveFileImage();
    const int loaded = FuzzTextures(valid, kTextureSeed + 1, [](QorTexture& t, const std::vector<uint8_t>& input) {
        return t.LoadFileImage(input.data(), input.size());
    });
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, kTextureMutations);
}

TEST_F(TextureFuzzTest, MutatedUnknownDefinitionsAreKeptOrFailCleanly) {
    TextureRef unknown;
    // Swaps the bitmap for a definition type from the test support, so the texture carries a
    // nested chunk of another kind.
    unknown->SetDefinition(new texture_test::LevelDefinition(nullptr));
    const std::vector<uint8_t> valid = SavedBytes(*unknown);
    const int loaded = FuzzTextures(valid, kTextureSeed + 2, [](QorTexture& t, const std::vector<uint8_t>& input) {
        return t.Load(QorLoadBuffer(input.data(), static_cast<int32_t>(input.size())), 0) >= 0;
    });
    EXPECT_GT(loaded, 0);
}

TEST_F(TextureFuzzTest, MutatedFilterAndBitmapChunksLoadOrFailCleanly) {
    // Both chunks are saved by themselves, so the damage lands in them and is not spent on the
    // surrounding texture chunk.
    const std::vector<uint8_t> filterBytes = SavedBytes(*texture->GetFilter());
    const std::vector<uint8_t> bitmapBytes = SavedBytes(*texture->GetDefinition());
    // Filter and bitmap inputs come from the same sequence in turn. Adding or moving a Mutate call
    // changes every later input.
    image_test::Mutator mutator(kTextureSeed + 3);
    for (int i = 0; i < kTextureMutations; ++i) {
        const std::vector<uint8_t> filterInput = mutator.Mutate(filterBytes);
        QorTextureFilter filter;
        const int filterEnd =
            filter.Load(QorLoadBuffer(filterInput.data(), static_cast<int32_t>(filterInput.size())), 0);
        // An end beyond the input would send a caller past the buffer. A failed load is negative
        // and passes this check, which is why the sign is tested separately.
        ASSERT_LE(filterEnd, static_cast<int>(filterInput.size()));
        if (filterEnd >= 0)
            filter.ApplyAtTime(3.0);

        const std::vector<uint8_t> bitmapInput = mutator.Mutate(bitmapBytes);
        QorTextureBitmap bitmap(nullptr);
        const int bitmapEnd =
            bitmap.Load(QorLoadBuffer(bitmapInput.data(), static_cast<int32_t>(bitmapInput.size())), 0);
        ASSERT_LE(bitmapEnd, static_cast<int>(bitmapInput.size()));
        if (bitmapEnd >= 0) {
            // Whatever loaded evaluates to a colour, never to NaN.
            const QorColor plain = bitmap.Evaluate(1.0, 1.0);
            // A box, quadratic or similar window divides by a sum of weights, so the filtered
            // colour is checked next to the plain one.
            const QorColor filtered = bitmap.EvaluateFiltered(0.0, 0.0, 2, 0.5, 9, false, false);
            for (float component : {plain.r, plain.g, plain.b, plain.a, filtered.r, filtered.g, filtered.b, filtered.a})
                ASSERT_FALSE(std::isnan(component));
        }
    }
}

} // namespace
