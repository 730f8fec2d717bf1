/*
 * Drives the command manager from outside: a line of text goes in, and the checks look at the
 * return value, the result text, the status posted on a message bus and the history entry. The
 * fixture connects a bus, a recording status client, the interpreter and the manager, with a
 * scripted handler for system commands that notes what it was given. Further tests cover nested
 * commands, put-backs after a failed allocation, hooks around a line and the byte layout of the
 * history file. The two fuzz tests use fixed random seeds, so a failing round comes back on every
 * run.
 */
#include "command/QorScriptManager.h"
#include "command/ScriptTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptRunner.h"
#include "core/QorMessageManager.h"

#include "ScriptTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

using script_test::Describe;
using script_test::TokenizedLine;
using vantor_test::Hex;
using vantor_test::MakeTempDir;
using vantor_test::ReadBytes;
using vantor_test::WriteBytes;

namespace {

// What the status bar would show: it acts only on messages whose param has bit 0 set.
class StatusPairRecorder : public QorMessageClient {
public:
    // A status reaches the recorder as two messages, the text first and the kind second; this
    // holds the joined pair.
    struct Status {
        std::string text;
        int32_t kind;
    };

    // The type behind data depends on the id: a QorString for the text, an int32_t for the kind.
    // The text is copied at once, since nothing here keeps the sender's string alive after the
    // call. The pair is stored when the kind arrives, so a sender that posted the kind first would
    // be recorded with the text of the status before it.
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        if ((param & 1) == 0)
            return 0;
        if (id == QOR_MESSAGE_STATUS_INFO)
            pendingText_ = reinterpret_cast<const QorString*>(data)->ToStdString();
        if (id == QOR_MESSAGE_STATUS_STATUS)
            posted.push_back({pendingText_, *reinterpret_cast<const int32_t*>(data)});
        return 1;
    }
    QorString GetClientName() const override { return QorString("CQorEditStatusBar"); }

    std::vector<Status> posted;

private:
    std::string pendingText_;
};

// A bus with a status bar, an interpreter on it and the command manager.
class ManagerTest : public ::testing::Test {
protected:
    // Handing out &bus and processor here relies on the order in which the members are declared
    // below.
    ManagerTest() : processor(&bus), manager(processor, &bus) {
        bus.AddClient(&status);
        // Records what the handler sees on entry, before it changes anything. "render" then fails
        // with a message, "about" succeeds with its own text, and the other system words succeed
        // silently, which gives the tests one command for each kind of outcome.
        system.handle = [this](QorScriptContext& context, int32_t id) {
            seen.push_back(Describe(*context.GetLine()));
            seenText.push_back(context.GetText().ToStdString());
            seenTest.push_back(context.IsTestMode());
            if (id == QorScriptProcessor::LookupCommand(QorString("render")))
                return context.SetError(QorString("Render failed."));
            if (id == QorScriptProcessor::LookupCommand(QorString("about")))
                context.SetText(QorString("About shown."));
            return 1;
        };
        processor.SetCommandHandler(SystemCommands, &system);
    }
    // Takes the recorder off the bus while both still exist. The member order would destroy the
    // recorder first and leave the bus with a dangling client.
    ~ManagerTest() override { bus.RemoveClient(&status); }

    // Flattens each entry to "command|result|code", so a whole history can be compared in one
    // expectation.
    std::vector<std::string> HistoryTexts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < manager.GetHistoryCount(); ++i) {
            const QorScriptHistoryEntry* e = manager.GetHistoryEntry(i);
            texts.push_back(e->command.ToStdString() + "|" + e->result.ToStdString() + "|" + std::to_string(e->code));
        }
        return texts;
    }

    // Declared first and so destroyed last: the interpreter registers itself with the bus and
    // leaves it again when it is destroyed, so the bus has to outlive it.
    QorMessageManager bus;
    StatusPairRecorder status;
    QorScriptProcessor processor;
    QorScriptManager manager;
    script_test::ScriptedHandler system;
    // These three lists grow together, one element per handled command, so the same index in each
    // describes the same call.
    std::vector<std::string> seen;
    std::vector<std::string> seenText;
    std::vector<bool> seenTest;
};

// ---- Execute ---------------------------------------------------------------------------------

TEST_F(ManagerTest, ExecuteResultsStatusAndHistory) {
    // The rows fall into groups. Success posts "Ready" and is recorded with code 1, and a
    // handler's own text goes to the history, not to the status. Lines that are empty or do not
    // tokenise post an error and are not recorded. Lines that no handler took are recorded with
    // code 0 and the untouched starting text "Success", though the status says otherwise. "---" is
    // run but left out of the history.
    const struct {
        const char* line;
        bool done;
        const char* status;  // posted text; kind 0 for "Ready", else 4
        const char* history; // the entry recorded, or null
    } cases[] = {
        {"undo", true, "Ready", "undo|Success|1"},
        {"UNDO -all", true, "Ready", "UNDO -all|Success|1"},
        {"about", true, "Ready", "about|About shown.|1"},
        {"render", false, "Render failed.", "render|Render failed.|-1"},
        {"", false, "Unknown command", nullptr},
        {"   \t ", false, "Unknown command", nullptr},
        {"// only a comment", false, "Unknown command", nullptr},
        {"undo $", false, "Command syntax error", nullptr},
        {"#Version", false, "Command syntax error", nullptr},
        {"1.2.3", false, "Command syntax error", nullptr},
        {"&", false, "Command syntax error", nullptr},
        {"save \"open quote", false, "Command syntax error", nullptr},
        // Not processed: the history keeps the text as the interpreter left it.
        {"frobnicate", false, "Command has not been processed.", "frobnicate|Success|0"},
        {"TRUE", false, "Command has not been processed.", "TRUE|Success|0"},
        {"a//b", false, "Command has not been processed.", "a//b|Success|0"},
        {"#version", false, "Command has not been processed.", "#version|Success|0"},
        {"5 - 3", false, "Command has not been processed.", "5 - 3|Success|0"},
        {"anieditor.tangents -spline", false, "Command has not been processed.",
         "anieditor.tangents -spline|Success|0"},
        {"---", false, "Command has not been processed.", nullptr},
        {"materials create", false, "'.' was expected after class name.",
         "materials create|'.' was expected after class name.|-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The history grows over the rows, so each row is judged by the change and not by the
        // total.
        const int before = manager.GetHistoryCount();
        status.posted.clear();
        EXPECT_EQ(manager.Execute(QorString(c.line)), c.done);
        // Exactly one status per line, whatever the outcome. It is an ASSERT because the next
        // checks index into the list.
        ASSERT_EQ(status.posted.size(), 1u);
        EXPECT_EQ(status.posted[0].text, c.status);
        EXPECT_EQ(status.posted[0].kind, c.done ? 0 : 4);
        if (c.history == nullptr) {
            EXPECT_EQ(manager.GetHistoryCount(), before);
        } else {
            ASSERT_EQ(manager.GetHistoryCount(), before + 1);
            EXPECT_EQ(HistoryTexts().back(), c.history);
        }
    }
}

// The string passed in becomes the context's starting text, so the handler sees "Initial", and a
// silent success hands it back unchanged. A caller that wants "Success" has to preset it.
TEST_F(ManagerTest, ExecuteWithResultHandsTheCallerTheFinalText) {
    QorString result("Initial");
    EXPECT_TRUE(manager.ExecuteWithResult(QorString("undo"), result));
    EXPECT_EQ(result.ToStdString(), "Initial"); // not preset to "Success"
    EXPECT_EQ(seenText.back(), "Initial");

    result = "x";
    EXPECT_FALSE(manager.ExecuteWithResult(QorString("frobnicate"), result));
    EXPECT_EQ(result.ToStdString(), "Command has not been processed.");
    result = "x";
    EXPECT_FALSE(manager.ExecuteWithResult(QorString("render"), result));
    EXPECT_EQ(result.ToStdString(), "Render failed.");
    result = "x";
    EXPECT_FALSE(manager.ExecuteWithResult(QorString(""), result));
    EXPECT_EQ(result.ToStdString(), "Unknown command");
    result = "x";
    EXPECT_FALSE(manager.ExecuteWithResult(QorString("$"), result));
    EXPECT_EQ(result.ToStdString(), "Command syntax error");
    // The empty line and "$" left no entry. For the unknown word the history holds the caller's
    // starting "x", because the "not processed" text is given to the caller but not recorded.
    EXPECT_EQ(HistoryTexts(),
              std::vector<std::string>({"undo|Initial|1", "frobnicate|x|0", "render|Render failed.|-1"}));
}

// The interactive path treats the whole text as one command. The semicolon stays in the line as an
// operator token, and the handler for "open" gets everything behind the word, the second command
// included.
TEST_F(ManagerTest, ASingleLineIsNotSplitAtSemicolons) {
    script_test::ScriptedHandler files;
    std::string rest;
    files.handle = [&rest](QorScriptContext& context, int32_t id) {
        EXPECT_EQ(id, 65);
        // Each match consumes its option, so what is described afterwards is just the part that
        // the handler did not understand.
        context.MatchOption("-confirm");
        context.MatchOption("-dialog");
        rest = Describe(*context.GetLine());
        return 1;
    };
    processor.SetCommandHandler(FileCommands, &files);
    EXPECT_TRUE(manager.Execute(QorString("open -confirm -dialog; undo")));
    EXPECT_EQ(rest, "O19 S[undo]");
    EXPECT_TRUE(seen.empty()); // undo did not run
    EXPECT_EQ(manager.GetHistoryCount(), 1);
}

// A handler may run another command through the same manager before it returns. The inner line
// finishes first and is recorded first, hence "undo" before "saveas". A manager that held a
// non-recursive lock for the whole of a line would hang here.
TEST_F(ManagerTest, CommandsNestOnTheSameThread) {
    script_test::ScriptedHandler files;
    files.handle = [this](QorScriptContext& context, int32_t id) {
        if (id == QorScriptProcessor::LookupCommand(QorString("saveas"))) {
            QorString result("Success");
            return manager.ExecuteWithResult(QorString("undo"), result) ? 1 : -1;
        }
        return 1;
    };
    processor.SetCommandHandler(FileCommands, &files);
    EXPECT_TRUE(manager.Execute(QorString("saveas")));
    EXPECT_EQ(HistoryTexts(), std::vector<std::string>({"undo|Success|1", "saveas|Success|1"}));
}

// A word's put-backs run, newest first, when its line is refused for memory. Those said for the
// line only go when that line ends: a script's lines do not keep one each, and a later refusal of the
// line around them does not run them after other lines' steps were taken back.
TEST_F(ManagerTest, PutBacksSaidForTheLineOnlyGoWhenItsLineEnds) {
    std::vector<std::string> ran;
    bool refuseInner = false;
    // Replaces the fixture's handler for this test. Each system command registers one put-back of
    // each kind, and if asked to, it then fails the way a command that ran out of memory would.
    system.handle = [&](QorScriptContext&, int32_t) {
        manager.AddTakeBack([&ran] { ran.push_back("kept"); });
        manager.AddLineTakeBack([&ran] { ran.push_back("line"); });
        if (refuseInner)
            throw std::bad_alloc();
        return 1;
    };
    script_test::ScriptedHandler files;
    // The outer command runs an inner one to its end and then fails itself, so put-backs that
    // outlived the inner line are run by the outer refusal.
    files.handle = [&](QorScriptContext&, int32_t) {
        QorString result("Success");
        manager.ExecuteWithResult(QorString("about"), result);
        throw std::bad_alloc();
        // Not reached; it gives the lambda its int return type.
        return 1;
    };
    processor.SetCommandHandler(FileCommands, &files);
    // With false, the inner line ends normally and its "line" step is dropped, so the outer
    // failure finds "kept" alone. With true, the inner failure runs "line" and then "kept", the
    // reverse of their registration, and the outer failure must not run them again.
    const struct {
        bool refuseInner;
        std::vector<std::string> ran;
    } cases[] = {
        {false, {"kept"}},        // the inner line ended: only what is kept runs
        {true, {"line", "kept"}}, // the inner line refused: both, newest first
    };
    for (const auto& c : cases) {
        ran.clear();
        refuseInner = c.refuseInner;
        // The allocation failure must come out as a plain false; an exception that got past the
        // manager would fail the test.
        EXPECT_FALSE(manager.Execute(QorString("saveas")));
        EXPECT_EQ(ran, c.ran) << "inner line refused: " << c.refuseInner;
    }
}

// ExecuteLine works below Execute: it takes a line that is already tokenised, with the test flag
// and the history flag as arguments, and leaves posting the status to its callers. A test run is
// still recorded, here with the empty starting text between the bars.
TEST_F(ManagerTest, ExecuteLineCarriesOutAPreparedLineWithoutPosting) {
    TokenizedLine tokens("undo");
    QorString result("");
    EXPECT_TRUE(manager.ExecuteLine(tokens.line, true, result));
    EXPECT_TRUE(seenTest.back());
    EXPECT_TRUE(status.posted.empty());
    EXPECT_EQ(HistoryTexts(), std::vector<std::string>({"undo||1"}));

    // Statements of a script stay out of the history, by flag or by their "---" source text.
    TokenizedLine statement("undo");
    // The last argument keeps this line out of the history, though it is carried out like any
    // other.
    EXPECT_TRUE(manager.ExecuteLine(statement.line, false, result, false));
    TokenizedLine marked("undo");
    // Changes the source text and not the tokens, so "undo" still runs. The history looks at the
    // text and drops the entry.
    marked.line.SetText(QorString("---"));
    EXPECT_TRUE(manager.ExecuteLine(marked.line, false, result));
    EXPECT_EQ(manager.GetHistoryCount(), 1);
    EXPECT_FALSE(seenTest.back());
}

// The hook runs before each line is carried out, never for a test run, and before the handler.
TEST_F(ManagerTest, TheBeforeLineHookRunsBeforeEachLineCarriedOut) {
    // Each hook call stores how many commands the handler had seen by then. The first undo gives
    // 0. The test run calls no hook but does reach the handler, bringing the count to 2, so the
    // hook for "about" stores 2.
    std::vector<size_t> handledBefore;
    manager.SetBeforeLineHook([&] { handledBefore.push_back(seen.size()); });
    manager.Execute(QorString("undo"));
    TokenizedLine tested("undo");
    QorString result;
    manager.ExecuteLine(tested.line, true, result);
    TokenizedLine statement("about");
    manager.ExecuteLine(statement.line, false, result, false);
    EXPECT_EQ(handledBefore, (std::vector<size_t>{0, 2}));
    // A null hook switches the call off again; the line after it must run without one.
    manager.SetBeforeLineHook(nullptr);
    manager.Execute(QorString("undo"));
    EXPECT_EQ(handledBefore.size(), 2u);
}

// The scope opens before the word runs and closes after it, a failed or unknown line included;
// ExecuteLine (a script's statements) opens none.
TEST_F(ManagerTest, TheLineScopeBracketsEveryExecutedLine) {
    // The number behind each mark is the count of handled commands, which shows what ran inside
    // the scope. "undo" moves it from 0 to 1. The unknown word reaches no handler, so its scope
    // opens and closes at 1 but must still close.
    std::vector<std::string> calls;
    manager.SetLineScope([&](bool begins) {
        calls.push_back(begins ? "begin@" + std::to_string(seen.size()) : "end@" + std::to_string(seen.size()));
    });
    manager.Execute(QorString("undo"));
    manager.Execute(QorString("nosuchword"));
    TokenizedLine statement("about");
    QorString result;
    manager.ExecuteLine(statement.line, false, result, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin@0", "end@1", "begin@1", "end@1"}));
    manager.SetLineScope(nullptr);
    manager.Execute(QorString("undo"));
    EXPECT_EQ(calls.size(), 4u);
}

// The runner is not connected to any manager, so it can split the text but has nobody to carry it
// out; the caller gets the same message as for an unknown word.
TEST_F(ManagerTest, RunLineWithoutAManagerOnlyTokenises) {
    QorScriptRunner runner;
    QorString result;
    EXPECT_FALSE(runner.RunLine(QorString("undo"), result));
    EXPECT_EQ(result.ToStdString(), "Command has not been processed.");
    EXPECT_TRUE(seen.empty());
}

// The marker is compared exactly: "---" is dropped, while "----" is an ordinary entry. With two
// entries stored, index 2 is the first one out of range and gives null, as does a negative index.
TEST_F(ManagerTest, HistoryEntriesAndClearing) {
    manager.AddHistory(QorString("a"), QorString("r"), 1);
    manager.AddHistory(QorString("---"), QorString("r"), 1);
    manager.AddHistory(QorString("----"), QorString(""), -1);
    EXPECT_EQ(HistoryTexts(), std::vector<std::string>({"a|r|1", "----||-1"}));
    EXPECT_EQ(manager.GetHistoryEntry(2), nullptr);
    EXPECT_EQ(manager.GetHistoryEntry(-1), nullptr);
    manager.ClearHistory();
    EXPECT_EQ(manager.GetHistoryCount(), 0);
}

// Two clients are expected: the status recorder and the interpreter. The manager also got the bus,
// but it posts to it without being registered.
TEST_F(ManagerTest, TheInterpreterIsABusClientThatActsOnNothing) {
    EXPECT_EQ(bus.GetClientCount(), 2);
    EXPECT_EQ(processor.GetClientName().ToStdString(), "QorScriptProcessor");
    // A value unlike a reset one, so that a message which cleared the interpreter's state would be
    // noticed after the shutdown message.
    processor.SetCurrentSurface(4);
    EXPECT_EQ(processor.OnMessage(QOR_MESSAGE_UI_REFRESH, 255, 0), 0);
    bus.Send(QorString("test"), QOR_MESSAGE_SHUTDOWN, 255, 0);
    EXPECT_EQ(processor.GetCurrentSurface(), 4);
    {
        // An interpreter joins the bus in its constructor and leaves in its destructor; the inner
        // block makes both visible in the count.
        QorScriptProcessor second(&bus);
        EXPECT_EQ(bus.GetClientCount(), 3);
    }
    EXPECT_EQ(bus.GetClientCount(), 2);
}

// ---- The history file ------------------------------------------------------------------------

class HistoryFileTest : public ManagerTest {
protected:
    std::string Path(const std::string& name) { return dir + "/" + name; }
    // Built anew for each test, so files written by one test are not seen by another that uses the
    // same name.
    std::string dir = MakeTempDir("ysh");
};

TEST_F(HistoryFileTest, LayoutIsCountThenLengthPrefixedTextsAndCodes) {
    manager.AddHistory(QorString("undo"), QorString("Success"), 1);
    manager.AddHistory(QorString("x"), QorString(""), -1);
    ASSERT_TRUE(manager.SaveHistory(QorString(Path("h.ysh"))));
    // Numbers are 32-bit, lowest byte first, so 02000000 is a count of 2. The first entry is
    // length 4 and "undo", length 7 and "Success", then code 1. In the second, the empty result is
    // a length of 0 with no bytes after it, and code -1 is FFFFFFFF. Texts have no terminator.
    EXPECT_EQ(ReadBytes(Path("h.ysh")), Hex("02000000"
                                            "04000000 756E646F 07000000 53756363657373 01000000"
                                            "01000000 78 00000000 FFFFFFFF"));

    manager.ClearHistory();
    ASSERT_TRUE(manager.SaveHistory(QorString(Path("empty.ysh"))));
    // An empty history is still a valid file: the count alone. A file of zero bytes is not, as the
    // damage test shows.
    EXPECT_EQ(ReadBytes(Path("empty.ysh")), Hex("00000000"));
    EXPECT_TRUE(manager.LoadHistory(QorString(Path("empty.ysh"))));
    EXPECT_EQ(manager.GetHistoryCount(), 0);
}

// Lengths are stored, so a text may contain anything. The 256-byte command holds each byte value
// once, including zero, which would cut short anything that treated it as a C string. The
// 200000-byte result would overrun a fixed-size buffer.
TEST_F(HistoryFileTest, TextsOfAnyLengthRoundTripAndLoadingAppends) {
    const std::string longCommand = "select \"" + std::string(5000, 'n') + "\"";
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    const std::string huge(200000, 'r');
    manager.AddHistory(QorString(longCommand), QorString(huge), -1);
    manager.AddHistory(QorString(binary), QorString(""), 0);
    manager.AddHistory(QorString(""), QorString("Success"), 1);
    const std::vector<std::string> saved = HistoryTexts();
    ASSERT_TRUE(manager.SaveHistory(QorString(Path("long.ysh"))));

    manager.ClearHistory();
    ASSERT_TRUE(manager.LoadHistory(QorString(Path("long.ysh"))));
    EXPECT_EQ(HistoryTexts(), saved);
    ASSERT_TRUE(manager.LoadHistory(QorString(Path("long.ysh"))));
    EXPECT_EQ(manager.GetHistoryCount(), 6);
    // Three entries from the first load come before the second copy, so index 3 is that copy's
    // first entry.
    EXPECT_EQ(manager.GetHistoryEntry(3)->command.ToStdString(), longCommand);
}

// The bytes 2D2D2D are "---". Such an entry is passed over but does not make the file invalid: the
// load succeeds, and one of the two entries counted in the file arrives.
TEST_F(HistoryFileTest, EntriesMarkedAsScriptStatementsAreSkippedOnLoad) {
    ASSERT_TRUE(WriteBytes(Path("marked.ysh"), Hex("02000000"
                                                   "03000000 2D2D2D 00000000 01000000"
                                                   "01000000 61 00000000 01000000")));
    ASSERT_TRUE(manager.LoadHistory(QorString(Path("marked.ysh"))));
    EXPECT_EQ(HistoryTexts(), std::vector<std::string>({"a||1"}));
}

// Covers a missing file, a folder in place of a file and a target folder that does not exist. Each
// returns false and leaves the history in memory alone.
TEST_F(HistoryFileTest, UnreadableFilesAreIgnored) {
    manager.AddHistory(QorString("keep"), QorString("Success"), 1);
    EXPECT_FALSE(manager.LoadHistory(QorString(Path("missing.ysh"))));
    EXPECT_FALSE(manager.LoadHistory(QorString(dir)));
    EXPECT_FALSE(manager.SaveHistory(QorString(Path("no/such/folder/h.ysh"))));
    EXPECT_EQ(HistoryTexts(), std::vector<std::string>({"keep|Success|1"}));
}

// Every damaged form is refused as a whole: the history in memory stays exactly as it was.
TEST_F(HistoryFileTest, DamagedFilesAreRefusedAndTheHistoryKept) {
    manager.AddHistory(QorString("undo"), QorString("Success"), 1);
    manager.AddHistory(QorString("open -dialog"), QorString("Cancelled."), -1);
    ASSERT_TRUE(manager.SaveHistory(QorString(Path("good.ysh"))));
    const std::vector<uint8_t> good = ReadBytes(Path("good.ysh"));
    const std::vector<std::string> kept = HistoryTexts();

    std::vector<std::vector<uint8_t>> damaged;
    // Starts at 0, so an empty file is among the damaged ones. No shorter prefix can pass by
    // accident, because the count at the front still promises two entries.
    for (size_t n = 0; n < good.size(); ++n) // every truncation
        damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
    // One byte too many: the data has to end exactly behind the last entry.
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    damaged.push_back(trailing);
    damaged.push_back(Hex("03000000 01000000 61 00000000 01000000")); // count beyond the entries
    damaged.push_back(Hex("FFFFFFFF"));                               // negative count
    damaged.push_back(Hex("FFFFFF7F"));                               // count far beyond the file
    damaged.push_back(Hex("01000000 FFFFFFFF 61 00000000 01000000")); // length beyond the file
    damaged.push_back(Hex("01000000 01000000 61 10000000 01000000")); // result length too long

    for (size_t i = 0; i < damaged.size(); ++i) {
        // The index tells which damage got through. The good file has 61 bytes, so 0 to 60 are
        // truncations to that length, 61 is the extra byte and 62 to 66 are the handmade ones in
        // order.
        SCOPED_TRACE(i);
        ASSERT_TRUE(WriteBytes(Path("bad.ysh"), damaged[i]));
        EXPECT_FALSE(manager.LoadHistory(QorString(Path("bad.ysh"))));
        // Compares the texts and not just the count, after each file, so an entry added before the
        // damage was noticed would be caught.
        EXPECT_EQ(HistoryTexts(), kept);
    }
}

TEST_F(HistoryFileTest, FuzzedFilesNeverCrashAndLoadAllOrNothing) {
    // Six entries with commands of growing length, both result texts and the codes -1, 0 and 1, so
    // edits hit lengths, texts and codes alike.
    for (int i = 0; i < 6; ++i)
        manager.AddHistory(QorString("cmd" + std::to_string(i) + std::string(static_cast<size_t>(i * 3), 'x')),
                           QorString(i % 2 == 0 ? "Success" : "Failed."), i % 3 - 1);
    ASSERT_TRUE(manager.SaveHistory(QorString(Path("seed.ysh"))));
    const std::vector<uint8_t> seed = ReadBytes(Path("seed.ysh"));
    manager.ClearHistory();

    // A fixed seed makes the same sequence of files on every run; std::mt19937 is defined to give
    // the same numbers everywhere.
    std::mt19937 random(7411u);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = seed;
        // One to four edits: overwrite a byte, flip one bit, cut the file off, or insert a byte.
        // Few edits keep a good share of the files close to valid, where the parser gets deeper
        // than the count.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<uint8_t>(random());
                break;
            case 1:
                bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 2:
                bytes.resize(at);
                break;
            default:
                bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
                break;
            }
            // A cut at position 0 leaves nothing, and the next edit would take a remainder by
            // zero. The empty file is still tried.
            if (bytes.empty())
                break;
        }
        ASSERT_TRUE(WriteBytes(Path("fuzz.ysh"), bytes));
        const int before = manager.GetHistoryCount();
        const bool ok = manager.LoadHistory(QorString(Path("fuzz.ysh")));
        if (ok) {
            ++loaded;
            // Equal counts are allowed, because a loaded file may hold no entries or just skipped
            // ones.
            EXPECT_GE(manager.GetHistoryCount(), before);
            // An entry takes at least 12 bytes, two lengths and a code of 4 bytes each, so a file
            // cannot yield more entries than its size divided by 12.
            EXPECT_LE(manager.GetHistoryCount() - before, static_cast<int>(bytes.size() / 12));
        } else {
            EXPECT_EQ(manager.GetHistoryCount(), before);
        }
        // Loading appends, so the history is emptied now and then to stay small. This comes after
        // the checks, and the next round takes its own starting count.
        if (manager.GetHistoryCount() > 1000)
            manager.ClearHistory();
    }
    EXPECT_GT(loaded, 0); // byte changes inside a text still make a valid file
}

// ---- Fuzz of command lines -------------------------------------------------------------------

// Handlers that read their parameters the way the real ones do, and fail on what they cannot use.
struct ParsingHandler : QorScriptCommandHandler {
    // One handler serves every block, and the id picks the way of reading, so all ways are met
    // whatever word the fuzzer chooses. Case 4 returns 0, as a handler does for a command it does
    // not know.
    int HandleCommand(QorScriptContext& context, int32_t id) override {
        switch (id % 6) {
        case 0: {
            QorColor color;
            if (!context.GetColor(color, QorString("Color value expected.")))
                return -1;
            break;
        }
        case 1: {
            QorVector vector;
            if (!context.GetVector(vector, QorString("Vector value expected.")))
                return -1;
            break;
        }
        case 2:
            // Each turn takes at least one token or leaves the function: a matching option is
            // consumed, and ParseFloat consumes whatever else is there. Without that the loop
            // would not end.
            while (!context.IsAtEnd())
                if (!context.MatchOption("-confirm") && !context.MatchOption("-dialog") && !context.ParseFloat())
                    return -1;
            break;
        case 3: {
            int32_t index = 0;
            if (!context.GetInt(index, QorString("Index expected.")))
                return -1;
            break;
        }
        case 4:
            return 0;
        default:
            if (!context.ExpectString(QorString("Name expected.")))
                return -1;
            break;
        }
        // Reading may succeed while an earlier step has left an error in the context; such a
        // command counts as failed and not as done.
        return context.ShouldExecute() ? 1 : -1;
    }
};

// Reads the member word behind a class word. An id of 0 means that the word is not known, which is
// reported as not processed and not as a failure.
struct ParsingClassObject : QorScriptClassObject {
    int ScriptCommand(QorScriptContext& context) override {
        if (!context.ParseSymbolOrString())
            return -1;
        const int32_t id = QorScriptProcessor::LookupMaterialCommand(context.GetLastText());
        if (id == 0)
            return 0;
        bool flag = false;
        // The flag is optional: at the end of the line nothing is read, since GetBool would report
        // an error there. If something does follow, it has to be a boolean.
        if (!context.IsAtEnd() && !context.GetBool(flag, QorString("Bool value expected.")))
            return -1;
        return 1;
    }
};

TEST(QorScriptManagerFuzz, EveryLineEndsDoneNotProcessedOrFailed) {
    QorMessageManager bus;
    StatusPairRecorder status;
    bus.AddClient(&status);
    QorScriptProcessor processor(&bus);
    QorScriptManager manager(processor, &bus);
    ParsingHandler handler;
    ParsingClassObject object;
    // Every block and every class word gets a receiver, so a line that comes back unprocessed was
    // refused by the interpreter or by a handler that returned 0.
    for (int32_t b = 0; b < HandlerBlockCount; ++b)
        processor.SetCommandHandler(static_cast<QorScriptHandlerBlock>(b), &handler);
    for (int32_t w = 0; w < ClassWordCount; ++w)
        processor.SetClassObject(static_cast<QorScriptClassWord>(w), &object);
    processor.SetAnimationEditorQuery([] { return true; });

    const std::vector<std::string> seeds = {"undo",
                                            "open -confirm -dialog; undo",
                                            "materials.setvalue true",
                                            "MATERIALS,previewcolor false",
                                            "color (1, 0.5, 0.25, 1)",
                                            "move <1.5, -2, 3>",
                                            "viewtype -1 front",
                                            "snapscale -1.0",
                                            "selectchildindex 3",
                                            "create polyCube",
                                            "anieditor.tangents -spline",
                                            "enviorment.color (1, 0, 0)",
                                            "#version",
                                            "---",
                                            "say\"hello world\" // comment"};
    std::vector<std::string> words;
    // Ids run from 1 up to and including the count; 0 is what a lookup gives for an unknown word.
    for (int32_t id = 1; id <= QorScriptKeywords::kCommandCount; ++id)
        words.push_back(QorScriptKeywords::GetWord(QorScriptKeywords::Commands, id));
    // Mostly characters that begin or end a token, such as quotes, brackets, slashes and spaces,
    // with a few letters and digits, so that random edits change how a line is split.
    const std::string alphabet = "aZ_#\"09.,;()<>{}=!&|+-*/ \t$";
    // The texts that an unrecorded line may end with. Any other text without a history entry would
    // mean that a handled command was lost.
    const std::set<std::string> preDispatch = {"Command syntax error", "Unknown command",
                                               "Command has not been processed."};

    std::mt19937 random(90210u);
    // The order follows the history codes -1, 0 and 1, so code + 1 is the index.
    int counts[3] = {0, 0, 0}; // failed, not processed, done
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        switch (random() % 3) {
        case 0: { // a seed with a few changes
            line = seeds[random() % seeds.size()];
            const int edits = 1 + static_cast<int>(random() % 3);
            // Erasing can use up a short line, and the remainder by its size needs at least one
            // character left.
            for (int e = 0; e < edits && !line.empty(); ++e) {
                const size_t at = random() % line.size();
                if (random() % 2 == 0)
                    line[at] = alphabet[random() % alphabet.size()];
                else
                    line.erase(at, 1);
            }
            break;
        }
        case 1: { // a command word with random parameters
            line = words[random() % words.size()];
            // A quarter of the words get a dot, the separator between a class word and its member.
            if (random() % 4 == 0)
                line += ".";
            // Zero to seven pieces, drawn without regard to sense, so brackets stay open and
            // commas double up. That is the input on which a parser could run past the end of the
            // line.
            const int pieces = static_cast<int>(random() % 8);
            for (int p = 0; p < pieces; ++p) {
                static const char* const parts[] = {" (", ")",     ",",         " 1", " -2.5", " <",
                                                    ">",  " true", " -confirm", " x", " -",    ";"};
                line += parts[random() % (sizeof parts / sizeof parts[0])];
            }
            break;
        }
        default: { // noise
            const int length = static_cast<int>(random() % 30);
            // About one character in ten is any byte at all, zero and values above 127 included;
            // the rest comes from the alphabet.
            for (int k = 0; k < length; ++k)
                line.push_back(random() % 10 == 0 ? static_cast<char>(random() % 256)
                                                  : alphabet[random() % alphabet.size()]);
            break;
        }
        }
        // Prints the generated line with a failure, which is enough to try it again by itself.
        SCOPED_TRACE(line);
        status.posted.clear();
        const int before = manager.GetHistoryCount();
        QorString result("Success");
        const bool done = manager.ExecuteWithResult(QorString(line), result);
        ASSERT_EQ(status.posted.size(), 1u);
        const bool recorded = manager.GetHistoryCount() == before + 1;
        // A line adds one entry or none. Together with the line above, this rules out both double
        // recording and lost entries.
        ASSERT_TRUE(recorded || manager.GetHistoryCount() == before);
        if (done) {
            ASSERT_EQ(status.posted[0].text, "Ready");
            ASSERT_EQ(status.posted[0].kind, 0);
            ASSERT_TRUE(recorded);
            // New entries go to the end, so the old count is the index of the entry just added.
            ASSERT_EQ(manager.GetHistoryEntry(before)->code, 1);
            ++counts[2];
            continue;
        }
        ASSERT_EQ(status.posted[0].kind, 4);
        // The status bar and the caller must be told the same text on failure.
        ASSERT_EQ(status.posted[0].text, result.ToStdString());
        if (recorded) {
            const int32_t code = manager.GetHistoryEntry(before)->code;
            ASSERT_TRUE(code == 0 || code == -1) << code;
            // Checks both directions: code 0 comes with the "not processed" text, and that text
            // does not appear with code -1.
            ASSERT_EQ(code == 0, result.ToStdString() == "Command has not been processed.");
            ++counts[code + 1];
        } else {
            // Only a line that never reached the interpreter, or one that folded down to "---".
            ASSERT_TRUE(preDispatch.count(result.ToStdString()) == 1) << result.ToStdString();
            // An unrecorded line counts as not processed if it says so, and as failed if it was
            // empty or had a syntax error.
            ++counts[result.ToStdString() == "Command has not been processed." ? 1 : 0];
        }
        // Keeps the history small over 20000 rounds; the next round reads its own starting count,
        // so clearing here upsets no check.
        if (manager.GetHistoryCount() > 5000)
            manager.ClearHistory();
    }
    // The mix reaches all three results.
    EXPECT_GT(counts[0], 100);
    // A lower limit for each outcome guards the test itself: if the generator drifted so that
    // nearly all lines failed early, the checks above would pass while proving little.
    EXPECT_GT(counts[1], 100);
    EXPECT_GT(counts[2], 100);
    // The recorder was declared after the bus and is destroyed before it, so it is taken off the
    // bus first.
    bus.RemoveClient(&status);
}

} // namespace
