// The scene file words: new, open, save, saveas and runscript, their messages, confirmations,
// dialogs and failures, and the scene file they write.

#include "commands/CommandsTestSupport.h"
#include "core/QorSceneFile.h"
#include "render/QorPhotonMaps.h"
#include "platform/QorFile.h"
#include "support/ReadOnlyFolder.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

using commands_test::CommandsFixture;
using commands_test::Listener;

// Reads a little-endian number whatever the host's byte order: 01 02 00 00 gives 513. The casts
// come before the shifts because a byte would otherwise be promoted to a signed int, which a shift
// by 24 can overflow. The caller makes sure four bytes are there.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The ids from the first message with the id on, as many as expected holds.
std::vector<int32_t> IdsFrom(const Listener& listener, int32_t first, size_t count) {
    const std::vector<int32_t> ids = listener.Ids();
    for (size_t i = 0; i < ids.size(); ++i) {
        // The end is cut to the log's size, so a log that stops early gives a shorter list, which
        // then differs from the expected one instead of being read past its end.
        if (ids[i] == first)
            return std::vector<int32_t>(ids.begin() + i, ids.begin() + std::min(ids.size(), i + count));
    }
    return {};
}

// Returns the first message with the id and, unless the text is empty, with exactly that text;
// null when there is none. The pointer goes into the listener's own list, so it is not to be used
// after Forget or after another command has run.
const Listener::Message* FindMessage(const Listener& listener, int32_t id, const std::string& text = "") {
    for (const Listener::Message& m : listener.messages) {
        if (m.id == id && (text.empty() || m.text == text))
            return &m;
    }
    return nullptr;
}

// The tests share a pattern: Forget drops what the setup recorded, the command runs, and then
// either the recorded messages or ExpectUntouched tell what it did.
class FileCommandsTest : public CommandsFixture {
protected:
    // A scene with a node of each kind the create words make now, saved under a name.
    std::string SaveBuiltScene(const std::string& name = "scene.yvf") {
        // The failures here are EXPECTs because an ASSERT returns nothing, which a function that
        // returns a string does not allow.
        for (const char* line :
             {"create polyPlane", "create polyCube", "create polyCone", "create polyCylinder", "create polySphere",
              "create polyTorus", "create polyTeapot", "create nurbsPlane", "create nurbsCube", "create nurbsCone",
              "create nurbsCylinder", "create nurbsSphere", "create nurbsTorus", "create nurbsTeapot", "create rawCube",
              "create curves", "create lightSpot", "create lightPoint", "create camera Cam"})
            EXPECT_TRUE(Run(line).done) << line;
        const std::string path = Path(name);
        EXPECT_TRUE(Run("saveas -file \"" + path + "\"").done);
        return path;
    }
    // Nothing changed: the scene, its name, the window and the bus (but the manager's status).
    void ExpectUntouched(const std::vector<uint8_t>& scene, const std::string& name) {
        // FirstDifference answers -1 when the two saves are alike, otherwise it names a position,
        // which is more use in a failure than two unequal arrays.
        EXPECT_EQ(engine_test::FirstDifference(Scene(), scene), -1);
        EXPECT_EQ(ScenePath(), name);
        // This holds only if Forget was called after the last command that set a title, such as
        // the saveas in SaveBuiltScene.
        EXPECT_TRUE(window.titles.empty());
        for (const Listener::Message& m : listener->messages)
            EXPECT_TRUE(m.id == QOR_MESSAGE_STATUS_INFO || m.id == QOR_MESSAGE_STATUS_STATUS) << std::hex << m.id;
    }
    // The prompts are not cleared here. Tests that count questions or file dialogs have to compare
    // with the number there was before, or index past the earlier ones.
    void Forget() {
        listener->messages.clear();
        window.titles.clear();
        window.menuChanges.clear();
    }
};

TEST_F(FileCommandsTest, NewResetsToTheDefaultSceneWithItsMessagesInOrder) {
    ASSERT_TRUE(Run("create polyPlane").done);
    // The name is set by hand so that its clearing can be seen; a scene that had no name would
    // pass without the reset doing anything.
    global.GetEditingState()->SetScenePath("old.yvf");
    Forget();
    ASSERT_TRUE(Run("new").done);

    EXPECT_EQ(global.GetWorld()->FindNodeByName("Poly Plane 1", false), nullptr);
    EXPECT_NE(global.GetWorld()->FindNodeByName("Default Camera", false), nullptr);
    EXPECT_EQ(ScenePath(), "");
    // The refresh must come first and the status fields after it, in this order with nothing in
    // between, since IdsFrom takes a run of consecutive messages.
    const std::vector<int32_t> expected = {QOR_MESSAGE_UI_REFRESH,   QOR_MESSAGE_STATUS_INFO,  QOR_MESSAGE_STATUS_XYZ,
                                           QOR_MESSAGE_STATUS_SCALE, QOR_MESSAGE_STATUS_ANGLE, QOR_MESSAGE_STATUS_TOOL};
    EXPECT_EQ(IdsFrom(*listener, QOR_MESSAGE_UI_REFRESH, expected.size()), expected);
    EXPECT_NE(FindMessage(*listener, QOR_MESSAGE_STATUS_INFO, "Reseted."), nullptr);
    EXPECT_EQ(FindMessage(*listener, QOR_MESSAGE_UI_REFRESH)->param, 255);
    EXPECT_EQ(FindMessage(*listener, QOR_MESSAGE_STATUS_XYZ)->values, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(FindMessage(*listener, QOR_MESSAGE_STATUS_TOOL)->values, std::vector<double>{0.0});
    EXPECT_EQ(window.titles, std::vector<std::string>{"Vantor - Untitled"});
    EXPECT_FALSE(SaveEnabled());
    // The list is compared whole, so the Save entry is changed once and no other menu entry is
    // touched.
    EXPECT_EQ(window.menuChanges, std::vector<int32_t>{QorFileCommands::kSaveMenuId});

    // The sender is the interpreter.
    bool found = false;
    QorEventManager& log = global.GetEventLog();
    // The log is searched from its start, so each refresh it holds must have the interpreter as
    // its source. The flag keeps the test from passing when there was no refresh to look at.
    for (int i = 0; i < log.GetCount(); ++i) {
        const QorEvent event = log.GetEvent(i);
        if (event.GetCode() == QOR_MESSAGE_UI_REFRESH) {
            EXPECT_EQ(event.GetSource().ToStdString(), "QorScriptProcessor");
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(FileCommandsTest, ConfirmationsAskTheirTextAndNoChangesNothing) {
    struct Case {
        const char* line;
        const char* question;
    };
    // The mixed case rows show that words and options are matched without regard to case. The row
    // with the dialog option also shows the order: the question comes first, so after a No the
    // file dialog is not opened.
    const Case cases[] = {
        {"new -confirm", "All your changes will be overwritten. Are you sure ? "},
        {"NEW -CONFIRM", "All your changes will be overwritten. Are you sure ? "},
        {"open -confirm -file \"x.yvf\"", "The scene will be reset. Are you sure ? "},
        {"Open -Confirm -Dialog", "The scene will be reset. Are you sure ? "},
    };
    ASSERT_TRUE(Run("create polyPlane").done);
    for (const Case& c : cases) {
        const std::vector<uint8_t> before = Scene();
        Forget();
        prompts.QueueAnswer(QorPromptAnswer::kNo);
        // The prompt list grows from one case to the next, so each case compares with the count
        // taken just before it.
        const size_t asked = prompts.Messages().size();
        const commands_test::Outcome outcome = Run(c.line);
        // Saying No is a choice, not an error, so the command still counts as done.
        EXPECT_TRUE(outcome.done) << c.line;
        ASSERT_EQ(prompts.Messages().size(), asked + 1) << c.line;
        const QorMessageBoxRequest& request = prompts.Messages().back();
        EXPECT_EQ(request.text, c.question);
        EXPECT_EQ(request.buttons, QorPromptButtons::kYesNo);
        EXPECT_EQ(request.icon, QorPromptIcon::kExclamation);
        EXPECT_TRUE(prompts.FileRequests().empty()) << c.line;
        ExpectUntouched(before, "");
    }
}

TEST_F(FileCommandsTest, OptionsAreCheckedBeforeAnythingHappens) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The first open row names a file that was not made, yet the error is about the option: the
    // whole line is parsed before a file is touched. A number after the file option does not count
    // as a name.
    const Case cases[] = {
        {"new -dialog", "Unknown parameter."},
        {"new 5", "Unknown parameter."},
        {"open -file \"a.yvf\" -bogus", "Unknown parameter."},
        {"open -file", "Filename missing."},
        {"open -file 5", "Filename missing."},
        {"open", "Filename missing."},
        {"open -dialog", "Filename missing."}, // the dialog cancelled
        {"saveas -confirm", "Unknown parameter."},
        {"saveas", "Filename missing."},
        {"runscript -file", "Filename missing."},
        {"runscript -x", "Unknown parameter."},
    };
    ASSERT_TRUE(Run("create polyPlane").done);
    for (const Case& c : cases) {
        const std::vector<uint8_t> before = Scene();
        Forget();
        const commands_test::Outcome outcome = Run(c.line);
        EXPECT_FALSE(outcome.done) << c.line;
        EXPECT_EQ(outcome.text, c.error) << c.line;
        ExpectUntouched(before, "");
    }
}

TEST_F(FileCommandsTest, TestRunsParseAndChangeNothing) {
    // None of the named files exists, so a test run that tried to read one would fail. The last
    // line shows that a repeated option and names without quotes are accepted.
    const char* const lines[] = {
        "new -confirm",           "open -confirm -dialog", "open -file \"nothere.yvf\"",   "saveas -dialog",
        "saveas -file \"x.yvf\"", "runscript -dialog",     "runscript -file \"none.ysl\"", "OPEN -FILE a -FILE b"};
    for (const char* line : lines) {
        const std::vector<uint8_t> before = Scene();
        Forget();
        EXPECT_TRUE(Test(line).done) << line;
        EXPECT_TRUE(prompts.Messages().empty()) << line;
        EXPECT_TRUE(prompts.FileRequests().empty()) << line;
        ExpectUntouched(before, "");
        // Stricter than ExpectUntouched, which lets status messages through: a test run sends no
        // message at all.
        EXPECT_TRUE(listener->messages.empty()) << line;
    }
    EXPECT_EQ(Test("open -bogus").text, "Unknown parameter.");
    // The name is checked before the test: an unnamed scene fails a test run of "save".
    EXPECT_FALSE(Test("save").done);
    EXPECT_EQ(Test("save").text, "The file has not been saved yet.");
}

// The layout is the four magic bytes, the uncompressed size at offset 4, the payload's size at
// offset 8, and the payload from offset 12 to the end of the file.
TEST_F(FileCommandsTest, SaveAsWritesTheFileLayoutByteForByte) {
    const std::string path = SaveBuiltScene();
    const std::vector<uint8_t> scene = Scene();
    const std::vector<uint8_t> file = vantor_test::ReadBytes(path);
    // Stops the test before the header reads below, which do not check the size themselves.
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(std::memcmp(file.data(), "YVF1", 4), 0);
    EXPECT_EQ(U32At(file, 4), scene.size());
    EXPECT_EQ(U32At(file, 8), file.size() - 12);
    // The payload is exactly zlib's compress of the scene chunk.
    std::vector<uint8_t> expected(compressBound(static_cast<uLong>(scene.size())));
    // On entry compress takes this as the room in the buffer, and on return it holds the bytes
    // used. That is why the vector is cut to it afterwards.
    uLongf length = expected.size();
    ASSERT_EQ(compress(expected.data(), &length, scene.data(), static_cast<uLong>(scene.size())), Z_OK);
    expected.resize(length);
    // With both ends given, equal also fails when the lengths differ, so neither missing nor extra
    // payload bytes slip through.
    EXPECT_TRUE(std::equal(file.begin() + 12, file.end(), expected.begin(), expected.end()));

    EXPECT_EQ(ScenePath(), path);
    EXPECT_EQ(window.titles.back(), "Vantor - " + path);
    EXPECT_TRUE(SaveEnabled());
    // The nested "save" is recorded on its own, before the line that ran it.
    QorScriptManager& manager = global.GetScriptManager();
    // The entries are counted back from the end because the create lines of the setup are in the
    // history too. The saveas is last and the save it ran is just before it.
    const int32_t count = manager.GetHistoryCount();
    ASSERT_GE(count, 2);
    EXPECT_EQ(manager.GetHistoryEntry(count - 2)->command.ToStdString(), "save");
    EXPECT_EQ(manager.GetHistoryEntry(count - 1)->command.ToStdString(), "saveas -file \"" + path + "\"");
}

TEST_F(FileCommandsTest, OpenThenSaveThenOpenGivesTheSameBytes) {
    // The plain default scene goes first and the one with a node of each kind second, so the open
    // scene after the loop is the built one.
    for (bool builtScene : {false, true}) {
        const std::string name = builtScene ? "built.yvf" : "default.yvf";
        const std::string path = builtScene ? SaveBuiltScene(name) : Path(name);
        if (!builtScene) {
            ASSERT_TRUE(Run("saveas -file \"" + path + "\"").done);
        }
        const std::vector<uint8_t> first = vantor_test::ReadBytes(path);
        // Clears the scene and its name, so that what is checked after the open can only have come
        // from the file.
        ASSERT_TRUE(Run("new").done);
        Forget();
        ASSERT_TRUE(Run("open -file \"" + path + "\"").done) << name;

        const std::vector<int32_t> expected = {
            QOR_MESSAGE_ANIMATION_SETTIME, QOR_MESSAGE_UI_REFRESH,   QOR_MESSAGE_STATUS_INFO, QOR_MESSAGE_STATUS_XYZ,
            QOR_MESSAGE_STATUS_SCALE,      QOR_MESSAGE_STATUS_ANGLE, QOR_MESSAGE_STATUS_TOOL};
        // The time is set before the refresh. The same refresh and status messages as for a new
        // scene follow it.
        EXPECT_EQ(IdsFrom(*listener, QOR_MESSAGE_ANIMATION_SETTIME, expected.size()), expected);
        EXPECT_NE(FindMessage(*listener, QOR_MESSAGE_STATUS_INFO, "Loaded successfully."), nullptr);
        EXPECT_EQ(window.titles, std::vector<std::string>{"Vantor - " + path});
        EXPECT_EQ(ScenePath(), path);
        EXPECT_TRUE(SaveEnabled());

        ASSERT_TRUE(Run("save").done);
        EXPECT_EQ(vantor_test::ReadBytes(path), first) << name;
        // The second round catches a value that shifts a little each time it is loaded and saved.
        ASSERT_TRUE(Run("open -file \"" + path + "\"").done);
        ASSERT_TRUE(Run("save").done);
        EXPECT_EQ(vantor_test::ReadBytes(path), first) << name;
    }
    // The loop compares files only; this shows that the reopened scene really holds the camera.
    EXPECT_NE(global.GetWorld()->FindNodeByName("Cam", false), nullptr);
}

TEST_F(FileCommandsTest, DialogsStartInTheirFoldersWithTheirFilters) {
    const std::string path = SaveBuiltScene();
    ASSERT_TRUE(Run("new").done);
    prompts.QueueAnswer(QorPromptAnswer::kYes);
    prompts.QueuePath(path);
    // With both options given, the path picked in the dialog wins and the file name on the line is
    // not used.
    ASSERT_TRUE(Run("open -confirm -dialog -file \"ignored.yvf\"").done);
    EXPECT_EQ(ScenePath(), path);
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    const QorString scenes = global.GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderScenes);
    EXPECT_EQ(prompts.FileRequests()[0].folder, scenes.ToStdString());
    EXPECT_EQ(prompts.FileRequests()[0].filter, "YVF Files (*.yvf)|*.yvf|All Files (*.*)|*.*||");

    const std::string other = Path("other.yvf");
    prompts.QueuePath(other);
    ASSERT_TRUE(Run("saveas -dialog").done);
    EXPECT_EQ(ScenePath(), other);
    // Both files hold the same scene under different names and are equal, so the scene's own path
    // is not part of what is saved.
    EXPECT_EQ(vantor_test::ReadBytes(other), vantor_test::ReadBytes(path));

    const std::string script = Path("s.ysl");
    ASSERT_TRUE(vantor_test::WriteBytes(script, {'n', 'e', 'w', ';', '\n'}));
    prompts.QueuePath(script);
    ASSERT_TRUE(Run("runscript -dialog").done);
    // The requests add up over the test: open, saveas, runscript. Index 2 is therefore the script
    // dialog.
    ASSERT_EQ(prompts.FileRequests().size(), 3u);
    EXPECT_EQ(prompts.FileRequests()[2].folder,
              global.GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderScripts).ToStdString());
    EXPECT_EQ(prompts.FileRequests()[2].filter, "YSL Files (*.ysl)|*.ysl|All Files (*.*)|*.*||");
}

TEST_F(FileCommandsTest, SaveNeedsANameOfThreeCharacters) {
    EXPECT_EQ(Run("save").text, "The file has not been saved yet.");
    // Two characters count as no name at all, and a test run applies the same check.
    global.GetEditingState()->SetScenePath("ab");
    EXPECT_EQ(Run("save").text, "The file has not been saved yet.");
    EXPECT_EQ(Test("save").text, "The file has not been saved yet.");
}

// A failed save reports it and keeps the old file; a failed saveas keeps the name and title it had.
TEST_F(FileCommandsTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    const std::string path = SaveBuiltScene();
    const std::vector<uint8_t> old = vantor_test::ReadBytes(path);
    // The scene has to differ from its file. Otherwise a save that went through would write the
    // same bytes and look like one that kept the old file.
    ASSERT_TRUE(Run("create polyCube").done);

    QorFileTestHooks::FailWritesAfter(100);
    const commands_test::Outcome failed = Run("save");
    // Cleared straight after the one save, so that the writes below meet their own failure and not
    // this one.
    QorFileTestHooks::ClearWriteFailure();
    EXPECT_FALSE(failed.done);
    EXPECT_EQ(failed.text, "The file could not be saved.");
    EXPECT_EQ(vantor_test::ReadBytes(path), old);

    // A fresh scene has no name, so after the failed saveas the name must still be empty and Save
    // still disabled.
    ASSERT_TRUE(Run("new").done);
    Forget();
    const std::string nowhere = Path("no such folder/scene.yvf");
    const commands_test::Outcome outcome = Run("saveas -file \"" + nowhere + "\"");
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, "The file could not be saved.");
    EXPECT_EQ(ScenePath(), "");
    EXPECT_TRUE(window.titles.empty());
    EXPECT_FALSE(SaveEnabled());
}

// A folder is no scene name: refused before the name and title are set, so "save" still writes the file
// saved before. The dialog's answer and a "-file" name are held alike.
TEST_F(FileCommandsTest, SaveAsRefusesAFolderAndKeepsTheNameItHad) {
    const std::string path = SaveBuiltScene();
    Forget();
    const std::vector<uint8_t> scene = Scene();
    // Folders are tried with and without a closing slash, existing or not, by option and by
    // dialog. An empty dialog answer is the one row with another message, as it means that no file
    // was picked.
    const struct {
        std::string line;
        std::string answer;
        const char* error;
    } rows[] = {
        {"saveas -file \"" + folder + "\"", "", "The file could not be saved."},
        {"saveas -file \"" + folder + "/\"", "", "The file could not be saved."},
        {"saveas -file \"" + Path("not yet made") + "/\"", "", "The file could not be saved."},
        {"saveas -dialog", folder, "The file could not be saved."},
        {"saveas -dialog", "", "Filename missing."},
        // Refused by the save itself: the name is the scene's only once its file is written.
        {"saveas -file \"" + Path("not yet made/x.yvf") + "\"", "", "The file could not be saved."},
        {"saveas -dialog", Path("not yet made/x.yvf"), "The file could not be saved."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line + " " + row.answer);
        // Only the dialog rows queue an answer. One queued for another row would go unused and be
        // handed to the next dialog.
        if (row.line == "saveas -dialog")
            prompts.QueuePath(row.answer);
        const commands_test::Outcome outcome = Run(row.line);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.text, row.error);
        ExpectUntouched(scene, path);
        EXPECT_TRUE(SaveEnabled());
    }
    // With the file gone, the save can only bring it back at this path if the scene kept its name
    // through the refusals.
    std::filesystem::remove(path);
    EXPECT_TRUE(Run("save").done);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

// A folder that cannot be written (root ignores mode bits: it is made immutable or mounted read-only).
TEST_F(FileCommandsTest, SaveAsIntoAFolderThatCannotBeWrittenKeepsTheNameItHad) {
    const std::string path = SaveBuiltScene();
    const vantor_test::ReadOnlyFolder locked(Path("locked"));
    // Where the folder stays writable the saveas would succeed and the checks below would fail for
    // no fault of the command, so the test is skipped.
    if (!locked.Made())
        GTEST_SKIP() << "No folder can be made read-only here: " << locked.Why();
    Forget();
    const std::vector<uint8_t> scene = Scene();
    const std::vector<uint8_t> file = vantor_test::ReadBytes(path);
    const commands_test::Outcome outcome = Run("saveas -file \"" + locked.Path() + "/x.yvf\"");
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, "The file could not be saved.");
    ExpectUntouched(scene, path);
    EXPECT_EQ(vantor_test::ReadBytes(path), file);
    EXPECT_FALSE(std::filesystem::exists(locked.Path() + "/x.yvf"));
}

TEST_F(FileCommandsTest, ABadFileLeavesTheOpenSceneAsItWas) {
    const std::string good = SaveBuiltScene();
    const std::vector<uint8_t> file = vantor_test::ReadBytes(good);
    // Makes the open scene differ from the good file, so a damaged copy that was loaded even in
    // part would show up in the comparison.
    ASSERT_TRUE(Run("create lightSky").done);
    const std::vector<uint8_t> scene = Scene();
    const std::string name = ScenePath();

    // zlib data of a chunk that is not a scene root.
    std::vector<uint8_t> notRoot = {0x00, 0x11, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
    std::vector<uint8_t> notRootFile = QorSceneFile::Wrap(notRoot.data(), static_cast<int32_t>(notRoot.size()));
    std::vector<uint8_t> trailing = file;
    // The payload size in the header no longer matches the bytes that follow it.
    trailing.push_back(0);
    std::vector<uint8_t> damaged = file;
    // An XOR with a mask that is not zero always changes the byte, and the middle of the file lies
    // well inside the payload.
    damaged[file.size() / 2] ^= 0x5A;
    std::vector<uint8_t> huge = file;
    commands_test::PutU32(huge, 4, QorSceneFile::kMaxUncompressedSize + 1);
    std::vector<uint8_t> ratio = file;
    // Deflate cannot expand data by more than about 1032 to 1, so 1033 times the payload is a size
    // no valid stream can reach: 1000 payload bytes would claim 1033000.
    commands_test::PutU32(ratio, 4, static_cast<uint32_t>(1033 * (file.size() - 12)));
    std::vector<uint8_t> longer = file;
    // One byte more than the data really holds. Such a size is plausible in itself, so the
    // mismatch shows only when the payload is decompressed.
    commands_test::PutU32(longer, 4, U32At(file, 4) + 1);
    std::vector<uint8_t> magic = file;
    magic[3] = '2';

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // The magic is judged first and has its own message. Once the four bytes are right, the
    // remaining faults, from a short header to a wrong root chunk, share the decompression
    // message.
    const Case cases[] = {
        {"empty", {}, "Incorrect file type."},
        {"three bytes", {'Y', 'V', 'F'}, "Incorrect file type."},
        {"another magic", magic, "Incorrect file type."},
        {"header cut short", {'Y', 'V', 'F', '1', 1, 0, 0, 0}, "The file decompression failed."},
        {"a byte after the payload", trailing, "The file decompression failed."},
        {"damaged payload", damaged, "The file decompression failed."},
        {"U above the limit", huge, "The file decompression failed."},
        {"U above the deflate ratio", ratio, "The file decompression failed."},
        {"U larger than the data", longer, "The file decompression failed."},
        {"not a scene root", notRootFile, "The file decompression failed."},
    };
    for (const Case& c : cases) {
        const std::string path = Path("bad.yvf");
        ASSERT_TRUE(vantor_test::WriteBytes(path, c.bytes));
        Forget();
        const commands_test::Outcome outcome = Run("open -file \"" + path + "\"");
        EXPECT_FALSE(outcome.done) << c.name;
        EXPECT_EQ(outcome.text, c.error) << c.name;
        ExpectUntouched(scene, name);
    }
    Forget();
    // A file that cannot be opened has a third message, apart from the two for bad contents.
    const commands_test::Outcome missing = Run("open -file \"" + Path("missing.yvf") + "\"");
    EXPECT_EQ(missing.text, "The file could not be open.");
    ExpectUntouched(scene, name);

    // The length is given because a plain literal would end at the zero byte. The name must be
    // refused whole, not cut down to "a" and looked up under that.
    const QorString zero(std::string("a\0b.yvf", 7));
    EXPECT_EQ(QorSceneFileIO::Open(global, zero), QorSceneFileIO::OpenResult::kCannotOpen);
}

// The payload decompresses to a scene root of sound layout, but a record in it does not read: the
// file is refused before the open scene is reset, so the scene, its undo steps (which still reach
// their nodes) and the windows stay as they were.
TEST_F(FileCommandsTest, ADamagedRecordLeavesTheSceneAndItsUndoStepsAsTheyWere) {
    const std::string good = SaveBuiltScene();
    const std::vector<uint8_t> file = vantor_test::ReadBytes(good);
    std::vector<uint8_t> chunk;
    // The damage is done to the uncompressed chunk, which is wrapped again later. The file's sizes
    // and compression are then right, and only the record readers can object.
    ASSERT_TRUE(QorSceneFile::Unwrap(file.data(), static_cast<int64_t>(file.size()), chunk));
    // Changes the scene since its save and leaves an undo step on top that the end of the test
    // takes back.
    ASSERT_TRUE(Run("create lightSky").done);
    const std::vector<uint8_t> scene = Scene();
    const std::string name = ScenePath();
    const int32_t undoSteps = global.GetHistory().GetUndoCount();
    ASSERT_GT(undoSteps, 0);

    const auto view = [](const std::vector<uint8_t>& bytes) {
        return QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    };
    // The world record follows the resources; its root node's chunk follows its three words.
    QorChunkHeader resources;
    // The resources are the first record inside the root, so their header starts right after the
    // root's. Their end, plus the world record's header and 12 bytes for its three words, is where
    // the root node's chunk begins.
    ASSERT_GT(QorChunk::ReadHeader(view(chunk), QorChunk::kHeaderSize, resources), 0);
    const size_t rootNode = static_cast<size_t>(resources.end) + QorChunk::kHeaderSize + 12;
    std::vector<uint8_t> lengthOne = chunk;
    // A chunk starts with a four-byte tag and then its length, which counts these eight bytes too,
    // so lengths of 1 and 3 are smaller than the header they stand in.
    commands_test::PutU32(lengthOne, rootNode + 4, 1);
    std::vector<uint8_t> lengthThree = chunk;
    commands_test::PutU32(lengthThree, rootNode + 4, 3);
    // The first byte of the records whose flip their readers refuse.
    std::vector<uint8_t> flipped;
    // The position is searched for, not written down, so the case survives a change of the layout.
    // Both conditions matter: the outer layout must still pass, so that the refusal comes from a
    // record.
    for (size_t at = QorChunk::kHeaderSize; at < chunk.size() && flipped.empty(); ++at) {
        std::vector<uint8_t> bytes = chunk;
        bytes[at] ^= 0xFF;
        if (QorSceneFileIO::IsSceneChunk(bytes) && !QorGlobal::CanLoad(view(bytes), 0))
            flipped = bytes;
    }
    ASSERT_FALSE(flipped.empty());
    // Every 1.0 stored, single or double, made the value given.
    const auto everyOne = [&chunk](double value) {
        std::vector<uint8_t> bytes = chunk;
        const double one = 1.0;
        const float oneSingle = 1.0f;
        const auto single = static_cast<float>(value);
        // Each byte offset is tried, since the values need not be aligned, and memcmp and memcpy
        // allow that. The double is tested first and the single only if it does not match. The
        // scan knows nothing of fields; it replaces the byte pattern wherever it occurs.
        for (size_t at = QorChunk::kHeaderSize; at + 8 <= bytes.size(); ++at) {
            if (std::memcmp(bytes.data() + at, &one, 8) == 0)
                std::memcpy(bytes.data() + at, &value, 8);
            else if (std::memcmp(bytes.data() + at, &oneSingle, 4) == 0)
                std::memcpy(bytes.data() + at, &single, 4);
        }
        return bytes;
    };

    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {"a flipped payload byte", flipped},
        {"a record length of 1", lengthOne},
        {"a record length of 3", lengthThree},
        {"every 1.0 a NaN", everyOne(std::numeric_limits<double>::quiet_NaN())},
        {"every 1.0 infinite", everyOne(std::numeric_limits<double>::infinity())},
        {"every 1.0 minus infinite", everyOne(-std::numeric_limits<double>::infinity())},
    };
    for (const Case& c : cases) {
        // Makes sure the payload gets past the layout check. Without that, the file would be
        // refused earlier, with the decompression message, and the record check would not be
        // tried.
        ASSERT_TRUE(QorSceneFileIO::IsSceneChunk(c.payload)) << c.name;
        const std::string path = Path("damaged.yvf");
        ASSERT_TRUE(vantor_test::WriteBytes(
            path, QorSceneFile::Wrap(c.payload.data(), static_cast<int32_t>(c.payload.size()))));
        Forget();
        const commands_test::Outcome outcome = Run("open -file \"" + path + "\"");
        EXPECT_FALSE(outcome.done) << c.name;
        EXPECT_EQ(outcome.text, "The file is damaged and could not be read.") << c.name;
        ExpectUntouched(scene, name);
        // A reset of the scene before the refusal would have dropped these steps.
        EXPECT_EQ(global.GetHistory().GetUndoCount(), undoSteps) << c.name;
    }
    // The undo steps still reach their nodes: the sky light goes with the last.
    ASSERT_NE(global.GetWorld()->FindNodeByName(QorString("Sky Light 1"), false), nullptr);
    // The step can only remove the light if it still refers to a node of the living scene.
    ASSERT_TRUE(Run("undo").done);
    EXPECT_EQ(global.GetWorld()->FindNodeByName(QorString("Sky Light 1"), false), nullptr);

    // The same payload whole opens.
    ASSERT_TRUE(QorGlobal::CanLoad(view(chunk), 0));
    // The undamaged payload is the control: it shows that the refusals above come from the damage
    // and not from the way the files are built.
    EXPECT_TRUE(Run("open -file \"" + good + "\"").done);
}

// The photon and cache files a scene's maps load by themselves are read once, by the open itself:
// the records' trial read before it reads none.
TEST_F(FileCommandsTest, AutoLoadedPhotonAndCacheFilesAreReadOncePerOpen) {
    QorPhotonMap* caustics = global.GetPhotonMap(1);
    auto* gather = dynamic_cast<QorGlobalMap*>(global.GetPhotonMap(0));
    ASSERT_NE(caustics, nullptr);
    ASSERT_NE(gather, nullptr);
    // Both maps are told to load a file that does not exist, and each failed read shows one
    // message. Counting the messages therefore counts the reads: two for one pass over both maps,
    // four if the trial read tried them as well.
    caustics->autoload = 1;
    caustics->SetFileName(QorString(Path("missing.ypm").c_str()));
    gather->gatherAutoload = 1;
    gather->SetCacheFileName(QorString(Path("missing.yfg").c_str()));
    const std::string path = Path("autoload.yvf");
    ASSERT_TRUE(Run("saveas -file \"" + path + "\"").done);
    // Messages from before the open are skipped by this count, so only those of the open are
    // compared.
    const size_t shown = prompts.MessageTexts().size();

    ASSERT_TRUE(Run("open -file \"" + path + "\"").done);
    const std::vector<std::string> texts = prompts.MessageTexts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(shown), texts.end()),
              (std::vector<std::string>{"The file couln't not be open.", "The file couln't not be open."}));
}

// Counts the openings of one file from the moment it is made: each opening is followed by its
// closing, so no two events in a row are alike and the kernel merges none.
class FileOpenings {
public:
    // Without blocking, a read of an empty queue fails at once, which is what ends the loop in
    // Take; a blocking one would hang the test. The file must already exist, otherwise no watch is
    // made and IsWatching answers false.
    explicit FileOpenings(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            watch_ = inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE);
    }
    ~FileOpenings() {
        if (fd_ >= 0)
            close(fd_);
    }
    // The object owns its descriptor. A copy would close the same number a second time, when it
    // may already belong to something else.
    FileOpenings(const FileOpenings&) = delete;
    FileOpenings& operator=(const FileOpenings&) = delete;
    bool IsWatching() const { return watch_ >= 0; }
    // The openings since the last call.
    int Take() {
        int opened = 0;
        // The events are read in place through a pointer to inotify_event, so the buffer needs
        // that type's alignment.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got = read(fd_, buffer, sizeof buffer); got > 0; got = read(fd_, buffer, sizeof buffer)) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0)
                    ++opened;
                // An event is its fixed part plus a name of len bytes, so the step has to use both
                // to land on the next one.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    }

private:
    int fd_;
    int watch_ = -1;
};

// The check of the records before an open reads no texture's file: a picture is read, and a missing
// one logged and shown, once per open, by the open itself.
TEST_F(FileCommandsTest, TexturePicturesAreReadAndReportedOncePerOpen) {
    const std::string picturePath = Path("picture.png");
    QorPicture picture;
    ASSERT_TRUE(picture.Allocate(8, 8));
    // Saved before the watch is set, which needs an existing file and should not count this write.
    ASSERT_TRUE(QorImageIO::SaveImage(picturePath, picture));
    FileOpenings openings(picturePath);
    ASSERT_TRUE(openings.IsWatching());
    ASSERT_TRUE(Run("textures.create Picture").done);
    ASSERT_TRUE(Run("textures.type 2dbitmap").done);
    ASSERT_TRUE(Run("textures.setvalue load \"" + picturePath + "\"").done);
    // The number of openings for one load is measured, not assumed to be 1, because a reader may
    // open the file more than once. The opens below must each match it.
    const int perRead = openings.Take();
    ASSERT_GT(perRead, 0);
    const std::string path = Path("pictured.yvf");
    ASSERT_TRUE(Run("saveas -file \"" + path + "\"").done);
    // Drops whatever the save caused, so the first pass of the loop starts from zero.
    openings.Take();

    // The second pass opens the file while the same scene is already loaded, where a picture read
    // again or kept from before would change the count.
    for (int open = 1; open <= 2; ++open) {
        ASSERT_TRUE(Run("open -file \"" + path + "\"").done);
        EXPECT_EQ(openings.Take(), perRead) << "open " << open;
    }

    ASSERT_EQ(std::remove(picturePath.c_str()), 0);
    // Counts over the whole event log, which keeps growing, so the loop below takes the difference
    // before and after each open.
    const auto missingLogged = [this, &picturePath] {
        int count = 0;
        QorEventManager& log = global.GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            count += event.GetDescription().ToStdString() == "Picture not found" &&
                     event.GetData().ToStdString() == picturePath;
        }
        return count;
    };
    const std::string shown = "The image file \"" + picturePath + "\" could not be read: the file is missing.";
    for (int open = 1; open <= 2; ++open) {
        const int logged = missingLogged();
        Forget();
        ASSERT_TRUE(Run("open -file \"" + path + "\"").done);
        EXPECT_EQ(missingLogged() - logged, 1) << "open " << open;
        // The message shown is counted apart from the log entry, because either could be repeated
        // without the other.
        EXPECT_EQ(std::count_if(listener->messages.begin(), listener->messages.end(),
                                [&shown](const Listener::Message& m) { return m.text == shown; }),
                  1)
            << "open " << open;
    }
}

TEST_F(FileCommandsTest, RunScriptRunsEveryLineAndReportsFailures) {
    const std::string script = Path("build.ysl");
    {
        std::ofstream out(script);
        // The middle line is the one that fails. The cube after it must still be made, which shows
        // that an error does not stop the script, only its final result.
        out << "create polyPlane;\ncreate box;\ncreate polyCube Box;\n";
    }
    const commands_test::Outcome outcome = Run("runscript -file \"" + script + "\"");
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, "The script executed with errors...");
    EXPECT_NE(global.GetWorld()->FindNodeByName("Poly Plane 1", false), nullptr);
    EXPECT_NE(global.GetWorld()->FindNodeByName("Box", false), nullptr);

    const std::string good = Path("good.ysl");
    {
        std::ofstream out(good);
        // The inner block closes the stream, so the text is on disk before the script is run.
        out << "create lightSpot;\n";
    }
    EXPECT_TRUE(Run("runscript -file \"" + good + "\"").done);
    EXPECT_NE(global.GetWorld()->FindNodeByName("Spot Light 1", false), nullptr);
    // A script that cannot be read has its own message, different from one that ran with errors.
    EXPECT_EQ(Run("runscript -file \"" + Path("none.ysl") + "\"").text, "The script file could not be loaded.");
}

} // namespace

namespace {

using SceneSaveTest = FileCommandsTest;

// The save fills a buffer that is not cleared first: every byte of the chunk must be written, or
// the file would hold whatever the memory held.
TEST_F(SceneSaveTest, TheSaveWritesEveryByteOfItsChunk) {
    SaveBuiltScene();
    const int32_t size = global.GetSaveSize(0);
    ASSERT_GT(size, 0);
    // The two buffers start with opposite bits. A byte that Save skips stays 0x00 in one and 0xFF
    // in the other and shows up as a difference.
    std::vector<uint8_t> zeros(static_cast<size_t>(size), 0x00);
    std::vector<uint8_t> ones(static_cast<size_t>(size), 0xFF);
    // Save must also report exactly the size that GetSaveSize promised, because the buffer was
    // made to that size.
    ASSERT_EQ(global.Save(zeros.data(), 0), size);
    ASSERT_EQ(global.Save(ones.data(), 0), size);
    EXPECT_EQ(engine_test::FirstDifference(zeros, ones), -1);
}

} // namespace
