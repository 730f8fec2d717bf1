// The "render" word: the render camera checked first (in test runs too), the optional close flag
// handed to the window's render dialog, and the render to files when there is no dialog.

#include "commands/CommandsTestSupport.h"
#include "commands/QorWindowCommands.h"
#include "render/QorRenderSettings.h"
#include "textures/QorImageIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using namespace commands_test;

class DialogWindow : public RecordingWindow {
public:
    bool RunRenderDialog(bool closeWhenDone) override {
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

} // namespace
