/*
 * Checks the movie texture against small clips that the tests write themselves, with a grey pixel
 * that tells the frames apart. The fixture writes a clip of 12 frames and opens it, after which
 * SelectFrame changes what Evaluate shows, while playbackFrame is only the stored number. Loading,
 * cloning and duplicating are told apart by the frame they show afterwards. Throughout, alpha
 * separates two kinds of black: 255 / 256 comes from a pixel of a real frame, 1 from a texture
 * with no frame.
 */
#include "ImageTestSupport.h"
#include "textures/QorTextureTestSupport.h"
#include "ImageTextureTestSupport.h"
#include "QorTextureTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "platform/QorPaths.h"
#include "support/TestFiles.h"
#include "textures/QorTextureMovie.h"
#include "textures/QorVideoFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frame k of 2 × 2: top row black and white, bottom row (B 0, G 128, R 255) and grey k.
std::vector<uint32_t> MovieFrame(int k) {
    // Frame 5 gets the grey 100 and frame 7 the grey 140. The value must fit in one byte, so k may
    // go up to 12 (240); 13 would give 260 and spill into the next channel.
    const uint32_t grey = static_cast<uint32_t>(k * 20);
    // Pixels are packed as alpha, red, green, blue from the high byte down, with the top row
    // first.
    return {0xFF000000u, 0xFFFFFFFFu, 0xFFFF8000u, 0xFF000000u | grey << 16 | grey << 8 | grey};
}

// Returns void because ASSERT_TRUE needs that. The codec is uncompressed, as a lossy one would
// alter the pixel values the tests compare.
void WriteMovie(const std::string& path, int frames) {
    QorVideoFile writer;
    QorString error;
    ASSERT_TRUE(writer.Create(path, 2, 2, 10.0, error, QorVideoFile::kCodecUncompressed)) << error.ToStdString();
    // The temporary vector lives until WriteFrame returns, so its pointer is valid for the whole
    // call.
    for (int k = 0; k < frames; ++k)
        ASSERT_TRUE(writer.WriteFrame(MovieFrame(k).data(), 2, 2));
    writer.Close();
}

class MovieTexture : public ::testing::Test {
protected:
    void SetUp() override {
        // The slash belongs to the folder, since file names are simply appended to it.
        folder = vantor_test::MakeTempDir("movietex") + "/";
        WriteMovie(folder + "clip.avi", 12);
        ASSERT_TRUE(movie.OpenMovie("clip.avi", QorString(folder)));
    }

    std::string folder;
    QorTextureMovie movie{nullptr};
};

TEST(QorTextureMovieTest, NewTextureHasNoMovieAndShowsBlack) {
    const QorTextureMovie movie(nullptr);
    EXPECT_EQ(movie.GetTypeId(), 0x108);
    EXPECT_EQ(movie.GetDimension(), 1);
    EXPECT_FALSE(movie.HasMovie());
    texture_test::ExpectColour(movie.Evaluate(0.5, 0.5), 0, 0, 0, 1);
    texture_test::ExpectColour(movie.EvaluateFiltered(0.5, 0.5, 4, 0.3, 9, false, false), 0, 0, 0, 1);
    ASSERT_EQ(movie.GetAnimatable().GetCount(), 1);
    EXPECT_EQ(movie.GetAnimatable().GetAt(0)->GetName().ToStdString(), "Playback Frame");
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(movie);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0x5089);
}

TEST_F(MovieTexture, OpensAtFrameZeroAndReadsPixelsAsBytesOver256) {
    // Coordinates scale by the frame size and v runs downwards: (0.25, 0.75) gives column 0 and
    // row 1. Bytes are divided by 256, not 255, so a full channel reads 0.99609375 and never 1.
    ASSERT_NE(movie.GetMovieInfo(), nullptr);
    EXPECT_EQ(movie.GetMovieInfo()->frameCount, 12);
    // The left pixel of the bottom row: B 0, G 128, R 255, A 255.
    texture_test::ExpectColour(movie.Evaluate(0.25, 0.75), 0.99609375, 0.5, 0, 0.99609375);
    texture_test::ExpectColour(movie.Evaluate(0.0, 0.0), 0, 0, 0, 0.99609375);
    texture_test::ExpectColour(movie.Evaluate(1.0, 1.0), 0, 0, 0, 0.99609375); // the bottom right of frame 0
    movie.SelectFrame(5);
    // A coordinate of 1.0 must stay on the last pixel. Frame 0 cannot prove it, as its top left
    // pixel is black too; the grey 5 * 20 = 100 can.
    texture_test::ExpectColour(movie.Evaluate(1.0, 1.0), 100 / 256.0, 100 / 256.0, 100 / 256.0, 0.99609375);
    // A frame past the end leaves no frame: black.
    movie.SelectFrame(40);
    texture_test::ExpectColour(movie.Evaluate(1.0, 1.0), 0, 0, 0, 1);
    // HasMovie tells of the open file, not of a frame being held, so it stays true here.
    EXPECT_TRUE(movie.HasMovie());
}

TEST_F(MovieTexture, FrameWordAndTrackSetOnlyTheStoredFrame) {
    movie.SelectFrame(3);
    const QorColor shown = movie.Evaluate(1.0, 1.0);
    script_test::TokenizedLine tokens("frame 10");
    QorScriptContext context(&tokens.line, false, QorString("Success"));
    EXPECT_EQ(movie.ScriptSet(context), 1);
    EXPECT_EQ(movie.playbackFrame, 10);
    // The word changes the stored number only; the picture stays at frame 3 until SelectFrame is
    // called.
    texture_test::ExpectColour(movie.Evaluate(1.0, 1.0), shown.r, shown.g, shown.b, shown.a);
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(movie);
    // The stored frame is the last fixed field before the two strings, so its place is found by
    // counting back from the end. That keeps the test free of the size of the tracks in front.
    EXPECT_EQ(chunk_test::I32At(bytes,
                                bytes.size() - 4 - movie.GetFileName().GetSaveSize(0) - movie.GetPath().GetSaveSize(0)),
              10);
    // Loading shows frame 0 whatever frame was stored.
    QorTextureMovie again(nullptr);
    ASSERT_EQ(again.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(again.playbackFrame, 10);
    // The alpha of 255 / 256 shows that the movie was opened again from the saved names.
    texture_test::ExpectColour(again.Evaluate(1.0, 1.0), 0, 0, 0, 0.99609375);
    EXPECT_EQ(chunk_test::SaveBytes(again), bytes);
    // So does a copy.
    std::unique_ptr<QorTextureDefinition> clone(movie.Clone(nullptr));
    auto* copy = dynamic_cast<QorTextureMovie*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->playbackFrame, 10);
    texture_test::ExpectColour(copy->Evaluate(1.0, 1.0), 0, 0, 0, 0.99609375);
}

TEST_F(MovieTexture, AMissingMovieAfterAValidOneTurnsBlack) {
    // A failed open must drop the movie that was open before, or the texture would go on showing a
    // clip that no longer matches its names.
    EXPECT_FALSE(movie.OpenMovie("missing.avi", QorString(folder)));
    EXPECT_FALSE(movie.HasMovie());
    EXPECT_EQ(movie.GetFrame(), nullptr);
    EXPECT_EQ(movie.GetFileName().ToStdString(), "missing.avi"); // names kept
    EXPECT_EQ(movie.GetPath().ToStdString(), folder);
    texture_test::ExpectColour(movie.Evaluate(0.25, 0.75), 0, 0, 0, 1);
    // Selecting a frame without a movie must leave the frame null, even for frame 0.
    movie.SelectFrame(0);
    EXPECT_EQ(movie.GetFrame(), nullptr);
}

TEST_F(MovieTexture, TheImageMapsFolderIsTheFallback) {
    const std::string maps = QorPaths::DataFolder() + "/Image Maps";
    // The folder may not exist yet, and the writer needs it before it can create the clip.
    QorPaths::EnsureFolder(maps);
    WriteMovie(maps + "/mapped.avi", 2);
    QorTextureMovie other(nullptr);
    EXPECT_TRUE(other.OpenMovie("mapped.avi", "/no/such/folder/"));
    texture_test::ExpectColour(other.Evaluate(0.25, 0.75), 0.99609375, 0.5, 0, 0.99609375);
}

TEST_F(MovieTexture, FilteredLookupWeighsPixelCentresAndWraps) {
    // A box over the whole frame: the mean of the four pixels.
    const QorColor all = movie.EvaluateFiltered(0.5, 0.5, 1, 0.5, 9, false, false);
    // Red is 0, 255, 255 and 0 over the four pixels, green 0, 255, 128 and 0. The filtered alpha
    // is expected at 1, unlike the 255 / 256 of an unfiltered pixel.
    EXPECT_NEAR(all.r, (255 + 255) / 4.0 / 256.0, 1e-5);
    EXPECT_NEAR(all.g, (255 + 128) / 4.0 / 256.0, 1e-5);
    EXPECT_NEAR(all.a, 1.0, texture_test::kNear);
    // Around the top left corner the window reaches the right column and the bottom row too.
    const QorColor corner = movie.EvaluateFiltered(0.0, 0.0, 1, 0.25, 9, false, false);
    // Pixel centres lie at 0.25 and 0.75. With wrapping, 0.75 counts as -0.25, so the four centres
    // are equally far from the corner, weigh the same and give the mean of the whole frame.
    EXPECT_NEAR(corner.r, all.r, 1e-5);
    // A window of no extent weighs nothing: black rather than a division by 0.
    texture_test::ExpectColour(movie.EvaluateFiltered(0.3, 0.3, 1, 0.0, 9, false, false), 0, 0, 0, 1);
    // Far beyond the frame: unfiltered.
    texture_test::ExpectColour(movie.EvaluateFiltered(0.25, 0.75, 4, 1e12, 9, false, false), 0.99609375, 0.5, 0, 0.99609375);
}

TEST(QorTextureMovieTest, ScriptWords) {
    struct Case {
        const char* line;
        bool test;
        int result;
        const char* text;
        int32_t frame;
    };
    // A file that cannot be found is no script error: the word still gives 1. In test mode a line
    // is parsed but the frame stays at 0.
    const Case cases[] = {
        {"load \"missing.avi\"", false, 1, "Success", 0},
        {"load \"missing.avi\" \"/tmp/\"", true, 1, "Success", 0},
        {"load", false, -1, "Filename expected.", 0},
        {"load \"a.avi\" 5", false, -1, "Path expected.", 0},
        {"frame 7", false, 1, "Success", 7},
        {"frame 7", true, 1, "Success", 0},
        {"frame x", false, -1, "Int value expected.", 0},
        {"exposure 2", false, 0, "Success", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QorTextureMovie movie(nullptr);
        script_test::TokenizedLine tokens(c.line);
        // The context starts with the text "Success", so a case expecting that text also shows
        // that no message was set. It keeps a pointer to the line, so tokens must outlive it.
        QorScriptContext context(&tokens.line, c.test, QorString("Success"));
        EXPECT_EQ(movie.ScriptSet(context), c.result);
        EXPECT_EQ(context.GetText().ToStdString(), c.text);
        EXPECT_EQ(movie.playbackFrame, c.frame);
    }
}

TEST_F(MovieTexture, DamagedChunksAreRefusedOrReadWhole) {
    movie.playbackFrame = 4;
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(movie);
    const int loaded = image_texture_test::FuzzImageChunk(
        bytes, 20261216, 300, [] { return std::make_unique<QorTextureMovie>(nullptr); },
        [](const QorTextureMovie& t) {
            t.Evaluate(0.5, 0.5);
            t.EvaluateFiltered(0.1, 0.9, 2, 0.2, 9, false, false);
        });
    // At least one altered chunk must still load, otherwise the evaluations above would prove
    // nothing about textures read from damaged data.
    EXPECT_GT(loaded, 0);
}

} // namespace

namespace {

TEST(QorTextureMovieTest, ChunkBytes) {
    QorTextureMovie movie(nullptr);
    movie.playbackFrame = 7;
    // The open is meant to fail, which makes the saved bytes independent of files on disk.
    EXPECT_FALSE(movie.OpenMovie("x.avi", "p/")); // the names stay
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(movie);
    EXPECT_EQ(texture_test::HexOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), "89 50 00 00");
    // Playback frame, file name, path.
    EXPECT_EQ(texture_test::HexOf(std::vector<uint8_t>(bytes.end() - 19, bytes.end())),
              "07 00 00 00 05 00 00 00 78 2E 61 76 69 02 00 00 00 70 2F");
}

} // namespace

namespace {

// An edit's working copy keeps the open movie and the frame shown without opening the file again,
// and reads later frames for itself only.
TEST_F(MovieTexture, DuplicateSharesTheOpenMovieAndTheFrameShown) {
    movie.SelectFrame(5);
    movie.playbackFrame = 5;
    // With the file gone, a copy made by opening it again would have no frame, so the checks below
    // can pass only if the open movie is shared.
    ASSERT_EQ(std::remove((folder + "clip.avi").c_str()), 0);
    std::unique_ptr<QorTextureDefinition> copy(movie.Duplicate(nullptr));
    auto& duplicate = dynamic_cast<QorTextureMovie&>(*copy);
    EXPECT_EQ(duplicate.GetFrame(), movie.GetFrame());
    EXPECT_EQ(duplicate.GetMovieInfo(), movie.GetMovieInfo());
    EXPECT_EQ(duplicate.playbackFrame, 5);
    // Writing through the duplicate's track must reach its own field. A track still bound to the
    // source would change movie.playbackFrame instead.
    duplicate.GetAnimatable().Find("Playback Frame")->WriteVariable(7.0);
    EXPECT_EQ(duplicate.playbackFrame, 7);
    EXPECT_EQ(movie.playbackFrame, 5);
    // The frame was shared until now. Reading another one must give the duplicate its own pixels
    // (7 * 20 = 140) and not overwrite those the source still shows (100).
    duplicate.SelectFrame(7);
    texture_test::ExpectColour(duplicate.Evaluate(1.0, 1.0), 140 / 256.0, 140 / 256.0, 140 / 256.0, 0.99609375);
    texture_test::ExpectColour(movie.Evaluate(1.0, 1.0), 100 / 256.0, 100 / 256.0, 100 / 256.0, 0.99609375);
}

} // namespace
