// The "render" word: the render camera checked first (in test runs too), the optional close flag
// handed to the window's render dialog, and the render to files when there is no dialog.

#include "commands/CommandsTestSupport.h"
#include "commands/QorWindowCommands.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderThread.h"
#include "textures/QorImageIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace commands_test;

class DialogWindow : public RecordingWindow {
public:
    bool RunRenderDialog(bool closeWhenDone, QorReplacedFiles*) override {
        runs.push_back(closeWhenDone);
        return hasDialog;
    }
    std::vector<bool> runs;
    bool hasDialog = true;
};

class RenderWordTest : public CommandsFixture {
protected:
    RenderWordTest() {
        handlers.SetWindow(&dialogs);
        QorRenderSettings& settings = *global.GetRenderSettings();
        settings.SetWidth(8);
        settings.SetHeight(6);
        settings.SetSingleFrame(true);
        settings.SetAAEnable(false);
    }
    ~RenderWordTest() override { handlers.SetWindow(nullptr); }
    DialogWindow dialogs;
};

TEST_F(RenderWordTest, OpensTheDialogWithItsCloseFlag) {
    EXPECT_TRUE(Run("render").done);
    EXPECT_TRUE(Run("render true").done);
    EXPECT_TRUE(Run("render false").done);
    // Anything but a bool leaves the flag off; the word still renders.
    const Outcome other = Run("render 5");
    EXPECT_TRUE(other.done);
    EXPECT_EQ(dialogs.runs, (std::vector<bool>{false, true, false, false}));
}

TEST_F(RenderWordTest, WithoutARenderCameraNothingOpensInTestRunsToo) {
    global.GetRenderSettings()->SetCamera(-5);
    for (const Outcome& outcome : {Run("render"), Test("render")}) {
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.text, "Please select a render camera.");
    }
    EXPECT_TRUE(dialogs.runs.empty());
}

TEST_F(RenderWordTest, ATestRunOpensNothing) {
    EXPECT_TRUE(Test("render true").done);
    EXPECT_TRUE(dialogs.runs.empty());
}

TEST_F(RenderWordTest, WithoutADialogTheFrameIsWrittenToItsFile) {
    dialogs.hasDialog = false;
    QorRenderSettings& settings = *global.GetRenderSettings();
    settings.SetOutputFolder(QorString(folder.c_str()));
    settings.SetNoSave(false);
    settings.SetFormat(QorImageIO::FORMAT_TGA);
    EXPECT_TRUE(Run("render").done);
    QorPicture picture;
    ASSERT_TRUE(QorImageIO::LoadImage(Path("OutputFile_00000.tga"), picture));
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 6);
}

TEST_F(RenderWordTest, AFrameThatCannotBeSavedFailsWithTheReason) {
    dialogs.hasDialog = false;
    // A file where the output folder should be: nothing can be written below it.
    std::ofstream(Path("blocker")) << "x";
    QorRenderSettings& settings = *global.GetRenderSettings();
    settings.SetOutputFolder(QorString(Path("blocker").c_str()));
    settings.SetNoSave(false);
    settings.SetFormat(QorImageIO::FORMAT_TGA);
    const Outcome outcome = Run("render");
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text.rfind(QorRenderThread::kSaveFailed, 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find("OutputFile_00000.tga"), std::string::npos) << outcome.text;
}

// A face of 20,000 corners that cycle over three points, as a bad file has: thousands of
// triangles without area, which no ray can hit. The frame renders and is written.
TEST_F(RenderWordTest, AFaceOfManyCornersOverThreePointsRendersAndIsWritten) {
    dialogs.hasDialog = false;
    std::string face = "f";
    for (int corner = 0; corner < 20000; ++corner)
        face += " " + std::to_string(corner % 3 + 1);
    std::ofstream(Path("obj_face_many_corners_over_three_points.obj")) << "v -0.5 0 0\nv 0.5 0 0\nv 0 0.8 0\n"
                                                                       << face << "\n";
    ASSERT_TRUE(Run("importobj -file \"" + Path("obj_face_many_corners_over_three_points.obj") + "\"").done);
    QorRenderSettings& settings = *global.GetRenderSettings();
    settings.SetOutputFolder(QorString(folder.c_str()));
    settings.SetNoSave(false);
    settings.SetFormat(QorImageIO::FORMAT_TGA);
    const Outcome outcome = Run("render");
    EXPECT_TRUE(outcome.done) << outcome.text;
    QorPicture picture;
    ASSERT_TRUE(QorImageIO::LoadImage(Path("OutputFile_00000.tga"), picture));
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 6);
}

} // namespace
