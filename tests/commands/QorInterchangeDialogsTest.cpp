/*
 * Installs a recorder in place of the interchange dialogs and runs import and export lines through
 * the command fixture. Each line that asks for a dialog leaves a word number in the recorder's
 * list, and the tests compare that list with the number they expect. Scene node count and the file
 * system show that nothing was imported or exported alongside. The recorder must be installed
 * before a line runs and taken out before it is destroyed.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorInterchangeDialogs.h"
#include "scene/QorWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;

// Records the dialogs the words ask for instead of showing them.
class RecordingDialogs : public QorInterchangeDialogs {
public:
    void RunImportDialog(int32_t word) override { opened.push_back(word); }
    // The import entry receives its word number, but the two export entries take no argument, so
    // fixed numbers go into the same list and one comparison covers every word.
    void RunExportASEDialog() override { opened.push_back(77); }
    void RunExportPOVDialog() override { opened.push_back(76); }
    std::vector<int32_t> opened;
};

class QorInterchangeDialogsTest : public CommandsFixture {
protected:
    QorInterchangeDialogsTest() : previous_(QorInterchangeDialogs::Install(&dialogs)) {}
    // The destructor body runs before the members are destroyed, so the earlier dialogs are back
    // in place while the recorder still exists.
    ~QorInterchangeDialogsTest() override { QorInterchangeDialogs::Install(previous_); }

    RecordingDialogs dialogs;

private:
    QorInterchangeDialogs* previous_;
};

// "-dialog" opens the word's dialog and succeeds; a "-file" name and the options stay unused.
TEST_F(QorInterchangeDialogsTest, DialogFormOpensTheDialog) {
    const std::string path = Path("tri.obj");
    // A real triangle file: an import that ran despite "-dialog" would have something to load and
    // would raise the node count compared after the loop.
    std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const int32_t nodes = global.GetWorld()->GetNodeCount(true);
    const struct {
        std::string line;
        int32_t word;
    } rows[] = {
        {"import3ds -dialog", 69},
        {"importase -dialog", 70},
        {"importraw -dialog -file \"" + path + "\"", 71},
        {"importobj -file \"" + path + "\" -dialog -scale 2 -noweld", 72},
        {"importstl -dialog", 73},
        {"importx -dialog", 74},
        {"exportase -dialog -file \"" + Path("never.ase") + "\"", 77},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        dialogs.opened.clear();
        const commands_test::Outcome outcome = Run(row.line);
        EXPECT_TRUE(outcome.done) << outcome.text;
        EXPECT_EQ(dialogs.opened, std::vector<int32_t>{row.word});
    }
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
    EXPECT_FALSE(std::filesystem::exists(Path("never.ase")));

    // A test run, or a line with a fault, opens nothing.
    dialogs.opened.clear();
    EXPECT_TRUE(Test("importase -dialog").done);
    EXPECT_EQ(Run("importx -dialog -bogus").text, "Unknown parameter.");
    EXPECT_EQ(Run("importobj -dialog -scale").text, "Scale missing.");
    EXPECT_TRUE(dialogs.opened.empty());
}

// "exportpov" reads nothing after the word, so no option can fail it, and it opens its dialog in
// a test run too.
TEST_F(QorInterchangeDialogsTest, ExportPovOpensItsDialogWhateverFollows) {
    for (const char* line : {"exportpov", "exportpov -dialog", "exportpov -bogus 12 \"x\"", "exportpov -file"}) {
        SCOPED_TRACE(line);
        dialogs.opened.clear();
        const commands_test::Outcome outcome = Run(line);
        EXPECT_TRUE(outcome.done) << outcome.text;
        EXPECT_EQ(dialogs.opened, std::vector<int32_t>{76});
        // The real run has already left a 76, so without this clear the test run would leave two
        // entries.
        dialogs.opened.clear();
        EXPECT_TRUE(Test(line).done);
        EXPECT_EQ(dialogs.opened, std::vector<int32_t>{76});
    }
}

TEST_F(QorInterchangeDialogsTest, WithoutAFactoryTheDialogFormStillSucceeds) {
    QorInterchangeDialogs::Install(nullptr);
    EXPECT_TRUE(Run("importraw -dialog").done);
    EXPECT_TRUE(Run("exportase -dialog").done);
    EXPECT_TRUE(Run("exportpov -dialog").done);
}

} // namespace
