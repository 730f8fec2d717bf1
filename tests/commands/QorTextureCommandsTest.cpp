// The "textures." words: every answer in one table, the current texture's life, the texture file
// round trip, types and filters, test runs and damaged texture files.

#include "commands/QorTextureCommands.h"
#include "commands/WordTableTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureFilter.h"
#include "textures/QorTextureRegistry.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace commands_test;

// Runs "textures." script lines through the shared word-table fixture and checks the reply, the
// announced messages and the resulting texture. Most of these words act on a current texture held
// by the texture commands, so a test normally creates one before trying anything else. The answers
// are held in one table, while the later tests look at the texture objects, the files on disk and
// the preview marks. The fixture supplies a material called Gold and a file of junk text for the
// refusals. Its Restore must also reset the texture commands, or a texture chosen earlier would
// stay current.
class TextureCommandsTest : public WordTableFixture {
protected:
    TextureCommandsTest() {
        // A resource that is no texture but can be found by name. "textures.select Gold" needs it
        // to reach the name conflict answer instead of "Texture was not found."
        global.GetResourceManager().Add(new QorResource(QorResource::kMaterial, "Gold", nullptr, -1, nullptr));
        // Thirteen bytes of plain text. The file exists and can be opened, so loading it gets as
        // far as the type check, while none.yvt is not written and fails at opening.
        const std::string junk = "NOPE and more";
        EXPECT_TRUE(vantor_test::WriteBytes(Path("junk.yvt"), std::vector<uint8_t>(junk.begin(), junk.end())));
        // Drops the messages recorded during set-up, so that a test sees only those of its own
        // lines.
        listener->messages.clear();
    }
    // The base reset runs first, then the texture commands forget their own state, which includes
    // the current texture.
    void Restore() override {
        WordTableFixture::Restore();
        handlers.GetTextureCommands().ResetState();
    }
    QorTexture* Current() { return handlers.GetTextureCommands().GetCurrent(); }
    // Lets a test tell a load that added a texture from a refused one that must leave none behind.
    int TextureCount() const { return global.GetResourceManager().GetCount(QorResource::kTexture, false); }
};

TEST_F(TextureCommandsTest, EveryAnswer) {
    // Rows with these empty set-up lines run the word with no current texture. Rows with wood
    // create one first, so the same word gets past the selection check and shows its next answer:
    // a bare "textures.save" gives "No texture is selected." in the first case and "Filename
    // missing." in the second.
    const std::vector<std::string> none;
    const std::vector<std::string> wood = {"textures.create Wood"};
    // Shared by two rows: the save row writes this file and the load row after it reads it. The
    // load row has no set-up of its own, so it must stay below the save row.
    const std::string file = Path("wood.yvt");
    // Case is ignored in the command, as in TEXTURES.CREATE, and in the filter word GAUSSIAN, but
    // not in the type word: 2DBitmap is unknown although 2dbitmap is a type. A bare number such as
    // 2 is not taken as a type word at all, so it gets "Texture type expected." and not the
    // unknown type answer.
    Check({
        {none, "textures.", false, "Symbol or String parameter missing", false, {}},
        {none, "textures.save a.yvt", false, "No texture is selected.", false, {}},
        {none, "textures.save", false, "No texture is selected.", false, {}},
        {none, "textures.key", false, "No texture is selected.", false, {}},
        {none, "textures.rename", false, "No texture is selected.", false, {}},
        {none, "textures.type \"2dramp\"", false, "No texture is selected.", false, {}},
        {none, "textures.filter box", false, "No texture is selected.", false, {}},
        {none, "textures.filtersize 1", false, "No texture is selected.", false, {}},
        {none, "textures.setvalue width 1", false, "No texture is selected.", false, {}},
        {none, "textures.load", false, "Filename missing.", false, {}},
        {none, "textures.load \"" + Path("none.yvt") + "\"", false, "The texture file couln't not be open.", false, {}},
        {none, "textures.load \"" + Path("junk.yvt") + "\"", false, "Incorrect file type.", false, {}},
        {none, "textures.create", false, "Texture name missing.", false, {}},
        {none, "textures.copy", false, "To be implemented.", false, {}},
        {none, "textures.select", false, "Texture name missing.", false, {}},
        {none, "textures.select Nothing", false, "Texture was not found.", false, {}},
        {none,
         "textures.select Gold",
         false,
         "Texture resource is not a texture resource - possible name conflict.",
         false,
         {}},
        {none, "textures.bogus", false, kNotProcessed, false, {}},

        {wood, "textures.save", false, "Filename missing.", false, {}},
        {wood,
         "textures.save \"" + Path("no/such/folder/a.yvt") + "\"",
         false,
         "The texture file couldn't not be open.",
         false,
         {}},
        {wood, "textures.rename", false, "New texture name missing.", false, {}},
        {wood, "textures.type", false, "Texture type expected.", false, {}},
        {wood, "textures.type 2dramp", true, "Success", true, {ANIM}},
        {wood, "textures.type 2", false, "Texture type expected.", false, {}},
        {wood, "textures.type 2DBitmap", false, "Unknown texure type.", false, {}},
        {wood, "textures.type \"2DBitmap\"", false, "Unknown texure type.", false, {}},
        {wood, "textures.type tile", false, "Unknown texure type.", false, {}},
        {wood, "textures.filter", false, "Filter type expected.", false, {}},
        {wood, "textures.filter tile", false, "Filter type expected.", false, {}},
        {wood, "textures.filtersize big", false, "Float value expected.", false, {}},

        {none, "textures.create Wood", true, "Success", true, {}},
        {none, "TEXTURES.CREATE Wood", true, "Success", true, {}},
        {wood, "textures.rename Oak", true, "Success", true, {}},
        {wood, "textures.type \"3dwood\"", true, "Success", true, {ANIM}},
        {wood, "textures.filter GAUSSIAN", true, "Success", true, {}},
        {wood, "textures.filtersize 0.5", true, "Success", true, {}},
        // The texture and its definition tell the animation bar themselves.
        {wood, "textures.key", true, "Success", true, {ANIM, ANIM, ANIM}},
        {wood, "textures.save \"" + file + "\"", true, "Success", false, {}},
        {none, "textures.LOAD \"" + file + "\"", true, "Success", true, {ANIM}},
        {wood, "textures.select Wood", true, "Success", false, {}},
    });
}

// The type words begin with digits and are typed as the command reference shows them, unquoted.
TEST_F(TextureCommandsTest, EveryTypeWordWorksUnquoted) {
    RunAll({"textures.create Wood"});
    int words = 0;
    // The registry is walked by index until it returns null, so a newly registered type is tested
    // without touching this loop.
    for (int i = 0; const QorTextureTypeDescriptor* type = QorTextureRegistry::GetBuiltInType(i); ++i) {
        const std::string word = type->GetScriptWord();
        // Types without a script word cannot be named in a script line, so they are passed over
        // and not counted.
        if (word.empty())
            continue;
        SCOPED_TRACE(word);
        // From another type each time, so that every word visibly changes the definition.
        RunAll({Current()->GetDefinition()->GetTypeId() == 0x113 ? "textures.type 3dwood" : "textures.type 3dmarble"});
        const Outcome outcome = Run("textures.type " + word);
        EXPECT_TRUE(outcome.done) << outcome.text;
        ASSERT_NE(Current()->GetDefinition(), nullptr);
        // Compares against the registry's own id, so a word that succeeds but picks a different
        // type is still caught.
        EXPECT_EQ(Current()->GetDefinition()->GetTypeId(), type->GetTypeId());
        ++words;
    }
    // Without the count, an empty or shortened registry would let the loop pass having tested
    // little. The number matches the sixteen words listed in TypesAndFilters and must change when
    // a type with a script word is added or removed.
    EXPECT_EQ(words, 16);
}

TEST_F(TextureCommandsTest, SaveAndLoadGiveASecondTexture) {
    const std::string file = Path("oak.yvt");
    RunAll({"textures.create Oak", "textures.filter quartic", "textures.save \"" + file + "\""});
    // Kept across the load to show that loading makes a new texture and does not refill the
    // current one.
    QorTexture* first = Current();
    ASSERT_NE(first, nullptr);
    RunAll({"textures.load \"" + file + "\""});
    QorTexture* second = Current();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The loaded texture gets an id of its own, even though its file was saved from a texture that
    // is still in the scene.
    EXPECT_NE(second->GetId(), first->GetId());
    // The name comes back unchanged although the first texture is still called Oak, so two
    // textures may share a name.
    EXPECT_EQ(second->GetName().ToStdString(), "Oak");
    EXPECT_EQ(second->GetFilter()->GetFilterType(), QorTextureFilter::kQuartic);
    EXPECT_EQ(TextureCount(), 2);
}

TEST_F(TextureCommandsTest, TypesAndFilters) {
    RunAll({"textures.create Wood"});
    ASSERT_NE(Current()->GetDefinition(), nullptr);
    // The type a texture has straight after "textures.create", before any type word is used.
    EXPECT_EQ(Current()->GetDefinition()->GetTypeId(), 0x100);
    RunAll({"textures.type \"3dmarble\""});
    EXPECT_EQ(Current()->GetDefinition()->GetTypeId(), 0x113);
    // The words are quoted here, while EveryTypeWordWorksUnquoted passes them bare. Both spellings
    // must be accepted.
    for (const char* word :
         {"2dbitmap", "2dramp", "2dwaves", "2dnoise", "2dchecker", "colormap", "turbulence", "3dnoise", "3dchecker",
          "3dwood", "3dmarble", "3dgranite", "2dheightmap", "2dhdr", "2dexr", "2dmovie"}) {
        EXPECT_TRUE(Run(std::string("textures.type \"") + word + "\"").done) << word;
    }
    // Filter types are expected to be numbered in the order of the words: off is 0, box 1,
    // quadratic 2, quartic 3 and gaussian 4. Reordering either the list or the enumeration breaks
    // the match.
    int32_t type = 0;
    for (const char* word : {"off", "box", "quadratic", "quartic", "gaussian"}) {
        RunAll({std::string("textures.filter ") + word});
        EXPECT_EQ(Current()->GetFilter()->GetFilterType(), type++) << word;
    }
    // A negative size is stored as given, neither refused nor limited to zero.
    RunAll({"textures.filtersize -3"});
    EXPECT_EQ(Current()->GetFilter()->GetSize(), -3.0);
    // None of the words above, from create to filtersize, leaves an undo step.
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
}

TEST_F(TextureCommandsTest, TheCurrentTextureGoesWithTheScene) {
    // First way to lose the current texture: "new" replaces the scene, and the rename that follows
    // has nothing to work on.
    RunAll({"textures.create Wood", "new"});
    EXPECT_EQ(Run("textures.rename X").text, "No texture is selected.");

    RunAll({"textures.create Wood"});
    // Second way: the texture object still exists, but once hidden it no longer counts as
    // selected.
    Current()->SetHidden(true);
    EXPECT_EQ(Run("textures.rename X").text, "No texture is selected.");

    // Third way: Oak is current when the script starts, yet the script's own first line must not
    // reach it. No resource called Ash may appear, and nothing is current afterwards.
    RunAll({"textures.create Oak"});
    const std::string path = Path("start.txt");
    const std::string script = "textures.rename Ash;\n";
    ASSERT_TRUE(vantor_test::WriteBytes(path, std::vector<uint8_t>(script.begin(), script.end())));
    Run("runscript -file \"" + path + "\"");
    EXPECT_EQ(global.GetResourceManager().FindByName("Ash", false), nullptr);
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(TextureCommandsTest, TestRunsChangeNothing) {
    const std::string file = Path("t.yvt");
    RunAll({"textures.create Wood", "textures.save \"" + file + "\""});
    // The scene's bytes and the current texture are noted after the set-up and compared after all
    // the test runs, so a change made by any one of them shows.
    const std::vector<uint8_t> before = Scene();
    QorTexture* current = Current();
    listener->messages.clear();
    // Each of these would succeed if really run, so a test run must report success too. The load
    // has a real file to look at, because the set-up saved it.
    for (const std::string& line :
         {std::string("textures.load \"") + file + "\"", std::string("textures.save \"") + Path("u.yvt") + "\"",
          std::string("textures.key"), std::string("textures.create Oak"), std::string("textures.select Wood"),
          std::string("textures.rename Oak"), std::string("textures.type \"2dramp\""),
          std::string("textures.filter off"), std::string("textures.filtersize 2")}) {
        EXPECT_TRUE(Test(line).done) << line;
    }
    // A result of -1 means that the two byte sequences do not differ anywhere.
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    EXPECT_EQ(Current(), current);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});
    // The save word was only tested, so no file may have been written. Reading the path therefore
    // has to give no bytes.
    EXPECT_TRUE(vantor_test::ReadBytes(Path("u.yvt")).empty());
    EXPECT_TRUE(Test("textures.type \"2dhdr\"").done);
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
}

TEST_F(TextureCommandsTest, DamagedFilesAreRefusedOrRead) {
    const std::string file = Path("good.yvt");
    RunAll({"textures.create Wood", "textures.type \"2dchecker\"", "textures.save \"" + file + "\""});
    const std::vector<uint8_t> good = vantor_test::ReadBytes(file);
    // Stops the test if the save produced next to nothing, since the rounds below would then
    // damage an empty file and prove little.
    ASSERT_GT(good.size(), 8u);
    // The fixed seed makes every run produce the same 200 damaged files, so a failing round number
    // can be reproduced.
    std::mt19937 random(20261212);
    const std::string damagedPath = Path("damaged.yvt");
    for (int round = 0; round < 200; ++round) {
        // Each round starts from the good bytes again, so damage does not pile up from one round
        // to the next.
        std::vector<uint8_t> damaged = good;
        chunk_test::Damage(damaged, random);
        ASSERT_TRUE(vantor_test::WriteBytes(damagedPath, damaged));
        // Counted anew in each round, because a damaged file that still loads adds a texture that
        // stays.
        const int before = TextureCount();
        const Outcome outcome = Run("textures.load \"" + damagedPath + "\"");
        // Damage may hit bytes that do not stop the load, so success is accepted without further
        // checks. A refusal must give the file type answer and leave no half-read texture in the
        // resource manager.
        if (!outcome.done) {
            EXPECT_EQ(outcome.text, "Incorrect file type.") << round;
            EXPECT_EQ(TextureCount(), before) << round;
        }
    }
}

} // namespace

// The thumbnail grid and the open editor draw a texture again only when its preview is marked.
TEST_F(TextureCommandsTest, WordsThatChangeTheLookMarkThePreviewAndTestRunsOrRefusalsDoNot) {
    // The rows below run in order on this one texture. It starts as a checker so that the first
    // row, 2dramp, is a real change, and the second row brings the checker back before "widthu" is
    // set.
    RunAll({"textures.create Board", "textures.type 2dchecker"});
    struct Case {
        const char* line;
        // True for a test run, which must leave the preview alone even when the same word would
        // mark it in a real run.
        bool test;
        bool marks;
    };
    // The same value word appears in three forms: widthu 0.25 is run and marks, 0.5 is only tested
    // and does not, and 7 is run but must not mark. Rename is a real run as well, but a name does
    // not alter the picture.
    const Case cases[] = {
        {"textures.type 2dramp", false, true},          {"textures.type 2dchecker", false, true},
        {"textures.filter box", false, true},           {"textures.filtersize 2", false, true},
        {"textures.setvalue widthu 0.25", false, true}, {"textures.type 2dramp", true, false},
        {"textures.filter gaussian", true, false},      {"textures.setvalue widthu 0.5", true, false},
        {"textures.setvalue widthu 7", false, false},   {"textures.type nosuchtype", false, false},
        {"textures.rename Plank", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QorTexture* texture = Current();
        ASSERT_NE(texture, nullptr);
        // Declares the preview up to date for the mark count just read. Without this step a mark
        // left by the previous row would make the next one look changed.
        ASSERT_TRUE(texture->SetPreviewCurrentIf(texture->GetPreviewMarks()));
        const uint32_t marks = texture->GetPreviewMarks();
        if (c.test)
            Test(c.line);
        else
            Run(c.line);
        // The state and the counter are checked separately: the state says the preview is out of
        // date, and the counter must have moved on as well, so that a drawing begun at the old
        // count can be told from a current one.
        EXPECT_EQ(texture->GetPreviewState() == QorTexture::kPreviewChanged, c.marks);
        EXPECT_EQ(texture->GetPreviewMarks() != marks, c.marks);
    }
}
