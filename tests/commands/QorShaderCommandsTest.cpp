// The "shaders." words: every answer in one table, the shader file round trip byte for byte,
// damaged shader files, and the compile word.

#include "commands/QorShaderCommands.h"
#include "commands/WordTableTestSupport.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShadingFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

using namespace commands_test;

// Sets up the shader words' tests with the inputs their failing and passing answers need: a
// resource of the wrong kind, a file that is no shader, and a text file of shader code. The tests
// drive the words by command line and look at the result through the selected shader, the messages
// and the files written. The words share one selected shader, so the order of lines within a test
// matters.
class ShaderCommandsTest : public WordTableFixture {
protected:
    ShaderCommandsTest() {
        // A material, not a shader, so that "shaders.select Gold" finds the name but gets the name
        // conflict answer instead of "Shader was not found."
        global.GetResourceManager().Add(new QorResource(QorResource::kMaterial, "Gold", nullptr, -1, nullptr));
        const std::string junk = "NOPE and more";
        // This file exists and opens, so loading it gets as far as the type check and answers
        // "Incorrect file type.", unlike none.yvs, which is never written.
        EXPECT_TRUE(vantor_test::WriteBytes(Path("junk.yvs"), std::vector<uint8_t>(junk.begin(), junk.end())));
        // The first line ends in a carriage return and a line feed, the second in nothing, so
        // loadcode meets both a Windows line end and a last line without one.
        EXPECT_TRUE(vantor_test::WriteBytes(Path("code.txt"),
                                            {'f', 'A', ' ', '=', ' ', '1', '.', '0', ';', '\r', '\n', '#', 's',
                                             'u', 'r', 'f', 'a', 'c', 'e', 'A', 'm', 'b', 'i',  'e',  'n', 't'}));
        listener->messages.clear();
    }
    // The shader words hold state of their own besides what the base restores. It is reset as
    // well, because rows without setup lines expect no shader to be selected by an earlier row.
    void Restore() override {
        WordTableFixture::Restore();
        handlers.GetShaderCommands().ResetState();
    }
    // Asks the handler each time, since create and load change the selection; a pointer kept
    // across those words could refer to another shader.
    QorShader* Current() { return handlers.GetShaderCommands().GetCurrent(); }
};

// A row holds its setup lines, the line under test, whether it succeeds and its text. The flag
// after the text is true only for words that succeed in adding or changing a shader: save and
// select succeed with it false.
TEST_F(ShaderCommandsTest, EveryAnswer) {
    const std::vector<std::string> none;
    const std::vector<std::string> glass = {"shaders.create Glass"};
    // The save row near the end of the table writes this file and the load row after it reads it,
    // so those two must keep their order.
    const std::string file = Path("glass.yvs");
    Check({
        {none, "shaders.", false, "Symbol or String parameter missing", false, {}},
        {none, "shaders.save a.yvs", false, "No shader is selected.", false, {}},
        {none, "shaders.compile", false, "No shader is selected.", false, {}},
        {none, "shaders.copy X", false, "No shader is selected.", false, {}},
        {none, "shaders.rename X", false, "No shader is selected.", false, {}},
        {none, "shaders.addcode x", false, "No shader is selected.", false, {}},
        {none, "shaders.loadcode x", false, "No shader is selected.", false, {}},
        {none, "shaders.input float A", false, "No shader is selected.", false, {}},
        {none, "shaders.load", false, "Filename missing.", false, {}},
        {none, "shaders.load \"" + Path("none.yvs") + "\"", false, "The shader file couln't not be open.", false, {}},
        {none, "shaders.load \"" + Path("junk.yvs") + "\"", false, "Incorrect file type.", false, {}},
        {none, "shaders.create", false, "Shader name missing.", false, {}},
        {none, "shaders.select", false, "Shader name missing.", false, {}},
        {none, "shaders.select Nothing", false, "Shader was not found.", false, {}},
        {none,
         "shaders.select Gold",
         false,
         "Shader resource is not a shader resource - possible name conflict.",
         false,
         {}},
        {none, "shaders.bogus", false, kNotProcessed, false, {}},
        {glass, "shaders.save", false, "Filename missing.", false, {}},
        {glass,
         "shaders.save \"" + Path("no/such/folder/a.yvs") + "\"",
         false,
         "The shader file couln't not be open.",
         false,
         {}},
        {glass, "shaders.copy", false, "New shader name missing.", false, {}},
        {glass, "shaders.rename", false, "New shader name missing.", false, {}},
        {glass, "shaders.addcode", false, "Code segment missing.", false, {}},
        {glass, "shaders.loadcode", false, "Shader code filename missing.", false, {}},
        {glass, "shaders.loadcode \"" + Path("none.txt") + "\"", false, "Shader Code file not found.", false, {}},
        {glass, "shaders.input", false, "Type missing.", false, {}},
        {glass, "shaders.input matrix A", false, "Invalid type.", false, {}},
        {glass, "shaders.input float", false, "Input name missing.", false, {}},
        {glass, "shaders.input float A yes", false, "No Value", false, {}},
        {glass, "shaders.addcode \"fA = ;\"", true, "Success", true, {}},

        {none, "shaders.create Glass", true, "Success", true, {}},
        {glass, "shaders.copy Glass2", true, "Success", true, {}},
        {glass, "shaders.rename Crystal", true, "Success", true, {}},
        {glass, "shaders.input FLOAT A 2.5", true, "Success", true, {}},
        {glass, "shaders.input texture Map 3", true, "Success", true, {}},
        {glass, "shaders.loadcode \"" + Path("code.txt") + "\"", true, "Success", true, {}},
        {glass, "shaders.compile", true, "Success", true, {}},
        {glass, "shaders.save \"" + file + "\"", true, "Success", false, {}},
        {none, "shaders.load \"" + file + "\"", true, "Success", true, {}},
        {glass, "shaders.select Glass", true, "Success", false, {}},
    });
}

// Inside quotes '#' and "//" are the shader's text, as a section directive needs.
TEST_F(ShaderCommandsTest, AddCodeTakesQuotedDirectivesAndCommentsAsText) {
    RunAll({"shaders.create Glass", "shaders.addcode \"#surfaceAmbient\"", "shaders.addcode \"return cRED; // #x\"",
            "shaders.addcode \"#version\""});
    const QorShaderData* data = Current()->GetData();
    // Stops the test on a wrong count, since the lines below read by index.
    ASSERT_EQ(data->GetSourceLineCount(), 3);
    EXPECT_EQ(data->GetSourceLine(0).ToStdString(), "#surfaceAmbient");
    EXPECT_EQ(data->GetSourceLine(1).ToStdString(), "return cRED; // #x");
    EXPECT_EQ(data->GetSourceLine(2).ToStdString(), "#version");

    // Outside quotes '#' still begins a directive, and a stray one fails the whole line.
    const Outcome unquoted = Run("shaders.addcode #surfaceAmbient");
    EXPECT_FALSE(unquoted.done);
    EXPECT_EQ(unquoted.text, "Command syntax error");
    // Still three lines: the refused command added nothing, not even an empty line.
    EXPECT_EQ(data->GetSourceLineCount(), 3);
}

TEST_F(ShaderCommandsTest, CompileReportsErrorsAndRoundTripsByteForByte) {
    // The section directive comes from a code file here.
    ASSERT_TRUE(vantor_test::WriteBytes(
        Path("tint.txt"), {'#', 's', 'u', 'r', 'f', 'a', 'c', 'e', 'A', 'm', 'b', 'i', 'e', 'n', 't', '\n'}));
    RunAll({"shaders.create Glass", "shaders.input color Tint (1, 0.5, 0.25)",
            "shaders.loadcode \"" + Path("tint.txt") + "\"", "shaders.addcode \"return cTint;\""});
    EXPECT_TRUE(Run("shaders.compile").done);
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(Current()->IsPresent(1));
    // Pins the register of the shader's one input, so a change in how inputs are numbered shows up
    // here.
    EXPECT_EQ(Current()->GetData()->GetInput(0)->registerIndex, 64);
    const std::string first = Path("first.yvs");
    const std::string second = Path("second.yvs");
    // The load between the two saves selects the loaded shader, so second.yvs is written from what
    // was read and not from the shader built above.
    RunAll({"shaders.save \"" + first + "\"", "shaders.load \"" + first + "\"", "shaders.save \"" + second + "\""});
    // No compile runs after the load, so loading alone must leave the section present.
    EXPECT_TRUE(Current()->IsPresent(1));
    // The loaded shader is filed under a new id; read back on its own, a file writes the same bytes.
    for (const std::string& path : {first, second}) {
        // Each file is checked against its own image, not against the other file, because the ids
        // they carry differ.
        const std::vector<uint8_t> bytes = vantor_test::ReadBytes(path);
        QorShader alone;
        ASSERT_TRUE(
            QorShadingFiles::Load(alone, bytes.data(), bytes.size(), QorShadingFiles::kShaderMagic, QOR_CHUNK_SHADER));
        EXPECT_EQ(QorShadingFiles::Image(alone, QorShadingFiles::kShaderMagic), bytes);
    }

    // The shader compiled before this line was added, so the failure comes from it: the shader
    // declares only Tint and no input A.
    RunAll({"shaders.addcode \"fA = 1;\""});
    const Outcome failed = Run("shaders.compile");
    EXPECT_FALSE(failed.done);
    EXPECT_EQ(failed.text, "Shader produced errors during compilation.");
}

// Loads 300 damaged copies of a good file and checks that the number of shaders grows only by the
// loads that report success.
TEST_F(ShaderCommandsTest, DamagedFilesAddNothing) {
    RunAll({"shaders.create Glass", "shaders.loadcode \"" + Path("code.txt") + "\"", "shaders.addcode \"return cRED;\"",
            "shaders.compile", "shaders.save \"" + Path("good.yvs") + "\""});
    const std::vector<uint8_t> good = vantor_test::ReadBytes(Path("good.yvs"));
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(34);
    // Counted after the good shader is created, so that one is already included.
    const int32_t before = global.GetResourceManager().GetCount(QorResource::kShader, false);
    int32_t loaded = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = good;
        // Every third round, 100 in all, cuts the file to between zero and one byte less than its
        // length. The other 200 overwrite four bytes at random places, which may coincide or get
        // the value they already had.
        if (round % 3 == 0)
            damaged.resize(random() % damaged.size());
        else
            for (int i = 0; i < 4; ++i)
                damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        ASSERT_TRUE(vantor_test::WriteBytes(Path("bad.yvs"), damaged));
        // Success is allowed, since overwritten bytes may still form a readable shader; it is
        // counted rather than failed.
        if (Run("shaders.load \"" + Path("bad.yvs") + "\"").done)
            ++loaded;
    }
    // With 1 shader before and 5 successful loads the count must be 6; a refused load that left
    // its shader behind would make it higher.
    EXPECT_EQ(global.GetResourceManager().GetCount(QorResource::kShader, false), before + loaded);
    // A truncated image never loads.
    EXPECT_FALSE(QorShadingFiles::Load(*Current(), good.data(), good.size() - 1, QorShadingFiles::kShaderMagic,
                                       QOR_CHUNK_SHADER));
}

} // namespace
