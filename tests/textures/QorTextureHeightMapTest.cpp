/*
 * Checks the height map texture, which reads a grid of heights from several file kinds and shows
 * it as grey. Most tests use a pair of files: a text header with the width and height, and a file
 * of raw floats with the same base name. Heights are divided by the largest one on loading, and
 * the evaluated grey is compared with that quotient. Further tests cover how names are resolved,
 * what a failed read leaves behind, and how chunks, clones and duplicates get their heights.
 * Damaged files are tried as well as damaged chunks.
 */
#include "ImageTestSupport.h"
#include "textures/QorTextureTestSupport.h"
#include "ImageTextureTestSupport.h"
#include "QorTextureTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "platform/QorFile.h"
#include "platform/QorPaths.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureHeightMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The height is expected in all three colour channels, with alpha at 1 whatever the height is,
// even a negative one.
void ExpectHeightGrey(const QorColor& c, double h) {
    EXPECT_NEAR(c.r, h, texture_test::kNear);
    EXPECT_NEAR(c.g, h, texture_test::kNear);
    EXPECT_NEAR(c.b, h, texture_test::kNear);
    EXPECT_NEAR(c.a, 1.0, texture_test::kNear);
}

// A plain write: the engine's own writes wait for the disk, which a fuzz loop need not.
void WriteCheckedBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The fuzz loop writes to the same two paths each round. Truncating keeps the end of a longer
    // earlier file from staying behind a shorter one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void WriteText(const std::string& path, const std::string& text) {
    // A fatal assertion in a helper ends the helper and not the calling test, but the failure is
    // still recorded with the path.
    ASSERT_TRUE(QorWriteWholeFile(path, text.data(), static_cast<int64_t>(text.size()))) << path;
}

void WriteFloats(const std::string& path, const std::vector<float>& values) {
    // Four bytes per float, written as they lie in memory and without a count; the number of
    // values comes from the header file.
    ASSERT_TRUE(QorWriteWholeFile(path, values.data(), static_cast<int64_t>(values.size() * 4))) << path;
}

// The grid has three columns and two rows, stored row by row: 0 1 2, then 3 4 8. The largest
// height, 8, is in the last corner.
class HeightFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = vantor_test::MakeTempDir("heights") + "/";
        WriteText(folder + "grid.hdr", "3 2\n");
        WriteFloats(folder + "grid.bin", {0, 1, 2, 3, 4, 8});
    }

    std::string folder;
    QorTextureHeightMap map{nullptr};
};

TEST(QorTextureHeightMapTest, NewMapIsEmptyAndBlack) {
    const QorTextureHeightMap map(nullptr);
    EXPECT_EQ(map.GetTypeId(), 0x104);
    EXPECT_EQ(map.GetDimension(), 1);
    EXPECT_EQ(map.GetAnimatable().GetCount(), 0);
    ExpectHeightGrey(map.Evaluate(0.5, 0.5), 0.0);
    ExpectHeightGrey(map.EvaluateFiltered(0.5, 0.5, 4, 0.2, 9, false, false), 0.0);
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(map);
    // The tag is put together from its two low bytes, low byte first; the shift is done before the
    // or.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x5085);
}

TEST_F(HeightFiles, HeaderAndBinaryPairIsNormalisedByTheLargest) {
    // The file is found by its full name. The path argument is no folder that exists, and it must
    // simply be kept.
    ASSERT_TRUE(map.LoadHeights(QorString(folder + "grid.hdr"), "kept"));
    EXPECT_EQ(map.GetWidth(), 3);
    EXPECT_EQ(map.GetHeight(), 2);
    EXPECT_EQ(map.GetFileName().ToStdString(), folder + "grid.hdr");
    EXPECT_EQ(map.GetPath().ToStdString(), "kept");
    // The six values divided by 8, for example 1 / 8 = 0.125 and 3 / 8 = 0.375.
    const float expected[6] = {0, 0.125f, 0.25f, 0.375f, 0.5f, 1.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(map.GetGrid()->heights[i], expected[i]) << i;
    // Lookup scales and truncates as for pictures: 0.99 · 3 = 2.97 is column 2 and 0.99 · 2 = 1.98
    // is row 1, the largest height. Further down, u = 0.5 gives 1.5 and so column 1.
    ExpectHeightGrey(map.Evaluate(0.99, 0.99), 1.0);
    ExpectHeightGrey(map.Evaluate(0.0, 0.0), 0.0);
    ExpectHeightGrey(map.Evaluate(0.5, 0.0), 0.125);
    // The filter wraps: a box around the first sample reaches the last column (and row).
    const QorColor filtered = map.EvaluateFiltered(0.0, 0.0, 1, 0.4, 9, false, false);
    // The sample at the centre is 0, so a positive value must come from its neighbours, and as an
    // average it stays below the largest height.
    EXPECT_GT(filtered.r, 0.0f);
    EXPECT_LT(filtered.r, 1.0f);
}

TEST_F(HeightFiles, TgaAndTerragenAndCapitalExtensions) {
    QorPicture tga;
    tga.Allocate(2, 2);
    // In a TGA a height is red · 256 + green. With every pixel at 256, dividing by the largest
    // gives 1 everywhere.
    for (uint32_t& p : tga.pixels)
        p = 0xFF010000u; // R = 1, G = 0: height 256
    ASSERT_TRUE(QorImageIO::WriteTGA(folder + "flat.tga", tga));
    ASSERT_TRUE(map.LoadHeights(QorString(folder + "flat.tga"), ""));
    EXPECT_FLOAT_EQ(map.GetGrid()->heights[0], 1.0f);
    // Index 3 is column 1, row 1 of the 2 × 2 picture. Its 128 over the largest 256 gives 0.5,
    // while the others stay at 1.
    tga.pixels[3] = 0xFF008000u; // G = 128 beside 256 elsewhere
    ASSERT_TRUE(QorImageIO::WriteTGA(folder + "FLAT.TGA", tga));
    // The reader is chosen by extension without regard to case. The second file is written after
    // the first was read, so it does no harm if the file system treats both names as one.
    ASSERT_TRUE(map.LoadHeights(QorString(folder + "FLAT.TGA"), ""));
    ExpectHeightGrey(map.Evaluate(0.9, 0.9), 0.5);
    ExpectHeightGrey(map.Evaluate(0.1, 0.1), 1.0);
    // A copy of a file that is not Terragen is not read as one.
    ASSERT_TRUE(QorWriteWholeFile(folder + "bad.TER", "TERRAGEN", 8));
    EXPECT_FALSE(map.LoadHeights(QorString(folder + "bad.TER"), ""));
}

TEST_F(HeightFiles, RelativeNamesAreTakenInTheDataFolder) {
    WriteText(QorPaths::DataFolder() + "/rel.hdr", "1 1");
    WriteFloats(QorPaths::DataFolder() + "/rel.bin", {5});
    // The header lies in the data folder and not in the folder passed as path. The single height 5
    // is divided by itself, giving 1.
    ASSERT_TRUE(map.LoadHeights("rel.hdr", QorString(folder)));
    EXPECT_EQ(map.GetFileName().ToStdString(), "rel.hdr");
    ExpectHeightGrey(map.Evaluate(0.5, 0.5), 1.0);
    // The path is not searched.
    EXPECT_FALSE(map.LoadHeights("grid.hdr", QorString(folder)));
}

TEST_F(HeightFiles, FailedReadsKeepTheOldHeightsAndDropTheNames) {
    // The header promises 3 · 2 = 6 floats. Three are too few and the seven below are too many:
    // the binary file has to match exactly.
    WriteText(folder + "short.hdr", "3 2");
    WriteFloats(folder + "short.bin", {1, 2, 3});
    WriteText(folder + "long.hdr", "3 2");
    WriteFloats(folder + "long.bin", {1, 2, 3, 4, 5, 6, 7});
    // This header asks for 10^12 samples, or 4 · 10^12 bytes, beside a file of 12 bytes. It has to
    // be refused without trying to reserve that much.
    WriteText(folder + "huge.hdr", "1000000 1000000");
    WriteFloats(folder + "huge.bin", {1, 2, 3});
    WriteText(folder + "negative.hdr", "-3 -2");
    WriteText(folder + "words.hdr", "three two");
    WriteText(folder + "lonely.hdr", "1 1");
    // Besides the files written above, the list has a header without its binary file, a name that
    // does not exist, an extension that is not supported and a name with no extension.
    const char* bad[] = {"short.hdr",  "long.hdr",    "huge.hdr", "negative.hdr", "words.hdr",
                         "lonely.hdr", "missing.hdr", "grid.png", "grid"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        // Loaded anew for each name, because the failure before it cleared the file name and path,
        // and those must be set for their removal to be seen.
        ASSERT_TRUE(map.LoadHeights(QorString(folder + "grid.hdr"), "p"));
        const auto before = map.GetGrid();
        EXPECT_FALSE(map.LoadHeights(QorString(folder + name), "p"));
        // The very same grid must remain, not just equal heights. A failed read therefore may not
        // touch the grid until the new one is complete.
        EXPECT_EQ(map.GetGrid(), before);
        EXPECT_EQ(map.GetFileName().ToStdString(), "");
        EXPECT_EQ(map.GetPath().ToStdString(), "");
        ExpectHeightGrey(map.Evaluate(0.99, 0.99), 1.0);
    }
}

TEST_F(HeightFiles, NoPositiveLargestLeavesTheHeightsAsRead) {
    WriteText(folder + "low.hdr", "2 1");
    // The largest of -2 and 0 is 0, which cannot be used as a divisor, so the values stay as they
    // are and a grey of -2 is possible.
    WriteFloats(folder + "low.bin", {-2, 0});
    ASSERT_TRUE(map.LoadHeights(QorString(folder + "low.hdr"), ""));
    ExpectHeightGrey(map.Evaluate(0.0, 0.0), -2.0);
    ExpectHeightGrey(map.Evaluate(0.9, 0.0), 0.0);
}

TEST_F(HeightFiles, ChunkRoundTripAndCloneReadTheFileAgain) {
    ASSERT_TRUE(map.LoadHeights(QorString(folder + "grid.hdr"), "somewhere"));
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(map);
    const QorTextureHeightMap empty(nullptr);
    // The size of an empty map counts two empty strings; these are taken off and the real name and
    // path are put in their place.
    EXPECT_EQ(bytes.size(), empty.GetSaveSize(0) + map.GetFileName().GetSaveSize(0) + map.GetPath().GetSaveSize(0) -
                                2 * QorString().GetSaveSize(0));
    // Width and height are the last two 4-byte numbers of the chunk; the heights themselves are
    // not in it.
    EXPECT_EQ(chunk_test::I32At(bytes, bytes.size() - 8), 3);
    EXPECT_EQ(chunk_test::I32At(bytes, bytes.size() - 4), 2);
    QorTextureHeightMap again(nullptr);
    ASSERT_EQ(again.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    ExpectHeightGrey(again.Evaluate(0.99, 0.99), 1.0);
    EXPECT_EQ(chunk_test::SaveBytes(again), bytes);
    std::unique_ptr<QorTextureDefinition> clone(map.Clone(nullptr));
    auto* copy = dynamic_cast<QorTextureHeightMap*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // Unlike a duplicate, a clone ends up with a grid of its own, though it saves the same bytes.
    EXPECT_NE(copy->GetGrid(), map.GetGrid());
    EXPECT_EQ(chunk_test::SaveBytes(*copy), bytes);

    // The same chunk then goes through 400 damaged rounds. The last function runs a filtered
    // lookup on each map that loaded.
    const int loaded = image_texture_test::FuzzImageChunk(
        bytes, 20261213, 400, [] { return std::make_unique<QorTextureHeightMap>(nullptr); },
        [](const QorTextureHeightMap& t) { t.EvaluateFiltered(0.1, 0.9, 3, 0.3, 9, false, false); });
    EXPECT_GT(loaded, 0);
}

TEST_F(HeightFiles, DamagedHeaderAndBinaryFilesAreRefusedOrReadWhole) {
    std::vector<uint8_t> header;
    std::vector<uint8_t> binary;
    // The last argument is an upper limit on the file size, 1 MiB here, far above these few bytes.
    ASSERT_TRUE(QorReadWholeFile(folder + "grid.hdr", header, 1 << 20));
    ASSERT_TRUE(QorReadWholeFile(folder + "grid.bin", binary, 1 << 20));
    image_test::Mutator mutator(20261214);
    int read = 0;
    for (int round = 0; round < 600; ++round) {
        // One of the two files is damaged per round and the other stays valid. Damage to both
        // would mostly fail at the header and seldom reach the checks on the floats.
        const bool damageHeader = mutator.Next(2) == 0;
        const std::vector<uint8_t> h = damageHeader ? mutator.Mutate(header) : header;
        const std::vector<uint8_t> b = damageHeader ? binary : mutator.Mutate(binary);
        WriteCheckedBytes(folder + "fuzz.hdr", h);
        WriteCheckedBytes(folder + "fuzz.bin", b);
        QorHeightGrid grid;
        if (!QorTextureHeightMap::ReadHeights(folder + "fuzz.hdr", grid)) {
            // A refused read must hand back no heights, so a caller cannot mistake part of a grid
            // for a result.
            EXPECT_TRUE(grid.heights.empty()) << round;
            continue;
        }
        ++read;
        // The cast comes before the multiplication, so the product is formed in size_t and not in
        // a narrower int.
        EXPECT_EQ(grid.heights.size(), static_cast<size_t>(grid.width) * grid.height) << round;
        // A damaged header may still be accepted, but only if its size accounts for the whole
        // binary file: 24 bytes fit 3 × 2, and also 2 × 3 or 6 × 1.
        EXPECT_EQ(grid.heights.size() * 4, b.size()) << round;
    }
    EXPECT_GT(read, 0);
}

// The map stays empty throughout, so the result and the text are what is checked. A missing file
// still answers 1, wrong arguments give -1 with their message, and an unknown word gives 0 and
// leaves the text as it was.
TEST(QorTextureHeightMapTest, ScriptWords) {
    struct Case {
        const char* line;
        bool test;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"load \"missing.hdr\"", false, 1, "Success"},
        {"load \"missing.hdr\" \"p\"", true, 1, "Success"},
        {"load", false, -1, "Filename expected."},
        {"load \"a.hdr\" 5", false, -1, "Path expected."},
        {"frame 3", false, 0, "Success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new map for every line keeps the cases independent of each other.
        QorTextureHeightMap map(nullptr);
        script_test::TokenizedLine tokens(c.line);
        QorScriptContext context(&tokens.line, c.test, QorString("Success"));
        EXPECT_EQ(map.ScriptSet(context), c.result);
        EXPECT_EQ(context.GetText().ToStdString(), c.text);
    }
}

} // namespace

namespace {

TEST_F(HeightFiles, ChunkBytes) {
    // A relative name is used because it is stored as given. A name in the temporary folder would
    // make the expected bytes change with the folder.
    WriteText(QorPaths::DataFolder() + "/rel.hdr", "3 2");
    WriteFloats(QorPaths::DataFolder() + "/rel.bin", {0, 1, 2, 3, 4, 8});
    ASSERT_TRUE(map.LoadHeights("rel.hdr", "p"));
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(map);
    // The 24 bytes are the length and 7 characters of the file name, the length and 1 character of
    // the path, then width and height: 11 + 5 + 8.
    const std::vector<uint8_t> tail(bytes.end() - 24, bytes.end());
    EXPECT_EQ(texture_test::HexOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), "85 50 00 00");
    // File name, path, width, height.
    EXPECT_EQ(texture_test::HexOf(tail), "07 00 00 00 72 65 6C 2E 68 64 72 01 00 00 00 70 03 00 00 00 02 00 00 00");
}

} // namespace

namespace {

// An edit's working copy shares the loaded heights and names without reading the file again.
TEST_F(HeightFiles, DuplicateSharesTheHeights) {
    ASSERT_TRUE(map.LoadHeights(QorString(folder + "grid.hdr"), "p"));
    std::unique_ptr<QorTextureDefinition> copy(map.Duplicate(nullptr));
    auto* duplicate = dynamic_cast<QorTextureHeightMap*>(copy.get());
    ASSERT_NE(duplicate, nullptr);
    // Comparing the grids themselves, and not their values, is what tells sharing from reading the
    // file a second time.
    EXPECT_EQ(duplicate->GetGrid(), map.GetGrid());
    EXPECT_EQ(duplicate->GetFileName().ToStdString(), map.GetFileName().ToStdString());
    EXPECT_EQ(duplicate->GetPath().ToStdString(), "p");
}

} // namespace
