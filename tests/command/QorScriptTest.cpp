/*
 * Runs whole scripts and checks what comes out: the transcript, the commands that reach a handler,
 * and the files scripts are loaded from and saved to. Lines go into a QorScript, whose Run or Test
 * tokenizes them, cuts the tokens at ';' into statements and sends these through the command
 * manager to a recording handler in the fixture. The tests compare that record with what the lines
 * should give. The record grows as long as the fixture lives, so a test that compares it after
 * several runs clears it in between.
 */
#include "command/QorScript.h"
#include "command/ScriptTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptKeywords.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "command/QorScriptRunner.h"
#include "core/QorMessageManager.h"
#include "platform/QorFile.h"

#include "ScriptTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using script_test::Describe;
using vantor_test::MakeTempDir;
using vantor_test::ReadBytes;
using vantor_test::WriteBytes;

namespace {

// Follows "Line N: " in the transcript when no command took the statement, as with an unknown word
// or a lone minus.
const char* const kNotProcessed = "Command has not been processed.";

// Gives std::string lists, which gtest can compare and print whole.
std::vector<std::string> Strings(const std::vector<QorString>& texts) {
    std::vector<std::string> out;
    for (const QorString& text : texts)
        out.push_back(text.ToStdString());
    return out;
}

std::vector<std::string> LinesOf(const QorScript& script) {
    std::vector<std::string> out;
    for (int i = 0; i < script.GetLineCount(); ++i)
        out.push_back(script.GetLine(i).ToStdString());
    return out;
}

void SetLines(QorScript& script, const std::vector<std::string>& lines) {
    // Without this, lines from an earlier use would stay in front of the new ones.
    script.Clear();
    for (const std::string& line : lines)
        script.AddLine(QorString(line));
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Counts what the status bar would show: it acts only on messages whose param has bit 0 set.
class StatusCounter : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        if ((param & 1) != 0 && id == QOR_MESSAGE_STATUS_STATUS)
            ++posted;
        return 0;
    }
    QorString GetClientName() const override { return QorString("CQorEditStatusBar"); }
    int posted = 0;
};

// An interpreter whose handlers take every command word and record how they were called; each
// command that is carried out (not tested) counts as one change of the scene. "render" fails.
class ScriptRunTest : public ::testing::Test {
protected:
    ScriptRunTest() : processor(&bus), manager(processor, &bus) {
        bus.AddClient(&status);
        // Records each call before anything is decided, so commands that fail are in the record
        // too. The id is turned back into its keyword, which is why "UnDo" is recorded as "undo".
        handler.handle = [this](QorScriptContext& context, int32_t id) {
            const std::string word = QorScriptKeywords::GetWord(QorScriptKeywords::Commands, id);
            const std::string rest = Describe(*context.GetLine());
            // The command word is already off the line, so this holds only what follows it. A bare
            // "undo" leaves nothing and gets no trailing blank.
            seen.push_back(rest.empty() ? word : word + " " + rest);
            seenTest.push_back(context.IsTestMode());
            seenText.push_back(context.GetText().ToStdString());
            seenSurface.push_back(processor.GetCurrentSurface());
            if (special) {
                // 1 means "go on": the default below still runs, so a runscript that worked is
                // counted as a change as well.
                const int answer = special(context, word);
                if (answer != 1)
                    return answer;
            }
            // Comes before the ShouldExecute check, so render fails when tested just as when run,
            // and is never counted as a change.
            if (word == "render")
                return context.SetError(QorString("Render failed."));
            if (context.ShouldExecute())
                ++changes;
            return 1;
        };
        // The same handler serves every block, so the record does not depend on which block a
        // command word belongs to.
        for (int32_t block = 0; block < HandlerBlockCount; ++block)
            processor.SetCommandHandler(static_cast<QorScriptHandlerBlock>(block), &handler);
    }
    // The bus was given the address of status, and status is destroyed before the bus, so it has
    // to be taken off first.
    ~ScriptRunTest() override { bus.RemoveClient(&status); }

    // The transcript of running (or testing) the lines.
    std::vector<std::string> Run(const std::vector<std::string>& lines, bool test = false, bool* ok = nullptr) {
        // The script is new on each call, but manager, processor and the record are shared by all
        // calls in one test.
        QorScript script;
        SetLines(script, lines);
        std::vector<QorString> transcript;
        const bool result = test ? script.Test(manager, &transcript) : script.Run(manager, &transcript);
        if (ok != nullptr)
            *ok = result;
        // Entry 0 is the heading and entry 1 the tokenizer's verdict if no line failed, so
        // transcript[2] in the tests is the first failed statement.
        return Strings(transcript);
    }

    // Members are built in this order and destroyed in reverse. The bus must come before the
    // processor and the manager, which are given its address, and the processor before the
    // manager, which is given the processor.
    QorMessageManager bus;
    StatusCounter status;
    QorScriptProcessor processor;
    QorScriptManager manager;
    script_test::ScriptedHandler handler;
    // Runs before the default behaviour; any answer but 1 is the handler's answer.
    std::function<int(QorScriptContext&, const std::string&)> special;
    // These four lists run in step: entry i of each belongs to the same call of the handler.
    std::vector<std::string> seen;
    std::vector<bool> seenTest;
    std::vector<std::string> seenText;
    std::vector<int32_t> seenSurface;
    int changes = 0;
};

// ---- Transcripts ------------------------------------------------------------------------------

TEST_F(ScriptRunTest, EmptyDocumentGivesExactlyFiveLines) {
    bool ok = false;
    // The bare frame of a transcript: heading, tokenizer's verdict, closing line, an empty line
    // and the result. Statements that succeed add nothing to it.
    EXPECT_EQ(Run({}, false, &ok),
              (std::vector<std::string>{" --- Running Script --- ", " * Tokenizer: OK",
                                        " --- Finished Running Script --- ", "", " Result: Succeeded"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Run({}, true, &ok),
              (std::vector<std::string>{" --- Testing Script --- ", " * Tokenizer: OK",
                                        " --- Finished Testing Script --- ", "", " Result: Succeeded"}));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ScriptRunTest, FailingStatementsAreReportedByTheirFirstLineAndTheRunGoesOn) {
    bool ok = true;
    const std::vector<std::string> transcript =
        Run({"frobnicate;", "undo;", "  ", "  render", "   -quality 3; redo"}, false, &ok);
    EXPECT_EQ(transcript, (std::vector<std::string>{" --- Running Script --- ", " * Tokenizer: OK",
                                                    std::string("Line 0: ") + kNotProcessed, "Line 3: Render failed.",
                                                    " --- Finished Running Script --- ", "", " Result: FAILED"}));
    EXPECT_FALSE(ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"undo", "render S[-quality] N3|3", "redo"}));
    // undo and redo; frobnicate was not processed and render failed.
    EXPECT_EQ(changes, 2);
}

TEST_F(ScriptRunTest, ATokenizingErrorFailsTheRunButTheOtherStatementsStillRun) {
    bool ok = true;
    const std::vector<std::string> transcript = Run({"undo;", "select $ all", "redo;"}, false, &ok);
    EXPECT_EQ(transcript, (std::vector<std::string>{" --- Running Script --- ", "Error T0001: Syntax error in line1",
                                                    " * Tokenizer: FAILED", " --- Finished Running Script --- ", "",
                                                    " Result: FAILED"}));
    EXPECT_FALSE(ok);
    // The statement as written runs from "select" to the ';' after redo: it holds the error, so no
    // part of it runs (its head would otherwise have joined the next line as "select redo").
    EXPECT_EQ(seen, (std::vector<std::string>{"undo"}));
}

TEST_F(ScriptRunTest, OnlyTheStatementHoldingATokenizingErrorIsLeftOut) {
    // Three cases traced: "undo 1.2.3" is broken up to the ';' that opens the next line, so only
    // redo runs. In "redo $ x; undo" the ';' ends the broken statement, but the rest of that line
    // was cut with the error, so the undo seen is the one on the next line. In the last case
    // neither the ';' in closed quotes nor the one in the comment counts, so the broken statement
    // runs on to the ';' after undo.
    const struct {
        std::vector<std::string> lines;
        std::vector<std::string> seen;
    } cases[] = {
        {{"undo; redo \"q\" b\"c\"; undo"}, {"undo"}},
        {{"undo; redo \"q", "undo;", "redo"}, {"undo", "redo"}},
        {{"$ x", "undo;", "redo;"}, {"redo"}},
        {{"undo 1.2.3", "; redo"}, {"redo"}},
        {{"undo;", "#Version", ";redo"}, {"undo", "redo"}},
        {{"undo; redo; undo $"}, {"undo", "redo"}},
        // A ';' after the error in the failed line ends the broken statement there; one inside
        // an open quote does not.
        {{"undo $;", "redo $;", "undo;"}, {"undo"}},
        {{"redo $ x; undo", "undo;"}, {"undo"}},
        {{"redo \"a;b", "undo;", "redo"}, {"redo"}},
        {{"redo $ \"a;b\" // ;", "undo;", "redo"}, {"redo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        // One fixture serves the whole loop, so the record of the case before has to go.
        seen.clear();
        bool ok = true;
        Run(c.lines, false, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(ScriptRunTest, TheTranscriptIsReplacedAndOptional) {
    QorScript script;
    script.AddLine(QorString("undo"));
    // If the run added to the list rather than replacing it, the size below would be 6.
    std::vector<QorString> transcript{QorString("left over")};
    EXPECT_TRUE(script.Run(manager, &transcript));
    EXPECT_EQ(transcript.size(), 5u);
    EXPECT_EQ(transcript.front().ToStdString(), " --- Running Script --- ");
    EXPECT_TRUE(script.Run(manager));
    EXPECT_TRUE(script.Test(manager));
    // Two runs and one test: testing takes the statement to the handler as well.
    EXPECT_EQ(seen.size(), 3u);
}

// ---- Statements -------------------------------------------------------------------------------

struct StatementCase {
    // Becomes part of the gtest name, so it must be unique in the table and made of letters,
    // digits or '_'.
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> statements; // as the handler saw them: word, then the tokens left
};

// The end of a line does not end a statement. Directives are taken out, so in "select -",
// "#version", "5;" the minus meets the 5 and gives -5. Folding stays inside one statement: in
// "select 1 -; select 5" the minus finds nothing to join and vanishes, and the 5 stays positive.
const StatementCase kStatementCases[] = {
    {"TwoOnOneLine", {"undo; redo"}, {"undo", "redo"}},
    {"OneOverTwoLines", {"create", "polycube;"}, {"create S[polycube]"}},
    {"WithoutSemicolonLinesJoin", {"undo", "", "redo"}, {"undo S[redo]"}},
    {"EmptyStatementsSkipped", {";;undo;;", ";", "redo;"}, {"undo", "redo"}},
    {"DirectivesDroppedFirst", {"#version", "undo;"}, {"undo"}},
    {"DirectiveOnlyStatementSkipped", {"#version;", "undo"}, {"undo"}},
    {"DirectiveInsideAStatement", {"select -", "#version", "5;"}, {"select N-5|-5"}},
    {"MinusDoesNotPassAStatement", {"select 1 -; select 5"}, {"select N1|1", "select N5|5"}},
    {"MinusFoldedInside", {"move -x -2.5;"}, {"move S[-x] N-2|-2.5"}},
    {"SemicolonInQuotesIsText", {"rename \"a;b\"; undo"}, {"rename S[a;b]", "undo"}},
    {"CommentsEndTheLineOnly", {"undo // redo;", "; redo"}, {"undo", "redo"}},
    {"CaseOfWords", {"UnDo;REDO"}, {"undo", "redo"}},
};

// Joins the recording fixture with a case from the table. Each case gets a fixture of its own, so
// the record starts empty without a clear().
class StatementCut : public ScriptRunTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(StatementCut, StatementsAsTheHandlerSeesThem) {
    bool ok = false;
    Run(GetParam().lines, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, GetParam().statements);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatementCut, ::testing::ValuesIn(kStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptRunTest, AStatementOfAMinusAloneIsNotProcessed) {
    bool ok = true;
    const std::vector<std::string> transcript = Run({"undo;", "  -;"}, false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(transcript[2], std::string("Line 1: ") + kNotProcessed);
}

// The run cuts and folds in one forward walk; the straightforward way (remove the directives, cut
// at ';', fold each range) is the reference.
TEST_F(ScriptRunTest, StatementsMatchTheStraightforwardCutOnRandomScripts) {
    // None of these makes a tokenizing error, so no line is cut short. The quoted ';' must not end
    // a statement, while the bare ones do so in the middle, leaving statements that are empty or
    // begin with some other piece.
    const char* const pieces[] = {"-", "5", "2.5", "x", "-y", "\"q;t\"", "#version", "(", ",", ")", "<", ";", ";;"};
    std::mt19937 random(4711);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines(1 + random() % 5);
        for (std::string& line : lines) {
            const int statements = static_cast<int>(random() % 3);
            for (int s = 0; s < statements; ++s) {
                line += "select";
                const int count = static_cast<int>(random() % 6);
                for (int p = 0; p < count; ++p)
                    line += std::string(" ") + pieces[random() % (sizeof pieces / sizeof pieces[0])];
                // Without the ';' the statement runs on into the next "select" or the next line,
                // and that word is then an ordinary symbol in it.
                line += random() % 2 ? " ; " : " ";
            }
        }

        QorScriptRunner reference;
        script_test::TokenizeLines(reference, lines);
        // Goes backwards, because a deletion moves the later tokens down and a forward loop would
        // skip one.
        for (int i = reference.GetTokenCount() - 1; i >= 0; --i)
            if (reference.GetToken(i)->kind == TokenDirective)
                reference.DeleteToken(i);
        std::vector<std::string> expected;
        int first = 0;
        // Goes one past the last token, so that a final statement without ';' is closed too.
        for (int i = 0; i <= reference.GetTokenCount(); ++i) {
            if (i < reference.GetTokenCount() && !reference.GetToken(i)->IsOperator(OperatorEnd))
                continue;
            // Two cuts in a row have nothing between them, and empty statements are not run.
            if (i > first) {
                QorScriptLine line;
                reference.FoldIntoLine(line, first, i);
                // The handler sees the line with the command word taken off.
                std::string text = Describe(line);
                // A statement that begins with another piece, say a 5 after a ';', fails before it
                // reaches the handler and is not expected. The prefix is 9 characters long, so
                // "S[select] N5|5" becomes "select N5|5", the form in which the handler records
                // it.
                if (text.rfind("S[select]", 0) == 0) {
                    text = "select" + text.substr(9);
                    expected.push_back(text);
                }
            }
            first = i + 1;
        }

        seen.clear();
        Run(lines);
        // Stops at the first round that differs; its number is enough to find it again, as the
        // seed is fixed.
        ASSERT_EQ(seen, expected) << "round " << round;
    }
}

// ---- What a run does and does not do ----------------------------------------------------------

TEST_F(ScriptRunTest, TestingParsesEveryStatementAndChangesNothing) {
    const std::vector<std::string> lines = {"open -confirm -dialog;", "undo; select -none", ";render"};
    bool ok = true;
    const std::vector<std::string> transcript = Run(lines, true, &ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"open S[-confirm] S[-dialog]", "undo", "select S[-none]", "render"}));
    EXPECT_EQ(seenTest, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(changes, 0);
    // Parameter errors are still reported in test mode.
    EXPECT_FALSE(ok);
    EXPECT_EQ(transcript[2], "Line 2: Render failed.");

    // The same lines are now run for real against an emptied record, to set the two modes side by
    // side.
    seen.clear();
    seenTest.clear();
    Run(lines);
    EXPECT_EQ(seenTest, (std::vector<bool>{false, false, false, false}));
    // open, undo and select; render fails before it would be counted.
    EXPECT_EQ(changes, 3);
}

TEST_F(ScriptRunTest, StatementsStayOutOfTheHistoryAndPostNoStatus) {
    Run({"undo; frobnicate; render; redo"});
    // Four statements, but frobnicate never reaches the handler.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(manager.GetHistoryCount(), 0);
    EXPECT_EQ(status.posted, 0);
    // The same commands through the front door are recorded and posted.
    manager.Execute(QorString("undo"));
    // Shows that the zeros above come from the script's own path and not from counters that never
    // move.
    EXPECT_EQ(manager.GetHistoryCount(), 1);
    EXPECT_EQ(status.posted, 1);
}

TEST_F(ScriptRunTest, ResultTextStartsEmptyAndTheInterpreterIsReset) {
    // Stands for a surface left over from earlier work; the run must be back at -1 before its
    // first statement.
    processor.SetCurrentSurface(3);
    Run({"undo;"});
    EXPECT_EQ(seenText, (std::vector<std::string>{""}));
    EXPECT_EQ(seenSurface, (std::vector<int32_t>{-1}));
}

TEST_F(ScriptRunTest, ScriptTextNeverReachesAShell) {
    const std::string dir = MakeTempDir("shell");
    // This file appears only if a shell carries out one of the touch commands below, written
    // inside quotes, in backticks and after the word system.
    const std::string marker = dir + "/marker";
    bool ok = true;
    Run({"open \"$(touch " + marker + ")\";", "`touch " + marker + "`;", "system \"touch " + marker + "\""}, false,
        &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(std::filesystem::exists(marker));
    // The quoted text arrives as it is, a plain string for the handler.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "open S[$(touch " + marker + ")]");
}

// ---- Progress ---------------------------------------------------------------------------------

// A long script shows itself at most once per 100 ms of script time: each statement here takes
// `stepMs` of a clock the test keeps, and the showing itself takes none.
TEST_F(ScriptRunTest, ProgressShowsAtMostOncePerIntervalOfScriptTime) {
    // Traced with the clock read after each statement: 30 ms steps pass the 100 at 120, 240, 360,
    // 480 and 600, so 20 of them show 5 times. 99 ms steps show at 198, and 297 is only 99 later,
    // so 3 of them show once. 50 steps of 1 ms never get that far.
    struct Case {
        int stepMs;
        int statements;
        int shown;
    };
    // The clock outlives the loop: the statement handler below still runs after it.
    std::chrono::steady_clock::time_point now{};
    for (const Case& c : {Case{30, 20, 5}, Case{200, 5, 5}, Case{1, 50, 0}, Case{99, 3, 1}}) {
        SCOPED_TRACE(c.stepMs);
        now = {};
        int shown = 0;
        // Set again in each pass before Run, because the lambda refers to this pass's shown, which
        // is gone when the pass ends. For the same reason the handler is cleared after the loop,
        // before the last run.
        manager.SetProgressHandler([&] { ++shown; }, [&] { return now; });
        // The step by value: the handler outlives the loop's case.
        special = [&now, step = std::chrono::milliseconds(c.stepMs)](QorScriptContext&, const std::string&) {
            now += step;
            return 1;
        };
        Run(std::vector<std::string>(static_cast<size_t>(c.statements), "undo;"));
        EXPECT_EQ(shown, c.shown);
    }
    // With no one to show it, a run shows nothing and needs no clock.
    manager.SetProgressHandler({});
    bool ok = false;
    Run({"undo;", "undo;"}, false, &ok);
    EXPECT_TRUE(ok);
}

// ---- Scripts that run scripts -----------------------------------------------------------------

// A runscript handler as the command handlers will have it: load the file and run it through the
// same command manager.
class NestedScriptTest : public ScriptRunTest {
protected:
    NestedScriptTest() {
        // Takes over runscript only; for other words the 1 leaves the call to the default
        // behaviour.
        special = [this](QorScriptContext& context, const std::string& word) {
            if (word != "runscript")
                return 1;
            QorString path;
            if (!context.GetString(path, QorString("File name expected.")))
                return -1;
            // The depth is 1 while the outermost script runs, and each script started from here
            // adds one. It is read before the inner script starts.
            deepest = std::max(deepest, QorScript::GetRunDepth());
            QorScript script;
            if (!script.Load(path))
                return context.SetError(QorString("The script file could not be loaded."));
            std::vector<QorString> transcript;
            // The mode is passed on: running the inner script for real would change the scene in
            // the middle of a test.
            const bool ok = context.IsTestMode() ? script.Test(manager, &transcript) : script.Run(manager, &transcript);
            // Only the caller of a refused run finds this line. The levels above it see just "The
            // script failed.", so one refusal is counted once.
            for (const QorString& line : transcript)
                if (line == QorString(QorScript::kNestingError))
                    ++stoppedRuns;
            // A failed inner script fails its runscript statement, and in this way the failure
            // climbs up to the outermost script.
            return ok ? 1 : context.SetError(QorString("The script failed."));
        };
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(WriteBytes(path, Bytes(text)));
        return path;
    }

    std::string dir = MakeTempDir("nested");
    int deepest = 0;
    int stoppedRuns = 0;
};

TEST_F(NestedScriptTest, AScriptThatRunsItselfStopsAtTheDocumentedDepth) {
    // The path is put together by hand inside the text, since self has no value until Write
    // returns.
    const std::string self = Write("self.ysl", "undo;\r\nrunscript \"" + dir + "/self.ysl\";\r\n");
    bool ok = true;
    const std::vector<std::string> transcript = Run({"runscript \"" + self + "\""}, false, &ok);
    EXPECT_FALSE(ok);
    // The script at the limit itself still runs; the one it then tries to start is refused.
    EXPECT_EQ(deepest, QorScript::kMaxRunDepth);
    EXPECT_EQ(stoppedRuns, 1);
    EXPECT_EQ(transcript[2], "Line 0: The script failed.");
    // A count left above 0 would give later scripts less depth to use.
    EXPECT_EQ(QorScript::GetRunDepth(), 0);
    // Every level ran its first statement before it went deeper.
    EXPECT_EQ(changes, QorScript::kMaxRunDepth - 1);
}

TEST_F(NestedScriptTest, ScriptsThatRunEachOtherStopToo) {
    // b.ysl does not exist yet, but only its path goes into the text, so the order of writing does
    // not matter.
    Write("a.ysl", "runscript \"" + dir + "/b.ysl\"\n");
    Write("b.ysl", "runscript \"" + dir + "/a.ysl\"\n");
    bool ok = true;
    // Run as a test: the handler follows runscript in that mode too, so a cycle has to stop there
    // as well.
    Run({"runscript \"" + dir + "/a.ysl\""}, true, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(deepest, QorScript::kMaxRunDepth);
    EXPECT_EQ(stoppedRuns, 1);
    EXPECT_EQ(QorScript::GetRunDepth(), 0);
}

TEST_F(NestedScriptTest, NestingWithinTheDepthRuns) {
    Write("inner.ysl", "undo; redo\n");
    Write("middle.ysl", "runscript \"" + dir + "/inner.ysl\"; undo\n");
    bool ok = false;
    const std::vector<std::string> transcript = Run({"runscript \"" + dir + "/middle.ysl\""}, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(transcript.back(), " Result: Succeeded");
    // runscript is called at depth 1 for middle.ysl and at depth 2 for inner.ysl. inner.ysl runs
    // one level deeper but calls no script, so that level is not recorded.
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(changes, 3 + 2); // three plain commands, two runscripts
}

// ---- .ysl files -------------------------------------------------------------------------------

TEST(QorScriptDocument, LinesAreCopiesAndClearEmptiesIt) {
    QorScript script;
    QorString text("undo");
    script.AddLine(text);
    // Changes the very object that was added; the first line stays "undo" only if the script holds
    // a copy.
    text = "redo";
    script.AddLine(text);
    EXPECT_EQ(LinesOf(script), (std::vector<std::string>{"undo", "redo"}));
    // An index outside the lines, on either side, gives an empty string.
    EXPECT_EQ(script.GetLine(2).ToStdString(), "");
    EXPECT_EQ(script.GetLine(-1).ToStdString(), "");
    script.Clear();
    EXPECT_EQ(script.GetLineCount(), 0);
}

struct ReadCase {
    const char* name;
    // A std::string rather than a char pointer, because one case holds a NUL byte. That case also
    // gives its length, as a bare literal would end at the NUL.
    std::string bytes;
    std::vector<std::string> lines;
};

// A line ends at LF, and a single CR right before it goes too, so "a\r\r\n" gives "a\r". A CR
// anywhere else is text, even as the last byte of the file. The final line end starts no further
// line: "undo\nredo\n" is two lines, not three.
const ReadCase kReadCases[] = {
    {"Empty", "", {}},
    {"CrLf", "undo\r\nredo\r\n", {"undo", "redo"}},
    {"Lf", "undo\nredo\n", {"undo", "redo"}},
    {"Mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
    {"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
    {"EmptyLines", "\r\n\n\r\nx\r\n\r\n", {"", "", "", "x", ""}},
    {"LoneCrStaysInTheLine", "a\rb\r\nc\r", {"a\rb", "c\r"}},
    {"CrCrLf", "a\r\r\n", {"a\r"}},
    {"NulBytesKept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
};

class YslRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(YslRead, LinesEndAtCrLfOrLf) {
    const std::string path = MakeTempDir("read") + "/s.ysl";
    ASSERT_TRUE(WriteBytes(path, Bytes(GetParam().bytes)));
    QorScript script;
    ASSERT_TRUE(script.Load(QorString(path)));
    EXPECT_EQ(LinesOf(script), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, YslRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QorScriptFile, SaveWritesCrLfAndLoadGivesTheSameLinesBack) {
    // Lines that are easy to lose on the way back. "end\r" is written as "end\r\r\n", and since
    // the reader drops just one CR, it returns unchanged. Empty and blank lines have to come back
    // as well.
    const std::vector<std::string> lines = {"#version",
                                            "",
                                            "create polycube;",
                                            "   ",
                                            std::string(5000, 'x'),
                                            "\"caf\xC3\xA9\"",
                                            "a\rb",
                                            "end\r",
                                            "",
                                            std::string(100000, 'y') + ";"};
    QorScript script;
    SetLines(script, lines);
    const std::string path = MakeTempDir("roundtrip") + "/s.ysl";
    ASSERT_TRUE(script.Save(QorString(path)));

    std::string expected;
    // The last line gets its line end too.
    for (const std::string& line : lines)
        expected += line + "\r\n";
    EXPECT_EQ(ReadBytes(path), Bytes(expected));

    QorScript loaded;
    // Load has to replace this line, not add to it.
    loaded.AddLine(QorString("replaced"));
    ASSERT_TRUE(loaded.Load(QorString(path)));
    EXPECT_EQ(LinesOf(loaded), lines);
}

// Lines longer than 4095 characters were once the end of the reading, reported as success.
TEST(QorScriptFile, ALongLineIsReadWholeWithEverythingAfterIt) {
    const std::string path = MakeTempDir("long") + "/s.ysl";
    const std::string longLine(5000, 'a');
    ASSERT_TRUE(WriteBytes(path, Bytes("undo\r\n" + longLine + "\r\nredo\r\n")));
    QorScript script;
    ASSERT_TRUE(script.Load(QorString(path)));
    EXPECT_EQ(LinesOf(script), (std::vector<std::string>{"undo", longLine, "redo"}));
}

TEST(QorScriptFile, AFileThatCannotBeReadLeavesTheDocumentEmpty) {
    const std::string dir = MakeTempDir("unreadable");
    QorScript script;
    script.AddLine(QorString("old"));
    EXPECT_FALSE(script.Load(QorString(dir + "/missing.ysl")));
    EXPECT_EQ(script.GetLineCount(), 0);

    // Added again because the failed load above emptied the script; otherwise the next count of 0
    // would prove nothing.
    script.AddLine(QorString("old"));
    // The path of a folder: it exists but cannot be read as a script.
    EXPECT_FALSE(script.Load(QorString(dir)));
    EXPECT_EQ(script.GetLineCount(), 0);

    // Too large to be a script: refused unread (a sparse file, so nothing is really written).
    const std::string huge = dir + "/huge.ysl";
    ASSERT_TRUE(WriteBytes(huge, Bytes("undo\n")));
    // One byte over the limit. The cast comes before the + 1, so the sum is made in the wide type.
    std::filesystem::resize_file(huge, static_cast<uintmax_t>(QorScript::kMaxFileSize) + 1);
    script.AddLine(QorString("old"));
    EXPECT_FALSE(script.Load(QorString(huge)));
    EXPECT_EQ(script.GetLineCount(), 0);
}

TEST(QorScriptFile, AFailedSaveKeepsTheOldFile) {
    const std::string dir = MakeTempDir("failsave");
    const std::string path = dir + "/s.ysl";
    ASSERT_TRUE(WriteBytes(path, Bytes("old\r\n")));
    QorScript script;
    script.AddLine(QorString(std::string(10000, 'n')));
    // The failure stays set until it is cleared, so the check in between is an EXPECT: an ASSERT
    // that failed would leave the test early and let the failure spill into later ones.
    QorFileTestHooks::FailWritesAfter(100);
    EXPECT_FALSE(script.Save(QorString(path)));
    QorFileTestHooks::ClearWriteFailure();
    // The old content must be there byte for byte, which a save writing straight into the file
    // could not keep.
    EXPECT_EQ(ReadBytes(path), Bytes("old\r\n"));
    // The forced write failure is off by now, so what makes this save fail is the folder that does
    // not exist.
    EXPECT_FALSE(script.Save(QorString(dir + "/no/such/folder/s.ysl")));
}

// The lines as the reader must see them: split at LF, one CR before it dropped.
std::vector<std::string> ReferenceLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\r\nb" traced: the LF is at 2, the piece "a\r" loses its CR, and start becomes 3. No
    // further LF is found, so feed is the size 4, "b" is taken whole, and start = 5 ends the loop.
    // A text that ends in LF leaves start equal to the size, so it adds no empty line.
    while (start < bytes.size()) {
        size_t feed = bytes.find('\n', start);
        const bool ended = feed != std::string::npos;
        if (!ended)
            feed = bytes.size();
        std::string line = bytes.substr(start, feed - start);
        // Only a line closed by LF loses its CR; at the end of the file without LF the CR stays.
        if (ended && !line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = feed + 1;
    }
    return lines;
}

TEST_F(ScriptRunTest, FuzzedFilesLoadSaveAndRunSafely) {
    // Holds both kinds of line end, a statement over two lines, a comment and a last line without
    // an end.
    const std::string seed = "#version\r\nundo; redo\r\ncreate\r\n polycube;\nrename \"a b\" -x 2.5\r\n\r\n"
                             "move <1, -2, 3>; color (1, 0.5, 0)\n// comment\r\nrender";
    const std::string dir = MakeTempDir("fuzz");
    const std::string path = dir + "/f.ysl";
    const std::string copy = dir + "/g.ysl";
    // A braced list and not a string literal, so sizeof is the number of entries and the '\0' is
    // one of them on purpose.
    const char specials[] = {'\r', '\n', '\0', ';', '"', '-', '#', '$', static_cast<char>(0xFF)};
    std::mt19937 random(20261212);
    for (int round = 0; round < 500; ++round) {
        std::string bytes = seed;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // Position 0 is the only one an empty string has, and the modulo must not see a size
            // of 0.
            const size_t at = bytes.empty() ? 0 : random() % bytes.size();
            const char c = random() % 2 ? specials[random() % sizeof specials] : static_cast<char>(random() % 256);
            // Of the eight values two insert a byte, two erase up to 6, one inserts a long stretch
            // and the other three overwrite a byte.
            switch (random() % 8) {
            case 0:
            case 1:
                bytes.insert(at, 1, c);
                break;
            case 2:
            case 3:
                // The count need not fit: erase stops at the end of the string by itself.
                if (!bytes.empty())
                    bytes.erase(at, 1 + random() % 6);
                break;
            case 7:
                // Now and then a line longer than any fixed buffer.
                bytes.insert(at, std::string(random() % 5000, c));
                break;
            default:
                if (!bytes.empty())
                    bytes[at] = c;
                break;
            }
        }
        ASSERT_TRUE(WriteBytes(path, Bytes(bytes)));
        QorScript script;
        // Whatever the bytes are, a readable file of this size must load.
        ASSERT_TRUE(script.Load(QorString(path))) << "round " << round;
        const std::vector<std::string> lines = LinesOf(script);
        ASSERT_EQ(lines, ReferenceLines(bytes)) << "round " << round;

        // Saving replaces the file safely, which costs the disk a flush: every fifth round only.
        if (round % 5 == 0) {
            ASSERT_TRUE(script.Save(QorString(copy)));
            QorScript again;
            ASSERT_TRUE(again.Load(QorString(copy)));
            ASSERT_EQ(LinesOf(again), lines) << "round " << round;
        }

        std::vector<QorString> transcript;
        // The return value is left alone, as random bytes may succeed or fail. What must hold is
        // the frame: at least five entries, with the result as the last.
        script.Test(manager, &transcript);
        ASSERT_GE(transcript.size(), 5u);
        ASSERT_EQ(transcript.back().ToStdString().rfind(" Result: ", 0), 0u);
    }
    // Holds over all rounds, because the scripts were only tested and never run.
    EXPECT_EQ(changes, 0);
}

} // namespace
