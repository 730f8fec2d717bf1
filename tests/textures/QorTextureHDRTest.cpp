/*
 * Checks the floating-point image textures: the Radiance type and the OpenEXR type built on it.
 * Most tests use a ramp picture in which red is the column and green is the row, so an evaluated
 * colour tells which pixel was read or which pixels were averaged. The fixture writes that ramp to
 * a temporary folder and loads it, after which the tests cover lookup, tone mapping, filtering,
 * editing, script words and chunks. Chunks hold names and settings but no pixels, so loading one
 * depends on the image file, whereas Duplicate shares the pixels in memory.
 */
#include "ImageTextureTestSupport.h"
#include "textures/QorTextureTestSupport.h"
#include "QorTextureTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "platform/QorPaths.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureHDR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// width × height, red = column, green = row, blue 0.5, alpha 0.25: a pixel's colour names it.
QorHdrPicture Ramp(int32_t width, int32_t height) {
    // The colours go above 1 on purpose: column 7 is red 7.0, which an 8-bit picture could not
    // hold.
    QorHdrPicture picture;
    picture.Allocate(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // At gives a pointer to the four floats of one pixel, in the order red, green, blue,
            // alpha.
            float* p = picture.At(x, y);
            p[0] = static_cast<float>(x);
            p[1] = static_cast<float>(y);
            p[2] = 0.5f;
            p[3] = 0.25f;
        }
    return picture;
}

// Each test gets its own folder and an 8 × 4 ramp loaded in exr, with exposure and gamma still at
// 1 so that colours come out as stored.
class HdrImage : public ::testing::Test {
protected:
    void SetUp() override {
        folder = vantor_test::MakeTempDir("hdrtex") + "/";
        ASSERT_TRUE(QorImageIO::WriteEXR(folder + "ramp.exr", Ramp(8, 4)));
        ASSERT_TRUE(exr.LoadImage("ramp.exr", QorString(folder)));
    }

    std::string folder;
    QorTextureEXR exr{nullptr};
};

TEST(QorTextureHDRTest, NewTexturesShowBlackAndCarryTheirTracks) {
    const QorTextureHDR hdr(nullptr);
    const QorTextureEXR exr(nullptr);
    EXPECT_EQ(hdr.GetTypeId(), 0x106);
    EXPECT_EQ(exr.GetTypeId(), 0x107);
    // The cast gives both entries the same pointer type, as the list needs, and lets one loop
    // check both classes through the base.
    for (const QorTextureHDR* t : {&hdr, static_cast<const QorTextureHDR*>(&exr)}) {
        EXPECT_EQ(t->GetDimension(), 1);
        EXPECT_FALSE(t->HasPixels());
        // Without pixels the answer is opaque black, for the plain and the filtered lookup alike.
        texture_test::ExpectColour(t->Evaluate(0.5, 0.5), 0, 0, 0, 1);
        texture_test::ExpectColour(t->EvaluateFiltered(0.5, 0.5, 4, 0.1, 9, false, false), 0, 0, 0, 1);
        ASSERT_EQ(t->GetAnimatable().GetCount(), 2);
        EXPECT_EQ(t->GetAnimatable().GetAt(0)->GetName().ToStdString(), "Exposure");
        EXPECT_EQ(t->GetAnimatable().GetAt(1)->GetName().ToStdString(), "Gamma Correction");
    }
    // The first byte is the low byte of the chunk tag, and it tells the two types apart in a file.
    EXPECT_EQ(chunk_test::SaveBytes(hdr)[0], 0x87);
    EXPECT_EQ(chunk_test::SaveBytes(exr)[0], 0x88);
}

// A channel is multiplied by exposure and then raised to 1 / gamma. The second case pins that
// order: 0.5 · 2 = 1 and its root is 1, while taking the root first would give about 1.41.
TEST(QorTextureHDRTest, ToneMapping) {
    struct Case {
        const char* name;
        double exposure, gamma;
        float in;
        double out;
    };
    const Case cases[] = {
        {"identity", 1.0, 1.0, 0.3f, 0.3f},
        {"exposure 2 and gamma 2 take 0.5 to 1", 2.0, 2.0, 0.5f, 1.0},
        {"gamma 0 counts as 1", 3.0, 0.0, 0.25f, 0.75},
        {"negative gamma counts as 1", 1.0, -2.0, 0.25f, 0.25},
        {"negative channel counts as 0", 1.0, 2.2, -0.5f, 0.0},
        {"gamma 2 is a square root", 1.0, 2.0, 0.25f, 0.5},
    };
    QorTextureHDR hdr(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hdr.exposure = c.exposure;
        hdr.gamma = c.gamma;
        // Alpha goes in as 0.75 and must come out as 0.75 in every case, so neither exposure nor
        // gamma may touch it.
        texture_test::ExpectColour(hdr.ToneMap(c.in, c.in, c.in, 0.75f), c.out, c.out, c.out, 0.75);
    }
}

// The coordinate is multiplied by the size, cut to a whole number and limited to the last pixel.
// So u = 0.99 gives 7.92 and column 7, v = 0.74 gives 2.96 and row 2, and u = 1 gives 8, which is
// limited to 7.
TEST_F(HdrImage, EvaluateReadsThePixelUnderTheCoordinate) {
    ASSERT_EQ(exr.GetWidth(), 8);
    ASSERT_EQ(exr.GetHeight(), 4);
    struct Case {
        const char* name;
        double u, v;
        int x, y;
    };
    const Case cases[] = {
        {"origin", 0.0, 0.0, 0, 0},
        {"u = 1 reads the last column", 1.0, 0.0, 7, 0},
        {"v = 1 reads the last row", 0.3, 1.0, 2, 3},
        {"below 0 is limited", -0.5, -3.0, 0, 0},
        {"truncated", 0.99, 0.74, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Column and row serve directly as the expected red and green.
        texture_test::ExpectColour(exr.Evaluate(c.u, c.v), c.x, c.y, 0.5, 0.25);
    }
}

TEST_F(HdrImage, SphericalCorrectionNarrowsTheRowsTowardThePoles) {
    exr.spherical = 1;
    // At the equator u is kept.
    texture_test::ExpectColour(exr.Evaluate(0.1, 0.5), 0, 2, 0.5, 0.25);
    // At either pole every u reads close to the middle.
    for (double u : {0.0, 0.3, 1.0}) {
        // In a picture 8 wide the middle lies between columns 3 and 4. What is left of u = 0.5
        // ends in column 3, the rest in column 4.
        EXPECT_NEAR(exr.Evaluate(u, 0.0).r, u < 0.5 ? 3.0 : 4.0, texture_test::kNear) << u;
        EXPECT_NEAR(exr.Evaluate(u, 1.0).r, u < 0.5 ? 3.0 : 4.0, texture_test::kNear) << u;
    }
    // Between: u = 0 at v = 0.25 is read at cos(π/4) · (−0.5) + 0.5 = 0.1464 → column 1.
    EXPECT_NEAR(exr.Evaluate(0.0, 0.25).r, 1.0, texture_test::kNear);
    // The same coordinate without the correction reads column 0 again, so the shift above came
    // from the flag.
    exr.spherical = 0;
    EXPECT_NEAR(exr.Evaluate(0.0, 0.25).r, 0.0, texture_test::kNear);
}

TEST_F(HdrImage, FilteredLookupWrapsAcrossTheEdges) {
    // A box window around u = 0 covers the last columns as well as the first ones.
    const QorColor left = exr.EvaluateFiltered(0.0, 0.5, 1, 0.125, 16, false, false);
    // Column 0 is red 0, so without wrapping a small window here could hardly get above 1; it
    // takes the high columns from the other edge.
    EXPECT_GT(left.r, 1.0);
    // The stored alpha is 0.25. A filtered colour comes out opaque instead, which also shows
    // whether a result was filtered or not.
    EXPECT_NEAR(left.a, 1.0, texture_test::kNear);
    const QorColor mid = exr.EvaluateFiltered(0.5, 0.5, 1, 0.0625, 16, false, false);
    // Centred on the corner of pixel (4, 2): half of columns 3 and 4 and of rows 1 and 2.
    EXPECT_NEAR(mid.r, 3.5, 1e-5);
    // Rows 1 and 2 in equal parts give (1 + 2) / 2 = 1.5, just as the columns give 3.5.
    EXPECT_NEAR(mid.g, 1.5, 1e-5);
    // The filtered colour is tone-mapped too.
    exr.exposure = 2.0;
    // The averaged blue is 0.5, and exposure 2 doubles it to 1.0.
    EXPECT_NEAR(exr.EvaluateFiltered(0.5, 0.5, 1, 0.0625, 16, false, false).b, 1.0, texture_test::kNear);
    // Sizes far beyond the picture answer unfiltered instead of walking for hours.
    texture_test::ExpectColour(exr.EvaluateFiltered(0.5, 0.5, 4, 1e9, 16, false, false), 8.0, 4.0, 1.0, 0.25);
    // NaN makes every ordinary comparison false, so it needs to be caught as well as the huge
    // size. Both give pixel (4, 2) doubled by the exposure, and the alpha of 0.25 shows that the
    // plain lookup answered.
    texture_test::ExpectColour(exr.EvaluateFiltered(0.5, 0.5, 4, NAN, 16, false, false), 8.0, 4.0, 1.0, 0.25);
}

TEST_F(HdrImage, ResampleAndSoften) {
    const auto before = exr.GetPixels();
    // Resampling to the same size keeps the colours but makes the picture opaque: alpha goes from
    // 0.25 to 1.
    ASSERT_TRUE(exr.Resample(8, 4));
    EXPECT_NE(exr.GetPixels(), before); // a new array, swapped in
    texture_test::ExpectColour(exr.Evaluate(0.4, 0.6), 3, 2, 0.5, 1.0);
    ASSERT_TRUE(exr.Resample(4, 2));
    // Each new pixel averages two columns and two rows.
    texture_test::ExpectColour(exr.Evaluate(0.0, 0.0), 0.5, 0.5, 0.5, 1.0);
    // The last pixel averages columns 6 and 7 and rows 2 and 3, giving 6.5 and 2.5.
    texture_test::ExpectColour(exr.Evaluate(1.0, 1.0), 6.5, 2.5, 0.5, 1.0);
    // A zero or negative side is refused before anything changes, so the picture from the last
    // good call stays 4 wide.
    EXPECT_FALSE(exr.Resample(0, 2));
    EXPECT_FALSE(exr.Resample(3, -1));
    EXPECT_EQ(exr.GetWidth(), 4);

    // A picture of one colour must stay that colour, also at corners and edges where neighbours
    // are missing. That holds only if the sum is divided by the weights actually used.
    QorHdrPicture flat;
    flat.Allocate(3, 3);
    for (float& f : flat.pixels)
        f = 0.75f;
    ASSERT_TRUE(QorImageIO::WriteEXR(folder + "flat.exr", flat));
    ASSERT_TRUE(exr.LoadImage("flat.exr", QorString(folder)));
    exr.Soften();
    for (double u : {0.0, 0.5, 1.0})
        texture_test::ExpectColour(exr.Evaluate(u, u), 0.75, 0.75, 0.75, 1.0);
    // The first pixel of a ramp: itself and its right, lower and diagonal neighbours.
    ASSERT_TRUE(exr.LoadImage("ramp.exr", QorString(folder)));
    exr.Soften();
    // The corner uses weight 0.2 for itself, 0.15 for the right and lower neighbours and 0.05 for
    // the diagonal one, 0.55 in sum. Red is 1 in the right and diagonal pixels and 0 in the
    // others, so the result is 0.2 / 0.55, about 0.364.
    EXPECT_NEAR(exr.Evaluate(0.0, 0.0).r, (0.15 + 0.05) / 0.55, 1e-5);
}

TEST_F(HdrImage, LoadLooksInThePathThenTheDefaultFolder) {
    // Radiance files are looked for in the "Hdr" folder.
    const std::string hdrFolder = QorPaths::DataFolder() + "/Hdr";
    QorPaths::EnsureFolder(hdrFolder);
    ASSERT_TRUE(QorImageIO::WriteRadiance(hdrFolder + "/pole.hdr", Ramp(2, 2)));
    QorTextureHDR hdr(nullptr);
    // The folder given does not exist, so this load can succeed only through the default folder.
    EXPECT_TRUE(hdr.LoadImage("pole.hdr", "/no/such/folder/"));
    EXPECT_EQ(hdr.GetPath().ToStdString(), "/no/such/folder/"); // kept as given
    // Radiance keeps 8 bits of mantissa and reads a byte as its middle.
    const QorColor pole = hdr.Evaluate(0.9, 0.9);
    EXPECT_NEAR(pole.r, 1.0, 0.01);
    EXPECT_NEAR(pole.b, 0.5, 0.01);
    // The OpenEXR type reads no Radiance file, and a miss clears names and pixels.
    EXPECT_FALSE(exr.LoadImage("pole.hdr", QorString(hdrFolder + "/")));
    // The fixture had loaded the ramp into exr, so this shows that a failed load drops the earlier
    // picture too and lookups go back to black.
    EXPECT_FALSE(exr.HasPixels());
    EXPECT_EQ(exr.GetFileName().ToStdString(), "");
    EXPECT_EQ(exr.GetPath().ToStdString(), "");
    texture_test::ExpectColour(exr.Evaluate(0.5, 0.5), 0, 0, 0, 1);
}

TEST_F(HdrImage, ChunkRoundTripReadsTheFileAgain) {
    // All three settings are moved away from their defaults, so a value that was not saved or not
    // read would show.
    exr.exposure = 1.5;
    exr.gamma = 2.2;
    exr.spherical = 1;
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(exr);
    const QorTextureEXR empty(nullptr);
    // The two textures differ in size only by their strings: take off two empty strings, add the
    // real name and path, and the rest must be of fixed length.
    EXPECT_EQ(static_cast<int>(bytes.size()) - empty.GetSaveSize(0),
              exr.GetFileName().GetSaveSize(0) + exr.GetPath().GetSaveSize(0) - QorString().GetSaveSize(0) * 2);
    QorTextureEXR again(nullptr);
    // Again starts without pixels and gets its 8 × 4 picture from the file named in the chunk.
    ASSERT_EQ(again.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(again.GetWidth(), 8);
    EXPECT_DOUBLE_EQ(again.exposure, 1.5);
    EXPECT_DOUBLE_EQ(again.gamma, 2.2);
    EXPECT_EQ(again.spherical, 1);
    EXPECT_EQ(chunk_test::SaveBytes(again), bytes);
    // Clone looks the file up again: the unchanged file's picture is shared, an edit is not copied.
    ASSERT_TRUE(exr.Resample(4, 2));
    std::unique_ptr<QorTextureDefinition> clone(exr.Clone(nullptr));
    auto* copy = dynamic_cast<QorTextureEXR*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // Resampling gave exr an array of its own, so the clone, which has the file's picture, must
    // differ from exr but match the texture loaded from the chunk.
    EXPECT_NE(copy->GetPixels(), exr.GetPixels());
    EXPECT_EQ(copy->GetPixels(), again.GetPixels());
    EXPECT_EQ(copy->GetWidth(), 8);
    // The clone saves the original bytes, including the width of 8 from the file and not the 4 of
    // the edited picture.
    EXPECT_EQ(chunk_test::SaveBytes(*copy), bytes);
    // The HDR type refuses the OpenEXR chunk and skips it by its length.
    QorTextureHDR other(nullptr);
    EXPECT_EQ(other.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_FALSE(other.HasPixels());
}

TEST_F(HdrImage, DamagedChunksAreRefusedOrReadWhole) {
    exr.exposure = 1.5;
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(exr);
    // Runs 400 rounds on damaged copies of the chunk with a fixed seed. The first function makes a
    // fresh texture and the second evaluates what loaded; the count returned must show that some
    // did.
    const int loaded = image_texture_test::FuzzImageChunk(
        bytes, 20261212, 400, [] { return std::make_unique<QorTextureEXR>(nullptr); },
        [](const QorTextureEXR& t) {
            t.Evaluate(0.5, 0.5);
            t.EvaluateFiltered(0.1, 0.9, 2, 0.2, 9, false, false);
        });
    EXPECT_GT(loaded, 0);
}

// One script line with what it must answer. The result is 1 for a word that was handled, 0 for a
// word the texture does not know and -1 for a wrong argument; test marks a run that checks the
// line without changing the texture.
struct HdrWordCase {
    std::string line;
    bool test;
    int result;
    std::string text;
    std::function<void(const QorTextureHDR&)> check;
};

TEST_F(HdrImage, ScriptWords) {
    // The state right after the ramp is loaded. Refused lines, unknown words and test runs must
    // leave the texture like this.
    auto unchanged = [](const QorTextureHDR& t) {
        EXPECT_EQ(t.GetWidth(), 8);
        EXPECT_DOUBLE_EQ(t.exposure, 1.0);
        EXPECT_DOUBLE_EQ(t.gamma, 1.0);
        EXPECT_EQ(t.spherical, 0);
    };
    // A missing file is no script error: the line answers 1 and the texture just ends up without
    // pixels. In a test run the same line must keep the ramp. The soften case relies on the first
    // pixel having red 0 before its neighbours are mixed in.
    const HdrWordCase cases[] = {
        {"load \"ramp.exr\" \"" + folder + "\"", false, 1, "Success",
         [](const QorTextureHDR& t) { EXPECT_EQ(t.GetFileName().ToStdString(), "ramp.exr"); }},
        {"load \"missing.exr\"", false, 1, "Success", [](const QorTextureHDR& t) { EXPECT_FALSE(t.HasPixels()); }},
        {"load \"missing.exr\"", true, 1, "Success", unchanged},
        {"load", false, -1, "Filename expected.", unchanged},
        {"load \"ramp.exr\" 5", false, -1, "Path name expected.", unchanged},
        {"exposure 2.5", false, 1, "Success", [](const QorTextureHDR& t) { EXPECT_DOUBLE_EQ(t.exposure, 2.5); }},
        {"exposure x", false, -1, "Float value expected.", unchanged},
        {"gamma 1.8", false, 1, "Success", [](const QorTextureHDR& t) { EXPECT_DOUBLE_EQ(t.gamma, 1.8); }},
        {"gamma", false, -1, "Float value expected.", unchanged},
        {"spherical true", false, 1, "Success", [](const QorTextureHDR& t) { EXPECT_EQ(t.spherical, 1); }},
        {"spherical 7", false, -1, "Bool value expected.", unchanged},
        {"resample 2 1", false, 1, "Success", [](const QorTextureHDR& t) { EXPECT_EQ(t.GetWidth(), 2); }},
        {"resample 2 1", true, 1, "Success", unchanged},
        {"resample 0 4", false, -1, "Invalid size value.", unchanged},
        {"resample 2", false, -1, "Int value expected.", unchanged},
        {"soften", false, 1, "Success", [](const QorTextureHDR& t) { EXPECT_NE(t.Evaluate(0, 0).r, 0.0f); }},
        {"sharpen", false, 0, "Success", unchanged},
    };
    for (const HdrWordCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Every line starts from a newly loaded ramp, so the cases do not depend on their order.
        QorTextureEXR t(nullptr);
        ASSERT_TRUE(t.LoadImage("ramp.exr", QorString(folder)));
        script_test::TokenizedLine tokens(c.line);
        QorScriptContext context(&tokens.line, c.test, QorString("Success"));
        EXPECT_EQ(t.ScriptSet(context), c.result);
        EXPECT_EQ(context.GetText().ToStdString(), c.text);
        c.check(t);
    }
    // The Radiance type words a missing path in its own way.
    QorTextureHDR hdr(nullptr);
    script_test::TokenizedLine tokens("load \"a.hdr\" 5");
    QorScriptContext context(&tokens.line, false, QorString("Success"));
    EXPECT_EQ(hdr.ScriptSet(context), -1);
    EXPECT_EQ(context.GetText().ToStdString(), "Path expected.");
}

} // namespace

namespace {

// Gives the bytes from the first index up to, but not including, the second as hex text. Both must
// lie within the vector.
std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    return texture_test::HexOf(std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + to));
}

TEST(QorTextureHDRTest, ChunkBytes) {
    QorTextureEXR exr(nullptr);
    // These values have short exact forms as doubles, 2.0 ending in 00 40 and 0.5 in E0 3F, so the
    // expected bytes need no rounding.
    exr.exposure = 2.0;
    exr.gamma = 0.5;
    exr.spherical = 1;
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(exr);
    // The header takes 8 bytes and the fields checked at the end take 33. The size has to be
    // confirmed before subtracting, as the unsigned result would otherwise wrap round.
    ASSERT_GT(bytes.size(), 41u);
    EXPECT_EQ(Hex(bytes, 0, 4), "88 50 00 00");
    EXPECT_EQ(chunk_test::I32At(bytes, 4), static_cast<int32_t>(bytes.size()));
    // Empty file name and path, width 0, height 0, exposure, gamma, spherical.
    EXPECT_EQ(Hex(bytes, bytes.size() - 33, bytes.size()),
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 "
              "00 00 00 00 00 00 E0 3F 01");
}

} // namespace

namespace {

// An edit's working copy shares the loaded pixels: the file is not read again (it is gone here)
// and the copy keeps the settings, the tracks and the type.
TEST_F(HdrImage, DuplicateSharesThePixelsAndKeepsTheTracks) {
    exr.exposure = 2.5;
    exr.spherical = 1;
    // With the file gone, a copy that tried to read it again could not be relied on to have
    // pixels. The removal is asserted, since the test would prove little if the file were still
    // there.
    ASSERT_EQ(std::remove((folder + "ramp.exr").c_str()), 0);
    std::unique_ptr<QorTextureDefinition> copy(exr.Duplicate(nullptr));
    auto* image = dynamic_cast<QorTextureEXR*>(copy.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixels(), exr.GetPixels());
    EXPECT_EQ(image->GetFileName().ToStdString(), "ramp.exr");
    EXPECT_DOUBLE_EQ(image->exposure, 2.5);
    EXPECT_EQ(image->spherical, 1);
    // The copy's track drives the copy's own value.
    image->GetAnimatable().Find("Exposure")->WriteVariable(4.0);
    // Exposure 4.0 arrives in the copy while the original keeps 2.5, so the tracks were tied to
    // the new object and not copied with their old targets.
    EXPECT_DOUBLE_EQ(image->exposure, 4.0);
    EXPECT_DOUBLE_EQ(exr.exposure, 2.5);
}

} // namespace
