// The render progress dialog on a small scene: the log, the progress, the preview and the
// statistics of a finished render; Stop, Pause, closing by itself, and Save Image As.

#include "commands/QorCommandHandlers.h"
#include "dialogs/CQorEditRendering.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderSettings.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorVideoFile.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/QtTestApp.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sets up a scene with one sphere and a 32 by 24 single-frame render that writes no file. No test
// calls a start method: constructing the dialog gets the render going, so a test changes
// Settings() before it creates one.
class RenderingDialogTest : public ::testing::Test {
protected:
    RenderingDialogTest() : global(engine.GetGlobal()), handlers(global), host(global) {
        global.CreateDefaultScene();
        global.GetScriptManager().Execute(QorString("create sphere \"Ball\""));
        Settings().SetWidth(32);
        Settings().SetHeight(24);
        Settings().SetNoSave(true);
        Settings().SetSingleFrame(true);
        Settings().SetAAEnable(true);
    }
    // The history is cleared in the destructor body, while the engine and the handlers are still
    // alive; the members are destroyed after it.
    ~RenderingDialogTest() override { global.GetHistory().Clear(); }
    QorRenderSettings& Settings() { return *global.GetRenderSettings(); }
    QorRenderThread::Scene Scene() {
        return {global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), &host};
    }
    // Polls for at most 2000 waits of 10 ms, about 20 seconds, and returns false on a timeout
    // instead of hanging. qWait runs the event loop, so the dialog's timers keep working; a plain
    // sleep would block them.
    static bool WaitDone(CQorEditRendering& dialog) {
        for (int i = 0; i < 2000 && dialog.IsInProgress(); ++i)
            QTest::qWait(10);
        return !dialog.IsInProgress();
    }

    // Declaration order is construction order: global refers into engine, and handlers and host
    // take global, so engine must stay first.
    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
    QorEngineRenderHost host;
};

TEST_F(RenderingDialogTest, AFinishedRenderShowsItsLogProgressPreviewAndStatistics) {
    CQorEditRendering dialog(Scene(), false, nullptr, 2);
    EXPECT_EQ(dialog.windowTitle(), "Rendering...");
    EXPECT_TRUE(dialog.GetLog()->toPlainText().startsWith("Starting Renderer..."));
    EXPECT_EQ(dialog.GetPreview()->GetBufferWidth(), 480);
    EXPECT_EQ(dialog.GetPreview()->GetBufferHeight(), 360);
    EXPECT_EQ(dialog.GetProgressBar()->maximum(), 1000);
    ASSERT_TRUE(WaitDone(dialog));
    const QString log = dialog.GetLog()->toPlainText();
    EXPECT_TRUE(log.contains(" Rendering Pass Blur...")) << log.toStdString();
    EXPECT_TRUE(log.contains(" Finished rendering frame 0"));
    EXPECT_EQ(dialog.GetCaption()->text(), "Done.");
    EXPECT_FALSE(dialog.GetStopButton()->isEnabled());
    EXPECT_FALSE(dialog.GetPauseButton()->isEnabled());
    EXPECT_TRUE(dialog.GetSaveButton()->isEnabled());
    // 32 * 24 is 768, one per pixel; with anti-aliasing on, the count must be higher.
    EXPECT_GT(dialog.GetStatistic(0, 0)->text().toLongLong(), 32 * 24);
    // The image sits centred in the preview inside its white frame.
    const QImage& buffer = dialog.GetPreview()->GetBuffer();
    // The offsets are 224 and 168. So (224, 173) lies on the frame's left side, (240, 180) is the
    // middle of the image, and (2, 2) is far outside and stays transparent.
    const int ox = (480 - 32) / 2, oy = (360 - 24) / 2;
    EXPECT_EQ(buffer.pixel(ox, oy + 5), 0xFFFFFFFFu);
    EXPECT_EQ(qAlpha(buffer.pixel(ox + 16, oy + 12)), 255);
    EXPECT_EQ(buffer.pixel(2, 2), 0u);

    const std::string path = vantor_test::MakeTempDir("rendering") + "/saved.png";
    // Saving by hand works although SetNoSave is on. The width read back is the render's 32, not
    // the 480 of the preview buffer.
    EXPECT_TRUE(dialog.SaveImage(path));
    QorPicture picture;
    ASSERT_TRUE(QorImageIO::LoadImage(path, picture));
    EXPECT_EQ(picture.width, 32);
}

TEST_F(RenderingDialogTest, StopEndsTheRenderAndLogsIt) {
    // 320 by 240 is 100 times the fixture's pixel count, which leaves work to interrupt after the
    // 60 ms wait below.
    Settings().SetWidth(320);
    Settings().SetHeight(240);
    CQorEditRendering dialog(Scene(), false, nullptr, 2);
    QTest::qWait(60);
    // The state is checked straight after the call, so OnStop must not return before the job is
    // idle.
    dialog.OnStop(false);
    EXPECT_FALSE(dialog.IsInProgress());
    EXPECT_EQ(dialog.GetJob()->GetState(), QorRenderJob::kStateIdle);
    // The timer handler is called by hand, so the log and caption are brought up to date without
    // waiting for the event loop.
    dialog.OnTimer();
    EXPECT_TRUE(dialog.GetLog()->toPlainText().endsWith("Stopped."));
    EXPECT_EQ(dialog.GetCaption()->text(), "Stopped.");
    EXPECT_TRUE(dialog.GetSaveButton()->isEnabled());
    EXPECT_FALSE(dialog.GetStopButton()->isEnabled());
}

TEST_F(RenderingDialogTest, PauseTogglesTheButtonAndTheJob) {
    Settings().SetWidth(320);
    Settings().SetHeight(240);
    CQorEditRendering dialog(Scene(), false, nullptr, 2);
    dialog.OnPause();
    EXPECT_TRUE(dialog.GetJob()->IsPaused());
    EXPECT_EQ(dialog.GetPauseButton()->text(), "Continue");
    dialog.OnPause();
    EXPECT_FALSE(dialog.GetJob()->IsPaused());
    EXPECT_EQ(dialog.GetPauseButton()->text(), "Pause");
    // Destroyed while paused: the thread is continued and ends.
    dialog.OnPause();
}

TEST_F(RenderingDialogTest, CloseWhenDoneClosesByItself) {
    // The second argument is true here, unlike in the other tests: the dialog must hide itself
    // without a click.
    CQorEditRendering dialog(Scene(), true, nullptr, 2);
    dialog.show();
    for (int i = 0; i < 2000 && dialog.isVisible(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The movie was written only when the window closed: "Done." showed over an empty file.
TEST_F(RenderingDialogTest, AMovieIsWholeWhenDoneShowsBeforeTheWindowCloses) {
    const std::string folder = vantor_test::MakeTempDir("rendering-movie");
    // Saving is switched on again because the test reads the file; frames 0 to 2 in steps of 1
    // make three.
    Settings().SetNoSave(false);
    Settings().SetSingleFrame(false);
    Settings().SetStartFrame(0);
    Settings().SetEndFrame(2);
    Settings().SetByFrame(1);
    Settings().SetAAEnable(false);
    Settings().SetFormat(QorImageIO::FORMAT_AVI);
    Settings().SetOutputFolder(QorString(folder.c_str()));
    CQorEditRendering dialog(Scene(), false, nullptr, 2);
    dialog.show();
    ASSERT_TRUE(WaitDone(dialog));
    ASSERT_EQ(dialog.GetCaption()->text(), "Done.");
    // The window must still be open here, otherwise closing it could have been what completed the
    // file.
    ASSERT_TRUE(dialog.isVisible());
    QorVideoFile video;
    QorMovieInfo info;
    ASSERT_TRUE(video.OpenMovie(folder + "/OutputFile.avi", info));
    EXPECT_EQ(info.frameCount, 3);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 24);
    QorPicture last;
    // Frame indices start at 0, so 2 is the last of the three and is readable only if the end of
    // the movie was written.
    EXPECT_TRUE(video.GetFrame(info, 2, last));
}

TEST(RenderingDialogTexts, TimesRatiosAndTheStopQuestion) {
    // 3725 s is 1 h, 2 min and 5 s with 0 days in front; 90000 s is one day of 86400 s plus one
    // hour.
    EXPECT_EQ(CQorEditRendering::FormatTime(3725), "0:01:02:05");
    EXPECT_EQ(CQorEditRendering::FormatTime(90000), "1:01:00:00");
    // A total of zero gives dashes instead of a division by zero. Otherwise the total comes first
    // and the hits second: 3 of 8 is 37.500%.
    EXPECT_EQ(CQorEditRendering::FormatHitRatio(0, 0), "---");
    EXPECT_EQ(CQorEditRendering::FormatHitRatio(8, 3), "37.500%");
    EXPECT_STREQ(CQorEditRendering::kStopQuestion, "Are you sure you want to cancel the render in progress? ");
}

} // namespace
