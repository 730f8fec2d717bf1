/*
 * Checks the model behind the POV-Ray export dialog without showing a dialog. Most tests write raw
 * values into the model's settings, call one model method, and read back the settings, the
 * returned text or the files on disk. The limit and preset tests stay in memory, while the export
 * and preview tests work in the fixture's folder or in the temporary folder the model reports. For
 * a preview the order matters: PreparePreview clears the old image and writes the scene, and only
 * then can an image file be put in place for ReadPreviewImage.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorExportPOVDialogModel.h"
#include "scene/QorStructGlobal.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using Model = QorExportPOVDialogModel;

class QorExportPOVDialogModelTest : public CommandsFixture {
protected:
    // The reset gives each test the same defaults. The digit test relies on them for the name
    // YVPOVScene00001.pov, and the preset test for index 1, without setting anything first.
    QorExportPOVDialogModelTest() : model(global) { global.GetPOVExportSettings()->Reset(); }
    QorPOVExportSettings& settings() { return model.GetSettings(); }

    Model model;
};

// Every bound control names exactly one setting, and no id is used twice on one page.
TEST_F(QorExportPOVDialogModelTest, BindingTablesAreWellFormed) {
    for (Model::Page page : {Model::kDialog, Model::kMain, Model::kGlobal, Model::kRadiosity, Model::kPhotons}) {
        SCOPED_TRACE(page);
        // A fresh set for each page, so an id may come back on another page but not within one.
        std::set<int32_t> ids;
        for (const QorPOVBinding& binding : Model::Bindings(page)) {
            EXPECT_TRUE(ids.insert(binding.id).second) << binding.id;
            // Each comparison counts as 0 or 1, so the sum is 1 only when a single pointer is set.
            // A control bound to nothing gives 0, and one bound to two settings gives 2 or more.
            EXPECT_EQ((binding.integer != nullptr) + (binding.real != nullptr) + (binding.flag != nullptr), 1)
                << binding.label;
        }
    }
    // The loop above passes over whatever rows exist, so a row lost from a table would go
    // unnoticed there. The sizes catch that.
    EXPECT_EQ(Model::Bindings(Model::kRadiosity).size(), 16u);
    EXPECT_EQ(Model::Bindings(Model::kPhotons).size(), 17u);
}

// The start is raised to 0, the end to the start and the step to 1. The last row shows the order:
// start -3 becomes 0 first, then end -7 is raised to that 0, not to the raw -3.
TEST_F(QorExportPOVDialogModelTest, FrameLimits) {
    const struct {
        int32_t start, end, step;
        int32_t wantStart, wantEnd, wantStep;
    } rows[] = {
        {-5, 10, 1, 0, 10, 1},
        {20, 10, 1, 20, 20, 1},
        {0, 100, 0, 0, 100, 1},
        {-3, -7, -2, 0, 0, 1},
    };
    for (const auto& row : rows) {
        settings().startFrame = row.start;
        settings().endFrame = row.end;
        settings().frameStep = row.step;
        model.ApplyFrameLimits();
        EXPECT_EQ(settings().startFrame, row.wantStart);
        EXPECT_EQ(settings().endFrame, row.wantEnd);
        EXPECT_EQ(settings().frameStep, row.wantStep);
    }
}

// The region is held to the image after the image itself is limited. In the second row 20000 by
// 30000 becomes 16384 square, and the region's end follows it down. In the last row the end 20, 10
// lies before the start 100, 50, so it moves to the start and the start stays.
TEST_F(QorExportPOVDialogModelTest, MainLimits) {
    const struct {
        int32_t width, height, startX, startY, endX, endY;
        int32_t want[6];
    } rows[] = {
        {2, 240, 1, 1, 2, 240, {4, 240, 1, 1, 2, 240}},
        {20000, 30000, 1, 1, 20000, 30000, {16384, 16384, 1, 1, 16384, 16384}},
        {320, 240, 0, -4, 500, 240, {320, 240, 1, 1, 320, 240}},
        {320, 240, 100, 50, 20, 10, {320, 240, 100, 50, 100, 50}},
    };
    for (const auto& row : rows) {
        QorPOVExportSettings& s = settings();
        s.width = row.width;
        s.height = row.height;
        s.regionStartX = row.startX;
        s.regionStartY = row.startY;
        s.regionEndX = row.endX;
        s.regionEndY = row.endY;
        model.ApplyMainLimits();
        EXPECT_EQ((std::vector<int32_t>{s.width, s.height, s.regionStartX, s.regionStartY, s.regionEndX, s.regionEndY}),
                  (std::vector<int32_t>(row.want, row.want + 6)));
    }
}

// A step past either end leaves the value where it is: 1 to 8 for the index digits, 2 to 16 for
// the float digits. The index digits show as zero padding in the name, five of them by default.
TEST_F(QorExportPOVDialogModelTest, DigitStepsStayInRange) {
    EXPECT_EQ(model.GetFileNamePreview().ToStdString(), "YVPOVScene00001.pov");
    settings().indexDigits = 1;
    model.StepIndexDigits(-1);
    EXPECT_EQ(settings().indexDigits, 1);
    EXPECT_EQ(model.GetFileNamePreview().ToStdString(), "YVPOVScene1.pov");
    settings().indexDigits = 8;
    model.StepIndexDigits(1);
    EXPECT_EQ(settings().indexDigits, 8);
    settings().floatDigits = 2;
    model.StepFloatDigits(-1);
    EXPECT_EQ(settings().floatDigits, 2);
    settings().floatDigits = 16;
    model.StepFloatDigits(1);
    EXPECT_EQ(settings().floatDigits, 16);
    model.StepFloatDigits(-1);
    EXPECT_EQ(settings().floatDigits, 15);
}

TEST_F(QorExportPOVDialogModelTest, PresetsAndCameras) {
    EXPECT_EQ(model.GetPresetIndex(), 1);
    model.ApplyPreset(5);
    EXPECT_EQ(settings().width, 1024);
    EXPECT_EQ(settings().height, 768);
    EXPECT_EQ(model.GetPresetIndex(), 5);
    settings().width = 333;
    // The index is worked out from the current size, so a width of 333 that fits no preset turns
    // the answer into the default entry. Applying index 6 then leaves that custom width alone.
    EXPECT_EQ(model.GetPresetIndex(), Model::kDefaultPreset);
    model.ApplyPreset(6);
    EXPECT_EQ(settings().width, 333);

    // The default scene's camera is listed, its target is not.
    std::vector<QorString> names;
    const std::vector<QorPOVChoice> cameras = model.GetCameras(names);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(names[0].ToStdString(), "Default Camera");
    EXPECT_NE(cameras[0].value, -1);
}

TEST_F(QorExportPOVDialogModelTest, ExportWritesTheSceneAndTheScript) {
    settings().outputFolder = QorString(folder.c_str());
    settings().filePrefix = QorString("scene");
    ASSERT_TRUE(model.Export(nullptr));
    EXPECT_TRUE(std::filesystem::exists(Path("scene.pov")));
    EXPECT_TRUE(std::filesystem::exists(Path("scene.sh")));
    // A folder that does not exist makes the export fail; the caller has to supply one that does.
    settings().outputFolder = QorString((folder + "/missing").c_str());
    EXPECT_FALSE(model.Export(nullptr));
}

// With no Output Folder the files go to the data folder, never to the folder the program was
// started in.
TEST_F(QorExportPOVDialogModelTest, AnEmptyOutputFolderMeansTheDataFolder) {
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);
    const char* previous = std::getenv("VANTOR_HOME");
    // The text is copied because setenv may invalidate the pointer getenv returned.
    const std::string kept = previous != nullptr ? previous : "";
    setenv("VANTOR_HOME", home.c_str(), 1);
    settings().outputFolder = QorString("");
    settings().filePrefix = QorString("EmptyFolderScene");
    // The result is kept and asserted only after the variable is restored. An ASSERT here would
    // leave the test early, with VANTOR_HOME still pointing at this test's folder.
    const bool exported = model.Export(nullptr);
    if (previous != nullptr)
        setenv("VANTOR_HOME", kept.c_str(), 1);
    else
        unsetenv("VANTOR_HOME");
    ASSERT_TRUE(exported);
    EXPECT_TRUE(std::filesystem::exists(home + "/EmptyFolderScene.pov"));
    EXPECT_TRUE(std::filesystem::exists(home + "/EmptyFolderScene.sh"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "EmptyFolderScene.pov"));
    // An empty folder joined to the name with a slash would end up in the root folder.
    EXPECT_FALSE(std::filesystem::exists("/EmptyFolderScene.pov"));
}

TEST_F(QorExportPOVDialogModelTest, PreviewGoesToTheTemporaryFolder) {
    settings().SetExecutablePath(QorString("/opt/pov ray/bin/povray"));
    settings().renderRegion = 1;
    settings().regionStartY = 7;
    const std::string temporary = model.GetTemporaryFolder().ToStdString();
    EXPECT_EQ(temporary, global.GetEditingState()->GetWorkingFolder().ToStdString() + "/POVTemp/");
    // An ofstream creates no folders, so this leftover image exists only if the temporary folder
    // does. PreparePreview must delete it, or a render that fails could show the previous picture.
    std::ofstream(temporary + "POVTemp.tga") << "old";
    std::vector<std::string> arguments;
    std::string runIn;
    ASSERT_TRUE(model.PreparePreview(nullptr, arguments, runIn));
    EXPECT_EQ(runIn, temporary);
    EXPECT_TRUE(std::filesystem::exists(temporary + "POVTemp.pov"));
    EXPECT_FALSE(std::filesystem::exists(temporary + "POVTemp.tga"));
    EXPECT_FALSE(std::filesystem::exists(temporary + "POVTemp.sh"));
    ASSERT_GE(arguments.size(), 3u);
    // The space in the path must stay inside one argument. The scene is named without a folder,
    // which works because the program is run in the temporary folder.
    EXPECT_EQ(arguments[0], "/opt/pov ray/bin/povray");
    EXPECT_EQ(arguments[1], "+IPOVTemp.pov");
    EXPECT_EQ(arguments.back(), "+GSPOVTemp.txt");
    EXPECT_EQ(model.GetRowOffset(), 7);
}

TEST_F(QorExportPOVDialogModelTest, FinishedLogReadsTheMessageFiles) {
    const std::string base = model.GetTemporaryFolder().ToStdString() + "POVTemp";
    // With no fatal file the section keeps its heading and has an empty body. The output section
    // differs: it is left out altogether when the program said nothing.
    std::filesystem::remove(base + ".fatal");
    std::ofstream(base + ".warning") << "careful\n";
    std::ofstream(base + ".txt") << "stats\n";
    const std::string rule(72, '-');
    EXPECT_EQ(model.BuildFinishedLog(2, "said this\n"),
              "POV-Ray Finished.\nExit Status: 2\n\n" + rule + "\nFatal Errors:\n" + rule + "\nWarnings:\ncareful\n" +
                  rule + "\nStatistics:\nstats\n" + rule + "\nOutput:\nsaid this\n");
    EXPECT_EQ(model.BuildFinishedLog(0, "").find("Output:"), std::string::npos);
}

// A region render's rows land at their place in the image; the rows above it are 0.
TEST_F(QorExportPOVDialogModelTest, RowOffsetMovesTheRowsDown) {
    QorPicture picture;
    ASSERT_TRUE(picture.Allocate(2, 4));
    // Each row holds its own number, 1 to 4, so the expected pixels show where a row went.
    for (int32_t y = 0; y < 4; ++y)
        picture.At(0, y) = picture.At(1, y) = 0xff000000u | static_cast<uint32_t>(y + 1);
    QorPicture moved = picture;
    // Rows 1 to 3 move down one place, row 4 falls off the end and the height stays 4. An offset
    // beyond the height, such as 100, clears the whole picture.
    Model::ShiftRows(moved, 1);
    EXPECT_EQ(moved.pixels, (std::vector<uint32_t>{0, 0, 0xff000001u, 0xff000001u, 0xff000002u, 0xff000002u,
                                                   0xff000003u, 0xff000003u}));
    QorPicture all = picture;
    Model::ShiftRows(all, 100);
    EXPECT_EQ(all.pixels, std::vector<uint32_t>(8, 0u));
    QorPicture none = picture;
    Model::ShiftRows(none, 0);
    EXPECT_EQ(none.pixels, picture.pixels);

    // Through the preview's file: an image of the region's rows alone is moved, a whole frame is not.
    settings().renderRegion = 1;
    settings().regionStartY = 1;
    std::vector<std::string> arguments;
    std::string runIn;
    ASSERT_TRUE(model.PreparePreview(nullptr, arguments, runIn));
    const std::string base = model.GetTemporaryFolder().ToStdString() + "POVTemp.tga";
    const struct {
        int32_t height;
        uint32_t firstRow;
    } rows[] = {{4, 0xff000001u}, {5, 0u}};
    // The file is four rows high both times. With a height setting of 4 it counts as a whole frame
    // and stays put; with 5 it is short of the frame, so it moves down one row and its first row
    // reads 0.
    for (const auto& row : rows) {
        settings().height = row.height;
        ASSERT_TRUE(QorImageIO::WriteTGA(base, picture));
        QorPicture read;
        ASSERT_TRUE(model.ReadPreviewImage(read));
        EXPECT_EQ(read.height, 4);
        EXPECT_EQ(read.At(0, 0), row.firstRow) << row.height;
    }
    std::filesystem::remove(base);
    QorPicture kept;
    EXPECT_FALSE(model.ReadPreviewImage(kept));
    EXPECT_TRUE(kept.IsEmpty());
}

} // namespace
