// The "materials." words: every answer in one table, the material file round trip byte for byte,
// values set through the mode's slot, and damaged material files.

#include "commands/QorMaterialCommands.h"
#include "commands/WordTableTestSupport.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShadingFiles.h"
#include "support/TestFiles.h"
#include "textures/QorTexture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace {

using namespace commands_test;

// Holds one resource for each kind of name a material word can meet: a camera "Lens", a texture
// "Wood" and a shader "Plastic". The tests use them both as valid targets and as names that exist
// but belong to the wrong kind.
class MaterialCommandsTest : public WordTableFixture {
protected:
    MaterialCommandsTest() {
        // "Lens" is found by name but is no material, which gives "materials.select Lens" its name
        // conflict answer instead of "Material was not found."
        global.GetResourceManager().Add(new QorResource(QorResource::kCamera, "Lens", nullptr, -1, nullptr));
        auto* texture = new QorTexture();
        texture->SetName("Wood");
        global.GetResourceManager().Add(texture);
        auto* shader = new QorShader();
        shader->SetName("Plastic");
        // The order fixes the input indices that later tests use: Shiny is 0, Count 1, Rough 2,
        // Tint 3, Axis 4 and Map 5. The words address an input by a type letter put before its
        // name, so Rough is set as fRough and Map as tMap.
        for (auto [type, name] : {std::pair{QOR_SHADER_TYPE_BOOL, "Shiny"}, std::pair{QOR_SHADER_TYPE_INT, "Count"},
                                  std::pair{QOR_SHADER_TYPE_FLOAT, "Rough"}, std::pair{QOR_SHADER_TYPE_COLOR, "Tint"},
                                  std::pair{QOR_SHADER_TYPE_VECTOR, "Axis"}, std::pair{QOR_SHADER_TYPE_TEXTURE, "Map"}})
            shader->GetData()->AddInput(new QorShaderInput(type, name));
        global.GetResourceManager().Add(shader);
        // The file exists and can be read but is no material file, so loading it gets past the
        // open error and reaches "Incorrect file type."
        const std::string junk = "NOPE and more";
        EXPECT_TRUE(vantor_test::WriteBytes(Path("junk.yvm"), std::vector<uint8_t>(junk.begin(), junk.end())));
        // Drops whatever messages the setup caused, so that a test sees those of its own lines
        // alone.
        listener->messages.clear();
    }
    // The material words keep state of their own, such as the current material, which is reset
    // here after the base class has done its part. Rows without setup lines depend on it: they
    // expect that no material is selected.
    void Restore() override {
        WordTableFixture::Restore();
        handlers.GetMaterialCommands().ResetState();
    }
    // Creating or loading a material makes it the current one, so a pointer taken from here before
    // such a word refers to the earlier material afterwards.
    QorMaterial* Current() { return handlers.GetMaterialCommands().GetCurrent(); }
};

TEST_F(MaterialCommandsTest, EveryAnswer) {
    const std::vector<std::string> none;
    // Creating the material also selects it, so this single line is enough for the words that need
    // a current material.
    const std::vector<std::string> gold = {"materials.create Gold"};
    const std::vector<std::string> bound = {"materials.create Gold", "materials.setshader Plastic"};
    // Written by the save row near the end of the table and read by the load row right after it,
    // so those two rows must keep their order.
    const std::string file = Path("gold.yvm");
    // Lines that must be refused before their arguments are looked at. Several name things that do
    // not exist, such as the shader P, yet the answer is still the one about the missing
    // selection, not "Shader not found."
    const char* const needsCurrent[] = {"save a.yvm",
                                        "key",
                                        "copy X",
                                        "rename X",
                                        "setshader P",
                                        "setvalue fA 1",
                                        "previewtype color",
                                        "previewcolor (1,0,0)",
                                        "previewtexture Wood",
                                        "previewres 16",
                                        "previewupdate",
                                        "ior 1",
                                        "ambient true",
                                        "glowcolor (1,1,1)",
                                        "glowintensity 1",
                                        "mediadistance 1",
                                        "mediarrange 1",
                                        "mediajitter 1",
                                        "mediamaxaa 1",
                                        "mediaaathr 1",
                                        "mediadensity 1",
                                        "subenable true",
                                        "subreflectance (1,1,1)",
                                        "subtrans 1",
                                        "subanisotropy 1",
                                        "submaxerror 1"};
    std::vector<WordRow> rows;
    for (const char* line : needsCurrent)
        rows.push_back({none, std::string("materials.") + line, false, "No material is selected.", false, {}});
    // Refusals come first, then the successes. The flag after the answer text is true for
    // successful words that load, create or change a material, and false for save, select,
    // setmode, previewupdateall and every refusal. Some rows pin down the parsing: "Rough" without
    // its type letter matches no input, "bShiny 2.0" is not taken as a bool, "TEXTURE" is accepted
    // in capitals, and a preview resolution of 100 is refused where 256 passes.
    const std::vector<WordRow> more = {
        {none, "materials.", false, "Symbol or String parameter missing", false, {}},
        {none, "materials.load", false, "Filename missing.", false, {}},
        {none,
         "materials.load \"" + Path("none.yvm") + "\"",
         false,
         "The material file couldn't not be open.",
         false,
         {}},
        {none, "materials.load \"" + Path("junk.yvm") + "\"", false, "Incorrect file type.", false, {}},
        {none, "materials.create", false, "Material name missing.", false, {}},
        {none, "materials.select", false, "Material name missing.", false, {}},
        {none, "materials.select Nothing", false, "Material was not found.", false, {}},
        {none,
         "materials.select Lens",
         false,
         "Material resource is not a material resource - possible name conflict.",
         false,
         {}},
        {none, "materials.setmode", false, "Mode name missing.", false, {}},
        {none, "materials.setmode top", false, "Invalid mode name.", false, {}},
        {none, "materials.setmode GI", true, "Success", false, {}},
        {none, "materials.bogus", false, kNotProcessed, false, {}},
        {none, "materials.previewupdateall", true, "Success", false, {}},
        {gold, "materials.save", false, "Filename missing.", false, {}},
        {gold,
         "materials.save \"" + Path("no/such/a.yvm") + "\"",
         false,
         "The material file couldn't not be open.",
         false,
         {}},
        {gold, "materials.copy", false, "New material name missing.", false, {}},
        {gold, "materials.rename", false, "New name missing.", false, {}},
        {gold, "materials.setshader", false, "Shader name missing.", false, {}},
        {gold, "materials.setshader Nothing", false, "Shader not found.", false, {}},
        {gold,
         "materials.setshader Wood",
         false,
         "Shader resource is not a shader resource - possible name conflict.",
         false,
         {}},
        {gold, "materials.setvalue", false, "Value name missing.", false, {}},
        {bound, "materials.setvalue Rough 1", false, "No input with that name has been found.", false, {}},
        {bound, "materials.setvalue bShiny 2.0", false, "Bool value expected.", false, {}},
        {bound, "materials.setvalue nCount x", false, "Int value expected.", false, {}},
        {bound, "materials.setvalue fRough x", false, "Float value expected.", false, {}},
        {bound, "materials.setvalue cTint x", false, "Color value expected.", false, {}},
        {bound, "materials.setvalue vAxis x", false, "Vector value expected.", false, {}},
        {bound, "materials.setvalue tMap", false, "Texture name expected.", false, {}},
        {bound, "materials.setvalue tMap Oak", false, "Texture not found.", false, {}},
        {bound,
         "materials.setvalue tMap Plastic",
         false,
         "Texture resource is not a texture resource - possible name conflict.",
         false,
         {}},
        {gold, "materials.previewtype", false, "Preview type missing.", false, {}},
        {gold, "materials.previewtype pattern", false, "Invalid preview type.", false, {}},
        {gold, "materials.previewcolor x", false, "Color value expected.", false, {}},
        {gold, "materials.previewtexture", false, "Texture name missing.", false, {}},
        {gold, "materials.previewtexture Oak", false, "Texture not found.", false, {}},
        {gold, "materials.previewres x", false, "Preview resolution integer value expected.", false, {}},
        {gold, "materials.previewres 100", false, "Preview resolution is invalid.", false, {}},
        {gold, "materials.ior x", false, "Float value expected.", false, {}},
        {gold, "materials.ambient x", false, "Bool value expected.", false, {}},
        {gold, "materials.glowcolor x", false, "Color value expected.", false, {}},
        {gold, "materials.mediamaxaa x", false, "Int value expected.", false, {}},

        {none, "materials.create Gold", true, "Success", true, {}},
        {gold, "materials.copy Brass", true, "Success", true, {}},
        {gold, "materials.rename Brass", true, "Success", true, {}},
        {gold, "materials.setshader Plastic", true, "Success", true, {}},
        {bound, "materials.setvalue bShiny true", true, "Success", true, {}},
        {bound, "materials.setvalue nCount 3", true, "Success", true, {}},
        {bound, "materials.setvalue fRough 0.5", true, "Success", true, {}},
        {bound, "materials.setvalue cTint (1, 0, 0)", true, "Success", true, {}},
        {bound, "materials.setvalue vAxis (0, 1, 0)", true, "Success", true, {}},
        {bound, "materials.setvalue tMap Wood", true, "Success", true, {}},
        {gold, "materials.previewtype TEXTURE", true, "Success", true, {}},
        {gold, "materials.previewcolor (1, 0, 0)", true, "Success", true, {}},
        {gold, "materials.previewtexture Wood", true, "Success", true, {}},
        {gold, "materials.previewres 256", true, "Success", true, {}},
        {gold, "materials.ior 1.5", true, "Success", true, {}},
        {gold, "materials.ambient false", true, "Success", true, {}},
        {gold, "materials.glowcolor (0, 1, 0)", true, "Success", true, {}},
        {gold, "materials.glowintensity 2", true, "Success", true, {}},
        {gold, "materials.mediadistance 2", true, "Success", true, {}},
        {gold, "materials.mediarrange 2", true, "Success", true, {}},
        {gold, "materials.mediajitter 2", true, "Success", true, {}},
        {gold, "materials.mediamaxaa 8", true, "Success", true, {}},
        {gold, "materials.mediaaathr 2", true, "Success", true, {}},
        {gold, "materials.mediadensity 2", true, "Success", true, {}},
        {gold, "materials.subenable true", true, "Success", true, {}},
        {gold, "materials.subreflectance (0, 0, 1)", true, "Success", true, {}},
        {gold, "materials.subtrans 2", true, "Success", true, {}},
        {gold, "materials.subanisotropy 2", true, "Success", true, {}},
        {gold, "materials.submaxerror 2", true, "Success", true, {}},
        {gold, "materials.save \"" + file + "\"", true, "Success", false, {}},
        {none, "materials.load \"" + file + "\"", true, "Success", true, {}},
        {gold, "materials.select Gold", true, "Success", false, {}},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    Check(rows);
}

// Follows one material from the words into its data, through a file and back. The media mode
// writes to slot 2, and the saved bytes must come out the same when the file is loaded and written
// again.
TEST_F(MaterialCommandsTest, ValuesGoToTheModesSlotAndFilesRoundTrip) {
    // The mode is set before the shader and the values, because it decides which slot they go to.
    RunAll({"materials.setmode media", "materials.create Gold", "materials.setshader Plastic",
            "materials.setvalue fRough 2.75", "materials.setvalue tMap Wood", "materials.ior 1.33"});
    QorMaterialData* data = Current()->GetData();
    // Slot 1 still has no shader, so setshader touched the slot of the mode and did not bind
    // Plastic everywhere.
    EXPECT_EQ(data->GetShaderId(1), -1);
    // Binding Plastic gives the slot one value for each of its six inputs. This is an assertion
    // that stops the test, since the lines below index up to 5.
    ASSERT_EQ(data->GetInputCount(2), 6);
    EXPECT_EQ(data->GetInput(2, 2)->floatValue, 2.75);
    // Setting a float input fills the integer field too, by truncation: 2.75 gives 2, where
    // rounding would give 3.
    EXPECT_EQ(data->GetInput(2, 2)->intValue, 2);
    EXPECT_NE(data->GetInput(2, 5)->textureId, -1);
    const std::string first = Path("first.yvm");
    RunAll({"materials.save \"" + first + "\"", "materials.load \"" + first + "\""});
    // Fetched again because the load made a new material current; the older pointer still refers
    // to the one that was saved.
    QorMaterialData* loaded = Current()->GetData();
    EXPECT_EQ(loaded->ior, 1.33);
    EXPECT_EQ(loaded->GetInput(2, 2)->floatValue, 2.75);
    EXPECT_EQ(loaded->GetInput(2, 5)->textureId, -1); // texture ids of another scene are dropped
    const std::vector<uint8_t> bytes = vantor_test::ReadBytes(first);
    // A material outside the resource manager, filled straight from the bytes, so this comparison
    // tests the file code without the command words.
    QorMaterial alone;
    ASSERT_TRUE(QorShadingFiles::Load(alone, bytes.data(), bytes.size(), QorShadingFiles::kMaterialMagic,
                                      QOR_CHUNK_MATERIAL_RESOURCE));
    EXPECT_EQ(QorShadingFiles::Image(alone, QorShadingFiles::kMaterialMagic), bytes);
}

// The views rebuild a material's look only when its display image is marked changed: every preview
// word that succeeds marks it, as the material page does; a failed or tested word leaves it.
TEST_F(MaterialCommandsTest, PreviewWordsMarkTheViewsMaterialCache) {
    // With test set, the line goes through a test run instead of being carried out; marked says
    // whether the display image must be flagged as changed afterwards.
    struct Case {
        const char* line;
        bool test;
        bool marked;
    };
    // The order matters for the checks after the loop, which look at what the successful rows left
    // behind. The tested and refused rows come last, so they would spoil those values if they
    // stored anything.
    const Case cases[] = {
        {"materials.previewtype texture", false, true}, {"materials.previewcolor (0, 0, 1)", false, true},
        {"materials.previewtexture Wood", false, true}, {"materials.previewres 16", false, true},
        {"materials.previewupdate", false, true},       {"materials.previewcolor (0, 0, 1)", true, false},
        {"materials.previewres 100", false, false},     {"materials.previewtype pattern", false, false},
    };
    RunAll({"materials.create Gold"});
    // The reference can be kept for the whole loop because no row creates, loads or selects
    // another material.
    QorMaterialData& data = *Current()->GetData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared before each row, or the mark left by an earlier word would hide one that fails
        // to set it.
        data.displayImageChanged = 0;
        // A test run must succeed and still leave the mark at 0. The answer of a real run is not
        // checked here, since the table mixes accepted and refused lines.
        if (c.test)
            EXPECT_TRUE(Test(c.line).done);
        else
            Run(c.line);
        EXPECT_EQ(data.displayImageChanged, c.marked ? 1 : 0);
    }
    EXPECT_EQ(data.displayType, 1);
    EXPECT_EQ(data.displayColor.b, 1.0f);
    // The resolution is stored as a code and not in pixels: "previewres 16" leaves 0, and the
    // refused 100 has not replaced it.
    EXPECT_EQ(data.displayResolution, 0);
}

// Feeds a hundred damaged copies of a good file to the load word. A damaged file may still load,
// so the test does not demand a refusal; it demands that the number of materials agrees with the
// answers given.
TEST_F(MaterialCommandsTest, DamagedFilesAddNothing) {
    RunAll({"materials.create Gold", "materials.setshader Plastic", "materials.save \"" + Path("good.yvm") + "\""});
    // The good bytes stay in memory and every round starts from a fresh copy, so damage does not
    // build up from round to round.
    const std::vector<uint8_t> good = vantor_test::ReadBytes(Path("good.yvm"));
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 random(35);
    // Counted after Gold was created, so the material that supplied the file is already included.
    const int32_t before = global.GetResourceManager().GetCount(QorResource::kMaterial, false);
    int32_t loaded = 0;
    for (int round = 0; round < 100; ++round) {
        std::vector<uint8_t> damaged = good;
        // Rounds 0, 3, 6 and so on cut the file short. The remainder lies between 0 and the size
        // less one, so the copy is always shorter and can even be empty. The other rounds keep the
        // length and overwrite four bytes at random places, which may coincide or receive the
        // value they already had.
        if (round % 3 == 0)
            damaged.resize(random() % damaged.size());
        else
            for (int i = 0; i < 4; ++i)
                damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        ASSERT_TRUE(vantor_test::WriteBytes(Path("bad.yvm"), damaged));
        // Some damage lands where the loader cannot notice it, for instance in a plain value, so
        // successes are counted instead of being treated as errors.
        if (Run("materials.load \"" + Path("bad.yvm") + "\"").done)
            ++loaded;
    }
    // Each accepted load adds exactly one material and each refused one adds none, so a half-read
    // material left in the manager would make the count too high.
    EXPECT_EQ(global.GetResourceManager().GetCount(QorResource::kMaterial, false), before + loaded);
}

} // namespace
