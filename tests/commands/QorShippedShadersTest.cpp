// The shaders shipped as sources in the data folder: compiled at start-up into the files the
// importers load, and found by an OBJ import's material lines.

#include "commands/CommandsTestSupport.h"
#include "core/QorEventManager.h"
#include "core/QorResourceManager.h"
#include "engine/QorShippedShaders.h"
#include "platform/QorPaths.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShadingFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using commands_test::CommandsFixture;

class ShippedShadersTest : public CommandsFixture {
protected:
    // Returns the path so that a call can stand where a file name is needed. The temporary stream
    // is destroyed at the end of its statement, which closes the file before anything reads it.
    std::string Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Folder() const { return Path("data"); }
};

TEST_F(ShippedShadersTest, EveryShippedSourceCompilesIntoItsFile) {
    ASSERT_EQ(QorShippedShaders::Install(Folder(), &global.GetEventLog()), 0);
    for (int32_t i = 0; i < QorShippedShaders::GetCount(); ++i) {
        const QorShippedShaders::Entry* entry = QorShippedShaders::Get(i);
        SCOPED_TRACE(entry->name);
        const std::string path = Folder() + "/Shaders/" + entry->file + ".yvs";
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
        QorShader shader;
        ASSERT_TRUE(
            QorShadingFiles::Load(shader, bytes.data(), bytes.size(), QorShadingFiles::kShaderMagic, QOR_CHUNK_SHADER));
        EXPECT_EQ(shader.GetName(), QorString(entry->name));
        EXPECT_TRUE(shader.IsPresent(1));
        // A freshly loaded shader must not count its inputs as changed.
        EXPECT_FALSE(shader.GetData()->IsInputsChanged());
    }
}

TEST_F(ShippedShadersTest, OnlyMissingOrOlderFilesAreWrittenAndFailuresAreLoggedOnce) {
    namespace fs = std::filesystem;
    ASSERT_EQ(QorShippedShaders::Install(Folder(), nullptr), 0);
    const std::string shader = Folder() + "/Shaders/SurfaceGI_DirectXSimple.yvs";
    const auto written = fs::last_write_time(shader);
    // The second Install finds every file up to date, so the write time must stay exactly the
    // same.
    ASSERT_EQ(QorShippedShaders::Install(Folder(), nullptr), 0);
    EXPECT_EQ(fs::last_write_time(shader), written);

    // A source edited into an error, newer than its file: reported once, the rest go on.
    const std::string source = Folder() + "/Shaders/SurfaceGI_DirectXSimple.txt";
    Write(source, "#surfaceAmbient\nreturn fNothing;\n");
    // Ten seconds past the compiled file's own time makes the source newer without waiting for the
    // clock to move on.
    fs::last_write_time(source, written + std::chrono::seconds(10));
    // With its file gone this shader has to be written again, which shows that Install carries on
    // after the broken source.
    fs::remove(Folder() + "/Shaders/PreviewBackground.yvs");
    const int32_t events = global.GetEventLog().GetCount();
    // Install returns the number of failures: one broken source gives 1 and one new event.
    EXPECT_EQ(QorShippedShaders::Install(Folder(), &global.GetEventLog()), 1);
    EXPECT_EQ(global.GetEventLog().GetCount(), events + 1);
    EXPECT_TRUE(fs::exists(Folder() + "/Shaders/PreviewBackground.yvs"));
    // The failed compile leaves the earlier compiled file in place, with its old time.
    EXPECT_EQ(fs::last_write_time(shader), written);
}

TEST_F(ShippedShadersTest, AnObjMaterialFindsTheShaderLoadedAndCompiled) {
    // The import command names no shader folder, so this test installs into QorPaths::DataFolder()
    // instead of Folder().
    ASSERT_EQ(QorShippedShaders::Install(QorPaths::DataFolder(), nullptr), 0);
    Write(Path("red.mtl"), "newmtl Red\nKa 0.1 0 0\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 20\n");
    const std::string obj = Write(Path("red.obj"), "mtllib red.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n");
    ASSERT_TRUE(Run("importobj -file \"" + obj + "\"").done);
    auto* material = dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName("Red", false));
    ASSERT_NE(material, nullptr);
    auto* shader =
        dynamic_cast<QorShader*>(global.GetResourceManager().Find(material->GetData()->GetShaderId(1), false));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetName(), QorString("SurfaceGI OBJSimple"));
    EXPECT_TRUE(shader->IsPresent(1));
    EXPECT_TRUE(shader->IsPresent(2));
    EXPECT_EQ(shader->GetData()->GetInputCount(), 8);
    ASSERT_EQ(material->GetData()->GetInputCount(1), 8);
    // Input 1 carries the Kd line, so "Kd 1 0 0" arrives as a red of 1.0.
    EXPECT_EQ(material->GetData()->GetInput(1, 1)->GetVariableName(), QorString("cDiffuseColor"));
    EXPECT_EQ(material->GetData()->GetInput(1, 1)->color.r, 1.0f);
    // Input 4 carries the Ns line: "Ns 20" arrives as the float 20.0.
    EXPECT_EQ(material->GetData()->GetInput(1, 4)->floatValue, 20.0);
}

} // namespace
