/*
 * Checks the bitmap texture definition from picture file to colour: finding and loading the file,
 * looking up pixels through the crop, area filtering, script words, resampling, softening, saving
 * and copying. The lookup tests share a fixture that writes a small grid to a temporary folder and
 * loads it; the grid's values are such that an expected colour tells which pixels went into it.
 * Pictures are written to disk before they are loaded, because loading runs the real folder
 * search. The image path list and the message manager are global pointers set to locals of a test,
 * so they are cleared before that test ends.
 */
#include "QorTextureTestSupport.h"
#include "textures/QorTextureTestSupport.h"
#include "PictureTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "core/QorConfigRecords.h"
#include "core/QorEventManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "platform/QorPaths.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using texture_test::HexOf;
using texture_test::SavedBytes;
using texture_test::TextureRef;

// Packs alpha, red, green and blue from the top byte down, with alpha fixed at 255. The casts
// widen the bytes first, so the shifts are done in unsigned 32-bit arithmetic.
uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

// 4 x 2, every pixel different: red 15x² + 100y + 10 (not linear in x, so a mean of two columns
// tells which two), green 255 (0.99609375), blue 10 (x + 4y).
QorPicture Grid() {
    // The reds are 10, 25, 70, 145 in row 0 and 100 more in row 1; the blues rise from 0 to 70 in
    // steps of 10. The largest red is 15 · 9 + 100 + 10 = 245, so the casts to a byte lose
    // nothing. The expected values of the filter tests are built from these numbers.
    QorPicture picture;
    picture.Allocate(4, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            picture.At(x, y) =
                Pixel(static_cast<uint8_t>(15 * x * x + 100 * y + 10), 255, static_cast<uint8_t>(10 * (x + 4 * y)));
    return picture;
}

// ASSERT_TRUE returns from the function it stands in and needs that function to be void, so this
// helper reports a failed save itself instead of answering a result.
void WritePicture(const std::string& path, const QorPicture& picture) {
    ASSERT_TRUE(QorImageIO::SaveImage(path, picture)) << path;
}

// The folder comes back without a closing slash, so callers add one. It is shared by the tests
// that write here, which therefore use different file names.
std::string ImageMaps() {
    const std::string folder = QorPaths::DataFolder() + "/Image Maps";
    QorPaths::EnsureFolder(folder);
    return folder;
}

// The grid's pixel as Evaluate answers it: each byte / 256, alpha 255 from the file.
void ExpectGridPixel(const QorColor& c, int32_t x, int32_t y) {
    // Dividing by 256 makes a full byte 255/256 = 0.99609375, not 1. An unfiltered lookup of the
    // grid thus has alpha 255/256 while a filtered one answers 1, and later tests use the alpha to
    // tell which of the two ran.
    texture_test::ExpectColour(c, (15 * x * x + 100 * y + 10) / 256.0, 255 / 256.0, 10 * (x + 4 * y) / 256.0, 255 / 256.0);
}

// A bitmap showing the grid, read from its own file.
class GridBitmap : public ::testing::Test {
protected:
    // The grid goes through a BMP file rather than being set in memory, so each test starts from a
    // freshly loaded bitmap whose crop is the whole picture, 0 to 3 and 0 to 1.
    void SetUp() override {
        folder = vantor_test::MakeTempDir("bitmap") + "/";
        WritePicture(folder + "grid.bmp", Grid());
        ASSERT_TRUE(bitmap.LoadImage(QorImageIO::FORMAT_BMP, "grid.bmp", QorString(folder)));
    }

    std::string folder;
    QorTextureBitmap bitmap{nullptr};
};

// A bitmap without pixels must answer opaque black on both the plain and the filtered path, so a
// texture can be evaluated before a picture is loaded.
TEST(QorTextureBitmapTest, NewBitmapHasNoPictureAndAnswersOpaqueBlack) {
    const QorTextureBitmap bitmap(nullptr);
    EXPECT_EQ(bitmap.GetTypeId(), 0x100);
    EXPECT_EQ(bitmap.GetDimension(), 1);
    EXPECT_FALSE(bitmap.HasPixels());
    EXPECT_EQ(bitmap.GetImageFormat(), 0);
    EXPECT_EQ(bitmap.GetFileName().ToStdString(), "");
    EXPECT_EQ(bitmap.GetFolder().ToStdString(), "");
    // The crop of a new bitmap ends at 0. After a load that finds no pixels it ends at -1, and the
    // script word table relies on that difference.
    EXPECT_EQ(bitmap.GetCropRight(), 0);
    EXPECT_EQ(bitmap.GetAnimatable().GetCount(), 0);
    texture_test::ExpectColour(bitmap.Evaluate(0.5, 0.5), 0, 0, 0, 1);
    texture_test::ExpectColour(bitmap.EvaluateFiltered(0.5, 0.5, 1, 0.1, 9, false, false), 0, 0, 0, 1);
}

// One lookup: the coordinate, the crop as left, top, right, bottom with both ends included, and
// the grid pixel that must be answered.
struct LookupCase {
    const char* name;
    double u, v;
    int32_t crop[4]; // {0, 0, 3, 1} is the whole picture
    int32_t x, y;
};

TEST_F(GridBitmap, EvaluateReadsThePixelUnderTheCoordinate) {
    EXPECT_EQ(bitmap.GetWidth(), 4);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    // The answers follow x = left + trunc(u · (right - left + 1)), limited to the picture
    // afterwards. With the crop 1 to 2, u = 1 gives 1 + 2 = 3. With the reversed crop 3 to 0, u =
    // 0.9 gives 3 + trunc(-1.8) = 2; truncating after the addition would give 1.
    const LookupCase cases[] = {
        {"centre", 0.5, 0.5, {0, 0, 3, 1}, 2, 1},
        {"far corner is limited to the picture", 1.0, 1.0, {0, 0, 3, 1}, 3, 1},
        {"top left", 0.0, 0.0, {0, 0, 3, 1}, 0, 0},
        {"cropped start", 0.0, 0.0, {1, 0, 2, 1}, 1, 0},
        {"u = 1 reads one past the crop", 1.0, 0.0, {1, 0, 2, 1}, 3, 0},
        {"crop beyond the picture", 0.5, 0.5, {10, 10, 20, 20}, 3, 1},
        {"crop before the picture", 0.5, 0.5, {-9, -9, -5, -5}, 0, 0},
        {"reversed crop runs backwards", 0.9, 0.9, {3, 1, 0, 0}, 2, 1},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The crop is taken as it is, even reversed or outside the picture. The limit applies to
        // the pixel found, not to the crop.
        bitmap.SetCrop(c.crop[0], c.crop[1], c.crop[2], c.crop[3]);
        ExpectGridPixel(bitmap.Evaluate(c.u, c.v), c.x, c.y);
    }
    // An unchecked crop must not overflow on the way.
    bitmap.SetCrop(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    // This crop is 2^32 columns wide, which 32 bits cannot hold. Three quarters along it lies near
    // column 2^30, so the lookup must end at a picture pixel, and the alpha shows that it did.
    const QorColor far = bitmap.Evaluate(0.75, 0.75);
    EXPECT_GE(far.a, 0.99f);
}

// One filtered lookup. In these rows type 1 is the box, 2 the quadratic and 4 the gaussian filter,
// and size is a radius in texture coordinates. Alpha has no member because each row expects 1.
struct AreaCase {
    const char* name;
    double u, v;
    int32_t type;
    double size;
    double r, g, b;
};

TEST_F(GridBitmap, AreaFilterWorkedValues) {
    const double green = 255 / 256.0;
    // Box example: u = 0.5 with size 0.3 covers columns 0.8 to 3.2, so the weights are 0.2, 1, 1,
    // 0.2 and the row 0 red is (2 + 25 + 70 + 29) / 2.4 = 52.5. Both rows weigh the same, which
    // adds 50: 102.5 / 256 = 0.400390625. The wide quadratic equals the mean of the four middle
    // pixels, (25 + 70 + 125 + 170) / 4 = 97.5, so the outer columns add nothing there.
    const AreaCase cases[] = {
        {"window inside one pixel", 0.375, 0.25, 1, 0.01, 25 / 256.0, green, 10 / 256.0},
        {"half of two columns", 0.5, 0.25, 1, 0.125, 47.5 / 256.0, green, 15 / 256.0},
        {"wraps at the left border to column 3", 0.0, 0.25, 1, 0.125, 77.5 / 256.0, green, 15 / 256.0},
        // Columns -8 .. 7 and rows -4 .. 3: four whole periods each way, so every pixel weighs the same.
        {"wraps any number of periods", 0.0, 0.0, 1, 2.0, 112.5 / 256.0, green, 35 / 256.0},
        {"box over a wide window", 0.5, 0.5, 1, 0.3, 0.400390625, green, 0.13671875},
        {"quadratic over a wide window", 0.5, 0.5, 2, 0.3, 0.380859375, green, 0.13671875},
        {"gaussian over a wide window", 0.5, 0.5, 4, 0.3, 0.3809499, green, 0.13671875},
        {"gaussian", 0.4, 0.3, 4, 0.2, 0.0988999, green, 0.0393237},
        // At a pixel corner every pixel's Manhattan distance is far beyond a tiny radius.
        {"quadratic narrower than a pixel weighs nothing", 0.5, 0.5, 2, 0.01, 0.0, 0.0, 0.0},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        texture_test::ExpectColour(bitmap.EvaluateFiltered(c.u, c.v, c.type, c.size, 9, false, false), c.r, c.g, c.b, 1.0);
    }
    // The coordinate is relative to the crop: 0.25 of two columns from column 1 is 1.5, the middle
    // of column 1. Without the crop the same u would sit on the border between columns 0 and 1.
    bitmap.SetCrop(1, 0, 2, 1);
    texture_test::ExpectColour(bitmap.EvaluateFiltered(0.25, 0.25, 1, 0.01, 9, false, false), 25 / 256.0, green, 10 / 256.0, 1.0);
    // A crop far to the left: columns -19 and -18 are columns 1 and 2.
    bitmap.SetCrop(-20, 0, -17, 1);
    texture_test::ExpectColour(bitmap.EvaluateFiltered(0.5, 0.25, 1, 0.125, 9, false, false), 47.5 / 256.0, green, 15 / 256.0, 1.0);
}

// A bitmap is flat, so the third coordinate must not change the pixel: w = 0.9 gives the same
// answer as the 2D lookup at (0.5, 0.5).
TEST_F(GridBitmap, ThreeDimensionalLookupsIgnoreW) {
    ExpectGridPixel(bitmap.Evaluate3D(0.5, 0.5, 0.9), 2, 1);
    // The generic 3D filter over a window inside one pixel: that pixel, alpha 1.
    texture_test::ExpectColour(bitmap.EvaluateFiltered3D(0.375, 0.25, 0.5, 1, 0.01, 9, false, false, false), 25 / 256.0, 255 / 256.0,
                 10 / 256.0, 1.0);
}

// The cost of the area filter grows with the window, so there is a limit beyond which the plain
// pixel is answered. Alpha 255/256 marks that fallback, alpha 1 a window that was really summed.
TEST_F(GridBitmap, WindowsFarBeyondThePictureAreNotWalked) {
    // Script-set sizes: the evaluation answers unfiltered instead of looping for hours.
    ExpectGridPixel(bitmap.EvaluateFiltered(0.5, 0.5, 1, 1e9, 9, false, false), 2, 1);
    // A radius of 1e300 fits no integer type, so the limit has to hold before the window is turned
    // into column numbers.
    ExpectGridPixel(bitmap.EvaluateFiltered(0.5, 0.5, 1, 1e300, 9, false, false), 2, 1);
    // Size 0, only by a direct call: no weight, no NaN.
    texture_test::ExpectColour(bitmap.EvaluateFiltered(0.3, 0.3, 2, 0.0, 9, false, false), 0, 0, 0, 1);
    // Here the size is modest but the crop spans four billion columns, so 0.4 of it is still a
    // huge window. The limit must look at pixels, not at the size alone.
    bitmap.SetCrop(-2000000000, 0, 2000000000, 1);
    EXPECT_EQ(bitmap.EvaluateFiltered(0.5, 0.5, 1, 0.4, 9, false, false).a, 255 / 256.0f);
    // Sixteen times the picture is still walked.
    bitmap.SetCrop(0, 0, 3, 1);
    // Columns 2 ± 7.6 touch 16 columns and rows 1 ± 3.8 touch 8 rows, 128 pixels for a picture of
    // 8. This window is still summed, hence alpha 1.
    EXPECT_EQ(bitmap.EvaluateFiltered(0.5, 0.5, 1, 1.9, 9, false, false).a, 1.0f);
}

// Evaluating through the texture applies the filter stored in it, while the bitmap's own Evaluate
// answers a single pixel.
TEST_F(GridBitmap, TextureEntryPointUsesTheBitmapsOwnFilter) {
    TextureRef texture;
    // The texture gets a duplicate, because it keeps the definition it is given and the fixture's
    // bitmap is a member that cannot be handed over.
    texture->SetDefinition(bitmap.Duplicate(nullptr));
    texture->EditFilter([](QorTextureFilter& filter) {
        filter.SetFilterType(QorTextureFilter::kBox);
        filter.SetSize(0.125);
    });
    // Radius 0.125 at u = 0 covers half of column 0 and, wrapped round, half of column 3: red (10
    // + 145) / 2 = 77.5 and blue (0 + 30) / 2 = 15.
    texture_test::ExpectColour(texture->Evaluate(0.0, 0.25), 77.5 / 256.0, 255 / 256.0, 15 / 256.0, 1.0);
    // Clamped first: (1.5, -1) is the pixel (3, 0) unfiltered.
    ExpectGridPixel(texture->EvaluateFiltered(1.5, -1.0, 0, 0.0, 9, false, false), 3, 0);
}

// Each folder gets a picture of a different colour under the same name, so the single pixel loaded
// tells which folder won.
TEST(QorTextureBitmapTest, LookupOrderGivenFolderImageMapsThenThePathList) {
    const std::string given = vantor_test::MakeTempDir("given");
    const std::string first = vantor_test::MakeTempDir("first");
    const std::string second = vantor_test::MakeTempDir("second");
    const uint32_t red = Pixel(255, 0, 0);
    const uint32_t green = Pixel(0, 255, 0);
    const uint32_t blue = Pixel(0, 0, 255);
    const uint32_t grey = Pixel(128, 128, 128);
    QorImagePathList paths;
    // One path is added without a closing slash and the other with one; both must lead to the
    // file.
    paths.Add(QorString(first));
    paths.Add(QorString(second + "/"));
    // The definition class is handed a pointer to this local list, so it must be set back to null
    // before the list goes out of scope.
    QorTextureDefinition::SetImagePathList(&paths);

    // One search: the files to put on disk, the name and folder passed to the load, and the colour
    // of the file that must be found.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> files; // folder, colour
        std::string fileName;
        std::string folder;
        uint32_t expected;
    };
    // Every case has its own file name. The folders are shared, so a file left by an earlier case
    // would otherwise be found in a later one.
    const Case cases[] = {
        {"given folder first", {{given, red}, {ImageMaps(), green}, {first, blue}}, "order1.bmp", given + "/", red},
        {"given folder without a closing slash", {{given, red}}, "order2.bmp", given, red},
        {"then the Image Maps folder", {{ImageMaps(), green}, {first, blue}}, "order3.bmp", given, green},
        {"then the path list in its order", {{first, blue}, {second, grey}}, "order4.bmp", "", blue},
        {"the last path", {{second, grey}}, "order5.bmp", "/nowhere/", grey},
        {"a Windows path is looked up by its file name", {{ImageMaps(), green}}, "C:\\Maps\\order6.bmp", "", green},
        {"backslashes in a relative path", {{given + "/sub", red}}, "sub\\order7.bmp", given + "\\", red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts the name after its last slash or backslash. With neither, find_last_of answers
        // npos, and npos + 1 wraps to 0, which keeps the whole name.
        std::string bare = c.fileName.substr(c.fileName.find_last_of("\\/") + 1);
        for (const auto& [folder, colour] : c.files) {
            QorPaths::EnsureFolder(folder);
            WritePicture(folder + "/" + bare, image_test::SolidPicture(1, 1, colour));
        }
        QorTextureBitmap bitmap(nullptr);
        ASSERT_TRUE(bitmap.LoadImage(QorImageIO::FORMAT_BMP, QorString(c.fileName), QorString(c.folder)));
        EXPECT_EQ(bitmap.GetPicture()->At(0, 0), c.expected);
        // The bitmap keeps the name and folder as they were passed, not the place where the file
        // was found. The search can then be repeated from the same input.
        EXPECT_EQ(bitmap.GetFileName().ToStdString(), c.fileName);
        EXPECT_EQ(bitmap.GetFolder().ToStdString(), c.folder);
        EXPECT_EQ(bitmap.GetImageFormat(), QorImageIO::FORMAT_BMP);
    }
    QorTextureDefinition::SetImagePathList(nullptr);
}

// A failed load still stores what was asked for, but drops to a 0 x 0 picture. Its crop therefore
// ends at 0 - 1 = -1 both ways.
TEST(QorTextureBitmapTest, MissingPictureLeavesNoPixelsAndKeepsTheNames) {
    QorEventManager log;
    // The bus must be global before the load, or the messages would not reach this log. The log is
    // declared first so that it outlives the bus that points to it.
    QorMessageManager bus(&log);
    QorMessageManager::SetGlobal(&bus);
    QorTextureBitmap bitmap(nullptr);
    EXPECT_FALSE(bitmap.LoadImage(QorImageIO::FORMAT_PNG, "nowhere.png", "/no/such/folder/"));
    EXPECT_FALSE(bitmap.HasPixels());
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetCropLeft(), 0);
    EXPECT_EQ(bitmap.GetCropTop(), 0);
    EXPECT_EQ(bitmap.GetCropRight(), -1);
    EXPECT_EQ(bitmap.GetCropBottom(), -1);
    EXPECT_EQ(bitmap.GetFileName().ToStdString(), "nowhere.png");
    EXPECT_EQ(bitmap.GetFolder().ToStdString(), "/no/such/folder/");
    texture_test::ExpectColour(bitmap.Evaluate(0.5, 0.5), 0, 0, 0, 1);
    texture_test::ExpectColour(bitmap.EvaluateFiltered(0.5, 0.5, 2, 0.1, 9, false, false), 0, 0, 0, 1);
    // The event log says what went missing; the status text that follows it tells the user.
    ASSERT_EQ(log.GetCount(), 3);
    // The order of the events is part of the check: the missing file first, then the two status
    // messages. The two evaluations above must not have logged anything more.
    EXPECT_EQ(log.GetEvent(0).GetDescription().ToStdString(), "Picture not found");
    EXPECT_EQ(log.GetEvent(0).GetData().ToStdString(), "nowhere.png");
    EXPECT_EQ(log.GetEvent(1).GetCode(), QOR_MESSAGE_STATUS_INFO);
    EXPECT_EQ(log.GetEvent(2).GetCode(), QOR_MESSAGE_STATUS_STATUS);
    // The bus is a local, so the global pointer must not outlive it.
    QorMessageManager::SetGlobal(nullptr);
}

// One script line with its test flag, the result and message expected, and a check of the bitmap
// afterwards. A result of 1 means done, -1 an error with a message, and 0 a word the bitmap does
// not know.
struct BitmapWordCase {
    std::string line;
    bool test;
    int result;
    const char* text;
    std::function<void(const QorTextureBitmap&)> check;
};

// With the test flag set, a line is checked and answered as usual but must leave the bitmap alone.
TEST(QorTextureBitmapTest, ScriptWords) {
    const std::string folder = vantor_test::MakeTempDir("words") + "/";
    WritePicture(folder + "words.bmp", Grid());
    // Real files of the formats the picture loader refuses.
    QorHdrPicture hdr;
    // The files exist, so a load without pixels is due to the format and not to a missing file.
    hdr.Allocate(2, 2);
    ASSERT_TRUE(QorImageIO::WriteRadiance(folder + "words.hdr", hdr));
    ASSERT_TRUE(QorImageIO::WriteEXR(folder + "words.exr", hdr));
    // Crop right 0 is the value of a new bitmap, so this also shows that no load was attempted,
    // not just that none succeeded.
    auto unchanged = [](const QorTextureBitmap& b) {
        EXPECT_FALSE(b.HasPixels());
        EXPECT_EQ(b.GetCropRight(), 0);
    };
    // Crop right -1 is left behind by a load that ran and found no pixels. The word still answers
    // 1, since a missing picture is not an error in the script.
    auto noPixels = [](const QorTextureBitmap& b) {
        EXPECT_FALSE(b.HasPixels());
        EXPECT_EQ(b.GetCropRight(), -1);
    };
    const BitmapWordCase cases[] = {
        {"load \"words.bmp\" \"" + folder + "\"", false, 1, "Success",
         [](const QorTextureBitmap& b) {
             EXPECT_EQ(b.GetWidth(), 4);
             EXPECT_EQ(b.GetCropRight(), 3);
         }},
        {"load \"" + folder + "words.bmp\"", false, 1, "Success",
         [](const QorTextureBitmap& b) { EXPECT_EQ(b.GetFolder().ToStdString(), ""); }},
        {"load \"words.bmp\" \"" + folder + "\"", true, 1, "Success", unchanged},
        {"load \"missing.png\"", false, 1, "Success", noPixels},
        // Known formats that the picture loader refuses: no pixels, no error.
        {"load \"" + folder + "words.hdr\"", false, 1, "Success", noPixels},
        {"load \"" + folder + "words.exr\"", false, 1, "Success", noPixels},
        {"load \"" + folder + "words.avi\"", false, 1, "Success", noPixels},
        {"load \"words.psd\"", false, -1, "Unknown image type.", unchanged},
        {"load \"words\"", false, -1, "Unknown image type.", unchanged},
        {"load", false, -1, "Filename expected.", unchanged},
        {"load 5", false, -1, "Filename expected.", unchanged},
        {"load \"words.bmp\" 5", false, -1, "Path expected.", unchanged},
        {"crop 1 0 2 1", false, 1, "Success",
         [](const QorTextureBitmap& b) {
             EXPECT_EQ(b.GetCropLeft(), 1);
             EXPECT_EQ(b.GetCropBottom(), 1);
         }},
        {"crop -5 100 -7 2", false, 1, "Success", [](const QorTextureBitmap& b) { EXPECT_EQ(b.GetCropTop(), 100); }},
        {"crop 1 0 2 1", true, 1, "Success", unchanged},
        {"crop 1 0 2", false, -1, "Int value expected.", unchanged},
        {"crop 1 x 2 1", false, -1, "Int value expected.", unchanged},
        {"resample 2", false, -1, "Int value expected.", unchanged},
        {"resample 2 2", false, 1, "Success", unchanged}, // nothing to resample
        {"soften", false, 1, "Success", unchanged},
        {"sharpen", false, 0, "Success", unchanged},
    };
    for (const BitmapWordCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh bitmap for each row, because the checks compare with the state of a new one.
        QorTextureBitmap bitmap(nullptr);
        script_test::TokenizedLine tokens(c.line);
        // The context holds a pointer into the token line, so the tokens must be declared first
        // and live as long as it does.
        QorScriptContext context(&tokens.line, c.test, QorString("Success"));
        EXPECT_EQ(bitmap.ScriptSet(context), c.result);
        EXPECT_EQ(context.GetText().ToStdString(), c.text);
        c.check(bitmap);
    }
}

// Resampling works on the whole picture and then resets the crop to the new size.
TEST_F(GridBitmap, ResampleReplacesThePixelsAndTheCrop) {
    QorPicture ramp;
    ramp.Allocate(4, 2);
    // The block means are whole numbers, (0 + 40 + 40 + 80) / 4 = 40 and (80 + 120 + 120 + 160) /
    // 4 = 120, so rounding plays no part in the comparison.
    const uint8_t reds[2][4] = {{0, 40, 80, 120}, {40, 80, 120, 160}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ramp.At(x, y) = Pixel(reds[y][x], 255, 0);
    WritePicture(folder + "ramp.bmp", ramp);
    QorTextureBitmap resampled(nullptr);
    ASSERT_TRUE(resampled.LoadImage(QorImageIO::FORMAT_BMP, "ramp.bmp", QorString(folder)));
    // This crop must not limit what is resampled. Columns 1 and 2 alone would give reds of 60 and
    // 100 instead of 40 and 120.
    resampled.SetCrop(1, 0, 2, 1);
    ASSERT_TRUE(resampled.Resample(2, 1));
    EXPECT_EQ(resampled.GetWidth(), 2);
    EXPECT_EQ(resampled.GetHeight(), 1);
    EXPECT_EQ(resampled.GetCropLeft(), 0);
    EXPECT_EQ(resampled.GetCropRight(), 1);
    EXPECT_EQ(resampled.GetCropBottom(), 0);
    // Each new pixel is the mean of the 2 x 2 block it covers.
    EXPECT_EQ(resampled.GetPicture()->At(0, 0), Pixel(40, 255, 0));
    EXPECT_EQ(resampled.GetPicture()->At(1, 0), Pixel(120, 255, 0));

    // Sizes below 1 are refused and change nothing.
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{-3, 2}, std::pair{2, 0}}) {
        // The width is checked after each refusal, because a refused size must not leave a half
        // replaced picture.
        EXPECT_FALSE(resampled.Resample(w, h));
        EXPECT_EQ(resampled.GetWidth(), 2);
    }
    QorTextureBitmap empty(nullptr);
    EXPECT_FALSE(empty.Resample(2, 2));
}

// Softening works in place, row by row, so later pixels see results already written. A black
// picture with one white pixel makes that order visible: the result is not symmetric.
TEST(QorTextureBitmapTest, SoftenOneBrightPixel) {
    const std::string folder = vantor_test::MakeTempDir("soften") + "/";
    QorPicture dot = image_test::SolidPicture(3, 3, Pixel(0, 0, 0));
    dot.At(1, 1) = Pixel(255, 255, 255);
    WritePicture(folder + "dot.bmp", dot);
    QorTextureBitmap bitmap(nullptr);
    ASSERT_TRUE(bitmap.LoadImage(QorImageIO::FORMAT_BMP, "dot.bmp", QorString(folder)));
    bitmap.Soften();
    // Weights 0.2, 0.15 and 0.05 over the neighbours inside the picture; those above and to the
    // left are already softened; truncated; alpha kept.
    const int expected[3][3] = {{23, 55, 38}, {59, 71, 25}, {22, 24, 19}};
    // The sum is divided by the weights inside the picture. Pixel (0, 0) is 0.05 · 255 / 0.55 =
    // 23.18, so 23. Pixel (1, 0) adds the softened 23 on its left: (0.15 · 23 + 0.15 · 255) / 0.75
    // = 55.6, so 55. The middle has all nine weights, which add up to 1, and gives 71.15, so 71.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const auto v = static_cast<uint8_t>(expected[y][x]);
            EXPECT_EQ(bitmap.GetPicture()->At(x, y), Pixel(v, v, v)) << x << "," << y;
        }

    // An even picture stays as it is: no rounding noise in the truncation.
    WritePicture(folder + "white.bmp", image_test::SolidPicture(5, 4, Pixel(255, 255, 255)));
    ASSERT_TRUE(bitmap.LoadImage(QorImageIO::FORMAT_BMP, "white.bmp", QorString(folder)));
    bitmap.Soften();
    for (uint32_t pixel : bitmap.GetPicture()->pixels)
        EXPECT_EQ(pixel, Pixel(255, 255, 255));
    QorTextureBitmap empty(nullptr);
    // Softening without a picture must simply do nothing.
    empty.Soften();
    EXPECT_FALSE(empty.HasPixels());
}

// Pins the saved bytes, so a change of layout that would make existing files unreadable fails
// here.
TEST(QorTextureBitmapTest, ChunkGoldenBytes) {
    // The picture lies in the Image Maps folder so that it is found with an empty folder name. A
    // temporary path would end up in the chunk and change the bytes from run to run.
    WritePicture(ImageMaps() + "/a.bmp", Grid());
    QorTextureBitmap bitmap(nullptr);
    ASSERT_TRUE(bitmap.LoadImage(QorImageIO::FORMAT_BMP, "a.bmp", ""));
    bitmap.SetCrop(1, 0, 2, 1);
    // 24 for the nested definition chunk, 4 + 5 for the file name, 4 for the empty folder's
    // length, and 36 for the tag, the size, the format and six 32-bit numbers: 73 in all.
    EXPECT_EQ(bitmap.GetSaveSize(0), 24 + 9 + 4 + 36);
    // 0x5080 of 73 | definition chunk of type 0x100 | format 3 | "a.bmp" | "" | 4 x 2 | crop 1 0 2 1
    EXPECT_EQ(HexOf(SavedBytes(bitmap)), "80 50 00 00 49 00 00 00 "
                                         "00 60 00 00 18 00 00 00 00 90 00 00 0C 00 00 00 00 00 00 00 00 01 00 00 "
                                         "03 00 00 00 05 00 00 00 61 2E 62 6D 70 00 00 00 00 "
                                         "04 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 01 00 00 00");
}

// The chunk holds names, size and crop but no pixels, so loading it depends on the file being on
// disk. The saved size decides whether the saved crop still fits.
TEST(QorTextureBitmapTest, LoadReadsThePictureAgainAndKeepsTheCropOnlyForTheSameSize) {
    const std::string folder = vantor_test::MakeTempDir("reload") + "/";
    WritePicture(folder + "pic.bmp", Grid());
    QorTextureBitmap saved(nullptr);
    ASSERT_TRUE(saved.LoadImage(QorImageIO::FORMAT_BMP, "pic.bmp", QorString(folder)));
    saved.SetCrop(1, 0, 2, 1);
    const std::vector<uint8_t> bytes = SavedBytes(saved);
    const QorLoadBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()));

    QorTextureBitmap loaded(nullptr);
    // Load answers the number of bytes it used, which lets a caller step to the next chunk.
    ASSERT_EQ(loaded.Load(buffer, 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetPicture()->pixels, Grid().pixels);
    EXPECT_EQ(loaded.GetCropLeft(), 1);
    EXPECT_EQ(loaded.GetCropRight(), 2);
    EXPECT_EQ(SavedBytes(loaded), bytes);

    // The file changed size meanwhile: the whole new picture.
    WritePicture(folder + "pic.bmp", image_test::SolidPicture(3, 3, Pixel(1, 2, 3)));
    QorTextureBitmap resized(nullptr);
    // The saved size was 4 x 2 and the file is now 3 x 3, so the saved crop 1 to 2 is dropped.
    // That is not a failure: the chunk is still used up in full.
    ASSERT_EQ(resized.Load(buffer, 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(resized.GetCropLeft(), 0);
    EXPECT_EQ(resized.GetCropRight(), 2);
    EXPECT_EQ(resized.GetCropBottom(), 2);

    // Another tag is skipped; a string running past the chunk fails with the bitmap untouched.
    std::vector<uint8_t> other = bytes;
    // Changes the tag from 0x5080 to 0x5081. The answer is still the chunk's length, so a reader
    // can pass over it.
    other[0] = 0x81;
    QorTextureBitmap skipped(nullptr);
    EXPECT_EQ(skipped.Load(QorLoadBuffer(other.data(), static_cast<int32_t>(other.size())), 0),
              static_cast<int>(bytes.size()));
    EXPECT_FALSE(skipped.HasPixels());
    std::vector<uint8_t> damaged = bytes;
    // Offset 36 follows the tag and size (8), the definition chunk (24) and the format (4).
    damaged[36] = 0xFF; // the file name's length
    EXPECT_EQ(skipped.Load(QorLoadBuffer(damaged.data(), static_cast<int32_t>(damaged.size())), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(skipped.GetFileName().ToStdString(), "");
}

// Copies read the file again: edits made in memory stay with the original, as do undo clones.
TEST(QorTextureBitmapTest, CopiesHoldThePictureAsItIsOnDisk) {
    const std::string folder = vantor_test::MakeTempDir("copy") + "/";
    WritePicture(folder + "disk.bmp", Grid());
    QorTextureBitmap bitmap(nullptr);
    ASSERT_TRUE(bitmap.LoadImage(QorImageIO::FORMAT_BMP, "disk.bmp", QorString(folder)));
    // Same size on disk and in memory, so this crop must reach the clone, whereas the softening
    // after it must not.
    bitmap.SetCrop(0, 1, 3, 1);
    bitmap.Soften();
    // Makes sure that softening changed the pixels; otherwise the clone's comparison with the grid
    // would prove nothing.
    ASSERT_NE(bitmap.GetPicture()->pixels, Grid().pixels);

    TextureRef texture;
    std::unique_ptr<QorTextureDefinition> clone(bitmap.Clone(texture.get()));
    auto* copy = static_cast<QorTextureBitmap*>(clone.get());
    EXPECT_EQ(copy->GetOwner(), texture.get());
    EXPECT_EQ(copy->GetPicture()->pixels, Grid().pixels);
    EXPECT_EQ(copy->GetCropTop(), 1);
    EXPECT_EQ(copy->GetFileName().ToStdString(), "disk.bmp");
    EXPECT_EQ(copy->GetFolder().ToStdString(), folder);

    // Resampled in memory: the copy's picture has another size, so it shows the whole picture.
    ASSERT_TRUE(bitmap.Resample(2, 2));
    // Without the size check this crop would be copied to a 4 x 2 picture it was not set for.
    bitmap.SetCrop(1, 1, 1, 1);
    clone.reset(bitmap.Clone(texture.get()));
    // The reset above destroyed the first clone, so the raw pointer must be fetched again before
    // it is used.
    copy = static_cast<QorTextureBitmap*>(clone.get());
    EXPECT_EQ(copy->GetWidth(), 4);
    EXPECT_EQ(copy->GetCropRight(), 3);

    // The swap copy shares what is in memory.
    std::unique_ptr<QorTextureDefinition> duplicate(bitmap.Duplicate(texture.get()));
    // The pointers are compared, not the pixels: a duplicate shares the picture without reading
    // the file or copying memory.
    EXPECT_EQ(static_cast<QorTextureBitmap*>(duplicate.get())->GetPicture(), bitmap.GetPicture());
    EXPECT_EQ(static_cast<QorTextureBitmap*>(duplicate.get())->GetCropLeft(), 1);
}

// Through the texture a word is applied to a new definition, which then replaces the old one.
// Whoever still holds the old one keeps a consistent picture.
TEST(QorTextureBitmapTest, WordsThroughTheTextureAreSwappedIn) {
    const std::string folder = vantor_test::MakeTempDir("swap") + "/";
    WritePicture(folder + "swap.bmp", Grid());
    TextureRef texture;
    texture->SetDefinition(new QorTextureBitmap(nullptr));
    // The lines build on each other: the load gives 4 x 2, the resampling 8 x 4, and the crop
    // comes last because resampling would reset it.
    for (const std::string& line : {"load \"swap.bmp\" \"" + folder + "\"", std::string("resample 8 4"),
                                    std::string("soften"), std::string("crop 0 0 1 1")}) {
        SCOPED_TRACE(line);
        // Holding the old definition also keeps its address in use, so the comparison after the
        // word cannot be fooled by a new object at the same place.
        const std::shared_ptr<QorTextureDefinition> before = texture->GetDefinition();
        const std::shared_ptr<const QorPicture> pictureBefore =
            std::static_pointer_cast<QorTextureBitmap>(before)->GetPicture();
        script_test::TokenizedLine tokens(line);
        QorScriptContext context(&tokens.line, false, QorString("Success"));
        EXPECT_EQ(texture->ScriptSetDefinition(context), 1);
        EXPECT_NE(texture->GetDefinition(), before);
        // What an evaluation held before is as it was.
        EXPECT_EQ(std::static_pointer_cast<QorTextureBitmap>(before)->GetPicture(), pictureBefore);
    }
    const auto bitmap = std::static_pointer_cast<QorTextureBitmap>(texture->GetDefinition());
    EXPECT_EQ(bitmap->GetWidth(), 8);
    EXPECT_EQ(bitmap->GetCropRight(), 1);
}

} // namespace
