// The render job and thread: frames and output names, the start images, the phase machine's log,
// renders that do not depend on the thread count or on stops, and the files and movie written.
#include "platform/QorPaths.h"
#include "render/QorRenderBlur.h"
#include "render/QorRenderFrames.h"
#include "render/QorRenderOutput.h"
#include "render/QorRenderProgressText.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderStatistics.h"
#include "render/RenderJobTestSupport.h"
#include "scene/QorWorld.h"
#include "textures/QorImageIO.h"
#include "textures/QorVideoFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using render_job_test::RenderJobScene;

// A single frame takes the current time cut towards zero and ignores start and end, yet keeps the
// step: time 7.9 with a range of 0 to 10 by 3 gives 7 to 7 by 3. Otherwise the time plays no part.
TEST(RenderFrames, RangesFromTheSettings) {
    struct Case {
        bool single;
        double now;
        int32_t start, end, by;
        int32_t first, last, step;
    };
    const Case cases[] = {
        {true, 7.9, 0, 10, 3, 7, 7, 3},                                    // single frame: the current time truncated
        {true, -2.5, 0, 10, 1, -2, -2, 1},                                 // towards zero
        {false, 5.0, 0, 10, 3, 0, 10, 3},  {false, 0.0, 4, 4, 0, 4, 4, 1}, // a step below 1 is 1
        {false, 0.0, 0, 2, -5, 0, 2, 1},
    };
    for (const Case& c : cases) {
        QorRenderSettings settings;
        settings.SetSingleFrame(c.single);
        settings.SetStartFrame(c.start);
        settings.SetEndFrame(c.end);
        settings.SetByFrame(c.by);
        const QorRenderFrames::Range range = QorRenderFrames::FromSettings(settings, c.now);
        EXPECT_EQ(range.first, c.first) << c.now;
        EXPECT_EQ(range.last, c.last) << c.now;
        EXPECT_EQ(range.by, c.step) << c.now;
    }
}

// The number is padded to five digits and not cut beyond them, so 100000 shows all six. A movie
// takes no number, since its frames share one file, and a slash joins folder and name only where
// the folder does not end in one.
TEST(RenderFrames, OutputNames) {
    struct Case {
        const char* folder;
        int32_t format;
        int32_t frame;
        const char* name;
    };
    const Case cases[] = {
        {"", QorImageIO::FORMAT_PNG, 42, "OutputFile_00042.png"},
        {"", QorImageIO::FORMAT_TGA, 1, "OutputFile_00001.tga"},
        {"", QorImageIO::FORMAT_TGA, 99999, "OutputFile_99999.tga"},
        {"", QorImageIO::FORMAT_TGA, 100000, "OutputFile_100000.tga"},
        {"", QorImageIO::FORMAT_AVI, 7, "OutputFile.avi"},
        {"/tmp/out", QorImageIO::FORMAT_JPEG, 3, "/tmp/out/OutputFile_00003.jpeg"},
        {"/tmp/out/", QorImageIO::FORMAT_EXR, 3, "/tmp/out/OutputFile_00003.exr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorRenderFrames::BuildOutputFileName(c.folder, "OutputFile", c.format, c.frame), c.name);
}

TEST(RenderFrames, AnEmptyFolderMeansTheDataFolderAndStaysEmpty) {
    QorRenderSettings settings;
    ASSERT_TRUE(settings.GetOutputFolder().ToStdString().empty());
    EXPECT_EQ(QorRenderFrames::BuildOutputFileName(settings, 7), QorPaths::DataFolder() + "/OutputFile_00007.tga");
    EXPECT_TRUE(settings.GetOutputFolder().ToStdString().empty());
}

TEST(RenderJob, StartsWithColourAndGlowOfTheGridAndTheGreyChecker) {
    QorRenderJob job(320, 240);
    ASSERT_TRUE(job.IsValid());
    // The images hold grid points, one more than the pixels in each direction, with four floats to
    // a point: 321 × 241 × 4 = 309444.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(job.GetImages().GetImage(i).size(), 321u * 241u * 4u);
    // The work copies hold no memory until a pass that reads neighbours needs them.
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ(job.GetImages().GetImage(i).capacity(), 0u);
    const std::vector<float>& colour = job.GetImages().GetImage(0);
    auto at = [&](int col, int row) { return colour[(static_cast<size_t>(row) * 321 + col) * 4]; };
    // Squares of 10 points alternate by (col / 10 + row / 10) % 2: (10, 0) gives 1 and so 0.4,
    // while (10, 10) gives 2, which is even, and so 0.6.
    EXPECT_FLOAT_EQ(at(0, 0), 0.6f);
    EXPECT_FLOAT_EQ(at(10, 0), 0.4f);
    EXPECT_FLOAT_EQ(at(9, 9), 0.6f);
    EXPECT_FLOAT_EQ(at(10, 10), 0.6f);
    EXPECT_FLOAT_EQ(at(0, 15), 0.4f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    const std::vector<float>& glow = job.GetImages().GetImage(1);
    EXPECT_EQ(std::vector<float>(glow.begin(), glow.begin() + 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(job.GetCommandWord(), QorRenderJob::kCommandStop);
    EXPECT_EQ(job.GetState(), QorRenderJob::kStateIdle);
}

// No thread exists here to answer, so a PostCommand that waited would hang the test. It has to see
// the ended state, return at once and leave the command word at stop.
TEST(RenderJob, ACommandToAnEndedThreadDoesNotWait) {
    QorRenderJob job(4, 4);
    job.SetState(QorRenderJob::kStateEnded);
    job.PostCommand(QorRenderJob::kCommandRender);
    EXPECT_EQ(job.GetCommandWord(), QorRenderJob::kCommandStop);
}

// The impulse reaches a point beside it with 0.15 and a diagonal one with 0.1. Four of each add up
// to 0.6 + 0.4 = 1, which fits a uniform image staying uniform at full strength. At strength 0 the
// point keeps its own value.
TEST(RenderBlur, WeightsAndBorders) {
    const int32_t w = 3, h = 3;
    // An impulse in the middle of a black grid.
    std::vector<float> work(w * h * 4, 0.0f);
    work[(1 * w + 1) * 4] = 1.0f;
    // -1 is no value the blur can give here, so an unwritten point would show.
    std::vector<float> out(work.size(), -1.0f);
    QorRenderBlur::BlurPixel(work.data(), out.data(), w, h, 0, 1, 1.0);
    EXPECT_FLOAT_EQ(out[(1 * w + 0) * 4], 0.15f);
    QorRenderBlur::BlurPixel(work.data(), out.data(), w, h, 0, 0, 1.0);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    // Alpha is written as 1 although the work image holds 0 there, so it is not blurred with the
    // colours.
    EXPECT_FLOAT_EQ(out[3], 1.0f);
    QorRenderBlur::BlurPixel(work.data(), out.data(), w, h, 1, 1, 0.0);
    EXPECT_FLOAT_EQ(out[(1 * w + 1) * 4], 1.0f);
    // A uniform image stays uniform, the borders included.
    std::vector<float> grey(w * h * 4, 0.25f);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t col = 0; col < w; ++col) {
            QorRenderBlur::BlurPixel(grey.data(), out.data(), w, h, col, row, 0.7);
            EXPECT_NEAR(out[(row * w + col) * 4 + 1], 0.25f, 1e-6f);
        }
}

// The points are shared out among the workers, so equal bytes show that no result depends on which
// worker took a point or when, and equal statistics that the counts are summed without loss.
TEST_F(RenderJobScene, OneAndEightThreadsGiveTheSameBytesAndStatistics) {
    BuildScene();
    const Result one = RenderWith(1);
    const Result eight = RenderWith(8);
    ASSERT_EQ(one.colour.size(), 49u * 37u * 4u);
    EXPECT_EQ(one.colour, eight.colour);
    EXPECT_EQ(one.glow, eight.glow);
    EXPECT_EQ(one.statistics, eight.statistics);
    EXPECT_GT(one.statistics[QorRenderStatistics::kPrimaryRays], 49 * 37);
    // The checker is gone: every point was rendered.
    EXPECT_NE(one.colour[0], 0.6f);
}

// The uninterrupted render is the reference; a point lost or rendered twice around a stop would
// show in the bytes or in the statistics.
TEST_F(RenderJobScene, StopsAndResumesAtRandomPointsGiveTheUninterruptedBytes) {
    BuildScene();
    const Result whole = RenderWith(4);
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pause(0, 3000);
    for (int round = 0; round < 3; ++round) {
        QorRenderJob job(Settings().GetWidth(), Settings().GetHeight(), &host);
        QorRenderThread thread(job, JobScene(), 4);
        ASSERT_TRUE(thread.Start());
        int stops = 0;
        while (!job.finished.load() && stops < 40) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            // PostCommand has to return only once the thread has obeyed, which the idle check on
            // the next line relies on.
            job.PostCommand(QorRenderJob::kCommandStop);
            EXPECT_EQ(job.GetState(), QorRenderJob::kStateIdle);
            // Nothing is written while stopped.
            const std::vector<float> stopped = job.GetImages().GetImage(0);
            // A worker still running would have 2 ms to change the image after the copy was taken.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(stopped, job.GetImages().GetImage(0));
            ++stops;
            job.PostCommand(QorRenderJob::kCommandRender);
        }
        ASSERT_TRUE(WaitFinished(job));
        thread.Quit();
        EXPECT_EQ(job.GetImages().GetImage(0), whole.colour) << "round " << round << " with " << stops << " stops";
        EXPECT_EQ(job.GetStatistics(), whole.statistics);
    }
}

TEST_F(RenderJobScene, PauseHoldsTheWorkersUntilContinued) {
    BuildScene();
    QorRenderJob job(Settings().GetWidth(), Settings().GetHeight(), &host);
    QorRenderThread thread(job, JobScene(), 2);
    job.SetPaused(true);
    ASSERT_TRUE(thread.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(job.finished.load());
    // A watermark still at -1 shows that no progress was recorded, where the finished flag alone
    // would also be false halfway through.
    EXPECT_EQ(job.watermark.load(), -1);
    job.SetPaused(false);
    EXPECT_TRUE(WaitFinished(job));
}

std::vector<std::string> Texts(const std::vector<QorString>& lines) {
    std::vector<std::string> out;
    for (const QorString& line : lines)
        out.push_back(line.ToStdString());
    return out;
}

// Frames run from 0 to 4 by 3, so 0 and 3 are rendered and 6 lies past the end. The heading names
// the frame and the end of the range, not the last frame rendered.
TEST_F(RenderJobScene, TheLogOfTwoFramesWithAndWithoutAntiAliasing) {
    BuildScene(8, 6);
    Settings().SetSingleFrame(false);
    Settings().SetStartFrame(0);
    Settings().SetEndFrame(4);
    Settings().SetByFrame(3);
    const std::string l102(102, '-');
    const std::string l103(103, '-');
    std::vector<std::string> lines = Texts(RenderWith(2).lines);
    // The frame context logs its own lines (render surfaces ...) in between: keep the job's.
    auto ours = [&](const std::vector<std::string>& all) {
        std::vector<std::string> kept;
        // rfind with position 0 can match at the start alone, so it serves as a prefix test; the
        // rest of the line, such as the frame numbers, still reaches the comparison.
        for (const std::string& s : all)
            if (s.empty() || s == l102 || s == l103 || s == "CLEAR" || s.rfind(" Rendering", 0) == 0 ||
                s.rfind(" Finished", 0) == 0 || s == " Tessellating:")
                kept.push_back(s);
        return kept;
    };
    const std::vector<std::string> frame0 = {"",
                                             l102,
                                             " Rendering frame: 0/4",
                                             l102,
                                             " Tessellating:",
                                             l103,
                                             " Rendering Pass 1...",
                                             l103,
                                             " Rendering Pass 2...",
                                             l103,
                                             " Rendering Pass Blur...",
                                             l103,
                                             " Finished rendering frame 0",
                                             l103};
    std::vector<std::string> expected = frame0;
    expected.push_back("CLEAR");
    for (std::string s : frame0) {
        if (s == " Rendering frame: 0/4")
            s = " Rendering frame: 3/4";
        if (s == " Finished rendering frame 0")
            s = " Finished rendering frame 3";
        expected.push_back(s);
    }
    EXPECT_EQ(ours(lines), expected);

    // Without anti-aliasing the second pass and the blur drop out, and the log goes from pass 1 to
    // the closing line. End frame 0 leaves one frame, hence 0/0 and no CLEAR.
    Settings().SetAAEnable(false);
    Settings().SetEndFrame(0);
    lines = Texts(RenderWith(1).lines);
    const std::vector<std::string> plain = {"",
                                            l102,
                                            " Rendering frame: 0/0",
                                            l102,
                                            " Tessellating:",
                                            l103,
                                            " Rendering Pass 1...",
                                            l103,
                                            " Finished rendering frame 0",
                                            l103};
    EXPECT_EQ(ours(lines), plain);
}

TEST_F(RenderJobScene, WithoutAntiAliasingTheFrameIsThePassOneGrid) {
    BuildScene(8, 6);
    Settings().SetAAEnable(false);
    const Result result = RenderWith(3);
    Frame();
    // Samples rows 0, 3, 6 and columns 0, 4, 8 of the 9 × 7 points, which takes in the corners and
    // the extra row and column past the 8 × 6 pixels.
    for (int32_t row = 0; row < 7; row += 3) {
        for (int32_t col = 0; col < 9; col += 4) {
            QorColor glow;
            // Column 0 is shot at -0.5 and column 8 at 7.5, so the points lie half a unit before
            // their index. The job must use the same positions for the values to be equal.
            const QorColor c = context.RenderPixel(col - 0.5, row - 0.5, glow);
            EXPECT_EQ(result.colour[(static_cast<size_t>(row) * 9 + col) * 4], c.r) << col << "," << row;
        }
    }
}

// Anti-aliasing needs both work copies, post-processing just the first, and plain rendering
// neither. workFloats holds the expected sizes: 9 × 7 × 4 = 252 floats or 0.
TEST_F(RenderJobScene, OnlyThePassesThatReadNeighboursHoldTheWorkCopies) {
    BuildScene(8, 6);
    constexpr size_t kGrid = 9u * 7u * 4u;
    struct Case {
        bool antiAliasing;
        bool postProcessing;
        size_t workFloats[2];
    };
    for (const Case& c : {Case{false, false, {0, 0}}, Case{true, false, {kGrid, kGrid}}, Case{false, true, {kGrid, 0}},
                          Case{true, true, {kGrid, kGrid}}}) {
        Settings().SetAAEnable(c.antiAliasing);
        Settings().SetPostProcessing(c.postProcessing);
        QorRenderJob job(8, 6, &host);
        {
            QorRenderThread thread(job, JobScene(), 2);
            ASSERT_TRUE(thread.Start());
            ASSERT_TRUE(WaitFinished(job));
            thread.Quit();
        }
        EXPECT_FALSE(job.failed.load()) << c.antiAliasing << c.postProcessing;
        for (int i = 2; i < 4; ++i) {
            EXPECT_EQ(job.GetImages().GetImage(i).size(), c.workFloats[i - 2])
                << c.antiAliasing << c.postProcessing << i;
            // Capacity is checked as well because a cleared vector has size 0 and can still keep
            // its memory.
            EXPECT_EQ(job.GetImages().GetImage(i).capacity(), c.workFloats[i - 2]);
        }
    }
}

// The region's borders belong to it: columns 5 to 9 and rows 2 to 4 are 15 points. The others must
// keep the start image's checker, which is worked out again here.
TEST_F(RenderJobScene, ARegionWalksOnlyItsRowsAndColumns) {
    BuildScene(20, 10);
    Settings().SetAAEnable(false);
    Settings().SetRegion(true, 5, 2, 9, 4);
    const Result result = RenderWith(2);
    for (int32_t row = 0; row < 11; ++row) {
        for (int32_t col = 0; col < 21; ++col) {
            const bool inside = col >= 5 && col <= 9 && row >= 2 && row <= 4;
            const float grey = (col / 10 + row / 10) % 2 != 0 ? 0.4f : 0.6f;
            const float r = result.colour[(static_cast<size_t>(row) * 21 + col) * 4];
            if (!inside) {
                EXPECT_EQ(r, grey) << col << "," << row;
            }
        }
    }
}

// Gives each test its own folder under the temporary directory, named after the running test, and
// removes it afterwards, so files of one test do not show up in another's listing.
class RenderJobFiles : public RenderJobScene {
protected:
    void SetUp() override {
        RenderJobScene::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("vantor-render-job-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        RenderJobScene::TearDown();
    }
    std::filesystem::path folder;
};

// From 0 to 10 by 3 gives 0, 3, 6 and 9; the next step, 12, is past the end, so frame 10 gets no
// file.
TEST_F(RenderJobFiles, FramesAreWrittenAsNumberedImages) {
    BuildScene(16, 12);
    Settings().SetNoSave(false);
    Settings().SetSingleFrame(false);
    Settings().SetStartFrame(0);
    Settings().SetEndFrame(10);
    Settings().SetByFrame(3);
    Settings().SetAAEnable(false);
    Settings().SetFormat(QorImageIO::FORMAT_PNG);
    Settings().SetOutputFolder(QorString(folder.string().c_str()));
    const Result result = RenderWith(2);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"OutputFile_00000.png", "OutputFile_00003.png", "OutputFile_00006.png",
                                               "OutputFile_00009.png"}));
    QorPicture picture;
    ASSERT_TRUE(QorImageIO::LoadImage((folder / "OutputFile_00009.png").string(), picture));
    // The file has 16 × 12 pixels, so the extra row and column of the 17 × 13 grid points are left
    // out.
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.height, 12);
}

TEST_F(RenderJobFiles, AMovieOfFourFramesReadsBack) {
    BuildScene(32, 24);
    Settings().SetNoSave(false);
    Settings().SetSingleFrame(false);
    Settings().SetStartFrame(0);
    Settings().SetEndFrame(3);
    Settings().SetByFrame(1);
    Settings().SetAAEnable(false);
    Settings().SetFormat(QorImageIO::FORMAT_AVI);
    Settings().SetOutputFolder(QorString(folder.string().c_str()));
    RenderWith(2);
    QorVideoFile video;
    QorMovieInfo info;
    ASSERT_TRUE(video.OpenMovie((folder / "OutputFile.avi").string(), info));
    EXPECT_EQ(info.frameCount, 4);
    EXPECT_DOUBLE_EQ(info.frameRate, 30.0);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 24);
}

// The movie was closed only when the thread left its loop, that is when the window closed: a job
// that had finished left an empty file until then.
TEST_F(RenderJobFiles, AMovieIsWholeAsSoonAsTheJobHasFinished) {
    BuildScene(16, 12);
    Settings().SetNoSave(false);
    Settings().SetSingleFrame(false);
    Settings().SetStartFrame(0);
    Settings().SetEndFrame(2);
    Settings().SetByFrame(1);
    Settings().SetAAEnable(false);
    Settings().SetFormat(QorImageIO::FORMAT_AVI);
    Settings().SetOutputFolder(QorString(folder.string().c_str()));
    QorRenderJob job(Settings().GetWidth(), Settings().GetHeight(), &host);
    QorRenderThread thread(job, JobScene(), 2);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(WaitFinished(job));
    QorVideoFile video;
    QorMovieInfo info;
    // The thread has not been told to quit yet, so a movie that opens with 3 frames here was
    // closed at the end of the job.
    ASSERT_TRUE(video.OpenMovie((folder / "OutputFile.avi").string(), info));
    EXPECT_EQ(info.frameCount, 3);
    // The reader lets go of the file before its size is taken and the thread quits.
    video.CloseMovie();
    // The quit closes nothing twice: the file stays as it was.
    const auto size = std::filesystem::file_size(folder / "OutputFile.avi");
    thread.Quit();
    EXPECT_EQ(std::filesystem::file_size(folder / "OutputFile.avi"), size);
}

TEST_F(RenderJobFiles, AMovieThatCannotBeMadeIsLoggedAndTheRenderGoesOn) {
    BuildScene(8, 6);
    Settings().SetNoSave(false);
    Settings().SetAAEnable(false);
    Settings().SetFormat(QorImageIO::FORMAT_AVI);
    // The target lies two folders below one that exists, and the test creates neither, so the
    // movie file has nowhere to go.
    Settings().SetOutputFolder(QorString((folder / "missing" / "deeper").string().c_str()));
    const std::vector<std::string> lines = Texts(RenderWith(1).lines);
    const auto failed = std::find(lines.begin(), lines.end(), " Failed creating AVI file: ");
    // This is an ASSERT because the iterator is moved and read below, which is not allowed at the
    // end of the list.
    ASSERT_NE(failed, lines.end());
    EXPECT_EQ(*(failed - 1), std::string(102, '-'));
    EXPECT_EQ(*(failed + 2), std::string(102, '-'));
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Finished rendering frame 0"), lines.end());
}

} // namespace

namespace {

TEST(RenderOutput, TheFormatComesFromTheNameWhateverItsLength) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantor-render-output";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QorRenderImages images;
    ASSERT_TRUE(images.Allocate(5, 4));
    QorRenderJob::FillStartImages(images);
    images.GetImage(0)[0] = 2.5f; // beyond 1: clamped in 8 bits, kept in floats
    // A movie frame without a movie writes nothing.
    EXPECT_FALSE(QorRenderOutput::SaveImage((folder / "frame.avi").string(), images, nullptr));
    // Names shorter than an extension are no format and never read before their start.
    for (const char* name : {"a", "ab", ".b"})
        EXPECT_FALSE(QorRenderOutput::SaveImage((folder / name).string(), images, nullptr)) << name;
    ASSERT_TRUE(QorRenderOutput::SaveImage((folder / "x.hdr").string(), images, nullptr));
    QorHdrPicture hdr;
    ASSERT_TRUE(QorImageIO::ReadRadiance((folder / "x.hdr").string(), hdr));
    EXPECT_EQ(hdr.width, 5);
    // Radiance stores 8-bit mantissas with a shared exponent, so 2.5 lies on steps of 4 / 256,
    // about 0.016, well within the tolerance.
    EXPECT_NEAR(hdr.At(0, 0)[0], 2.5f, 0.05f);
    ASSERT_TRUE(QorRenderOutput::SaveImage((folder / "x.bmp").string(), images, nullptr));
    QorPicture picture;
    ASSERT_TRUE(QorImageIO::LoadImage((folder / "x.bmp").string(), picture));
    // The mask picks the red byte, which must be 255 after 2.5 was clamped. Finding it at (0, 0)
    // also shows that the rows come back in the right order, as no other point has full red.
    EXPECT_EQ(picture.At(0, 0) & 0x00FF0000u, 0x00FF0000u);
    EXPECT_EQ(picture.height, 4);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// The fields are days, hours, minutes and seconds: 3725 = 3600 + 2 × 60 + 5 gives 0:01:02:05. The
// day field holds a single digit, so 12 days show as 2.
TEST(RenderProgressText, TimesAndHitRatios) {
    const std::pair<int64_t, const char*> times[] = {
        {0, "0:00:00:00"}, {3725, "0:01:02:05"}, {90000, "1:01:00:00"}, {86400 * 12 + 59, "2:00:00:59"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(QorRenderProgressText::FormatTime(seconds), text) << seconds;
    // With no tests there is nothing to divide by, so dashes stand in for the ratio. The arguments
    // are the tests and then the hits: 3 of 8 is 37.500%.
    EXPECT_EQ(QorRenderProgressText::FormatHitRatio(0, 0), "---");
    EXPECT_EQ(QorRenderProgressText::FormatHitRatio(8, 3), "37.500%");
    EXPECT_EQ(QorRenderProgressText::FormatHitRatio(3, 1), "33.333%");
    EXPECT_EQ(QorRenderProgressText::FormatHitRatio(4, 4), "100.000%");
}

} // namespace

namespace {

TEST_F(RenderJobScene, TheSnapshotOfRenderCopiesTracesAsTheObjectsDo) {
    BuildScene(12, 9);
    auto render = [&] {
        // Shoots 5 rows of 7 points and returns their colours and red glow with the counters, so
        // both frames are compared over the same 35 points.
        std::vector<float> values;
        for (int32_t row = 0; row < 10; row += 2)
            for (int32_t col = 0; col < 13; col += 2) {
                QorColor glow;
                const QorColor c = context.RenderPixel(col - 0.5, row - 0.5, glow);
                values.insert(values.end(), {c.r, c.g, c.b, glow.r});
            }
        return std::make_pair(values, context.GetCounters());
    };
    Frame();
    const QorWorldNode* ball = global.GetWorld()->FindNodeByName(QorString("Ball"), false);
    // Proves that the copies exist for the first run; without them both runs would trace the
    // objects.
    ASSERT_NE(context.FindRenderCopies(*ball), nullptr);
    const auto withSnapshot = render();
    context.EndFrame();
    // The second frame is started by hand instead of through Frame(), with tessellation but
    // without the render copies, which the check for null confirms.
    ASSERT_TRUE(context.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), 0.0));
    context.TessellateScene();
    ASSERT_EQ(context.FindRenderCopies(*ball), nullptr);
    const auto fromObjects = render();
    EXPECT_EQ(withSnapshot.first, fromObjects.first);
    // The same rays; the snapshot's hierarchy over the copies passes far objects by a box, so it
    // tests no more objects and bounding volumes than the walk over every object does.
    for (const int counter :
         {QorRenderStatistics::kPrimaryRays, QorRenderStatistics::kSecondaryRays, QorRenderStatistics::kShadowRays})
        EXPECT_EQ(withSnapshot.second[counter], fromObjects.second[counter]) << counter;
    for (const int counter : {QorRenderStatistics::kObjectTests, QorRenderStatistics::kBoundingTests})
        EXPECT_LE(withSnapshot.second[counter], fromObjects.second[counter]) << counter;
    // Guards the comparison above, which would also hold if nothing had been counted.
    EXPECT_GT(withSnapshot.second[QorRenderStatistics::kObjectTests], 0);
}

} // namespace
