// The POV-Ray settings as a part of the scene file: they travel with a saved scene, and the
// scenes saved before the exporter existed (an empty settings chunk) still open.

#include "POVTestSupport.h"
#include "commands/QorSceneFileIO.h"
#include "core/QorSceneFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using pov_test::POVScene;

TEST_F(POVScene, SettingsTravelWithTheSceneButNotTheProgramPath) {
    settings.width = 640;
    settings.filePrefix = "Saved";
    settings.photons = 1;
    const std::string path = out + "saved.yvf";
    ASSERT_EQ(QorSceneFileIO::Save(global, QorString(path.c_str())), QorSceneFileIO::SaveResult::kOk);
    settings.Reset();
    settings.SetExecutablePath("/opt/this/machine/povray");
    ASSERT_EQ(QorSceneFileIO::Open(global, QorString(path.c_str())), QorSceneFileIO::OpenResult::kOk);
    EXPECT_EQ(settings.width, 640);
    EXPECT_EQ(settings.filePrefix.ToStdString(), "Saved");
    EXPECT_EQ(settings.photons, 1);
    EXPECT_EQ(settings.GetExecutablePath().ToStdString(), "/opt/this/machine/povray");
}

// A scene file saved by the program before the exporter: its settings chunk is the header alone.
// The scene opens whole and the settings stay as they were.
TEST_F(POVScene, SceneSavedBeforeTheExporterOpensAndKeepsTheSettings) {
    const std::string file = pov_test::Case("scene-saved-before-pov-settings.yvf");
    std::vector<uint8_t> chunk;
    const std::vector<uint8_t> bytes = vantor_test::ReadBytes(file);
    ASSERT_TRUE(QorSceneFile::Unwrap(bytes.data(), static_cast<int64_t>(bytes.size()), chunk));
    ASSERT_GE(chunk.size(), 8u);
    const uint8_t empty[8] = {0x00, 0x87, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(chunk.data() + chunk.size() - 8, empty, 8), 0);

    settings.width = 999;
    settings.filePrefix = "Kept";
    ASSERT_EQ(QorSceneFileIO::Open(global, QorString(file.c_str())), QorSceneFileIO::OpenResult::kOk);
    EXPECT_NE(Node("Ball"), nullptr);
    EXPECT_EQ(settings.width, 999);
    EXPECT_EQ(settings.filePrefix.ToStdString(), "Kept");
}

} // namespace
